// Waiting for another session's row lock: the registry shows whom each
// session waits for, so a cycle of waits is seen by its members at once.
#include <thread>

#include "server/engine/instance.h"
#include "server/session/server_session.h"

namespace tarvik::server {

void ServerSession::noteWait(int64_t objectId, int holder) { instance_->registry().noteWait(ctx_.sid, objectId, holder); }

ServerSession::WaitNote::~WaitNote() {
  try {
    session.noteWait(0, 0);
  } catch (...) {
    // the registry row is cleaned with the session
  }
}

void ServerSession::waitForRowLock(int64_t objectId, int holder, std::chrono::steady_clock::time_point deadline) {
  noteWait(objectId, holder);
  // the statement is undone by the caller; the transaction and its other
  // locks stay, so the other session goes on waiting for them
  if (instance_->registry().breaksDeadlock(ctx_.sid)) throw OraError(60, "deadlock detected while waiting for resource");
  if (std::chrono::steady_clock::now() >= deadline)
    throw OraError(54, "resource busy and acquire with NOWAIT specified or timeout expired");
  checkCancel();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace tarvik::server

#include "server/session/table_locks.h"

#include <chrono>

#include "server/engine/hooks.h"
#include "server/engine/instance.h"
#include "server/session/server_session.h"

namespace tarvik::server {

void ServerSession::lockTable(const sql::Statement& st) {
  const ObjectInfo t = *resolveObject(st.table);
  checkAccess(*this, t, Access::Lock);
  // a named partition must exist; the lock covers the whole table
  if (!st.partition.empty()) {
    const PartitionSeam* parts = partitionSeam();
    if (t.type != "TABLE" || !parts || !parts->filter) throw OraError(14501, "object is not partitioned");
    parts->filter(*this, t, st.partition, st.subpartition);
  }
  // a view has no rows of its own to lock; a temporary table's rows are the session's own
  if (t.type != "TABLE" || t.temporary) return;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lockWaitTimeout());
  WaitNote waitNote{*this};
  for (;;) {
    int raisedFrom = 0;
    const int holder = instance_->locks().takeTable(t.id, ctx_.sid, st.lockMode, raisedFrom);
    if (!holder) {
      lockedForUpdate_ = true;
      return;
    }
    if (!instance_->sessionAlive(holder)) {
      instance_->cleanDeadSessions();
      continue;
    }
    if (st.nowait) throw OraError(54, "resource busy and acquire with NOWAIT specified or timeout expired");
    waitForRowLock(t.id, holder, deadline);
  }
}

}  // namespace tarvik::server

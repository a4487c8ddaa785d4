#include "server/session/current.h"

namespace tarvik::server {

namespace {
thread_local const SessionContext* tCurrent = nullptr;
const SessionContext& defaultContext() {
  static const SessionContext ctx;
  return ctx;
}
}  // namespace

const SessionContext* currentSessionContext() {
  return tCurrent ? tCurrent : &defaultContext();
}

SessionContextScope::SessionContextScope(const SessionContext* ctx) : previous_(tCurrent) {
  tCurrent = ctx;
}

SessionContextScope::~SessionContextScope() { tCurrent = previous_; }

}  // namespace tarvik::server

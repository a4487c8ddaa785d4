#include "server/session/table_locks.h"

#include <algorithm>
#include <chrono>

#include "server/engine/hooks.h"
#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"

namespace tarvik::server::tablelock {

bool compatible(int held, int wanted) {
  if (held == 0) return true;
  switch (wanted) {
    case kRowShare: return held != kExclusive;
    case kRowExclusive: return held == kRowShare || held == kRowExclusive;
    case kShare: return held == kRowShare || held == kShare;
    case kShareRowExclusive: return held == kRowShare;
    default: return false;
  }
}

int combined(int held, int wanted) {
  if (held == kExclusive || wanted == kExclusive) return kExclusive;
  if (held == kShareRowExclusive || wanted == kShareRowExclusive) return kShareRowExclusive;
  // share and row exclusive together are share row exclusive
  if ((held == kShare && wanted == kRowExclusive) || (held == kRowExclusive && wanted == kShare)) return kShareRowExclusive;
  return std::max(held, wanted);
}

int blocker(sqlite3* db, int64_t objectId, int sid, int wanted) {
  Stmt q(db, "SELECT SID, LMODE FROM \"SYS.LOCK$\" WHERE \"OBJ#\" = ? AND RID IS NULL AND SID <> ?");
  q.bind(1, objectId).bind(2, int64_t(sid));
  while (q.step())
    if (!compatible(static_cast<int>(q.getInt(1)), wanted)) return static_cast<int>(q.getInt(0));
  return 0;
}

void take(sqlite3* db, int64_t objectId, int sid, int mode) {
  int held = 0;
  {
    Stmt q(db, "SELECT LMODE FROM \"SYS.LOCK$\" WHERE \"OBJ#\" = ? AND RID IS NULL AND SID = ?");
    q.bind(1, objectId).bind(2, int64_t(sid));
    if (q.step()) held = static_cast<int>(q.getInt(0));
  }
  const int mode2 = combined(held, mode);
  if (held == mode2) return;
  if (held) {
    Stmt up(db, "UPDATE \"SYS.LOCK$\" SET LMODE = ? WHERE \"OBJ#\" = ? AND RID IS NULL AND SID = ?");
    up.bind(1, int64_t(mode2)).bind(2, objectId).bind(3, int64_t(sid));
    up.run();
    return;
  }
  Stmt ins(db, "INSERT INTO \"SYS.LOCK$\"(SID, \"OBJ#\", RID, LMODE, CTIME) VALUES(?, ?, NULL, ?, ?)");
  ins.bind(1, int64_t(sid)).bind(2, objectId).bind(3, int64_t(mode2)).bind(4, nowText());
  ins.run();
}

void dropAll(sqlite3* db, int sid) {
  Stmt rows(db, "DELETE FROM \"SYS.LOCK$\" WHERE SID = ?");
  rows.bind(1, int64_t(sid));
  rows.run();
  Stmt keys(db, "DELETE FROM \"SYS.KEYLOCK$\" WHERE SID = ?");
  keys.bind(1, int64_t(sid));
  keys.run();
}

}  // namespace tarvik::server::tablelock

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
    int holder = 0;
    {
      WriteTxn txn(db_);
      holder = tablelock::blocker(db_, t.id, ctx_.sid, st.lockMode);
      if (!holder) {
        tablelock::take(db_, t.id, ctx_.sid, st.lockMode);
        txn.commit();
        lockedForUpdate_ = true;
        return;
      }
    }
    if (!instance_->sessionAlive(holder)) {
      instance_->cleanDeadSessions(db_);
      continue;
    }
    if (st.nowait) throw OraError(54, "resource busy and acquire with NOWAIT specified or timeout expired");
    waitForRowLock(t.id, holder, deadline);
  }
}

}  // namespace tarvik::server

#include "server/jobs/claims.h"

#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "server/engine/instance.h"
#include "server/engine/session_registry.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::jobs {

namespace {

const char* const kClaimTable =
    "CREATE TABLE IF NOT EXISTS dd_job_claim (queue TEXT NOT NULL, job TEXT NOT NULL, sid INTEGER NOT NULL, "
    "serial INTEGER NOT NULL, claimed TEXT NOT NULL, PRIMARY KEY (queue, job)) WITHOUT ROWID";

}  // namespace

void ensureClaimTable(sqlite3* db) {
  if (sqlite3_table_column_metadata(db, "main", "dd_job_claim", nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr) == SQLITE_OK)
    return;
  WriteTxn txn(db);
  execSql(db, kClaimTable);
  txn.commit();
}

bool claimHolderAlive(Instance& inst, int sid, int serial) {
  bool entered = false;
  for (const auto& [s, n] : inst.registry().entries())
    if (s == sid && n == serial) entered = true;
  return entered && inst.sessionAlive(sid);
}

bool takeClaim(sqlite3* db, Instance& inst, const RunClaim& claim, const std::string& at) {
  {
    Stmt held(db, "SELECT sid, serial FROM dd_job_claim WHERE queue = ?1 AND job = ?2");
    held.bind(1, claim.queue).bind(2, claim.job);
    if (held.step() && claimHolderAlive(inst, static_cast<int>(held.getInt(0)), static_cast<int>(held.getInt(1))))
      return false;
  }
  Stmt take(db, "INSERT INTO dd_job_claim (queue, job, sid, serial, claimed) VALUES (?1, ?2, ?3, ?4, ?5) "
                "ON CONFLICT (queue, job) DO UPDATE SET sid = excluded.sid, serial = excluded.serial, "
                "claimed = excluded.claimed");
  take.bind(1, claim.queue).bind(2, claim.job).bind(3, int64_t(claim.sid)).bind(4, int64_t(claim.serial));
  take.bind(5, at);
  take.run();
  return true;
}

void dropClaim(sqlite3* db, const RunClaim& claim) {
  Stmt drop(db, "DELETE FROM dd_job_claim WHERE queue = ?1 AND job = ?2 AND sid = ?3 AND serial = ?4");
  drop.bind(1, claim.queue).bind(2, claim.job).bind(3, int64_t(claim.sid)).bind(4, int64_t(claim.serial));
  drop.run();
}

bool heldByLiveRunner(sqlite3* db, Instance& inst, const std::string& queue, const std::string& job) {
  Stmt held(db, "SELECT sid, serial FROM dd_job_claim WHERE queue = ?1 AND job = ?2");
  held.bind(1, queue).bind(2, job);
  return held.step() && claimHolderAlive(inst, static_cast<int>(held.getInt(0)), static_cast<int>(held.getInt(1)));
}

void endDeadRuns(sqlite3* db, Instance& inst, const std::string& queue, const std::vector<std::string>& marked,
                 const std::function<void(const std::string& job)>& unmark) {
  for (const auto& job : marked) {
    if (heldByLiveRunner(db, inst, queue, job)) continue;
    WriteTxn txn(db);
    if (heldByLiveRunner(db, inst, queue, job)) continue;  // taken meanwhile
    Stmt drop(db, "DELETE FROM dd_job_claim WHERE queue = ?1 AND job = ?2");
    drop.bind(1, queue).bind(2, job);
    drop.run();
    unmark(job);
    txn.commit();
  }
}

void killPoint(const char* point) {
  const char* armed = std::getenv("TARVIK_JOB_KILL_AT");
  if (armed && std::strcmp(armed, point) == 0) ::raise(SIGKILL);
}

}  // namespace tarvik::server::jobs

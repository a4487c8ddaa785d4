#pragma once
// Claims on due runs, shared by DBMS_JOB and the scheduler: one row of
// dd_job_claim per job being run, naming the session (SID and SERIAL#) of
// the runner that took it. A claim is held while that session's entry is
// in the session registry and its process lives; any runner may take over
// a claim whose holder is gone.

#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

namespace tarvik::server {
class Instance;
}

namespace tarvik::server::jobs {

struct RunClaim {
  std::string queue;  // "DBMS_JOB" or "SCHEDULER"
  std::string job;    // the job number, or OWNER.NAME
  int sid = 0;
  int serial = 0;
};

// Makes dd_job_claim in a database made before it (nothing is written when
// it is there).
void ensureClaimTable(sqlite3* db);

// Whether the session that took a claim still runs it.
bool claimHolderAlive(Instance& inst, int sid, int serial);

// Inside the caller's write transaction: true when the job had no claim or
// only a dead runner's, and `claim` holds it now; false when a live runner
// holds it.
bool takeClaim(sqlite3* db, Instance& inst, const RunClaim& claim, const std::string& at);
// Inside the caller's write transaction.
void dropClaim(sqlite3* db, const RunClaim& claim);

// A job whose claim a live runner holds.
bool heldByLiveRunner(sqlite3* db, Instance& inst, const std::string& queue, const std::string& job);

// The running marks (THIS_DATE, RUNNING_SINCE) of `marked` jobs whose
// runner is gone: `unmark` clears one, in a write transaction that also
// ends the dead claim, each checked again under the write lock.
void endDeadRuns(sqlite3* db, Instance& inst, const std::string& queue, const std::vector<std::string>& marked,
                 const std::function<void(const std::string& job)>& unmark);

// Test hook: a process whose environment names this point in
// TARVIK_JOB_KILL_AT is killed there (SIGKILL), as a crash would end it.
void killPoint(const char* point);

}  // namespace tarvik::server::jobs

#pragma once
// Work the server does on its own while the program has a database open
// (DBMS_JOB jobs; the scheduler's jobs plug in the same way): one thread,
// off every user's thread, asks each registered source once per tick to
// run what is due on every database a logon opened.
//
// The rule of a due run, however many processes serve one database:
// - Who may claim it: any runner, in one write transaction that reads the
//   job again (still due, still enabled or not broken) and finds no claim
//   of a live runner in dd_job_claim; it writes its claim there (its
//   session's SID and SERIAL#) and marks the job running (THIS_DATE,
//   RUNNING_SINCE). Of runners that saw the job due at once, one gets it.
//   DBMS_JOB.RUN and RUN_JOB claim the same way, due or not.
// - A dead runner's claim: its session's entry has left the session
//   registry, or the process that entered it is gone (the registry's pid
//   and instance token). Such a claim is taken over by the next runner;
//   claims are never cleared wholesale, so a live process keeps its own.
// - Where the work and the record commit: a job of PL/SQL writes its
//   record (run and failure counts, last and next dates, its log rows,
//   its end) in the write transaction of each COMMIT of its session,
//   WHAT's own COMMITs included, so no work commits without the record
//   that shows the run, and the last COMMIT ends the claim too. A failed
//   run's work is rolled back; its failure is then counted and its claim
//   ended in one write transaction. A process killed before its COMMIT
//   leaves a dead claim and no work: the run is due again.
// An executable's work is outside the database: it is recorded after it
// ends, so a kill between the two runs it again.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace tarvik::server {
class Instance;
}

namespace tarvik::server::jobs {

// Runs the due work of one database; returns early once `stopping` is set.
using JobSource = std::function<void(const std::shared_ptr<Instance>& database, const std::atomic<bool>& stopping)>;
void registerJobSource(const std::string& name, JobSource source);

// A database the runner serves from now on (every logon notes its own).
void noteOpenDatabase(const std::shared_ptr<Instance>& database);

// Starts the thread (again after a stop); a second start only sets the tick.
// The program starts it once its main window is up and stops it before it
// ends.
void startJobQueue(std::chrono::milliseconds tick);
// Ends the thread after the work in hand and waits for it.
void stopJobQueue();
bool jobQueueRunning();
// One round of every source over every noted database, on the caller's thread.
void runJobQueueOnce();

}  // namespace tarvik::server::jobs

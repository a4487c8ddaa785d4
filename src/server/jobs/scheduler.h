#pragma once
// The scheduler's jobs: when an enabled job runs next, and one run of a job
// with the record of its outcome (the run counts, the state, the log and
// run-detail rows, MAX_RUNS, MAX_FAILURES and AUTO_DROP). The job queue
// runs the due ones; DBMS_SCHEDULER.RUN_JOB runs one at once.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct sqlite3;

namespace tarvik::server {
class Instance;
class ServerSession;
}  // namespace tarvik::server

namespace tarvik::server::jobs {

// Now as a TIMESTAMP WITH TIME ZONE storage text.
std::string tstzNow();
// Seconds since 1970 UTC of a storage text (any of the three forms; those
// without an offset are local time).
int64_t utcSeconds(const std::string& stored);

// The first date after `afterUtc` of a job's schedule: its own calendar
// string or PL/SQL expression, a named schedule, a window's or a window
// group's; nothing once the schedule is over (end date, a date given once
// and used, an event schedule). `session` evaluates a PL/SQL expression.
struct NextRun {
  std::string date;  // storage text with the schedule's offset
  int64_t utc = 0;
};
std::optional<NextRun> nextRunOf(ServerSession& session, const std::string& owner, const std::string& job,
                                 int64_t afterUtc, bool first);

// Writes an enabled job's next run date (first: the schedule starts now),
// or clears it for a disabled one.
void storeNextRun(ServerSession& session, const std::string& owner, const std::string& job, bool first);

// One run of a job now, on a session of its owner; `manual` for RUN_JOB,
// which leaves the schedule as it was. Returns false when the run failed or
// the job was already running; `error` takes the failure's text.
bool runSchedulerJob(const std::shared_ptr<Instance>& database, const std::string& owner, const std::string& job,
                     bool manual, std::string* error = nullptr);

// The job queue's source of scheduler work (registered once).
void registerSchedulerSource();

// Windows. One is open at a time; while it is open its resource plan is the
// plan in force and the jobs that follow it (or a group holding it) are
// due. Each open and close is logged.
// Seconds of an interval text "+DDD HH:MI:SS"; -1 when it is none.
int64_t intervalSeconds(const std::string& text);
// The open window, "" for none.
std::string openWindowName(sqlite3* db);
// Opens `window` until `closeUtc`; `manualDuration` is the duration
// OPEN_WINDOW asked for ("" when the schedule opened it).
void openWindow(sqlite3* db, const std::string& window, int64_t closeUtc, const std::string& manualDuration,
                const std::string& user);
// Closes an open window; jobs that must stop with it and are still due
// are not started in it.
void closeWindow(sqlite3* db, const std::string& window, const std::string& user);
// The window's next opening is worked out again (its schedule changed).
void forgetWindowSchedule(sqlite3* db, const std::string& window);
// One round: closes the window whose time is over, opens the one whose
// schedule says so.
void windowRound(ServerSession& admin);

// Drops a job's rows and its object (AUTO_DROP, DROP_JOB).
void dropJobRows(sqlite3* db, const std::string& owner, const std::string& job);

}  // namespace tarvik::server::jobs

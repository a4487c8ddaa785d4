// One run of a scheduler job and its record (job_queue.h has the rule of a
// due run): the claim, the work on a session of the job's owner, and the
// record (run and failure counts, log rows, state and next run) committed
// with the work.

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include "server/engine/catalog.h"
#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/jobs/claims.h"
#include "server/jobs/job_queue.h"
#include "server/jobs/scheduler.h"
#include "server/session/server_session.h"

extern char** environ;

namespace tarvik::server::jobs {

namespace {

std::unique_ptr<ServerSession> internalSession(const std::shared_ptr<Instance>& db, const std::string& user) {
  ClientInfo info;
  info.program = "tarvik (J000)";
  info.module = "DBMS_SCHEDULER";
  return openSession(db, user, "", info, true);
}

std::string col(const Stmt& st, int c) { return st.isNull(c) ? std::string() : st.getText(c); }

std::optional<std::string> orNull(const std::string& s) {
  return s.empty() ? std::nullopt : std::optional<std::string>(s);
}

struct JobRow {
  std::string type, action, programOwner, programName, jobClass, logging, state, enabled, autoDrop, next;
  int64_t nargs = 0, nextUtc = 0;
  std::optional<int64_t> maxRuns, maxFailures;
};

std::optional<JobRow> readJob(sqlite3* db, const std::string& owner, const std::string& job) {
  Stmt st(db, "SELECT j.job_type, j.job_action, j.program_owner, j.program_name, j.job_class, j.logging_level, "
              "j.state, j.enabled, j.auto_drop, j.next_run_date, j.number_of_arguments, j.max_runs, "
              "j.max_failures, j.next_run_epoch, p.program_type, p.program_action, p.number_of_arguments "
              "FROM dd_sched_job j LEFT JOIN dd_sched_program p ON p.owner = j.program_owner AND "
              "p.program_name = j.program_name WHERE j.owner = ?1 AND j.job_name = ?2");
  st.bind(1, owner).bind(2, job);
  if (!st.step()) return std::nullopt;
  JobRow row{col(st, 0), col(st, 1), col(st, 2), col(st, 3), col(st, 4), col(st, 5), col(st, 6), col(st, 7),
             col(st, 8), col(st, 9), 0, 0, std::nullopt, std::nullopt};
  row.nargs = st.isNull(10) ? 0 : st.getInt(10);
  if (!st.isNull(11)) row.maxRuns = st.getInt(11);
  if (!st.isNull(12)) row.maxFailures = st.getInt(12);
  row.nextUtc = st.isNull(13) ? 0 : st.getInt(13);
  if (!row.programName.empty()) {
    row.type = col(st, 14);
    row.action = col(st, 15);
    row.nargs = st.isNull(16) ? 0 : st.getInt(16);
  }
  return row;
}

RunClaim claimOf(const std::string& owner, const std::string& job, const ServerSession& admin) {
  return {"SCHEDULER", owner + "." + job, admin.sid(), admin.serial()};
}

// Takes the run: the job's row when it is there, no live runner has it and,
// for the queue (not `manual`), it is still enabled and due; re-read under
// the write lock, so of runners that saw it due at once only one gets it.
std::optional<JobRow> claimRun(ServerSession& admin, const std::string& owner, const std::string& job, bool manual,
                               const std::string& start, std::string* error) {
  sqlite3* db = admin.db();
  ensureClaimTable(db);
  WriteTxn txn(db);
  auto row = readJob(db, owner, job);
  if (!row) {
    if (error) *error = "ORA-27475: \"" + owner + "." + job + "\" must be a job";
    return std::nullopt;
  }
  if (!manual && (row->enabled != "TRUE" || row->nextUtc == 0 || row->nextUtc > utcSeconds(start)))
    return std::nullopt;
  if (!takeClaim(db, admin.instance(), claimOf(owner, job, admin), start)) {
    if (error) *error = "ORA-27478: job \"" + owner + "." + job + "\" is running";
    return std::nullopt;
  }
  Stmt mark(db, "UPDATE dd_sched_job SET running_since = ?1, state = 'RUNNING' WHERE owner = ?2 AND job_name = ?3");
  mark.bind(1, start).bind(2, owner).bind(3, job);
  mark.run();
  txn.commit();
  return row;
}

std::string durationText(int64_t seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "+%03lld %02lld:%02lld:%02lld", static_cast<long long>(seconds / 86400),
                static_cast<long long>(seconds / 3600 % 24), static_cast<long long>(seconds / 60 % 60),
                static_cast<long long>(seconds % 60));
  return buf;
}

// What the record of one run says.
struct RunFacts {
  std::string owner, job, start;
  JobRow row;
  bool manual = false;
  std::string failure;  // "" for a good run
  int errorNumber = 0;
  int64_t seconds = 0;
  std::optional<NextRun> following;  // the schedule's next date after this run
};

void logRun(sqlite3* db, const RunFacts& f) {
  const bool failed = !f.failure.empty();
  int64_t id = Catalog(db).nextNumber("SCHEDULER_LOG_SEQ", 1);
  std::string now = tstzNow();
  Stmt log(db, "INSERT INTO dd_sched_job_log (log_id, log_date, owner, job_name, job_class, operation, status, "
               "user_name) VALUES (?1, ?2, ?3, ?4, ?5, 'RUN', ?6, ?3)");
  log.bind(1, id).bind(2, now).bind(3, f.owner).bind(4, f.job).bind(5, f.row.jobClass);
  log.bind(6, failed ? "FAILED" : "SUCCEEDED");
  log.run();
  Stmt run(db, "INSERT INTO dd_sched_job_run (log_id, log_date, owner, job_name, status, error_number, "
               "req_start_date, actual_start_date, run_duration, additional_info) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
               "?7, ?8, ?9, ?10)");
  run.bind(1, id).bind(2, now).bind(3, f.owner).bind(4, f.job).bind(5, failed ? "FAILED" : "SUCCEEDED");
  run.bind(6, int64_t(f.errorNumber)).bindOpt(7, orNull(f.row.next)).bind(8, f.start);
  run.bind(9, durationText(f.seconds)).bindOpt(10, orNull(f.failure));
  run.run();
}

// The job's state after a run whose counts are now `runs` and `fails`;
// `done`: the job is over.
std::string stateAfter(const RunFacts& f, int64_t runs, int64_t fails, bool& done) {
  const bool failed = !f.failure.empty();
  done = false;
  if (failed && f.row.maxFailures && fails >= *f.row.maxFailures) return "BROKEN";
  if (f.row.maxRuns && runs >= *f.row.maxRuns) {
    done = true;
    return "COMPLETED";
  }
  if (f.manual) return f.row.state == "RUNNING" ? (f.row.enabled == "TRUE" ? "SCHEDULED" : "DISABLED") : f.row.state;
  if (f.following) return "SCHEDULED";
  done = true;
  return failed ? "FAILED" : "SUCCEEDED";
}

// Inside the caller's write transaction: the counts move on from what the
// row holds now, the log rows go in, and the state and next run follow.
void writeRecord(sqlite3* db, const RunFacts& f) {
  int64_t runs = 0, fails = 0;
  {
    Stmt up(db, "UPDATE dd_sched_job SET run_count = run_count + 1, failure_count = failure_count + ?1, "
                "last_start_date = ?2, last_run_duration = ?3, running_since = NULL WHERE owner = ?4 AND "
                "job_name = ?5 RETURNING run_count, failure_count");
    up.bind(1, int64_t(f.failure.empty() ? 0 : 1)).bind(2, f.start).bind(3, durationText(f.seconds));
    up.bind(4, f.owner).bind(5, f.job);
    if (!up.step()) return;  // dropped while it ran
    runs = up.getInt(0);
    fails = up.getInt(1);
    while (up.step()) {
    }
  }
  if (f.row.logging != "OFF") logRun(db, f);
  bool done = false;
  const std::string state = stateAfter(f, runs, fails, done);
  if (done && f.row.autoDrop == "TRUE") {
    dropJobRows(db, f.owner, f.job);
    return;
  }
  if (f.manual && state != "BROKEN" && state != "COMPLETED") {
    Stmt st(db, "UPDATE dd_sched_job SET state = ?1 WHERE owner = ?2 AND job_name = ?3");
    st.bind(1, state).bind(2, f.owner).bind(3, f.job);
    st.run();
    return;
  }
  const bool stays = state == "SCHEDULED";
  const std::optional<NextRun> next = stays ? f.following : std::nullopt;
  Stmt st(db, "UPDATE dd_sched_job SET state = ?1, enabled = ?2, next_run_date = ?3, next_run_epoch = ?4 "
              "WHERE owner = ?5 AND job_name = ?6");
  st.bind(1, state).bind(2, stays ? "TRUE" : "FALSE");
  if (next) st.bind(3, next->date).bind(4, next->utc);
  else st.bindNull(3).bindNull(4);
  st.bind(5, f.owner).bind(6, f.job);
  st.run();
}

// The record written by the first COMMIT of the job's session (a COMMIT
// in its action, or the one after it) in that COMMIT's write transaction,
// so the work never commits without it; the last COMMIT ends the claim.
class RunRecord : public SessionExtension {
 public:
  RunRecord(RunFacts& facts, RunClaim claim) : facts_(facts), claim_(std::move(claim)) {}
  bool pending() const override { return open_; }
  void apply(sqlite3* db) override {
    if (!open_) return;
    if (!written_) writeRecord(db, facts_);
    applied_ = true;
    if (last_) dropClaim(db, claim_);
  }
  void ended(bool committed) override {
    if (committed && applied_) written_ = true;
    applied_ = false;
  }
  void last() { last_ = true; }
  void close() { open_ = false; }
  bool written() const { return written_; }

 private:
  RunFacts& facts_;
  RunClaim claim_;
  bool open_ = true, last_ = false, applied_ = false, written_ = false;
};

// The argument values by position: the job's, else the program's defaults.
std::vector<std::string> argumentsOf(sqlite3* db, const RunFacts& f) {
  const JobRow& row = f.row;
  std::vector<std::optional<std::string>> args(static_cast<size_t>(std::max<int64_t>(row.nargs, 0)));
  if (!row.programName.empty()) {
    Stmt d(db, "SELECT argument_position, default_value FROM dd_sched_program_arg WHERE owner = ?1 AND "
               "program_name = ?2");
    d.bind(1, row.programOwner).bind(2, row.programName);
    while (d.step()) {
      int64_t p = d.getInt(0);
      if (p >= 1 && p <= row.nargs && !d.isNull(1)) args[static_cast<size_t>(p - 1)] = d.getText(1);
    }
  }
  Stmt a(db, "SELECT argument_position, value FROM dd_sched_job_arg WHERE owner = ?1 AND job_name = ?2");
  a.bind(1, f.owner).bind(2, f.job);
  while (a.step()) {
    int64_t p = a.getInt(0);
    if (p >= 1 && p <= row.nargs) args[static_cast<size_t>(p - 1)] = col(a, 1);
  }
  std::vector<std::string> out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (!args[i])
      throw OraError(27457, "argument " + std::to_string(i + 1) + " of job \"" + f.owner + "." + f.job +
                                "\" has no value");
    out.push_back(*args[i]);
  }
  return out;
}

// Runs an executable with its arguments (no shell); its exit code, or -1
// when it could not be started.
int runExecutable(const std::string& path, const std::vector<std::string>& args) {
  std::vector<std::string> all{path};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

void runCommand(const RunFacts& f, const std::vector<std::string>& args) {
  int code = runExecutable(f.row.action, args);
  if (code < 0) throw OraError(27370, "job slave failed to launch a job of type EXECUTABLE");
  if (code != 0) throw OraError(27369, "job of type EXECUTABLE failed with exit code: " + std::to_string(code));
}

std::string blockOf(const RunFacts& f, const std::vector<std::string>& args, std::vector<Param>& params) {
  if (f.row.type != "STORED_PROCEDURE") return "BEGIN " + f.row.action + "\nEND;";
  std::string block = "BEGIN " + f.row.action;
  for (size_t i = 0; i < args.size(); ++i) {
    block += (i == 0 ? "(" : ", ") + std::string(":P") + std::to_string(i + 1);
    params.push_back(Param{"P" + std::to_string(i + 1), Value::text(args[i])});
  }
  return block + (args.empty() ? "; END;" : "); END;");
}

// The schedule's next date after this run (none for RUN_JOB, which leaves
// the schedule as it was; none either for a schedule that gives no date).
std::optional<NextRun> followingRun(ServerSession& admin, const RunFacts& f) {
  if (f.manual) return std::nullopt;
  try {
    return nextRunOf(admin, f.owner, f.job, std::max(utcSeconds(tstzNow()), f.row.nextUtc), false);
  } catch (const OraError&) {
    return std::nullopt;
  }
}

int64_t secondsSince(std::chrono::steady_clock::time_point began) {
  return std::chrono::duration_cast<std::chrono::seconds>(serverSteadyNow() - began).count();
}

// The PL/SQL work on a session of the owner; its COMMIT writes the record.
// On failure `written` tells whether a COMMIT of the action wrote it.
void runBlockWork(const std::shared_ptr<Instance>& database, ServerSession& admin, RunFacts& f,
                  const std::vector<std::string>& args, const RunClaim& claim,
                  std::chrono::steady_clock::time_point began, bool& written) {
  auto session = internalSession(database, f.owner);
  session->context().currentSchema = f.owner;
  session->setAutoCommit(false);
  f.following = followingRun(admin, f);
  auto& record =
      static_cast<RunRecord&>(session->setExtension("SCHEDULER RUN", std::make_unique<RunRecord>(f, claim)));
  std::vector<Param> params;
  try {
    session->execute(blockOf(f, args, params), params);
    killPoint("SCHEDULER worked");
    f.seconds = secondsSince(began);
    f.following = followingRun(admin, f);
    record.last();
    session->commit();
    killPoint("SCHEDULER committed");
  } catch (...) {
    written = record.written();
    record.close();
    session->rollback();
    session->close();
    throw;
  }
  session->close();
}

// A run that failed, or an executable's: its record and the claim's end in
// one write transaction. A failure after the action's own COMMIT wrote the
// run's record only counts the failure.
void recordApart(ServerSession& admin, const RunFacts& f, const RunClaim& claim, bool written) {
  sqlite3* db = admin.db();
  WriteTxn txn(db);
  if (!written) {
    writeRecord(db, f);
  } else {
    Stmt up(db, "UPDATE dd_sched_job SET failure_count = failure_count + 1, running_since = NULL WHERE owner = ?1 "
                "AND job_name = ?2");
    up.bind(1, f.owner).bind(2, f.job);
    up.run();
  }
  dropClaim(db, claim);
  txn.commit();
}

// Jobs marked running by a runner that is gone are running no more.
void endDeadSchedulerRuns(sqlite3* db, Instance& inst) {
  std::map<std::string, std::pair<std::string, std::string>> names;
  std::vector<std::string> marked;
  Stmt running(db, "SELECT owner, job_name FROM dd_sched_job WHERE running_since IS NOT NULL");
  while (running.step()) {
    marked.push_back(running.getText(0) + "." + running.getText(1));
    names[marked.back()] = {running.getText(0), running.getText(1)};
  }
  endDeadRuns(db, inst, "SCHEDULER", marked, [&](const std::string& key) {
    Stmt unmark(db, "UPDATE dd_sched_job SET running_since = NULL, state = CASE WHEN enabled = 'TRUE' THEN "
                    "'SCHEDULED' ELSE 'DISABLED' END WHERE owner = ?1 AND job_name = ?2 AND running_since IS NOT NULL");
    unmark.bind(1, names[key].first).bind(2, names[key].second);
    unmark.run();
  });
}

}  // namespace

bool runSchedulerJob(const std::shared_ptr<Instance>& database, const std::string& owner, const std::string& job,
                     bool manual, std::string* error) {
  auto admin = internalSession(database, "SYS");
  RunFacts f{owner, job, tstzNow(), {}, manual, {}, 0, 0, std::nullopt};
  auto row = claimRun(*admin, owner, job, manual, f.start, error);
  if (!row) {
    admin->close();
    return false;
  }
  killPoint("SCHEDULER claimed");
  f.row = *row;
  const RunClaim claim = claimOf(owner, job, *admin);
  const auto began = serverSteadyNow();
  bool committed = false, written = false;
  try {
    const auto args = argumentsOf(admin->db(), f);
    if (f.row.type == "EXECUTABLE") {
      runCommand(f, args);
    } else {
      runBlockWork(database, *admin, f, args, claim, began, written);
      committed = true;
    }
  } catch (const OraError& e) {
    f.failure = e.what();
    f.errorNumber = e.code();
  } catch (const std::exception& e) {
    f.failure = e.what();
    f.errorNumber = 27399;
  }
  if (!committed) {
    f.seconds = secondsSince(began);
    f.following = followingRun(*admin, f);
    recordApart(*admin, f, claim, written);
  }
  admin->close();
  if (!f.failure.empty() && error) *error = f.failure;
  return f.failure.empty();
}

void registerSchedulerSource() {
  registerJobSource("DBMS_SCHEDULER", [](const std::shared_ptr<Instance>& database, const std::atomic<bool>& stopping) {
    std::vector<std::pair<std::string, std::string>> due;
    {
      auto admin = internalSession(database, "SYS");
      ensureClaimTable(admin->db());
      endDeadSchedulerRuns(admin->db(), *database);
      windowRound(*admin);
      // A claimed job is left to its runner while that one lives.
      Stmt st(admin->db(), "SELECT owner, job_name FROM dd_sched_job WHERE enabled = 'TRUE' AND next_run_epoch <= ?1 "
                           "ORDER BY job_priority, next_run_epoch, owner, job_name");
      st.bind(1, utcSeconds(tstzNow()));
      while (st.step())
        if (!heldByLiveRunner(admin->db(), *database, "SCHEDULER", st.getText(0) + "." + st.getText(1)))
          due.emplace_back(st.getText(0), st.getText(1));
      admin->close();
    }
    for (const auto& [owner, job] : due) {
      if (stopping) return;
      runSchedulerJob(database, owner, job, false);
    }
  });
}

}  // namespace tarvik::server::jobs

#include "server/jobs/scheduler.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

#include "server/engine/catalog.h"
#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/jobs/calendar.h"
#include "server/jobs/job_queue.h"
#include "server/session/server_session.h"
#include "server/values/datetime.h"

extern char** environ;

namespace tarvik::server::jobs {

namespace {

using values::DateKind;
using values::DateTime;

std::unique_ptr<ServerSession> internalSession(const std::shared_ptr<Instance>& db, const std::string& user) {
  ClientInfo info;
  info.program = "tarvik (J000)";
  info.module = "DBMS_SCHEDULER";
  return openSession(db, user, "", info, true);
}

std::string col(const Stmt& st, int c) { return st.isNull(c) ? std::string() : st.getText(c); }

// The schedule a job follows, whatever names it.
struct Schedule {
  std::string start, repeat, end, anchor;
  bool event = false;
};

std::vector<Schedule> schedulesOf(sqlite3* db, const std::string& type, const std::string& owner,
                                  const std::string& name, const Schedule& own) {
  auto named = [&](const std::string& o, const std::string& n) {
    Schedule s;
    Stmt st(db, "SELECT start_date, repeat_interval, end_date, schedule_type FROM dd_sched_schedule "
                "WHERE owner = ?1 AND schedule_name = ?2");
    st.bind(1, o).bind(2, n);
    if (st.step()) s = {col(st, 0), col(st, 1), col(st, 2), {}, col(st, 3) == "EVENT"};
    else s.event = true;  // gone: nothing to run by
    return s;
  };
  auto window = [&](const std::string& n) {
    Stmt st(db, "SELECT schedule_owner, schedule_name, start_date, repeat_interval, end_date FROM dd_sched_window "
                "WHERE window_name = ?1");
    st.bind(1, n);
    if (!st.step()) return Schedule{{}, {}, {}, {}, true};
    if (!st.isNull(1)) return named(col(st, 0), col(st, 1));
    return Schedule{col(st, 2), col(st, 3), col(st, 4), {}, false};
  };
  if (type == "NAMED") return {named(owner, name)};
  if (type == "WINDOW") return {window(name)};
  if (type == "WINDOW_GROUP") {
    std::vector<Schedule> out;
    Stmt st(db, "SELECT window_name FROM dd_sched_wingroup_member WHERE window_group_name = ?1");
    st.bind(1, name);
    while (st.step()) out.push_back(window(st.getText(0)));
    return out;
  }
  if (type == "EVENT") return {Schedule{{}, {}, {}, {}, true}};
  return {own};
}

std::string storedAt(int64_t wall, int tzMinutes) {
  DateTime dt;
  dt.setEpochSeconds(wall);
  dt.tzMinutes = tzMinutes;
  dt.kind = DateKind::TimestampTz;
  return values::toStoredAs(dt, DateKind::TimestampTz);
}

std::optional<NextRun> evaluate(ServerSession& session, const Schedule& s, int64_t afterUtc, bool first) {
  if (s.event) return std::nullopt;
  std::optional<NextRun> next;
  if (s.repeat.empty() || (first && !isCalendarString(s.repeat))) {
    // once: at the start date, or at once
    if (!first) return std::nullopt;
    std::string at = s.start.empty() ? tstzNow() : s.start;
    next = NextRun{at, utcSeconds(at)};
  } else if (isCalendarString(s.repeat)) {
    CalendarRule rule = parseCalendar(s.repeat);
    std::string anchor = !s.start.empty() ? s.start : !s.anchor.empty() ? s.anchor : tstzNow();
    auto a = values::parseStored(anchor);
    if (!a) return std::nullopt;
    const int tz = a->kind == DateKind::TimestampTz ? a->tzMinutes : values::localNow().tzMinutes;
    auto wall = nextOccurrence(rule, a->epochSeconds(), afterUtc + tz * 60);
    if (!wall) return std::nullopt;
    next = NextRun{storedAt(*wall, tz), *wall - tz * 60};
  } else {
    std::vector<Param> none;
    auto c = session.executeNested("SELECT " + s.repeat + " FROM DUAL", none);
    std::vector<Value> v;
    if (!c->fetch(v) || v.empty() || v[0].isNull()) return std::nullopt;
    auto dt = values::parseStored(v[0].raw());
    if (!dt) return std::nullopt;
    if (dt->kind != DateKind::TimestampTz) dt->tzMinutes = values::localNow().tzMinutes;
    std::string at = values::toStoredAs(*dt, DateKind::TimestampTz);
    next = NextRun{at, utcSeconds(at)};
  }
  if (next && !s.end.empty() && next->utc > utcSeconds(s.end)) return std::nullopt;
  return next;
}

void logRun(sqlite3* db, const std::string& owner, const std::string& job, const std::string& jobClass,
            const std::string& status, int errorNumber, const std::string& requested, const std::string& started,
            const std::string& duration, const std::string& info) {
  int64_t id = Catalog(db).nextNumber("SCHEDULER_LOG_SEQ", 1);
  std::string now = tstzNow();
  Stmt log(db, "INSERT INTO dd_sched_job_log (log_id, log_date, owner, job_name, job_class, operation, status, "
               "user_name) VALUES (?1, ?2, ?3, ?4, ?5, 'RUN', ?6, ?3)");
  log.bind(1, id).bind(2, now).bind(3, owner).bind(4, job).bind(5, jobClass).bind(6, status);
  log.run();
  Stmt run(db, "INSERT INTO dd_sched_job_run (log_id, log_date, owner, job_name, status, error_number, "
               "req_start_date, actual_start_date, run_duration, additional_info) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
               "?7, ?8, ?9, ?10)");
  run.bind(1, id).bind(2, now).bind(3, owner).bind(4, job).bind(5, status).bind(6, int64_t(errorNumber));
  run.bindOpt(7, requested.empty() ? std::nullopt : std::optional<std::string>(requested));
  run.bind(8, started).bind(9, duration);
  run.bindOpt(10, info.empty() ? std::nullopt : std::optional<std::string>(info));
  run.run();
}

std::string durationText(int64_t seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "+%03lld %02lld:%02lld:%02lld", static_cast<long long>(seconds / 86400),
                static_cast<long long>(seconds / 3600 % 24), static_cast<long long>(seconds / 60 % 60),
                static_cast<long long>(seconds % 60));
  return buf;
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

struct JobRow {
  std::string type, action, programOwner, programName, jobClass, logging, state, enabled, autoDrop, next;
  int64_t nargs = 0, runCount = 0, failures = 0, nextUtc = 0;
  std::optional<int64_t> maxRuns, maxFailures;
};

}  // namespace

std::string tstzNow() { return values::toStoredAs(values::localNow(), DateKind::TimestampTz); }

int64_t utcSeconds(const std::string& stored) {
  auto dt = values::parseStored(stored);
  if (!dt) return 0;
  int tz = dt->kind == DateKind::TimestampTz ? dt->tzMinutes : values::localNow().tzMinutes;
  return dt->epochSeconds() - int64_t(tz) * 60;
}

std::optional<NextRun> nextRunOf(ServerSession& session, const std::string& owner, const std::string& job,
                                 int64_t afterUtc, bool first) {
  sqlite3* db = session.db();
  Stmt st(db, "SELECT schedule_type, schedule_owner, schedule_name, start_date, repeat_interval, end_date, "
              "anchor_date FROM dd_sched_job WHERE owner = ?1 AND job_name = ?2");
  st.bind(1, owner).bind(2, job);
  if (!st.step()) return std::nullopt;
  Schedule own{col(st, 3), col(st, 4), col(st, 5), col(st, 6), false};
  auto schedules = schedulesOf(db, col(st, 0), col(st, 1), col(st, 2), own);
  std::optional<NextRun> best;
  for (const auto& s : schedules) {
    auto n = evaluate(session, s, afterUtc, first);
    if (n && (!best || n->utc < best->utc)) best = n;
  }
  return best;
}

void storeNextRun(ServerSession& session, const std::string& owner, const std::string& job, bool first) {
  sqlite3* db = session.db();
  std::string enabled;
  {
    Stmt st(db, "SELECT enabled, start_date FROM dd_sched_job WHERE owner = ?1 AND job_name = ?2");
    st.bind(1, owner).bind(2, job);
    if (!st.step()) return;
    enabled = col(st, 0);
    if (first && st.isNull(1)) {
      Stmt anchor(db, "UPDATE dd_sched_job SET anchor_date = ?1 WHERE owner = ?2 AND job_name = ?3");
      anchor.bind(1, tstzNow()).bind(2, owner).bind(3, job);
      anchor.run();
    }
  }
  std::optional<NextRun> next;
  if (enabled == "TRUE") next = nextRunOf(session, owner, job, utcSeconds(tstzNow()) - 1, first);
  Stmt up(db, "UPDATE dd_sched_job SET next_run_date = ?1, next_run_epoch = ?2, state = CASE WHEN running_since "
              "IS NOT NULL THEN 'RUNNING' WHEN enabled = 'TRUE' THEN 'SCHEDULED' ELSE 'DISABLED' END "
              "WHERE owner = ?3 AND job_name = ?4");
  if (next) up.bind(1, next->date).bind(2, next->utc);
  else up.bindNull(1).bindNull(2);
  up.bind(3, owner).bind(4, job);
  up.run();
}

void dropJobRows(sqlite3* db, const std::string& owner, const std::string& job) {
  for (const char* sql : {"DELETE FROM dd_sched_job WHERE owner = ?1 AND job_name = ?2",
                          "DELETE FROM dd_sched_job_arg WHERE owner = ?1 AND job_name = ?2",
                          "DELETE FROM dd_tab_priv WHERE owner = ?1 AND table_name = ?2"}) {
    Stmt st(db, sql);
    st.bind(1, owner).bind(2, job);
    st.run();
  }
  Catalog c(db);
  if (auto obj = c.findObject(owner, job, objectNamespace("JOB")); obj && obj->type == "JOB") c.dropObject(obj->id);
}

bool runSchedulerJob(const std::shared_ptr<Instance>& database, const std::string& owner, const std::string& job,
                     bool manual, std::string* error) {
  auto admin = internalSession(database, "SYS");
  sqlite3* db = admin->db();
  JobRow row;
  {
    Stmt st(db, "SELECT j.job_type, j.job_action, j.program_owner, j.program_name, j.job_class, j.logging_level, "
                "j.state, j.enabled, j.auto_drop, j.next_run_date, j.number_of_arguments, j.run_count, "
                "j.failure_count, j.max_runs, j.max_failures, j.next_run_epoch, p.program_type, p.program_action, "
                "p.number_of_arguments FROM dd_sched_job j LEFT JOIN dd_sched_program p ON p.owner = "
                "j.program_owner AND p.program_name = j.program_name WHERE j.owner = ?1 AND j.job_name = ?2");
    st.bind(1, owner).bind(2, job);
    if (!st.step()) {
      if (error) *error = "ORA-27475: \"" + owner + "." + job + "\" must be a job";
      return false;
    }
    row.type = col(st, 0);
    row.action = col(st, 1);
    row.programOwner = col(st, 2);
    row.programName = col(st, 3);
    row.jobClass = col(st, 4);
    row.logging = col(st, 5);
    row.state = col(st, 6);
    row.enabled = col(st, 7);
    row.autoDrop = col(st, 8);
    row.next = col(st, 9);
    row.nargs = st.isNull(10) ? 0 : st.getInt(10);
    row.runCount = st.getInt(11);
    row.failures = st.getInt(12);
    if (!st.isNull(13)) row.maxRuns = st.getInt(13);
    if (!st.isNull(14)) row.maxFailures = st.getInt(14);
    row.nextUtc = st.isNull(15) ? 0 : st.getInt(15);
    if (!row.programName.empty()) {
      row.type = col(st, 16);
      row.action = col(st, 17);
      row.nargs = st.isNull(18) ? 0 : st.getInt(18);
    }
  }
  const std::string start = tstzNow();
  {
    Stmt claim(db, "UPDATE dd_sched_job SET running_since = ?1, state = 'RUNNING' WHERE owner = ?2 AND "
                   "job_name = ?3 AND running_since IS NULL");
    claim.bind(1, start).bind(2, owner).bind(3, job);
    claim.run();
    if (sqlite3_changes(db) == 0) {
      if (error) *error = "ORA-27478: job \"" + owner + "." + job + "\" is running";
      return false;
    }
  }
  const auto began = std::chrono::steady_clock::now();
  std::string failure;
  int errorNumber = 0;
  try {
    // the argument values by position: the job's, else the program's defaults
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
    {
      Stmt a(db, "SELECT argument_position, value FROM dd_sched_job_arg WHERE owner = ?1 AND job_name = ?2");
      a.bind(1, owner).bind(2, job);
      while (a.step()) {
        int64_t p = a.getInt(0);
        if (p >= 1 && p <= row.nargs) args[static_cast<size_t>(p - 1)] = col(a, 1);
      }
    }
    for (size_t i = 0; i < args.size(); ++i)
      if (!args[i])
        throw OraError(27457, "argument " + std::to_string(i + 1) + " of job \"" + owner + "." + job +
                                  "\" has no value");
    if (row.type == "EXECUTABLE") {
      std::vector<std::string> argv;
      for (const auto& a : args) argv.push_back(*a);
      int code = runExecutable(row.action, argv);
      if (code < 0) throw OraError(27370, "job slave failed to launch a job of type EXECUTABLE");
      if (code != 0) throw OraError(27369, "job of type EXECUTABLE failed with exit code: " + std::to_string(code));
    } else {
      auto session = internalSession(database, owner);
      session->context().currentSchema = owner;
      session->setAutoCommit(false);
      std::vector<Param> params;
      std::string block;
      if (row.type == "STORED_PROCEDURE") {
        block = "BEGIN " + row.action;
        for (size_t i = 0; i < args.size(); ++i) {
          block += (i == 0 ? "(" : ", ") + std::string(":P") + std::to_string(i + 1);
          params.push_back(Param{"P" + std::to_string(i + 1), Value::text(*args[i])});
        }
        block += args.empty() ? "; END;" : "); END;";
      } else {
        block = "BEGIN " + row.action + "\nEND;";
      }
      try {
        session->execute(block, params);
        session->commit();
      } catch (const OraError&) {
        session->rollback();
        session->close();
        throw;
      }
      session->close();
    }
  } catch (const OraError& e) {
    failure = e.what();
    errorNumber = e.code();
  } catch (const std::exception& e) {
    failure = e.what();
    errorNumber = 27399;
  }
  const int64_t seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began).count();
  const bool failed = !failure.empty();
  std::optional<NextRun> following;
  if (!manual) {
    try {
      following = nextRunOf(*admin, owner, job, std::max(utcSeconds(tstzNow()), row.nextUtc), false);
    } catch (const OraError&) {
      // a schedule that no longer gives a date ends the job
    }
  }
  {
    WriteTxn txn(db);
    const int64_t runs = row.runCount + 1, fails = row.failures + (failed ? 1 : 0);
    if (row.logging != "OFF")
      logRun(db, owner, job, row.jobClass, failed ? "FAILED" : "SUCCEEDED", errorNumber, row.next, start,
             durationText(seconds), failure);
    {
      Stmt up(db, "UPDATE dd_sched_job SET run_count = ?1, failure_count = ?2, last_start_date = ?3, "
                  "last_run_duration = ?4, running_since = NULL WHERE owner = ?5 AND job_name = ?6");
      up.bind(1, runs).bind(2, fails).bind(3, start).bind(4, durationText(seconds)).bind(5, owner).bind(6, job);
      up.run();
    }
    std::string state;
    bool done = false;
    std::optional<NextRun> next;
    if (failed && row.maxFailures && fails >= *row.maxFailures) {
      state = "BROKEN";
    } else if (row.maxRuns && runs >= *row.maxRuns) {
      state = "COMPLETED";
      done = true;
    } else if (manual) {
      state = row.state == "RUNNING" ? (row.enabled == "TRUE" ? "SCHEDULED" : "DISABLED") : row.state;
    } else {
      next = following;
      if (next) {
        state = "SCHEDULED";
      } else {
        state = failed ? "FAILED" : "SUCCEEDED";
        done = true;
      }
    }
    if (done && row.autoDrop == "TRUE") {
      dropJobRows(db, owner, job);
    } else if (manual && state != "BROKEN" && state != "COMPLETED") {
      Stmt up(db, "UPDATE dd_sched_job SET state = ?1 WHERE owner = ?2 AND job_name = ?3");
      up.bind(1, state).bind(2, owner).bind(3, job);
      up.run();
    } else {
      const bool stays = state == "SCHEDULED";
      Stmt up(db, "UPDATE dd_sched_job SET state = ?1, enabled = ?2, next_run_date = ?3, next_run_epoch = ?4 "
                  "WHERE owner = ?5 AND job_name = ?6");
      up.bind(1, state).bind(2, stays ? "TRUE" : "FALSE");
      if (next) up.bind(3, next->date).bind(4, next->utc);
      else up.bindNull(3).bindNull(4);
      up.bind(5, owner).bind(6, job);
      up.run();
    }
    txn.commit();
  }
  admin->close();
  if (failed && error) *error = failure;
  return !failed;
}

int64_t intervalSeconds(const std::string& text) {
  long long days = 0, h = 0, m = 0;
  double sec = 0;
  char sign = '+';
  std::string t = text;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    sign = t[0];
    t = t.substr(1);
  }
  if (std::sscanf(t.c_str(), "%lld %lld:%lld:%lf", &days, &h, &m, &sec) != 4) return -1;
  int64_t total = days * 86400 + h * 3600 + m * 60 + static_cast<int64_t>(sec);
  return sign == '-' ? -1 : total;
}

std::string openWindowName(sqlite3* db) {
  Stmt st(db, "SELECT window_name FROM dd_sched_window WHERE active = 'TRUE'");
  return st.step() ? st.getText(0) : std::string();
}

namespace {

void logWindow(sqlite3* db, const std::string& window, const char* operation, const std::string& user,
               const std::string& info) {
  Stmt log(db, "INSERT INTO dd_sched_window_log (log_id, log_date, window_name, operation, user_name, "
               "additional_info) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  log.bind(1, Catalog(db).nextNumber("SCHEDULER_LOG_SEQ", 1)).bind(2, tstzNow()).bind(3, window).bind(4, operation);
  log.bindOpt(5, user.empty() ? std::nullopt : std::optional<std::string>(user));
  log.bindOpt(6, info.empty() ? std::nullopt : std::optional<std::string>(info));
  log.run();
}

// The enabled jobs that follow the window, directly or through a group.
const char* const kWindowJobs =
    "enabled = 'TRUE' AND schedule_owner = 'SYS' AND (schedule_name = ?1 OR schedule_name IN (SELECT "
    "window_group_name FROM dd_sched_wingroup_member WHERE window_name = ?1))";

}  // namespace

void openWindow(sqlite3* db, const std::string& window, int64_t closeUtc, const std::string& manualDuration,
                const std::string& user) {
  const std::string now = tstzNow();
  Stmt up(db, "UPDATE dd_sched_window SET active = 'TRUE' WHERE window_name = ?1");
  up.bind(1, window);
  up.run();
  Stmt run(db, "INSERT INTO dd_sched_window_run (window_name, opened_date, close_epoch, manual_duration) VALUES "
               "(?1, ?2, ?3, ?4) ON CONFLICT (window_name) DO UPDATE SET opened_date = excluded.opened_date, "
               "close_epoch = excluded.close_epoch, manual_duration = excluded.manual_duration");
  run.bind(1, window).bind(2, now).bind(3, closeUtc);
  run.bindOpt(4, manualDuration.empty() ? std::nullopt : std::optional<std::string>(manualDuration));
  run.run();
  logWindow(db, window, "OPEN", user, manualDuration.empty() ? "" : "REASON=\"manually opened\"");
  // Its jobs are due now.
  Stmt due(db, std::string("UPDATE dd_sched_job SET next_run_date = ?2, next_run_epoch = ?3 WHERE running_since IS "
                           "NULL AND ") + kWindowJobs);
  due.bind(1, window).bind(2, now).bind(3, utcSeconds(now));
  due.run();
}

void closeWindow(sqlite3* db, const std::string& window, const std::string& user) {
  Stmt up(db, "UPDATE dd_sched_window SET active = 'FALSE' WHERE window_name = ?1");
  up.bind(1, window);
  up.run();
  Stmt run(db, "UPDATE dd_sched_window_run SET opened_date = NULL, close_epoch = NULL, manual_duration = NULL "
               "WHERE window_name = ?1");
  run.bind(1, window);
  run.run();
  logWindow(db, window, "CLOSE", user, "");
  // Jobs that stop with the window and have not started in it wait for
  // its next opening.
  Stmt stop(db, std::string("SELECT owner, job_name FROM dd_sched_job WHERE stop_on_window_close = 'TRUE' AND "
                            "running_since IS NULL AND next_run_epoch <= ?2 AND ") + kWindowJobs);
  stop.bind(1, window).bind(2, utcSeconds(tstzNow()));
  std::vector<std::pair<std::string, std::string>> stopped;
  while (stop.step()) stopped.emplace_back(stop.getText(0), stop.getText(1));
  for (const auto& [owner, job] : stopped) {
    Stmt log(db, "INSERT INTO dd_sched_job_log (log_id, log_date, owner, job_name, operation, status, user_name, "
                 "additional_info) VALUES (?1, ?2, ?3, ?4, 'RUN', 'STOPPED', ?3, 'REASON=\"window closed\"')");
    log.bind(1, Catalog(db).nextNumber("SCHEDULER_LOG_SEQ", 1)).bind(2, tstzNow()).bind(3, owner).bind(4, job);
    log.run();
    Stmt later(db, "UPDATE dd_sched_job SET next_run_date = NULL, next_run_epoch = NULL WHERE owner = ?1 AND "
                   "job_name = ?2");
    later.bind(1, owner).bind(2, job);
    later.run();
  }
}

void forgetWindowSchedule(sqlite3* db, const std::string& window) {
  Stmt st(db, "UPDATE dd_sched_window_run SET next_start_epoch = NULL WHERE window_name = ?1");
  st.bind(1, window);
  st.run();
  Stmt w(db, "UPDATE dd_sched_window SET next_start_date = NULL WHERE window_name = ?1");
  w.bind(1, window);
  w.run();
}

void windowRound(ServerSession& admin) {
  sqlite3* db = admin.db();
  const int64_t now = utcSeconds(tstzNow());
  {
    std::vector<std::string> over;
    Stmt st(db, "SELECT w.window_name FROM dd_sched_window w JOIN dd_sched_window_run r ON r.window_name = "
                "w.window_name WHERE w.active = 'TRUE' AND r.close_epoch <= ?1");
    st.bind(1, now);
    while (st.step()) over.push_back(st.getText(0));
    for (const auto& w : over) closeWindow(db, w, "");
  }
  struct Due {
    std::string name, duration;
    std::optional<int64_t> next;
  };
  std::vector<Due> windows;
  {
    Stmt st(db, "SELECT w.window_name, w.duration, r.next_start_epoch FROM dd_sched_window w LEFT JOIN "
                "dd_sched_window_run r ON r.window_name = w.window_name WHERE w.enabled = 'TRUE' "
                "ORDER BY CASE w.window_priority WHEN 'HIGH' THEN 0 ELSE 1 END, w.window_name");
    while (st.step())
      windows.push_back({st.getText(0), col(st, 1), st.isNull(2) ? std::nullopt : std::optional(st.getInt(2))});
  }
  for (auto& w : windows) {
    const Schedule sched = schedulesOf(db, "WINDOW", "SYS", w.name, {}).front();
    auto store = [&](const std::optional<NextRun>& n) {
      Stmt run(db, "INSERT INTO dd_sched_window_run (window_name, next_start_epoch) VALUES (?1, ?2) ON CONFLICT "
                   "(window_name) DO UPDATE SET next_start_epoch = excluded.next_start_epoch");
      run.bind(1, w.name);
      if (n) run.bind(2, n->utc);
      else run.bindNull(2);
      run.run();
      Stmt date(db, "UPDATE dd_sched_window SET next_start_date = ?1 WHERE window_name = ?2");
      if (n) date.bind(1, n->date);
      else date.bindNull(1);
      date.bind(2, w.name);
      date.run();
      w.next = n ? std::optional(n->utc) : std::nullopt;
    };
    try {
      const int64_t length = std::max<int64_t>(intervalSeconds(w.duration), 0);
      // A window not yet planned looks back over its duration, so a start
      // that passed before the queue's first round still opens it.
      if (!w.next) store(evaluate(admin, sched, now - length - 1, false));
      if (!w.next || *w.next > now) continue;
      // A moment missed while the database was closed is not made up.
      if (*w.next + length > now && openWindowName(db).empty()) openWindow(db, w.name, *w.next + length, "", "");
      store(evaluate(admin, sched, std::max(*w.next, now), false));
    } catch (const std::exception&) {
      // A schedule that cannot be read opens nothing.
      store(std::nullopt);
    }
  }
}

void registerSchedulerSource() {
  registerJobSource("DBMS_SCHEDULER", [](const std::shared_ptr<Instance>& database, const std::atomic<bool>& stopping) {
    static std::mutex seenMutex;
    static std::set<std::string> seen;
    std::vector<std::pair<std::string, std::string>> due;
    {
      auto admin = internalSession(database, "SYS");
      bool first = false;
      {
        std::lock_guard<std::mutex> g(seenMutex);
        first = seen.insert(database->path()).second;
      }
      // A run the program was killed in left its claim: the job is due again.
      if (first)
        execSql(admin->db(), "UPDATE dd_sched_job SET running_since = NULL, state = CASE WHEN enabled = 'TRUE' "
                             "THEN 'SCHEDULED' ELSE 'DISABLED' END WHERE running_since IS NOT NULL");
      windowRound(*admin);
      Stmt st(admin->db(), "SELECT owner, job_name FROM dd_sched_job WHERE enabled = 'TRUE' AND running_since IS "
                           "NULL AND next_run_epoch <= ?1 ORDER BY job_priority, next_run_epoch, owner, job_name");
      st.bind(1, utcSeconds(tstzNow()));
      while (st.step()) due.emplace_back(st.getText(0), st.getText(1));
      admin->close();
    }
    for (const auto& [owner, job] : due) {
      if (stopping) return;
      runSchedulerJob(database, owner, job, false);
    }
  });
}

}  // namespace tarvik::server::jobs

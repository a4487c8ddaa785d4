#include "server/jobs/scheduler.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "server/engine/catalog.h"
#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/jobs/calendar.h"
#include "server/session/server_session.h"
#include "server/values/datetime.h"

namespace tarvik::server::jobs {

namespace {

using values::DateKind;
using values::DateTime;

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

namespace {

// Another process may serve the same round: a window opens or closes only
// when, under the write lock, it still stands as this round read it.
void openIfPlanned(sqlite3* db, const std::string& window, int64_t start, int64_t closeUtc) {
  WriteTxn txn(db);
  {
    Stmt planned(db, "SELECT 1 FROM dd_sched_window_run WHERE window_name = ?1 AND next_start_epoch = ?2");
    planned.bind(1, window).bind(2, start);
    if (!planned.step() || !openWindowName(db).empty()) return;
  }
  openWindow(db, window, closeUtc, "", "");
  txn.commit();
}

void closeIfOver(sqlite3* db, const std::string& window, int64_t now) {
  WriteTxn txn(db);
  {
    Stmt over(db, "SELECT 1 FROM dd_sched_window w JOIN dd_sched_window_run r ON r.window_name = w.window_name "
                  "WHERE w.window_name = ?1 AND w.active = 'TRUE' AND r.close_epoch <= ?2");
    over.bind(1, window).bind(2, now);
    if (!over.step()) return;
  }
  closeWindow(db, window, "");
  txn.commit();
}

}  // namespace

void windowRound(ServerSession& admin) {
  sqlite3* db = admin.db();
  const int64_t now = utcSeconds(tstzNow());
  {
    std::vector<std::string> over;
    Stmt st(db, "SELECT w.window_name FROM dd_sched_window w JOIN dd_sched_window_run r ON r.window_name = "
                "w.window_name WHERE w.active = 'TRUE' AND r.close_epoch <= ?1");
    st.bind(1, now);
    while (st.step()) over.push_back(st.getText(0));
    for (const auto& w : over) closeIfOver(db, w, now);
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
      if (*w.next + length > now) openIfPlanned(db, w.name, *w.next, *w.next + length);
      store(evaluate(admin, sched, std::max(*w.next, now), false));
    } catch (const std::exception&) {
      // A schedule that cannot be read opens nothing.
      store(std::nullopt);
    }
  }
}

}  // namespace tarvik::server::jobs

// DBMS_SCHEDULER's schedules, windows and window groups: their creation,
// attributes, opening and closing.

#include "server/ddl/context.h"
#include "server/engine/catalog.h"
#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/jobs/calendar.h"
#include "server/jobs/scheduler.h"
#include "server/packages/scheduler_common.h"
#include "server/session/server_session.h"
#include "server/values/datetime.h"

namespace tarvik::server::packages::scheduler {

namespace {

// A window's resource plan: one the resource manager keeps.
std::string resourcePlan(ServerSession& s, const Value& v) {
  std::string plan = upperText(trimmed(text(v)));
  if (plan.empty()) return plan;
  Stmt st(s.db(), "SELECT 1 FROM dd_rsrc_plan WHERE plan = ?1");
  st.bind(1, plan);
  if (!st.step()) throw OraError(29358, "resource plan " + plan + " does not exist");
  return plan;
}

}  // namespace

void setScheduleAttribute(ServerSession& s, const Name& n, const std::string& attr, const CallArg* value) {
  const Value v = value ? value->value : Value();
  auto set = [&](const char* column, const std::optional<std::string>& val) {
    run(s.db(), std::string("UPDATE dd_sched_schedule SET ") + column + " = ?1 WHERE owner = ?2 AND schedule_name = ?3",
        {val, n.owner, n.name});
  };
  if (attr == "START_DATE" || attr == "END_DATE") {
    set(attr == "START_DATE" ? "start_date" : "end_date", opt(tstzOf(s, v, attr)));
  } else if (attr == "REPEAT_INTERVAL") {
    // A calendar from now on: an event schedule leaves its event behind.
    if (text(v).empty()) throw OraError(27451, "REPEAT_INTERVAL cannot be NULL");
    checkRepeat(s, text(v));
    set("repeat_interval", opt(text(v)));
    set("schedule_type", std::string("CALENDAR"));
    for (const char* column : {"event_condition", "event_queue_owner", "event_queue_name", "event_queue_agent"})
      set(column, std::nullopt);
  } else if (attr == "EVENT_CONDITION" || attr == "QUEUE_SPEC") {
    // An event from now on: a calendar schedule leaves its interval behind.
    if (text(v).empty()) throw OraError(27451, attr + " cannot be NULL");
    if (attr == "EVENT_CONDITION") {
      set("event_condition", opt(text(v)));
    } else {
      auto q = queueSpec(s, text(v));
      set("event_queue_owner", q[0]);
      set("event_queue_name", q[1]);
      set("event_queue_agent", q[2]);
    }
    set("schedule_type", std::string("EVENT"));
    set("repeat_interval", std::nullopt);
  } else if (attr == "COMMENTS") {
    set("comments", opt(text(v)));
  } else {
    throw OraError(27469, attr + " is not a valid schedule attribute");
  }
}

namespace {
std::string durationOf(ServerSession& s, const Value& duration);
}  // namespace

void setWindowAttribute(ServerSession& s, const Name& n, const std::string& attr, const CallArg* value) {
  const Value v = value ? value->value : Value();
  const bool null = !value || v.isNull();
  auto set = [&](const char* column, const std::optional<std::string>& val) {
    run(s.db(), std::string("UPDATE dd_sched_window SET ") + column + " = ?1 WHERE window_name = ?2", {val, n.name});
  };
  bool schedule = true;
  if (attr == "RESOURCE_PLAN") {
    std::optional<std::string> plan;
    if (!null) plan = resourcePlan(s, v);
    set("resource_plan", plan);
    schedule = false;
  } else if (attr == "WINDOW_PRIORITY") {
    std::string priority = upperText(trimmed(text(v)));
    if (priority != "LOW" && priority != "HIGH") invalidValue(priority.empty() ? "NULL" : priority, attr);
    set("window_priority", priority);
    schedule = false;
  } else if (attr == "DURATION") {
    if (null) throw OraError(27451, "DURATION cannot be NULL");
    set("duration", durationOf(s, v));
  } else if (attr == "SCHEDULE_NAME") {
    // A named schedule from now on: the window's own calendar goes.
    if (null) throw OraError(27451, "SCHEDULE_NAME cannot be NULL");
    Name sched = parseName(s, v, "SCHEDULE_NAME");
    require(s, sched, "SCHEDULE", "schedule");
    set("schedule_owner", sched.owner);
    set("schedule_name", sched.name);
    for (const char* column : {"start_date", "repeat_interval", "end_date"}) set(column, std::nullopt);
  } else if (attr == "REPEAT_INTERVAL" || attr == "START_DATE" || attr == "END_DATE") {
    // A calendar of its own from now on: a named schedule goes.
    if (attr == "REPEAT_INTERVAL") {
      if (null) throw OraError(27451, "REPEAT_INTERVAL cannot be NULL");
      checkRepeat(s, text(v));
      set("repeat_interval", text(v));
    } else {
      set(attr == "START_DATE" ? "start_date" : "end_date", opt(tstzOf(s, v, attr)));
    }
    set("schedule_owner", std::nullopt);
    set("schedule_name", std::nullopt);
  } else if (attr == "COMMENTS") {
    set("comments", null ? std::nullopt : opt(text(v)));
    schedule = false;
  } else {
    throw OraError(27469, attr + " is not a valid window attribute");
  }
  if (schedule) jobs::forgetWindowSchedule(s.db(), n.name);
}

namespace {

// A window's duration as interval text; ORA-27465 for anything else.
std::string durationOf(ServerSession& s, const Value& duration) {
  std::vector<Param> params{{"D", duration}};
  std::string d;
  try {
    auto c = s.executeNested("SELECT TO_CHAR(CAST(:D AS INTERVAL DAY(3) TO SECOND(0))) FROM DUAL", params);
    std::vector<Value> row;
    if (c->fetch(row) && !row.empty() && !row[0].isNull()) d = row[0].raw();
  } catch (const OraError&) {
    invalidValue(text(duration), "DURATION");
  }
  if (jobs::intervalSeconds(d) <= 0) invalidValue(text(duration), "DURATION");
  return d;
}

}  // namespace

namespace {

// CREATE_SCHEDULE and CREATE_EVENT_SCHEDULE: a calendar or an event schedule.
void createAnySchedule(ServerSession& s, const CallArgs& a, bool event) {
  if (event) a.check({"SCHEDULE_NAME", "START_DATE", "EVENT_CONDITION", "QUEUE_SPEC", "END_DATE", "COMMENTS"});
  else a.check({"SCHEDULE_NAME", "START_DATE", "REPEAT_INTERVAL", "END_DATE", "COMMENTS"});
  s.commitWork();
  Name n = parseName(s, a.value(0, "SCHEDULE_NAME"), "SCHEDULE_NAME");
  requireCreate(s, n.owner);
  requireNew(s, n);
  std::string start = tstzOf(s, a.value(1, "START_DATE"), "START_DATE");
  std::string repeat, condition, end;
  std::vector<std::optional<std::string>> queue{std::nullopt, std::nullopt, std::nullopt};
  if (event) {
    condition = text(a.value(2, "EVENT_CONDITION"));
    queue = queueSpec(s, text(a.value(3, "QUEUE_SPEC")));
    if (condition.empty()) throw OraError(27451, "EVENT_CONDITION cannot be NULL");
    if (!queue[1]) throw OraError(27451, "QUEUE_SPEC cannot be NULL");
    end = tstzOf(s, a.value(4, "END_DATE"), "END_DATE");
  } else {
    repeat = text(a.value(2, "REPEAT_INTERVAL"));
    if (repeat.empty()) throw OraError(27451, "REPEAT_INTERVAL cannot be NULL");
    checkRepeat(s, repeat);
    end = tstzOf(s, a.value(3, "END_DATE"), "END_DATE");
  }
  ddl::Atomic txn(s.db());
  run(s.db(), "INSERT INTO dd_sched_schedule (owner, schedule_name, schedule_type, start_date, repeat_interval, "
              "event_queue_owner, event_queue_name, event_queue_agent, event_condition, end_date, comments) "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
      {n.owner, n.name, event ? "EVENT" : "CALENDAR", opt(start), opt(repeat), queue[0], queue[1], queue[2],
       opt(condition), opt(end), opt(text(a.value(event ? 5 : 4, "COMMENTS")))});
  Catalog(s.db()).createObject(n.owner, n.name, "SCHEDULE");
  txn.commit();
}

// DROP_WINDOW and DROP_WINDOW_GROUP: a list of windows or of window groups.
void dropWindows(ServerSession& s, const CallArgs& a, bool group) {
  a.check({group ? "GROUP_NAME" : "WINDOW_NAME", "FORCE"});
  s.commitWork();
  for (const auto& item : nameList(a.value(0, group ? "GROUP_NAME" : "WINDOW_NAME"))) {
    Name n = parseName(s, Value::text(item), group ? "GROUP_NAME" : "WINDOW_NAME", true);
    ObjectInfo o = require(s, n, group ? "WINDOW GROUP" : "WINDOW", group ? "window group" : "window");
    requireManage(s);
    Stmt used(s.db(), "SELECT 1 FROM dd_sched_job WHERE schedule_owner = 'SYS' AND schedule_name = ?1");
    used.bind(1, n.name);
    if (used.step() && !flag(a, 1, "FORCE", false))
      throw OraError(27479, "Cannot drop \"" + n.full() + "\" because other objects depend on it");
    ddl::Atomic txn(s.db());
    if (group) {
      run(s.db(), "DELETE FROM dd_sched_window_group WHERE window_group_name = ?1", {n.name});
      run(s.db(), "DELETE FROM dd_sched_wingroup_member WHERE window_group_name = ?1", {n.name});
    } else {
      if (jobs::openWindowName(s.db()) == n.name) jobs::closeWindow(s.db(), n.name, s.context().user);
      run(s.db(), "DELETE FROM dd_sched_window WHERE window_name = ?1", {n.name});
      run(s.db(), "DELETE FROM dd_sched_window_run WHERE window_name = ?1", {n.name});
      run(s.db(), "DELETE FROM dd_sched_wingroup_member WHERE window_name = ?1", {n.name});
    }
    dropObjectRows(s, o);
    txn.commit();
  }
}


void createSchedule(ServerSession& s, const CallArgs& a) {
  createAnySchedule(s, a, false);
}

void createEventSchedule(ServerSession& s, const CallArgs& a) {
  createAnySchedule(s, a, true);
}

void dropSchedule(ServerSession& s, const CallArgs& a) {
  a.check({"SCHEDULE_NAME", "FORCE"});
  s.commitWork();
  for (const auto& item : nameList(a.value(0, "SCHEDULE_NAME"))) {
    Name n = parseName(s, Value::text(item), "SCHEDULE_NAME");
    ObjectInfo o = require(s, n, "SCHEDULE", "schedule");
    requireAlter(s, n);
    Stmt used(s.db(), "SELECT 1 FROM dd_sched_job WHERE schedule_owner = ?1 AND schedule_name = ?2");
    used.bind(1, n.owner).bind(2, n.name);
    if (used.step() && !flag(a, 1, "FORCE", false))
      throw OraError(27479, "Cannot drop \"" + n.full() + "\" because other objects depend on it");
    ddl::Atomic txn(s.db());
    run(s.db(), "DELETE FROM dd_sched_schedule WHERE owner = ?1 AND schedule_name = ?2", {n.owner, n.name});
    dropObjectRows(s, o);
    txn.commit();
  }
}

void createWindow(ServerSession& s, const CallArgs& a) {
  a.check({"WINDOW_NAME", "RESOURCE_PLAN", "SCHEDULE_NAME", "START_DATE", "REPEAT_INTERVAL", "END_DATE",
           "DURATION", "WINDOW_PRIORITY", "COMMENTS"});
  s.commitWork();
  Name n = parseName(s, a.value(0, "WINDOW_NAME"), "WINDOW_NAME", true);
  requireManage(s);
  requireNew(s, n);
  std::optional<Name> sched;
  if (Value sn = a.value(99, "SCHEDULE_NAME"); !sn.isNull()) {
    sched = parseName(s, sn, "SCHEDULE_NAME");
    require(s, *sched, "SCHEDULE", "schedule");
  }
  std::string repeat = text(a.value(99, "REPEAT_INTERVAL"));
  checkRepeat(s, repeat);
  Value duration = a.value(99, "DURATION");
  if (duration.isNull()) throw OraError(27451, "DURATION cannot be NULL");
  std::optional<std::string> d = durationOf(s, duration);
  std::string priority = upperText(trimmed(text(a.value(99, "WINDOW_PRIORITY"))));
  if (priority.empty()) priority = "LOW";
  if (priority != "LOW" && priority != "HIGH") invalidValue(priority, "WINDOW_PRIORITY");
  ddl::Atomic txn(s.db());
  run(s.db(), "INSERT INTO dd_sched_window (window_name, resource_plan, schedule_owner, schedule_name, start_date, "
              "repeat_interval, end_date, duration, window_priority, comments) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
              "?8, ?9, ?10)",
      {n.name, opt(resourcePlan(s, a.value(1, "RESOURCE_PLAN"))), sched ? opt(sched->owner) : std::nullopt,
       sched ? opt(sched->name) : std::nullopt, opt(tstzOf(s, a.value(99, "START_DATE"), "START_DATE")),
       opt(repeat), opt(tstzOf(s, a.value(99, "END_DATE"), "END_DATE")), d, priority,
       opt(text(a.value(99, "COMMENTS")))});
  Catalog(s.db()).createObject("SYS", n.name, "WINDOW");
  txn.commit();
}

void createWindowGroup(ServerSession& s, const CallArgs& a) {
  a.check({"GROUP_NAME", "WINDOW_LIST", "COMMENTS"});
  s.commitWork();
  Name n = parseName(s, a.value(0, "GROUP_NAME"), "GROUP_NAME", true);
  requireManage(s);
  requireNew(s, n);
  std::vector<std::string> windows;
  if (Value list = a.value(1, "WINDOW_LIST"); !list.isNull())
    for (const auto& w : nameList(list)) {
      Name wn = parseName(s, Value::text(w), "WINDOW_LIST", true);
      require(s, wn, "WINDOW", "window");
      windows.push_back(wn.name);
    }
  ddl::Atomic txn(s.db());
  run(s.db(), "INSERT INTO dd_sched_window_group (window_group_name, comments) VALUES (?1, ?2)",
      {n.name, opt(text(a.value(2, "COMMENTS")))});
  for (const auto& w : windows)
    run(s.db(), "INSERT OR IGNORE INTO dd_sched_wingroup_member VALUES (?1, ?2)", {n.name, w});
  Catalog(s.db()).createObject("SYS", n.name, "WINDOW GROUP");
  txn.commit();
}

void dropWindow(ServerSession& s, const CallArgs& a) {
  dropWindows(s, a, false);
}

void dropWindowGroup(ServerSession& s, const CallArgs& a) {
  dropWindows(s, a, true);
}

const NamedProcedure kScheduleAndWindowProcedures[] = {
    {"CREATE_SCHEDULE", createSchedule},
    {"CREATE_EVENT_SCHEDULE", createEventSchedule},
    {"DROP_SCHEDULE", dropSchedule},
    {"CREATE_WINDOW", createWindow},
    {"CREATE_WINDOW_GROUP", createWindowGroup},
    {"DROP_WINDOW", dropWindow},
    {"DROP_WINDOW_GROUP", dropWindowGroup},
};

}  // namespace

void registerSchedulesAndWindows() {
  registerProcedures("DBMS_SCHEDULER", kScheduleAndWindowProcedures);
}

void registerWindowCalls() {
  registerProcedure("DBMS_SCHEDULER", "OPEN_WINDOW", [](ServerSession& s, const CallArgs& a) {
    a.check({"WINDOW_NAME", "DURATION", "FORCE"});
    s.commitWork();
    Name n = parseName(s, a.value(0, "WINDOW_NAME"), "WINDOW_NAME", true);
    require(s, n, "WINDOW", "window");
    requireManage(s);
    std::string duration;
    if (Value d = a.value(1, "DURATION"); !d.isNull()) duration = durationOf(s, d);
    std::string length = duration;
    if (length.empty()) {
      Stmt st(s.db(), "SELECT duration FROM dd_sched_window WHERE window_name = ?1");
      st.bind(1, n.name);
      if (st.step() && !st.isNull(0)) length = st.getText(0);
    }
    const std::string open = jobs::openWindowName(s.db());
    if (!open.empty() && !flag(a, 2, "FORCE", false))
      throw OraError(27480, "window \"SYS." + open + "\" is currently open");
    ddl::Atomic txn(s.db());
    if (!open.empty()) jobs::closeWindow(s.db(), open, s.context().user);
    jobs::openWindow(s.db(), n.name, jobs::utcSeconds(jobs::tstzNow()) + std::max<int64_t>(jobs::intervalSeconds(length), 0),
                     duration.empty() ? length : duration, s.context().user);
    txn.commit();
  });
  registerProcedure("DBMS_SCHEDULER", "CLOSE_WINDOW", [](ServerSession& s, const CallArgs& a) {
    a.check({"WINDOW_NAME"});
    s.commitWork();
    Name n = parseName(s, a.value(0, "WINDOW_NAME"), "WINDOW_NAME", true);
    require(s, n, "WINDOW", "window");
    requireManage(s);
    // A window that is not open stays as it is.
    if (jobs::openWindowName(s.db()) != n.name) return;
    ddl::Atomic txn(s.db());
    jobs::closeWindow(s.db(), n.name, s.context().user);
    txn.commit();
  });
  for (const char* proc : {"ADD_WINDOW_GROUP_MEMBER", "REMOVE_WINDOW_GROUP_MEMBER"}) {
    const bool add = std::string(proc) == "ADD_WINDOW_GROUP_MEMBER";
    registerProcedure("DBMS_SCHEDULER", proc, [add](ServerSession& s, const CallArgs& a) {
      a.check({"GROUP_NAME", "WINDOW_LIST"});
      s.commitWork();
      Name g = parseName(s, a.value(0, "GROUP_NAME"), "GROUP_NAME", true);
      ObjectInfo o = require(s, g, "WINDOW GROUP", "window group");
      requireManage(s);
      Value list = a.value(1, "WINDOW_LIST");
      if (list.isNull()) throw OraError(27451, "WINDOW_LIST cannot be NULL");
      std::vector<std::string> windows;
      for (const auto& w : nameList(list)) {
        Name wn = parseName(s, Value::text(w), "WINDOW_LIST", true);
        require(s, wn, "WINDOW", "window");
        windows.push_back(wn.name);
      }
      ddl::Atomic txn(s.db());
      for (const auto& w : windows)
        run(s.db(),
            add ? "INSERT OR IGNORE INTO dd_sched_wingroup_member VALUES (?1, ?2)"
                : "DELETE FROM dd_sched_wingroup_member WHERE window_group_name = ?1 AND window_name = ?2",
            {g.name, w});
      // The jobs on the group follow its windows as they are now.
      Stmt jobsOn(s.db(), "SELECT owner, job_name FROM dd_sched_job WHERE schedule_owner = 'SYS' AND "
                          "schedule_name = ?1");
      jobsOn.bind(1, g.name);
      std::vector<std::pair<std::string, std::string>> affected;
      while (jobsOn.step()) affected.emplace_back(jobsOn.getText(0), jobsOn.getText(1));
      for (const auto& [owner, job] : affected) jobs::storeNextRun(s, owner, job, false);
      Catalog(s.db()).touch(o.id);
      txn.commit();
    });
  }
}
}  // namespace tarvik::server::packages::scheduler

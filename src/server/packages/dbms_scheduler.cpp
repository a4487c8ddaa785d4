// DBMS_SCHEDULER: jobs, job classes, programs, schedules, windows and
// window groups as the dictionary keeps them, with Oracle's checks and
// errors; EVALUATE_CALENDAR_STRING; RUN_JOB and STOP_JOB. Every call
// commits first and writes its changes as one unit, as the package does.

#include <cctype>
#include <set>

#include "server/ddl/context.h"
#include "server/engine/catalog.h"
#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/jobs/calendar.h"
#include "server/jobs/scheduler.h"
#include "server/packages/packages.h"
#include "server/packages/scheduler_common.h"
#include "server/plsql/frontend.h"
#include "server/session/server_session.h"
#include "server/values/datetime.h"

namespace tarvik::server::packages {

namespace {

using namespace scheduler;

// ---- the job's attributes ----

// Writes one column of the job's row.
struct JobColumn {
  sqlite3* db;
  const Name& n;
  void operator()(const char* column, const std::optional<std::string>& v) const {
    run(db, std::string("UPDATE dd_sched_job SET ") + column + " = ?1 WHERE owner = ?2 AND job_name = ?3",
        {v, n.owner, n.name});
  }
};

// The job's action: its type, its text, its arguments, or its program.
bool setJobActionAttribute(ServerSession& s, const Name& n, const std::string& attr, const Value& v, bool null,
                           const JobColumn& set) {
  sqlite3* db = s.db();
  if (attr == "JOB_TYPE") {
    std::string t = upperText(text(v));
    if (t != "PLSQL_BLOCK" && t != "STORED_PROCEDURE" && t != "EXECUTABLE") invalidValue(t.empty() ? "NULL" : t, attr);
    set("job_type", t);
    set("program_owner", std::nullopt);
    set("program_name", std::nullopt);
  } else if (attr == "JOB_ACTION") {
    if (null) invalidValue("NULL", attr);
    set("job_action", text(v));
  } else if (attr == "NUMBER_OF_ARGUMENTS") {
    int64_t k = null ? 0 : wholeNumber(v, attr, 0, 255);
    set("number_of_arguments", std::to_string(k));
    run(db, "DELETE FROM dd_sched_job_arg WHERE owner = ?1 AND job_name = ?2 AND argument_position > ?3",
        {n.owner, n.name, std::to_string(k)});
  } else if (attr == "PROGRAM_NAME") {
    Name p = parseName(s, v, "PROGRAM_NAME");
    require(s, p, "PROGRAM", "program");
    set("program_owner", p.owner);
    set("program_name", p.name);
    set("job_type", std::nullopt);
    set("job_action", std::nullopt);
    set("number_of_arguments", std::nullopt);
  } else {
    return false;
  }
  return true;
}

// When the job runs: its dates, its repeat interval, its named schedule or
// its event. True when `attr` is one of them (the next run is worked out again).
bool setJobScheduleAttribute(ServerSession& s, const Name& n, const std::string& attr, const Value& v, bool null,
                             const JobColumn& set) {
  sqlite3* db = s.db();
  if (attr == "START_DATE" || attr == "END_DATE") {
    set(attr == "START_DATE" ? "start_date" : "end_date", opt(tstzOf(s, v, attr)));
  } else if (attr == "REPEAT_INTERVAL") {
    std::string r = text(v);
    checkRepeat(s, r);
    std::string start;
    {
      Stmt st(db, "SELECT start_date FROM dd_sched_job WHERE owner = ?1 AND job_name = ?2");
      st.bind(1, n.owner).bind(2, n.name);
      if (st.step() && !st.isNull(0)) start = st.getText(0);
    }
    set("repeat_interval", opt(r));
    set("schedule_type", scheduleTypeOf(r, start));
    set("schedule_owner", std::nullopt);
    set("schedule_name", std::nullopt);
  } else if (attr == "SCHEDULE_NAME") {
    if (null) {
      set("schedule_owner", std::nullopt);
      set("schedule_name", std::nullopt);
      set("schedule_type", "IMMEDIATE");
    } else {
      auto [type, sn] = namedSchedule(s, v);
      set("schedule_owner", sn.owner);
      set("schedule_name", sn.name);
      set("schedule_type", type);
      set("repeat_interval", std::nullopt);
    }
  } else if (attr == "EVENT_CONDITION") {
    set("event_condition", opt(text(v)));
    if (!null) set("schedule_type", "EVENT");
  } else if (attr == "QUEUE_SPEC") {
    auto q = queueSpec(s, text(v));
    set("event_queue_owner", q[0]);
    set("event_queue_name", q[1]);
    set("event_queue_agent", q[2]);
  } else {
    return false;
  }
  return true;
}

void setJobAttribute(ServerSession& s, const Name& n, const std::string& attr, const CallArg* value) {
  const JobColumn set{s.db(), n};
  const Value v = value ? value->value : Value();
  const bool null = !value || v.isNull();
  if (setJobActionAttribute(s, n, attr, v, null, set)) return;
  if (setJobScheduleAttribute(s, n, attr, v, null, set)) {
    std::string enabled = jobInfo(s, n).enabled;
    jobs::storeNextRun(s, n.owner, n.name, enabled == "TRUE");
    return;
  }
  if (attr == "JOB_CLASS") {
    set("job_class", jobClassOf(s, v));
  } else if (attr == "COMMENTS") {
    set("comments", opt(text(v)));
  } else if (attr == "ENABLED") {
    bool on = value && valueFlag(*value, attr);
    if (on) checkRunnable(s, n);
    setEnabled(s, n, on);
  } else if (attr == "AUTO_DROP" || attr == "RESTARTABLE" || attr == "STOP_ON_WINDOW_CLOSE") {
    bool on = value && valueFlag(*value, attr);
    std::string column = attr == "AUTO_DROP" ? "auto_drop" : attr == "RESTARTABLE" ? "restartable" : "stop_on_window_close";
    set(column.c_str(), on ? "TRUE" : "FALSE");
  } else if (attr == "LOGGING_LEVEL") {
    set("logging_level", null ? "RUNS" : loggingLevel(v, attr));
  } else if (attr == "MAX_FAILURES" || attr == "MAX_RUNS") {
    std::optional<std::string> k;
    if (!null) k = std::to_string(wholeNumber(v, attr, 1, 1000000));
    set(attr == "MAX_RUNS" ? "max_runs" : "max_failures", k);
  } else if (attr == "JOB_PRIORITY") {
    set("job_priority", null ? "3" : std::to_string(wholeNumber(v, attr, 1, 5)));
  } else if (attr == "SCHEDULE_LIMIT" || attr == "MAX_RUN_DURATION") {
    std::optional<std::string> d;
    if (!null) {
      std::vector<Param> params{{"D", v}};
      try {
        auto c = s.executeNested("SELECT TO_CHAR(CAST(:D AS INTERVAL DAY(3) TO SECOND(0))) FROM DUAL",
                                 params);
        std::vector<Value> row;
        if (c->fetch(row) && !row.empty() && !row[0].isNull()) d = row[0].raw();
      } catch (const OraError&) {
        invalidValue(text(v), attr);
      }
      if (!d) invalidValue(text(v), attr);
    }
    set(attr == "SCHEDULE_LIMIT" ? "schedule_limit" : "max_run_duration", d);
  } else if (attr == "RAISE_EVENTS") {
    set("raise_events", null ? std::nullopt : opt(raiseEvents(v)));
  } else if (attr == "INSTANCE_STICKINESS" || attr == "JOB_WEIGHT") {
    // kept by the one instance there is
  } else {
    throw OraError(27469, attr + " is not a valid job attribute");
  }
}

// A job class's consumer group must be one the resource manager keeps.
std::string consumerGroup(ServerSession& s, const Value& v) {
  std::string group = upperText(trimmed(text(v)));
  if (group.empty()) return group;
  Stmt st(s.db(), "SELECT 1 FROM dd_rsrc_group WHERE consumer_group = ?1");
  st.bind(1, group);
  if (!st.step()) throw OraError(29368, "consumer group " + group + " does not exist");
  return group;
}

void setClassAttribute(ServerSession& s, const Name& n, const std::string& attr, const CallArg* value) {
  const Value v = value ? value->value : Value();
  const bool null = !value || v.isNull();
  auto set = [&](const char* column, const std::optional<std::string>& val) {
    run(s.db(), std::string("UPDATE dd_sched_job_class SET ") + column + " = ?1 WHERE job_class_name = ?2",
        {val, n.name});
  };
  if (attr == "RESOURCE_CONSUMER_GROUP") set("resource_consumer_group", opt(consumerGroup(s, v)));
  else if (attr == "SERVICE") set("service", opt(text(v)));
  else if (attr == "LOGGING_LEVEL") set("logging_level", null ? "RUNS" : loggingLevel(v, attr));
  else if (attr == "LOG_HISTORY") set("log_history", null ? std::nullopt : opt(std::to_string(wholeNumber(v, attr, 1, 999))));
  else if (attr == "COMMENTS") set("comments", opt(text(v)));
  else throw OraError(27469, attr + " is not a valid job class attribute");
}

void setProgramAttribute(ServerSession& s, const Name& n, const std::string& attr, const CallArg* value) {
  const Value v = value ? value->value : Value();
  const bool null = !value || v.isNull();
  auto set = [&](const char* column, const std::optional<std::string>& val) {
    run(s.db(), std::string("UPDATE dd_sched_program SET ") + column + " = ?1 WHERE owner = ?2 AND program_name = ?3",
        {val, n.owner, n.name});
  };
  if (attr == "PROGRAM_TYPE") {
    std::string t = upperText(text(v));
    if (t != "PLSQL_BLOCK" && t != "STORED_PROCEDURE" && t != "EXECUTABLE") invalidValue(t.empty() ? "NULL" : t, attr);
    set("program_type", t);
  } else if (attr == "PROGRAM_ACTION") {
    if (null) invalidValue("NULL", attr);
    set("program_action", text(v));
  } else if (attr == "NUMBER_OF_ARGUMENTS") {
    set("number_of_arguments", std::to_string(null ? 0 : wholeNumber(v, attr, 0, 255)));
    // More arguments than are defined: the program waits for them disabled.
    try {
      checkProgramArguments(s, n);
    } catch (const OraError&) {
      set("enabled", std::string("FALSE"));
    }
  } else if (attr == "COMMENTS") {
    set("comments", opt(text(v)));
  } else if (attr == "DETACHED") {
    set("detached", value && valueFlag(*value, attr) ? "TRUE" : "FALSE");
  } else if (attr == "ENABLED") {
    const bool on = value && valueFlag(*value, attr);
    if (on) checkProgramArguments(s, n);
    set("enabled", on ? "TRUE" : "FALSE");
  } else {
    throw OraError(27469, attr + " is not a valid program attribute");
  }
}

void assignAttribute(ServerSession& s, const CallArgs& a, bool null) {
  s.commitWork();
  auto [n, o] = anyObject(s, text(a.value(0, "NAME")));
  std::string attr = upperText(trimmed(text(a.value(1, "ATTRIBUTE"))));
  if (attr.empty()) throw OraError(27451, "ATTRIBUTE cannot be NULL");
  const CallArg* value = null ? nullptr : a.find(2, "VALUE");
  if (!null && !value) throw OraError(6550, "line 1, column 7:\nPLS-00306: wrong number or types of arguments in call");
  ddl::Atomic txn(s.db());
  if (o.type == "JOB") {
    requireAlter(s, n);
    setJobAttribute(s, n, attr, value);
  } else if (o.type == "JOB CLASS") {
    requireManage(s);
    setClassAttribute(s, n, attr, value);
  } else if (o.type == "PROGRAM") {
    requireAlter(s, n);
    setProgramAttribute(s, n, attr, value);
  } else if (o.type == "SCHEDULE") {
    requireAlter(s, n);
    setScheduleAttribute(s, n, attr, value);
  } else if (o.type == "WINDOW") {
    requireManage(s);
    setWindowAttribute(s, n, attr, value);
  } else if (o.type == "WINDOW GROUP") {
    requireManage(s);
    if (attr != "COMMENTS") throw OraError(27469, attr + " is not a valid window group attribute");
    run(s.db(), "UPDATE dd_sched_window_group SET comments = ?1 WHERE window_group_name = ?2",
        {value && !value->value.isNull() ? opt(text(value->value)) : std::nullopt, n.name});
  } else {
    requireManage(s);
    throw OraError(27469, attr + " is not a valid " + upperText(o.type) + " attribute");
  }
  Catalog(s.db()).touch(o.id);
  txn.commit();
}

// The job a call names in JOB_NAME, which the caller may change.
Name jobOfCall(ServerSession& s, const CallArgs& a) {
  Name n = parseName(s, a.value(0, "JOB_NAME"), "JOB_NAME");
  auto o = schedulerObject(s, n);
  if (!o || o->type != "JOB") notA(n, "job");
  requireAlter(s, n);
  return n;
}

// The argument a call names by ARGUMENT_NAME (a program's) or by
// ARGUMENT_POSITION, with the program's name and type for it.
struct JobArgument {
  int64_t position = 0;
  std::optional<std::string> name, type;
};

JobArgument jobArgument(ServerSession& s, const Name& n, const CallArgs& a) {
  JobInfo j = jobInfo(s, n);
  const CallArg* byName = a.find(99, "ARGUMENT_NAME");
  const CallArg* byPosition = a.find(1, "ARGUMENT_POSITION");
  if (byName && byName->value.isNull()) byName = nullptr;
  if (byPosition && byPosition->value.isNull()) byPosition = nullptr;
  if (!byName && !byPosition) throw OraError(27451, "ARGUMENT_NAME cannot be NULL");
  int64_t count = j.nargs;
  if (!j.programName.empty()) {
    Stmt p(s.db(), "SELECT number_of_arguments FROM dd_sched_program WHERE owner = ?1 AND program_name = ?2");
    p.bind(1, j.programOwner).bind(2, j.programName);
    count = p.step() ? p.getInt(0) : 0;
  }
  JobArgument arg;
  if (byName) {
    // names belong to a program's arguments
    if (j.programName.empty()) throw OraError(27484, "Argument names are not supported for jobs without a program.");
    std::string wanted = upperText(trimmed(text(byName->value)));
    Stmt p(s.db(), "SELECT argument_position, argument_name, argument_type FROM dd_sched_program_arg WHERE "
                   "owner = ?1 AND program_name = ?2 AND argument_name = ?3");
    p.bind(1, j.programOwner).bind(2, j.programName).bind(3, wanted);
    if (!p.step()) throw OraError(27473, "argument " + wanted + " does not exist");
    arg.position = p.getInt(0);
    arg.name = p.getText(1);
    if (!p.isNull(2)) arg.type = p.getText(2);
    return arg;
  }
  arg.position = wholeNumber(byPosition->value, "ARGUMENT_POSITION", 1, 255);
  if (arg.position > count) throw OraError(27473, "argument " + std::to_string(arg.position) + " does not exist");
  if (!j.programName.empty()) {
    Stmt p(s.db(), "SELECT argument_name, argument_type FROM dd_sched_program_arg WHERE owner = ?1 AND "
                   "program_name = ?2 AND argument_position = ?3");
    p.bind(1, j.programOwner).bind(2, j.programName).bind(3, arg.position);
    if (p.step()) {
      if (!p.isNull(0)) arg.name = p.getText(0);
      if (!p.isNull(1)) arg.type = p.getText(1);
    }
  }
  return arg;
}

// ENABLE and DISABLE: a list of jobs, programs, windows and window groups.
void enableObjects(ServerSession& s, const CallArgs& a, bool on) {
  a.check({"NAME", "FORCE", "COMMIT_SEMANTICS"});
  s.commitWork();
  for (const auto& item : nameList(a.value(0, "NAME"))) {
    auto [n, o] = anyObject(s, item);
    ddl::Atomic txn(s.db());
    if (o.type == "JOB") {
      requireAlter(s, n);
      if (on) checkRunnable(s, n);
      setEnabled(s, n, on);
    } else if (o.type == "PROGRAM") {
      requireAlter(s, n);
      if (on) checkProgramArguments(s, n);
      run(s.db(), "UPDATE dd_sched_program SET enabled = ?1 WHERE owner = ?2 AND program_name = ?3",
          {on ? "TRUE" : "FALSE", n.owner, n.name});
    } else if (o.type == "WINDOW") {
      requireManage(s);
      run(s.db(), "UPDATE dd_sched_window SET enabled = ?1 WHERE window_name = ?2", {on ? "TRUE" : "FALSE", n.name});
    } else if (o.type == "WINDOW GROUP") {
      requireManage(s);
      run(s.db(), "UPDATE dd_sched_window_group SET enabled = ?1 WHERE window_group_name = ?2",
          {on ? "TRUE" : "FALSE", n.name});
    } else {
      throw OraError(27476, "\"" + n.full() + "\" does not exist");
    }
    txn.commit();
  }
}

// What a new job runs: a program, or a type and action with the count of
// its arguments.
struct JobWork {
  std::string type, action;
  std::optional<Name> program;
  int64_t arguments = 0;
};

JobWork jobWork(ServerSession& s, const CallArgs& a) {
  JobWork w;
  w.type = upperText(trimmed(text(a.value(1, "JOB_TYPE"))));
  w.action = text(a.value(2, "JOB_ACTION"));
  if (const CallArg* program = a.find(99, "PROGRAM_NAME"); program && !program->value.isNull()) {
    w.program = parseName(s, program->value, "PROGRAM_NAME");
    require(s, *w.program, "PROGRAM", "program");
    w.type.clear();
    w.action.clear();
    return w;
  }
  if (w.type.empty()) throw OraError(27451, "JOB_TYPE cannot be NULL");
  if (w.type != "PLSQL_BLOCK" && w.type != "STORED_PROCEDURE" && w.type != "EXECUTABLE")
    invalidValue(w.type, "JOB_TYPE");
  if (w.action.empty()) throw OraError(27451, "JOB_ACTION cannot be NULL");
  if (w.type == "STORED_PROCEDURE") {
    // the action names a procedure; it is called, never run as text
    std::string rest = w.action;
    size_t dot;
    while ((dot = rest.find('.')) != std::string::npos) {
      namePart(w.action, rest.substr(0, dot));
      rest = rest.substr(dot + 1);
    }
    namePart(w.action, rest);
  }
  if (const CallArg* k = a.find(3, "NUMBER_OF_ARGUMENTS"); k && !k->value.isNull())
    w.arguments = wholeNumber(k->value, "NUMBER_OF_ARGUMENTS", 0, 255);
  if (w.arguments > 0 && w.type == "PLSQL_BLOCK") invalidValue(std::to_string(w.arguments), "NUMBER_OF_ARGUMENTS");
  return w;
}

std::string loggingLevelOf(ServerSession& s, const std::string& jobClass) {
  Stmt c(s.db(), "SELECT logging_level FROM dd_sched_job_class WHERE job_class_name = ?1");
  c.bind(1, jobClass);
  return c.step() ? c.getText(0) : "RUNS";
}

void createJob(ServerSession& s, const CallArgs& a) {
  a.check({"JOB_NAME", "JOB_TYPE", "JOB_ACTION", "NUMBER_OF_ARGUMENTS", "START_DATE", "REPEAT_INTERVAL",
           "END_DATE", "JOB_CLASS", "ENABLED", "AUTO_DROP", "COMMENTS", "PROGRAM_NAME", "SCHEDULE_NAME",
           "EVENT_CONDITION", "QUEUE_SPEC"});
  s.commitWork();
  Name n = parseName(s, a.value(0, "JOB_NAME"), "JOB_NAME");
  if (!Catalog(s.db()).findUser(n.owner)) throw OraError(1435, "user does not exist");
  requireCreate(s, n.owner);
  requireNew(s, n);
  JobWork work = jobWork(s, a);
  const std::optional<Name>& prog = work.program;
  std::string start = tstzOf(s, a.value(4, "START_DATE"), "START_DATE");
  std::string end = tstzOf(s, a.value(6, "END_DATE"), "END_DATE");
  std::string repeat = text(a.value(5, "REPEAT_INTERVAL"));
  std::string scheduleType = scheduleTypeOf(repeat, start);
  std::optional<Name> sched;
  if (const CallArg* sn = a.find(99, "SCHEDULE_NAME"); sn && !sn->value.isNull()) {
    auto [t, name] = namedSchedule(s, sn->value);
    scheduleType = t;
    sched = name;
    repeat.clear();
  }
  checkRepeat(s, repeat);
  std::string condition = text(a.value(99, "EVENT_CONDITION"));
  auto queue = queueSpec(s, text(a.value(99, "QUEUE_SPEC")));
  if (!condition.empty() || queue[1]) {
    if (condition.empty() || !queue[1])
      throw OraError(27451, std::string(condition.empty() ? "EVENT_CONDITION" : "QUEUE_SPEC") + " cannot be NULL");
    scheduleType = "EVENT";
  }
  if (!start.empty() && !end.empty() && jobs::utcSeconds(end) < jobs::utcSeconds(start))
    throw OraError(27483, "\"" + n.full() + "\" has an invalid END_DATE");
  std::string jobClass = jobClassOf(s, a.value(7, "JOB_CLASS"));
  const std::string logging = loggingLevelOf(s, jobClass);
  const bool enabled = flag(a, 8, "ENABLED", false);
  const bool autoDrop = flag(a, 9, "AUTO_DROP", true);
  ddl::Atomic txn(s.db());
  run(s.db(),
      "INSERT INTO dd_sched_job (owner, job_name, job_creator, program_owner, program_name, job_type, job_action, "
      "number_of_arguments, schedule_owner, schedule_name, schedule_type, start_date, repeat_interval, "
      "event_queue_owner, event_queue_name, event_queue_agent, event_condition, end_date, job_class, auto_drop, "
      "logging_level, comments) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, "
      "?17, ?18, ?19, ?20, ?21, ?22)",
      {n.owner, n.name, s.context().user, prog ? opt(prog->owner) : std::nullopt,
       prog ? opt(prog->name) : std::nullopt, opt(work.type), opt(work.action),
       prog ? std::nullopt : opt(std::to_string(work.arguments)), sched ? opt(sched->owner) : std::nullopt,
       sched ? opt(sched->name) : std::nullopt, scheduleType, opt(start), opt(repeat), queue[0], queue[1], queue[2],
       opt(condition), opt(end), jobClass, autoDrop ? "TRUE" : "FALSE", logging, opt(text(a.value(10, "COMMENTS")))});
  Catalog(s.db()).createObject(n.owner, n.name, "JOB");
  if (enabled) {
    checkRunnable(s, n);
    setEnabled(s, n, true);
  }
  txn.commit();
}

void setAttribute(ServerSession& s, const CallArgs& a) {
  a.check({"NAME", "ATTRIBUTE", "VALUE", "VALUE2"});
  assignAttribute(s, a, false);
}

void setAttributeNull(ServerSession& s, const CallArgs& a) {
  a.check({"NAME", "ATTRIBUTE"});
  assignAttribute(s, a, true);
}

void setJobArgumentValue(ServerSession& s, const CallArgs& a) {
  a.check({"JOB_NAME", "ARGUMENT_POSITION", "ARGUMENT_NAME", "ARGUMENT_VALUE"});
  s.commitWork();
  Name n = jobOfCall(s, a);
  const JobArgument arg = jobArgument(s, n, a);
  Value v = a.value(2, "ARGUMENT_VALUE");
  ddl::Atomic txn(s.db());
  run(s.db(),
      "INSERT INTO dd_sched_job_arg (owner, job_name, argument_name, argument_position, argument_type, value) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (owner, job_name, argument_position) DO UPDATE SET "
      "argument_name = excluded.argument_name, argument_type = excluded.argument_type, value = excluded.value",
      {n.owner, n.name, arg.name, std::to_string(arg.position),
       arg.type ? arg.type : std::optional<std::string>("VARCHAR2"), v.isNull() ? std::nullopt : opt(v.raw())});
  txn.commit();
}

// The job's own value goes; the program's default, if any, holds again.
void resetJobArgumentValue(ServerSession& s, const CallArgs& a) {
  a.check({"JOB_NAME", "ARGUMENT_POSITION", "ARGUMENT_NAME"});
  s.commitWork();
  Name n = jobOfCall(s, a);
  const JobArgument arg = jobArgument(s, n, a);
  ddl::Atomic txn(s.db());
  run(s.db(), "DELETE FROM dd_sched_job_arg WHERE owner = ?1 AND job_name = ?2 AND argument_position = ?3",
      {n.owner, n.name, std::to_string(arg.position)});
  txn.commit();
}

// A job named in a call's list, which the caller may alter.
Name alterableJob(ServerSession& s, const std::string& item) {
  Name n = parseName(s, Value::text(item), "JOB_NAME");
  auto o = schedulerObject(s, n);
  if (!o || o->type != "JOB") notA(n, "job");
  requireAlter(s, n);
  return n;
}

void dropJob(ServerSession& s, const CallArgs& a) {
  a.check({"JOB_NAME", "FORCE"});
  s.commitWork();
  const bool force = flag(a, 1, "FORCE", false);
  for (const auto& item : nameList(a.value(0, "JOB_NAME"))) {
    const Name n = alterableJob(s, item);
    Stmt st(s.db(), "SELECT running_since FROM dd_sched_job WHERE owner = ?1 AND job_name = ?2");
    st.bind(1, n.owner).bind(2, n.name);
    if (st.step() && !st.isNull(0) && !force) throw OraError(27478, "job \"" + n.full() + "\" is running");
    ddl::Atomic txn(s.db());
    jobs::dropJobRows(s.db(), n.owner, n.name);
    txn.commit();
  }
}

void runJob(ServerSession& s, const CallArgs& a) {
  a.check({"JOB_NAME", "USE_CURRENT_SESSION"});
  s.commitWork();
  const bool current = flag(a, 1, "USE_CURRENT_SESSION", true);
  for (const auto& item : nameList(a.value(0, "JOB_NAME"))) {
    const Name n = alterableJob(s, item);
    checkRunnable(s, n);
    std::string error;
    if (!jobs::runSchedulerJob(s.instance().shared_from_this(), n.owner, n.name, true, &error) && current) {
      if (error.rfind("ORA-27478", 0) == 0) throw OraError(27478, "job \"" + n.full() + "\" is running");
      throw OraError(27369, "job of type " + std::string("PLSQL_BLOCK") + " failed\n" + error);
    }
  }
}

void stopJob(ServerSession& s, const CallArgs& a) {
  a.check({"JOB_NAME", "FORCE"});
  s.commitWork();
  for (const auto& item : nameList(a.value(0, "JOB_NAME"))) {
    const Name n = alterableJob(s, item);
    Stmt st(s.db(), "SELECT running_since FROM dd_sched_job WHERE owner = ?1 AND job_name = ?2");
    st.bind(1, n.owner).bind(2, n.name);
    if (!st.step() || st.isNull(0)) throw OraError(27366, "job \"" + n.full() + "\" is not running");
    // A run in progress ends by itself; it is not cut short here.
    throw OraError(27365, "job has been notified to stop, but failed to do so immediately");
  }
}

void enable(ServerSession& s, const CallArgs& a) {
  enableObjects(s, a, true);
}

void disable(ServerSession& s, const CallArgs& a) {
  enableObjects(s, a, false);
}

void evaluateCalendarString(ServerSession& s, const CallArgs& a) {
  a.check({"CALENDAR_STRING", "START_DATE", "RETURN_DATE_AFTER", "NEXT_RUN_DATE"});
  std::string cal = text(a.value(0, "CALENDAR_STRING"));
  if (cal.empty()) throw OraError(27451, "CALENDAR_STRING cannot be NULL");
  jobs::CalendarRule rule = jobs::parseCalendar(cal);
  std::string start = tstzOf(s, a.value(1, "START_DATE"), "START_DATE");
  if (start.empty()) start = jobs::tstzNow();
  std::string after = tstzOf(s, a.value(2, "RETURN_DATE_AFTER"), "RETURN_DATE_AFTER");
  auto st = values::parseStored(start);
  const int tz = st->tzMinutes;
  int64_t afterUtc = after.empty() ? jobs::utcSeconds(jobs::tstzNow()) : jobs::utcSeconds(after);
  auto next = jobs::nextOccurrence(rule, st->epochSeconds(), afterUtc + int64_t(tz) * 60);
  if (!next) throw OraError(27419, "unable to determine valid execution date from repeat interval");
  values::DateTime dt;
  dt.setEpochSeconds(*next);
  dt.tzMinutes = tz;
  a.set(3, "NEXT_RUN_DATE", Value::timestamp(values::toStoredAs(dt, values::DateKind::TimestampTz)));
}

const NamedProcedure kJobsProcedures[] = {
    {"CREATE_JOB", createJob},
    {"SET_ATTRIBUTE", setAttribute},
    {"SET_ATTRIBUTE_NULL", setAttributeNull},
    {"SET_JOB_ARGUMENT_VALUE", setJobArgumentValue},
    {"RESET_JOB_ARGUMENT_VALUE", resetJobArgumentValue},
    {"DROP_JOB", dropJob},
    {"RUN_JOB", runJob},
    {"STOP_JOB", stopJob},
    {"ENABLE", enable},
    {"DISABLE", disable},
    {"EVALUATE_CALENDAR_STRING", evaluateCalendarString},
};

void registerJobs() { registerProcedures("DBMS_SCHEDULER", kJobsProcedures); }

void createJobClass(ServerSession& s, const CallArgs& a) {
  a.check({"JOB_CLASS_NAME", "RESOURCE_CONSUMER_GROUP", "SERVICE", "LOGGING_LEVEL", "LOG_HISTORY", "COMMENTS"});
  s.commitWork();
  Name n = parseName(s, a.value(0, "JOB_CLASS_NAME"), "JOB_CLASS_NAME", true);
  requireManage(s);
  requireNew(s, n);
  std::string group = consumerGroup(s, a.value(1, "RESOURCE_CONSUMER_GROUP"));
  Value level = a.value(3, "LOGGING_LEVEL");
  std::string logging = level.isNull() ? "RUNS" : loggingLevel(level, "LOGGING_LEVEL");
  Value history = a.value(4, "LOG_HISTORY");
  std::optional<std::string> days;
  if (!history.isNull()) days = std::to_string(wholeNumber(history, "LOG_HISTORY", 1, 999));
  ddl::Atomic txn(s.db());
  run(s.db(), "INSERT INTO dd_sched_job_class (job_class_name, resource_consumer_group, service, logging_level, "
              "log_history, comments) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
      {n.name, opt(group), opt(text(a.value(2, "SERVICE"))), logging, days, opt(text(a.value(5, "COMMENTS")))});
  Catalog(s.db()).createObject("SYS", n.name, "JOB CLASS");
  txn.commit();
}

void dropJobClass(ServerSession& s, const CallArgs& a) {
  a.check({"JOB_CLASS_NAME", "FORCE"});
  s.commitWork();
  const bool force = flag(a, 1, "FORCE", false);
  for (const auto& item : nameList(a.value(0, "JOB_CLASS_NAME"))) {
    Name n = parseName(s, Value::text(item), "JOB_CLASS_NAME", true);
    ObjectInfo o = require(s, n, "JOB CLASS", "job class");
    requireManage(s);
    Stmt used(s.db(), "SELECT 1 FROM dd_sched_job WHERE job_class = ?1");
    used.bind(1, n.name);
    const bool inUse = used.step();
    if (inUse && !force) throw OraError(27479, "Cannot drop \"" + n.full() + "\" because other objects depend on it");
    ddl::Atomic txn(s.db());
    // with FORCE the class's jobs are disabled and keep running in the default class
    if (inUse) {
      run(s.db(), "UPDATE dd_sched_job SET job_class = 'DEFAULT_JOB_CLASS', enabled = 'FALSE', state = 'DISABLED', "
                  "next_run_date = NULL, next_run_epoch = NULL WHERE job_class = ?1", {n.name});
    }
    run(s.db(), "DELETE FROM dd_sched_job_class WHERE job_class_name = ?1", {n.name});
    dropObjectRows(s, o);
    txn.commit();
  }
}

void createProgram(ServerSession& s, const CallArgs& a) {
  a.check({"PROGRAM_NAME", "PROGRAM_TYPE", "PROGRAM_ACTION", "NUMBER_OF_ARGUMENTS", "ENABLED", "COMMENTS"});
  s.commitWork();
  Name n = parseName(s, a.value(0, "PROGRAM_NAME"), "PROGRAM_NAME");
  requireCreate(s, n.owner);
  requireNew(s, n);
  std::string type = upperText(trimmed(text(a.value(1, "PROGRAM_TYPE"))));
  if (type != "PLSQL_BLOCK" && type != "STORED_PROCEDURE" && type != "EXECUTABLE")
    invalidValue(type.empty() ? "NULL" : type, "PROGRAM_TYPE");
  std::string action = text(a.value(2, "PROGRAM_ACTION"));
  if (action.empty()) throw OraError(27451, "PROGRAM_ACTION cannot be NULL");
  int64_t nargs = 0;
  if (Value k = a.value(3, "NUMBER_OF_ARGUMENTS"); !k.isNull()) nargs = wholeNumber(k, "NUMBER_OF_ARGUMENTS", 0, 255);
  const bool enabled = flag(a, 4, "ENABLED", false);
  if (enabled && nargs > 0)
    throw OraError(27456, "not all arguments of program \"" + n.full() + "\" have been defined");
  ddl::Atomic txn(s.db());
  run(s.db(), "INSERT INTO dd_sched_program (owner, program_name, program_type, program_action, "
              "number_of_arguments, enabled, comments) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
      {n.owner, n.name, type, action, std::to_string(nargs), enabled ? "TRUE" : "FALSE",
       opt(text(a.value(5, "COMMENTS")))});
  Catalog(s.db()).createObject(n.owner, n.name, "PROGRAM");
  txn.commit();
}

void defineProgramArgument(ServerSession& s, const CallArgs& a) {
  a.check({"PROGRAM_NAME", "ARGUMENT_POSITION", "ARGUMENT_NAME", "ARGUMENT_TYPE", "DEFAULT_VALUE", "OUT_ARGUMENT"});
  s.commitWork();
  Name n = parseName(s, a.value(0, "PROGRAM_NAME"), "PROGRAM_NAME");
  require(s, n, "PROGRAM", "program");
  requireAlter(s, n);
  int64_t position = wholeNumber(a.value(1, "ARGUMENT_POSITION"), "ARGUMENT_POSITION", 1, 255);
  int64_t count = 0;
  {
    Stmt p(s.db(), "SELECT number_of_arguments FROM dd_sched_program WHERE owner = ?1 AND program_name = ?2");
    p.bind(1, n.owner).bind(2, n.name);
    if (p.step()) count = p.getInt(0);
  }
  if (position > count) throw OraError(27473, "argument " + std::to_string(position) + " does not exist");
  std::string name = text(a.value(2, "ARGUMENT_NAME"));
  std::optional<std::string> argName;
  if (!name.empty()) argName = namePart(name, name);
  std::string type = upperText(trimmed(text(a.value(3, "ARGUMENT_TYPE"))));
  if (type.empty()) throw OraError(27451, "ARGUMENT_TYPE cannot be NULL");
  Value def = a.value(4, "DEFAULT_VALUE");
  const bool out = flag(a, 5, "OUT_ARGUMENT", false);
  ddl::Atomic txn(s.db());
  run(s.db(), "INSERT INTO dd_sched_program_arg (owner, program_name, argument_name, argument_position, "
              "argument_type, default_value, out_argument) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (owner, "
              "program_name, argument_position) DO UPDATE SET argument_name = excluded.argument_name, "
              "argument_type = excluded.argument_type, default_value = excluded.default_value, "
              "out_argument = excluded.out_argument",
      {n.owner, n.name, argName, std::to_string(position), type, def.isNull() ? std::nullopt : opt(def.raw()),
       out ? "TRUE" : "FALSE"});
  txn.commit();
}

void dropProgramArgument(ServerSession& s, const CallArgs& a) {
  a.check({"PROGRAM_NAME", "ARGUMENT_POSITION", "ARGUMENT_NAME"});
  s.commitWork();
  Name n = parseName(s, a.value(0, "PROGRAM_NAME"), "PROGRAM_NAME");
  require(s, n, "PROGRAM", "program");
  requireAlter(s, n);
  std::optional<std::string> position;
  if (const CallArg* byName = a.find(99, "ARGUMENT_NAME")) {
    const std::string name = text(byName->value);
    if (name.empty()) throw OraError(27451, "ARGUMENT_NAME cannot be NULL");
    Stmt st(s.db(), "SELECT argument_position FROM dd_sched_program_arg WHERE owner = ?1 AND program_name = ?2 AND "
                    "argument_name = ?3");
    st.bind(1, n.owner).bind(2, n.name).bind(3, namePart(name, name));
    if (!st.step()) throw OraError(27473, "argument " + name + " does not exist");
    position = std::to_string(st.getInt(0));
  } else {
    position = std::to_string(wholeNumber(a.value(1, "ARGUMENT_POSITION"), "ARGUMENT_POSITION", 1, 255));
    Stmt st(s.db(), "SELECT 1 FROM dd_sched_program_arg WHERE owner = ?1 AND program_name = ?2 AND "
                    "argument_position = ?3");
    st.bind(1, n.owner).bind(2, n.name).bind(3, int64_t(std::stoll(*position)));
    if (!st.step()) throw OraError(27473, "argument " + *position + " does not exist");
  }
  ddl::Atomic txn(s.db());
  run(s.db(), "DELETE FROM dd_sched_program_arg WHERE owner = ?1 AND program_name = ?2 AND argument_position = ?3",
      {n.owner, n.name, position});
  // A program missing an argument cannot stay enabled.
  run(s.db(), "UPDATE dd_sched_program SET enabled = 'FALSE' WHERE owner = ?1 AND program_name = ?2 AND "
              "number_of_arguments >= ?3", {n.owner, n.name, position});
  Catalog(s.db()).touch(require(s, n, "PROGRAM", "program").id);
  txn.commit();
}

void dropProgram(ServerSession& s, const CallArgs& a) {
  a.check({"PROGRAM_NAME", "FORCE"});
  s.commitWork();
  const bool force = flag(a, 1, "FORCE", false);
  for (const auto& item : nameList(a.value(0, "PROGRAM_NAME"))) {
    Name n = parseName(s, Value::text(item), "PROGRAM_NAME");
    ObjectInfo o = require(s, n, "PROGRAM", "program");
    requireAlter(s, n);
    Stmt used(s.db(), "SELECT 1 FROM dd_sched_job WHERE program_owner = ?1 AND program_name = ?2");
    used.bind(1, n.owner).bind(2, n.name);
    const bool inUse = used.step();
    if (inUse && !force) throw OraError(27479, "Cannot drop \"" + n.full() + "\" because other objects depend on it");
    ddl::Atomic txn(s.db());
    if (inUse)
      run(s.db(), "UPDATE dd_sched_job SET enabled = 'FALSE', state = 'DISABLED', next_run_date = NULL, "
                  "next_run_epoch = NULL WHERE program_owner = ?1 AND program_name = ?2", {n.owner, n.name});
    run(s.db(), "DELETE FROM dd_sched_program WHERE owner = ?1 AND program_name = ?2", {n.owner, n.name});
    run(s.db(), "DELETE FROM dd_sched_program_arg WHERE owner = ?1 AND program_name = ?2", {n.owner, n.name});
    dropObjectRows(s, o);
    txn.commit();
  }
}

const NamedProcedure kClassesAndProgramsProcedures[] = {
    {"CREATE_JOB_CLASS", createJobClass},
    {"DROP_JOB_CLASS", dropJobClass},
    {"CREATE_PROGRAM", createProgram},
    {"DEFINE_PROGRAM_ARGUMENT", defineProgramArgument},
    {"DROP_PROGRAM_ARGUMENT", dropProgramArgument},
    {"DROP_PROGRAM", dropProgram},
};

void registerClassesAndPrograms() { registerProcedures("DBMS_SCHEDULER", kClassesAndProgramsProcedures); }

// The package's constants, for blocks that name them.
const char* kSpec = R"(PACKAGE DBMS_SCHEDULER AS
  logging_off         CONSTANT PLS_INTEGER := 32;
  logging_runs        CONSTANT PLS_INTEGER := 64;
  logging_full        CONSTANT PLS_INTEGER := 256;
  job_started         CONSTANT PLS_INTEGER := 1;
  job_succeeded       CONSTANT PLS_INTEGER := 2;
  job_failed          CONSTANT PLS_INTEGER := 4;
  job_broken          CONSTANT PLS_INTEGER := 8;
  job_completed       CONSTANT PLS_INTEGER := 16;
  job_stopped         CONSTANT PLS_INTEGER := 32;
  job_sch_lim_reached CONSTANT PLS_INTEGER := 64;
  job_disabled        CONSTANT PLS_INTEGER := 128;
  job_chain_stalled   CONSTANT PLS_INTEGER := 256;
  job_all_events      CONSTANT PLS_INTEGER := 511;
END DBMS_SCHEDULER;
)";
const char* kBody = R"(PACKAGE BODY DBMS_SCHEDULER AS
END DBMS_SCHEDULER;
)";

}  // namespace

void registerScheduler() {
  registerJobs();
  registerClassesAndPrograms();
  scheduler::registerSchedulesAndWindows();
  scheduler::registerWindowCalls();
}

void createSchedulerObjects(sqlite3* db) {
  storeSystemSource(db, "DBMS_SCHEDULER", "PACKAGE", kSpec);
  storeSystemSource(db, "DBMS_SCHEDULER", "PACKAGE BODY", kBody);
  Catalog c(db);
  if (!c.findObject("SYS", "DEFAULT_JOB_CLASS", scheduler::kSchedulerNamespace)) {
    execSql(db, "INSERT OR IGNORE INTO dd_sched_job_class (job_class_name, logging_level, comments) VALUES "
                "('DEFAULT_JOB_CLASS', 'RUNS', 'This is the default job class.')");
    c.createObject("SYS", "DEFAULT_JOB_CLASS", "JOB CLASS");
    execSql(db, "INSERT OR IGNORE INTO dd_tab_priv (grantee, owner, table_name, grantor, privilege) "
                "VALUES ('PUBLIC', 'SYS', 'DEFAULT_JOB_CLASS', 'SYS', 'EXECUTE')");
  }
}

}  // namespace tarvik::server::packages

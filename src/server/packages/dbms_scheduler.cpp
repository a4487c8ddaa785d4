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
#include "server/plsql/frontend.h"
#include "server/session/server_session.h"
#include "server/values/datetime.h"

namespace tarvik::server::packages {

namespace {

const int kSchedulerNamespace = 51;

std::string text(const Value& v) { return v.isNull() ? std::string() : v.raw(); }

std::string upperText(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

[[noreturn]] void invalidName(const std::string& t) {
  throw OraError(27452, "\"" + t + "\" is an invalid name for a database object.");
}

struct Name {
  std::string owner, name;
  std::string full() const { return owner + "." + name; }
  std::string quoted() const { return "\"" + owner + "\".\"" + name + "\""; }
};

// One part of a name: "quoted" kept, plain upper-cased.
std::string namePart(const std::string& whole, const std::string& part) {
  std::string p = trimmed(part);
  if (p.size() >= 2 && p.front() == '"' && p.back() == '"') {
    std::string inner = p.substr(1, p.size() - 2);
    if (inner.empty() || inner.size() > 30 || inner.find('"') != std::string::npos) invalidName(whole);
    return inner;
  }
  if (p.empty() || p.size() > 30 || !std::isalpha(static_cast<unsigned char>(p[0]))) invalidName(whole);
  for (char c : p)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$' && c != '#') invalidName(whole);
  return upperText(p);
}

// "NAME", "OWNER.NAME" or quoted parts; objects of SYS (classes, windows)
// take SYS whatever the session's schema.
Name parseName(ServerSession& s, const Value& v, const char* attribute, bool sysOwned = false) {
  std::string t = trimmed(text(v));
  if (t.empty()) throw OraError(27451, std::string(attribute) + " cannot be NULL");
  std::vector<std::string> parts;
  std::string cur;
  bool quoted = false;
  for (char c : t) {
    if (c == '"') quoted = !quoted;
    if (c == '.' && !quoted) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  if (quoted || parts.size() > 2) invalidName(t);
  Name n;
  n.name = namePart(t, parts.back());
  if (parts.size() == 2) n.owner = namePart(t, parts[0]);
  else n.owner = sysOwned ? "SYS" : (s.context().currentSchema.empty() ? s.context().user : s.context().currentSchema);
  if (sysOwned && n.owner != "SYS") invalidName(t);
  return n;
}

std::optional<ObjectInfo> schedulerObject(ServerSession& s, const Name& n) {
  return Catalog(s.db()).findObject(n.owner, n.name, kSchedulerNamespace);
}

[[noreturn]] void notA(const Name& n, const char* kind) {
  throw OraError(27475, "\"" + n.full() + "\" must be a " + kind);
}

ObjectInfo require(ServerSession& s, const Name& n, const char* type, const char* kind) {
  auto o = schedulerObject(s, n);
  if (!o || o->type != type) {
    if (!o) throw OraError(27476, "\"" + n.full() + "\" does not exist");
    notA(n, kind);
  }
  return *o;
}

void requireNew(ServerSession& s, const Name& n) {
  Catalog c(s.db());
  if (c.findObject(n.owner, n.name, kSchedulerNamespace)) throw OraError(27477, "\"" + n.full() + "\" already exists");
  if (c.findObject(n.owner, n.name)) throw OraError(27477, "\"" + n.full() + "\" already exists");
}

bool has(ServerSession& s, const std::string& priv) {
  ddl::Context c(s);
  return c.has(priv);
}

// Creating in a schema: CREATE JOB in one's own, CREATE ANY JOB in another's.
void requireCreate(ServerSession& s, const std::string& owner) {
  if (!s.context().user.empty() && owner == s.context().user && (has(s, "CREATE JOB") || has(s, "CREATE ANY JOB")))
    return;
  if (has(s, "CREATE ANY JOB")) return;
  throw OraError(27486, "insufficient privileges");
}

// Changing an object: its owner, a holder of ALTER (or ALL) on it, or CREATE ANY JOB.
void requireAlter(ServerSession& s, const Name& n) {
  if (n.owner == s.context().user || has(s, "CREATE ANY JOB")) return;
  Stmt st(s.db(), "SELECT 1 FROM dd_tab_priv WHERE owner = ?1 AND table_name = ?2 AND privilege = 'ALTER' AND "
                  "(grantee = ?3 OR grantee = 'PUBLIC')");
  st.bind(1, n.owner).bind(2, n.name).bind(3, s.context().user);
  if (!st.step()) throw OraError(27486, "insufficient privileges");
}

void requireManage(ServerSession& s) {
  if (!has(s, "MANAGE SCHEDULER")) throw OraError(27486, "insufficient privileges");
}

void run(sqlite3* db, const std::string& sql, const std::vector<std::optional<std::string>>& binds) {
  Stmt st(db, sql);
  for (size_t i = 0; i < binds.size(); ++i) st.bindOpt(static_cast<int>(i + 1), binds[i]);
  st.run();
}

std::optional<std::string> opt(const std::string& v) {
  return v.empty() ? std::nullopt : std::optional<std::string>(v);
}

[[noreturn]] void invalidValue(const std::string& value, const std::string& attribute) {
  throw OraError(27465, "invalid value " + value + " for attribute " + attribute);
}

// A whole number within [lo, hi]; ORA-27465 for anything else.
int64_t wholeNumber(const Value& v, const std::string& attribute, int64_t lo, int64_t hi) {
  std::string t = trimmed(text(v));
  bool ok = !t.empty();
  size_t i = (ok && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  ok = ok && i < t.size() && t.size() - i <= 12;
  for (size_t k = i; ok && k < t.size(); ++k) ok = std::isdigit(static_cast<unsigned char>(t[k])) != 0;
  if (!ok) invalidValue(t, attribute);
  int64_t n = std::stoll(t);
  if (n < lo || n > hi) invalidValue(t, attribute);
  return n;
}

// A date argument as TIMESTAMP WITH TIME ZONE storage text.
std::string tstzOf(ServerSession& s, const Value& v, const std::string& attribute) {
  if (v.isNull()) return {};
  if (v.kind() == Value::Kind::Date || v.kind() == Value::Kind::Timestamp) {
    auto dt = values::parseStored(v.raw());
    if (!dt) invalidValue(v.raw(), attribute);
    if (dt->kind != values::DateKind::TimestampTz) dt->tzMinutes = values::localNow().tzMinutes;
    return values::toStoredAs(*dt, values::DateKind::TimestampTz);
  }
  std::vector<Param> params{{"D", v}};
  auto c = s.executeNested("SELECT TO_TIMESTAMP_TZ(:D) FROM DUAL", params);
  std::vector<Value> row;
  if (!c->fetch(row) || row.empty() || row[0].isNull()) invalidValue(text(v), attribute);
  return tstzOf(s, row[0], attribute);
}

// A repeat interval: a calendar string, or a PL/SQL expression giving a date.
void checkRepeat(ServerSession& s, const std::string& repeat) {
  if (repeat.empty()) return;
  if (jobs::isCalendarString(repeat)) {
    jobs::parseCalendar(repeat);
    return;
  }
  try {
    std::vector<Param> none;
    auto c = s.executeNested("SELECT " + repeat + " FROM DUAL", none);
    if (c->columns().empty() || (c->columns()[0].type != OraType::Date && c->columns()[0].type != OraType::Timestamp &&
                                 c->columns()[0].type != OraType::TimestampTz))
      invalidValue(repeat, "REPEAT_INTERVAL");
  } catch (const OraError& e) {
    if (e.code() == 27465) throw;
    invalidValue(repeat, "REPEAT_INTERVAL");
  }
}

std::string scheduleTypeOf(const std::string& repeat, const std::string& start) {
  if (!repeat.empty()) return jobs::isCalendarString(repeat) ? "CALENDAR" : "PLSQL";
  return start.empty() ? "IMMEDIATE" : "ONCE";
}

const char* const kEvents[] = {"JOB_STARTED",  "JOB_SUCCEEDED",       "JOB_FAILED",   "JOB_BROKEN",       "JOB_COMPLETED",
                               "JOB_STOPPED",  "JOB_SCH_LIM_REACHED", "JOB_DISABLED", "JOB_CHAIN_STALLED"};

std::string loggingLevel(const Value& v, const std::string& attribute) {
  std::string t = upperText(trimmed(text(v)));
  if (t == "32" || t == "OFF") return "OFF";
  if (t == "64" || t == "RUNS") return "RUNS";
  if (t == "256" || t == "FULL") return "FULL";
  invalidValue(t, attribute);
}

std::string raiseEvents(const Value& v) {
  int64_t bits = wholeNumber(v, "RAISE_EVENTS", 0, 511);
  std::string out;
  for (int i = 0; i < 9; ++i)
    if (bits & (int64_t(1) << i)) out += (out.empty() ? "" : ",") + std::string(kEvents[i]);
  return out;
}

bool flag(const CallArgs& a, size_t position, const char* name, bool fallback) { return a.boolean(position, name, fallback); }

bool valueFlag(const CallArg& arg, const std::string& attribute) {
  if (arg.boolean) return *arg.boolean;
  std::string t = upperText(trimmed(text(arg.value)));
  if (t == "TRUE") return true;
  if (t == "FALSE") return false;
  invalidValue(t, attribute);
}

// The named schedule, window or window group a job follows, and its type.
std::pair<std::string, Name> namedSchedule(ServerSession& s, const Value& v) {
  Name n = parseName(s, v, "SCHEDULE_NAME");
  auto o = schedulerObject(s, n);
  if (!o && text(v).find('.') == std::string::npos) {
    n.owner = "SYS";
    o = schedulerObject(s, n);
  }
  if (!o) throw OraError(27476, "\"" + n.full() + "\" does not exist");
  if (o->type == "SCHEDULE") return {"NAMED", n};
  if (o->type == "WINDOW") return {"WINDOW", n};
  if (o->type == "WINDOW GROUP") return {"WINDOW_GROUP", n};
  notA(n, "schedule");
}

std::string jobClassOf(ServerSession& s, const Value& v) {
  if (text(v).empty()) return "DEFAULT_JOB_CLASS";
  Name n = parseName(s, v, "JOB_CLASS", true);
  require(s, n, "JOB CLASS", "job class");
  return n.name;
}

// The queue spec "owner.queue[, agent]" in its three columns.
std::vector<std::optional<std::string>> queueSpec(ServerSession& s, const std::string& spec) {
  if (spec.empty()) return {std::nullopt, std::nullopt, std::nullopt};
  size_t comma = spec.find(',');
  Name q = parseName(s, Value::text(spec.substr(0, comma)), "QUEUE_SPEC");
  std::optional<std::string> agent;
  if (comma != std::string::npos) agent = upperText(trimmed(spec.substr(comma + 1)));
  return {q.owner, q.name, agent};
}

struct JobInfo {
  std::string type, programOwner, programName, enabled;
  int64_t nargs = 0;
};

JobInfo jobInfo(ServerSession& s, const Name& n) {
  Stmt st(s.db(), "SELECT job_type, program_owner, program_name, enabled, number_of_arguments FROM dd_sched_job "
                  "WHERE owner = ?1 AND job_name = ?2");
  st.bind(1, n.owner).bind(2, n.name);
  if (!st.step()) notA(n, "job");
  JobInfo j{st.isNull(0) ? "" : st.getText(0), st.isNull(1) ? "" : st.getText(1), st.isNull(2) ? "" : st.getText(2),
            st.getText(3), st.isNull(4) ? 0 : st.getInt(4)};
  return j;
}

// Before a job is enabled: every argument has a value (its own or the
// program's default) and its program is enabled.
void checkRunnable(ServerSession& s, const Name& n) {
  JobInfo j = jobInfo(s, n);
  int64_t count = j.nargs;
  std::set<int64_t> defaults;
  if (!j.programName.empty()) {
    Stmt p(s.db(), "SELECT number_of_arguments, enabled FROM dd_sched_program WHERE owner = ?1 AND program_name = ?2");
    p.bind(1, j.programOwner).bind(2, j.programName);
    if (!p.step()) throw OraError(27476, "\"" + j.programOwner + "." + j.programName + "\" does not exist");
    count = p.getInt(0);
    if (p.getText(1) != "TRUE")
      throw OraError(27456, "not all arguments of program \"" + j.programOwner + "." + j.programName +
                                "\" have been defined");
    Stmt d(s.db(), "SELECT argument_position FROM dd_sched_program_arg WHERE owner = ?1 AND program_name = ?2 AND "
                   "default_value IS NOT NULL");
    d.bind(1, j.programOwner).bind(2, j.programName);
    while (d.step()) defaults.insert(d.getInt(0));
  }
  Stmt a(s.db(), "SELECT argument_position FROM dd_sched_job_arg WHERE owner = ?1 AND job_name = ?2");
  a.bind(1, n.owner).bind(2, n.name);
  while (a.step()) defaults.insert(a.getInt(0));
  for (int64_t i = 1; i <= count; ++i)
    if (!defaults.count(i))
      throw OraError(27457, "argument " + std::to_string(i) + " of job \"" + n.full() + "\" has no value");
}

// Before a program is enabled: each of its arguments is defined.
void checkProgramArguments(ServerSession& s, const Name& n) {
  Stmt p(s.db(), "SELECT number_of_arguments, (SELECT count(*) FROM dd_sched_program_arg g WHERE g.owner "
                 "= p.owner AND g.program_name = p.program_name AND g.argument_position <= p.number_of_arguments) "
                 "FROM dd_sched_program p WHERE owner = ?1 AND program_name = ?2");
  p.bind(1, n.owner).bind(2, n.name);
  if (p.step() && p.getInt(1) < p.getInt(0))
    throw OraError(27456, "not all arguments of program \"" + n.full() + "\" have been defined");
}

void setEnabled(ServerSession& s, const Name& n, bool on) {
  run(s.db(), "UPDATE dd_sched_job SET enabled = ?1 WHERE owner = ?2 AND job_name = ?3",
      {on ? "TRUE" : "FALSE", n.owner, n.name});
  jobs::storeNextRun(s, n.owner, n.name, on);
}

// A list "a, b.c" of names.
std::vector<std::string> nameList(const Value& v) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false;
  for (char c : text(v)) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      out.push_back(trimmed(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(trimmed(cur));
  return out;
}

// The object a name in ENABLE, DISABLE or SET_ATTRIBUTE stands for: one of
// the schema's (job, program, schedule), else one of SYS's (class, window).
std::pair<Name, ObjectInfo> anyObject(ServerSession& s, const std::string& t) {
  Name n = parseName(s, Value::text(t), "NAME");
  auto o = schedulerObject(s, n);
  if (!o && t.find('.') == std::string::npos) {
    Name sys{"SYS", n.name};
    if (auto so = schedulerObject(s, sys)) return {sys, *so};
  }
  if (!o) throw OraError(27476, "\"" + n.full() + "\" does not exist");
  return {n, *o};
}

// ---- the job's attributes ----

void setJobAttribute(ServerSession& s, const Name& n, const std::string& attr, const CallArg* value) {
  sqlite3* db = s.db();
  auto set = [&](const char* column, const std::optional<std::string>& v) {
    run(db, std::string("UPDATE dd_sched_job SET ") + column + " = ?1 WHERE owner = ?2 AND job_name = ?3",
        {v, n.owner, n.name});
  };
  const Value v = value ? value->value : Value();
  const bool null = !value || v.isNull();
  bool schedule = false;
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
  } else if (attr == "START_DATE" || attr == "END_DATE") {
    set(attr == "START_DATE" ? "start_date" : "end_date", opt(tstzOf(s, v, attr)));
    schedule = true;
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
    schedule = true;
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
    schedule = true;
  } else if (attr == "EVENT_CONDITION") {
    set("event_condition", opt(text(v)));
    if (!null) set("schedule_type", "EVENT");
    schedule = true;
  } else if (attr == "QUEUE_SPEC") {
    auto q = queueSpec(s, text(v));
    set("event_queue_owner", q[0]);
    set("event_queue_name", q[1]);
    set("event_queue_agent", q[2]);
    schedule = true;
  } else if (attr == "JOB_CLASS") {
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
  if (schedule) {
    std::string enabled = jobInfo(s, n).enabled;
    jobs::storeNextRun(s, n.owner, n.name, enabled == "TRUE");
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

// A window's resource plan: one the resource manager keeps.
std::string resourcePlan(ServerSession& s, const Value& v) {
  std::string plan = upperText(trimmed(text(v)));
  if (plan.empty()) return plan;
  Stmt st(s.db(), "SELECT 1 FROM dd_rsrc_plan WHERE plan = ?1");
  st.bind(1, plan);
  if (!st.step()) throw OraError(29358, "resource plan " + plan + " does not exist");
  return plan;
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

std::string durationOf(ServerSession& s, const Value& duration);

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

void setAttribute(ServerSession& s, const CallArgs& a, bool null) {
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

void dropObjectRows(ServerSession& s, const ObjectInfo& o) {
  Catalog(s.db()).dropObject(o.id);
  run(s.db(), "DELETE FROM dd_tab_priv WHERE owner = ?1 AND table_name = ?2", {o.owner, o.name});
}

void registerJobs() {
  registerProcedure("DBMS_SCHEDULER", "CREATE_JOB", [](ServerSession& s, const CallArgs& a) {
    a.check({"JOB_NAME", "JOB_TYPE", "JOB_ACTION", "NUMBER_OF_ARGUMENTS", "START_DATE", "REPEAT_INTERVAL",
             "END_DATE", "JOB_CLASS", "ENABLED", "AUTO_DROP", "COMMENTS", "PROGRAM_NAME", "SCHEDULE_NAME",
             "EVENT_CONDITION", "QUEUE_SPEC"});
    s.commitWork();
    Name n = parseName(s, a.value(0, "JOB_NAME"), "JOB_NAME");
    if (!Catalog(s.db()).findUser(n.owner)) throw OraError(1435, "user does not exist");
    requireCreate(s, n.owner);
    requireNew(s, n);
    std::string type = upperText(trimmed(text(a.value(1, "JOB_TYPE"))));
    std::string action = text(a.value(2, "JOB_ACTION"));
    const CallArg* program = a.find(99, "PROGRAM_NAME");
    std::optional<Name> prog;
    int64_t nargs = 0;
    if (program && !program->value.isNull()) {
      prog = parseName(s, program->value, "PROGRAM_NAME");
      require(s, *prog, "PROGRAM", "program");
      type.clear();
      action.clear();
    } else {
      if (type.empty()) throw OraError(27451, "JOB_TYPE cannot be NULL");
      if (type != "PLSQL_BLOCK" && type != "STORED_PROCEDURE" && type != "EXECUTABLE") invalidValue(type, "JOB_TYPE");
      if (action.empty()) throw OraError(27451, "JOB_ACTION cannot be NULL");
      if (type == "STORED_PROCEDURE") {
        // the action names a procedure; it is called, never run as text
        std::string rest = action;
        size_t dot;
        while ((dot = rest.find('.')) != std::string::npos) {
          namePart(action, rest.substr(0, dot));
          rest = rest.substr(dot + 1);
        }
        namePart(action, rest);
      }
      if (const CallArg* k = a.find(3, "NUMBER_OF_ARGUMENTS"); k && !k->value.isNull())
        nargs = wholeNumber(k->value, "NUMBER_OF_ARGUMENTS", 0, 255);
      if (nargs > 0 && type == "PLSQL_BLOCK") invalidValue(std::to_string(nargs), "NUMBER_OF_ARGUMENTS");
    }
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
    std::string logging = "RUNS";
    {
      Stmt c(s.db(), "SELECT logging_level FROM dd_sched_job_class WHERE job_class_name = ?1");
      c.bind(1, jobClass);
      if (c.step()) logging = c.getText(0);
    }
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
         prog ? opt(prog->name) : std::nullopt, opt(type), opt(action),
         prog ? std::nullopt : opt(std::to_string(nargs)), sched ? opt(sched->owner) : std::nullopt,
         sched ? opt(sched->name) : std::nullopt, scheduleType, opt(start), opt(repeat), queue[0], queue[1], queue[2],
         opt(condition), opt(end), jobClass, autoDrop ? "TRUE" : "FALSE", logging, opt(text(a.value(10, "COMMENTS")))});
    Catalog(s.db()).createObject(n.owner, n.name, "JOB");
    if (enabled) {
      checkRunnable(s, n);
      setEnabled(s, n, true);
    }
    txn.commit();
  });

  registerProcedure("DBMS_SCHEDULER", "SET_ATTRIBUTE", [](ServerSession& s, const CallArgs& a) {
    a.check({"NAME", "ATTRIBUTE", "VALUE", "VALUE2"});
    setAttribute(s, a, false);
  });
  registerProcedure("DBMS_SCHEDULER", "SET_ATTRIBUTE_NULL", [](ServerSession& s, const CallArgs& a) {
    a.check({"NAME", "ATTRIBUTE"});
    setAttribute(s, a, true);
  });

  registerProcedure("DBMS_SCHEDULER", "SET_JOB_ARGUMENT_VALUE", [](ServerSession& s, const CallArgs& a) {
    a.check({"JOB_NAME", "ARGUMENT_POSITION", "ARGUMENT_NAME", "ARGUMENT_VALUE"});
    s.commitWork();
    Name n = parseName(s, a.value(0, "JOB_NAME"), "JOB_NAME");
    auto o = schedulerObject(s, n);
    if (!o || o->type != "JOB") notA(n, "job");
    requireAlter(s, n);
    JobInfo j = jobInfo(s, n);
    const CallArg* byName = a.find(99, "ARGUMENT_NAME");
    const CallArg* byPosition = a.find(1, "ARGUMENT_POSITION");
    if (byName && byName->value.isNull()) byName = nullptr;
    if (byPosition && byPosition->value.isNull()) byPosition = nullptr;
    if (!byName && !byPosition) throw OraError(27451, "ARGUMENT_NAME cannot be NULL");
    int64_t count = j.nargs;
    int64_t position = 0;
    std::optional<std::string> argName, argType;
    if (!j.programName.empty()) {
      Stmt p(s.db(), "SELECT number_of_arguments FROM dd_sched_program WHERE owner = ?1 AND program_name = ?2");
      p.bind(1, j.programOwner).bind(2, j.programName);
      count = p.step() ? p.getInt(0) : 0;
    }
    if (byName) {
      // names belong to a program's arguments
      if (j.programName.empty()) throw OraError(27484, "Argument names are not supported for jobs without a program.");
      std::string wanted = upperText(trimmed(text(byName->value)));
      Stmt p(s.db(), "SELECT argument_position, argument_name, argument_type FROM dd_sched_program_arg WHERE "
                     "owner = ?1 AND program_name = ?2 AND argument_name = ?3");
      p.bind(1, j.programOwner).bind(2, j.programName).bind(3, wanted);
      if (!p.step()) throw OraError(27473, "argument " + wanted + " does not exist");
      position = p.getInt(0);
      argName = p.getText(1);
      if (!p.isNull(2)) argType = p.getText(2);
    } else {
      position = wholeNumber(byPosition->value, "ARGUMENT_POSITION", 1, 255);
      if (position > count) throw OraError(27473, "argument " + std::to_string(position) + " does not exist");
      if (!j.programName.empty()) {
        Stmt p(s.db(), "SELECT argument_name, argument_type FROM dd_sched_program_arg WHERE owner = ?1 AND "
                       "program_name = ?2 AND argument_position = ?3");
        p.bind(1, j.programOwner).bind(2, j.programName).bind(3, position);
        if (p.step()) {
          if (!p.isNull(0)) argName = p.getText(0);
          if (!p.isNull(1)) argType = p.getText(1);
        }
      }
    }
    Value v = a.value(2, "ARGUMENT_VALUE");
    ddl::Atomic txn(s.db());
    run(s.db(),
        "INSERT INTO dd_sched_job_arg (owner, job_name, argument_name, argument_position, argument_type, value) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (owner, job_name, argument_position) DO UPDATE SET "
        "argument_name = excluded.argument_name, argument_type = excluded.argument_type, value = excluded.value",
        {n.owner, n.name, argName, std::to_string(position), argType ? argType : std::optional<std::string>("VARCHAR2"),
         v.isNull() ? std::nullopt : opt(v.raw())});
    txn.commit();
  });

  registerProcedure("DBMS_SCHEDULER", "DROP_JOB", [](ServerSession& s, const CallArgs& a) {
    a.check({"JOB_NAME", "FORCE"});
    s.commitWork();
    const bool force = flag(a, 1, "FORCE", false);
    for (const auto& item : nameList(a.value(0, "JOB_NAME"))) {
      Name n = parseName(s, Value::text(item), "JOB_NAME");
      auto o = schedulerObject(s, n);
      if (!o || o->type != "JOB") notA(n, "job");
      requireAlter(s, n);
      Stmt st(s.db(), "SELECT running_since FROM dd_sched_job WHERE owner = ?1 AND job_name = ?2");
      st.bind(1, n.owner).bind(2, n.name);
      if (st.step() && !st.isNull(0) && !force) throw OraError(27478, "job \"" + n.full() + "\" is running");
      ddl::Atomic txn(s.db());
      jobs::dropJobRows(s.db(), n.owner, n.name);
      txn.commit();
    }
  });

  registerProcedure("DBMS_SCHEDULER", "RUN_JOB", [](ServerSession& s, const CallArgs& a) {
    a.check({"JOB_NAME", "USE_CURRENT_SESSION"});
    s.commitWork();
    const bool current = flag(a, 1, "USE_CURRENT_SESSION", true);
    for (const auto& item : nameList(a.value(0, "JOB_NAME"))) {
      Name n = parseName(s, Value::text(item), "JOB_NAME");
      auto o = schedulerObject(s, n);
      if (!o || o->type != "JOB") notA(n, "job");
      requireAlter(s, n);
      checkRunnable(s, n);
      std::string error;
      if (!jobs::runSchedulerJob(s.instance().shared_from_this(), n.owner, n.name, true, &error) && current) {
        if (error.rfind("ORA-27478", 0) == 0) throw OraError(27478, "job \"" + n.full() + "\" is running");
        throw OraError(27369, "job of type " + std::string("PLSQL_BLOCK") + " failed\n" + error);
      }
    }
  });

  registerProcedure("DBMS_SCHEDULER", "STOP_JOB", [](ServerSession& s, const CallArgs& a) {
    a.check({"JOB_NAME", "FORCE"});
    s.commitWork();
    for (const auto& item : nameList(a.value(0, "JOB_NAME"))) {
      Name n = parseName(s, Value::text(item), "JOB_NAME");
      auto o = schedulerObject(s, n);
      if (!o || o->type != "JOB") notA(n, "job");
      requireAlter(s, n);
      Stmt st(s.db(), "SELECT running_since FROM dd_sched_job WHERE owner = ?1 AND job_name = ?2");
      st.bind(1, n.owner).bind(2, n.name);
      if (!st.step() || st.isNull(0)) throw OraError(27366, "job \"" + n.full() + "\" is not running");
      // A run in progress ends by itself; it is not cut short here.
      throw OraError(27365, "job has been notified to stop, but failed to do so immediately");
    }
  });

  for (const char* proc : {"ENABLE", "DISABLE"}) {
    const bool on = std::string(proc) == "ENABLE";
    registerProcedure("DBMS_SCHEDULER", proc, [on](ServerSession& s, const CallArgs& a) {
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
    });
  }

  registerProcedure("DBMS_SCHEDULER", "EVALUATE_CALENDAR_STRING", [](ServerSession& s, const CallArgs& a) {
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
  });
}

void registerClassesAndPrograms() {
  registerProcedure("DBMS_SCHEDULER", "CREATE_JOB_CLASS", [](ServerSession& s, const CallArgs& a) {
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
  });
  registerProcedure("DBMS_SCHEDULER", "DROP_JOB_CLASS", [](ServerSession& s, const CallArgs& a) {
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
  });

  registerProcedure("DBMS_SCHEDULER", "CREATE_PROGRAM", [](ServerSession& s, const CallArgs& a) {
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
  });
  registerProcedure("DBMS_SCHEDULER", "DEFINE_PROGRAM_ARGUMENT", [](ServerSession& s, const CallArgs& a) {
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
  });
  registerProcedure("DBMS_SCHEDULER", "DROP_PROGRAM_ARGUMENT", [](ServerSession& s, const CallArgs& a) {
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
  });
  registerProcedure("DBMS_SCHEDULER", "DROP_PROGRAM", [](ServerSession& s, const CallArgs& a) {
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
  });
}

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

void registerSchedulesAndWindows() {
  for (const char* proc : {"CREATE_SCHEDULE", "CREATE_EVENT_SCHEDULE"}) {
    const bool event = std::string(proc) == "CREATE_EVENT_SCHEDULE";
    registerProcedure("DBMS_SCHEDULER", proc, [event](ServerSession& s, const CallArgs& a) {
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
    });
  }
  registerProcedure("DBMS_SCHEDULER", "DROP_SCHEDULE", [](ServerSession& s, const CallArgs& a) {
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
  });

  registerProcedure("DBMS_SCHEDULER", "CREATE_WINDOW", [](ServerSession& s, const CallArgs& a) {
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
  });
  registerProcedure("DBMS_SCHEDULER", "CREATE_WINDOW_GROUP", [](ServerSession& s, const CallArgs& a) {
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
  });
  for (const char* proc : {"DROP_WINDOW", "DROP_WINDOW_GROUP"}) {
    const bool group = std::string(proc) == "DROP_WINDOW_GROUP";
    registerProcedure("DBMS_SCHEDULER", proc, [group](ServerSession& s, const CallArgs& a) {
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
    });
  }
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
  registerSchedulesAndWindows();
  registerWindowCalls();
}

void createSchedulerObjects(sqlite3* db) {
  storeSystemSource(db, "DBMS_SCHEDULER", "PACKAGE", kSpec);
  storeSystemSource(db, "DBMS_SCHEDULER", "PACKAGE BODY", kBody);
  Catalog c(db);
  if (!c.findObject("SYS", "DEFAULT_JOB_CLASS", kSchedulerNamespace)) {
    execSql(db, "INSERT OR IGNORE INTO dd_sched_job_class (job_class_name, logging_level, comments) VALUES "
                "('DEFAULT_JOB_CLASS', 'RUNS', 'This is the default job class.')");
    c.createObject("SYS", "DEFAULT_JOB_CLASS", "JOB CLASS");
    execSql(db, "INSERT OR IGNORE INTO dd_tab_priv (grantee, owner, table_name, grantor, privilege) "
                "VALUES ('PUBLIC', 'SYS', 'DEFAULT_JOB_CLASS', 'SYS', 'EXECUTE')");
  }
}

}  // namespace tarvik::server::packages

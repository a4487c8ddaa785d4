// The pieces the DBMS_SCHEDULER calls share.

#include "server/packages/scheduler_common.h"

#include <cctype>
#include <set>

#include "server/ddl/context.h"
#include "server/engine/sqlite_util.h"
#include "server/jobs/calendar.h"
#include "server/jobs/scheduler.h"
#include "server/packages/dotted_name.h"
#include "server/session/server_session.h"
#include "server/values/datetime.h"

namespace tarvik::server::packages::scheduler {

namespace {

const char* const kEvents[] = {"JOB_STARTED",  "JOB_SUCCEEDED",       "JOB_FAILED",   "JOB_BROKEN",       "JOB_COMPLETED",
                               "JOB_STOPPED",  "JOB_SCH_LIM_REACHED", "JOB_DISABLED", "JOB_CHAIN_STALLED"};

}  // namespace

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

// One part of a name: "quoted" kept, plain upper-cased.
std::string namePart(const std::string& whole, const std::string& part) {
  auto p = namePartOf(part, 30);
  if (!p) invalidName(whole);
  return *p;
}

// "NAME", "OWNER.NAME" or quoted parts; objects of SYS (classes, windows)
// take SYS whatever the session's schema.
Name parseName(ServerSession& s, const Value& v, const char* attribute, bool sysOwned) {
  std::string t = trimmed(text(v));
  if (t.empty()) throw OraError(27451, std::string(attribute) + " cannot be NULL");
  auto parsed = splitDottedName(t, 30);
  if (!parsed) invalidName(t);
  Name n;
  n.name = parsed->name;
  if (!parsed->owner.empty()) n.owner = parsed->owner;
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


void dropObjectRows(ServerSession& s, const ObjectInfo& o) {
  Catalog(s.db()).dropObject(o.id);
  run(s.db(), "DELETE FROM dd_tab_priv WHERE owner = ?1 AND table_name = ?2", {o.owner, o.name});
}
}  // namespace tarvik::server::packages::scheduler

// DBMS_RESOURCE_MANAGER and DBMS_RESOURCE_MANAGER_PRIVS: consumer groups,
// resource plans and plan directives, changed through a session's pending
// area and written to the dictionary when it is submitted.
//
// The pending area is a copy of the submitted groups, plans and directives
// taken at create_pending_area; the calls change the copy, validation reads
// it whole, and submit writes the difference between the copy as taken and
// as changed, so another session's submit in between is not undone. Switch
// privileges and initial groups given while a pending area is open wait for
// its submit (they may name a group that only the pending area holds).

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "server/ddl/context.h"
#include "server/engine/catalog.h"
#include "server/engine/sqlite_util.h"
#include "server/packages/packages.h"
#include "server/packages/resource_schema.h"
#include "server/security/privileges.h"
#include "server/session/server_session.h"
#include "server/values/utf8.h"

namespace tarvik::server::packages {

namespace {

// The directive's numeric settings: argument and column names.
const char* const kDirectiveNumbers[] = {"CPU_P1", "CPU_P2", "CPU_P3", "CPU_P4", "CPU_P5", "CPU_P6",
                                         "CPU_P7", "CPU_P8", "ACTIVE_SESS_POOL_P1", "QUEUEING_P1",
                                         "PARALLEL_DEGREE_LIMIT_P1", "SWITCH_TIME", "MAX_EST_EXEC_TIME",
                                         "UNDO_POOL", "MAX_IDLE_TIME", "MAX_IDLE_BLOCKER_TIME",
                                         "SWITCH_TIME_IN_CALL"};
// create_plan_directive's arguments after plan and group_or_subplan, in order.
const char* const kDirectiveArgs[] = {"COMMENT", "CPU_P1", "CPU_P2", "CPU_P3", "CPU_P4", "CPU_P5", "CPU_P6",
                                      "CPU_P7", "CPU_P8", "ACTIVE_SESS_POOL_P1", "QUEUEING_P1",
                                      "PARALLEL_DEGREE_LIMIT_P1", "SWITCH_GROUP", "SWITCH_TIME", "SWITCH_ESTIMATE",
                                      "MAX_EST_EXEC_TIME", "UNDO_POOL", "MAX_IDLE_TIME", "MAX_IDLE_BLOCKER_TIME",
                                      "SWITCH_TIME_IN_CALL"};
const char* const kPlanMethods[] = {"CPU_MTH", "ACTIVE_SESS_POOL_MTH", "PARALLEL_DEGREE_LIMIT_MTH", "QUEUEING_MTH"};
const char* const kPlanColumns[] = {"CPU_METHOD", "ACTIVE_SESS_POOL_MTH", "PARALLEL_DEGREE_LIMIT_MTH", "QUEUEING_MTH"};
const char* const kPlanDefaults[] = {"EMPHASIS", "ACTIVE_SESS_POOL_ABSOLUTE", "PARALLEL_DEGREE_LIMIT_ABSOLUTE",
                                     "FIFO_TIMEOUT"};
constexpr int kCpuLevels = 8;

std::string text(const Value& v) { return v.isNull() ? std::string() : v.raw(); }

bool isCpu(const std::string& column) { return column.rfind("CPU_P", 0) == 0; }

Schema readSchema(sqlite3* db) {
  Schema s;
  auto read = [db](const std::string& sql, const std::function<std::string(const Row&)>& key,
                   std::map<std::string, Row>& into) {
    Stmt st(db, sql);
    while (st.step()) {
      Row r;
      sqlite3_stmt* raw = st.raw();
      for (int c = 0; c < sqlite3_column_count(raw); ++c) {
        std::string name = values::asciiUpperText(sqlite3_column_name(raw, c));
        switch (sqlite3_column_type(raw, c)) {
          case SQLITE_NULL: r[name] = Value(); break;
          case SQLITE_INTEGER: r[name] = Value::integer(sqlite3_column_int64(raw, c)); break;
          case SQLITE_FLOAT: r[name] = Value::number(sqlite3_column_double(raw, c)); break;
          default: r[name] = Value::text(st.getText(c)); break;
        }
      }
      into[key(r)] = std::move(r);
    }
  };
  read("SELECT * FROM dd_rsrc_group", [](const Row& r) { return r.at("CONSUMER_GROUP").raw(); }, s.groups);
  read("SELECT * FROM dd_rsrc_plan", [](const Row& r) { return r.at("PLAN").raw(); }, s.plans);
  read("SELECT * FROM dd_rsrc_directive",
       [](const Row& r) { return directiveKey(r.at("PLAN").raw(), r.at("GROUP_OR_SUBPLAN").raw()); }, s.directives);
  return s;
}

// A switch privilege or initial group waiting for the submit.
struct PrivilegeCall {
  enum Kind { Grant, Revoke, Initial } kind;
  std::string grantee;
  std::string group;
  bool grantOption = false;
};

class PendingArea : public SessionExtension {
 public:
  static PendingArea& of(ServerSession& s) {
    if (auto* e = dynamic_cast<PendingArea*>(s.extension("DBMS_RESOURCE_MANAGER"))) return *e;
    return static_cast<PendingArea&>(s.setExtension("DBMS_RESOURCE_MANAGER", std::make_unique<PendingArea>()));
  }
  // The pending area outlives transactions: it ends by clear or submit only.
  bool open() const { return schema_.has_value(); }
  Schema& schema() {
    if (!schema_) throw OraError(29371, "pending area is not active");
    return *schema_;
  }
  const Schema& base() const { return base_; }
  std::vector<PrivilegeCall>& calls() { return calls_; }
  void create(sqlite3* db) {
    base_ = readSchema(db);
    schema_ = base_;
    calls_.clear();
  }
  void clear() {
    schema_.reset();
    base_ = Schema();
    calls_.clear();
  }

 private:
  std::optional<Schema> schema_;
  Schema base_;
  std::vector<PrivilegeCall> calls_;
};

void requireAdminister(ServerSession& s) {
  if (!security::privilegesOf(s.db(), s.context().user)->has("ADMINISTER RESOURCE MANAGER"))
    throw OraError(1031, "insufficient privileges");
}

// A group or plan name as stored: upper case; NULL, empty or too long refused.
std::string objectName(const CallArgs& a, size_t position, const char* argument) {
  std::string name = values::asciiUpperText(text(a.value(position, argument)));
  if (name.empty()) throw OraError(29355, std::string("NULL or invalid ") + argument + " argument specified");
  if (name.size() > 30) throw OraError(29372, "identifier " + name + " is too long; it must be less than 30 characters");
  return name;
}

// A comment argument: NULL when absent; at most 2000 characters.
std::optional<Value> comment(const CallArgs& a, size_t position, const char* argument) {
  const CallArg* c = a.find(position, argument);
  if (!c || c->value.isNull()) return std::nullopt;
  if (values::utf8Chars(c->value.raw()).size() > 2000)
    throw OraError(6502, "PL/SQL: numeric or value error: character string buffer too small");
  return Value::text(c->value.raw());
}

// A numeric argument as a number; NULL when absent or NULL.
std::optional<double> number(const CallArgs& a, size_t position, const char* argument) {
  const CallArg* c = a.find(position, argument);
  if (!c || c->value.isNull()) return std::nullopt;
  if (c->boolean) throw OraError(6550, "line 1, column 7:\nPLS-00306: wrong number or types of arguments in call");
  const std::string& raw = c->value.raw();
  char* end = nullptr;
  double d = std::strtod(raw.c_str(), &end);
  if (raw.empty() || end == raw.c_str() || *end != '\0' || !std::isfinite(d))
    throw OraError(6502, "PL/SQL: numeric or value error: character to number conversion error");
  return d;
}

std::string lowerName(const std::string& column) {
  std::string lower = column;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return lower;
}

size_t formalPosition(bool update, const std::string& name);

// Sets a directive's numeric settings from the arguments `prefix` + name;
// with `update`, -1 clears a setting (a CPU share to 0).
void setDirectiveNumbers(Row& row, const CallArgs& a, bool update) {
  const std::string prefix = update ? "NEW_" : "";
  for (const char* column : kDirectiveNumbers) {
    std::string argument = prefix + column;
    std::optional<double> v = number(a, formalPosition(update, argument), argument.c_str());
    if (!v) continue;
    if (update && *v == -1) {
      row[column] = isCpu(column) ? Value::integer(0) : Value();
      continue;
    }
    if (isCpu(column) && (*v < 0 || *v > 100))
      throw OraError(29361, "value " + Value::number(*v).raw() + " for " + lowerName(argument) +
                                " is outside valid range of 0 to 100");
    if (*v < 0) throw OraError(29355, "NULL or invalid " + lowerName(argument) + " argument specified");
    row[column] = Value::number(*v);
  }
}

std::string methodValue(const CallArgs& a, size_t position, const char* argument) {
  return values::asciiUpperText(text(a.value(position, argument)));
}

void checkPlanMethod(const std::string& column, const std::string& value) {
  if (value.empty()) return;
  bool ok = column == "CPU_METHOD" ? value == "EMPHASIS" || value == "RATIO"
            : column == "ACTIVE_SESS_POOL_MTH" ? value == "ACTIVE_SESS_POOL_ABSOLUTE"
            : column == "PARALLEL_DEGREE_LIMIT_MTH" ? value == "PARALLEL_DEGREE_LIMIT_ABSOLUTE"
                                                    : value == "FIFO_TIMEOUT";
  if (!ok) throw OraError(29366, "invalid " + column + " argument specified");
}

void checkGroupMethod(const std::string& value, const std::string& group) {
  if (!value.empty() && value != "ROUND-ROBIN" && value != "RUN-TO-COMPLETION")
    throw OraError(29369, "invalid method name " + value + " specified for consumer group " + group);
}

[[noreturn]] void validationFailed(int code, const std::string& message) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "ORA-%05d: ", code);
  throw OraError(29382, "validation of pending area failed\n" + std::string(buf) + message);
}

// Oracle's rules a user meets: directives name existing groups or plans,
// no plan reaches itself, a level's CPU shares stay within 100, a top plan
// with directives includes OTHER_GROUPS (an empty plan is accepted), a
// switch group exists.
void validate(const Schema& s, const Schema& base) {
  std::map<std::string, std::vector<const Row*>> byPlan;
  for (const auto& [key, d] : s.directives) byPlan[d.at("PLAN").raw()].push_back(&d);
  std::set<std::string> subplans;
  for (const auto& [key, d] : s.directives) {
    const std::string& target = d.at("GROUP_OR_SUBPLAN").raw();
    const std::string& plan = d.at("PLAN").raw();
    if (!s.plans.count(plan)) validationFailed(29358, "resource plan " + plan + " does not exist");
    if (s.plans.count(target)) {
      subplans.insert(target);
      continue;
    }
    if (s.groups.count(target)) continue;
    if (base.groups.count(target) || base.plans.count(target))
      validationFailed(29381, "plan/consumer_group " + target + " referred to by another plan and cannot be deleted");
    validationFailed(29368, "consumer group " + target + " does not exist");
  }
  for (const auto& [key, d] : s.directives) {
    auto sw = d.find("SWITCH_GROUP");
    if (sw == d.end() || sw->second.isNull()) continue;
    const std::string& g = sw->second.raw();
    if (g != "CANCEL_SQL" && g != "KILL_SESSION" && !s.groups.count(g))
      validationFailed(29368, "consumer group " + g + " does not exist");
  }
  // loops through subplans
  for (const auto& entry : s.plans) {
    const std::string& plan = entry.first;
    std::set<std::string> seen;
    std::function<void(const std::string&)> walk = [&](const std::string& p) {
      for (const Row* d : byPlan[p]) {
        const std::string& target = d->at("GROUP_OR_SUBPLAN").raw();
        if (!s.plans.count(target)) continue;
        if (target == plan) validationFailed(29379, "resource plan " + plan + " is involved in a loop in top-plan " + plan);
        if (seen.insert(target).second) walk(target);
      }
    };
    walk(plan);
  }
  for (const auto& [plan, row] : s.plans) {
    if (text(row.at("CPU_METHOD")) == "RATIO") continue;
    for (int level = 1; level <= kCpuLevels; ++level) {
      double sum = 0;
      std::string column = "CPU_P" + std::to_string(level);
      for (const Row* d : byPlan[plan]) {
        auto it = d->find(column);
        if (it != d->end() && !it->second.isNull()) sum += it->second.toDouble();
      }
      if (sum > 100)
        validationFailed(29375, "sum of values " + Value::number(sum).raw() + " for level " + std::to_string(level) +
                                    ", plan " + plan + " exceeds 100");
    }
  }
  for (const auto& [plan, row] : s.plans) {
    if (subplans.count(plan) || byPlan[plan].empty()) continue;
    bool others = false;
    std::set<std::string> seen{plan};
    std::function<void(const std::string&)> walk = [&](const std::string& p) {
      for (const Row* d : byPlan[p]) {
        const std::string& target = d->at("GROUP_OR_SUBPLAN").raw();
        if (target == "OTHER_GROUPS") others = true;
        else if (s.plans.count(target) && seen.insert(target).second) walk(target);
      }
    };
    walk(plan);
    if (!others) validationFailed(29377, "consumer group OTHER_GROUPS is not part of top-plan " + plan);
  }
}

bool sameRow(const Row& a, const Row& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [k, v] : a) {
    auto it = b.find(k);
    if (it == b.end() || it->second.isNull() != v.isNull()) return false;
    if (v.isNull()) continue;
    if (v.kind() == Value::Kind::Number && it->second.kind() == Value::Kind::Number) {
      if (v.toDouble() != it->second.toDouble()) return false;
    } else if (v.raw() != it->second.raw()) {
      return false;
    }
  }
  return true;
}

void bindValue(Stmt& st, int index, const Value& v) {
  if (v.isNull()) st.bindNull(index);
  else st.bind(index, v.raw());
}

void writeRow(sqlite3* db, const std::string& table, const Row& row) {
  std::string cols, marks;
  int i = 1;
  for (const auto& [k, v] : row) {
    cols += (cols.empty() ? "" : ", ") + k;
    marks += (marks.empty() ? "?" : ", ?") + std::to_string(i++);
  }
  Stmt st(db, "INSERT OR REPLACE INTO " + table + " (" + cols + ") VALUES (" + marks + ")");
  i = 1;
  for (const auto& [k, v] : row) bindValue(st, i++, v);
  st.run();
}

void deleteWhere(sqlite3* db, const std::string& sql, const std::vector<std::string>& values) {
  Stmt st(db, sql);
  int i = 1;
  for (const auto& v : values) st.bind(i++, v);
  st.run();
}

bool exists(sqlite3* db, const std::string& sql, const std::vector<std::string>& values) {
  Stmt st(db, sql);
  int i = 1;
  for (const auto& v : values) st.bind(i++, v);
  return st.step();
}

// A group or plan gone: its object, its grants, and the initial groups
// that named it.
void dropRsrcObject(Catalog& catalog, sqlite3* db, const std::string& name) {
  if (auto obj = catalog.findObject("SYS", name, objectNamespace("CONSUMER GROUP"))) catalog.dropObject(obj->id);
  deleteWhere(db, "DELETE FROM dd_tab_priv WHERE owner = 'SYS' AND table_name = ?1", {name});
  deleteWhere(db, "DELETE FROM dd_rsrc_initial WHERE consumer_group = ?1", {name});
}

void checkGrantee(sqlite3* db, const std::string& grantee) {
  if (grantee == "PUBLIC") return;
  if (!exists(db, "SELECT 1 FROM dd_user WHERE name = ?1 UNION ALL SELECT 1 FROM dd_role WHERE role = ?1", {grantee}))
    throw OraError(1917, "user or role '" + grantee + "' does not exist");
}

bool groupExists(sqlite3* db, const std::string& group) {
  return exists(db, "SELECT 1 FROM dd_rsrc_group WHERE consumer_group = ?1", {group});
}

// Runs a switch privilege call on the dictionary (inside a transaction).
void applyPrivilegeCall(ServerSession& s, const PrivilegeCall& c) {
  sqlite3* db = s.db();
  if (!groupExists(db, c.group)) throw OraError(29368, "consumer group " + c.group + " does not exist");
  switch (c.kind) {
    case PrivilegeCall::Grant:
      checkGrantee(db, c.grantee);
      deleteWhere(db, "DELETE FROM dd_tab_priv WHERE grantee = ?1 AND owner = 'SYS' AND table_name = ?2",
                  {c.grantee, c.group});
      deleteWhere(db,
                  "INSERT INTO dd_tab_priv (grantee, owner, table_name, grantor, privilege, grantable) "
                  "VALUES (?1, 'SYS', ?2, ?3, 'EXECUTE', ?4)",
                  {c.grantee, c.group, s.context().user, c.grantOption ? "YES" : "NO"});
      break;
    case PrivilegeCall::Revoke:
      checkGrantee(db, c.grantee);
      if (!exists(db, "SELECT 1 FROM dd_tab_priv WHERE grantee = ?1 AND owner = 'SYS' AND table_name = ?2",
                  {c.grantee, c.group}))
        throw OraError(1927, "cannot REVOKE privileges you did not grant");
      deleteWhere(db, "DELETE FROM dd_tab_priv WHERE grantee = ?1 AND owner = 'SYS' AND table_name = ?2",
                  {c.grantee, c.group});
      // a user who may no longer switch to the group starts in the default group
      deleteWhere(db, "DELETE FROM dd_rsrc_initial WHERE username = ?1 AND consumer_group = ?2", {c.grantee, c.group});
      break;
    case PrivilegeCall::Initial: {
      if (!exists(db, "SELECT 1 FROM dd_user WHERE name = ?1", {c.grantee}))
        throw OraError(29393, "user " + c.grantee + " does not exist or is not logged on");
      const bool anyone = c.group == "DEFAULT_CONSUMER_GROUP";
      if (!anyone && !exists(db,
                             "SELECT 1 FROM dd_tab_priv WHERE owner = 'SYS' AND table_name = ?2 AND privilege = 'EXECUTE' "
                             "AND (grantee = ?1 OR grantee = 'PUBLIC' OR grantee IN (SELECT granted_role FROM "
                             "dd_role_priv WHERE grantee = ?1))",
                             {c.grantee, c.group}))
        throw OraError(29399, "user " + c.grantee + " does not have privilege to switch to consumer group " + c.group);
      writeRow(db, "dd_rsrc_initial", {{"USERNAME", Value::text(c.grantee)}, {"CONSUMER_GROUP", Value::text(c.group)}});
      break;
    }
  }
}

// Writes what the pending area changed, then the waiting privilege calls;
// all or nothing.
void submit(ServerSession& s, PendingArea& area) {
  Schema& now = area.schema();
  const Schema& base = area.base();
  validate(now, base);
  s.commitWork();
  sqlite3* db = s.db();
  Catalog& catalog = s.catalog();
  ddl::Atomic txn(db);
  // other sessions' submits since the area was made stay as they are:
  // only what this area changed is written
  auto sync = [&](const std::map<std::string, Row>& from, const std::map<std::string, Row>& to,
                  const std::function<void(const std::string&, const Row&)>& drop,
                  const std::function<void(const std::string&, const Row&, bool)>& put) {
    for (const auto& [key, row] : from)
      if (!to.count(key)) drop(key, row);
    for (const auto& [key, row] : to) {
      auto old = from.find(key);
      if (old == from.end() || !sameRow(old->second, row)) put(key, row, old == from.end());
    }
  };
  sync(base.directives, now.directives,
       [&](const std::string&, const Row& r) {
         deleteWhere(db, "DELETE FROM dd_rsrc_directive WHERE plan = ?1 AND group_or_subplan = ?2",
                     {r.at("PLAN").raw(), r.at("GROUP_OR_SUBPLAN").raw()});
       },
       [&](const std::string&, const Row& r, bool) {
         Row stored = r;
         stored["TYPE"] = Value::text(now.plans.count(r.at("GROUP_OR_SUBPLAN").raw()) ? "PLAN" : "CONSUMER_GROUP");
         writeRow(db, "dd_rsrc_directive", stored);
       });
  auto objects = [&](const std::map<std::string, Row>& from, const std::map<std::string, Row>& to, const char* table,
                     const char* keyColumn, const char* type) {
    sync(from, to,
         [&](const std::string& key, const Row&) {
           deleteWhere(db, std::string("DELETE FROM ") + table + " WHERE " + keyColumn + " = ?1", {key});
           dropRsrcObject(catalog, db, key);
         },
         [&](const std::string& key, const Row& r, bool added) {
           writeRow(db, table, r);
           auto obj = catalog.findObject("SYS", key, objectNamespace(type));
           if (added && !obj) catalog.createObject("SYS", key, type);
           else if (obj) catalog.touch(obj->id);
         });
  };
  objects(base.groups, now.groups, "dd_rsrc_group", "consumer_group", "CONSUMER GROUP");
  objects(base.plans, now.plans, "dd_rsrc_plan", "plan", "RESOURCE PLAN");
  for (const PrivilegeCall& c : area.calls()) applyPrivilegeCall(s, c);
  txn.commit();
  security::invalidatePrivileges();
  area.clear();
}

// A privilege call: waits for the submit while a pending area is open,
// else runs at once.
void privilegeCall(ServerSession& s, PrivilegeCall c) {
  refuseInternalGroup(c.kind == PrivilegeCall::Initial, c.group);
  PendingArea& area = PendingArea::of(s);
  if (area.open()) {
    const Schema& pending = area.schema();
    if (!pending.groups.count(c.group)) throw OraError(29368, "consumer group " + c.group + " does not exist");
    area.calls().push_back(std::move(c));
    return;
  }
  s.commitWork();
  ddl::Atomic txn(s.db());
  applyPrivilegeCall(s, c);
  txn.commit();
  security::invalidatePrivileges();
}

Row& findGroup(Schema& s, const std::string& name) {
  auto it = s.groups.find(name);
  if (it == s.groups.end()) throw OraError(29368, "consumer group " + name + " does not exist");
  return it->second;
}

Row& findPlan(Schema& s, const std::string& name) {
  auto it = s.plans.find(name);
  if (it == s.plans.end()) throw OraError(29358, "resource plan " + name + " does not exist");
  return it->second;
}

void refuseMandatory(const Row& row, const std::string& name) {
  if (text(row.at("MANDATORY")) == "YES")
    throw OraError(29386, "plan or consumer group " + name + " is mandatory and cannot be deleted or modified");
}

void registerPendingArea() {
  const char* pkg = "DBMS_RESOURCE_MANAGER";
  registerProcedure(pkg, "CREATE_PENDING_AREA", [](ServerSession& s, const CallArgs& a) {
    a.check({});
    requireAdminister(s);
    PendingArea& area = PendingArea::of(s);
    if (area.open()) throw OraError(29370, "pending area is already active");
    area.create(s.db());
  });
  registerProcedure(pkg, "CLEAR_PENDING_AREA", [](ServerSession& s, const CallArgs& a) {
    a.check({});
    requireAdminister(s);
    PendingArea::of(s).clear();
  });
  registerProcedure(pkg, "VALIDATE_PENDING_AREA", [](ServerSession& s, const CallArgs& a) {
    a.check({});
    requireAdminister(s);
    PendingArea& area = PendingArea::of(s);
    validate(area.schema(), area.base());
  });
  registerProcedure(pkg, "SUBMIT_PENDING_AREA", [](ServerSession& s, const CallArgs& a) {
    a.check({});
    requireAdminister(s);
    submit(s, PendingArea::of(s));
  });
}

void registerGroups() {
  const char* pkg = "DBMS_RESOURCE_MANAGER";
  registerProcedure(pkg, "CREATE_CONSUMER_GROUP", [](ServerSession& s, const CallArgs& a) {
    a.check({"CONSUMER_GROUP", "COMMENT", "CPU_MTH"});
    requireAdminister(s);
    Schema& schema = PendingArea::of(s).schema();
    std::string name = objectName(a, 0, "CONSUMER_GROUP");
    if (schema.groups.count(name) || schema.plans.count(name)) throw OraError(29357, "object " + name + " already exists");
    std::string method = methodValue(a, 2, "CPU_MTH");
    checkGroupMethod(method, name);
    schema.groups[name] = {{"CONSUMER_GROUP", Value::text(name)},
                           {"CPU_METHOD", Value::text(method.empty() ? "ROUND-ROBIN" : method)},
                           {"COMMENTS", comment(a, 1, "COMMENT").value_or(Value())},
                           {"STATUS", Value()},
                           {"MANDATORY", Value::text("NO")}};
  });
  registerProcedure(pkg, "UPDATE_CONSUMER_GROUP", [](ServerSession& s, const CallArgs& a) {
    a.check({"CONSUMER_GROUP", "NEW_COMMENT", "NEW_CPU_MTH"});
    requireAdminister(s);
    Schema& schema = PendingArea::of(s).schema();
    std::string name = objectName(a, 0, "CONSUMER_GROUP");
    Row& row = findGroup(schema, name);
    std::string method = methodValue(a, 2, "NEW_CPU_MTH");
    checkGroupMethod(method, name);
    if (!method.empty()) row["CPU_METHOD"] = Value::text(method);
    if (auto c = comment(a, 1, "NEW_COMMENT")) row["COMMENTS"] = *c;
  });
  registerProcedure(pkg, "DELETE_CONSUMER_GROUP", [](ServerSession& s, const CallArgs& a) {
    a.check({"CONSUMER_GROUP"});
    requireAdminister(s);
    Schema& schema = PendingArea::of(s).schema();
    std::string name = objectName(a, 0, "CONSUMER_GROUP");
    refuseMandatory(findGroup(schema, name), name);
    schema.groups.erase(name);
  });
  registerProcedure(pkg, "SET_INITIAL_CONSUMER_GROUP", [](ServerSession& s, const CallArgs& a) {
    a.check({"USER", "CONSUMER_GROUP"});
    requireAdminister(s);
    privilegeCall(s, {PrivilegeCall::Initial, values::asciiUpperText(text(a.value(0, "USER"))),
                      objectName(a, 1, "CONSUMER_GROUP")});
  });
}

void registerPlans() {
  const char* pkg = "DBMS_RESOURCE_MANAGER";
  registerProcedure(pkg, "CREATE_PLAN", [](ServerSession& s, const CallArgs& a) {
    a.check({"PLAN", "COMMENT", "CPU_MTH", "ACTIVE_SESS_POOL_MTH", "PARALLEL_DEGREE_LIMIT_MTH", "QUEUEING_MTH"});
    requireAdminister(s);
    Schema& schema = PendingArea::of(s).schema();
    std::string name = objectName(a, 0, "PLAN");
    if (schema.groups.count(name) || schema.plans.count(name)) throw OraError(29357, "object " + name + " already exists");
    Row row{{"PLAN", Value::text(name)},
            {"COMMENTS", comment(a, 1, "COMMENT").value_or(Value())},
            {"STATUS", Value()},
            {"MANDATORY", Value::text("NO")}};
    for (size_t i = 0; i < std::size(kPlanMethods); ++i) {
      std::string method = methodValue(a, i + 2, kPlanMethods[i]);
      checkPlanMethod(kPlanColumns[i], method);
      row[kPlanColumns[i]] = Value::text(method.empty() ? kPlanDefaults[i] : method);
    }
    schema.plans[name] = std::move(row);
  });
  registerProcedure(pkg, "UPDATE_PLAN", [](ServerSession& s, const CallArgs& a) {
    a.check({"PLAN", "NEW_COMMENT", "NEW_CPU_MTH", "NEW_ACTIVE_SESS_POOL_MTH", "NEW_PARALLEL_DEGREE_LIMIT_MTH",
             "NEW_QUEUEING_MTH"});
    requireAdminister(s);
    Schema& schema = PendingArea::of(s).schema();
    std::string name = objectName(a, 0, "PLAN");
    Row& row = findPlan(schema, name);
    for (size_t i = 0; i < std::size(kPlanMethods); ++i) {
      std::string argument = std::string("NEW_") + kPlanMethods[i];
      std::string method = methodValue(a, i + 2, argument.c_str());
      checkPlanMethod(kPlanColumns[i], method);
      if (!method.empty()) row[kPlanColumns[i]] = Value::text(method);
    }
    if (auto c = comment(a, 1, "NEW_COMMENT")) row["COMMENTS"] = *c;
  });
  registerProcedure(pkg, "DELETE_PLAN_CASCADE", [](ServerSession& s, const CallArgs& a) {
    a.check({"PLAN"});
    requireAdminister(s);
    Schema& schema = PendingArea::of(s).schema();
    std::string name = objectName(a, 0, "PLAN");
    refuseMandatory(findPlan(schema, name), name);
    deletePlanCascade(schema, name);
  });
  registerProcedure(pkg, "DELETE_PLAN", [](ServerSession& s, const CallArgs& a) {
    a.check({"PLAN"});
    requireAdminister(s);
    Schema& schema = PendingArea::of(s).schema();
    std::string name = objectName(a, 0, "PLAN");
    refuseMandatory(findPlan(schema, name), name);
    schema.plans.erase(name);
    for (auto it = schema.directives.begin(); it != schema.directives.end();)
      it = it->second.at("PLAN").raw() == name ? schema.directives.erase(it) : std::next(it);
  });
}

// create_plan_directive's and update_plan_directive's formal parameters.
std::vector<const char*> directiveFormals(bool update) {
  static const std::vector<std::string> updated = [] {
    std::vector<std::string> n;
    for (const char* name : kDirectiveArgs) n.push_back(std::string("NEW_") + name);
    return n;
  }();
  std::vector<const char*> formals{"PLAN", "GROUP_OR_SUBPLAN"};
  if (update)
    for (const auto& name : updated) formals.push_back(name.c_str());
  else
    for (const char* name : kDirectiveArgs) formals.push_back(name);
  return formals;
}

// Position of an argument among the formals (positional calls).
size_t formalPosition(bool update, const std::string& name) {
  const auto formals = directiveFormals(update);
  for (size_t i = 0; i < formals.size(); ++i)
    if (name == formals[i]) return i;
  return formals.size();
}

void setSwitchSettings(Row& row, const CallArgs& a, bool update) {
  const std::string prefix = update ? "NEW_" : "";
  const std::string groupArg = prefix + "SWITCH_GROUP", estimateArg = prefix + "SWITCH_ESTIMATE";
  std::string group = values::asciiUpperText(text(a.value(formalPosition(update, groupArg), groupArg.c_str())));
  if (!group.empty()) row["SWITCH_GROUP"] = Value::text(group);
  if (const CallArg* e = a.find(formalPosition(update, estimateArg), estimateArg.c_str())) {
    if (!e->boolean && !e->value.isNull())
      throw OraError(6550, "line 1, column 7:\nPLS-00306: wrong number or types of arguments in call");
    if (e->boolean) row["SWITCH_ESTIMATE"] = Value::text(*e->boolean ? "TRUE" : "FALSE");
  }
}

void registerDirectives() {
  const char* pkg = "DBMS_RESOURCE_MANAGER";
  registerProcedure(pkg, "CREATE_PLAN_DIRECTIVE", [](ServerSession& s, const CallArgs& a) {
    a.check(directiveFormals(false));
    requireAdminister(s);
    Schema& schema = PendingArea::of(s).schema();
    std::string plan = objectName(a, 0, "PLAN");
    std::string target = objectName(a, 1, "GROUP_OR_SUBPLAN");
    findPlan(schema, plan);
    const std::string key = directiveKey(plan, target);
    if (schema.directives.count(key))
      throw OraError(29364, "plan directive " + plan + ", " + target + " already exists");
    Row row{{"PLAN", Value::text(plan)},
            {"GROUP_OR_SUBPLAN", Value::text(target)},
            {"TYPE", Value::text("CONSUMER_GROUP")},
            {"COMMENTS", comment(a, 2, "COMMENT").value_or(Value())},
            {"SWITCH_GROUP", Value()},
            {"SWITCH_ESTIMATE", Value::text("FALSE")},
            {"STATUS", Value()},
            {"MANDATORY", Value::text("NO")}};
    for (const char* column : kDirectiveNumbers) row[column] = isCpu(column) ? Value::integer(0) : Value();
    setDirectiveNumbers(row, a, false);
    setSwitchSettings(row, a, false);
    schema.directives[key] = std::move(row);
  });
  registerProcedure(pkg, "UPDATE_PLAN_DIRECTIVE", [](ServerSession& s, const CallArgs& a) {
    a.check(directiveFormals(true));
    requireAdminister(s);
    Schema& schema = PendingArea::of(s).schema();
    std::string plan = objectName(a, 0, "PLAN");
    std::string target = objectName(a, 1, "GROUP_OR_SUBPLAN");
    auto it = schema.directives.find(directiveKey(plan, target));
    if (it == schema.directives.end())
      throw OraError(29362, "plan directive " + plan + ", " + target + " does not exist");
    Row row = it->second;
    if (auto c = comment(a, 2, "NEW_COMMENT")) row["COMMENTS"] = *c;
    setDirectiveNumbers(row, a, true);
    setSwitchSettings(row, a, true);
    it->second = std::move(row);
  });
  registerProcedure(pkg, "DELETE_PLAN_DIRECTIVE", [](ServerSession& s, const CallArgs& a) {
    a.check({"PLAN", "GROUP_OR_SUBPLAN"});
    requireAdminister(s);
    Schema& schema = PendingArea::of(s).schema();
    std::string plan = objectName(a, 0, "PLAN");
    std::string target = objectName(a, 1, "GROUP_OR_SUBPLAN");
    if (!schema.directives.erase(directiveKey(plan, target)))
      throw OraError(29362, "plan directive " + plan + ", " + target + " does not exist");
  });
}

void registerPrivileges() {
  const char* pkg = "DBMS_RESOURCE_MANAGER_PRIVS";
  registerProcedure(pkg, "GRANT_SWITCH_CONSUMER_GROUP", [](ServerSession& s, const CallArgs& a) {
    a.check({"GRANTEE_NAME", "CONSUMER_GROUP", "GRANT_OPTION"});
    requireAdminister(s);
    std::string grantee = values::asciiUpperText(text(a.value(0, "GRANTEE_NAME")));
    if (grantee.empty()) throw OraError(1917, "user or role '' does not exist");
    privilegeCall(s, {PrivilegeCall::Grant, grantee, objectName(a, 1, "CONSUMER_GROUP"),
                      a.boolean(2, "GRANT_OPTION", false)});
  });
  registerProcedure(pkg, "REVOKE_SWITCH_CONSUMER_GROUP", [](ServerSession& s, const CallArgs& a) {
    a.check({"REVOKEE_NAME", "CONSUMER_GROUP"});
    requireAdminister(s);
    std::string grantee = values::asciiUpperText(text(a.value(0, "REVOKEE_NAME")));
    if (grantee.empty()) throw OraError(1917, "user or role '' does not exist");
    privilegeCall(s, {PrivilegeCall::Revoke, grantee, objectName(a, 1, "CONSUMER_GROUP")});
  });
}

}  // namespace

void registerResourceManager() {
  registerPendingArea();
  registerGroups();
  registerPlans();
  registerDirectives();
  registerPrivileges();
}

// The groups and plans every database has, as CREATE DATABASE leaves them.
void createResourceManagerObjects(sqlite3* db) {
  Catalog c(db);
  struct Group {
    const char* name;
    const char* mandatory;
    const char* comment;
  };
  for (const Group& g : {Group{"OTHER_GROUPS", "YES", "consumer group for users not included in any group in the active top-plan"},
                         Group{"DEFAULT_CONSUMER_GROUP", "YES", "consumer group for users not assigned to any group"},
                         Group{"SYS_GROUP", "NO", "Group of system sessions"},
                         Group{"LOW_GROUP", "NO", "Group of low priority sessions"}}) {
    if (c.findObject("SYS", g.name, objectNamespace("CONSUMER GROUP"))) continue;
    c.createObject("SYS", g.name, "CONSUMER GROUP");
    writeRow(db, "dd_rsrc_group",
             {{"CONSUMER_GROUP", Value::text(g.name)}, {"CPU_METHOD", Value::text("ROUND-ROBIN")},
              {"COMMENTS", Value::text(g.comment)}, {"STATUS", Value()}, {"MANDATORY", Value::text(g.mandatory)}});
  }
  struct Plan {
    const char* name;
    const char* mandatory;
    const char* comment;
  };
  for (const Plan& p : {Plan{"SYSTEM_PLAN", "NO", "Plan to give system sessions priority"},
                        Plan{"INTERNAL_PLAN", "YES", "Internally-used plan for disabling the resource manager"}}) {
    if (c.findObject("SYS", p.name, objectNamespace("RESOURCE PLAN"))) continue;
    c.createObject("SYS", p.name, "RESOURCE PLAN");
    Row row{{"PLAN", Value::text(p.name)}, {"COMMENTS", Value::text(p.comment)}, {"STATUS", Value()},
            {"MANDATORY", Value::text(p.mandatory)}};
    for (size_t i = 0; i < std::size(kPlanColumns); ++i) row[kPlanColumns[i]] = Value::text(kPlanDefaults[i]);
    writeRow(db, "dd_rsrc_plan", row);
  }
  struct Directive {
    const char* plan;
    const char* group;
    int level;
    const char* comment;
  };
  for (const Directive& d : {Directive{"SYSTEM_PLAN", "SYS_GROUP", 1, "Directive for system operations"},
                             Directive{"SYSTEM_PLAN", "OTHER_GROUPS", 2, "Directive for all other operations"},
                             Directive{"SYSTEM_PLAN", "LOW_GROUP", 3, "Directive for low priority operations"},
                             Directive{"INTERNAL_PLAN", "OTHER_GROUPS", 0, ""}}) {
    if (exists(db, "SELECT 1 FROM dd_rsrc_directive WHERE plan = ?1 AND group_or_subplan = ?2", {d.plan, d.group}))
      continue;
    Row row{{"PLAN", Value::text(d.plan)},
            {"GROUP_OR_SUBPLAN", Value::text(d.group)},
            {"TYPE", Value::text("CONSUMER_GROUP")},
            {"COMMENTS", *d.comment ? Value::text(d.comment) : Value()},
            {"SWITCH_GROUP", Value()},
            {"SWITCH_ESTIMATE", Value::text("FALSE")},
            {"STATUS", Value()},
            {"MANDATORY", Value::text(d.level == 0 ? "YES" : "NO")}};
    for (const char* column : kDirectiveNumbers) row[column] = isCpu(column) ? Value::integer(0) : Value();
    if (d.level > 0) row["CPU_P" + std::to_string(d.level)] = Value::integer(100);
    writeRow(db, "dd_rsrc_directive", row);
  }
  // the switch privileges every database starts with; PUBLIC's own group is its initial one
  struct Grant {
    const char* grantee;
    const char* group;
    const char* option;
  };
  for (const Grant& g : {Grant{"PUBLIC", "DEFAULT_CONSUMER_GROUP", "YES"}, Grant{"PUBLIC", "LOW_GROUP", "NO"},
                         Grant{"SYSTEM", "SYS_GROUP", "NO"}})
    deleteWhere(db, "INSERT OR IGNORE INTO dd_tab_priv (grantee, owner, table_name, grantor, privilege, grantable) "
                "VALUES (?1, 'SYS', ?2, 'SYS', 'EXECUTE', ?3)", {g.grantee, g.group, g.option});
  for (const char* user : {"SYS", "SYSTEM", "PUBLIC"})
    writeRow(db, "dd_rsrc_initial", {{"USERNAME", Value::text(user)},
                                     {"CONSUMER_GROUP", Value::text(*user == 'P' ? "DEFAULT_CONSUMER_GROUP" : "SYS_GROUP")}});
}

}  // namespace tarvik::server::packages

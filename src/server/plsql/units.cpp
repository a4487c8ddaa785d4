#include <set>

#include "server/ddl/statements.h"
#include "server/ddl/view_query.h"
#include "server/engine/hooks.h"
#include "server/engine/sqlite_util.h"
#include "server/plsql/checks.h"
#include "server/plsql/frontend.h"
#include "server/plsql/units.h"
#include "server/session/server_session.h"
#include "server/sql/parser.h"
#include "server/sql/translator.h"

// Stored PL/SQL units: CREATE [OR REPLACE] PROCEDURE/FUNCTION/PACKAGE
// [BODY]/TRIGGER/TYPE [BODY] and ALTER ... COMPILE. A unit that does not
// compile is still created, INVALID, with its errors in ALL_ERRORS.

namespace tarvik::server::ddl {

namespace {

std::string anyPrivilegeFor(const std::string& type, bool create) {
  if (type == "TRIGGER") return create ? "CREATE ANY TRIGGER" : "ALTER ANY TRIGGER";
  if (type.rfind("TYPE", 0) == 0) return create ? "CREATE ANY TYPE" : "ALTER ANY TYPE";
  return create ? "CREATE ANY PROCEDURE" : "ALTER ANY PROCEDURE";
}

std::string ownPrivilegeFor(const std::string& type) {
  if (type == "TRIGGER") return "CREATE TRIGGER";
  if (type.rfind("TYPE", 0) == 0) return "CREATE TYPE";
  return "CREATE PROCEDURE";
}

}  // namespace

void writeArguments(sqlite3* db, const std::string& owner, const std::string& unitName, int64_t objectId,
                    const std::string& type, const std::vector<plsql::Subprogram>& subs) {
  bool package = type == "PACKAGE";
  if (package)
  {
    Stmt p(db, "INSERT INTO dd_procedure (owner, object_name, procedure_name, object_id, subprogram_id, overload, "
               "object_type) VALUES (?1, ?2, NULL, ?3, 0, NULL, 'PACKAGE')");
    p.bind(1, owner).bind(2, unitName).bind(3, objectId);
    p.run();
  }
  std::map<std::string, int> counts, seen;
  for (const auto& s : subs) counts[s.name]++;
  int subId = 1;
  for (const auto& s : subs) {
    std::string overload = counts[s.name] > 1 ? std::to_string(++seen[s.name]) : "";
    Stmt p(db, "INSERT INTO dd_procedure (owner, object_name, procedure_name, object_id, subprogram_id, overload, "
                 "object_type) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    p.bind(1, owner).bind(2, unitName);
    if (package) p.bind(3, s.name); else p.bindNull(3);
    p.bind(4, objectId).bind(5, package ? subId : 1);
    if (overload.empty()) p.bindNull(6); else p.bind(6, overload);
    p.bind(7, type);
    p.run();
    auto arg = [&](const plsql::Argument* a, int position, int sequence) {
      Stmt st(db, "INSERT INTO dd_argument (owner, object_name, package_name, object_id, overload, subprogram_id, "
                    "argument_name, position, sequence, data_level, data_type, defaulted, default_value, in_out, "
                    "type_name, pls_type) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 0, ?10, ?11, ?12, ?13, ?14, ?15)");
      st.bind(1, owner).bind(2, package ? s.name : unitName);
      if (package) st.bind(3, unitName); else st.bindNull(3);
      st.bind(4, objectId);
      if (overload.empty()) st.bindNull(5); else st.bind(5, overload);
      st.bind(6, package ? subId : 1);
      if (!a || position == 0 || a->name.empty()) st.bindNull(7); else st.bind(7, a->name);
      st.bind(8, position).bind(9, sequence);
      if (!a || a->dataType.empty()) st.bindNull(10); else st.bind(10, a->dataType);
      st.bind(11, a && a->defaulted ? "Y" : "N");
      if (a && a->defaulted) st.bind(12, a->defaultText); else st.bindNull(12);
      st.bind(13, a ? a->inOut : "IN");
      if (!a || a->typeName.empty()) st.bindNull(14); else st.bind(14, a->typeName);
      if (!a || a->plsType.empty()) st.bindNull(15); else st.bind(15, a->plsType);
      st.run();
    };
    int seq = 1;
    if (s.isFunction) arg(&s.result, 0, seq++);
    if (s.args.empty() && !s.isFunction) arg(nullptr, 1, seq++);
    int pos = 1;
    for (const auto& a : s.args) arg(&a, pos++, seq++);
    ++subId;
  }
}


// Compiles the stored source of a unit: errors, status, arguments, dependencies.
void compileUnit(Context& c, const ObjectInfo& obj, const std::string& source, const plsql::UnitInfo& info) {
  const std::string id = std::to_string(obj.id);
  exec(c, "DELETE FROM dd_error WHERE owner = ?1 AND name = ?2 AND type = ?3", {obj.owner, obj.name, obj.type});
  exec(c, "DELETE FROM dd_procedure WHERE object_id = ?1", {id});
  exec(c, "DELETE FROM dd_argument WHERE object_id = ?1", {id});
  exec(c, "DELETE FROM dd_dependency WHERE owner = ?1 AND name = ?2 AND type = ?3", {obj.owner, obj.name, obj.type});
  std::vector<plsql::CompileError> errors = info.errors;
  std::vector<ObjectInfo> uses;
  if (errors.empty()) errors = plsql::checkUnit(c.session, obj.owner, obj.type, source, &uses);
  if ((obj.type == "PACKAGE BODY" || obj.type == "TYPE BODY")) {
    std::string spec = obj.type == "PACKAGE BODY" ? "PACKAGE" : "TYPE";
    bool found = false;
    for (const auto& o : c.catalog.findObjects(obj.owner, obj.name)) found = found || o.type == spec;
    if (!found)
      errors.insert(errors.begin(), {1, 14, "PLS-00201: identifier '" + obj.name + "' must be declared", 201});
    else
      c.addDependency(obj.owner, obj.name, obj.type, obj.owner, obj.name, spec);
  }
  if (obj.type == "TRIGGER" && !info.trigger.table.empty()) {
    std::string tOwner = info.trigger.table.size() > 1 ? info.trigger.table[0] : obj.owner;
    c.addDependency(obj.owner, obj.name, obj.type, tOwner, info.trigger.table.back(), "TABLE");
  }
  std::set<std::string> seen;
  // every unit is compiled against the package that defines the language
  if (!(obj.owner == "SYS" && obj.name == "STANDARD") && c.catalog.findObject("SYS", "STANDARD")) {
    c.addDependency(obj.owner, obj.name, obj.type, "SYS", "STANDARD", "PACKAGE");
    seen.insert("SYS.STANDARD");
  }
  for (const auto& ref : info.references) {
    auto target = c.catalog.findObject(ref[0], ref[1]);
    if (!target || target->id == obj.id || target->type == "PACKAGE BODY") continue;
    if (!seen.insert(ref[0] + "." + ref[1]).second) continue;
    c.addDependency(obj.owner, obj.name, obj.type, target->owner, target->name, target->type);
  }
  // what the compiler resolved: called units, the objects the unit's SQL names
  for (const auto& u : uses) {
    if (u.id == obj.id || u.type == "PACKAGE BODY") continue;
    if (!seen.insert(u.owner + "." + u.name).second) continue;
    c.addDependency(obj.owner, obj.name, obj.type, u.owner, u.name, u.type);
  }
  int seq = 1;
  for (const auto& e : errors)
    exec(c, "INSERT INTO dd_error (owner, name, type, sequence, line, position, text, message_number) VALUES "
            "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
         {obj.owner, obj.name, obj.type, std::to_string(seq++), std::to_string(e.line), std::to_string(e.position),
          e.text, std::to_string(e.number)});
  c.catalog.setStatus(obj.id, errors.empty() ? "VALID" : "INVALID");
  exec(c, "INSERT INTO dd_compile (obj_id, compiles) VALUES (?1, 1) ON CONFLICT (obj_id) DO UPDATE SET "
          "compiles = compiles + 1", {id});
  if (obj.type == "PROCEDURE" || obj.type == "FUNCTION" || obj.type == "PACKAGE")
    writeArguments(c.db, obj.owner, obj.name, obj.id, obj.type, info.subprograms);
}

namespace {

void writeSource(Context& c, const std::string& owner, const std::string& name, const std::string& type,
                 const std::string& source) {
  exec(c, "DELETE FROM dd_source WHERE owner = ?1 AND name = ?2 AND type = ?3", {owner, name, type});
  int line = 1;
  for (const auto& text : plsql::sourceLines(source)) {
    Stmt st(c.db, "INSERT INTO dd_source (owner, name, type, line, text) VALUES (?1, ?2, ?3, ?4, ?5)");
    st.bind(1, owner).bind(2, name).bind(3, type).bind(4, line++).bind(5, text);
    st.run();
  }
}

void writeTrigger(Context& c, const ObjectInfo& obj, const plsql::UnitInfo& info, bool keepStatus) {
  const auto& t = info.trigger;
  std::string type = t.timing + (t.forEachRow ? " EACH ROW" : " STATEMENT");
  if (t.timing == "INSTEAD OF") type = "INSTEAD OF";
  std::string tOwner = t.table.size() > 1 ? t.table[0] : obj.owner;
  std::string tName = t.table.empty() ? "" : t.table.back();
  std::string status = "ENABLED";
  if (keepStatus) {
    Stmt st(c.db, "SELECT status FROM dd_trigger WHERE obj_id = ?1");
    st.bind(1, obj.id);
    if (st.step()) status = st.getText(0);
  }
  exec(c, "DELETE FROM dd_trigger WHERE obj_id = ?1", {std::to_string(obj.id)});
  Stmt st(c.db, "INSERT INTO dd_trigger (obj_id, owner, trigger_name, trigger_type, triggering_event, table_owner, "
                "base_object_type, table_name, column_name, referencing_names, when_clause, status, description, "
                "trigger_body) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?13, ?7, NULL, ?8, ?9, ?10, ?11, ?12)");
  st.bind(1, obj.id).bind(2, obj.owner).bind(3, obj.name).bind(4, type).bind(5, t.event).bind(6, tOwner).bind(7, tName);
  auto base = c.catalog.findObject(tOwner, tName);
  st.bind(13, base && base->type == "VIEW" ? "VIEW" : "TABLE");
  st.bind(8, t.referencing);
  if (t.when.empty()) st.bindNull(9); else st.bind(9, t.when);
  st.bind(10, status).bind(11, t.description).bind(12, plsql::normalizedSource(t.body));
  st.run();
}

}  // namespace

void execute(Context& c, const CreateStoredUnit& s) {
  std::string source = plsql::normalizedSource(s.source);
  plsql::UnitInfo info = plsql::analyze(source);
  if (info.name.empty()) throw OraError(6550, "line 1, column 1:\nPLS-00103: Encountered the symbol \"end-of-file\"");
  std::string owner = info.name.size() > 1 ? info.name[0] : c.schema;
  std::string name = info.name.back();
  const std::string& type = info.type;
  c.requireFor(owner, ownPrivilegeFor(type), anyPrivilegeFor(type, true));
  if (!c.catalog.findUser(owner)) throw OraError(1918, "user '" + owner + "' does not exist");
  if (type == "TRIGGER") {
    if (info.trigger.table.empty()) throw OraError(4089, "cannot create triggers on objects owned by SYS");
    std::string tOwner = info.trigger.table.size() > 1 ? info.trigger.table[0] : owner;
    auto table = c.catalog.findObject(tOwner, info.trigger.table.back());
    if (!table || (table->type != "TABLE" && table->type != "VIEW")) throw OraError(942, "table or view does not exist");
    // a trigger on another user's table runs with its owner's rights on that table's rows
    if (tOwner != c.user && !c.has("CREATE ANY TRIGGER")) {
      checkAccess(c.session, *table, Access::Select);
      throw OraError(1031, "insufficient privileges");
    }
    info.trigger.table = {tOwner, table->name};
  }
  std::optional<ObjectInfo> old;
  for (const auto& x : c.catalog.findObjects(owner, name))
    if (x.subname.empty() && objectNamespace(x.type) == objectNamespace(type)) old = x;
  if (old && type == "TRIGGER") {
    if (!s.options.orReplace) throw OraError(4081, "trigger '" + name + "' already exists");
    auto on = texts(c, "SELECT table_owner || '.' || table_name FROM dd_trigger WHERE owner = ?1 AND trigger_name = ?2",
                    {owner, name});
    if (!on.empty() && !on[0].empty() && on[0] != info.trigger.table[0] + "." + info.trigger.table[1])
      throw OraError(4095, "trigger '" + name + "' already exists on another table, cannot replace it");
  }
  if (old && (!s.options.orReplace || old->type != type)) throw OraError(955, "name is already used by an existing object");

  Atomic txn(c.db);
  int64_t id;
  if (old) {
    id = old->id;
    c.touch(id);
    c.invalidateDependants(owner, name);
  } else {
    id = c.catalog.createObject(owner, name, type);
  }
  auto obj = c.catalog.findObjectById(id);
  writeSource(c, owner, name, type, source);
  if (type == "TRIGGER") writeTrigger(c, *obj, info, old.has_value());
  compileUnit(c, *obj, source, info);
  txn.commit();
}

namespace {

// ALTER TRIGGER ... ENABLE/DISABLE
void enableTrigger(Context& c, const QualifiedName& q, bool enable) {
  if (!exists(c, "SELECT 1 FROM dd_trigger WHERE owner = ?1 AND trigger_name = ?2", {q.owner, q.name}))
    throw OraError(4080, "trigger '" + q.name + "' does not exist");
  c.requireFor(q.owner, "", "ALTER ANY TRIGGER");
  Atomic txn(c.db);
  exec(c, "UPDATE dd_trigger SET status = ?1 WHERE owner = ?2 AND trigger_name = ?3",
       {enable ? "ENABLED" : "DISABLED", q.owner, q.name});
  txn.commit();
}

}  // namespace

void execute(Context& c, const AlterCompile& s) {
  const QualifiedName& q = s.object;
  const std::string& type = s.type;
  const std::string& targetType = s.targetType;
  if (s.enableTrigger) return enableTrigger(c, q, *s.enableTrigger);
  std::optional<ObjectInfo> obj;
  for (const auto& x : c.catalog.findObjects(q.owner, q.name))
    if (x.type == type) obj = x;
  const OraError missing = type == "VIEW" ? OraError(942, "table or view does not exist")
                                          : OraError(4043, "object " + q.name + " does not exist");
  if (!obj) throw missing;
  c.requireOn(q.owner, q.name, type, anyPrivilegeFor(type, false), missing);
  Atomic txn(c.db);
  std::vector<std::string> types{type};
  if (targetType != type) types = {targetType};
  else if (type == "PACKAGE" || type == "TYPE") types.push_back(type + " BODY");
  for (const auto& t : types) {
    std::optional<ObjectInfo> unit;
    for (const auto& x : c.catalog.findObjects(q.owner, q.name))
      if (x.type == t) unit = x;
    if (!unit) continue;
    if (t == "VIEW") {
      compileView(c, *unit);
      c.touch(unit->id);
      continue;
    }
    std::string source;
    Stmt st(c.db, "SELECT text FROM dd_source WHERE owner = ?1 AND name = ?2 AND type = ?3 ORDER BY line");
    st.bind(1, q.owner).bind(2, q.name).bind(3, t);
    while (st.step()) source += st.getText(0);
    plsql::UnitInfo info = plsql::analyze(source);
    compileUnit(c, *unit, source, info);
    c.touch(unit->id);
  }
  txn.commit();
}

}  // namespace tarvik::server::ddl

namespace tarvik::server::plsql {

void recompileOnUse(ServerSession& s, const ObjectInfo& unit) {
  ddl::Context c(s);
  std::string source;
  {
    Stmt st(c.db, "SELECT text FROM dd_source WHERE owner = ?1 AND name = ?2 AND type = ?3 ORDER BY line");
    st.bind(1, unit.owner).bind(2, unit.name).bind(3, unit.type);
    while (st.step()) source += st.getText(0);
  }
  ddl::Atomic txn(c.db);
  ddl::compileUnit(c, unit, source, analyze(source));
  c.touch(unit.id);
  txn.commit();
}

}  // namespace tarvik::server::plsql

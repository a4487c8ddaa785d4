// DROP VIEW, SEQUENCE, SYNONYM and the stored units (a package or type
// takes its body along); their grants and comments go with them.

#include "server/ddl/statements.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

namespace {

OraError notFoundError(const DropObject& s) {
  if (s.type == "SEQUENCE") return OraError(2289, "sequence does not exist");
  if (s.type == "SYNONYM") return OraError(1434, "private synonym to be dropped does not exist");
  if (s.type == "VIEW") return OraError(942, "table or view does not exist");
  return OraError(4043, "object " + s.object.name + " does not exist");
}

[[noreturn]] void notFound(const DropObject& s) { throw notFoundError(s); }

std::string dropAnyPrivilege(const std::string& type) {
  if (type == "VIEW") return "DROP ANY VIEW";
  if (type == "SEQUENCE") return "DROP ANY SEQUENCE";
  if (type == "SYNONYM") return "DROP ANY SYNONYM";
  if (type == "TYPE" || type == "TYPE BODY") return "DROP ANY TYPE";
  if (type == "TRIGGER") return "DROP ANY TRIGGER";
  return "DROP ANY PROCEDURE";
}

void dropOne(Context& c, const ObjectInfo& o) {
  if (o.type == "VIEW" && !o.store.empty()) execSql(c.db, "DROP VIEW IF EXISTS " + quoteIdent(o.store));
  c.catalog.dropObject(o.id);
  for (const char* sql : {"DELETE FROM dd_source WHERE owner = ?1 AND name = ?2 AND type = ?3",
                          "DELETE FROM dd_error WHERE owner = ?1 AND name = ?2 AND type = ?3",
                          "DELETE FROM dd_dependency WHERE owner = ?1 AND name = ?2 AND type = ?3"})
    exec(c, sql, {o.owner, o.name, o.type});
  const std::string id = std::to_string(o.id);
  exec(c, "DELETE FROM dd_procedure WHERE object_id = ?1", {id});
  exec(c, "DELETE FROM dd_argument WHERE object_id = ?1", {id});
  if (o.type == "VIEW") exec(c, "DELETE FROM dd_view WHERE obj_id = ?1", {id});
  if (o.type == "TRIGGER") exec(c, "DELETE FROM dd_trigger WHERE obj_id = ?1", {id});
}

}  // namespace

std::unique_ptr<DropObject> parseDropObject(DdlParser& p, const std::string& type) {
  auto s = std::make_unique<DropObject>();
  s->type = type;
  s->object = p.name(type == "SEQUENCE" ? "sequence" : "table");
  p.acceptWord("FORCE");
  if (type == "VIEW" && p.acceptWord("CASCADE")) p.expectWord("CONSTRAINTS");
  p.end();
  return s;
}

void execute(Context& c, const DropObject& s) {
  const QualifiedName& q = s.object;
  std::optional<ObjectInfo> obj;
  for (const auto& o : c.catalog.findObjects(q.owner, q.name))
    if (o.type == s.type && o.subname.empty()) obj = o;
  if (!obj) notFound(s);
  if (s.type == "SYNONYM" || s.type == "TRIGGER") c.requireFor(q.owner, "", dropAnyPrivilege(s.type));
  else c.requireOn(q.owner, q.name, s.type, dropAnyPrivilege(s.type), notFoundError(s));
  // a queue table's view goes with the queue table only
  if (s.type == "VIEW" && q.name.rfind("AQ$", 0) == 0 &&
      exists(c, "SELECT 1 FROM dd_queue_table WHERE owner = ?1 AND queue_table = ?2", {q.owner, q.name.substr(3)}))
    throw OraError(24005, "Inappropriate utilities used to perform DDL on AQ table " + q.owner + "." + q.name);
  Atomic txn(c.db);
  c.invalidateDependants(q.owner, q.name);
  dropOne(c, *obj);
  if (s.type == "PACKAGE" || s.type == "TYPE")
    for (const auto& o : c.catalog.findObjects(q.owner, q.name))
      if (o.type == s.type + " BODY") dropOne(c, o);
  if (s.type != "PACKAGE BODY" && s.type != "TYPE BODY" && s.type != "TRIGGER") {
    exec(c, "DELETE FROM dd_tab_priv WHERE owner = ?1 AND table_name = ?2", {q.owner, q.name});
    exec(c, "DELETE FROM dd_comment WHERE owner = ?1 AND table_name = ?2", {q.owner, q.name});
  }
  txn.commit();
}

}  // namespace tarvik::server::ddl

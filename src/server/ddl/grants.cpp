#include "server/ddl/grants.h"

#include <set>

#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"

namespace tarvik::server::ddl {

std::string privilegeWords(DdlParser& p) {
  std::string out;
  for (;;) {
    const auto& t = p.p.peek();
    if (!t.isName() || t.isOp(",")) break;
    if (t.kind == sql::TokenKind::Ident && (t.text == "TO" || t.text == "FROM")) break;
    if (t.isIdent("ON") && !(out.empty() && p.peekWord("COMMIT", 1))) break;
    out += (out.empty() ? "" : " ") + (t.kind == sql::TokenKind::QuotedIdent ? t.text : upper(t.text));
    p.p.next();
  }
  if (out.empty()) p.fail(990, "missing or invalid privilege");
  if (out == "ALL PRIVILEGES") out = "ALL";
  return out;
}

std::vector<std::string> granteeList(DdlParser& p) {
  std::vector<std::string> out;
  do {
    out.push_back(p.anyWord());
  } while (p.p.acceptOp(","));
  return out;
}

std::vector<std::string> grantObjectName(DdlParser& p, bool directory) {
  if (directory) return {p.p.parseName()};
  return p.p.parseQualifiedName();
}

ObjectTarget grantObject(Context& c, const std::vector<std::string>& name, bool directory) {
  if (directory) {
    if (!exists(c, "SELECT 1 FROM dd_directory WHERE directory_name = ?1", {name[0]}))
      throw OraError(942, "table or view does not exist");
    return {"SYS", name[0], "DIRECTORY"};
  }
  std::optional<ObjectInfo> obj = c.session.resolveObject(name, false);
  // scheduler objects and queues live in namespaces of their own; classes and windows belong to SYS
  for (const char* kind : {"JOB", "QUEUE"})
    if (!obj && name.size() <= 2)
      obj = c.catalog.findObject(name.size() == 2 ? name[0] : c.schema, name.back(), objectNamespace(kind));
  if (!obj && name.size() == 1) obj = c.catalog.findObject("SYS", name[0], objectNamespace("JOB"));
  if (!obj) throw OraError(942, "table or view does not exist");
  if (obj->type == "DATABASE LINK" || obj->type == "CONTEXT") throw OraError(2224, "EXECUTE privilege not allowed for tables");
  return {obj->owner, obj->name, obj->type};
}

void checkGrantees(Context& c, const std::vector<std::string>& grantees) {
  for (const auto& g : grantees)
    if (g != "PUBLIC" && !c.catalog.findUser(g)) throw OraError(1917, "user or role '" + g + "' does not exist");
}

const std::vector<std::string>& privilegesFor(const std::string& type) {
  static const std::vector<std::string> table = {"ALTER", "DELETE", "INDEX", "INSERT", "SELECT", "UPDATE",
                                                 "REFERENCES", "ON COMMIT REFRESH", "QUERY REWRITE", "DEBUG",
                                                 "FLASHBACK"};
  static const std::vector<std::string> view = {"DELETE", "INSERT", "SELECT", "UPDATE", "REFERENCES", "UNDER",
                                                "MERGE VIEW", "ON COMMIT REFRESH", "QUERY REWRITE", "DEBUG",
                                                "FLASHBACK"};
  static const std::vector<std::string> sequence = {"ALTER", "SELECT"};
  static const std::vector<std::string> unit = {"EXECUTE", "DEBUG"};
  static const std::vector<std::string> type_ = {"EXECUTE", "DEBUG", "UNDER"};
  static const std::vector<std::string> directory = {"READ", "WRITE"};
  static const std::vector<std::string> job = {"ALTER"};
  static const std::vector<std::string> program = {"ALTER", "EXECUTE"};
  static const std::vector<std::string> jobClass = {"EXECUTE"};
  static const std::vector<std::string> queue = {"ENQUEUE", "DEQUEUE"};
  static const std::vector<std::string> none;
  if (type == "TABLE" || type == "MATERIALIZED VIEW") return table;
  if (type == "VIEW") return view;
  if (type == "SEQUENCE") return sequence;
  if (type == "PROCEDURE" || type == "FUNCTION" || type == "PACKAGE" || type == "LIBRARY") return unit;
  if (type == "TYPE") return type_;
  if (type == "DIRECTORY") return directory;
  if (type == "JOB" || type == "SCHEDULE") return job;
  if (type == "PROGRAM") return program;
  if (type == "JOB CLASS") return jobClass;
  if (type == "QUEUE") return queue;
  return none;
}

bool isSystemPrivilege(Context& c, const std::string& name) {
  return exists(c, "SELECT 1 FROM dd_system_privilege WHERE name = ?1", {name});
}

}  // namespace tarvik::server::ddl

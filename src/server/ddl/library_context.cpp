// CREATE [OR REPLACE] LIBRARY and DROP LIBRARY; CREATE [OR REPLACE]
// CONTEXT and DROP CONTEXT (contexts belong to SYS, like directories).

#include "server/ddl/statements.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

std::unique_ptr<CreateLibrary> parseCreateLibrary(DdlParser& p, const CreateOptions& o) {
  auto s = std::make_unique<CreateLibrary>();
  s->orReplace = o.orReplace;
  s->name = p.name("library");
  if (!p.acceptWord("AS") && !p.acceptWord("IS")) p.fail(905, "missing keyword");
  s->file = p.stringLiteral();
  if (p.acceptWord("AGENT")) p.stringLiteral();
  p.end();
  return s;
}

void execute(Context& c, const CreateLibrary& s) {
  c.requireFor(s.name.owner, "CREATE LIBRARY", "CREATE ANY LIBRARY");
  if (!c.catalog.findUser(s.name.owner)) throw OraError(1918, "user '" + s.name.owner + "' does not exist");
  Atomic txn(c.db);
  auto old = c.catalog.findObject(s.name.owner, s.name.name);
  if (old && (old->type != "LIBRARY" || !s.orReplace))
    throw OraError(955, "name is already used by an existing object");
  exec(c, "INSERT INTO dd_library (owner, library_name, file_spec) VALUES (?1, ?2, ?3) ON CONFLICT (owner, "
          "library_name) DO UPDATE SET file_spec = excluded.file_spec",
       {s.name.owner, s.name.name, s.file});
  if (old) {
    c.touch(old->id);
    c.invalidateDependants(s.name.owner, s.name.name);
  } else {
    c.catalog.createObject(s.name.owner, s.name.name, "LIBRARY");
  }
  txn.commit();
}

std::unique_ptr<DropLibrary> parseDropLibrary(DdlParser& p) {
  auto s = std::make_unique<DropLibrary>();
  s->name = p.name("library");
  p.end();
  return s;
}

void execute(Context& c, const DropLibrary& s) {
  c.requireFor(s.name.owner, "", "DROP ANY LIBRARY");
  auto obj = c.catalog.findObject(s.name.owner, s.name.name);
  if (!obj || obj->type != "LIBRARY")
    throw OraError(4043, "object " + s.name.name + " does not exist");
  Atomic txn(c.db);
  c.catalog.dropObject(obj->id);
  exec(c, "DELETE FROM dd_library WHERE owner = ?1 AND library_name = ?2", {s.name.owner, s.name.name});
  exec(c, "DELETE FROM dd_tab_priv WHERE owner = ?1 AND table_name = ?2", {s.name.owner, s.name.name});
  c.invalidateDependants(s.name.owner, s.name.name);
  txn.commit();
  security::invalidatePrivileges();
}

std::unique_ptr<CreateContext> parseCreateContext(DdlParser& p, const CreateOptions& o) {
  auto s = std::make_unique<CreateContext>();
  s->orReplace = o.orReplace;
  s->name = p.p.parseName();
  p.expectWord("USING");
  s->package = p.name("package");
  if (p.acceptWord("ACCESSED")) {
    p.expectWord("GLOBALLY");
    s->type = "ACCESSED GLOBALLY";
  } else if (p.acceptWord("INITIALIZED")) {
    if (p.acceptWord("EXTERNALLY")) s->type = "INITIALIZED EXTERNALLY";
    else {
      p.expectWord("GLOBALLY");
      s->type = "INITIALIZED GLOBALLY";
    }
  }
  p.end();
  return s;
}

void execute(Context& c, const CreateContext& s) {
  c.require("CREATE ANY CONTEXT");
  Atomic txn(c.db);
  bool existed = exists(c, "SELECT 1 FROM dd_context WHERE namespace = ?1", {s.name});
  if (existed && !s.orReplace) throw OraError(955, "name is already used by an existing object");
  exec(c, "INSERT INTO dd_context (namespace, schema, package, type) VALUES (?1, ?2, ?3, ?4) ON CONFLICT "
          "(namespace) DO UPDATE SET schema = excluded.schema, package = excluded.package, type = excluded.type",
       {s.name, s.package.owner, s.package.name, s.type});
  if (!existed) c.catalog.createObject("SYS", s.name, "CONTEXT");
  else if (auto obj = c.catalog.findObject("SYS", s.name, objectNamespace("CONTEXT"))) c.touch(obj->id);
  txn.commit();
}

std::unique_ptr<DropContext> parseDropContext(DdlParser& p) {
  auto s = std::make_unique<DropContext>();
  s->name = p.p.parseName();
  p.end();
  return s;
}

void execute(Context& c, const DropContext& s) {
  c.require("DROP ANY CONTEXT");
  auto obj = c.catalog.findObject("SYS", s.name, objectNamespace("CONTEXT"));
  if (!obj) throw OraError(4043, "object " + s.name + " does not exist");
  Atomic txn(c.db);
  c.catalog.dropObject(obj->id);
  exec(c, "DELETE FROM dd_context WHERE namespace = ?1", {s.name});
  txn.commit();
}

}  // namespace tarvik::server::ddl

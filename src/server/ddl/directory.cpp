// CREATE [OR REPLACE] DIRECTORY and DROP DIRECTORY: SYS owns directories.

#include "server/ddl/statements.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

std::unique_ptr<CreateDirectory> parseCreateDirectory(DdlParser& p, const CreateOptions& o) {
  auto s = std::make_unique<CreateDirectory>();
  s->orReplace = o.orReplace;
  s->name = p.p.parseName();
  p.expectWord("AS");
  s->path = p.stringLiteral();
  p.end();
  return s;
}

void execute(Context& c, const CreateDirectory& s) {
  c.require("CREATE ANY DIRECTORY");
  Atomic txn(c.db);
  bool existed = exists(c, "SELECT 1 FROM dd_directory WHERE directory_name = ?1", {s.name});
  if (existed && !s.orReplace) throw OraError(955, "name is already used by an existing object");
  exec(c, "INSERT INTO dd_directory VALUES (?1, ?2) ON CONFLICT (directory_name) DO UPDATE SET "
          "directory_path = excluded.directory_path", {s.name, s.path});
  if (!existed) {
    c.catalog.createObject("SYS", s.name, "DIRECTORY");
    // The creator may read and write it, as Oracle grants.
    if (c.user != "SYS")
      for (const char* priv : {"READ", "WRITE"})
        exec(c, "INSERT OR IGNORE INTO dd_tab_priv (grantee, owner, table_name, grantor, privilege, grantable) "
                "VALUES (?1, 'SYS', ?2, 'SYS', ?3, 'YES')", {c.user, s.name, priv});
  }
  txn.commit();
  security::invalidatePrivileges();
}

std::unique_ptr<DropDirectory> parseDropDirectory(DdlParser& p) {
  auto s = std::make_unique<DropDirectory>();
  s->name = p.p.parseName();
  p.end();
  return s;
}

void execute(Context& c, const DropDirectory& s) {
  c.require("DROP ANY DIRECTORY");
  auto obj = c.catalog.findObject("SYS", s.name, objectNamespace("DIRECTORY"));
  if (!obj) throw OraError(4043, "object " + s.name + " does not exist");
  Atomic txn(c.db);
  c.catalog.dropObject(obj->id);
  exec(c, "DELETE FROM dd_directory WHERE directory_name = ?1", {s.name});
  exec(c, "DELETE FROM dd_tab_priv WHERE owner = 'SYS' AND table_name = ?1", {s.name});
  txn.commit();
}

}  // namespace tarvik::server::ddl

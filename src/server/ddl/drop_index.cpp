// DROP INDEX, with its partitions; not one that enforces a key.

#include "server/ddl/statements.h"
#include "server/ddl/table_def.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

std::unique_ptr<DropIndex> parseDropIndex(DdlParser& p) {
  auto s = std::make_unique<DropIndex>();
  s->index = p.name("index");
  p.acceptWord("FORCE");
  p.end();
  return s;
}

void dropIndexRows(Context& c, const std::string& owner, const std::string& name) {
  dropSqliteIndex(c, owner, name);
  for (const auto& part : c.catalog.findObjects(owner, name))
    if (part.type.rfind("INDEX", 0) == 0) c.catalog.dropObject(part.id);
  for (const char* sql : {"DELETE FROM dd_index WHERE owner = ?1 AND index_name = ?2",
                          "DELETE FROM dd_ind_column WHERE index_owner = ?1 AND index_name = ?2",
                          "DELETE FROM dd_partition WHERE owner = ?1 AND object_name = ?2 AND object_type = 'INDEX'",
                          "DELETE FROM dd_part_key WHERE owner = ?1 AND name = ?2 AND object_type = 'INDEX'",
                          "DELETE FROM dd_part_object WHERE owner = ?1 AND name = ?2 AND object_type = 'INDEX'"})
    exec(c, sql, {owner, name});
}

void execute(Context& c, const DropIndex& s) {
  const QualifiedName& ix = s.index;
  auto obj = c.catalog.findObject(ix.owner, ix.name, objectNamespace("INDEX"));
  if (!obj) throw OraError(1418, "specified index does not exist");
  requireOnIndex(c, ix, "DROP ANY INDEX");
  if (exists(c, "SELECT 1 FROM dd_constraint WHERE index_owner = ?1 AND index_name = ?2", {ix.owner, ix.name}))
    throw OraError(2429, "cannot drop index used for enforcement of unique/primary key");
  Atomic txn(c.db);
  dropIndexRows(c, ix.owner, ix.name);
  txn.commit();
}

}  // namespace tarvik::server::ddl

// ALTER INDEX: RENAME TO, REBUILD and physical attributes.

#include "server/ddl/statements.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

std::unique_ptr<AlterIndex> parseAlterIndex(DdlParser& p) {
  auto s = std::make_unique<AlterIndex>();
  s->index = p.name("index");
  if (p.acceptWord("RENAME")) {
    p.expectWord("TO");
    auto parts = p.p.parseQualifiedName("index");
    if (parts.size() > 1) p.fail(14047, "ALTER TABLE|INDEX RENAME may not be combined with other operations");
    s->newName = parts[0];
    p.end();
    return s;
  }
  s->rebuild = p.acceptWord("REBUILD");
  while (p.storageClause(s->storage)) s->any = true;
  if (p.acceptWord("UNUSABLE")) s->any = true;
  p.end();
  return s;
}

void execute(Context& c, const AlterIndex& s) {
  const QualifiedName& ix = s.index;
  auto obj = c.catalog.findObject(ix.owner, ix.name, objectNamespace("INDEX"));
  if (!obj) throw OraError(1418, "specified index does not exist");
  c.requireFor(ix.owner, "", "ALTER ANY INDEX");
  Atomic txn(c.db);
  if (!s.newName.empty()) {
    if (c.catalog.findObject(ix.owner, s.newName, objectNamespace("INDEX")))
      throw OraError(955, "name is already used by an existing object");
    exec(c, "UPDATE \"SYS.OBJ$\" SET NAME = ?1 WHERE \"OBJ#\" = ?2", {s.newName, std::to_string(obj->id)});
    for (const char* sql : {"UPDATE dd_index SET index_name = ?1 WHERE owner = ?2 AND index_name = ?3",
                            "UPDATE dd_ind_column SET index_name = ?1 WHERE index_owner = ?2 AND index_name = ?3",
                            "UPDATE dd_constraint SET index_name = ?1 WHERE index_owner = ?2 AND index_name = ?3"})
      exec(c, sql, {s.newName, ix.owner, ix.name});
  } else {
    const Storage& st = s.storage;
    if (!s.rebuild && (!s.any || st.pctFree || st.tablespace))
      throw OraError(2243, "invalid ALTER INDEX or ALTER MATERIALIZED VIEW option");
    storeStorage(c.db, "dd_index", "obj_id = ?", {std::to_string(obj->id)}, st);
  }
  c.touch(obj->id);
  txn.commit();
}

}  // namespace tarvik::server::ddl

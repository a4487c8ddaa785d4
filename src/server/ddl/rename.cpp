// RENAME old TO new: a table, view, sequence or synonym of the own schema.

#include "server/ddl/statements.h"
#include "server/ddl/table_ops.h"
#include "server/ddl/view_query.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

std::unique_ptr<Rename> parseRename(DdlParser& p) {
  auto s = std::make_unique<Rename>();
  auto name = [&] {
    auto parts = p.p.parseQualifiedName();
    if (parts.size() > 1) p.fail(1765, "specifying owner's name of the table is not allowed");
    return parts[0];
  };
  s->from = name();
  p.expectWord("TO");
  s->to = name();
  p.end();
  return s;
}

void execute(Context& c, const Rename& s) {
  auto obj = c.catalog.findObject(c.schema, s.from);
  if (!obj) throw OraError(942, "table or view does not exist");
  if (obj->type != "TABLE" && obj->type != "VIEW" && obj->type != "SEQUENCE" && obj->type != "SYNONYM")
    throw OraError(2030, "can only select from fixed tables/views");
  if (c.catalog.findObject(c.schema, s.to)) throw OraError(955, "name is already used by an existing object");
  Atomic txn(c.db);
  c.invalidateDependants(obj->owner, obj->name);
  if (obj->type == "TABLE") {
    renameTableRows(c, *obj, s.to);
  } else {
    std::string newStore = obj->store.empty() ? "" : Catalog::storeName(obj->owner, s.to);
    // SQLite cannot rename a view: it is made again from its query under the new name
    const bool sqliteView = obj->type == "VIEW" && !obj->store.empty();
    if (sqliteView) {
      c.catalog.claimSqliteName(newStore);
      execSql(c.db, "DROP VIEW IF EXISTS " + quoteIdent(obj->store));
    }
    exec(c, "UPDATE \"SYS.OBJ$\" SET NAME = ?1, STORE = nullif(?2, '') WHERE \"OBJ#\" = ?3",
         {s.to, newStore, std::to_string(obj->id)});
    exec(c, "UPDATE dd_view SET view_name = ?1 WHERE obj_id = ?2", {s.to, std::to_string(obj->id)});
    exec(c, "UPDATE dd_comment SET table_name = ?1 WHERE owner = ?2 AND table_name = ?3", {s.to, obj->owner, obj->name});
    exec(c, "UPDATE dd_tab_priv SET table_name = ?1 WHERE owner = ?2 AND table_name = ?3", {s.to, obj->owner, obj->name});
    if (sqliteView) {
      ObjectInfo renamed = *obj;
      renamed.name = s.to;
      renamed.store = newStore;
      // a view that no longer compiles stays INVALID under its new name, as before
      (void)compileView(c, renamed);
    }
  }
  c.touch(obj->id);
  txn.commit();
}

}  // namespace tarvik::server::ddl

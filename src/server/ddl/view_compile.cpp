// A view made INVALID by a change to what it reads compiles again: its
// stored query translated over the tables as they are now, in its owner's
// schema and with the owner's rights, behind the same SQLite view name.

#include "server/ddl/view_query.h"
#include "server/engine/hooks.h"
#include "server/engine/sqlite_util.h"
#include "server/session/rights.h"
#include "server/session/server_session.h"
#include "server/sql/parser.h"

namespace tarvik::server::ddl {

namespace {

// The view keeps the columns it had: a * was expanded when it was created,
// so its columns are found again by name; a view that renamed its columns
// (none found by name) takes them by place while their number still fits.
sql::Translation keepColumns(const sql::Translation& t, const std::vector<ColumnInfo>& had) {
  if (had.empty()) return t;
  sql::Translation kept = t;
  kept.columns.clear();
  kept.sqlNames.clear();
  const ColumnInfo* missing = nullptr;
  for (const ColumnInfo& c : had) {
    size_t i = 0;
    while (i < t.columns.size() && t.columns[i].name != c.name) ++i;
    if (i == t.columns.size()) {
      if (!missing) missing = &c;
      continue;
    }
    kept.columns.push_back(t.columns[i]);
    kept.sqlNames.push_back(t.sqlNames[i]);
  }
  if (!missing) return kept;
  if (kept.columns.empty() && t.columns.size() == had.size()) return t;
  throw OraError(904, "\"" + missing->name + "\": invalid identifier");
}

}  // namespace

std::optional<OraError> compileView(Context& c, const ObjectInfo& view) {
  std::string text;
  {
    Stmt st(c.db, "SELECT text FROM dd_view WHERE obj_id = ?1");
    st.bind(1, view.id);
    if (st.step()) text = st.getText(0);
  }
  const std::vector<ColumnInfo> had = c.catalog.columns(view.id);
  exec(c, "DELETE FROM dd_error WHERE owner = ?1 AND name = ?2 AND type = 'VIEW'", {view.owner, view.name});
  std::vector<ColumnInfo> cols;
  std::string select;
  std::optional<OraError> failed;
  ErrorPlace at;
  {
    Rights rights(c.session, view.owner);
    sql::SelectPtr query;
    try {
      query = sql::parseSelect(text);
      const sql::Translation t = keepColumns(translateQuery(c, *query, text), had);
      std::vector<std::string> names;
      for (size_t i = 0; i < had.size() && had.size() == t.columns.size(); ++i) names.push_back(had[i].name);
      select = querySelect(t, names, cols);
    } catch (const OraError& e) {
      failed = e;
      // the place as CREATE FORCE VIEW gives it, names resolved as the owner
      at = viewErrorPlace(c, text, query.get(), e);
    }
  }
  if (failed) {
    exec(c, "INSERT INTO dd_error (owner, name, type, sequence, line, position, text, message_number) VALUES "
            "(?1, ?2, 'VIEW', 1, ?3, ?4, ?5, ?6)",
         {view.owner, view.name, std::to_string(at.line), std::to_string(at.position), failed->what(),
          std::to_string(failed->code())});
    c.catalog.setStatus(view.id, "INVALID");
    return failed;
  }
  const std::string store = Catalog::storeName(view.owner, view.name);
  execSql(c.db, "DROP VIEW IF EXISTS " + quoteIdent(store));
  c.catalog.claimSqliteName(store);
  execSql(c.db, "CREATE VIEW " + quoteIdent(store) + " AS " + select);
  exec(c, "UPDATE \"SYS.OBJ$\" SET STORE = ?1 WHERE \"OBJ#\" = ?2", {store, std::to_string(view.id)});
  for (size_t i = 0; i < cols.size(); ++i) cols[i].position = static_cast<int>(i + 1);
  c.catalog.setColumns(view.id, cols);
  c.catalog.setStatus(view.id, "VALID");
  return std::nullopt;
}

void compileViewOnUse(ServerSession& s, const ObjectInfo& view) {
  Context c(s);
  Atomic txn(c.db);
  std::optional<OraError> error = compileView(c, view);
  if (!error) c.touch(view.id);
  txn.commit();
  if (error) throw OraError(4063, "view \"" + view.owner + "." + view.name + "\" has errors");
}

void registerViewCompiler() { setViewCompiler(compileViewOnUse); }

}  // namespace tarvik::server::ddl

// CREATE and DROP MATERIALIZED VIEW, and its refresh: the query's result
// kept in a SQLite table of the object's own, with the BUILD and REFRESH
// clauses recorded for ALL_MVIEWS and SYS.SNAP$.

#include "server/ddl/materialized_view.h"

#include "server/ddl/dependencies.h"
#include "server/ddl/statements.h"
#include "server/ddl/view_query.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"
#include "server/sql/parser.h"

namespace tarvik::server::ddl {

namespace {

const char* const kType = "MATERIALIZED VIEW";

std::string quotedName(const std::string& owner, const std::string& name) {
  return "\"" + owner + "\".\"" + name + "\"";
}

std::optional<ObjectInfo> findMaterializedView(Context& c, const std::string& owner, const std::string& name) {
  for (const auto& o : c.catalog.findObjects(owner, name))
    if (o.type == kType) return o;
  return std::nullopt;
}

// REFRESH [FAST|COMPLETE|FORCE] [ON DEMAND|ON COMMIT] [WITH PRIMARY KEY|ROWID]
void parseRefresh(DdlParser& p, CreateMaterializedView& s) {
  for (const char* method : {"FAST", "COMPLETE", "FORCE"})
    if (p.acceptWord(method)) s.refreshMethod = method;
  if (p.acceptWord("ON")) {
    if (p.acceptWord("COMMIT")) s.refreshMode = "COMMIT";
    else {
      p.expectWord("DEMAND");
      s.refreshMode = "DEMAND";
    }
  }
  if (p.acceptWord("WITH") && !p.acceptWord("ROWID")) {
    p.expectWord("PRIMARY");
    p.expectWord("KEY");
  }
}

// The clauses between the name and AS, in any order.
void parseClauses(DdlParser& p, CreateMaterializedView& s) {
  Storage ignored;
  for (;;) {
    if (p.acceptWord("BUILD")) {
      if (p.acceptWord("DEFERRED")) s.buildMode = "DEFERRED";
      else {
        p.expectWord("IMMEDIATE");
        s.buildMode = "IMMEDIATE";
      }
    } else if (p.acceptWord("REFRESH")) {
      parseRefresh(p, s);
    } else if (p.acceptWords("NEVER", "REFRESH")) {
      s.refreshMethod = s.refreshMode = "NEVER";
    } else if (p.peekWord("ENABLE") || p.peekWord("DISABLE")) {
      s.rewrite = p.acceptWord("ENABLE");
      if (!s.rewrite) p.expectWord("DISABLE");
      p.expectWord("QUERY");
      p.expectWord("REWRITE");
    } else if (!p.storageClause(ignored)) {
      return;
    }
  }
}

// The rows of the query under the view's columns: the table emptied and
// filled again.
void fillRows(Context& c, const ObjectInfo& mv, const std::string& select, const std::vector<ColumnInfo>& cols) {
  std::string names;
  for (const auto& col : cols) names += (names.empty() ? "" : ", ") + quoteStore(col.name);
  execSql(c.db, "DELETE FROM " + quoteIdent(mv.store));
  execSql(c.db, "INSERT INTO " + quoteIdent(mv.store) + " (" + names + ") " + select);
}

void markRefreshed(Context& c, int64_t id) {
  exec(c, "UPDATE dd_mview SET last_refresh_type = 'COMPLETE', last_refresh_date = ?1, staleness = 'FRESH' "
          "WHERE obj_id = ?2",
       {nowText(), std::to_string(id)});
}

}  // namespace

std::unique_ptr<CreateMaterializedView> parseCreateMaterializedView(DdlParser& p, const CreateOptions& o) {
  if (o.orReplace || o.force || o.isPublic) p.fail(922, "missing or invalid option");
  auto s = std::make_unique<CreateMaterializedView>();
  s->view = p.name("view");
  if (p.p.peekOp("(")) s->columns = p.nameList();
  parseClauses(p, *s);
  p.expectWord("AS");
  size_t from = p.p.position();
  s->select = p.p.parseSelect();
  s->text = p.text(from, p.p.position());
  s->statement = std::string(p.p.text());
  p.end();
  return s;
}

void execute(Context& c, const CreateMaterializedView& s) {
  const QualifiedName& v = s.view;
  c.requireFor(v.owner, "CREATE MATERIALIZED VIEW", "CREATE ANY MATERIALIZED VIEW");
  if (c.catalog.findObject(v.owner, v.name)) throw OraError(955, "name is already used by an existing object");
  std::vector<ColumnInfo> cols;
  const std::string select = querySelect(translateQuery(c, *s.select, s.statement), s.columns, cols);
  Atomic txn(c.db);
  const std::string store = Catalog::storeName(v.owner, v.name);
  const int64_t id = c.catalog.createObject(v.owner, v.name, kType, store);
  std::string ddl = "CREATE TABLE " + quoteIdent(store) + " (";
  for (size_t i = 0; i < cols.size(); ++i) {
    for (size_t j = 0; j < i; ++j)
      if (cols[j].name == cols[i].name) throw OraError(957, "duplicate column name");
    cols[i].position = static_cast<int>(i + 1);
    ddl += (i ? ", " : "") + quoteStore(cols[i].name) + " " + cols[i].sqliteDecl();
  }
  c.catalog.claimSqliteName(store);
  execSql(c.db, ddl + ")");
  c.catalog.setColumns(id, cols);
  exec(c, "INSERT INTO dd_mview (obj_id, owner, mview_name, query, build_mode, refresh_method, refresh_mode, "
          "rewrite_enabled) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
       {std::to_string(id), v.owner, v.name, s.text, s.buildMode, s.refreshMethod, s.refreshMode,
        s.rewrite ? "Y" : "N"});
  if (s.buildMode == "IMMEDIATE") {
    fillRows(c, *c.catalog.findObjectById(id), select, cols);
    markRefreshed(c, id);
  }
  recordQueryReferences(c, v.owner, v.name, kType, *s.select);
  txn.commit();
}

std::unique_ptr<DropMaterializedView> parseDropMaterializedView(DdlParser& p) {
  auto s = std::make_unique<DropMaterializedView>();
  s->view = p.name("view");
  if (p.acceptWord("PRESERVE")) p.expectWord("TABLE");
  p.end();
  return s;
}

void execute(Context& c, const DropMaterializedView& s) {
  const QualifiedName& v = s.view;
  auto mv = findMaterializedView(c, v.owner, v.name);
  if (!mv) throw OraError(12003, "materialized view " + quotedName(v.owner, v.name) + " does not exist");
  c.requireFor(v.owner, "", "DROP ANY MATERIALIZED VIEW");
  Atomic txn(c.db);
  c.invalidateDependants(v.owner, v.name);
  c.catalog.dropTable(mv->id);
  exec(c, "DELETE FROM dd_mview WHERE obj_id = ?1", {std::to_string(mv->id)});
  for (const char* sql : {"DELETE FROM dd_error WHERE owner = ?1 AND name = ?2 AND type = ?3",
                          "DELETE FROM dd_dependency WHERE owner = ?1 AND name = ?2 AND type = ?3"})
    exec(c, sql, {v.owner, v.name, kType});
  exec(c, "DELETE FROM dd_tab_priv WHERE owner = ?1 AND table_name = ?2", {v.owner, v.name});
  exec(c, "DELETE FROM dd_comment WHERE owner = ?1 AND table_name = ?2", {v.owner, v.name});
  txn.commit();
}

void refreshMaterializedView(ServerSession& session, const std::string& owner, const std::string& name) {
  // A refresh ends the transaction, as DDL does.
  session.commitWork();
  Context c(session);
  auto mv = findMaterializedView(c, owner, name);
  if (!mv) throw OraError(23401, "materialized view " + quotedName(owner, name) + " does not exist");
  c.requireFor(owner, "", "ALTER ANY MATERIALIZED VIEW");
  const auto query = texts(c, "SELECT query FROM dd_mview WHERE obj_id = ?1", {std::to_string(mv->id)});
  std::vector<ColumnInfo> cols;
  std::string select;
  try {
    const std::string text = query.empty() ? std::string() : query.front();
    std::vector<std::string> names;
    for (const auto& col : c.catalog.columns(mv->id)) names.push_back(col.name);
    select = querySelect(translateQuery(c, *sql::parseSelect(text), text), names, cols);
  } catch (const OraError& e) {
    throw OraError(12008, std::string("error in materialized view refresh path\n") + e.what());
  }
  Atomic txn(c.db);
  fillRows(c, *mv, select, cols);
  markRefreshed(c, mv->id);
  c.catalog.setStatus(mv->id, "VALID");
  txn.commit();
}

}  // namespace tarvik::server::ddl

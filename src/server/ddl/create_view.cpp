// CREATE [OR REPLACE] [FORCE] VIEW: the query translated into a SQLite
// view, its text and dependencies in the dictionary; a FORCE view that does
// not translate is created INVALID with its error.

#include "server/ddl/dependencies.h"
#include "server/ddl/statements.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"
#include "server/sql/translator.h"

namespace tarvik::server::ddl {

namespace {

void collectTables(const sql::Select& s, std::vector<const sql::TableRef*>& out);

void collectRef(const sql::TableRef& t, std::vector<const sql::TableRef*>& out) {
  if (t.kind == sql::TableRef::Kind::Table) out.push_back(&t);
  if (t.select) collectTables(*t.select, out);
  if (t.left) collectRef(*t.left, out);
  if (t.right) collectRef(*t.right, out);
}

void collectExpr(const sql::Expr* e, std::vector<const sql::TableRef*>& out) {
  if (!e) return;
  if (e->select) collectTables(*e->select, out);
  for (const auto& a : e->args) collectExpr(a.get(), out);
}

void collectTables(const sql::Select& s, std::vector<const sql::TableRef*>& out) {
  if (s.left) collectTables(*s.left, out);
  if (s.right) collectTables(*s.right, out);
  for (const auto& w : s.with)
    if (w.select) collectTables(*w.select, out);
  for (const auto& f : s.from) collectRef(*f, out);
  collectExpr(s.where.get(), out);
  for (const auto& i : s.items) collectExpr(i.expr.get(), out);
}

// The objects the query names, as dependencies of the view.
void recordDependencies(Context& c, const CreateView& s) {
  std::vector<const sql::TableRef*> refs;
  collectTables(*s.select, refs);
  std::vector<std::string> seen;
  for (const auto* r : refs) recordReference(c, s.view.owner, s.view.name, "VIEW", r->names, r->link, seen);
}

void dropOldView(Context& c, const ObjectInfo& old, const QualifiedName& v) {
  c.invalidateDependants(v.owner, v.name);
  execSql(c.db, "DROP VIEW IF EXISTS " + quoteIdent(old.store));
  c.catalog.dropObject(old.id);
  exec(c, "DELETE FROM dd_view WHERE owner = ?1 AND view_name = ?2", {v.owner, v.name});
  exec(c, "DELETE FROM dd_error WHERE owner = ?1 AND name = ?2 AND type = 'VIEW'", {v.owner, v.name});
  exec(c, "DELETE FROM dd_dependency WHERE owner = ?1 AND name = ?2 AND type = 'VIEW'", {v.owner, v.name});
}

// A FORCE view that does not compile: INVALID, with its error recorded.
int64_t createInvalidView(Context& c, const QualifiedName& v, const std::string& error) {
  int64_t id = c.catalog.createObject(v.owner, v.name, "VIEW");
  c.catalog.setStatus(id, "INVALID");
  exec(c, "INSERT INTO dd_error (owner, name, type, sequence, line, position, text, message_number) VALUES "
          "(?1, ?2, 'VIEW', 1, 0, 0, ?3, ?4)",
       {v.owner, v.name, error, error.size() > 9 ? std::to_string(std::atoi(error.c_str() + 4)) : "0"});
  return id;
}

// A view's columns and the SELECT that reads them from its translated
// query; `names` renames the columns (ORA-01730/01731 on a count mismatch).
std::string viewSelect(const sql::Translation& t, const std::vector<std::string>& names, std::vector<ColumnInfo>& cols) {
  if (!names.empty() && names.size() != t.columns.size())
    throw OraError(names.size() < t.columns.size() ? 1730 : 1731,
                   names.size() < t.columns.size() ? "invalid number of column names specified"
                                                   : "circular view definition encountered");
  std::string select = "SELECT ";
  for (size_t i = 0; i < t.columns.size(); ++i) {
    ColumnInfo c;
    c.name = names.empty() ? t.columns[i].name : names[i];
    c.dataType = t.columns[i].typeName == "NULL" ? "VARCHAR2" : t.columns[i].typeName;
    c.length = t.columns[i].size;
    c.charLength = (t.columns[i].type == OraType::Varchar2 || t.columns[i].type == OraType::Char) ? t.columns[i].size : 0;
    c.precision = t.columns[i].precision ? t.columns[i].precision : -1;
    c.scale = t.columns[i].hasScale ? t.columns[i].scale : -1;
    cols.push_back(c);
    select += (i ? ", " : "") + quoteIdent(t.sqlNames[i]) + " AS " + quoteIdent(c.name);
  }
  select += " FROM (" + t.sql + ")";
  return select;
}

}  // namespace

std::unique_ptr<CreateView> parseCreateView(DdlParser& p, const CreateOptions& o) {
  auto s = std::make_unique<CreateView>();
  s->options = o;
  s->view = p.name("view");
  if (p.p.peekOp("(")) s->columns = p.nameList();
  p.expectWord("AS");
  size_t from = p.p.position();
  s->select = p.p.parseSelect();
  s->text = p.text(from, p.p.position());
  s->statement = std::string(p.p.text());
  if (p.acceptWord("WITH")) {
    if (p.acceptWord("READ")) {
      p.expectWord("ONLY");
    } else {
      p.expectWord("CHECK");
      p.expectWord("OPTION");
      if (p.acceptWord("CONSTRAINT")) p.p.parseName();
    }
  }
  p.end();
  return s;
}

void execute(Context& c, const CreateView& s) {
  const QualifiedName& v = s.view;
  c.requireFor(v.owner, "CREATE VIEW", "CREATE ANY VIEW");
  auto old = c.catalog.findObject(v.owner, v.name);
  if (old && (!s.options.orReplace || old->type != "VIEW"))
    throw OraError(955, "name is already used by an existing object");
  std::vector<ColumnInfo> cols;
  std::string select, error;
  try {
    sql::Translator tr(c.session, nullptr, 0);
    tr.setSourceText(s.statement);
    select = viewSelect(tr.translateQuery(*s.select), s.columns, cols);
  } catch (const OraError& e) {
    if (!s.options.force) throw;
    error = e.what();
  }
  Atomic txn(c.db);
  std::string created;
  if (old) {
    created = createdOf(c, old->id);
    dropOldView(c, *old, v);
  }
  int64_t id = error.empty() ? c.catalog.createView(v.owner, v.name, select, cols) : createInvalidView(c, v, error);
  if (old) {
    keepIdentity(c, id, old->id, created);
    id = old->id;
  }
  exec(c, "INSERT INTO dd_view (obj_id, owner, view_name, text) VALUES (?1, ?2, ?3, ?4)",
       {std::to_string(id), v.owner, v.name, s.text});
  recordDependencies(c, s);
  txn.commit();
}

}  // namespace tarvik::server::ddl

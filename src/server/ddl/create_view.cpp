// CREATE [OR REPLACE] [FORCE] VIEW: the query translated into a SQLite
// view, its text and dependencies in the dictionary; a FORCE view that does
// not translate is created INVALID with its error.

#include "server/ddl/dependencies.h"
#include "server/ddl/statements.h"
#include "server/ddl/view_query.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"
#include "server/sql/token.h"

namespace tarvik::server::ddl {

namespace {

const sql::Select& firstBranch(const sql::Select& s) {
  return s.members.empty() ? s : firstBranch(*s.members.front());
}

// Pseudo-columns and sequence values are expressions, though they read like names.
bool plainColumn(const sql::Expr& e) {
  if (e.kind != sql::ExprKind::Column || e.parenthesized) return false;
  if (e.quotedName) return true;
  const std::string& last = e.names.back();
  if (e.names.size() > 1) return last != "NEXTVAL" && last != "CURRVAL";
  for (const char* pseudo : {"ROWNUM", "LEVEL", "SYSDATE", "SYSTIMESTAMP", "USER", "UID", "CURRENT_DATE",
                             "CURRENT_TIMESTAMP", "LOCALTIMESTAMP", "CONNECT_BY_ISLEAF", "CONNECT_BY_ISCYCLE"})
    if (last == pseudo) return false;
  return true;
}

// A replaced view keeps its identity and grants; its comments go, as
// Oracle drops them with the old definition.
void dropOldView(Context& c, const ObjectInfo& old, const QualifiedName& v) {
  c.invalidateDependants(v.owner, v.name);
  execSql(c.db, "DROP VIEW IF EXISTS " + quoteIdent(old.store));
  c.catalog.dropObject(old.id);
  exec(c, "DELETE FROM dd_view WHERE owner = ?1 AND view_name = ?2", {v.owner, v.name});
  exec(c, "DELETE FROM dd_error WHERE owner = ?1 AND name = ?2 AND type = 'VIEW'", {v.owner, v.name});
  exec(c, "DELETE FROM dd_dependency WHERE owner = ?1 AND name = ?2 AND type = 'VIEW'", {v.owner, v.name});
  exec(c, "DELETE FROM dd_comment WHERE owner = ?1 AND table_name = ?2", {v.owner, v.name});
}

// The first name token of the query text equal to `names` ([owner.]name).
const sql::Token* findName(const std::vector<sql::Token>& toks, const std::vector<std::string>& names) {
  for (size_t i = 0; i + (names.size() - 1) * 2 < toks.size(); ++i) {
    bool match = true;
    for (size_t k = 0; match && k < names.size(); ++k) {
      const sql::Token& t = toks[i + 2 * k];
      match = t.isName() && t.text == names[k] && (k == 0 || toks[i + 2 * k - 1].isOp("."));
    }
    if (match) return &toks[i];
  }
  return nullptr;
}

}  // namespace

ErrorPlace viewErrorPlace(Context& c, std::string_view text, const sql::Select* query, const OraError& e) {
  std::vector<sql::Token> toks;
  try {
    toks = sql::tokenize(text);
  } catch (const OraError&) {
    return {};
  }
  std::vector<std::string> wanted;
  if (e.code() == 904) {
    const std::string& m = e.message();
    const size_t open = m.find('"'), close = m.find('"', open + 1);
    if (open != std::string::npos && close != std::string::npos) wanted = {m.substr(open + 1, close - open - 1)};
  } else if (e.code() == 942 && query) {
    for (const sql::TableRef* r : queryTables(*query)) {
      if (!r->link.empty()) continue;
      bool found = false;
      try {
        found = c.session.resolveObject(r->names, false).has_value();
      } catch (const OraError&) {
      }
      if (!found) {
        wanted = r->names;
        break;
      }
    }
  }
  const sql::Token* t = wanted.empty() ? nullptr : findName(toks, wanted);
  return t ? ErrorPlace{t->line, t->column} : ErrorPlace{};
}

namespace {

// A FORCE view that does not compile: INVALID, with its error recorded.
int64_t createInvalidView(Context& c, const QualifiedName& v, const OraError& error, const ErrorPlace& at) {
  int64_t id = c.catalog.createObject(v.owner, v.name, "VIEW");
  c.catalog.setStatus(id, "INVALID");
  exec(c, "INSERT INTO dd_error (owner, name, type, sequence, line, position, text, message_number) VALUES "
          "(?1, ?2, 'VIEW', 1, ?3, ?4, ?5, ?6)",
       {v.owner, v.name, std::to_string(at.line), std::to_string(at.position), error.what(),
        std::to_string(error.code())});
  return id;
}

// Whether the view's query reaches the view itself through other views
// (its own dependency records are in already).
bool reachesItself(Context& c, const QualifiedName& v) {
  Stmt st(c.db,
          "WITH RECURSIVE r(o, n) AS (SELECT referenced_owner, referenced_name FROM dd_dependency "
          "WHERE owner = ?1 AND name = ?2 AND type = 'VIEW' AND referenced_link_name IS NULL "
          "UNION SELECT d.referenced_owner, d.referenced_name FROM dd_dependency d JOIN r "
          "ON d.owner = r.o AND d.name = r.n AND d.type = 'VIEW' AND d.referenced_link_name IS NULL) "
          "SELECT 1 FROM r WHERE o = ?1 AND n = ?2");
  st.bind(1, v.owner).bind(2, v.name);
  return st.step();
}

}  // namespace

sql::Translation translateQuery(Context& c, const sql::Select& query, std::string_view statement) {
  sql::Translator tr(c.session.binderCatalog(), nullptr, 0);
  tr.setSourceText(statement);
  tr.setDefinition();
  return tr.translateQuery(query);
}

// Without a column list each expression of the select list needs an alias.
void requireNames(const sql::Select& query) {
  for (const auto& it : firstBranch(query).items)
    if (!it.star && !it.hasAlias && !plainColumn(*it.expr))
      throw OraError(998, "must name this expression with a column alias");
}


namespace {

// A column of a view's query as the dictionary keeps it, under its name.
ColumnInfo viewColumn(const ColumnDesc& d, const std::string& name) {
  ColumnInfo c;
  c.name = name;
  c.dataType = d.typeName == "NULL" ? "VARCHAR2" : d.typeName;
  c.length = d.size;
  c.charLength = (d.type == OraType::Varchar2 || d.type == OraType::Char) ? d.size : 0;
  c.precision = d.precision ? d.precision : -1;
  c.scale = d.hasScale ? d.scale : kNoScale;
  c.nullable = d.nullable;
  return c;
}

// The one link all tables of a query are read through (DUAL aside); ""
// when one of them is local or two links are named.
std::string remoteLink(const sql::Select& query) {
  std::string link;
  for (const sql::TableRef* r : queryTables(query)) {
    const bool dual = r->link.empty() && ((r->names.size() == 1 && r->names[0] == "DUAL") ||
                                          (r->names.size() == 2 && r->names[0] == "SYS" && r->names[1] == "DUAL"));
    if (dual) continue;
    if (r->link.empty() || (!link.empty() && r->link != link)) return {};
    link = r->link;
  }
  return link;
}

// The columns of a query read through a link, as the linked database
// describes them (no row is read).
std::vector<ColumnInfo> remoteColumns(Context& c, const CreateView& s) {
  std::vector<Param> none;
  std::unique_ptr<Cursor> rows = c.session.executeNested("SELECT * FROM (" + s.text + ")", none);
  const std::vector<ColumnDesc> described = rows->columns();
  rows->close();
  if (!s.columns.empty() && s.columns.size() != described.size())
    throw OraError(1730, "invalid number of column names specified");
  std::vector<ColumnInfo> cols;
  for (size_t i = 0; i < described.size(); ++i) {
    cols.push_back(viewColumn(described[i], s.columns.empty() ? described[i].name : s.columns[i]));
    cols.back().position = static_cast<int>(i + 1);
    for (size_t j = 0; j < i; ++j)
      if (cols[j].name == cols[i].name) throw OraError(957, "duplicate column name");
  }
  return cols;
}

}  // namespace

std::string querySelect(const sql::Translation& t, const std::vector<std::string>& names,
                        std::vector<ColumnInfo>& cols) {
  if (!names.empty() && names.size() != t.columns.size())
    throw OraError(1730, "invalid number of column names specified");
  for (size_t i = 0; i < t.columns.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if ((names.empty() ? t.columns[i].name == t.columns[j].name : names[i] == names[j]))
        throw OraError(957, "duplicate column name");
  std::string select = "SELECT ";
  for (size_t i = 0; i < t.columns.size(); ++i) {
    const ColumnInfo c = viewColumn(t.columns[i], names.empty() ? t.columns[i].name : names[i]);
    cols.push_back(c);
    select += (i ? ", " : "") + quoteIdent(t.sqlNames[i]) + " AS " + quoteStore(c.name);
  }
  select += " FROM (" + t.sql + ")";
  return select;
}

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
  std::string select;
  std::optional<OraError> error;
  // A query whose tables are all behind one link has no SQLite view: a
  // statement reading the view runs its query on the linked database.
  const bool remote = !remoteLink(*s.select).empty();
  try {
    if (s.columns.empty()) requireNames(*s.select);
    if (remote) cols = remoteColumns(c, s);
    else select = querySelect(translateQuery(c, *s.select, s.statement), s.columns, cols);
  } catch (const OraError& e) {
    if (!s.options.force) throw;
    error = e;
  }
  Atomic txn(c.db);
  std::string created;
  if (old) {
    created = createdOf(c, old->id);
    dropOldView(c, *old, v);
  }
  int64_t id = error    ? createInvalidView(c, v, *error, viewErrorPlace(c, s.text, s.select.get(), *error))
               : remote ? c.catalog.createObject(v.owner, v.name, "VIEW")
                        : c.catalog.createView(v.owner, v.name, select, cols);
  if (remote && !error) c.catalog.setColumns(id, cols);
  if (old) {
    keepIdentity(c, id, old->id, created);
    id = old->id;
  }
  exec(c, "INSERT INTO dd_view (obj_id, owner, view_name, text) VALUES (?1, ?2, ?3, ?4)",
       {std::to_string(id), v.owner, v.name, s.text});
  recordQueryReferences(c, v.owner, v.name, "VIEW", *s.select);
  if (reachesItself(c, v)) throw OraError(1731, "circular view definition encountered");
  txn.commit();
}

}  // namespace tarvik::server::ddl

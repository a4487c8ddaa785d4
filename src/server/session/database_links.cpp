// Statements over database links: a statement whose tables all sit behind
// one link runs on a session of that database.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "server/engine/instance.h"
#include "server/session/cursor.h"
#include "server/session/server_session.h"
#include "server/sql/parser.h"

namespace tarvik::server {

namespace {

// A synonym for an object behind a link, named in the statement: the
// linked database knows the object by the synonym's target.
struct RemoteSynonym {
  std::vector<std::string> names;  // as written
  std::string target;              // "OWNER"."NAME" on the linked database
};

struct LinkUse {
  ServerSession* session = nullptr;
  std::set<std::string> links;
  bool local = false;
  std::set<std::string> ctes;  // names of WITH items: not tables of either side
  std::vector<RemoteSynonym> synonyms;
  bool subquery = false;  // walkExpr met one
};

void walkSelect(const sql::Select& s, LinkUse& u);
std::string stripLinks(std::string_view sql, const std::vector<RemoteSynonym>& synonyms = {});

// A view whose query reads through one link only (it has no SQLite view
// of its own) counts as that link: the text sent holds its query, without
// its "@link" parts, as an inline view named like the view.
bool remoteView(const ObjectInfo& view, const std::vector<std::string>& names, LinkUse& u) {
  if (view.type != "VIEW" || !view.store.empty() || view.status != "VALID") return false;
  std::string text;
  {
    Stmt st(u.session->db(), "SELECT text FROM dd_view WHERE obj_id = ?1");
    st.bind(1, view.id);
    if (!st.step()) return false;
    text = st.getText(0);
  }
  LinkUse inner;
  inner.session = u.session;
  walkSelect(*sql::parseSelect(text), inner);
  if (inner.links.size() != 1 || inner.local) return false;
  checkAccess(*u.session, view, Access::Select);
  std::string query = stripLinks(text, inner.synonyms);
  // The view's own column names rename its query's: the linked database
  // tells what the query calls them.
  const std::vector<ColumnInfo> named = u.session->catalog().columns(view.id);
  std::vector<Param> none;
  std::unique_ptr<Cursor> described = u.session->executeNested("SELECT * FROM (" + text + ")", none);
  const std::vector<ColumnDesc> given = described->columns();
  described->close();
  bool renamed = false;
  for (size_t i = 0; i < given.size() && i < named.size(); ++i) renamed = renamed || given[i].name != named[i].name;
  if (renamed && given.size() == named.size()) {
    std::string list;
    for (size_t i = 0; i < given.size(); ++i)
      list += (i ? ", " : "") + quoteIdent(given[i].name) + " AS " + quoteIdent(named[i].name);
    query = "SELECT " + list + " FROM (" + query + ")";
  }
  u.links.insert(*inner.links.begin());
  u.synonyms.push_back({names, "(" + query + ")"});
  return true;
}

// Local names that are synonyms for `object@link` count as that link.
bool remoteSynonym(const std::vector<std::string>& names, LinkUse& u,
                   std::optional<std::optional<ObjectInfo>>* resolved = nullptr) {
  if (!u.session) return false;
  std::string link;
  // resolved straight into the caller's place: asked at every statement of a loop
  std::optional<ObjectInfo> own;
  std::optional<ObjectInfo>& o = resolved ? resolved->emplace() : own;
  try {
    o = u.session->resolveObject(names, false, &link);
  } catch (const OraError&) {
    if (resolved) resolved->reset();
    return false;  // a broken synonym fails where the statement runs
  }
  if (o && link.empty()) return remoteView(*o, names, u);
  if (!o) return false;
  auto syn = u.session->catalog().synonym(o->id);
  if (!syn) return false;
  u.links.insert(link);
  u.synonyms.push_back({names, (syn->owner.empty() ? "" : quoteIdent(syn->owner) + ".") + quoteIdent(syn->name)});
  return true;
}

void walkExpr(const sql::Expr* e, LinkUse& u) {
  if (!e) return;
  if (e->select) {
    u.subquery = true;
    walkSelect(*e->select, u);
  }
  for (const auto& a : e->args) walkExpr(a.get(), u);
}

void walkRef(const sql::TableRef& t, LinkUse& u) {
  if (t.kind == sql::TableRef::Kind::Table) {
    // DUAL is on every database: it does not tie a statement to this one
    bool neutral = (t.names.size() == 1 && (u.ctes.count(t.names[0]) || t.names[0] == "DUAL")) ||
                   (t.names.size() == 2 && t.names[0] == "SYS" && t.names[1] == "DUAL");
    if (!t.link.empty()) u.links.insert(t.link);
    else if (!neutral && !remoteSynonym(t.names, u)) u.local = true;
  }
  if (t.select) walkSelect(*t.select, u);
  if (t.left) walkRef(*t.left, u);
  if (t.right) walkRef(*t.right, u);
  walkExpr(t.on.get(), u);
}

void walkSelect(const sql::Select& s, LinkUse& u) {
  for (const auto& m : s.members) walkSelect(*m, u);
  for (const auto& w : s.with) {
    u.ctes.insert(w.name);
    walkSelect(*w.select, u);
  }
  for (const auto& i : s.items) walkExpr(i.expr.get(), u);
  for (const auto& f : s.from) walkRef(*f, u);
  walkExpr(s.where.get(), u);
  walkExpr(s.startWith.get(), u);
  walkExpr(s.connectBy.get(), u);
  for (const auto& g : s.groupBy) walkExpr(g.get(), u);
  walkExpr(s.having.get(), u);
  for (const auto& o : s.orderBy) walkExpr(o.expr.get(), u);
}

// Where a table name of the statement stands: after FROM, JOIN, INTO,
// UPDATE, DELETE or a comma, not followed by "." or "(".
std::optional<size_t> tableNameAt(const std::vector<sql::Token>& toks, size_t i, const std::vector<std::string>& names) {
  if (i == 0) return std::nullopt;
  const sql::Token& before = toks[i - 1];
  if (!(before.isIdent("FROM") || before.isIdent("JOIN") || before.isIdent("INTO") || before.isIdent("UPDATE") ||
        before.isIdent("DELETE") || before.isOp(",")))
    return std::nullopt;
  size_t j = i;
  for (size_t n = 0; n < names.size(); ++n) {
    if (n > 0) {
      if (j >= toks.size() || !toks[j].isOp(".")) return std::nullopt;
      ++j;
    }
    if (j >= toks.size() || !toks[j].isName() || toks[j].text != names[n]) return std::nullopt;
    ++j;
  }
  if (j < toks.size() && (toks[j].isOp(".") || toks[j].isOp("(") || toks[j].isOp("@"))) return std::nullopt;
  return j;
}

// The statement text without its "@link" parts, synonyms for remote
// objects replaced by their targets (keeping the synonym as the alias).
std::string stripLinks(std::string_view sql, const std::vector<RemoteSynonym>& synonyms) {
  auto toks = sql::tokenize(sql);
  std::string out;
  size_t at = 0;
  for (size_t i = 0; i + 1 < toks.size(); ++i) {
    bool replaced = false;
    for (const auto& syn : synonyms) {
      auto end = tableNameAt(toks, i, syn.names);
      if (!end) continue;
      const sql::Token& next = toks[*end];
      bool aliased = next.kind == sql::TokenKind::QuotedIdent ||
                     (next.kind == sql::TokenKind::Ident && !sql::isReservedWord(next.text) &&
                      !next.isIdent("LEFT") && !next.isIdent("RIGHT") && !next.isIdent("FULL") &&
                      !next.isIdent("INNER") && !next.isIdent("CROSS") && !next.isIdent("NATURAL") &&
                      !next.isIdent("JOIN") && !next.isIdent("USING") && !next.isIdent("PARTITION"));
      bool into = toks[i - 1].isIdent("INTO");
      out += sql.substr(at, toks[i].begin - at);
      out += syn.target;
      if (!aliased && !into) out += " " + quoteIdent(syn.names.back());
      at = toks[*end - 1].end;
      i = *end - 1;
      replaced = true;
      break;
    }
    if (replaced) continue;
    if (!toks[i].isOp("@") || !toks[i + 1].isName()) continue;
    size_t end = toks[i + 1].end;
    size_t j = i + 2;
    while (j + 1 < toks.size() && toks[j].isOp(".") && toks[j + 1].isName()) {
      end = toks[j + 1].end;
      j += 2;
    }
    out += sql.substr(at, toks[i].begin - at);
    at = end;
    i = j - 1;
  }
  out += sql.substr(at);
  return out;
}

}  // namespace

// The names resolved last to a local table, in the same schema, while the
// lookups' cache has not been cleared since.
bool ServerSession::isKnownLocalTable(const std::vector<std::string>& names, int mainTxnState) {
  return localTable_.names == names && localTable_.schema == ctx_.currentSchema && lookupsCached(mainTxnState) &&
         localTable_.at.fresh(lookupCache_.generation());
}

// A statement whose tables all sit behind one database link runs on a
// session of that database.
std::unique_ptr<Cursor> ServerSession::runRemote(const std::shared_ptr<const sql::Statement>& parsed,
                                                 std::string_view sql, std::vector<Param>& params,
                                                 std::optional<std::optional<ObjectInfo>>* target,
                                                 bool* localTable, int mainTxnState,
                                                 std::shared_ptr<const sql::Statement>* noSubqueries) {
  const sql::Statement& st = *parsed;
  LinkUse use;
  use.session = this;
  // the caller's reading of main's state holds while nothing has looked anything up
  if (st.select) {
    walkSelect(*st.select, use);
    mainTxnState = -1;
  }
  if (!st.link.empty()) {
    use.links.insert(st.link);
  } else if (!st.table.empty()) {
    // a statement run again (a loop's, a worksheet's shape) names the same
    // table: what its resolution found is known while the cache holds
    if (localTable && isKnownLocalTable(st.table, mainTxnState)) {
      use.local = true;
      *localTable = true;
    } else if (!remoteSynonym(st.table, use, target)) {
      use.local = true;
      // found in the cache (still usable: nothing cleared it since)
      if (localTable && target && *target && **target && (**target)->type == "TABLE" && !(**target)->temporary &&
          lookupsCached()) {
        localTable_.names = st.table;
        localTable_.schema = ctx_.currentSchema;
        localTable_.at.keep(lookupCache_.generation());
      }
    }
  }
  // a loop's statement, run again, holds no subquery still; so does a
  // shape's parse, shared by its texts
  std::shared_ptr<const sql::Statement>& known = noSubqueries ? *noSubqueries : noSubqueries_;
  if (known != parsed || !keptUsable(Kept::NoSubqueries)) {
    use.subquery = false;
    for (const auto& row : st.values)
      for (const auto& v : row) walkExpr(v.get(), use);
    for (const auto& a : st.sets) walkExpr(a.value.get(), use);
    walkExpr(st.where.get(), use);
    // without a subquery the walk found nothing, and will find nothing again
    if (!use.subquery) known = parsed;
  }
  if (use.links.empty()) return nullptr;
  if (use.links.size() > 1 || use.local)
    throw OraError(2019, "connection description for remote database not found");
  std::string link = *use.links.begin();
  auto it = links_.find(link);
  if (it != links_.end() && !it->second->isOpen()) {
    // the linked session ended (killed there): the next statement connects anew
    links_.erase(it);
    it = links_.end();
  }
  if (it == links_.end()) {
    const LinkResolver* lr = linkResolver();
    if (!lr) throw OraError(2019, "connection description for remote database not found");
    LinkTarget t = (*lr)(*this, link);
    ClientInfo info;
    info.program = ctx_.program;
    info.osUser = ctx_.osUser;
    info.machine = ctx_.machine;
    std::unique_ptr<Session> remote =
        openLinkSession(Instance::openFile(t.databasePath, "", false), t.user, t.verifier, info, t.trusted);
    it = links_.emplace(link, std::move(remote)).first;
  }
  it->second->setAutoCommit(autoCommit_);
  // the linked session works with this session's NLS settings, as Oracle's does
  SessionContext& rc = static_cast<ServerSession&>(*it->second).context();
  rc.nlsDateFormat = ctx_.nlsDateFormat;
  rc.nlsTimestampFormat = ctx_.nlsTimestampFormat;
  rc.nlsTimestampTzFormat = ctx_.nlsTimestampTzFormat;
  rc.nlsLanguage = ctx_.nlsLanguage;
  rc.nlsTerritory = ctx_.nlsTerritory;
  return std::make_unique<LinkedCursor>(it->second->execute(stripLinks(sql, use.synonyms), params));
}

bool ServerSession::linksPending() const {
  for (const auto& [name, remote] : links_)
    if (remote->isOpen() && remote->inTransaction()) return true;
  return false;
}

}  // namespace tarvik::server

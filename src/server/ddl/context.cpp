#include "server/ddl/context.h"

#include <cctype>
#include <cstdio>
#include <set>

#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"
#include "server/values/utf8.h"

namespace tarvik::server::ddl {

bool Storage::any() const {
  return tablespace || pctFree || pctUsed || iniTrans || maxTrans || initial || next || minExtents || maxExtents ||
         pctIncrease || freelists || freelistGroups || bufferPool || logging || compress || cache;
}

std::string upper(std::string s) { return values::asciiUpperText(s); }

std::string sqlQuote(const std::string& s) { return quoteLiteral(s); }

Atomic::Atomic(sqlite3* db) : db_(db), own_(sqlite3_get_autocommit(db) != 0) {
  execSql(db_, own_ ? "BEGIN IMMEDIATE" : "SAVEPOINT tarvik_ddl");
}

Atomic::~Atomic() {
  if (done_) return;
  if (own_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  else sqlite3_exec(db_, "ROLLBACK TO tarvik_ddl; RELEASE tarvik_ddl", nullptr, nullptr, nullptr);
}

void Atomic::commit() {
  execSql(db_, own_ ? "COMMIT" : "RELEASE tarvik_ddl");
  done_ = true;
}

Context::Context(ServerSession& s, std::string_view sql)
    : session(s), db(s.db()), catalog(s.catalog()), p(sql), user(s.context().user),
      schema(s.context().currentSchema.empty() ? s.context().user : s.context().currentSchema) {}

const security::PrivilegeSet& Context::privs() {
  if (!privs_) privs_ = security::privilegesOf(db, user);
  return *privs_;
}

void Context::require(const std::string& sysPriv) {
  if (!has(sysPriv)) throw OraError(1031, "insufficient privileges");
}

void Context::requireFor(const std::string& owner, const std::string& own, const std::string& any) {
  if (owner == user && (own.empty() || has(own))) return;
  if (has(any)) return;
  throw OraError(1031, "insufficient privileges");
}

QualifiedName Context::name(const char* what) {
  auto parts = p.parseQualifiedName(what);
  QualifiedName q;
  if (parts.size() >= 2) {
    q.owner = parts[0];
    q.name = parts[1];
    q.ownerGiven = true;
  } else {
    q.owner = schema;
    q.name = parts[0];
  }
  return q;
}

void Context::end() {
  p.acceptOp(";");
  if (!p.atEnd()) fail(933, "SQL command not properly ended");
}

int64_t Context::integer() {
  bool neg = p.acceptOp("-");
  if (!neg) p.acceptOp("+");
  const auto& t = p.peek();
  if (t.kind != sql::TokenKind::Number) fail(2017, "integer value required");
  int64_t v = 0;
  try {
    v = static_cast<int64_t>(std::stod(t.text));
  } catch (...) {
    fail(2017, "integer value required");
  }
  p.next();
  return neg ? -v : v;
}

int64_t Context::size() {
  const auto& num = p.peek();
  int64_t v = integer();
  const auto& unit = p.peek();
  if (unit.kind == sql::TokenKind::Ident && unit.begin == num.end) {
    int64_t f = unit.text == "K" ? 1024 : unit.text == "M" ? 1024 * 1024 : unit.text == "G" ? 1024ll * 1024 * 1024
                : unit.text == "T" ? 1024ll * 1024 * 1024 * 1024 : 0;
    if (f) {
      p.next();
      return v * f;
    }
  }
  // A unit glued to the number ("64K") may also come as one token.
  return v;
}

std::string Context::anyWord() {
  const auto& t = p.peek();
  if (t.kind == sql::TokenKind::Ident) return p.next().text;
  return p.parseName();
}

std::string Context::parenthesized() {
  p.expectOp("(");
  size_t from = p.position();
  int depth = 1;
  while (!p.atEnd()) {
    if (p.peekOp("(")) ++depth;
    if (p.peekOp(")") && --depth == 0) break;
    p.next();
  }
  size_t to = p.position();
  p.expectOp(")");
  return from == to ? std::string() : text(from, to);
}

bool Context::storageClause(Storage& s) {
  if (acceptWord("TABLESPACE")) {
    s.tablespace = p.parseName();
    return true;
  }
  struct Num {
    const char* word;
    std::optional<int64_t> Storage::*field;
  };
  for (const Num& n : {Num{"PCTFREE", &Storage::pctFree}, Num{"PCTUSED", &Storage::pctUsed},
                       Num{"INITRANS", &Storage::iniTrans}, Num{"MAXTRANS", &Storage::maxTrans}}) {
    if (acceptWord(n.word)) {
      s.*(n.field) = integer();
      return true;
    }
  }
  if (acceptWord("LOGGING")) return s.logging = true, true;
  if (acceptWord("NOLOGGING")) return s.logging = false, true;
  if (acceptWord("COMPRESS")) {
    if (p.peek().kind == sql::TokenKind::Number) integer();
    return s.compress = true, true;
  }
  if (acceptWord("NOCOMPRESS")) return s.compress = false, true;
  if (acceptWord("CACHE")) return s.cache = true, true;
  if (acceptWord("NOCACHE")) return s.cache = false, true;
  if (acceptWord("PARALLEL")) {
    s.degree = p.peek().kind == sql::TokenKind::Number ? std::to_string(integer()) : "DEFAULT";
    return true;
  }
  if (acceptWord("NOPARALLEL")) return s.degree = "1", true;
  for (const char* w : {"MONITORING", "NOMONITORING", "ROWDEPENDENCIES", "NOROWDEPENDENCIES", "NOSORT", "REVERSE",
                        "ONLINE"})
    if (acceptWord(w)) return true;
  if (peekWord("COMPUTE") && peekWord("STATISTICS", 1)) {
    p.next();
    p.next();
    return true;
  }
  if (!acceptWord("STORAGE")) return false;
  p.expectOp("(");
  if (p.peekOp(")")) fail(2143, "invalid STORAGE option");
  while (!p.acceptOp(")")) {
    if (acceptWord("INITIAL")) s.initial = size();
    else if (acceptWord("NEXT")) s.next = size();
    else if (acceptWord("MINEXTENTS")) s.minExtents = integer();
    else if (acceptWord("MAXEXTENTS")) s.maxExtents = acceptWord("UNLIMITED") ? 2147483645 : integer();
    else if (acceptWord("PCTINCREASE")) s.pctIncrease = integer();
    else if (acceptWord("FREELISTS")) s.freelists = integer();
    else if (acceptWord("FREELIST")) {
      expectWord("GROUPS");
      s.freelistGroups = integer();
    } else if (acceptWord("BUFFER_POOL")) {
      std::string pool = anyWord();
      if (pool != "DEFAULT" && pool != "KEEP" && pool != "RECYCLE") fail(2143, "invalid STORAGE option");
      s.bufferPool = pool;
    } else if (acceptWord("OPTIMAL")) {
      if (!acceptWord("NULL")) size();
    } else {
      fail(2143, "invalid STORAGE option");
    }
  }
  return true;
}

std::string Context::systemName(const char* prefix) {
  int64_t n = catalog.nextNumber("SYSTEM_NAME_SEQ", 5000);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%06lld", prefix, static_cast<long long>(n));
  return buf;
}

std::string Context::defaultTablespace(const std::string& owner) {
  auto u = catalog.findUser(owner);
  if (u && !u->defaultTablespace.empty()) return u->defaultTablespace;
  return owner == "SYS" || owner == "SYSTEM" ? "SYSTEM" : "USERS";
}

void Context::invalidateDependants(const std::string& owner, const std::string& name) {
  std::set<std::pair<std::string, std::string>> seen;
  std::vector<std::pair<std::string, std::string>> pending{{owner, name}};
  while (!pending.empty()) {
    auto [o, n] = pending.back();
    pending.pop_back();
    Stmt st(db, "SELECT DISTINCT owner, name, type FROM dd_dependency WHERE referenced_owner = ?1 AND "
                "referenced_name = ?2 AND referenced_link_name IS NULL");
    st.bind(1, o).bind(2, n);
    while (st.step()) {
      std::string dOwner = st.getText(0), dName = st.getText(1), dType = st.getText(2);
      if (!seen.insert({dOwner, dName + "\x1f" + dType}).second) continue;
      if (dType == "TABLE") continue;  // a foreign key or cluster does not invalidate a table
      for (const auto& obj : catalog.findObjects(dOwner, dName))
        if (obj.type == dType && obj.status != "INVALID") catalog.setStatus(obj.id, "INVALID");
      pending.push_back({dOwner, dName});
    }
  }
}

void Context::addDependency(const std::string& owner, const std::string& name, const std::string& type,
                            const std::string& refOwner, const std::string& refName, const std::string& refType,
                            const std::string& link) {
  Stmt st(db, "INSERT INTO dd_dependency (owner, name, type, referenced_owner, referenced_name, referenced_type, "
              "referenced_link_name) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  st.bind(1, owner).bind(2, name).bind(3, type).bind(4, refOwner).bind(5, refName);
  if (refType.empty()) st.bindNull(6); else st.bind(6, refType);
  if (link.empty()) st.bindNull(7); else st.bind(7, link);
  st.run();
}

void storeStorage(sqlite3* db, const std::string& table, const std::string& where,
                  const std::vector<std::string>& whereValues, const Storage& s) {
  std::vector<std::pair<std::string, std::optional<std::string>>> sets;
  auto num = [&](const char* col, const std::optional<int64_t>& v) {
    if (v) sets.push_back({col, std::to_string(*v)});
  };
  if (s.tablespace) sets.push_back({"tablespace_name", *s.tablespace});
  num("pct_free", s.pctFree);
  num("pct_used", s.pctUsed);
  num("ini_trans", s.iniTrans);
  num("max_trans", s.maxTrans);
  num("initial_extent", s.initial);
  num("next_extent", s.next);
  num("min_extents", s.minExtents);
  num("max_extents", s.maxExtents);
  num("pct_increase", s.pctIncrease);
  num("freelists", s.freelists);
  num("freelist_groups", s.freelistGroups);
  if (s.bufferPool) sets.push_back({"buffer_pool", *s.bufferPool});
  if (s.logging) sets.push_back({"logging", *s.logging ? "YES" : "NO"});
  if (s.compress) sets.push_back({"compression", *s.compress ? "ENABLED" : "DISABLED"});
  if (sets.empty()) return;
  std::string sql = "UPDATE " + table + " SET ";
  for (size_t i = 0; i < sets.size(); ++i) sql += (i ? ", " : "") + sets[i].first + " = ?" + std::to_string(i + 1);
  sql += " WHERE " + where;
  Stmt st(db, sql);
  int i = 1;
  for (const auto& [col, v] : sets) st.bind(i++, *v);
  for (const auto& w : whereValues) st.bind(i++, w);
  st.run();
}

// Runs one statement on the executor's connection, values bound in order.
void exec(Context& c, const std::string& sql, std::initializer_list<std::string> values) {
  Stmt st(c.db, sql);
  int i = 1;
  for (const auto& v : values) st.bind(i++, v);
  st.run();
}

bool exists(Context& c, const std::string& sql, std::initializer_list<std::string> values) {
  Stmt st(c.db, sql);
  int i = 1;
  for (const auto& v : values) st.bind(i++, v);
  return st.step();
}

}  // namespace tarvik::server::ddl

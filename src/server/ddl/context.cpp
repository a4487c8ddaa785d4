/*
 * Gives DDL statements their common ground: privilege checks that end in Oracle error codes,
 * dictionary reads and writes, and a transaction that keeps one statement's writes together.
 * Context loads the user's privileges once and answers the checks from them, while the free
 * helpers run their SQL on the same SQLite connection. An Atomic on that connection undoes the
 * writes if its scope is left without commit(). Tables collected in rowsChanged are reported by
 * rowsCommitted(), which has to run after the commit.
 */
#include "server/ddl/context.h"

#include <cctype>
#include <cstdio>
#include <set>

#include "server/ddl/space.h"
#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"
#include "server/values/utf8.h"

namespace tarvik::server::ddl {

std::string upper(std::string s) { return values::asciiUpperText(s); }

std::string sqlQuote(const std::string& s) { return quoteLiteral(s); }

// Autocommit being on means that no transaction is open, so this object starts and owns one;
// IMMEDIATE takes the write lock now instead of at the first write. Otherwise a savepoint nests
// inside the caller's transaction, and no SchemaChange is made.
Atomic::Atomic(sqlite3* db, bool additions) : db_(db), own_(sqlite3_get_autocommit(db) != 0) {
  execSql(db_, own_ ? "BEGIN IMMEDIATE" : "SAVEPOINT tarvik_ddl");
  if (!own_) return;
  try {
    change_.emplace(db_, additions);
  } catch (...) {
    // A constructor that throws never gets its destructor run, so the transaction just begun must
    // be rolled back here.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Uses plain sqlite3_exec and ignores its result, because a destructor may run while another error
// is already on its way. ROLLBACK TO undoes the work but leaves the savepoint open, hence the
// RELEASE after it.
Atomic::~Atomic() {
  if (done_) return;
  if (own_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  else sqlite3_exec(db_, "ROLLBACK TO tarvik_ddl; RELEASE tarvik_ddl", nullptr, nullptr, nullptr);
}

// A throw from any step up to the COMMIT leaves done_ false, so the destructor still rolls back.
// done_ is set before committed() runs, since by then there is nothing left to undo.
void Atomic::commit() {
  settleSegments(db_);
  if (change_) change_->beforeCommit();
  execSql(db_, own_ ? "COMMIT" : "RELEASE tarvik_ddl");
  done_ = true;
  if (change_) change_->committed();
}

Context::Context(ServerSession& s)
    : session(s), db(s.db()), catalog(s.catalog()), user(s.context().user),
      schema(s.context().currentSchema.empty() ? s.context().user : s.context().currentSchema) {}

void Context::rowsCommitted() {
  if (!rowsChanged.empty()) session.instance().locks().committed(rowsChanged, session.sid(), UINT64_MAX);
  // Emptied so that a second call does not report the same tables again.
  rowsChanged.clear();
}

// The set is fetched at the first check and the same one is kept for the life of this Context; the
// returned reference must not outlive it.
const security::PrivilegeSet& Context::privs() {
  if (!privs_) privs_ = security::privilegesOf(db, user);
  return *privs_;
}

void Context::require(const std::string& sysPriv) {
  if (!has(sysPriv)) throw OraError(1031, "insufficient privileges");
}

// An empty `own` means the owner needs no privilege in the own schema. An owner who lacks `own`
// still passes with `any`.
void Context::requireFor(const std::string& owner, const std::string& own, const std::string& any) {
  if (owner == user && (own.empty() || has(own))) return;
  if (has(any)) return;
  throw OraError(1031, "insufficient privileges");
}

void Context::requireOn(const std::string& owner, const std::string& name, const std::string& type,
                        const std::string& any, const OraError& missing, const std::string& onObject) {
  if (owner == user || has(any) || (!onObject.empty() && privs().hasOn(owner, name, onObject))) return;
  refuseOn(owner, name, type, missing);
}

void Context::refuseOn(const std::string& owner, const std::string& name, const std::string& type,
                       const OraError& missing) {
  // SYS.DUAL skips the visibility test, so refusing it gives ORA-01031 and not `missing`.
  const bool dual = owner == "SYS" && name == "DUAL";  // everyone reads it
  if (!dual && !security::maySee(privs(), owner, name, type)) throw missing;
  throw OraError(1031, "insufficient privileges");
}

// Visibility is judged by the indexed table, looked up in dd_index. If the index has no row there,
// its own name is used for the test instead.
void requireOnIndex(Context& c, const QualifiedName& index, const std::string& any) {
  if (index.owner == c.user || c.has(any)) return;
  std::string tableOwner = index.owner, table = index.name;
  Stmt st(c.db, "SELECT table_owner, table_name FROM dd_index WHERE owner = ?1 AND index_name = ?2");
  st.bind(1, index.owner).bind(2, index.name);
  if (st.step()) tableOwner = st.getText(0), table = st.getText(1);
  c.refuseOn(tableOwner, table, "TABLE", OraError(1418, "specified index does not exist"));
}

std::string Context::systemName(const char* prefix) {
  int64_t n = catalog.nextNumber("SYSTEM_NAME_SEQ", 5000);
  char buf[64];
  // Pads to at least six digits: 5000 with the default prefix gives SYS_C005000, and a longer
  // number is written in full.
  std::snprintf(buf, sizeof buf, "%s%06lld", prefix, static_cast<long long>(n));
  return buf;
}

std::string Context::defaultTablespace(const std::string& owner) {
  auto u = catalog.findUser(owner);
  if (u && !u->defaultTablespace.empty()) return u->defaultTablespace;
  return owner == "SYS" || owner == "SYSTEM" ? "SYSTEM" : "USERS";
}

// Walks the dependency graph with a work list. If view V reads table T and procedure P uses V,
// starting from T marks V, queues it, and then finds P through V. `seen` makes the walk end even
// when objects depend on each other. Rows with a link name are skipped, as they refer to an object
// in another database.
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
      // The type is part of the key because objects of different types can share a name, such as a
      // package and its body; the separator keeps name and type apart.
      if (!seen.insert({dOwner, dName + "\x1f" + dType}).second) continue;
      if (dType == "TABLE") continue;  // a foreign key or cluster does not invalidate a table
      for (const auto& obj : catalog.findObjects(dOwner, dName))
        if (obj.type == dType && obj.status != "INVALID") catalog.setStatus(obj.id, "INVALID");
      // Queued even if it was INVALID already, so its own dependants are still reached.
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
  // Empty type and link are stored as NULL; invalidateDependants() finds local references by that
  // NULL link.
  if (refType.empty()) st.bindNull(6); else st.bind(6, refType);
  if (link.empty()) st.bindNull(7); else st.bind(7, link);
  st.run();
}

// Builds an UPDATE from the attributes that are set, so the others keep their stored values.
// `table` and `where` go into the SQL as text and must not carry user input; values are bound. The
// set values take ?1 to ?n, so the parameters in `where` must follow them, as a bare ? does: with
// two attributes set, its first one is number 3.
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
  // An UPDATE with an empty SET list would be a syntax error.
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

std::vector<std::string> texts(Context& c, const std::string& sql, std::initializer_list<std::string> values) {
  Stmt st(c.db, sql);
  int i = 1;
  for (const auto& v : values) st.bind(i++, v);
  std::vector<std::string> out;
  while (st.step()) out.push_back(st.getText(0));
  return out;
}

// Must be called while the old object's row still exists; without a row it returns the present
// time.
std::string createdOf(Context& c, int64_t objectId) {
  auto created = texts(c, "SELECT CTIME FROM \"SYS.OBJ$\" WHERE \"OBJ#\" = ?1", {std::to_string(objectId)});
  return created.empty() ? nowText() : created[0];
}

// Moves the new object's rows over to the old number. The old object's own rows should be gone by
// then, or both would share that number.
void keepIdentity(Context& c, int64_t newId, int64_t oldId, const std::string& created) {
  exec(c, "UPDATE \"SYS.OBJ$\" SET \"OBJ#\" = ?1, CTIME = ?2 WHERE \"OBJ#\" = ?3",
       {std::to_string(oldId), created, std::to_string(newId)});
  // These tables refer to the object by its number and must follow it; an UPDATE that matches no
  // row does nothing.
  for (const char* t : {"SYS.COL$", "SYS.SYN$", "SYS.SEQ$"})
    exec(c, std::string("UPDATE ") + quoteIdent(t) + " SET \"OBJ#\" = ?1 WHERE \"OBJ#\" = ?2",
         {std::to_string(oldId), std::to_string(newId)});
}

}  // namespace tarvik::server::ddl

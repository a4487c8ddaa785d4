#pragma once
// What every DDL/DCL executor works with: the session, its connection and
// catalog, the statement's parser, the user's privileges, and helpers for
// the clauses many statements share (sizes, storage, names).

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/engine/catalog.h"
#include "server/security/privileges.h"
#include "server/sql/parser.h"

namespace tarvik::server {
class ServerSession;
}

namespace tarvik::server::ddl {

// Physical attributes as given; unset ones take the defaults of the kind.
struct Storage {
  std::optional<std::string> tablespace;
  std::optional<int64_t> pctFree, pctUsed, iniTrans, maxTrans;
  std::optional<int64_t> initial, next, minExtents, maxExtents, pctIncrease, freelists, freelistGroups;
  std::optional<std::string> bufferPool;
  std::optional<bool> logging, compress, cache;
  std::optional<std::string> degree;
  bool any() const;
};

struct QualifiedName {
  std::string owner;
  std::string name;
  bool ownerGiven = false;
};

class Context {
 public:
  Context(ServerSession& session, std::string_view sql);

  ServerSession& session;
  sqlite3* db;
  Catalog& catalog;
  sql::Parser p;
  std::string user;  // the session user (privileges)
  std::string schema;  // the current schema (unqualified names)

  const security::PrivilegeSet& privs();
  bool has(const std::string& sysPriv) { return privs().has(sysPriv); }
  void require(const std::string& sysPriv);  // ORA-01031
  // Own schema needs `own`, another's needs `any` (ORA-01031).
  void requireFor(const std::string& owner, const std::string& own, const std::string& any);

  // [owner.]name; owner defaults to the current schema.
  QualifiedName name(const char* what = "table");
  // The rest of the statement must be empty (ORA-00933).
  void end();
  [[noreturn]] void fail(int code, const std::string& message) { p.fail(code, message); }

  // Numbers and sizes: 12, 64K, 10M, 1G.
  int64_t integer();
  int64_t size();
  // The next word whatever it is, reserved words too (DEFAULT, PUBLIC).
  std::string anyWord();
  bool acceptWord(const char* w) { return p.acceptKeyword(w); }
  void expectWord(const char* w) { p.expectKeyword(w); }
  bool peekWord(const char* w, size_t ahead = 0) const { return p.peekKeyword(w, ahead); }

  // One storage-related clause at the current position; false when the
  // next words are not one.
  bool storageClause(Storage& s);
  void storageClauses(Storage& s) {
    while (storageClause(s)) {
    }
  }
  // Source text of tokens [from, to).
  std::string text(size_t from, size_t to) const { return p.sourceBetween(from, to); }
  // Source text of a parenthesized group starting at the current "(";
  // returns the text inside and moves past the ")".
  std::string parenthesized();

  // A new system name: SYS_C0nnnnn for constraints, SYS_IL... as Oracle forms them.
  std::string systemName(const char* prefix = "SYS_C");
  // The owner's default tablespace.
  std::string defaultTablespace(const std::string& owner);

  // Marks objects depending on owner.name INVALID (transitively).
  void invalidateDependants(const std::string& owner, const std::string& name);
  void addDependency(const std::string& owner, const std::string& name, const std::string& type,
                     const std::string& refOwner, const std::string& refName, const std::string& refType,
                     const std::string& link = {});
  void touch(int64_t objectId) { catalog.touch(objectId); }

 private:
  std::shared_ptr<const security::PrivilegeSet> privs_;
};

// Makes one statement's changes atomic: a write transaction of its own,
// or a savepoint inside the caller's; rolled back unless commit() ran.
class Atomic {
 public:
  explicit Atomic(sqlite3* db);
  ~Atomic();
  Atomic(const Atomic&) = delete;
  Atomic& operator=(const Atomic&) = delete;
  void commit();

 private:
  sqlite3* db_;
  bool own_ = false;
  bool done_ = false;
};

// Values and names as SQL text.
std::string upper(std::string s);
std::string sqlQuote(const std::string& s);

// Writes one row of storage attributes into the dictionary table's columns
// (tablespace_name, pct_free, ...) of the row `where` selects.
void storeStorage(sqlite3* db, const std::string& table, const std::string& where,
                  const std::vector<std::string>& whereValues, const Storage& s);

// One statement on the executor's connection, values bound in order;
// exists() tells whether it yields a row.
void exec(Context& c, const std::string& sql, std::initializer_list<std::string> values);
bool exists(Context& c, const std::string& sql, std::initializer_list<std::string> values);

}  // namespace tarvik::server::ddl

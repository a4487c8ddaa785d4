#pragma once
// What every DDL/DCL executor works with: the session, its connection and
// catalog, the user's privileges, and helpers the statements share
// (system names, dependencies, statement atomicity).

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "server/ddl/clauses.h"
#include "server/engine/catalog.h"
#include "server/engine/schema_additions.h"
#include "server/security/privileges.h"

namespace tarvik::server {
class ServerSession;
}

namespace tarvik::server::ddl {

class Context {
 public:
  explicit Context(ServerSession& session);

  ServerSession& session;
  sqlite3* db;
  Catalog& catalog;
  std::string user;    // the session user (privileges)
  std::string schema;  // the current schema (unqualified names)

  const security::PrivilegeSet& privs();
  bool has(const std::string& sysPriv) { return privs().has(sysPriv); }
  void require(const std::string& sysPriv);  // ORA-01031
  // Own schema needs `own`, another's needs `any` (ORA-01031).
  void requireFor(const std::string& owner, const std::string& own, const std::string& any);
  // Another schema's existing object needs `any` (or the object privilege
  // `onObject` on it). A user who cannot even see the object is told it
  // does not exist (`missing`), as if it were not there; one who can gets
  // ORA-01031. An index is seen through its table: pass the table.
  void requireOn(const std::string& owner, const std::string& name, const std::string& type, const std::string& any,
                 const OraError& missing, const std::string& onObject = {});
  // The same refusal, when the statement's own rule already said no.
  [[noreturn]] void refuseOn(const std::string& owner, const std::string& name, const std::string& type,
                             const OraError& missing);

  // A new system name: SYS_C0nnnnn for constraints, SYS_P... as Oracle forms them.
  std::string systemName(const char* prefix = "SYS_C");
  // The owner's default tablespace.
  std::string defaultTablespace(const std::string& owner);

  // Marks objects depending on owner.name INVALID (transitively).
  void invalidateDependants(const std::string& owner, const std::string& name);
  void addDependency(const std::string& owner, const std::string& name, const std::string& type,
                     const std::string& refOwner, const std::string& refName, const std::string& refType,
                     const std::string& link = {});
  void touch(int64_t objectId) { catalog.touch(objectId); }

  // Tables whose rows the statement emptied or moved. Once it has
  // committed, rowsCommitted() counts them as changed, so a statement of
  // another session that read them before runs again on what is left.
  std::set<int64_t> rowsChanged;
  void rowsCommitted();

 private:
  std::shared_ptr<const security::PrivilegeSet> privs_;
};

// Makes one statement's changes atomic: a write transaction of its own,
// or a savepoint inside the caller's; rolled back unless commit() ran. A
// transaction of its own starts on the whole schema; with `additions`, the
// tables it makes and their indexes make no other connection read its
// schema again (engine/schema_additions.h).
class Atomic {
 public:
  explicit Atomic(sqlite3* db, bool additions = false);
  ~Atomic();
  Atomic(const Atomic&) = delete;
  Atomic& operator=(const Atomic&) = delete;
  void commit();

 private:
  sqlite3* db_;
  bool own_ = false;
  bool done_ = false;
  std::optional<SchemaChange> change_;
};

// Another schema's index needs `any`; one whose table the user cannot see
// does not exist for him (ORA-01418).
void requireOnIndex(Context& c, const QualifiedName& index, const std::string& any);

// A re-created object (OR REPLACE) keeps its OBJECT_ID and CREATED.
std::string createdOf(Context& c, int64_t objectId);
void keepIdentity(Context& c, int64_t newId, int64_t oldId, const std::string& created);

// Values and names as SQL text.
std::string upper(std::string s);
std::string sqlQuote(const std::string& s);

// Writes one row of storage attributes into the dictionary table's columns
// (tablespace_name, pct_free, ...) of the row `where` selects.
void storeStorage(sqlite3* db, const std::string& table, const std::string& where,
                  const std::vector<std::string>& whereValues, const Storage& s);

// One statement on the executor's connection, values bound in order;
// exists() tells whether it yields a row, texts() reads its first column.
void exec(Context& c, const std::string& sql, std::initializer_list<std::string> values);
bool exists(Context& c, const std::string& sql, std::initializer_list<std::string> values);
std::vector<std::string> texts(Context& c, const std::string& sql, std::initializer_list<std::string> values);

}  // namespace tarvik::server::ddl

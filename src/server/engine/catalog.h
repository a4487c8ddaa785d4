#pragma once
// The core catalog: users, objects and columns, kept in the database's own
// tables (SYS.USER$, SYS.OBJ$, SYS.COL$, SYS.SYN$, SYS.SEQ$, SYS.PROPS$).
// Every user table is a SQLite table named "OWNER.NAME" (see storeName).
// A Catalog works on one SQLite connection; callers own the transaction.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/api.h"
#include "server/engine/sqlite_util.h"
#include "server/sql/ast.h"

namespace tarvik::server {

struct UserInfo {
  int64_t id = 0;
  std::string name;
  bool isRole = false;
  std::string passwordHash;
  std::string accountStatus = "OPEN";
  std::string defaultTablespace;
  std::string temporaryTablespace;
  std::string profile = "DEFAULT";
};

struct ObjectInfo {
  int64_t id = 0;
  int64_t ownerId = 0;
  std::string owner;
  std::string name;
  std::string subname;
  std::string type;    // OBJECT_TYPE text: TABLE, VIEW, SEQUENCE, SYNONYM, INDEX, ...
  std::string status;  // VALID / INVALID
  std::string store;   // the SQLite table or view, when the object has one
  int nameSpace = 1;
  bool temporary = false;
};

// DATA_SCALE NULL (a NUMBER's scale runs from -84 to 127).
inline constexpr int kNoScale = -1000;

struct ColumnInfo {
  std::string name;
  int position = 0;
  std::string dataType;  // as ALL_TAB_COLUMNS spells it: VARCHAR2, NUMBER, TIMESTAMP(6), ...
  int64_t length = 0;    // DATA_LENGTH in bytes
  int precision = -1;    // -1 = NULL
  int scale = kNoScale;
  bool nullable = true;
  std::string defaultText;  // DATA_DEFAULT as typed; empty for none
  int64_t charLength = 0;
  bool charUsed = false;
  std::string typeOwner;

  ColumnDesc describe() const;
  // The declared type of the SQLite column (gives the storage affinity).
  std::string sqliteDecl() const;
};

struct SynonymInfo {
  std::string owner;
  std::string name;
  std::string link;
};

struct SequenceInfo {
  int64_t id = 0;
  int64_t increment = 1;
  std::string minValue = "1";
  std::string maxValue = "999999999999999999999999999";
  bool cycle = false;
  bool order = false;
  int64_t cache = 20;
  int64_t lastNumber = 1;  // the next value to hand out
};

// The namespace an object type lives in: names must be unique per owner
// and namespace (tables, views, sequences, synonyms, units share 1).
int objectNamespace(const std::string& type);

// DATA_TYPE, lengths and OraType of a type as written.
ColumnInfo columnFromType(const sql::TypeSpec& t);
// Oracle type of a DATA_TYPE spelling (VARCHAR2, TIMESTAMP(6) WITH TIME ZONE, ...).
OraType oraTypeOf(const std::string& dataType);

// Password hash stored in USER$: hex SHA-256 of the user name and the
// upper-cased password (10g compares passwords case-insensitively).
std::string passwordHash(const std::string& user, const std::string& password);

// The dictionary's index of what a table's kind is read from (the browser's
// table folder joins ALL_TABLES on the name for it): such a lookup reads this
// index alone, not one scattered page of dd_table's wide rows per table. Made
// with the dictionary's tables, and on open in databases older than it.
inline constexpr const char* kTableKindIndex =
    "CREATE INDEX IF NOT EXISTS dd_table_kind ON dd_table"
    " (owner, table_name, dropped, iot_type, cluster_name, temporary, partitioned)";

class Catalog {
 public:
  explicit Catalog(sqlite3* db) : db_(db) {}

  // The core tables and SYS; run once on a new database.
  static void createCoreTables(sqlite3* db, const std::string& dbName);
  // Brings the core tables of a database made by an earlier version up to
  // date: its registry tables go (the registry lives beside the file now),
  // missing indexes are made.
  static void upgradeCoreTables(sqlite3* db);
  // A database made before names that differ only in case could live side
  // by side gives its names with lower-case letters their SQLite spelling
  // (storeIdent), once; a new one is marked as spelt so from the start.
  static void respellStoredNames(sqlite3* db);
  static void markStoredNamesSpelt(sqlite3* db);

  // The SQLite name of an object (table, view, index) of `owner`.
  static std::string storeName(const std::string& owner, const std::string& name) {
    return storeIdent(owner) + "." + storeIdent(name);
  }

  std::optional<UserInfo> findUser(const std::string& name) const;
  std::optional<UserInfo> findUserById(int64_t id) const;
  int64_t createUser(const std::string& name, const std::string& password, bool isRole = false);
  void setPassword(const std::string& name, const std::string& password);

  // Objects by owner and name in a namespace (1 = tables, views, units ...).
  std::optional<ObjectInfo> findObject(const std::string& owner, const std::string& name, int nameSpace = 1) const;
  std::optional<ObjectInfo> findObjectById(int64_t id) const;
  std::vector<ObjectInfo> findObjects(const std::string& owner, const std::string& name) const;
  // Records an object; the new OBJECT_ID is unique and never reused.
  int64_t createObject(const std::string& owner, const std::string& name, const std::string& type,
                       const std::string& store = {}, const std::string& subname = {});
  void dropObject(int64_t id);
  void setStatus(int64_t id, const std::string& status);
  void touch(int64_t id);  // LAST_DDL_TIME and TIMESTAMP now
  int64_t nextObjectId();

  std::vector<ColumnInfo> columns(int64_t objectId) const;
  void setColumns(int64_t objectId, const std::vector<ColumnInfo>& cols);

  // A table: the SQLite table, the object and its columns.
  int64_t createTable(const std::string& owner, const std::string& name, const std::vector<ColumnInfo>& cols,
                      bool temporary = false);
  // Drops the SQLite table and the catalog rows of the object.
  void dropTable(int64_t objectId);
  // A table in the recycle bin keeps its SQLite table and indexes under the
  // names they had, so that dropping it changes no SQLite schema. Before a
  // SQLite table, view or index takes `name`, a binned table that holds it
  // moves out of the way: its table takes its bin name and its indexes go
  // (FLASHBACK makes them again from the dictionary).
  void claimSqliteName(const std::string& name);
  // A view over SQLite SQL already translated; the columns describe it.
  int64_t createView(const std::string& owner, const std::string& name, const std::string& sqliteSelect,
                     const std::vector<ColumnInfo>& cols);

  std::optional<SynonymInfo> synonym(int64_t objectId) const;
  int64_t createSynonym(const std::string& owner, const std::string& name, const SynonymInfo& target);

  std::optional<SequenceInfo> sequence(int64_t objectId) const;
  int64_t createSequence(const std::string& owner, const std::string& name, const SequenceInfo& s);

  std::string property(const std::string& name) const;
  void setProperty(const std::string& name, const std::string& value);
  // Atomically increments a numeric property and returns the new value.
  int64_t nextNumber(const std::string& name, int64_t start);

  sqlite3* db() const { return db_; }

 private:
  sqlite3* db_;
};

}  // namespace tarvik::server

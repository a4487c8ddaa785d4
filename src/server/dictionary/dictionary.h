#pragma once
// The data dictionary: base tables beside the engine's core catalog and
// the Oracle views over them (ALL_/DBA_/USER_, V$, SYS.), created in the
// database file as SQLite views. The engine resolves a dictionary name
// through findView() and checks access with mayRead().

#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace tarvik::server::dictionary {

// Who may read a view: everyone (ALL_, USER_, DUAL, V$VERSION, ...) or only
// holders of SELECT ANY DICTIONARY (DBA_, V$, SYS. tables).
enum class ViewAccess { Public, Catalog };

struct ViewColumn {
  std::string name;
  std::string type;  // Oracle type as written: VARCHAR2(30), NUMBER, DATE, LONG
};

struct ViewDef {
  std::string name;        // Oracle name without owner: ALL_OBJECTS, V$VERSION, OBJ$
  std::string sqliteName;  // the SQLite view that serves it
  ViewAccess access = ViewAccess::Public;
  std::vector<ViewColumn> columns;
};

// Creates the dictionary's base tables, views and functions on a new
// database and seeds the rows Oracle's CREATE DATABASE leaves (tablespaces,
// roles, profile DEFAULT, parameters). Idempotent.
void createDictionary(sqlite3* db, const std::string& dbName);

// SYS.PLAN_TABLE$ (a global temporary table, ON COMMIT PRESERVE ROWS) and
// the public synonym PLAN_TABLE that EXPLAIN PLAN writes to. Idempotent.
void createPlanTable(sqlite3* db);

// Registers the dictionary's SQL functions on a connection (visibility,
// current user); every connection that reads the views needs them.
void registerFunctions(sqlite3* db);

// A dictionary view by its Oracle name (upper case, without "SYS."); V_$X
// and V$X are the same view. Null when there is none.
const ViewDef* findView(std::string_view name);
// A view's object name under SYS: V$X is SYS.V_$X behind the public synonym V$X.
std::string objectNameOf(const std::string& name);
const std::vector<ViewDef>& allViews();

// Whether `user` may read `view` (ORA-00942 otherwise).
bool mayRead(sqlite3* db, const std::string& user, const ViewDef& view);

std::span<const char* const> baseTableStatements();

}  // namespace tarvik::server::dictionary

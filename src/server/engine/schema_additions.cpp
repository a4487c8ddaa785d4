#include "server/engine/schema_additions.h"

#include <atomic>
#include <mutex>
#include <set>
#include <unordered_map>

#include "server/engine/sqlite_util.h"

namespace tarvik::server {

namespace {

struct ConnectionSchema {
  int64_t knownCount = -1;  // additions the loaded schema is known to hold
  bool changing = false;    // inside a SchemaChange
  bool additions = false;
  int64_t startCount = 0;
  bool added = false;
  std::set<std::string> newTables;
  bool plainNext = false;  // the next addition runs as plain DDL (more follow)
  int64_t foldFrom = -1;   // the cookie before that plain addition ...
  int64_t foldTo = -1;     // ... and after it
};

std::mutex gMutex;
std::unordered_map<sqlite3*, ConnectionSchema> gConnections;
std::atomic<int> gAdditionsUnderWay{0};

ConnectionSchema* stateOf(sqlite3* db) {
  std::lock_guard<std::mutex> g(gMutex);
  auto it = gConnections.find(db);
  return it == gConnections.end() ? nullptr : &it->second;
}

int64_t pragmaValue(sqlite3* db, const char* sql) {
  Stmt st(db, sql);
  return st.step() ? st.getInt(0) : 0;
}

// What one statement does to the schema, as SQLite's authorizer reports it
// while preparing it.
struct Inspection {
  const std::set<std::string>* newTables = nullptr;
  int creates = 0;
  std::string table;  // a table it creates
  bool other = false;  // anything but creating a table or an index on a new one
};

int inspect(void* arg, int action, const char* a1, const char* a2, const char* dbName, const char*) {
  auto* in = static_cast<Inspection*>(arg);
  const bool inMain = dbName && std::string_view(dbName) == "main";
  switch (action) {
    case SQLITE_CREATE_TABLE:
      ++in->creates;
      if (!inMain || !a1) in->other = true;
      else in->table = a1;
      break;
    case SQLITE_CREATE_INDEX:
      ++in->creates;
      if (!inMain || !a2 || !in->newTables->count(a2)) in->other = true;
      break;
    case SQLITE_INSERT:  // the new row of sqlite_master, written in two steps
    case SQLITE_UPDATE:
      if (!a1 || (std::string_view(a1) != "sqlite_master" && std::string_view(a1) != "sqlite_schema")) in->other = true;
      break;
    case SQLITE_REINDEX:  // a new index is filled
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_SELECT:
      break;
    default:
      in->other = true;
  }
  return SQLITE_OK;
}

// A statement past execSql (which would inspect it as an addition again).
void execDirect(sqlite3* db, const std::string& sql) {
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throwSqlite(db, rc, sql);
}

bool onlyWhitespace(const char* s) {
  for (; s && *s; ++s)
    if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n' && *s != ';') return false;
  return true;
}

}  // namespace

void schemaConnectionOpened(sqlite3* db) {
  int64_t count = pragmaValue(db, "PRAGMA user_version");
  std::lock_guard<std::mutex> g(gMutex);
  gConnections[db].knownCount = count;
}

void schemaConnectionClosed(sqlite3* db) {
  std::lock_guard<std::mutex> g(gMutex);
  gConnections.erase(db);
}

bool reloadSchemaIfStale(sqlite3* db) {
  ConnectionSchema* s = stateOf(db);
  if (!s || s->changing) return false;
  // the count first: the schema read after it holds at least those additions
  int64_t count = pragmaValue(db, "PRAGMA user_version");
  if (count == s->knownCount) return false;
  execDirect(db, "PRAGMA writable_schema=RESET");
  s->knownCount = count;
  return true;
}

void ensureSchemaKnows(sqlite3* db, const std::string& store) {
  if (store.empty()) return;
  if (sqlite3_table_column_metadata(db, nullptr, store.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr) == SQLITE_OK)
    return;
  reloadSchemaIfStale(db);
}

bool isMissingObjectError(std::string_view message) {
  return message.rfind("no such table", 0) == 0 || message.rfind("no such index", 0) == 0;
}

SchemaChange::SchemaChange(sqlite3* db, bool additions) : db_(db), additions_(additions) {
  ConnectionSchema* s = stateOf(db);
  if (!s) return;
  reloadSchemaIfStale(db);
  s->changing = true;
  s->additions = additions;
  s->startCount = s->knownCount;
  s->added = false;
  s->newTables.clear();
  s->plainNext = false;
  s->foldFrom = s->foldTo = -1;
  if (additions_) ++gAdditionsUnderWay;
}

SchemaChange::~SchemaChange() {
  if (ConnectionSchema* s = stateOf(db_)) {
    s->changing = false;
    s->additions = false;
    s->newTables.clear();
  }
  if (additions_) --gAdditionsUnderWay;
}

void SchemaChange::beforeCommit() {
  ConnectionSchema* s = stateOf(db_);
  if (s && s->added) execDirect(db_, "PRAGMA user_version = " + std::to_string(s->startCount + 1));
}

void SchemaChange::committed() {
  ConnectionSchema* s = stateOf(db_);
  if (s && s->added) s->knownCount = s->startCount + 1;
}

void additionsFollow(sqlite3* db) {
  ConnectionSchema* s = stateOf(db);
  if (s && s->changing && s->additions) s->plainNext = true;
}

bool runAsAddition(sqlite3* db, std::string_view sql) {
  if (gAdditionsUnderWay.load() == 0) return false;
  ConnectionSchema* s = stateOf(db);
  if (!s || !s->changing || !s->additions) return false;
  const std::string text(sql);
  Inspection in;
  in.newTables = &s->newTables;
  sqlite3_stmt* probe = nullptr;
  const char* tail = nullptr;
  sqlite3_set_authorizer(db, inspect, &in);
  int rc = sqlite3_prepare_v2(db, text.c_str(), -1, &probe, &tail);
  sqlite3_set_authorizer(db, nullptr, nullptr);
  const bool single = onlyWhitespace(tail);
  sqlite3_finalize(probe);
  if (rc != SQLITE_OK || !single || in.other || in.creates != 1) return false;

  const int64_t cookie = pragmaValue(db, "PRAGMA schema_version");
  if (s->plainNext) {
    // Another addition follows and will write the cookie back over this
    // one's step: two cookie writes fewer, and each walks every table.
    // Statements prepared until then carry the cookie c + 1, which a later
    // change elsewhere may write again; the next addition's probe resets
    // the authorizer, and that expires every statement of the connection,
    // so each is prepared again against the schema it then finds.
    s->plainNext = false;
    execDirect(db, text);
    s->foldFrom = cookie;
    s->foldTo = cookie + 1;
    if (!in.table.empty()) s->newTables.insert(in.table);
    s->added = true;
    return true;
  }
  // The cookie this statement leaves: the one it found, or the one before
  // a plain addition when nothing else moved the cookie since.
  const int64_t target = s->foldTo == cookie ? s->foldFrom : cookie;
  s->foldFrom = s->foldTo = -1;

  // SQLite's own DDL writes the cookie it read when the statement was
  // prepared, plus one; "PRAGMA schema_version = n" writes n but leaves the
  // connection's copy at n - 1 (so that the connection reads its schema
  // again). Preparing the statement between two such pragmas makes it write
  // `target`, and leaves the connection's copy equal to it: nobody reads
  // the schema again.
  execDirect(db, "PRAGMA schema_version = " + std::to_string(target));
  sqlite3_stmt* st = nullptr;
  rc = sqlite3_prepare_v2(db, text.c_str(), -1, &st, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(st);
    throwSqlite(db, rc, sql);  // the caller's transaction rolls back, and with it the cookie
  }
  execDirect(db, "PRAGMA schema_version = " + std::to_string(target - 1));
  rc = sqlite3_step(st);
  const int done = sqlite3_finalize(st);
  if (rc != SQLITE_DONE) throwSqlite(db, done != SQLITE_OK ? done : rc, sql);
  if (!in.table.empty()) s->newTables.insert(in.table);
  s->added = true;
  return true;
}

}  // namespace tarvik::server

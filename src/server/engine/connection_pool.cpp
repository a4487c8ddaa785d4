// The instance's pool of ready connections: a new session takes one whose
// schema is read already, and a warm-up thread keeps one ready.

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/api.h"
#include "server/engine/instance.h"
#include "server/engine/schema_additions.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server {

namespace {

// Ready connections kept at most (returned ones and the warmed one): each
// holds a copy of the whole schema.
constexpr size_t kReadyConnections = 2;

}  // namespace

sqlite3* Instance::takeConnection() {
  sqlite3* db = nullptr;
  {
    std::unique_lock<std::mutex> lock(poolMutex_);
    poolChanged_.wait(lock, [&] { return !ready_.empty() || !warmUnderWay_ || stopping_; });
    if (!ready_.empty()) {
      db = ready_.back();
      ready_.pop_back();
    }
    if (ready_.empty() && !stopping_) askForWarmUp();
  }
  poolChanged_.notify_all();
  return db ? db : connect();
}

void Instance::askForWarmUp() {
  warmWanted_ = true;
  if (!warmer_.joinable()) {
    startingThread();
    warmer_ = std::thread(&Instance::warmConnections, this);
  }
}

void Instance::returnConnection(sqlite3* db) {
  if (!db) return;
  sqlite3_progress_handler(db, 0, nullptr, nullptr);
  waitForLocks(db, &lockWaitNotes_);
  bool keep = false;
  try {
    keep = leftNothingBehind(db);
  } catch (const OraError&) {
    // a connection that cannot tell what it holds is not handed on: it is
    // closed, and the next session opens its own
  }
  if (keep) {
    std::lock_guard<std::mutex> g(poolMutex_);
    if (!stopping_ && ready_.size() < kReadyConnections) {
      ready_.push_back(db);
      db = nullptr;
    }
  }
  if (!db) {
    poolChanged_.notify_all();
    return;
  }
  closeConnection(db);
}

size_t Instance::readyConnections() {
  std::lock_guard<std::mutex> g(poolMutex_);
  return ready_.size();
}

// The settings a session could change on its connection (configureConnection
// sets them; nothing a session runs should change them, and one that did
// keeps its connection to itself).
std::string Instance::settingsOf(sqlite3* db) {
  static const char* const kPragmas[] = {
      "PRAGMA foreign_keys",       "PRAGMA legacy_alter_table",   "PRAGMA writable_schema",
      "PRAGMA temp_store",         "PRAGMA cache_size",           "PRAGMA query_only",
      "PRAGMA recursive_triggers", "PRAGMA defer_foreign_keys",   "PRAGMA reverse_unordered_selects",
      "PRAGMA automatic_index",    "PRAGMA synchronous",          "PRAGMA journal_mode",
      "PRAGMA mmap_size",          "PRAGMA trusted_schema",       "PRAGMA cell_size_check",
      "PRAGMA secure_delete",      "PRAGMA ignore_check_constraints", "PRAGMA read_uncommitted",
      "PRAGMA cache_spill",        "PRAGMA busy_timeout",
  };
  std::string out;
  for (const char* pragma : kPragmas) {
    Stmt st(db, pragma);
    out += st.step() ? st.getText(0) : std::string("-");
    out += ';';
  }
  return out;
}

// Whether a connection carries nothing of the session that used it: no
// statement still held or running, no open transaction, nothing in its
// TEMP database (rows of temporary tables, views) nor in its pending one
// (overlays), no other attached database and the settings it was opened
// with.
bool Instance::leftNothingBehind(sqlite3* db) {
  if (!onlyIdleKeptStatements(db) || !sqlite3_get_autocommit(db)) return false;
  for (const std::string& schema : {std::string("temp"), quoteIdent(kPendingDb)}) {
    Stmt left(db, "SELECT 1 FROM " + schema + ".sqlite_master LIMIT 1");
    if (left.step()) return false;
  }
  {
    Stmt attached(db, "SELECT 1 FROM pragma_database_list WHERE name NOT IN ('main', 'temp', ?1) LIMIT 1");
    attached.bind(1, std::string(kPendingDb));
    if (attached.step()) return false;
  }
  std::string settings;
  {
    std::lock_guard<std::mutex> g(poolMutex_);
    settings = settings_;
  }
  return !settings.empty() && settingsOf(db) == settings;
}

// Keeps one connection ready: opened, configured and its schema read, off
// the thread of the session that asked.
void Instance::warmConnections() {
  std::unique_lock<std::mutex> lock(poolMutex_);
  for (;;) {
    poolChanged_.wait(lock, [&] { return stopping_ || warmWanted_; });
    if (stopping_) return;
    warmWanted_ = false;
    if (!ready_.empty()) continue;
    warmUnderWay_ = true;
    lock.unlock();
    sqlite3* db = nullptr;
    bool ready = false;
    try {
      db = openConnection();
      bool go = false;
      {
        std::lock_guard<std::mutex> g(poolMutex_);
        go = !stopping_;
        if (go) warming_ = db;
      }
      if (go) {
        schemaConnectionOpened(db);
        configure(db);
        // any statement naming a table makes SQLite read the schema
        Stmt(db, "SELECT 1 FROM sqlite_master WHERE 0").run();
        ready = true;
      }
    } catch (...) {
      // the next session then opens its own connection, and that one
      // reports what went wrong
    }
    lock.lock();
    warming_ = nullptr;
    warmUnderWay_ = false;
    if (ready && !stopping_) {
      // behind the returned ones: a session's connection goes to the next
      // session first, while its pages are still in memory
      ready_.insert(ready_.begin(), db);
      db = nullptr;
    }
    poolChanged_.notify_all();
    if (db) {
      lock.unlock();
      closeConnection(db);
      lock.lock();
    }
  }
}

}  // namespace tarvik::server

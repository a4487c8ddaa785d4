#include "server/engine/seek_high.h"

#include <sqlite3.h>

namespace tarvik::server {

// Our SQLite build can begin a statement's rowid seeks at each page's last
// key; the system library has no such call.
extern "C" int tarvik_stmt_seek_high(sqlite3_stmt* st, int on) __attribute__((weak));

void seekHigh(sqlite3* db, Stmt& st) {
  if (!tarvik_stmt_seek_high) return;
  if (const int rc = tarvik_stmt_seek_high(st.raw(), 1); rc != SQLITE_OK) throwSqlite(db, rc);
}

// Our SQLite build can code such an INSERT ... SELECT as a copy of the
// records; the system library has no such call.
extern "C" int tarvik_db_copy_rows(sqlite3* db, int on) __attribute__((weak));

Stmt copyingRows(sqlite3* db, std::string_view sql) {
  if (!tarvik_db_copy_rows) return Stmt(db, sql, Stmt::Own{});
  tarvik_db_copy_rows(db, 1);
  // only this statement's prepare: off again however it ends
  struct Off {
    sqlite3* db;
    ~Off() { tarvik_db_copy_rows(db, 0); }
  } off{db};
  return Stmt(db, sql, Stmt::Own{});
}

}  // namespace tarvik::server

// The SQLite the build was configured for is the one linked: our own build
// (cmake/SQLiteFromSource.cmake) with its entry points, or the system's
// without them, where the server takes its SAVEPOINT statements and plain
// seeks instead.

#include <gtest/gtest.h>

#include <sqlite3.h>

#ifndef TARVIK_OWN_SQLITE
#error "TARVIK_OWN_SQLITE comes from the build's configuration"
#endif

extern "C" int tarvik_statement_savepoint(sqlite3* db, int op, const char* name) __attribute__((weak));
extern "C" int tarvik_stmt_seek_high(sqlite3_stmt* st, int on) __attribute__((weak));

TEST(OwnSqlite, TheConfiguredLibraryIsLinked) {
  const bool own = TARVIK_OWN_SQLITE;
  // ours lifts the soft heap limit and leaves out unlock notification;
  // Debian's library has both
  EXPECT_EQ(sqlite3_compileoption_used("MALLOC_SOFT_LIMIT=0") == 1, own);
  EXPECT_EQ(sqlite3_compileoption_used("MALLOC_SOFT_LIMIT=1024") == 1, !own);
  EXPECT_EQ(sqlite3_compileoption_used("ENABLE_UNLOCK_NOTIFY") == 1, !own);
  EXPECT_STREQ(sqlite3_libversion(), "3.40.1");
  EXPECT_EQ(tarvik_statement_savepoint != nullptr, own);
  EXPECT_EQ(tarvik_stmt_seek_high != nullptr, own);
}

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

// An index made in an attached database (a key index of a transaction's
// pending rows) has the statements that use that database prepared again,
// by its schema cookie; ours leaves every other statement of the
// connection as it is, where the system's library expires them all.
TEST(OwnSqlite, AnIndexOfAnAttachedDatabasePreparesOnlyItsStatementsAgain) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  auto exec = [&](const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; };
  exec("CREATE TABLE m (a); ATTACH '' AS p; CREATE TABLE p.t (a); INSERT INTO p.t VALUES (1), (2)");
  sqlite3_stmt* other = nullptr;
  sqlite3_stmt* user = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM main.m", -1, &other, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT a FROM p.t WHERE a = 2", -1, &user, nullptr), SQLITE_OK);
  auto preparedAgain = [](sqlite3_stmt* st) {
    EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
    sqlite3_reset(st);
    return sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
  };
  EXPECT_EQ(preparedAgain(other), 0);
  EXPECT_EQ(preparedAgain(user), 0);
  exec("CREATE INDEX p.ta ON t (a)");
  EXPECT_EQ(preparedAgain(other), TARVIK_OWN_SQLITE ? 0 : 1);
  EXPECT_EQ(preparedAgain(user), 1);
  sqlite3_finalize(other);
  sqlite3_finalize(user);
  sqlite3_close(db);
}

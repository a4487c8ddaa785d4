// The SQLite the build was configured for is the one linked: our own build
// (cmake/SQLiteFromSource.cmake) with its entry points, or the system's
// without them, where the server takes its SAVEPOINT statements and plain
// seeks instead.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#ifndef TARVIK_OWN_SQLITE
#error "TARVIK_OWN_SQLITE comes from the build's configuration"
#endif

extern "C" int tarvik_statement_savepoint(sqlite3* db, int op, const char* name) __attribute__((weak));
extern "C" int tarvik_stmt_seek_high(sqlite3_stmt* st, int on) __attribute__((weak));
extern "C" int tarvik_db_copy_rows(sqlite3* db, int on) __attribute__((weak));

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
  EXPECT_EQ(tarvik_db_copy_rows != nullptr, own);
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

namespace {

struct Db {
  sqlite3* db = nullptr;
  Db() { sqlite3_open(":memory:", &db); }
  ~Db() { sqlite3_close(db); }
  int exec(const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }
  // every row of the query, its values joined by '|', the rows by '\n'
  std::string rows(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return sqlite3_errmsg(db);
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const unsigned char* t = sqlite3_column_text(st, c);
        out += (c ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "");
      }
      out += "\n";
    }
    sqlite3_finalize(st);
    return out;
  }
  // the pending rows' write into `dest`, prepared with the copy on or off:
  // its result code and message, and whether its program copies records
  std::string write(const std::string& dest, bool copy, bool& copied) {
    const std::string sql = "INSERT OR FAIL INTO " + dest + "(rowid, a, b, c, d) SELECT rid, a, b, c, d FROM p.src";
    if (tarvik_db_copy_rows) tarvik_db_copy_rows(db, copy);
    copied = rows("EXPLAIN " + sql).find("|RowData|") != std::string::npos;
    sqlite3_stmt* st = nullptr;
    const int prc = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    if (tarvik_db_copy_rows) tarvik_db_copy_rows(db, 0);
    if (prc != SQLITE_OK) return sqlite3_errmsg(db);
    const int rc = sqlite3_step(st);
    const std::string out = std::to_string(sqlite3_extended_errcode(db)) + " " + sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? "done" : out;
  }
};

}  // namespace

// A transaction's pending rows go into their table at COMMIT by one INSERT
// ... SELECT from the pending table (its rid first, then the table's own
// columns), which our build codes as a copy of each pending record less its
// first field. Whatever the rows hold, the table then holds what SQLite's
// own INSERT writes: the same values, types and record bytes (the pages'
// payload), the same index entries, the same conflicts with the same
// messages, the rows before a conflict kept (OR FAIL). Rows the source
// holds from before it had its last column read that column's NULL, not
// the table's default. A table of another shape is written as SQLite writes
// it.
TEST(OwnSqlite, PendingRowsCopiedIntoTheirTableAreThoseTheInsertWrites) {
  struct Case {
    const char* name;
    const char* dest;       // the destination's columns and constraints
    const char* committed;  // rows there before the write
    const char* expected;   // the write's result
    bool copies;            // our build copies the records
  };
  const std::string columns = "a NUMBER, b TEXT, c FLOAT, d BLOB";
  const std::vector<Case> cases = {
      {"plain", "", "", "done", true},
      {"a unique key", ", UNIQUE (a)", "", "done", true},
      {"the rowid taken", ", UNIQUE (a)", "(7, 1000, 'x', NULL, NULL)", "2579 UNIQUE constraint failed: t.rowid", true},
      {"the key taken", ", UNIQUE (a)", "(1000, 3, 'x', NULL, NULL)", "2067 UNIQUE constraint failed: t.a", true},
      {"a key over two columns and the rowid", ", UNIQUE (b, a)", "(1000, 3, 'x', NULL, NULL)", "done", true},
      {"a CHECK: SQLite's own write", ", CHECK (a IS NOT NULL)", "", "275 CHECK constraint failed: a IS NOT NULL",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Db d;
    ASSERT_EQ(d.exec("ATTACH '' AS p; CREATE TABLE p.src (rid INTEGER PRIMARY KEY, a NUMBER, b TEXT, c FLOAT)"),
              SQLITE_OK);
    // rows from before the source had d: their records end after c
    ASSERT_EQ(d.exec("INSERT INTO p.src VALUES (1, 1, 'one', 1.0), (2, 2.5, 'two', 2.5), (3, '3', 3, '3'), "
                     "(4, NULL, NULL, NULL)"),
              SQLITE_OK);
    ASSERT_EQ(d.exec("ALTER TABLE p.src ADD COLUMN d BLOB"), SQLITE_OK);
    ASSERT_EQ(d.exec("INSERT INTO p.src VALUES (5, -9007199254740993, printf('%.200c', 'y'), 1e300, x'00ff'), "
                     "(6, 'text', printf('%.9000c', 'z'), -0.0, zeroblob(5000)), (7, 7, '', 7, ''), "
                     "(8, 123456789012, 'eight', 0.5, 8)"),
              SQLITE_OK);
    for (const char* t : {"t", "u"}) {
      ASSERT_EQ(d.exec(std::string("CREATE TABLE ") + t + " (" + columns + " DEFAULT 'default'" + c.dest + ")"),
                SQLITE_OK);
      if (*c.committed) {
        ASSERT_EQ(d.exec(std::string("INSERT INTO ") + t + "(rowid, a, b, c, d) VALUES " + c.committed), SQLITE_OK);
      }
    }
    bool copied = false, plain = false;
    std::string expected = c.expected;
    EXPECT_EQ(d.write("t", true, copied), expected);
    if (const size_t at = expected.find(" t."); at != std::string::npos) expected[at + 1] = 'u';
    EXPECT_EQ(d.write("u", false, plain), expected);
    EXPECT_EQ(copied, TARVIK_OWN_SQLITE && c.copies);
    EXPECT_FALSE(plain);
    const std::string q = "SELECT rowid, quote(a), typeof(a), quote(b), typeof(b), quote(c), typeof(c), quote(d), "
                          "typeof(d) FROM ";
    EXPECT_EQ(d.rows(q + "t"), d.rows(q + "u"));
    EXPECT_NE(d.rows(q + "t WHERE rowid = 1"), "");
    // the records' bytes, the table's and its index's
    const std::string payload =
        "SELECT sum(payload), sum(ncell) FROM dbstat WHERE name IN (SELECT name FROM sqlite_schema WHERE tbl_name = ";
    EXPECT_EQ(d.rows(payload + "'t')"), d.rows(payload + "'u')"));
    EXPECT_EQ(d.rows("PRAGMA integrity_check"), "ok\n");
  }
}

// A statement whose rowid seeks begin at each page's last key (the put of a
// new pending row) still finds any key's place, not only one above the rest.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "server/engine/sqlite_util.h"

using namespace tarvik;

// Our build's call (cmake/sqlite-seek-high.patch), which the overlay's put
// of a new row takes when it is there (own_sqlite_test.cpp: it is exactly
// with our build).
extern "C" int tarvik_stmt_seek_high(sqlite3_stmt* st, int on) __attribute__((weak));

// An in-memory database of small pages, so that a few thousand rows make
// a tree of several levels.
class SeekHigh : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    run("PRAGMA page_size = 512");
  }
  // close_v2: a statement a failed assertion left open closes it later
  void TearDown() override { sqlite3_close_v2(db); }
  void run(const std::string& sql) {
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  }
  sqlite3* db = nullptr;
};

// Over a table of three levels, the hinted INSERT places keys above, below
// and between the others and refuses a key already there wherever it lies;
// the hinted REPLACE overwrites a row wherever it lies: the rows are exact.
// The system library, without the call, gives the same rows unhinted.
TEST_F(SeekHigh, KeysAnywhereFindTheirPlace) {
  // wide rows: many leaves under two interior levels
  run("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT)");
  run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
      "INSERT INTO t SELECT i * 10, printf('%.100c', 'x') FROM n");
  {
    server::Stmt levels(db, "SELECT max(length(path) - length(replace(path, '/', ''))) FROM dbstat WHERE name = 't'");
    ASSERT_TRUE(levels.step());
    ASSERT_GE(levels.getInt(0), 3);
  }
  struct Case {
    int64_t k;
    bool there;  // a row holds the key
  };
  // the INSERTs' keys; the REPLACEs' are the same, a million above when new
  const Case cases[] = {{30001, false}, {5, false},    {15005, false}, {15000, true}, {10, true},
                        {30000, true},  {30001, true}, {-1, false},    {29999, false}};
  for (const bool replaces : {false, true}) {
    server::Stmt put(db, std::string(replaces ? "INSERT OR REPLACE" : "INSERT") + " INTO t (k, v) VALUES (?, ?)");
    if (TARVIK_OWN_SQLITE) {
      ASSERT_EQ(tarvik_stmt_seek_high(put.raw(), 1), SQLITE_OK);
    }
    for (const Case& c : cases) {
      const int64_t k = replaces && !c.there ? c.k + 1000000 : c.k;
      sqlite3_bind_int64(put.raw(), 1, k);
      sqlite3_bind_text(put.raw(), 2, replaces ? "r" : "i", -1, SQLITE_STATIC);
      EXPECT_EQ(sqlite3_step(put.raw()), c.there && !replaces ? SQLITE_CONSTRAINT : SQLITE_DONE) << k << replaces;
      sqlite3_reset(put.raw());
    }
  }
  server::Stmt count(db, "SELECT count(*), sum(k) FROM t WHERE length(v) = 100");
  ASSERT_TRUE(count.step());
  EXPECT_EQ(count.getInt(0), 3000 - 3);
  EXPECT_EQ(count.getInt(1), 3000LL * 3001 / 2 * 10 - 10 - 15000 - 30000);
  server::Stmt marked(db, "SELECT group_concat(k || v, ',') FROM (SELECT k, v FROM t WHERE length(v) = 1 ORDER BY k)");
  ASSERT_TRUE(marked.step());
  EXPECT_EQ(marked.getText(0),
            "-1i,5i,10r,15000r,15005i,29999i,30000r,30001r,999999r,1000005r,1015005r,1029999r,1030001r");
}

// An INSERT ... SELECT hinted as the COMMIT's write of a session's new rows
// is: rows in key order above the others go in (the cursor is left on each
// row written, the index's last page splits as a bulk load's), a key
// written just before or further back is refused, and a key between the
// others still finds its place; the table and its unique index stay whole.
TEST_F(SeekHigh, RowsWrittenInKeyOrderKeepTheirChecks) {
  run("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT UNIQUE)");
  const std::string rows = " SELECT k, printf('%060d', k) FROM ";
  run("WITH RECURSIVE n(k) AS (SELECT 10 UNION ALL SELECT k + 10 FROM n WHERE k < 30000) INSERT INTO t" + rows + "n");
  struct Case {
    std::string keys;
    bool written;
  };
  const Case cases[] = {
      {"WITH RECURSIVE n(k) AS (SELECT 30010 UNION ALL SELECT k + 10 FROM n WHERE k < 40000) SELECT k FROM n", true},
      {"SELECT column1 AS k FROM (VALUES (40010), (40020), (40020))", false},
      {"SELECT column1 AS k FROM (VALUES (40010), (40020), (5000))", false},
      {"SELECT column1 AS k FROM (VALUES (40010), (40020), (5005), (40030))", true},
  };
  for (const Case& c : cases) {
    server::Stmt put(db, "INSERT INTO t" + rows + "(" + c.keys + ")");
    if (TARVIK_OWN_SQLITE) {
      ASSERT_EQ(tarvik_stmt_seek_high(put.raw(), 1), SQLITE_OK);
    }
    EXPECT_EQ(sqlite3_step(put.raw()), c.written ? SQLITE_DONE : SQLITE_CONSTRAINT) << c.keys;
  }
  server::Stmt check(db, "PRAGMA integrity_check");
  ASSERT_TRUE(check.step());
  EXPECT_EQ(check.getText(0), "ok");
  server::Stmt count(db, "SELECT count(*), sum(k), sum(v <> printf('%060d', k)) FROM t INDEXED BY sqlite_autoindex_t_1");
  ASSERT_TRUE(count.step());
  EXPECT_EQ(count.getInt(0), 4000 + 4);
  EXPECT_EQ(count.getInt(1), 4000LL * 4001 / 2 * 10 + 40010 + 40020 + 5005 + 40030);
  EXPECT_EQ(count.getInt(2), 0);
}

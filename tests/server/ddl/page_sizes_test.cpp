// The storage engine's pages of each table and index as the space check
// reads them (DBSTAT's sizes alone, which skip the cells of leaves that
// spill nothing): every page in use belongs to exactly one b-tree, counted
// with its overflow pages.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "server/engine/sqlite_util.h"

using namespace tarvik::server;

namespace {

class PageSizes : public ::testing::Test {
 protected:
  void SetUp() override {
    // a folder of its own: test runs of other build trees share /tmp
    std::string dir = (std::filesystem::temp_directory_path() / "page_sizes_XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    dir_ = dir;
    ASSERT_EQ(sqlite3_open((dir_ / "pages.db").c_str(), &db_), SQLITE_OK);
  }
  void TearDown() override {
    sqlite3_close(db_);
    std::filesystem::remove_all(dir_);
  }
  int64_t value(const std::string& sql, const std::string& name = {}) {
    Stmt st(db_, sql);
    if (!name.empty()) st.bind(1, name);
    return st.step() ? st.getInt(0) : -1;
  }
  std::vector<std::string> btrees() {
    std::vector<std::string> out{"sqlite_schema"};
    Stmt st(db_, "SELECT name FROM sqlite_schema WHERE rootpage > 0");
    while (st.step()) out.push_back(st.getText(0));
    return out;
  }

  std::filesystem::path dir_;
  sqlite3* db_ = nullptr;
};

TEST_F(PageSizes, EveryPageInUseIsCountedOnceWithItsOverflowPages) {
  // rows that fit a page and rows that spill (one and several overflow
  // pages), a table deep enough for interior pages, an index whose long
  // keys spill, a table emptied again, pages left on the free list, and
  // cells just below and just above the spilling size
  execSql(db_,
          "PRAGMA page_size = 4096; PRAGMA auto_vacuum = NONE;"
          "CREATE TABLE small (id INTEGER PRIMARY KEY, pad TEXT);"
          "CREATE TABLE mixed (id INTEGER PRIMARY KEY, pad TEXT);"
          "CREATE INDEX mixed_pad ON mixed (pad);"
          "CREATE TABLE gone (id INTEGER PRIMARY KEY, pad TEXT);"
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
          "INSERT INTO small SELECT i, printf('%.*c', 20 + i % 40, 'x') FROM n;"
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
          "INSERT INTO mixed SELECT i, printf('%.*c', CASE i % 4 WHEN 0 THEN 9000 WHEN 1 THEN 4500 "
          "WHEN 2 THEN 1200 ELSE 30 END, 'y') FROM n;"
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
          "INSERT INTO gone SELECT i, printf('%.*c', 3000, 'z') FROM n;"
          // payloads up to one byte past the most a table leaf (4,061 bytes:
          // a text of 4,058) and an index page (1,002: a key of 997) keep
          // locally, the one that spills alone among its page's cells
          "CREATE TABLE edge (id INTEGER PRIMARY KEY, pad TEXT);"
          "CREATE INDEX edge_pad ON edge (pad);"
          "WITH RECURSIVE n(i) AS (SELECT 4040 UNION ALL SELECT i + 1 FROM n WHERE i < 4058) "
          "INSERT INTO edge SELECT i, printf('%.*c', i, 'e') FROM n;"
          "WITH RECURSIVE n(i) AS (SELECT 990 UNION ALL SELECT i + 1 FROM n WHERE i < 997) "
          "INSERT INTO edge SELECT i, printf('%.*c', i, 'f') FROM n;"
          "DELETE FROM gone WHERE id > 10;");
  ASSERT_GT(value("PRAGMA freelist_count"), 0);
  int64_t sizes = 0;
  for (const std::string& name : btrees()) {
    const int64_t alone = value("SELECT coalesce(sum(pgsize), 0) FROM dbstat('main', 1) WHERE name = ?1", name);
    // naming another column reads every cell
    const int64_t decoded =
        value("SELECT coalesce(sum(pgsize), 0) + 0 * coalesce(sum(ncell), 0) FROM dbstat('main', 1) WHERE name = ?1",
              name);
    const int64_t pages = value("SELECT count(*) FROM dbstat('main') WHERE name = ?1", name);
    EXPECT_EQ(alone, decoded) << name;
    EXPECT_EQ(alone, pages * 4096) << name;
    sizes += alone;
  }
  EXPECT_EQ(sizes, (value("PRAGMA page_count") - value("PRAGMA freelist_count")) * 4096);
  EXPECT_EQ(value("SELECT sum(pgsize) FROM dbstat('main', 1)"), sizes);
}

}  // namespace

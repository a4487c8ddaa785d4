// A database made before quoted names that differ only in case could live
// side by side spelt lower-case names in SQLite as Oracle does: opened now,
// its objects keep working and the upper-case twins can be made beside them.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <string>
#include <utility>
#include <vector>

#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"
#include "server/test_home.h"

using namespace tarvik;

namespace {

std::vector<std::pair<std::string, std::string>> spelt(sqlite3* db, const char* type) {
  std::vector<std::pair<std::string, std::string>> out;
  server::Stmt s(db, std::string("SELECT name, sql FROM sqlite_master WHERE type = '") + type +
                         "' AND name GLOB '*\"*'");
  while (s.step()) out.push_back({s.getText(0), s.getText(1)});
  return out;
}

// Every SQLite name back to the exact Oracle spelling, as an earlier version
// wrote it; views go (the file keeps their text in the dictionary). On a
// server connection: SQLite checks the dictionary's views at each rename.
void spellAsBefore(sqlite3* db) {
  for (const auto& [name, sql] : spelt(db, "view")) server::execSql(db, "DROP VIEW " + server::quoteIdent(name));
  std::vector<std::pair<std::string, std::string>> columns;
  {
    server::Stmt s(db, "SELECT o.STORE, c.name FROM \"SYS.OBJ$\" o, pragma_table_info(o.STORE) c WHERE o.TYPE = "
                       "'TABLE' AND c.name GLOB '*\"*'");
    while (s.step()) columns.push_back({s.getText(0), s.getText(1)});
  }
  for (const auto& [table, column] : columns)
    server::execSql(db, "ALTER TABLE " + server::quoteIdent(table) + " RENAME COLUMN " + server::quoteIdent(column) +
                            " TO " + server::quoteIdent(server::oracleIdent(column)));
  for (const auto& [name, sql] : spelt(db, "table"))
    server::execSql(db, "ALTER TABLE " + server::quoteIdent(name) + " RENAME TO " +
                            server::quoteIdent(server::oracleIdent(name)));
  for (const auto& [name, sql] : spelt(db, "index")) {
    std::string text = sql;
    text.replace(text.find(server::quoteIdent(name)), server::quoteIdent(name).size(),
                 server::quoteIdent(server::oracleIdent(name)));
    server::execSql(db, "DROP INDEX " + server::quoteIdent(name) + "; " + text);
  }
  server::execSql(db, "UPDATE \"SYS.OBJ$\" SET STORE = replace(STORE, '\"', ''); "
                      "DELETE FROM \"SYS.PROPS$\" WHERE NAME = 'STORE_SPELLING'");
}

}  // namespace

TEST(StoreSpelling, FileOfAnEarlierVersionKeepsItsLowerCaseNamesWorking) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("old.dbf").toStdString();
  {
    auto inst = server::Instance::openFile(file, "OLD", true);
    auto sys = server::openSession(inst, "SYS", "", {}, true);
    for (const char* sql : {
             "CREATE TABLE \"emp_t\" (\"a\" NUMBER CONSTRAINT \"pk_e\" PRIMARY KEY, b VARCHAR2(5))",
             "CREATE INDEX \"ix_b\" ON \"emp_t\" (b)",
             "INSERT INTO \"emp_t\" VALUES (1, 'one')",
             "CREATE VIEW \"v\" AS SELECT \"a\", b FROM \"emp_t\"",
             "CREATE VIEW V2 AS SELECT \"a\" X FROM \"emp_t\"",
         })
      sys->execute(sql);
    spellAsBefore(sys->db());
  }
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    {
      server::Stmt s(db, "SELECT count(*) FROM pragma_table_info('SYS.emp_t') WHERE name = 'a'");
      ASSERT_TRUE(s.step());
      ASSERT_EQ(s.getInt(0), 1);
    }
    // finalized first: a connection with a live statement does not close
    ASSERT_EQ(sqlite3_close(db), SQLITE_OK);
  }

  auto inst = server::Instance::openFile(file, "OLD", false);
  auto sys = server::openSession(inst, "SYS", "", {}, true);
  EXPECT_EQ(test::rows(*sys, "SELECT \"a\", b FROM \"emp_t\""), std::vector<std::string>{"1|one"});
  EXPECT_EQ(test::rows(*sys, "SELECT v.\"a\", v.b, w.x FROM \"v\" v, V2 w"), std::vector<std::string>{"1|one|1"});
  try {
    sys->execute("INSERT INTO \"emp_t\" VALUES (1, 'again')");
    ADD_FAILURE() << "the primary key let a duplicate in";
  } catch (const server::OraError& e) {
    EXPECT_STREQ(e.what(), "ORA-00001: unique constraint (SYS.pk_e) violated");
  }
  // the upper-case twins beside them
  sys->execute("CREATE TABLE EMP_T (A NUMBER CONSTRAINT PK_E PRIMARY KEY, B NUMBER)");
  sys->execute("CREATE INDEX IX_B ON EMP_T (B)");
  sys->execute("INSERT INTO EMP_T VALUES (1, 2)");
  EXPECT_EQ(test::rows(*sys, "SELECT t.\"a\", u.a FROM \"emp_t\" t, EMP_T u"), std::vector<std::string>{"1|1"});
  // dropping the lower-case key drops what enforced it
  sys->execute("ALTER TABLE \"emp_t\" DROP CONSTRAINT \"pk_e\"");
  EXPECT_EQ(test::errorOf(*sys, "INSERT INTO \"emp_t\" VALUES (1, 'again')"), 0);
}

// A key's stored column names are told from the table's column names
// without spelling each: the answer is storeIdent's, also for names a
// spelling nearly matches.
TEST(StoreSpelling, NameTellsItsSpellingAsStoreIdentWouldSpellIt) {
  const std::vector<std::string> names{"ID", "id", "Id", "iD", "A_1", "\"", "a\"", "", "ÄÖ", "x y"};
  std::vector<std::string> stored;
  for (const auto& n : names) stored.push_back(server::storeIdent(n));
  // near misses: a quote too many, too few, or the upper-case spelling of a lower-case name
  for (const std::string extra : {"\"\"id", "\"i\"", "\"iD\"", "ID\"", "i\"d"}) stored.push_back(extra);
  for (const auto& s : stored)
    for (const auto& n : names) EXPECT_EQ(server::isStoreIdentOf(s, n), s == server::storeIdent(n)) << s << " / " << n;
}

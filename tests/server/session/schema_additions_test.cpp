// A new table leaves the database's schema cookie alone, so other sessions
// keep the SQLite schema they have read; they still see and use the table
// in full, and every other schema change moves the cookie.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "server/engine/sqlite_util.h"
#include "server/test_home.h"

using namespace tarvik;

namespace {

// The schema cookie of the database file, read by a connection of its own.
int64_t schemaCookie(const std::string& file) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  int64_t v = -1;
  {
    server::Stmt s(db, "PRAGMA schema_version");
    if (s.step()) v = s.getInt(0);
  }
  sqlite3_close(db);
  return v;
}

struct TwoSessions {
  test::TestHome home;
  std::unique_ptr<server::Session> maker, other;
  TwoSessions() {
    auto sys = home.sys();
    sys->execute("CREATE USER U IDENTIFIED BY U");
    sys->execute("GRANT CREATE SESSION, CREATE TABLE, UNLIMITED TABLESPACE TO U");
    maker = home.logon("U", "U");
    other = home.logon("U", "U");
    maker->execute("CREATE TABLE OLD (ID NUMBER)");
    test::rows(*other, "SELECT * FROM OLD");  // its schema is read
  }
};

TEST(SchemaAdditions, AnotherSessionUsesANewTableItsSchemaLackedKeysIndexesAndAll) {
  TwoSessions t;
  const int64_t before = schemaCookie(t.home.dbFile());
  t.maker->execute("CREATE TABLE T1 (ID NUMBER CONSTRAINT T1_PK PRIMARY KEY, NAME VARCHAR2(10) UNIQUE)");
  EXPECT_EQ(schemaCookie(t.home.dbFile()), before);

  t.other->execute("INSERT INTO T1 VALUES (1, 'a')");
  EXPECT_EQ(test::errorOf(*t.other, "INSERT INTO T1 VALUES (1, 'b')"), 1);
  EXPECT_EQ(test::errorOf(*t.other, "INSERT INTO T1 VALUES (2, 'a')"), 1);
  t.other->execute("COMMIT");
  EXPECT_EQ(test::rows(*t.maker, "SELECT ID, NAME FROM T1"), std::vector<std::string>{"1|a"});
  // DDL of the session that lacked it, on it and beside it
  t.other->execute("CREATE INDEX T1_NAME ON T1 (NAME, ID)");
  t.other->execute("ALTER TABLE T1 ADD (EXTRA NUMBER)");
  t.other->execute("CREATE TABLE T2 (ID NUMBER PRIMARY KEY)");
  EXPECT_EQ(test::rows(*t.maker, "SELECT COUNT(*) FROM T2"), std::vector<std::string>{"0"});
  EXPECT_EQ(test::rows(*t.maker, "SELECT ID, NAME, EXTRA FROM T1"), std::vector<std::string>{"1|a|<null>"});
}

TEST(SchemaAdditions, EveryOtherSchemaChangeMovesTheCookie) {
  TwoSessions t;
  t.maker->execute("CREATE TABLE T1 (ID NUMBER PRIMARY KEY)");
  for (const char* ddl : {"CREATE INDEX OLD_ID ON OLD (ID)", "ALTER TABLE OLD ADD (V NUMBER)",
                          "DROP TABLE T1", "DROP TABLE OLD PURGE"}) {
    const int64_t before = schemaCookie(t.home.dbFile());
    t.maker->execute(ddl);
    EXPECT_GT(schemaCookie(t.home.dbFile()), before) << ddl;
  }
  EXPECT_EQ(test::errorOf(*t.other, "SELECT * FROM OLD"), 942);
}

// A CREATE TABLE that fails after its SQLite table was made leaves nothing
// behind, in either session.
TEST(SchemaAdditions, FailedCreateLeavesNoTable) {
  TwoSessions t;
  EXPECT_EQ(test::errorOf(*t.maker, "CREATE TABLE T1 (ID NUMBER PRIMARY KEY, P NUMBER REFERENCES NOWHERE (ID))"), 942);
  EXPECT_EQ(test::errorOf(*t.other, "SELECT * FROM T1"), 942);
  t.maker->execute("CREATE TABLE T1 (ID NUMBER PRIMARY KEY)");
  t.other->execute("INSERT INTO T1 VALUES (5)");
  t.other->execute("COMMIT");
  EXPECT_EQ(test::rows(*t.maker, "SELECT ID FROM T1"), std::vector<std::string>{"5"});
}

}  // namespace

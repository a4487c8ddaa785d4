// A new table, and a table dropped into the recycle bin, leave the
// database's schema cookie alone, so other sessions keep the SQLite schema
// they have read; they still see and use the new table in full, and every
// other schema change moves the cookie.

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
    sys->execute("CREATE USER U IDENTIFIED BY U DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS");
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

TEST(SchemaAdditions, OnlyChangesToObjectsOthersMayHoldMoveTheCookie) {
  TwoSessions t;
  t.maker->execute("CREATE TABLE T1 (ID NUMBER CONSTRAINT T1_PK PRIMARY KEY)");
  const struct {
    const char* ddl;
    bool moves;
  } cases[] = {{"CREATE INDEX OLD_ID ON OLD (ID)", true},
               {"ALTER TABLE OLD ADD (V NUMBER)", true},
               {"DROP TABLE T1", false},  // into the recycle bin, its SQLite table kept
               {"CREATE TABLE T2 (ID NUMBER PRIMARY KEY)", false},
               {"CREATE GLOBAL TEMPORARY TABLE G1 (ID NUMBER PRIMARY KEY) ON COMMIT PRESERVE ROWS", false},
               {"CREATE TABLE I1 (ID NUMBER PRIMARY KEY, V NUMBER) ORGANIZATION INDEX", false},
               {"CREATE TABLE P1 (ID NUMBER PRIMARY KEY) PARTITION BY RANGE (ID) (PARTITION A VALUES LESS THAN "
                "(MAXVALUE))", false},
               {"CREATE TABLE D1 (ID NUMBER CONSTRAINT D1_PK PRIMARY KEY DISABLE)", false},
               {"CREATE TABLE C1 (ID NUMBER PRIMARY KEY, V NUMBER UNIQUE, W NUMBER, UNIQUE (W, V))", false},
               // the binned T1 moves out of the way of its key's name, after the new table is made
               {"CREATE TABLE T3 (ID NUMBER CONSTRAINT T1_PK PRIMARY KEY)", true},
               {"DROP TABLE OLD PURGE", true},
               {"PURGE RECYCLEBIN", true}};
  for (const auto& c : cases) {
    const int64_t before = schemaCookie(t.home.dbFile());
    t.maker->execute(c.ddl);
    EXPECT_EQ(schemaCookie(t.home.dbFile()) > before, c.moves) << c.ddl;
  }
  EXPECT_EQ(test::errorOf(*t.other, "SELECT * FROM OLD"), 942);
  EXPECT_EQ(test::errorOf(*t.other, "SELECT * FROM T1"), 942);
}

// A dropped table keeps its SQLite names in the bin until a new object needs
// them: the new table of the same name gets them, and the old one comes
// back under another name with its rows and its key.
TEST(SchemaAdditions, ANewTableTakesTheNamesOfOneInTheRecycleBin) {
  TwoSessions t;
  t.maker->execute("CREATE TABLE T1 (ID NUMBER CONSTRAINT T1_PK PRIMARY KEY)");
  t.maker->execute("INSERT INTO T1 VALUES (1)");
  t.maker->execute("COMMIT");
  t.maker->execute("DROP TABLE T1");
  // the binned table moves out of the way: a change others must read
  const int64_t before = schemaCookie(t.home.dbFile());
  t.maker->execute("CREATE TABLE T1 (ID NUMBER CONSTRAINT T1_PK PRIMARY KEY, NAME VARCHAR2(10))");
  EXPECT_GT(schemaCookie(t.home.dbFile()), before);
  t.other->execute("INSERT INTO T1 VALUES (2, 'new')");
  EXPECT_EQ(test::errorOf(*t.other, "INSERT INTO T1 VALUES (2, 'again')"), 1);
  t.other->execute("COMMIT");
  t.maker->execute("FLASHBACK TABLE T1 TO BEFORE DROP RENAME TO T1_OLD");
  EXPECT_EQ(test::rows(*t.other, "SELECT ID FROM T1_OLD"), std::vector<std::string>{"1"});
  EXPECT_EQ(test::errorOf(*t.other, "INSERT INTO T1_OLD VALUES (1)"), 1);
  EXPECT_EQ(test::rows(*t.other, "SELECT ID, NAME FROM T1"), std::vector<std::string>{"2|new"});
  // and straight back under its own name, when nothing took it
  t.maker->execute("DROP TABLE T1_OLD");
  t.maker->execute("FLASHBACK TABLE T1_OLD TO BEFORE DROP");
  EXPECT_EQ(test::errorOf(*t.other, "INSERT INTO T1_OLD VALUES (1)"), 1);
  t.other->execute("INSERT INTO T1_OLD VALUES (3)");
  EXPECT_EQ(test::rows(*t.maker, "SELECT ID FROM T1_OLD ORDER BY ID"), (std::vector<std::string>{"1", "3"}));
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

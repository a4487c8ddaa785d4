// A table of 100,000 rows through every form of ALTER TABLE the table editor
// writes (and the index statements beside them): after each statement, and
// after each one that fails, the rows are the same rows.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../test_home.h"
#include "server/api.h"

namespace tarvik::test {
namespace {

class AlterRows : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::make_unique<TestHome>();
    auto sys = home->sys();
    sys->execute("CREATE USER BIG IDENTIFIED BY BIG DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS");
    sys->execute("GRANT CONNECT, RESOURCE TO BIG");
    big = home->logon("BIG", "BIG");
    big->execute("CREATE TABLE DEPT (DEPTNO NUMBER(4) PRIMARY KEY)");
    big->execute("INSERT INTO DEPT SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= 100");
    big->execute("CREATE TABLE T (ID NUMBER(10) NOT NULL, NAME VARCHAR2(30), AMOUNT NUMBER(9,2), BORN DATE, "
                 "DEPTNO NUMBER(4), CODE CHAR(6))");
    big->execute("INSERT INTO T SELECT LEVEL, 'name ' || LEVEL, MOD(LEVEL, 1000) / 4, DATE '2006-01-01' + "
                 "MOD(LEVEL, 365), MOD(LEVEL, 100) + 1, 'C' || MOD(LEVEL, 7) FROM DUAL CONNECT BY LEVEL <= 100000");
    big->execute("COMMIT");
  }

  // Count and a checksum of every value of the original columns, under
  // their present names.
  std::string fingerprint() {
    std::string sql = "SELECT " + cols + " FROM T ORDER BY " + id;
    auto c = big->execute(sql);
    std::vector<server::Value> row;
    size_t count = 0, hash = 0;
    while (c->fetch(row)) {
      ++count;
      for (const auto& v : row) hash = hash * 1000003u ^ std::hash<std::string>{}(v.isNull() ? "<null>" : v.raw());
    }
    return std::to_string(count) + ":" + std::to_string(hash);
  }

  std::unique_ptr<TestHome> home;
  std::unique_ptr<server::Session> big;
  std::string id = "ID";
  std::string cols = "ID, NAME, AMOUNT, BORN, DEPTNO, CODE";
};

TEST_F(AlterRows, EveryFormKeepsTheRows) {
  const std::string before = fingerprint();
  ASSERT_EQ(before.substr(0, 7), "100000:");
  const struct {
    const char* statement;
    int error;  // the ORA- code it must fail with, 0 when it runs
  } steps[] = {
      {"ALTER TABLE T ADD (NOTE varchar2(20));", 0},
      {"ALTER TABLE T ADD (FLAG char(1) DEFAULT 'Y' NOT NULL );", 0},
      {"ALTER TABLE T ADD (MUST number NOT NULL );", 1758},
      {"ALTER TABLE T MODIFY (NAME varchar2(60) DEFAULT 'none');", 0},
      {"ALTER TABLE T MODIFY (NAME varchar2(8));", 1441},
      {"ALTER TABLE T MODIFY (AMOUNT number(12,2));", 0},
      {"ALTER TABLE T MODIFY (AMOUNT number(5,2));", 1440},
      {"ALTER TABLE T MODIFY (BORN number);", 1439},
      {"ALTER TABLE T MODIFY (NOTE number(5));", 0},
      {"ALTER TABLE T MODIFY (CODE char(6) NOT NULL);", 0},
      {"ALTER TABLE T MODIFY (CODE char(6) NULL);", 0},
      {"ALTER TABLE T MODIFY (NOTE NOT NULL);", 2296},
      {"ALTER TABLE T RENAME COLUMN NAME TO FULL_NAME;", 0},
      {"ALTER TABLE T\r\n    ADD constraint T_PK PRIMARY KEY (ID)\r\n    USING INDEX\r\n    TABLESPACE  USERS\r\n"
       "    PCTFREE 5\r\n    STORAGE \r\n       (\r\n        INITIAL 1M\r\n        NEXT 1M\r\n       );",
       0},
      {"ALTER TABLE T\r\n    ADD UNIQUE (DEPTNO)\r\n    USING INDEX;", 2299},
      {"ALTER TABLE T\r\n    ADD CONSTRAINT T_DEPT_FK foreign key (DEPTNO)\r\n    REFERENCES DEPT (DEPTNO)\r\n"
       "    ON DELETE cascade;",
       0},
      {"ALTER TABLE  T\r\n    ADD CONSTRAINT T_AMOUNT_CK CHECK (AMOUNT >= 0);", 0},
      {"ALTER TABLE  T\r\n    ADD  CHECK (AMOUNT > 100)\r\n    DISABLE;", 0},
      {"ALTER TABLE T RENAME CONSTRAINT T_AMOUNT_CK TO T_AMOUNT_POSITIVE;", 0},
      {"ALTER TABLE T MODIFY CONSTRAINT T_PK DISABLE;", 0},
      {"ALTER TABLE T MODIFY CONSTRAINT T_PK ENABLE;", 0},
      {"ALTER TABLE T MODIFY CONSTRAINT T_DEPT_FK DISABLE;", 0},
      {"ALTER TABLE T MODIFY CONSTRAINT T_DEPT_FK ENABLE;", 0},
      {"ALTER TABLE T DROP CONSTRAINT T_AMOUNT_POSITIVE;", 0},
      {"ALTER TABLE T\r\n    PCTFREE     20\r\n    PCTUSED     60\r\n    STORAGE \r\n       (\r\n"
       "        NEXT        2M\r\n        MAXEXTENTS  UNLIMITED\r\n       );",
       0},
      {"COMMENT ON TABLE T IS 'a big one';", 0},
      {"COMMENT ON COLUMN T.FULL_NAME IS 'it''s the name';", 0},
      {"CREATE INDEX T_NAME_IX\r\n    ON T(FULL_NAME, BORN)\r\n    TABLESPACE USERS\r\n    PCTFREE 10", 0},
      {"CREATE UNIQUE INDEX T_CODE_UX ON T(CODE)", 1452},
      {"CREATE BITMAP INDEX T_DEPT_BIX ON T(DEPTNO)", 0},
      {"ALTER INDEX T_NAME_IX RENAME TO T_FULL_NAME_IX", 0},
      {"ALTER INDEX T_FULL_NAME_IX REBUILD\r\n    PCTFREE 30", 0},
      {"DROP INDEX T_DEPT_BIX", 0},
      {"ALTER TABLE T DROP COLUMN NOTE;", 0},
      {"ALTER TABLE T DROP COLUMN FLAG;", 0},
      {"ALTER TABLE T DROP PRIMARY KEY CASCADE;", 0},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.statement);
    EXPECT_EQ(errorOf(*big, step.statement), step.error);
    if (std::string(step.statement).find("RENAME COLUMN NAME TO FULL_NAME") != std::string::npos)
      cols = "ID, FULL_NAME, AMOUNT, BORN, DEPTNO, CODE";
    EXPECT_EQ(fingerprint(), before);
  }
  // the indexes and keys left are real ones that the rows keep
  EXPECT_EQ(errorOf(*big, "INSERT INTO T (ID, FULL_NAME, DEPTNO, CODE) VALUES (1, 'x', 999, 'C1')"), 2291);
}

}  // namespace
}  // namespace tarvik::test

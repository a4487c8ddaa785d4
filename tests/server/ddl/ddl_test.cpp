#include <gtest/gtest.h>

#include "../test_home.h"
#include "server/api.h"

#include <algorithm>

using namespace tarvik;
using test::rows;
using Rows = std::vector<std::string>;

namespace {

class Ddl : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.reset();
    sys_.reset();
    home_.reset();
    home_ = std::make_unique<test::TestHome>();
    sys_ = home_->sys();
    for (const char* sql : {"CREATE USER APP IDENTIFIED BY APP DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS",
                            "GRANT CREATE SESSION, CREATE TABLE, CREATE VIEW, CREATE SEQUENCE, CREATE SYNONYM, "
                            "CREATE PROCEDURE, CREATE TRIGGER TO APP",
                            "CREATE USER PLAIN IDENTIFIED BY PLAIN", "GRANT CREATE SESSION TO PLAIN"})
      sys_->execute(sql);
    app_ = home_->logon("APP", "APP");
  }
  Rows q(const std::string& sql) { return rows(*sys_, sql); }

  std::unique_ptr<test::TestHome> home_;
  std::unique_ptr<server::Session> sys_;
  std::unique_ptr<server::Session> app_;
};

// A statement and the dictionary rows it must leave.
struct Case {
  const char* name;
  std::vector<const char*> statements;
  const char* query;
  Rows expected;
};

TEST_F(Ddl, StatementsProduceTheirDictionaryRows) {
  const Case cases[] = {
      {"storage reported back",
       {"CREATE TABLE S1 (A NUMBER) TABLESPACE USERS PCTFREE 20 PCTUSED 50 INITRANS 3 MAXTRANS 100 NOLOGGING CACHE "
        "STORAGE (INITIAL 64K NEXT 128K MINEXTENTS 2 MAXEXTENTS UNLIMITED PCTINCREASE 5 FREELISTS 2 FREELIST GROUPS 3 "
        "BUFFER_POOL KEEP)"},
       "SELECT TABLESPACE_NAME, PCT_FREE, PCT_USED, INI_TRANS, MAX_TRANS, INITIAL_EXTENT, NEXT_EXTENT, MIN_EXTENTS, "
       "MAX_EXTENTS, PCT_INCREASE, FREELISTS, FREELIST_GROUPS, BUFFER_POOL, LOGGING, CACHE, TEMPORARY, PARTITIONED "
       "FROM USER_TABLES WHERE TABLE_NAME = 'S1'",
       {"USERS|20|50|3|100|65536|131072|2|2147483645|5|2|3|KEEP|NO|    Y|N|NO"}},
      {"not null is a named check",
       {"CREATE TABLE N1 (A NUMBER CONSTRAINT N1_A_NN NOT NULL, B VARCHAR2(5) NOT NULL)"},
       "SELECT CONSTRAINT_NAME||':'||CONSTRAINT_TYPE||':'||SEARCH_CONDITION||':'||GENERATED FROM USER_CONSTRAINTS "
       "WHERE TABLE_NAME = 'N1' ORDER BY SEARCH_CONDITION",
       {"N1_A_NN:C:\"A\" IS NOT NULL:USER NAME", "SYS_C005000:C:\"B\" IS NOT NULL:GENERATED NAME"}},
      {"keys, foreign keys and states",
       {"CREATE TABLE P1 (ID NUMBER PRIMARY KEY, CODE VARCHAR2(3), CONSTRAINT P1_CODE_UK UNIQUE (CODE))",
        "CREATE TABLE C1 (ID NUMBER, P NUMBER, CONSTRAINT C1_FK FOREIGN KEY (P) REFERENCES P1 ON DELETE CASCADE, "
        "CONSTRAINT C1_CK CHECK (ID > 0 OR P IS NOT NULL) DISABLE, CONSTRAINT C1_D CHECK (ID < 10) DEFERRABLE "
        "INITIALLY DEFERRED)"},
       "SELECT CONSTRAINT_NAME||':'||CONSTRAINT_TYPE||':'||R_CONSTRAINT_NAME||':'||DELETE_RULE||':'||STATUS||':'||"
       "DEFERRABLE||':'||DEFERRED||':'||VALIDATED||':'||INDEX_NAME FROM USER_CONSTRAINTS WHERE TABLE_NAME IN ('P1', "
       "'C1') ORDER BY TABLE_NAME, CONSTRAINT_NAME",
       {"C1_CK:C:::DISABLED:NOT DEFERRABLE:IMMEDIATE:NOT VALIDATED:",
        "C1_D:C:::ENABLED:DEFERRABLE:DEFERRED:VALIDATED:",
        "C1_FK:R:SYS_C005000:CASCADE:ENABLED:NOT DEFERRABLE:IMMEDIATE:VALIDATED:",
        "P1_CODE_UK:U:::ENABLED:NOT DEFERRABLE:IMMEDIATE:VALIDATED:P1_CODE_UK",
        "SYS_C005000:P:::ENABLED:NOT DEFERRABLE:IMMEDIATE:VALIDATED:SYS_C005000"}},
      {"index columns and kinds",
       {"CREATE TABLE I1 (A NUMBER, B VARCHAR2(10))", "CREATE INDEX I1_AB ON I1 (A, B DESC) PCTFREE 30",
        "CREATE UNIQUE INDEX I1_U ON I1 (B)", "CREATE BITMAP INDEX I1_BM ON I1 (A)", "CREATE INDEX I1_F ON I1 (UPPER(B))"},
       "SELECT I.INDEX_NAME||':'||I.INDEX_TYPE||':'||I.UNIQUENESS||':'||I.PCT_FREE||':'||C.COLUMN_NAME||':'||"
       "C.COLUMN_POSITION||':'||C.DESCEND FROM USER_INDEXES I, USER_IND_COLUMNS C WHERE C.INDEX_NAME = I.INDEX_NAME "
       "AND I.TABLE_NAME = 'I1' ORDER BY I.INDEX_NAME, C.COLUMN_POSITION",
       {"I1_AB:FUNCTION-BASED NORMAL:NONUNIQUE:30:A:1:ASC", "I1_AB:FUNCTION-BASED NORMAL:NONUNIQUE:30:SYS_NC00003$:2:DESC", "I1_BM:BITMAP:NONUNIQUE:10:A:1:ASC",
        "I1_F:FUNCTION-BASED NORMAL:NONUNIQUE:10:SYS_NC00004$:1:ASC", "I1_U:NORMAL:UNIQUE:10:B:1:ASC"}},
      {"sequence options",
       {"CREATE SEQUENCE Q1 START WITH 5 INCREMENT BY 10 MAXVALUE 100 CYCLE ORDER CACHE 4", "CREATE SEQUENCE Q2"},
       "SELECT SEQUENCE_NAME||':'||MIN_VALUE||':'||MAX_VALUE||':'||INCREMENT_BY||':'||CYCLE_FLAG||':'||ORDER_FLAG||':'||"
       "CACHE_SIZE||':'||LAST_NUMBER FROM USER_SEQUENCES ORDER BY 1",
       {"Q1:1:100:10:Y:Y:4:5", "Q2:1:999999999999999999999999999:1:N:N:20:1"}},
      {"comments on every table and column",
       {"CREATE TABLE K1 (A NUMBER, B NUMBER)", "COMMENT ON TABLE K1 IS 'the table'", "COMMENT ON COLUMN K1.B IS 'bee'"},
       "SELECT T.COMMENTS||'/'||C.COLUMN_NAME||'='||C.COMMENTS FROM USER_TAB_COMMENTS T, USER_COL_COMMENTS C WHERE "
       "T.TABLE_NAME = 'K1' AND C.TABLE_NAME = T.TABLE_NAME ORDER BY C.COLUMN_NAME",
       {"the table/A=", "the table/B=bee"}},
      {"views keep their text and dependencies",
       {"CREATE TABLE V0 (A NUMBER)", "CREATE VIEW V1 (X) AS SELECT A FROM V0"},
       "SELECT V.TEXT||':'||D.REFERENCED_NAME||':'||D.REFERENCED_TYPE FROM USER_VIEWS V, USER_DEPENDENCIES D WHERE "
       "D.NAME = V.VIEW_NAME AND V.VIEW_NAME = 'V1'",
       {"SELECT A FROM V0:V0:TABLE"}},
      {"force view with errors is invalid",
       {"CREATE FORCE VIEW FV AS SELECT X FROM NOWHERE_T"},
       "SELECT O.STATUS||':'||E.TYPE||':'||E.TEXT FROM USER_OBJECTS O, USER_ERRORS E WHERE O.OBJECT_NAME = 'FV' AND "
       "E.NAME = O.OBJECT_NAME",
       {"INVALID:VIEW:ORA-00942: table or view does not exist"}},
      {"dropped table goes to the recycle bin",
       {"CREATE TABLE R1 (A NUMBER PRIMARY KEY)", "DROP TABLE R1"},
       "SELECT ORIGINAL_NAME||':'||TYPE||':'||CAN_UNDROP||':'||CASE WHEN OBJECT_NAME LIKE 'BIN$%==$0' THEN 'BIN' END "
       "FROM USER_RECYCLEBIN ORDER BY TYPE DESC",
       {"R1:TABLE:YES:BIN", "SYS_C005000:INDEX:NO:BIN"}},
      {"flashback brings it back",
       {"CREATE TABLE R2 (A NUMBER)", "DROP TABLE R2", "FLASHBACK TABLE R2 TO BEFORE DROP"},
       "SELECT (SELECT COUNT(*) FROM USER_RECYCLEBIN)||':'||TABLE_NAME FROM USER_TABLES WHERE TABLE_NAME = 'R2'",
       {"0:R2"}},
      {"purge empties the bin",
       {"CREATE TABLE R3 (A NUMBER)", "DROP TABLE R3", "PURGE RECYCLEBIN"},
       "SELECT COUNT(*) FROM USER_OBJECTS WHERE OBJECT_NAME LIKE 'BIN$%'", {"0"}},
      {"synonyms private and public",
       {"CREATE TABLE Y1 (A NUMBER)", "CREATE SYNONYM Y1S FOR Y1"},
       "SELECT OWNER||':'||SYNONYM_NAME||':'||TABLE_OWNER||':'||TABLE_NAME FROM ALL_SYNONYMS WHERE SYNONYM_NAME = 'Y1S'",
       {"APP:Y1S:APP:Y1"}},
      {"stored units: source, arguments and overloads",
       {"CREATE OR REPLACE PACKAGE PK AS\n  FUNCTION F RETURN NUMBER;\n  PROCEDURE P (A IN NUMBER);\n  PROCEDURE P "
        "(A IN VARCHAR2, B OUT DATE);\nEND PK;\n/"},
       "SELECT OBJECT_NAME||':'||OVERLOAD||':'||POSITION||':'||ARGUMENT_NAME||':'||DATA_TYPE||':'||IN_OUT FROM "
       "USER_ARGUMENTS WHERE PACKAGE_NAME = 'PK' ORDER BY OBJECT_NAME, OVERLOAD, POSITION",
       {"F::0::NUMBER:OUT", "P:1:1:A:NUMBER:IN", "P:2:1:A:VARCHAR2:IN", "P:2:2:B:DATE:OUT"}},
      {"a unit that does not compile is created invalid",
       {"CREATE OR REPLACE PROCEDURE BAD IS\nBEGIN\n  NULL\nEND;"},
       "SELECT O.STATUS||':'||E.LINE||':'||SUBSTR(E.TEXT, 1, 45) FROM USER_OBJECTS O, USER_ERRORS E WHERE "
       "O.OBJECT_NAME = 'BAD' AND E.NAME = 'BAD'",
       {"INVALID:4:PLS-00103: Encountered the symbol \"END\" when "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    try {
      for (const char* s : c.statements) app_->execute(s);
      EXPECT_EQ(rows(*app_, c.query), c.expected);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

// A statement that fails: its error, and nothing changed after it.
struct Failure {
  const char* statement;
  int code;
};

TEST_F(Ddl, FailedStatementsChangeNothing) {
  app_->execute("CREATE TABLE F1 (ID NUMBER PRIMARY KEY, B NUMBER NOT NULL)");
  app_->execute("CREATE TABLE F2 (ID NUMBER REFERENCES F1)");
  const Failure failures[] = {
      {"CREATE TABLE F1 (A NUMBER)", 955},
      {"CREATE TABLE F3 (A NUMBER, CONSTRAINT F3_FK FOREIGN KEY (A) REFERENCES NOPE)", 942},
      {"CREATE TABLE F3 (A NUMBER PRIMARY KEY, B NUMBER PRIMARY KEY)", 2260},
      {"CREATE TABLE F3 (A NUMBER, CONSTRAINT C UNIQUE (Z))", 904},
      {"CREATE TABLE F3 (A NUMBER) TABLESPACE NO_SUCH_TS", 959},
      {"CREATE TABLE F3 (A NUMBER) STORAGE ( )", 2143},
      {"DROP TABLE F1", 2449},
      {"ALTER TABLE F1 MODIFY (B NOT NULL)", 1442},
      {"ALTER TABLE F1 MODIFY (ID NULL)", 1451},
      {"RENAME APP.F1 TO F9", 1765},
      {"CREATE USER X IDENTIFIED BY X", 1031},
      {"GRANT DBA TO APP", 1031},
      {"DROP TABLE SYS.DUAL", 1031},
      {"CREATE TABLE SYS.F3 (A NUMBER)", 1031},
      {"FLASHBACK TABLE NOTHING TO BEFORE DROP", 38305},
      {"DROP JOB FOO", 950},
      {"ALTER PACKAGE BODY PK COMPILE", 922},
  };
  const char* snapshot = "SELECT OBJECT_NAME||':'||OBJECT_TYPE||':'||STATUS FROM ALL_OBJECTS WHERE OWNER IN ('APP','SYS') "
                         "AND OBJECT_NAME NOT LIKE 'ALL%' ORDER BY 1";
  Rows before = rows(*sys_, snapshot);
  Rows constraints = rows(*sys_, "SELECT CONSTRAINT_NAME FROM DBA_CONSTRAINTS WHERE OWNER = 'APP' ORDER BY 1");
  for (const auto& f : failures) {
    SCOPED_TRACE(f.statement);
    try {
      app_->execute(f.statement);
      ADD_FAILURE() << "no error: " << f.statement;
    } catch (const server::OraError& e) {
      EXPECT_EQ(e.code(), f.code) << e.what();
    }
  }
  Rows after = rows(*sys_, snapshot);
  for (const auto& r : after)
    EXPECT_TRUE(std::find(before.begin(), before.end(), r) != before.end()) << "new: " << r;
  for (const auto& r : before)
    EXPECT_TRUE(std::find(after.begin(), after.end(), r) != after.end()) << "gone: " << r;
  EXPECT_EQ(rows(*sys_, "SELECT CONSTRAINT_NAME FROM DBA_CONSTRAINTS WHERE OWNER = 'APP' ORDER BY 1"), constraints);
}

}  // namespace

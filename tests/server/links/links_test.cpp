/*
 * Tests database links end to end: queries, DML, DDL, synonyms, triggers and views that name
 * objects in another database. The Links suite builds two databases once, fills them as SYS and
 * gives each test a new APP session on the near one; its links then lead to the far one under
 * various accounts. Rows and objects last from test to test, so tests that change them put them
 * back. DemoLinks repeats the main checks on the demo databases. Most checks compare rows as text,
 * with columns joined by a bar, or the ORA error number, where 0 means that the statement
 * succeeded.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

#include "../test_home.h"
#include "server/api.h"
#include "server/engine/instance.h"
#include "support/demo_database.h"
#include "support/program_folder.h"

using namespace tarvik;
using test::errorOf;
using test::rows;
using Rows = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// A query's rows, or the failure it raised, against the expected rows.
void expectRows(server::Session& session, const char* sql, const Rows& expected) {
  // Names the statement in a failure, since many cases share this one call.
  SCOPED_TRACE(sql);
  try {
    EXPECT_EQ(rows(session, sql), expected);
  } catch (const server::OraError& e) {
    // The exception is caught here so that one failing case does not end the loop over the
    // remaining ones.
    ADD_FAILURE() << e.what();
  }
}

// Two databases in one Oracle home: HERE, where the links are defined,
// and FAR, which they reach. FAR has SCOTT (owner of EMP), HIDDEN (a table
// SCOTT may not see) and a DBA account; HERE has a plain user APP.
class Links : public ::testing::Test {
 protected:
  // Runs once for the suite. The alias file is written before the home is set, then both databases
  // are created, and FAR is filled before HERE gets its links.
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir;
    fs::path home = fs::path(dir_->path().toStdString()) / "oracle_home";
    fs::create_directories(home / "network" / "admin");
    std::ofstream(home / "network" / "admin" / "tnsnames.ora")
        << "HERE = (DESCRIPTION = (CONNECT_DATA = (SERVICE_NAME = HERE)))\n"
        << "FAR = (DESCRIPTION = (CONNECT_DATA = (SERVICE_NAME = FAR)))\n"
        << "GHOST = (DESCRIPTION = (CONNECT_DATA = (SERVICE_NAME = GHOST)))\n";
    server::setOracleHome(home.string());
    // GHOST is left out on purpose of this list: its alias resolves, but no database answers to
    // it. ATLANTIS, used by the link NOALIAS, has no alias at all.
    for (const char* db : {"HERE", "FAR"}) {
      std::string lower = db;
      // The cast to unsigned char is needed because tolower is undefined for negative values. HERE
      // becomes oradata/HERE/here.dbf.
      for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      server::Instance::openFile((home / "oradata" / db / (lower + ".dbf")).string(), db, true);
    }
    // APP exists on FAR as well, with the same password as on HERE, because the CURRENT_USER link
    // ME logs on there as the local user. BOSS has the DBA role, so BOSSLINK can see what FARLINK,
    // as SCOTT, cannot.
    auto far = server::logon("FAR", "SYS", "CHANGE_ON_INSTALL");
    for (const char* sql :
         {"CREATE USER SCOTT IDENTIFIED BY TIGER DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS", "GRANT CREATE SESSION, CREATE TABLE TO SCOTT",
          "CREATE USER HIDDEN IDENTIFIED BY H DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS", "GRANT CREATE SESSION TO HIDDEN",
          "CREATE USER BOSS IDENTIFIED BY B", "GRANT DBA TO BOSS", "CREATE USER APP IDENTIFIED BY APP",
          "GRANT CREATE SESSION TO APP",
          "CREATE TABLE SCOTT.EMP (EMPNO NUMBER(4) PRIMARY KEY, ENAME VARCHAR2(10), SAL NUMBER(7,2), HIREDATE DATE)",
          "INSERT INTO SCOTT.EMP VALUES (7369, 'SMITH', 800, DATE '1980-12-17')",
          "INSERT INTO SCOTT.EMP VALUES (7499, 'ALLEN', 1600, DATE '1981-02-20')",
          "INSERT INTO SCOTT.EMP VALUES (7839, 'KING', 5000, DATE '1981-11-17')",
          "CREATE TABLE HIDDEN.SECRET (X NUMBER)"})
      far->execute(sql);
    // The links are public, so APP can use them without owning them. LOOP leads back to HERE
    // itself.
    auto here = server::logon("HERE", "SYS", "CHANGE_ON_INSTALL");
    for (const char* sql :
         {"CREATE USER APP IDENTIFIED BY APP DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS",
          "GRANT CREATE SESSION, CREATE DATABASE LINK, CREATE TABLE, CREATE SYNONYM, CREATE TRIGGER, CREATE VIEW TO APP",
          "CREATE TABLE APP.LOCAL_T (A NUMBER)",
          "CREATE PUBLIC DATABASE LINK FARLINK CONNECT TO SCOTT IDENTIFIED BY TIGER USING 'FAR'",
          "CREATE PUBLIC DATABASE LINK BOSSLINK CONNECT TO BOSS IDENTIFIED BY B USING 'FAR'",
          "CREATE PUBLIC DATABASE LINK LOOP CONNECT TO SYS IDENTIFIED BY CHANGE_ON_INSTALL USING 'HERE'",
          "CREATE PUBLIC DATABASE LINK ME CONNECT TO CURRENT_USER USING 'FAR'",
          "CREATE PUBLIC DATABASE LINK NOALIAS CONNECT TO SCOTT IDENTIFIED BY TIGER USING 'ATLANTIS'",
          "CREATE PUBLIC DATABASE LINK GHOSTLINK CONNECT TO SCOTT IDENTIFIED BY TIGER USING 'GHOST'"})
      here->execute(sql);
  }
  static void TearDownTestSuite() { delete dir_; }

  // A new session for each test keeps changes of date format, current schema and autocommit from
  // reaching the next one. Committed data is not reset.
  void SetUp() override { app_ = server::logon("HERE", "APP", "APP"); }

  // Owns the folder with both databases. It is deleted after the last test, when the sessions held
  // by the fixtures are already gone.
  static QTemporaryDir* dir_;
  std::unique_ptr<server::Session> app_;
};

QTemporaryDir* Links::dir_ = nullptr;

TEST_F(Links, QueriesRunOnTheLinkedDatabaseAsTheLinkUser) {
  struct Case {
    const char* sql;
    Rows expected;
  };
  // The expected rows follow from the three employees with salaries 800, 1600 and 5000. In the
  // EXISTS case KING drops out, as nobody earns more. USER gives SCOTT even where DUAL has no link
  // of its own, because the link in the subquery sends the whole statement to FAR.
  const Case cases[] = {
      {"SELECT ENAME FROM SCOTT.EMP@FARLINK ORDER BY EMPNO", {"SMITH", "ALLEN", "KING"}},
      {"select ename from emp@farlink where sal > 1000 order by 1", {"ALLEN", "KING"}},
      {"SELECT USER FROM DUAL@FARLINK", {"SCOTT"}},
      {"SELECT USER, (SELECT COUNT(*) FROM EMP@FARLINK) FROM DUAL", {"SCOTT|3"}},
      {"SELECT ENAME FROM EMP@FARLINK E WHERE EXISTS (SELECT 1 FROM EMP@FARLINK X WHERE X.SAL > E.SAL) ORDER BY 1",
       {"ALLEN", "SMITH"}},
      {"SELECT N FROM (SELECT ENAME N, SAL FROM EMP@FARLINK) WHERE SAL = 5000", {"KING"}},
      {"SELECT ENAME FROM EMP@FARLINK WHERE SAL < 1000 UNION ALL SELECT USERNAME FROM USER_USERS@FARLINK",
       {"SMITH", "SCOTT"}},
      {"WITH W AS (SELECT ENAME FROM EMP@FARLINK) SELECT COUNT(*) FROM W", {"3"}},
      {"SELECT BANNER FROM V$VERSION@FARLINK WHERE ROWNUM = 1",
       {"Oracle Database 10g Enterprise Edition Release 10.2.0.1.0 - Production"}},
      // the link user's privileges decide what the ALL_ views show
      {"SELECT USERNAME FROM ALL_USERS@FARLINK WHERE USERNAME IN ('SCOTT', 'HIDDEN') ORDER BY 1", {"HIDDEN", "SCOTT"}},
      {"SELECT COUNT(*) FROM ALL_OBJECTS@FARLINK WHERE OWNER = 'HIDDEN'", {"0"}},
      {"SELECT OBJECT_NAME FROM ALL_OBJECTS@BOSSLINK WHERE OWNER = 'HIDDEN'", {"SECRET"}},
      {"SELECT NAME FROM SYS.USER$@BOSSLINK WHERE NAME = 'HIDDEN'", {"HIDDEN"}},
      {"SELECT OBJECT_NAME, OBJECT_TYPE FROM ALL_OBJECTS@FARLINK WHERE OWNER = 'SCOTT' ORDER BY 1",
       {"EMP|TABLE", "SYS_C005000|INDEX"}},
      // a CURRENT_USER link connects as the local user; a loopback link reaches this database
      {"SELECT USER FROM DUAL@ME", {"APP"}},
      {"SELECT COUNT(*) FROM SYS.DBA_USERS@LOOP WHERE USERNAME = 'APP'", {"1"}},
  };
  for (const Case& c : cases) expectRows(*app_, c.sql, c.expected);
}

TEST_F(Links, ColumnsAndBindsAsLocally) {
  // Logs on to FAR directly as the link's user, so the same table can be described both ways and
  // compared.
  auto far = server::logon("FAR", "SCOTT", "TIGER");
  std::vector<server::Param> none;
  auto local = far->execute("SELECT * FROM EMP", none);
  auto remote = app_->execute("SELECT * FROM EMP@FARLINK", none);
  // Fatal on a mismatch, because the loop below uses the local count to index the remote columns.
  ASSERT_EQ(remote->columns().size(), local->columns().size());
  // rows of the other database offer no local table to be written back to
  EXPECT_TRUE(local->source());
  EXPECT_FALSE(remote->source());
  for (size_t i = 0; i < local->columns().size(); ++i) {
    const auto &a = local->columns()[i], &b = remote->columns()[i];
    // Compares all seven properties at once; a link must not lose details such as the precision
    // and scale of NUMBER(7,2).
    EXPECT_EQ(std::tie(a.name, a.type, a.typeName, a.size, a.precision, a.scale, a.nullable),
              std::tie(b.name, b.type, b.typeName, b.size, b.precision, b.scale, b.nullable));
  }
  EXPECT_EQ(rows(*app_, "SELECT ENAME FROM EMP@FARLINK WHERE EMPNO = :N", {test::bind(server::Value::integer(7839))}),
            Rows{"KING"});
  // the linked session formats dates as this one does
  app_->execute("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY/MM/DD'");
  // The queries above have already used the link, so the new format has to take effect after the
  // linked session was first needed, not just when it is opened.
  EXPECT_EQ(rows(*app_, "SELECT TO_CHAR(HIREDATE) FROM EMP@FARLINK WHERE EMPNO = 7369"), Rows{"1980/12/17"});
}

TEST_F(Links, Failures) {
  struct Case {
    const char* sql;
    int code;
  };
  // The codes fall into groups. 2019 stands for an unknown link and also for a statement that
  // mixes linked and local tables. 12154 means the alias is not found, 12514 that it is found but
  // no database is there. 942 covers both a table that does not exist and one the link user may
  // not see. 2021 refuses DDL on a linked object.
  const Case cases[] = {
      {"SELECT * FROM DUAL@NOSUCH", 2019},
      {"SELECT * FROM EMP@NOALIAS", 12154},
      // an alias that resolves but has no database behind it fails as a logon to it does
      {"SELECT * FROM EMP@GHOSTLINK", 12514},
      {"SELECT * FROM NOPE@FARLINK", 942},
      {"SELECT * FROM SECRET@FARLINK", 942},
      {"SELECT COUNT(*) FROM DBA_USERS@FARLINK", 942},
      {"SELECT COUNT(*) FROM SYS.USER$@FARLINK", 942},
      {"SELECT COUNT(*) FROM EMP@FARLINK, LOCAL_T", 2019},
      {"DROP TABLE SCOTT.EMP@FARLINK", 2021},
      {"CREATE TABLE T@FARLINK (A NUMBER)", 2021},
      {"ALTER TABLE EMP@FARLINK ADD (X NUMBER)", 2021},
      {"CREATE INDEX I ON EMP@FARLINK (ENAME)", 2021},
      {"COMMENT ON TABLE EMP@FARLINK IS 'x'", 2021},
      {"GRANT SELECT ON EMP@FARLINK TO PUBLIC", 2021},
      {"TRUNCATE TABLE EMP@FARLINK", 2021},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(errorOf(*app_, c.sql), c.code);
  }
  // nothing of the refused DDL reached the linked database
  EXPECT_EQ(rows(*app_, "SELECT COUNT(*) FROM EMP@FARLINK"), Rows{"3"});
  // Four columns, as created: had the ALTER TABLE gone through, X would make five. The row count
  // above does the same for DROP and TRUNCATE.
  EXPECT_EQ(rows(*app_, "SELECT COUNT(*) FROM USER_TAB_COLUMNS@FARLINK WHERE TABLE_NAME = 'EMP'"), Rows{"4"});
}

TEST_F(Links, SynonymsAndTriggersNamingRemoteObjects) {
  // DDL whose link sits on a synonym's target or in a trigger's body, not on the object created
  ASSERT_EQ(errorOf(*app_, "CREATE SYNONYM FAR_EMP FOR SCOTT.EMP@FARLINK"), 0);
  // The trigger is created but not fired here, as no statement of this test inserts into LOCAL_T.
  EXPECT_EQ(errorOf(*app_, "CREATE TRIGGER LOCAL_T_COPY AFTER INSERT ON LOCAL_T BEGIN DELETE FROM EMP@FARLINK "
                           "WHERE EMPNO = 0; END;"),
            0);
  struct Case {
    const char* sql;
    Rows expected;
  };
  // A synonym must work wherever a table name does: as a column prefix, with an owner and alias,
  // in a subquery, and joined with a table named through the same link.
  const Case cases[] = {
      {"SELECT COUNT(*) FROM FAR_EMP", {"3"}},
      {"SELECT FAR_EMP.ENAME FROM FAR_EMP WHERE FAR_EMP.EMPNO = 7839", {"KING"}},
      {"SELECT E.ENAME FROM APP.FAR_EMP E, EMP@FARLINK X WHERE E.EMPNO = X.EMPNO AND X.SAL = 800", {"SMITH"}},
      {"SELECT (SELECT MAX(SAL) FROM FAR_EMP) FROM DUAL", {"5000"}},
  };
  for (const Case& c : cases) expectRows(*app_, c.sql, c.expected);
  // Neither statement changes the shared rows: the update sets SAL to itself and no employee has
  // number 0. What is tested is that DML is accepted through the synonym.
  EXPECT_EQ(errorOf(*app_, "UPDATE FAR_EMP SET SAL = SAL WHERE EMPNO = 7839"), 0);
  EXPECT_EQ(errorOf(*app_, "DELETE FAR_EMP WHERE EMPNO = 0"), 0);
  // one statement reaches one database
  EXPECT_EQ(errorOf(*app_, "SELECT COUNT(*) FROM FAR_EMP, LOCAL_T"), 2019);
  EXPECT_EQ(errorOf(*app_, "DROP SYNONYM FAR_EMP"), 0);
}

// A view whose tables are all behind one link: created with the columns
// the linked database describes, and read there under its own names.
TEST_F(Links, ViewsOverALink) {
  ASSERT_EQ(errorOf(*app_, "CREATE VIEW FAR_RICH AS SELECT ENAME, SAL FROM EMP@FARLINK WHERE SAL > 1000"), 0);
  // The column list renames ENAME and the computed E.SAL * 2, an expression with no plain column
  // name to take over.
  ASSERT_EQ(errorOf(*app_, "CREATE OR REPLACE VIEW FAR_PAY (NAME, PAY) AS SELECT E.ENAME, E.SAL * 2 FROM "
                           "SCOTT.EMP@FARLINK E"),
            0);
  struct Case {
    const char* sql;
    Rows expected;
  };
  // FAR_PAY doubles the salaries to 1600, 3200 and 10000, so PAY < 2000 leaves SMITH alone.
  // FAR_RICH keeps salaries above 1000, which are ALLEN and KING. The last three cases read the
  // local dictionary, where the view must have its own columns, be valid and record the link it
  // depends on.
  const Case cases[] = {
      {"SELECT ENAME, SAL FROM FAR_RICH ORDER BY SAL", {"ALLEN|1600", "KING|5000"}},
      {"SELECT R.ENAME FROM APP.FAR_RICH R WHERE R.SAL = 5000", {"KING"}},
      {"SELECT NAME, PAY FROM FAR_PAY WHERE PAY < 2000", {"SMITH|1600"}},
      {"SELECT COUNT(*) FROM FAR_PAY P, EMP@FARLINK E WHERE P.NAME = E.ENAME", {"3"}},
      {"SELECT COLUMN_NAME || ' ' || DATA_TYPE FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'FAR_PAY' ORDER BY COLUMN_ID",
       {"NAME VARCHAR2", "PAY NUMBER"}},
      {"SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = 'FAR_RICH'", {"VALID"}},
      {"SELECT REFERENCED_NAME || '@' || REFERENCED_LINK_NAME FROM USER_DEPENDENCIES WHERE NAME = 'FAR_RICH'",
       {"EMP@FARLINK"}},
  };
  for (const Case& c : cases) expectRows(*app_, c.sql, c.expected);
  // one statement reaches one database; the view stays usable
  EXPECT_EQ(errorOf(*app_, "SELECT COUNT(*) FROM FAR_RICH, LOCAL_T"), 2019);
  // The mix is refused when the view is created, not when it is first read.
  EXPECT_EQ(errorOf(*app_, "CREATE VIEW MIXED AS SELECT A FROM LOCAL_T, EMP@FARLINK"), 2019);
  // One name for two selected columns is ORA-01730, so the column count of the remote query is
  // checked against the list.
  EXPECT_EQ(errorOf(*app_, "CREATE VIEW BAD_NAMES (ONE) AS SELECT ENAME, SAL FROM EMP@FARLINK"), 1730);
  EXPECT_EQ(errorOf(*app_, "CREATE VIEW NO_SUCH AS SELECT * FROM NOPE@FARLINK"), 942);
  // The refused statements above must not have harmed the existing view.
  expectRows(*app_, "SELECT COUNT(*) FROM FAR_RICH", {"2"});
  // another user reads it only with a grant
  auto boss = server::logon("HERE", "SYS", "CHANGE_ON_INSTALL");
  boss->execute("CREATE USER PEEK IDENTIFIED BY PEEK");
  boss->execute("GRANT CREATE SESSION TO PEEK");
  auto peek = server::logon("HERE", "PEEK", "PEEK");
  // PEEK could use the public link, but without a grant on APP's view the answer is the same 942
  // as for a view that does not exist.
  EXPECT_EQ(errorOf(*peek, "SELECT COUNT(*) FROM APP.FAR_RICH"), 942);
  // Views stay in the shared database, so they are dropped here.
  EXPECT_EQ(errorOf(*app_, "DROP VIEW FAR_RICH"), 0);
  EXPECT_EQ(errorOf(*app_, "DROP VIEW FAR_PAY"), 0);
}

TEST_F(Links, ALinkedSessionKilledThereIsOpenedAgain) {
  // Asked through the link, USERENV gives the SID of the linked session on FAR, not that of app_.
  std::string sid = rows(*app_, "SELECT SYS_CONTEXT('USERENV', 'SID') FROM DUAL@FARLINK").at(0);
  auto far = server::logon("FAR", "SYS", "CHANGE_ON_INSTALL");
  // KILL SESSION takes the SID together with the serial number, which SYS looks up on FAR.
  std::string serial = rows(*far, "SELECT SERIAL# FROM V$SESSION WHERE SID = " + sid).at(0);
  far->execute("ALTER SYSTEM KILL SESSION '" + sid + "," + serial + "'");
  // The first statement after the kill reports ORA-00028 and is not silently retried. The
  // statement after it gets a new linked session, again as SCOTT.
  EXPECT_EQ(errorOf(*app_, "SELECT USER FROM DUAL@FARLINK"), 28);
  EXPECT_EQ(rows(*app_, "SELECT USER FROM DUAL@FARLINK"), Rows{"SCOTT"});
}

TEST_F(Links, DmlThroughALinkFollowsTheLocalTransaction) {
  // With autocommit off, the remote insert must open a transaction that the local session reports
  // and ends.
  app_->setAutoCommit(false);
  app_->execute("INSERT INTO EMP@FARLINK (EMPNO, ENAME, SAL) VALUES (1, 'TEMP', 10)");
  EXPECT_TRUE(app_->inTransaction());
  // The linked session sees its own uncommitted row, which shows that both statements ran in the
  // same remote transaction.
  EXPECT_EQ(rows(*app_, "SELECT ENAME FROM EMP@FARLINK WHERE EMPNO = 1"), Rows{"TEMP"});
  auto scott = server::logon("FAR", "SCOTT", "TIGER");
  // A separate session on FAR must not see the row yet; a link that committed by itself would give
  // 1.
  EXPECT_EQ(rows(*scott, "SELECT COUNT(*) FROM EMP WHERE EMPNO = 1"), Rows{"0"});
  app_->rollback();
  EXPECT_FALSE(app_->inTransaction());
  EXPECT_EQ(rows(*app_, "SELECT COUNT(*) FROM EMP@FARLINK WHERE EMPNO = 1"), Rows{"0"});
  app_->execute("UPDATE EMP@FARLINK SET SAL = SAL + 1 WHERE EMPNO = 7369");
  // The local commit must reach FAR: 800 + 1 is seen there as 801.
  app_->commit();
  EXPECT_EQ(rows(*scott, "SELECT SAL FROM EMP WHERE EMPNO = 7369"), Rows{"801"});
  app_->setAutoCommit(true);
  // Checks that autocommit also covers the linked database, and restores the salary of 800 that
  // other tests of this suite expect.
  app_->execute("UPDATE EMP@FARLINK SET SAL = 800 WHERE EMPNO = 7369");
  EXPECT_EQ(rows(*scott, "SELECT SAL FROM EMP WHERE EMPNO = 7369"), Rows{"800"});
}

// A DML text run again finds its table where its name leads now: another
// session moving a public synonym over a link, or the session's schema
// changing, sends the same text elsewhere.
TEST_F(Links, DmlRunAgainFollowsItsNameToWhereItLeadsNow) {
  auto sys = server::logon("HERE", "SYS", "CHANGE_ON_INSTALL");
  sys->execute("CREATE TABLE APP.PAY_LOCAL (EMPNO NUMBER, SAL NUMBER)");
  sys->execute("CREATE TABLE SYSTEM.PAY_T (EMPNO NUMBER, SAL NUMBER)");
  // Without the grant, APP could not update the table when the schema is switched to SYSTEM.
  sys->execute("GRANT SELECT, UPDATE ON SYSTEM.PAY_T TO APP");
  auto pointAt = [&](const char* target) {
    // errorOf is used because the drop fails on the first call, when there is no such synonym yet;
    // that result is ignored.
    errorOf(*sys, "DROP PUBLIC SYNONYM PAY_T");
    sys->execute(std::string("CREATE PUBLIC SYNONYM PAY_T FOR ") + target);
  };
  std::vector<server::Param> none;
  // the local tables are empty; EMP@FARLINK has the row
  auto updated = [&] { return app_->execute("UPDATE PAY_T SET SAL = SAL WHERE EMPNO = 7369", none)->rowsAffected(); };
  // Both modes run the same steps, since a statement may be handled differently inside an open
  // transaction.
  for (bool autoCommit : {true, false}) {
    SCOPED_TRACE(autoCommit ? "autocommit" : "in a transaction");
    app_->setAutoCommit(autoCommit);
    pointAt("APP.PAY_LOCAL");
    EXPECT_EQ(updated(), 0);
    // The second run repeats the text with nothing changed in between, so the switch that follows
    // is tested on a statement already run more than once.
    EXPECT_EQ(updated(), 0);
    pointAt("SCOTT.EMP@FARLINK");
    EXPECT_EQ(updated(), 1);
    // SYSTEM has a table PAY_T of its own, and a name in the current schema comes before a public
    // synonym. The count falls to 0 although the synonym still leads to FAR.
    app_->execute("ALTER SESSION SET CURRENT_SCHEMA = SYSTEM");
    EXPECT_EQ(updated(), 0);
    EXPECT_EQ(updated(), 0);
    app_->execute("ALTER SESSION SET CURRENT_SCHEMA = APP");
    // APP has no PAY_T, so the name goes through the public synonym again and finds the row on
    // FAR.
    EXPECT_EQ(updated(), 1);
    // Ends the transaction of the second pass, so the updated row on FAR is not left locked.
    app_->rollback();
  }
  app_->setAutoCommit(true);
  sys->execute("DROP PUBLIC SYNONYM PAY_T");
  sys->execute("DROP TABLE SYSTEM.PAY_T");
  sys->execute("DROP TABLE APP.PAY_LOCAL");
}

// The demo databases: ORCL's links REMOTE, NOWHERE, LOOPBACK and
// CURRENT_USER_LINK, and the synonym REMOTE_EMP, as the browser reads them.
class DemoLinks : public ::testing::Test {
 protected:
  // Built once for the suite; these tests must leave its rows as they found them.
  static void SetUpTestSuite() { demo_ = new test::DemoDatabase; }
  static void TearDownTestSuite() { delete demo_; }
  static test::DemoDatabase* demo_;
};

test::DemoDatabase* DemoLinks::demo_ = nullptr;

TEST_F(DemoLinks, BrowserQueriesThroughTheDemoLinks) {
  auto scott = server::logon("ORCL", "SCOTT", "TIGER");
  auto hr = server::logon("ORCL", "HR", "HR");
  struct Case {
    // The sessions are borrowed from scott and hr, which outlive the table of cases.
    server::Session* session;
    const char* sql;
    Rows expected;
  };
  // The counts tell the databases apart: EMP has 2 rows behind REMOTE but 14 in ORCL, which
  // LOOPBACK reaches. The same goes for the users, as HR is a user of ORCL but is not listed
  // behind REMOTE.
  const Case cases[] = {
      {scott.get(), "SELECT ENAME FROM SCOTT.EMP@REMOTE ORDER BY 1", {"CLARK", "SMITH"}},
      {scott.get(), "SELECT COUNT(*) FROM REMOTE_EMP", {"2"}},
      {scott.get(), "SELECT USERNAME FROM ALL_USERS@REMOTE WHERE USERNAME IN ('SCOTT', 'HR') ORDER BY 1", {"SCOTT"}},
      {scott.get(),
       "SELECT OBJECT_NAME, OBJECT_TYPE FROM ALL_OBJECTS@REMOTE WHERE OWNER = 'SCOTT' AND OBJECT_TYPE IN ('TABLE', "
       "'VIEW') ORDER BY 1",
       {"DEPT|TABLE", "EMP|TABLE", "EMP_NAMES|VIEW", "REMOTE_CLU_DEPT|TABLE"}},
      {scott.get(), "SELECT USER FROM DUAL@LOOPBACK", {"SCOTT"}},
      {hr.get(), "SELECT USER FROM DUAL@CURRENT_USER_LINK", {"HR"}},
      {hr.get(), "SELECT COUNT(*) FROM SCOTT.EMP@LOOPBACK", {"14"}},
  };
  for (const Case& c : cases) expectRows(*c.session, c.sql, c.expected);
  // Like GHOSTLINK above, this link fails with 12514 when it is used, not when its name is looked
  // up.
  EXPECT_EQ(errorOf(*scott, "SELECT * FROM DUAL@NOWHERE"), 12514);
  EXPECT_EQ(errorOf(*hr, "SELECT * FROM DUAL@REMOTE"), 2019);  // SCOTT's private link
  // the linked database keeps its own constraints
  try {
    // No department 99 exists behind the link, so the foreign key there must refuse the row. A try
    // block is used instead of errorOf because the whole message matters, not just its number.
    scott->execute("INSERT INTO EMP@REMOTE (EMPNO, ENAME, DEPTNO) VALUES (1, 'X', 99)");
    ADD_FAILURE() << "inserted";
  } catch (const server::OraError& e) {
    // The constraint's owner and name come from the linked database and must arrive unchanged.
    EXPECT_STREQ(e.what(), "ORA-02291: integrity constraint (SCOTT.FK_DEPTNO) violated - parent key not found");
  }
  // Still the 2 rows from before, so the refused insert left nothing behind.
  EXPECT_EQ(rows(*scott, "SELECT COUNT(*) FROM EMP@REMOTE"), Rows{"2"});
}

}  // namespace

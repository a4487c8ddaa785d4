#include <gtest/gtest.h>

#include "server/test_home.h"

using namespace tarvik;
using test::bind;
using test::one;
using test::rows;

namespace {

class MainRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    s = home.sys();
    s->execute("CREATE USER SCOTT IDENTIFIED BY TIGER");
    s->execute("GRANT CREATE SESSION, CREATE TABLE, CREATE VIEW, CREATE SEQUENCE, CREATE SYNONYM, UNLIMITED TABLESPACE TO SCOTT");
    s->execute("CREATE TABLE SCOTT.DEPT (DEPTNO NUMBER(2) PRIMARY KEY, DNAME VARCHAR2(14), LOC VARCHAR2(13))");
    s->execute("CREATE TABLE SCOTT.EMP (EMPNO NUMBER(4) NOT NULL, ENAME VARCHAR2(10), SAL NUMBER(7,2), "
               "COMM NUMBER(7,2), DEPTNO NUMBER(2), HIREDATE DATE)");
    for (const char* d : {"10,'ACCOUNTING','NEW YORK'", "20,'RESEARCH','DALLAS'", "30,'SALES','CHICAGO'",
                          "40,'OPERATIONS','BOSTON'"})
      s->execute(std::string("INSERT INTO SCOTT.DEPT VALUES (") + d + ")");
    for (const char* e : {"7369,'SMITH',800,NULL,20", "7499,'ALLEN',1600,300,30", "7521,'WARD',1250,500,30",
                          "7839,'KING',5000,NULL,10", "7934,'MILLER',1300,NULL,10"})
      s->execute(std::string("INSERT INTO SCOTT.EMP (EMPNO, ENAME, SAL, COMM, DEPTNO) VALUES (") + e + ")");
  }
  test::TestHome home;
  std::unique_ptr<server::Session> s;
};

TEST_F(MainRoad, SelectsFromDualAndSessionContext) {
  EXPECT_EQ(one(*s, "SELECT DUMMY FROM DUAL"), "X");
  EXPECT_EQ(one(*s, "select sys_context('USERENV','SESSIONID') from dual"), std::to_string(s->audsid()));
  EXPECT_EQ(one(*s, "SELECT SYS_CONTEXT('USERENV','DB_NAME') FROM DUAL"), "TEST");
  EXPECT_EQ(one(*s, "SELECT USER FROM DUAL"), "SYS");
}

TEST_F(MainRoad, BindsFillPlaceholdersByPosition) {
  // the n-th parameter fills the n-th marker whatever its name; a repeated name counts twice
  EXPECT_EQ(one(*s, "SELECT ENAME FROM SCOTT.EMP WHERE DEPTNO = :P_DEPT AND SAL > ? AND ENAME <> :P_DEPT",
                {bind(server::Value::text("30")), bind(server::Value::integer(1300)), bind(server::Value::text("X"))}),
            "ALLEN");
  try {
    s->execute("SELECT :A FROM DUAL");
    FAIL() << "a marker without a parameter must fail";
  } catch (const server::OraError& e) {
    EXPECT_EQ(e.code(), 1008);
  }
  // parameters beyond the markers are ignored
  EXPECT_EQ(one(*s, "SELECT 1 FROM DUAL", {bind(server::Value::text("unused"))}), "1");
}

TEST_F(MainRoad, JoinsOuterJoinsRownumOrderAndGroup) {
  EXPECT_EQ(rows(*s, "SELECT e.ENAME, d.DNAME FROM SCOTT.EMP e, SCOTT.DEPT d WHERE e.DEPTNO = d.DEPTNO AND "
                     "d.LOC = 'CHICAGO' ORDER BY e.ENAME"),
            (std::vector<std::string>{"ALLEN|SALES", "WARD|SALES"}));
  EXPECT_EQ(rows(*s, "SELECT d.DNAME, count(e.EMPNO) FROM SCOTT.DEPT d, SCOTT.EMP e WHERE e.DEPTNO (+) = d.DEPTNO "
                     "GROUP BY d.DNAME ORDER BY 1"),
            (std::vector<std::string>{"ACCOUNTING|2", "OPERATIONS|0", "RESEARCH|1", "SALES|2"}));
  EXPECT_EQ(one(*s, "SELECT count(*) FROM SCOTT.EMP WHERE ROWNUM = 1"), "1");
  EXPECT_EQ(rows(*s, "SELECT ROWNUM AS NO, a.* FROM (SELECT ENAME FROM SCOTT.EMP ORDER BY SAL DESC) a WHERE ROWNUM < 3"),
            (std::vector<std::string>{"1|KING", "2|ALLEN"}));
  EXPECT_EQ(rows(*s, "SELECT DEPTNO, sum(SAL) TOTAL FROM SCOTT.EMP GROUP BY DEPTNO HAVING sum(SAL) > 2000 ORDER BY TOTAL"),
            (std::vector<std::string>{"30|2850", "10|6300"}));
}

TEST_F(MainRoad, DescribesColumnsAlsoWithoutRows) {
  auto c = s->execute("SELECT EMPNO, ENAME, SAL, HIREDATE, SAL * 2, count(*) over () CNT, 'ab' FROM SCOTT.EMP WHERE ROWNUM < 1");
  const auto& cols = c->columns();
  ASSERT_EQ(cols.size(), 7u);
  EXPECT_EQ(cols[0].name, "EMPNO");
  EXPECT_EQ(cols[0].type, server::OraType::Number);
  EXPECT_EQ(cols[0].precision, 4);
  EXPECT_EQ(cols[1].type, server::OraType::Varchar2);
  EXPECT_EQ(cols[1].size, 10);
  EXPECT_EQ(cols[2].scale, 2);
  EXPECT_EQ(cols[3].type, server::OraType::Date);
  EXPECT_EQ(cols[4].name, "SAL*2");
  EXPECT_EQ(cols[5].name, "CNT");
  EXPECT_EQ(cols[6].type, server::OraType::Char);
  EXPECT_EQ(cols[6].size, 2);
  std::vector<server::Value> row;
  EXPECT_FALSE(c->fetch(row));
}

TEST_F(MainRoad, CommitRollbackAndIsolation) {
  auto other = home.logon("SCOTT", "tiger");
  s->setAutoCommit(false);
  s->execute("UPDATE SCOTT.EMP SET SAL = 999 WHERE ENAME = 'KING'");
  s->execute("INSERT INTO SCOTT.EMP (EMPNO, ENAME) VALUES (1, 'NEW')");
  EXPECT_EQ(one(*s, "SELECT SAL FROM SCOTT.EMP WHERE ENAME = 'KING'"), "999");
  EXPECT_EQ(one(*s, "SELECT count(*) FROM SCOTT.EMP"), "6");
  // the other session sees the committed state only
  EXPECT_EQ(one(*other, "SELECT SAL FROM EMP WHERE ENAME = 'KING'"), "5000");
  EXPECT_EQ(one(*other, "SELECT count(*) FROM EMP"), "5");
  s->rollback();
  EXPECT_EQ(one(*s, "SELECT SAL FROM SCOTT.EMP WHERE ENAME = 'KING'"), "5000");
  EXPECT_EQ(one(*s, "SELECT count(*) FROM SCOTT.EMP"), "5");
  s->execute("DELETE FROM SCOTT.EMP WHERE DEPTNO = 30");
  EXPECT_EQ(one(*other, "SELECT count(*) FROM EMP"), "5");
  s->commit();
  EXPECT_EQ(one(*other, "SELECT count(*) FROM EMP"), "3");
}

TEST_F(MainRoad, ReportsOracleErrors) {
  EXPECT_EQ(test::errorOf(*s, "SELECT * FROM NO_SUCH_TABLE"), 942);
  EXPECT_EQ(test::errorOf(*s, "SELECT NOPE FROM SCOTT.EMP"), 904);
  EXPECT_EQ(test::errorOf(*s, "SELECT * FROM SCOTT.EMP WHERE 1 = 1 x y"), 933);
  EXPECT_EQ(test::errorOf(*s, "SELECT * FROM DUAL;"), 911);
  EXPECT_EQ(test::errorOf(*s, "SELECT 1 FROM  WHERE ROWNUM = 1"), 903);
  EXPECT_EQ(test::errorOf(*s, "SELECT NO_SUCH_FN(1) FROM DUAL"), 904);
  try {
    s->execute("SELECT e.NOPE FROM SCOTT.EMP e");
    FAIL();
  } catch (const server::OraError& e) {
    EXPECT_STREQ(e.what(), "ORA-00904: \"E\".\"NOPE\": invalid identifier");
  }
  EXPECT_THROW(server::logon("TEST", "SYS", "wrong"), server::OraError);
  try {
    server::logon("UNKNOWN_ALIAS", "SYS", "x");
  } catch (const server::OraError& e) {
    EXPECT_EQ(e.code(), 12154);
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../test_home.h"
#include "server/api.h"
#include "support/demo_database.h"

namespace tarvik::test {
namespace {

using Lines = std::vector<std::string>;

class ExplainPlan : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    scott = server::logon("ORCL", "SCOTT", "TIGER");
  }

  // The plan's lines: ID, PARENT_ID, OPERATION, OPTIONS, OBJECT_OWNER, OBJECT_NAME.
  Lines explain(const std::string& statement) {
    scott->execute("DELETE FROM PLAN_TABLE");
    scott->execute("EXPLAIN PLAN SET STATEMENT_ID = '7' INTO PLAN_TABLE FOR " + statement);
    return rows(*scott, "SELECT ID, PARENT_ID, OPERATION, OPTIONS, OBJECT_OWNER, OBJECT_NAME FROM PLAN_TABLE "
                        "WHERE STATEMENT_ID = '7' ORDER BY ID");
  }

  DemoDatabase db;
  std::unique_ptr<server::Session> scott;
};

TEST_F(ExplainPlan, OperationsFollowSQLitesPlanOfTheStatement) {
  const struct {
    const char* statement;
    Lines plan;
  } cases[] = {
      {"SELECT * FROM EMP",
       {"0|<null>|SELECT STATEMENT|<null>|<null>|<null>", "1|0|TABLE ACCESS|FULL|SCOTT|EMP"}},
      {"SELECT ENAME FROM EMP WHERE EMPNO = 7839",
       {"0|<null>|SELECT STATEMENT|<null>|<null>|<null>", "1|0|TABLE ACCESS|BY INDEX ROWID|SCOTT|EMP",
        "2|1|INDEX|UNIQUE SCAN|SCOTT|PK_EMP"}},
      {"SELECT ENAME FROM EMP WHERE EMPNO > 7800",
       {"0|<null>|SELECT STATEMENT|<null>|<null>|<null>", "1|0|TABLE ACCESS|BY INDEX ROWID|SCOTT|EMP",
        "2|1|INDEX|RANGE SCAN|SCOTT|PK_EMP"}},
      {"SELECT e.ENAME, d.DNAME FROM EMP e, DEPT d WHERE e.DEPTNO = d.DEPTNO",
       {"0|<null>|SELECT STATEMENT|<null>|<null>|<null>", "1|0|NESTED LOOPS|<null>|<null>|<null>",
        "2|1|TABLE ACCESS|FULL|SCOTT|EMP", "3|1|TABLE ACCESS|BY INDEX ROWID|SCOTT|DEPT",
        "4|3|INDEX|UNIQUE SCAN|SCOTT|PK_DEPT"}},
      // no key to search by: SQLite builds a transient index, a hash join
      {"SELECT * FROM EMP e, EMP m WHERE e.SAL = m.SAL",
       {"0|<null>|SELECT STATEMENT|<null>|<null>|<null>", "1|0|HASH JOIN|<null>|<null>|<null>",
        "2|1|TABLE ACCESS|FULL|SCOTT|EMP", "3|1|TABLE ACCESS|FULL|SCOTT|EMP"}},
      // an index that is not unique: a range scan
      {"SELECT * FROM EMP e, EMP m WHERE e.JOB = m.JOB",
       {"0|<null>|SELECT STATEMENT|<null>|<null>|<null>", "1|0|NESTED LOOPS|<null>|<null>|<null>",
        "2|1|TABLE ACCESS|FULL|SCOTT|EMP", "3|1|TABLE ACCESS|BY INDEX ROWID|SCOTT|EMP",
        "4|3|INDEX|RANGE SCAN|SCOTT|EMP_JOB_BIX"}},
      {"SELECT * FROM EMP ORDER BY ENAME",
       {"0|<null>|SELECT STATEMENT|<null>|<null>|<null>", "1|0|TABLE ACCESS|BY INDEX ROWID|SCOTT|EMP",
        "2|1|INDEX|FULL SCAN|SCOTT|EMP_NAME_JOB_IX"}},
      {"SELECT * FROM EMP WHERE ROWNUM <= 5",
       {"0|<null>|SELECT STATEMENT|<null>|<null>|<null>", "1|0|COUNT|STOPKEY|<null>|<null>",
        "2|1|TABLE ACCESS|FULL|SCOTT|EMP"}},
      // the top-n query: the view's sort comes before the count
      {"SELECT * FROM (SELECT * FROM EMP ORDER BY SAL DESC) WHERE ROWNUM <= 3",
       {"0|<null>|SELECT STATEMENT|<null>|<null>|<null>", "1|0|COUNT|STOPKEY|<null>|<null>",
        "2|1|VIEW|<null>|<null>|<null>", "3|2|SORT|ORDER BY|<null>|<null>", "4|3|TABLE ACCESS|FULL|SCOTT|EMP"}},
      {"SELECT DEPTNO, SUM(SAL) FROM EMP GROUP BY DEPTNO",
       {"0|<null>|SELECT STATEMENT|<null>|<null>|<null>", "1|0|SORT|GROUP BY NOSORT|<null>|<null>",
        "2|1|TABLE ACCESS|BY INDEX ROWID|SCOTT|EMP", "3|2|INDEX|FULL SCAN|SCOTT|EMP_DEPTNO_IX"}},
      {"SELECT MAX(SAL) FROM EMP",
       {"0|<null>|SELECT STATEMENT|<null>|<null>|<null>", "1|0|SORT|AGGREGATE|<null>|<null>",
        "2|1|TABLE ACCESS|FULL|SCOTT|EMP"}},
      {"SELECT ENAME FROM EMP UNION ALL SELECT DNAME FROM DEPT",
       {"0|<null>|SELECT STATEMENT|<null>|<null>|<null>", "1|0|UNION-ALL|<null>|<null>|<null>",
        "2|1|INDEX|FULL SCAN|SCOTT|EMP_NAME_JOB_IX", "3|1|TABLE ACCESS|FULL|SCOTT|DEPT"}},
      {"SELECT ENAME FROM EMP WHERE DEPTNO IN (SELECT DEPTNO FROM DEPT WHERE LOC = 'DALLAS')",
       {"0|<null>|SELECT STATEMENT|<null>|<null>|<null>", "1|0|FILTER|<null>|<null>|<null>",
        "2|1|TABLE ACCESS|BY INDEX ROWID|SCOTT|EMP", "3|2|INDEX|RANGE SCAN|SCOTT|EMP_DEPTNO_IX",
        "4|1|TABLE ACCESS|FULL|SCOTT|DEPT"}},
      {"SELECT * FROM (SELECT DEPTNO, SUM(SAL) S FROM EMP GROUP BY DEPTNO) WHERE S > 1000",
       {"0|<null>|SELECT STATEMENT|<null>|<null>|<null>", "1|0|VIEW|<null>|<null>|<null>",
        "2|1|TABLE ACCESS|BY INDEX ROWID|SCOTT|EMP", "3|2|INDEX|FULL SCAN|SCOTT|EMP_DEPTNO_IX"}},
      {"UPDATE EMP SET SAL = SAL * 2 WHERE EMPNO = 7839",
       {"0|<null>|UPDATE STATEMENT|<null>|<null>|<null>", "1|0|UPDATE|<null>|SCOTT|EMP",
        "2|1|TABLE ACCESS|BY INDEX ROWID|SCOTT|EMP", "3|2|INDEX|UNIQUE SCAN|SCOTT|PK_EMP"}},
      {"INSERT INTO DEPT VALUES (50, 'X', 'Y')", {"0|<null>|INSERT STATEMENT|<null>|<null>|<null>"}},
  };
  for (const auto& c : cases) EXPECT_EQ(explain(c.statement), c.plan) << c.statement;
  // explaining runs nothing
  EXPECT_EQ(one(*scott, "SELECT SAL FROM EMP WHERE EMPNO = 7839"), "5000");
}

TEST_F(ExplainPlan, LinesCarryTypesEstimatesAndTheOptimizer) {
  explain("SELECT e.ENAME, d.DNAME FROM EMP e, DEPT d WHERE e.DEPTNO = d.DEPTNO AND e.EMPNO = 7839");
  // Oracle's numbers: the table's row count, a unique scan finds one row, and
  // every estimate of a line is a number
  EXPECT_EQ(rows(*scott, "SELECT ID, OBJECT_TYPE, OPTIMIZER, CARDINALITY FROM PLAN_TABLE ORDER BY ID"),
            (Lines{"0|<null>|ALL_ROWS|1", "1|<null>|<null>|1", "2|TABLE|ANALYZED|1", "3|INDEX (UNIQUE)|ANALYZED|1",
                   "4|TABLE|ANALYZED|1", "5|INDEX (UNIQUE)|ANALYZED|1"}));
  EXPECT_EQ(one(*scott, "SELECT COUNT(*) FROM PLAN_TABLE WHERE COST IS NULL OR CPU_COST IS NULL OR IO_COST IS "
                        "NULL OR BYTES IS NULL OR COST < IO_COST"),
            "0");
  explain("SELECT * FROM EMP");
  EXPECT_EQ(one(*scott, "SELECT CARDINALITY || '/' || (SELECT COUNT(*) FROM EMP) FROM PLAN_TABLE WHERE ID = 1"),
            "14/14");
  // the statement's line and its costs come together
  EXPECT_EQ(one(*scott, "SELECT COUNT(*) FROM PLAN_TABLE p WHERE ID = 0 AND COST = "
                        "(SELECT COST FROM PLAN_TABLE WHERE ID = 1) AND POSITION = COST"),
            "1");
}

TEST_F(ExplainPlan, InvalidStatementsFailAsWhenRunAndWriteNothing) {
  scott->execute("DELETE FROM PLAN_TABLE");
  EXPECT_EQ(errorOf(*scott, "EXPLAIN PLAN SET STATEMENT_ID = '7' INTO PLAN_TABLE FOR SELECT * FROM NOPE"), 942);
  EXPECT_EQ(errorOf(*scott, "EXPLAIN PLAN SET STATEMENT_ID = '7' INTO PLAN_TABLE FOR SELECT NOPE FROM EMP"), 904);
  EXPECT_EQ(errorOf(*scott, "EXPLAIN PLAN SET STATEMENT_ID = '7' INTO PLAN_TABLE FOR SELECT * FROM EMP;"), 911);
  EXPECT_EQ(errorOf(*scott, "EXPLAIN PLAN SET STATEMENT_ID = '7' INTO PLAN_TABLE FOR "), 900);
  EXPECT_EQ(one(*scott, "SELECT COUNT(*) FROM PLAN_TABLE"), "0");
}

TEST_F(ExplainPlan, PlanTableRowsArePrivateToTheSessionAndOutliveCommits) {
  // a user with nothing but CREATE SESSION may use it too
  auto system = server::logon("ORCL", "SYSTEM", "MANAGER");
  system->execute("CREATE USER PLAIN IDENTIFIED BY PLAIN");
  system->execute("GRANT CREATE SESSION TO PLAIN");
  auto plain = server::logon("ORCL", "PLAIN", "PLAIN");
  plain->execute("EXPLAIN PLAN SET STATEMENT_ID = 'p' FOR SELECT * FROM DUAL");
  EXPECT_EQ(rows(*plain, "SELECT OPERATION FROM PLAN_TABLE ORDER BY ID"), (Lines{"SELECT STATEMENT", "FAST DUAL"}));

  explain("SELECT * FROM EMP");
  scott->execute("COMMIT");
  EXPECT_EQ(one(*scott, "SELECT COUNT(*) FROM PLAN_TABLE"), "2");
  EXPECT_EQ(one(*plain, "SELECT COUNT(*) FROM PLAN_TABLE WHERE STATEMENT_ID = '7'"), "0");
  EXPECT_EQ(rows(*system, "SELECT OWNER, TABLE_NAME, TEMPORARY, DURATION FROM DBA_TABLES WHERE TABLE_NAME = "
                          "'PLAN_TABLE$'"),
            (Lines{"SYS|PLAN_TABLE$|Y|SYS$SESSION"}));
  scott->close();
  scott = server::logon("ORCL", "SCOTT", "TIGER");
  EXPECT_EQ(one(*scott, "SELECT COUNT(*) FROM PLAN_TABLE"), "0");
}

}  // namespace
}  // namespace tarvik::test

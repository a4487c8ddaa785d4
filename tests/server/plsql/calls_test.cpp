#include <chrono>
#include <thread>

#include "plsql_fixture.h"

using namespace tarvik;
using server::Value;
using test::one;
using test::text;

namespace {

// APP's table and units: a package with state, overloads, defaults and
// OUT parameters; a stand-alone function; a procedure that fails.
class Calls : public test::PlSqlTest {
 protected:
  void SetUp() override {
    PlSqlTest::SetUp();
    for (const char* sql : {
             "CREATE TABLE EMP (EMPNO NUMBER PRIMARY KEY, ENAME VARCHAR2(10), SAL NUMBER)",
             "INSERT INTO EMP VALUES (7839, 'KING', 5000)",
             "INSERT INTO EMP VALUES (7369, 'SMITH', 800)",
             "CREATE OR REPLACE PACKAGE PAY AS\n"
             "  G_CALLS NUMBER := 0;\n"
             "  C_MAX CONSTANT NUMBER := 9999;\n"
             "  G_INIT VARCHAR2(10);\n"
             "  PROCEDURE RAISE_SAL (P_EMPNO IN NUMBER, P_PCT IN NUMBER DEFAULT 10);\n"
             "  PROCEDURE GET (P_EMPNO IN NUMBER, P_NAME OUT VARCHAR2, P_COUNT IN OUT NUMBER);\n"
             "  FUNCTION FIND (P_EMPNO IN NUMBER) RETURN VARCHAR2;\n"
             "  FUNCTION FIND (P_ENAME IN VARCHAR2) RETURN NUMBER;\n"
             "  FUNCTION CALLS RETURN NUMBER;\n"
             "  FUNCTION IS_RICH (P_EMPNO IN NUMBER) RETURN BOOLEAN;\n"
             "  PROCEDURE FAIL (P_CODE IN NUMBER);\n"
             "END PAY;",
             "CREATE OR REPLACE PACKAGE BODY PAY AS\n"
             "  G_STEP NUMBER := 1;\n"
             "  FUNCTION BUMP RETURN NUMBER IS\n"
             "  BEGIN\n"
             "    G_CALLS := G_CALLS + G_STEP;\n"
             "    RETURN G_CALLS;\n"
             "  END BUMP;\n"
             "  PROCEDURE RAISE_SAL (P_EMPNO IN NUMBER, P_PCT IN NUMBER DEFAULT 10) IS\n"
             "  BEGIN\n"
             "    UPDATE EMP SET SAL = SAL * (1 + P_PCT / 100) WHERE EMPNO = P_EMPNO;\n"
             "  END RAISE_SAL;\n"
             "  PROCEDURE GET (P_EMPNO IN NUMBER, P_NAME OUT VARCHAR2, P_COUNT IN OUT NUMBER) IS\n"
             "  BEGIN\n"
             "    SELECT ENAME INTO P_NAME FROM EMP WHERE EMPNO = P_EMPNO;\n"
             "    P_COUNT := NVL(P_COUNT, 0) + 1;\n"
             "  END GET;\n"
             "  FUNCTION FIND (P_EMPNO IN NUMBER) RETURN VARCHAR2 IS\n"
             "    V_NAME VARCHAR2(10);\n"
             "  BEGIN\n"
             "    SELECT ENAME INTO V_NAME FROM EMP WHERE EMPNO = P_EMPNO;\n"
             "    RETURN V_NAME;\n"
             "  END FIND;\n"
             "  FUNCTION FIND (P_ENAME IN VARCHAR2) RETURN NUMBER IS\n"
             "    V_NO NUMBER;\n"
             "  BEGIN\n"
             "    SELECT EMPNO INTO V_NO FROM EMP WHERE ENAME = P_ENAME;\n"
             "    RETURN V_NO;\n"
             "  END FIND;\n"
             "  FUNCTION CALLS RETURN NUMBER IS\n"
             "  BEGIN\n"
             "    RETURN BUMP;\n"
             "  END CALLS;\n"
             "  FUNCTION IS_RICH (P_EMPNO IN NUMBER) RETURN BOOLEAN IS\n"
             "  BEGIN\n"
             "    RETURN FIND(P_EMPNO) = 'KING';\n"
             "  END IS_RICH;\n"
             "  PROCEDURE FAIL (P_CODE IN NUMBER) IS\n"
             "  BEGIN\n"
             "    IF P_CODE = 1 THEN\n"
             "      RAISE_APPLICATION_ERROR(-20001, 'pay failed');\n"
             "    END IF;\n"
             "    UPDATE EMP SET SAL = 1 / 0;\n"
             "  END FAIL;\n"
             "BEGIN\n"
             "  G_INIT := 'READY';\n"
             "END PAY;",
             "CREATE OR REPLACE PACKAGE LIMITS AS\n  C_ONE CONSTANT NUMBER := 1;\nEND LIMITS;",
             "CREATE OR REPLACE FUNCTION GET_SAL (P_EMPNO IN NUMBER) RETURN NUMBER IS\n"
             "  V_SAL NUMBER;\n"
             "BEGIN\n"
             "  SELECT SAL INTO V_SAL FROM EMP WHERE EMPNO = P_EMPNO;\n"
             "  RETURN V_SAL;\n"
             "END GET_SAL;",
         })
      app_->execute(sql);
  }
};

TEST_F(Calls, PackageProceduresWithPositionalNamedAndDefaultArguments) {
  struct Case {
    const char* block;
    const char* sal;  // KING's salary after the block
  } cases[] = {
      {"BEGIN PAY.RAISE_SAL(7839); END;", "5500"},                           // default percentage
      {"BEGIN APP.PAY.RAISE_SAL(7839, 20); END;", "6000"},                   // owner-qualified, positional
      {"BEGIN PAY.RAISE_SAL(P_PCT => 50, P_EMPNO => 7839); END;", "7500"},   // named, out of order
      {"BEGIN pay.raise_sal(7839, p_pct => 1 + 1); END;", "5100"},          // mixed, expression, lower case
  };
  for (const auto& c : cases) {
    app_->execute("UPDATE EMP SET SAL = 5000 WHERE EMPNO = 7839");
    run(*app_, c.block);
    EXPECT_EQ(one(*app_, "SELECT SAL FROM EMP WHERE EMPNO = 7839"), c.sal) << c.block;
  }
}

TEST_F(Calls, OutAndInOutArgumentsReachBindsAndLocals) {
  auto out = run(*app_, "BEGIN PAY.GET(:E, :N, :C); END;", {Value::integer(7839), Value(), Value::integer(4)});
  EXPECT_EQ(text(out[1]), "KING");
  EXPECT_EQ(text(out[2]), "5");
  out = run(*app_,
            "DECLARE v_name VARCHAR2(10); v_count NUMBER; BEGIN\n"
            "  PAY.GET(P_EMPNO => 7369, P_NAME => v_name, P_COUNT => v_count);\n"
            "  PAY.GET(7369, v_name, v_count);\n"
            "  :R := v_name || ':' || v_count;\n"
            "END;",
            {Value()});
  EXPECT_EQ(text(out[0]), "SMITH:2");
  // an OUT formal needs a variable
  EXPECT_NE(failure(*app_, "BEGIN PAY.GET(7369, 'X', 1); END;").find("PLS-00363"), std::string::npos);
}

TEST_F(Calls, FunctionsAsExpressionsAndOverloadsByNameAndKind) {
  struct Case {
    const char* block;
    std::vector<Value> in;
    const char* result;
  } cases[] = {
      {"BEGIN :R := GET_SAL(P_EMPNO => :E); END;", {Value(), Value::integer(7369)}, "800"},
      {"BEGIN :R := APP.GET_SAL(7839) + 1; END;", {Value()}, "5001"},
      {"BEGIN :R := PAY.FIND(P_EMPNO => 7839); END;", {Value()}, "KING"},
      {"BEGIN :R := PAY.FIND(P_ENAME => 'SMITH'); END;", {Value()}, "7369"},
      {"BEGIN :R := PAY.FIND(7369); END;", {Value()}, "SMITH"},
      {"BEGIN :R := PAY.FIND('KING'); END;", {Value()}, "7839"},
      {"DECLARE x NUMBER; BEGIN x := PAY.FIND('KING') + 1; :R := x; END;", {Value()}, "7840"},
      {"BEGIN :R := PAY.FIND(P_ENAME => 'KING') - PAY.FIND(P_ENAME => 'SMITH'); END;", {Value()}, "470"},
      // the debugger's test block: lower case, named binds, lines ending in a blank
      {"begin \n    :result := app.pay.find(p_empno => :p_empno); \nend; ", {Value(), Value::integer(7369)}, "SMITH"},
      {"BEGIN IF PAY.FIND(7839) = 'KING' THEN :R := 'yes'; END IF; END;", {Value()}, "yes"},
      {"BEGIN IF PAY.IS_RICH(7839) AND NOT PAY.IS_RICH(7369) THEN :R := 'rich'; END IF; END;", {Value()}, "rich"},
      {"DECLARE b BOOLEAN; BEGIN b := PAY.IS_RICH(7369); IF b THEN :R := 'rich'; ELSE :R := 'poor'; END IF; END;",
       {Value()}, "poor"},
      {"BEGIN :R := PAY.C_MAX; END;", {Value()}, "9999"},
      {"BEGIN :R := PAY.G_INIT || '/' || PAY.C_MAX; END;", {Value()}, "READY/9999"},
      {"BEGIN :R := LIMITS.C_ONE + APP.LIMITS.C_ONE; END;", {Value()}, "2"},  // a package without a body
  };
  for (const auto& c : cases) EXPECT_EQ(text(run(*app_, c.block, c.in)[0]), c.result) << c.block;
  // a stored function in a query
  EXPECT_EQ(one(*app_, "SELECT GET_SAL(7839) * 2, PAY.FIND(P_ENAME => 'SMITH') FROM DUAL"), "10000|7369");
}

TEST_F(Calls, CallsThatDoNotFitFailAsTheCompilerWould) {
  struct Case {
    const char* block;
    const char* error;
  } cases[] = {
      {"BEGIN PAY.RAISE_SAL; END;", "PLS-00306"},                    // required argument missing
      {"BEGIN PAY.RAISE_SAL(P_NOPE => 1); END;", "PLS-00306"},       // unknown name
      {"BEGIN PAY.NOPE(1); END;", "PLS-00302"},                      // not declared by the PACKAGE
      {"BEGIN PAY.BUMP; END;", "PLS-00302"},                         // private to the body
      {"BEGIN NOPE_PKG.RUN; END;", "PLS-00201"},
      {"BEGIN :R := PAY.FIND(P_OTHER => 1); END;", "PLS-00306"},
  };
  for (const auto& c : cases) {
    std::string e = failure(*app_, c.block, {Value()});
    EXPECT_NE(e.find(c.error), std::string::npos) << c.block << " -> " << e;
  }
}

TEST_F(Calls, PackageStateLastsForTheSessionAndIsPrivateToIt) {
  const char* calls = "BEGIN :R := PAY.CALLS; END;";
  EXPECT_EQ(text(run(*app_, calls, {Value()})[0]), "1");
  EXPECT_EQ(text(run(*app_, calls, {Value()})[0]), "2");
  EXPECT_EQ(text(run(*app_, "BEGIN PAY.G_CALLS := 10; :R := PAY.CALLS; END;", {Value()})[0]), "11");
  auto second = home_->logon("APP", "APP");
  EXPECT_EQ(text(run(*second, calls, {Value()})[0]), "1");
  EXPECT_EQ(text(run(*app_, calls, {Value()})[0]), "12");
  // a new body means new state
  app_->execute("ALTER PACKAGE PAY COMPILE");
  app_->execute("CREATE OR REPLACE PACKAGE BODY PAY AS\n"
                "  FUNCTION CALLS RETURN NUMBER IS BEGIN G_CALLS := G_CALLS + 100; RETURN G_CALLS; END;\n"
                "  PROCEDURE RAISE_SAL (P_EMPNO IN NUMBER, P_PCT IN NUMBER DEFAULT 10) IS BEGIN NULL; END;\n"
                "  PROCEDURE GET (P_EMPNO IN NUMBER, P_NAME OUT VARCHAR2, P_COUNT IN OUT NUMBER) IS BEGIN NULL; END;\n"
                "  FUNCTION FIND (P_EMPNO IN NUMBER) RETURN VARCHAR2 IS BEGIN RETURN NULL; END;\n"
                "  FUNCTION FIND (P_ENAME IN VARCHAR2) RETURN NUMBER IS BEGIN RETURN NULL; END;\n"
                "  FUNCTION IS_RICH (P_EMPNO IN NUMBER) RETURN BOOLEAN IS BEGIN RETURN FALSE; END;\n"
                "  PROCEDURE FAIL (P_CODE IN NUMBER) IS BEGIN NULL; END;\n"
                "END PAY;");
  EXPECT_EQ(text(run(*app_, calls, {Value()})[0]), "100");
  // a unit that replaces its own body while it runs finishes on the old one
  const std::string body =
      "CREATE OR REPLACE PACKAGE BODY SELFMADE AS\n"
      "  FUNCTION N RETURN NUMBER IS BEGIN RETURN 1; END;\n"
      "  PROCEDURE REBUILD (P_N OUT NUMBER) IS\n"
      "  BEGIN\n"
      "    EXECUTE IMMEDIATE 'CREATE OR REPLACE PACKAGE BODY SELFMADE AS FUNCTION N RETURN NUMBER IS BEGIN RETURN 2; "
      "END; PROCEDURE REBUILD (P_N OUT NUMBER) IS BEGIN P_N := N; END; END;';\n"
      "    P_N := N;\n"
      "  END;\n"
      "END;";
  app_->execute("CREATE OR REPLACE PACKAGE SELFMADE AS PROCEDURE REBUILD (P_N OUT NUMBER); FUNCTION N RETURN NUMBER; END;");
  app_->execute(body);
  EXPECT_EQ(text(run(*app_, "BEGIN SELFMADE.REBUILD(:N); END;", {Value()})[0]), "1");
  EXPECT_EQ(text(run(*app_, "BEGIN SELFMADE.REBUILD(:N); END;", {Value()})[0]), "2");
}

TEST_F(Calls, ErrorsInsideAUnitReachTheCallersHandlers) {
  auto out = run(*app_,
                 "BEGIN PAY.FAIL(1); EXCEPTION WHEN OTHERS THEN :C := SQLCODE; :M := SQLERRM; END;",
                 {Value(), Value()});
  EXPECT_EQ(text(out[0]), "-20001");
  EXPECT_EQ(text(out[1]), "ORA-20001: pay failed");
  out = run(*app_, "BEGIN PAY.FAIL(2); EXCEPTION WHEN ZERO_DIVIDE THEN :C := 'zero'; END;", {Value()});
  EXPECT_EQ(text(out[0]), "zero");
  out = run(*app_, "BEGIN :R := PAY.FIND(1); EXCEPTION WHEN NO_DATA_FOUND THEN :R := 'none'; END;", {Value()});
  EXPECT_EQ(text(out[0]), "none");
  // unhandled, the error carries the stack of the units it left
  EXPECT_EQ(failure(*app_, "BEGIN PAY.FAIL(1); END;"),
            "ORA-20001: pay failed\nORA-06512: at \"APP.PAY\", line 40\nORA-06512: at line 1");
  // exceptions the block declares: its own, and one bound to the unit's error
  out = run(*app_,
            "DECLARE e_pay EXCEPTION; PRAGMA EXCEPTION_INIT(e_pay, -20001); e_mine EXCEPTION; BEGIN\n"
            "  BEGIN PAY.FAIL(1); EXCEPTION WHEN e_pay THEN :C := 'mapped'; END;\n"
            "  RAISE e_mine;\n"
            "EXCEPTION WHEN e_pay THEN :M := 'wrong'; WHEN e_mine THEN :M := SQLCODE; END;",
            {Value(), Value()});
  EXPECT_EQ(text(out[0]), "mapped");
  EXPECT_EQ(text(out[1]), "1");
}

TEST_F(Calls, ExecutePrivilegeAndSynonyms) {
  auto other = home_->logon("OTHER", "OTHER");
  EXPECT_EQ(failure(*other, "BEGIN\n  NULL;\n  APP.PAY.RAISE_SAL(7839);\nEND;"),
            "ORA-06550: line 3, column 3:\nPLS-00201: identifier 'APP.PAY' must be declared\n"
            "ORA-06550: line 3, column 3:\nPL/SQL: Statement ignored");
  EXPECT_NE(failure(*other, "BEGIN :R := APP.GET_SAL(7839); END;", {Value()}).find("PLS-00201"), std::string::npos);
  EXPECT_EQ(test::errorOf(*other, "SELECT APP.GET_SAL(7839) FROM DUAL"), 904);
  app_->execute("GRANT EXECUTE ON PAY TO OTHER");
  sys_->execute("CREATE PUBLIC SYNONYM PAYROLL FOR APP.PAY");
  // the unit runs with its owner's names: EMP is APP.EMP
  run(*other, "BEGIN PAYROLL.RAISE_SAL(P_EMPNO => 7839, P_PCT => 100); END;");
  EXPECT_EQ(one(*app_, "SELECT SAL FROM EMP WHERE EMPNO = 7839"), "10000");
  // whatever the caller's current schema, and for the owner too
  app_->execute("ALTER SESSION SET CURRENT_SCHEMA = OTHER");
  run(*app_, "BEGIN APP.PAY.RAISE_SAL(7839, -50); END;");
  app_->execute("ALTER SESSION SET CURRENT_SCHEMA = APP");
  EXPECT_EQ(one(*app_, "SELECT SAL FROM EMP WHERE EMPNO = 7839"), "5000");
  EXPECT_EQ(text(run(*other, "BEGIN :R := APP.PAY.FIND(7369); END;", {Value()})[0]), "SMITH");
  // a view's function runs for its readers with the view owner's grant
  app_->execute("CREATE VIEW PAID AS SELECT ENAME, GET_SAL(EMPNO) S FROM EMP");
  app_->execute("GRANT SELECT ON PAID TO OTHER");
  EXPECT_EQ(one(*other, "SELECT S FROM APP.PAID WHERE ENAME = 'SMITH'"), "800");
  // USER stays the logged-on user inside the owner's unit; CURRENT_USER is the owner
  app_->execute("CREATE FUNCTION WHO RETURN VARCHAR2 IS BEGIN "
                "RETURN USER || '/' || SYS_CONTEXT('USERENV', 'CURRENT_USER'); END;");
  app_->execute("GRANT EXECUTE ON WHO TO OTHER");
  EXPECT_EQ(text(run(*other, "BEGIN :R := APP.WHO; END;", {Value()})[0]), "OTHER/APP");
  EXPECT_EQ(one(*other, "SELECT USER FROM DUAL"), "OTHER");
}

TEST_F(Calls, InvalidUnitsAreRecompiledOrRefused) {
  // invalid through a dependency, but still compiles: recompiled on use
  app_->execute("CREATE OR REPLACE PROCEDURE TOUCH_EMP IS BEGIN UPDATE APP.EMP SET SAL = SAL; END;");
  app_->execute("ALTER TABLE EMP ADD (COMM NUMBER)");
  ASSERT_EQ(one(*app_, "SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = 'TOUCH_EMP'"), "INVALID");
  run(*app_, "BEGIN TOUCH_EMP; END;");
  EXPECT_EQ(one(*app_, "SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = 'TOUCH_EMP'"), "VALID");
  // a body that does not compile
  app_->execute("CREATE OR REPLACE PACKAGE BODY PAY AS\n  PROCEDURE RAISE_SAL (P_EMPNO IN NUMBER) IS\n  BEGIN\n"
                "    NULL\n  END;\nEND PAY;");
  EXPECT_EQ(failure(*app_, "BEGIN PAY.RAISE_SAL(1); END;").substr(0, 54),
            "ORA-04063: package body \"APP.PAY\" has errors\nORA-06508");
  // a stand-alone unit that does not compile: nothing of the block runs
  app_->execute("CREATE OR REPLACE PROCEDURE BAD IS BEGIN NULL END;");
  std::string e = failure(*app_, "BEGIN UPDATE EMP SET SAL = 0; BAD; END;");
  EXPECT_NE(e.find("PLS-00905: object APP.BAD is invalid"), std::string::npos) << e;
  EXPECT_EQ(one(*app_, "SELECT COUNT(*) FROM EMP WHERE SAL = 0"), "0");
}

TEST_F(Calls, SubprogramsDeclaredInTheBlock) {
  auto out = run(*app_,
                 "DECLARE\n"
                 "  total NUMBER := 0;\n"
                 "  FUNCTION twice (n IN NUMBER) RETURN NUMBER IS BEGIN RETURN n * 2; END;\n"
                 "  FUNCTION fact (n IN NUMBER) RETURN NUMBER IS\n"
                 "  BEGIN IF n <= 1 THEN RETURN 1; END IF; RETURN n * fact(n - 1); END fact;\n"
                 "  PROCEDURE add (a IN OUT NUMBER, b IN NUMBER DEFAULT 1) IS BEGIN a := a + b; END;\n"
                 "BEGIN\n"
                 "  add(total); add(total, twice(5)); add(b => 100, a => total);\n"
                 "  :R := total || '/' || (twice(3) + 1) || '/' || fact(5);\n"
                 "END;",
                 {Value()});
  EXPECT_EQ(text(out[0]), "111/7/120");
  EXPECT_NE(failure(*app_, "BEGIN EXIT; END;").find("PLS-00376"), std::string::npos);
  // a block that does not compile runs nothing: PIPE ROW outside a pipelined function
  const char* block = "BEGIN UPDATE EMP SET SAL = 0; PIPE ROW (1); END;";
  EXPECT_NE(failure(*app_, block).find("PLS-00629"), std::string::npos);
  EXPECT_EQ(one(*app_, "SELECT COUNT(*) FROM EMP WHERE SAL = 0"), "0");
}

TEST_F(Calls, LoopsOfPackageBodies) {
  auto out = run(*app_,
                 "DECLARE n NUMBER := 0; s VARCHAR2(100); i NUMBER := 0; BEGIN\n"
                 "  FOR k IN 1 .. 4 LOOP n := n + k; END LOOP;\n"
                 "  FOR k IN REVERSE 1 .. 3 LOOP s := s || k; END LOOP;\n"
                 "  WHILE i < 5 LOOP i := i + 2; END LOOP;\n"
                 "  LOOP i := i - 1; EXIT WHEN i <= 3; END LOOP;\n"
                 "  <<outer>> FOR k IN 1 .. 10 LOOP IF k = 3 THEN EXIT; END IF; s := s || 'x'; END LOOP outer;\n"
                 "  :R := n || '/' || s || '/' || i;\n"
                 "END;",
                 {Value()});
  EXPECT_EQ(text(out[0]), "10/321xx/3");
}

TEST_F(Calls, CaseStatementsAndExpressions) {
  struct Case {
    const char* block;
    std::vector<Value> in;  // :P then :R
    const char* result;
  } cases[] = {
      {"BEGIN CASE :P WHEN 1 THEN :R := 'one'; WHEN 2 THEN :R := 'two'; ELSE :R := 'many'; END CASE; END;",
       {Value::integer(2), Value()}, "two"},
      {"BEGIN CASE WHEN :P > 5 THEN :R := 'big'; WHEN :P > 1 THEN :R := 'small'; END CASE; END;",
       {Value::integer(3), Value()}, "small"},
      {"DECLARE p NUMBER := :P; BEGIN :R := case p when 1 then 'a' when 32 then 'b' else 'c' end; END;",
       {Value::integer(32), Value()}, "b"},
      {"DECLARE n NUMBER := CASE WHEN :P = 1 THEN 7 END; BEGIN IF CASE n WHEN 7 THEN 1 END = 1 THEN :R := n; END IF; "
       "END;",
       {Value::integer(1), Value()}, "7"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(run(*app_, c.block, c.in)[1]), c.result) << c.block;
  EXPECT_EQ(failure(*app_, "BEGIN CASE :P WHEN 1 THEN NULL; END CASE; END;", {Value::integer(2)}),
            "ORA-06592: CASE not found while executing CASE statement\nORA-06512: at line 1");
}

TEST_F(Calls, CancelStopsALoopThatRunsNoSql) {
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    app_->cancel();
  });
  std::string e = failure(*app_, "DECLARE n NUMBER := 0; m NUMBER := 1; BEGIN LOOP n := m; END LOOP; END;");
  canceller.join();
  EXPECT_EQ(e.substr(0, 9), "ORA-01013");
}

}  // namespace

// Array DML: one INSERT run for many sets of binds in one call.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/array_dml.h"
#include "server/test_home.h"

using namespace tarvik;
using server::Param;
using server::Value;
using test::bind;
using test::rows;

namespace {

class ArrayDml : public ::testing::Test {
 protected:
  void SetUp() override {
    sys = home.sys();
    sys->execute("CREATE USER SCOTT IDENTIFIED BY TIGER");
    sys->execute("GRANT CREATE SESSION, CREATE TABLE, CREATE SEQUENCE, CREATE TRIGGER, UNLIMITED TABLESPACE TO SCOTT");
    scott = home.logon("SCOTT", "TIGER");
    scott->execute("CREATE TABLE A (ID NUMBER PRIMARY KEY, D DATE, N NUMBER(5,2), V VARCHAR2(5))");
    scott->execute("INSERT INTO A (ID) VALUES (3)");
  }

  test::TestHome home;
  std::unique_ptr<server::Session> sys, scott;
};

std::vector<Param> Set(Value id, Value d, Value n, Value v) {
  return {bind(std::move(id)), bind(std::move(d)), bind(std::move(n)), bind(std::move(v))};
}

const char* const kInsert = "INSERT INTO A (ID, D, N, V) VALUES (:1, :2, :3, :4)";
const char* const kAll = "SELECT ID, TO_CHAR(D, 'YYYY-MM-DD HH24:MI:SS'), N, V FROM A ORDER BY ID";

// Sets whose values differ in kind (NULLs beside numbers and dates) each
// read as their own values; a set that fails stops the call there, and the
// sets before it stay done in the transaction, as Oracle leaves them.
TEST_F(ArrayDml, SetsBeforeAFailingOneStayDoneAndTheRestWait) {
  scott->setAutoCommit(false);
  std::vector<std::vector<Param>> sets;
  sets.push_back(Set(Value::number("1"), Value::date("2006-01-02 03:04:05"), Value::number("1.5"), Value::text("a")));
  sets.push_back(Set(Value::number("2"), Value(), Value(), Value()));
  sets.push_back(Set(Value::number("3"), Value(), Value(), Value::text("dup")));
  sets.push_back(Set(Value::number("4"), Value(), Value::number("-2"), Value::text("d")));
  size_t done = 99;
  try {
    server::executeArray(*scott, kInsert, sets, done);
    FAIL() << "the duplicate key went in";
  } catch (const server::OraError& e) {
    EXPECT_EQ(e.code(), 1);
  }
  EXPECT_EQ(done, 2u);
  EXPECT_EQ(rows(*scott, kAll), (std::vector<std::string>{"1|2006-01-02 03:04:05|1.5|a", "2|<null>|<null>|<null>",
                                                           "3|<null>|<null>|<null>"}));
  auto other = home.logon("SCOTT", "TIGER");
  EXPECT_EQ(rows(*other, "SELECT ID FROM A"), std::vector<std::string>{"3"});

  // the caller goes on after the failing set
  sets.erase(sets.begin(), sets.begin() + 3);
  EXPECT_EQ(server::executeArray(*scott, kInsert, sets, done), 1);
  EXPECT_EQ(done, 1u);
  scott->commit();
  EXPECT_EQ(rows(*other, "SELECT ID, N, V FROM A ORDER BY ID"),
            (std::vector<std::string>{"1|1.5|a", "2|<null>|<null>", "3|<null>|<null>", "4|-2|d"}));
}

TEST_F(ArrayDml, ColumnChecksStopAtTheirSet) {
  struct Case {
    const char* name;
    std::vector<Param> bad;
    int code;
  };
  std::vector<Case> cases;
  cases.push_back({"too long", Set(Value::number("10"), Value(), Value(), Value::text("toolong")), 12899});
  cases.push_back({"too many digits", Set(Value::number("11"), Value(), Value::number("12345"), Value()), 1438});
  cases.push_back({"NULL key", Set(Value(), Value(), Value(), Value::text("x")), 1400});
  for (auto& c : cases) {
    std::vector<std::vector<Param>> sets;
    sets.push_back(Set(Value::number("20"), Value(), Value(), Value::text("ok")));
    sets.push_back(c.bad);
    size_t done = 99;
    try {
      server::executeArray(*scott, kInsert, sets, done);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const server::OraError& e) {
      EXPECT_EQ(e.code(), c.code) << c.name;
    }
    EXPECT_EQ(done, 1u) << c.name;
    // autocommit: the set before the failing one is committed
    EXPECT_EQ(rows(*sys, "SELECT ID FROM SCOTT.A ORDER BY ID"), (std::vector<std::string>{"3", "20"})) << c.name;
    scott->execute("DELETE FROM A WHERE ID = 20");
  }
}

// Each set is a row of its own for sequences and row triggers, and the
// call one statement for statement triggers; autocommit commits its rows.
TEST_F(ArrayDml, EachSetIsARowAndTheCallOneStatement) {
  scott->execute("CREATE SEQUENCE S");
  scott->execute("CREATE TABLE B (ID NUMBER, V VARCHAR2(10))");
  scott->execute("CREATE TABLE CALLS (N NUMBER)");
  scott->execute("INSERT INTO CALLS VALUES (0)");
  scott->execute("CREATE TRIGGER TB BEFORE INSERT ON B FOR EACH ROW BEGIN :NEW.V := UPPER(:NEW.V); END;");
  scott->execute("CREATE TRIGGER TS AFTER INSERT ON B BEGIN UPDATE CALLS SET N = N + 1; END;");
  std::vector<std::vector<Param>> sets;
  for (const char* v : {"x", "y", "z"}) sets.push_back({bind(Value::text(v))});
  size_t done = 0;
  EXPECT_EQ(server::executeArray(*scott, "INSERT INTO B (ID, V) VALUES (S.NEXTVAL, :1)", sets, done), 3);
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(rows(*sys, "SELECT ID, V FROM SCOTT.B ORDER BY ID"), (std::vector<std::string>{"1|X", "2|Y", "3|Z"}));
  EXPECT_EQ(test::one(*sys, "SELECT N FROM SCOTT.CALLS"), "1");
}

}  // namespace

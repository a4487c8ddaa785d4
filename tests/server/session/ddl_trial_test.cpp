// DDL tried and taken back: what a tool checks before it drops an object
// to create it again.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../test_home.h"
#include "server/api.h"
#include "server/ddl_trial.h"

namespace tarvik::test {
namespace {

class DdlTrial : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::make_unique<TestHome>();
    auto sys = home->sys();
    sys->execute("CREATE USER U IDENTIFIED BY U DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS");
    sys->execute("GRANT CONNECT, RESOURCE TO U");
    sys->execute("CREATE USER V IDENTIFIED BY V");
    sys->execute("GRANT CREATE SESSION TO V");
    u = home->logon("U", "U");
    u->execute("CREATE TABLE T (ID NUMBER(4) PRIMARY KEY, K RAW(16))");
    u->execute("INSERT INTO T SELECT LEVEL, HEXTORAW('0A') FROM DUAL CONNECT BY LEVEL <= 5");
    u->execute("COMMIT");
  }

  std::string text(const std::string& sql) {
    auto c = u->execute(sql);
    std::vector<server::Value> row;
    std::string out;
    while (c->fetch(row)) {
      if (!out.empty()) out += "\n";
      for (size_t i = 0; i < row.size(); ++i) out += (i ? "|" : "") + (row[i].isNull() ? "<null>" : row[i].raw());
    }
    return out;
  }
  std::string state() {
    return text("SELECT COUNT(*) FROM T") + "/" +
           text("SELECT COLUMN_NAME || ' ' || DATA_TYPE || ' ' || DATA_LENGTH FROM USER_TAB_COLUMNS "
                "WHERE TABLE_NAME = 'T' ORDER BY COLUMN_ID") +
           "/" + text("SELECT COUNT(*) FROM USER_RECYCLEBIN") + "/" + text("SELECT COUNT(*) FROM USER_INDEXES");
  }

  std::unique_ptr<TestHome> home;
  std::unique_ptr<server::Session> u;
};

TEST_F(DdlTrial, ARecreateThatRunsIsTakenBack) {
  const std::string before = state();
  ASSERT_EQ(before, "5/ID NUMBER 22\nK RAW 16/0/1");
  const std::vector<std::string> recreate{"DROP TABLE T", "CREATE TABLE T (ID NUMBER(4) PRIMARY KEY, K RAW(32))",
                                          "COMMENT ON TABLE T IS 'again'", "GRANT SELECT ON T TO V"};
  server::tryDdl(*u, recreate);
  EXPECT_EQ(state(), before);
  EXPECT_EQ(text("SELECT COUNT(*) FROM USER_TAB_PRIVS_MADE"), "0");
  auto v = home->logon("V", "V");
  EXPECT_THROW(v->execute("SELECT * FROM U.T"), server::OraError);
  // The statements run for real afterwards as they were tried.
  for (const auto& sql : recreate) u->execute(sql);
  EXPECT_EQ(state().substr(0, 24), "0/ID NUMBER 22\nK RAW 32/");
  EXPECT_NO_THROW(v->execute("SELECT * FROM U.T"));
}

// Each statement sees what the ones before it did; the first failure is
// raised and nothing stays done.
TEST_F(DdlTrial, AFailureIsRaisedAndNothingIsDropped) {
  const std::string before = state();
  const struct {
    std::vector<std::string> statements;
    int code;
  } cases[] = {
      {{"DROP TABLE T", "CREATE TABLE T (ID NUMBER(4), K RAW)"}, 906},
      {{"DROP TABLE T", "CREATE TABLE T (ID NUMBER(4)) TABLESPACE NOWHERE"}, 959},
      {{"DROP TABLE T", "CREATE TABLE T (ID NUMBER(4)) PCTFREE 150"}, 2211},
      {{"DROP TABLE T", "CREATE TABLE T (ID NUMBER(4))", "CREATE INDEX T_IX ON T(NOPE)"}, 904},
      {{"CREATE TABLE T (ID NUMBER(4))"}, 955},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statements.back());
    try {
      server::tryDdl(*u, c.statements);
      ADD_FAILURE() << "no error";
    } catch (const server::OraError& e) {
      EXPECT_EQ(e.code(), c.code) << e.what();
    }
    EXPECT_EQ(state(), before);
  }
}

TEST_F(DdlTrial, OnlyDdlIsTriedAndPendingWorkIsCommittedFirst) {
  u->setAutoCommit(false);
  u->execute("DELETE FROM T WHERE ID = 1");
  EXPECT_THROW(server::tryDdl(*u, {"DROP TABLE T", "DELETE FROM T"}), std::invalid_argument);
  EXPECT_TRUE(u->inTransaction());
  server::tryDdl(*u, {"DROP TABLE T", "CREATE TABLE T (ID NUMBER)"});
  EXPECT_FALSE(u->inTransaction());
  u->rollback();
  EXPECT_EQ(text("SELECT COUNT(*) FROM T"), "4");
}

}  // namespace
}  // namespace tarvik::test

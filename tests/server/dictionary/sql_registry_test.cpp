// The statement text a session runs reaches V$SESSION/V$SQLTEXT whatever
// the session is doing: idle, in a transaction, or with an open cursor.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "server/api.h"
#include "server/test_home.h"

using namespace tarvik;
using server::Value;

namespace {

class SqlRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    sys_ = home_.sys();
    for (const char* sql : {"CREATE USER ANN IDENTIFIED BY ANN DEFAULT TABLESPACE USERS", "GRANT CREATE SESSION, CREATE TABLE TO ANN",
                            "ALTER USER ANN QUOTA UNLIMITED ON USERS"})
      sys_->execute(sql);
    ann_ = home_.logon("ANN", "ANN");
  }

  // ANN's current and previous statement as another session reads them.
  std::pair<std::string, std::string> annStatements() {
    auto texts = [&](const char* hashColumn) {
      std::string text;
      for (const auto& piece :
           test::rows(*sys_, std::string("SELECT t.SQL_TEXT FROM V$SQLTEXT t, V$SESSION s WHERE s.USERNAME = 'ANN' "
                                         "AND t.HASH_VALUE = s.") + hashColumn + " ORDER BY t.PIECE"))
        text += piece;
      return text;
    };
    return {texts("SQL_HASH_VALUE"), texts("PREV_HASH_VALUE")};
  }

  test::TestHome home_;
  std::unique_ptr<server::Session> sys_;
  std::unique_ptr<server::Session> ann_;
};

TEST_F(SqlRegistry, IdleSessionRecordsItsStatements) {
  ann_->execute("CREATE TABLE T (ID NUMBER)");
  ann_->execute("SELECT COUNT(*) FROM T");
  EXPECT_EQ(annStatements(), std::make_pair(std::string("SELECT COUNT(*) FROM T"), std::string("CREATE TABLE T (ID NUMBER)")));
  // The table the idle session made is there for the other session at once.
  EXPECT_EQ(test::rows(*sys_, "SELECT COUNT(*) FROM ANN.T"), std::vector<std::string>{"0"});
}

TEST_F(SqlRegistry, TextRecordedInsideATransactionSurvivesItsRollback) {
  ann_->execute("CREATE TABLE T (ID NUMBER)");
  ann_->setAutoCommit(false);
  ann_->execute("INSERT INTO T VALUES (1)");
  ann_->execute("SELECT ID FROM T");
  ann_->rollback();
  EXPECT_EQ(annStatements(), std::make_pair(std::string("SELECT ID FROM T"), std::string("INSERT INTO T VALUES (1)")));
  EXPECT_EQ(test::rows(*ann_, "SELECT COUNT(*) FROM T"), std::vector<std::string>{"0"});
}

TEST_F(SqlRegistry, OpenCursorKeepsItsRowsWhileTheNextStatementIsRecorded) {
  ann_->execute("CREATE TABLE T (ID NUMBER)");
  for (int i = 1; i <= 3; ++i) ann_->execute("INSERT INTO T VALUES (" + std::to_string(i) + ")");
  auto open = ann_->execute("SELECT ID FROM T ORDER BY ID");
  std::vector<Value> row;
  ASSERT_TRUE(open->fetch(row));
  EXPECT_EQ(row[0].raw(), "1");
  ann_->execute("SELECT 'next' FROM DUAL");
  EXPECT_EQ(annStatements().first, "SELECT 'next' FROM DUAL");
  std::vector<std::string> rest;
  while (open->fetch(row)) rest.push_back(row[0].raw());
  EXPECT_EQ(rest, (std::vector<std::string>{"2", "3"}));
}

TEST_F(SqlRegistry, PasswordsAreMaskedInTheKeptText) {
  sys_->execute("GRANT CREATE DATABASE LINK TO ANN");
  ann_->execute("CREATE DATABASE LINK L CONNECT TO SCOTT IDENTIFIED BY \"Tiger Secret\" USING 'orcl'");
  ann_->execute("alter user ann identified by newsecret replace ANN");
  EXPECT_EQ(annStatements(), std::make_pair(std::string("alter user ann identified by ******** replace ********"),
                                            std::string("CREATE DATABASE LINK L CONNECT TO SCOTT IDENTIFIED BY ******** "
                                                        "USING 'orcl'")));
  // nor does any byte of the registry beside the database hold them
  std::ifstream file(home_.dbFile() + "-sessions", std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  ASSERT_GT(bytes.str().size(), 0u);
  EXPECT_EQ(bytes.str().find("Tiger Secret"), std::string::npos);
  EXPECT_EQ(bytes.str().find("newsecret"), std::string::npos);
}

// Comments between the words hide nothing: the statement is read as the
// parser reads it.
TEST_F(SqlRegistry, PasswordsAreMaskedWhateverCommentsStandBetween) {
  ann_->execute("alter user ann identified /* new */ by \"Comment Secret\" -- done");
  ann_->execute("alter user ann identified -- next line\n by linesecret replace /* old */ \"Comment Secret\"");
  EXPECT_EQ(annStatements(),
            std::make_pair(std::string("alter user ann identified -- next line\n by ******** replace /* old */ ********"),
                           std::string("alter user ann identified /* new */ by ******** -- done")));
  std::ifstream file(home_.dbFile() + "-sessions", std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  EXPECT_EQ(bytes.str().find("Comment Secret"), std::string::npos);
  EXPECT_EQ(bytes.str().find("linesecret"), std::string::npos);
}

}  // namespace

// Passwords that reach the server inside dynamic SQL: concatenated, from a
// variable, from a bind, in pieces, through an autonomous procedure, in a
// database link. The statements really run, and no byte of any file the
// server keeps holds one of them afterwards.
TEST_F(SqlRegistry, PasswordsOfDynamicStatementsAreMaskedEverywhere) {
  sys_->execute("GRANT CREATE PROCEDURE, CREATE DATABASE LINK TO ANN");
  sys_->execute("CREATE USER LINKED IDENTIFIED BY \"Link Secret 9\"");
  sys_->execute("GRANT CREATE SESSION TO LINKED");
  ann_->execute(
      "CREATE PROCEDURE SETPW (p VARCHAR2) AS PRAGMA AUTONOMOUS_TRANSACTION; "
      "BEGIN EXECUTE IMMEDIATE 'ALTER USER ann IDENTIFIED BY ' || p; END;");
  struct Case {
    std::string block;
    std::string bound;   // the bind :B's value, when the block has one
    std::string secret;  // the password the block sets
    std::string kept;    // what the registry keeps of the block
  };
  const std::vector<Case> cases = {
      {"BEGIN EXECUTE IMMEDIATE 'ALTER USER ann IDENTIFIED BY ' || 'dynsecret1'; END;", "", "dynsecret1",
       "BEGIN EXECUTE IMMEDIATE 'ALTER USER ann IDENTIFIED BY ' || '********'; END;"},
      {"DECLARE v VARCHAR2(30) := 'dynsecret2'; BEGIN EXECUTE IMMEDIATE 'alter user ann identified by ' || v; END;", "",
       "dynsecret2",
       "DECLARE v VARCHAR2(30) := '********'; BEGIN EXECUTE IMMEDIATE 'alter user ann identified by ' || v; END;"},
      {"BEGIN EXECUTE IMMEDIATE 'ALTER USER ann IDENTIFIED BY ' || 'dyn' || 'secret3'; END;", "", "dynsecret3",
       "BEGIN EXECUTE IMMEDIATE 'ALTER USER ann IDENTIFIED BY ' || '********' || '********'; END;"},
      {"BEGIN EXECUTE IMMEDIATE 'ALTER USER ann IDENTIFIED BY ' || :B; END;", "dynsecret4", "dynsecret4",
       "BEGIN EXECUTE IMMEDIATE 'ALTER USER ann IDENTIFIED BY ' || :B; END;"},
      {"BEGIN EXECUTE IMMEDIATE :B; END;", "ALTER USER ann IDENTIFIED BY dynsecret5", "dynsecret5",
       "BEGIN EXECUTE IMMEDIATE :B; END;"},
      {"DECLARE v VARCHAR2(30) := 'Dyn Secret 6'; BEGIN EXECUTE IMMEDIATE 'ALTER USER ann IDENTIFIED BY \"' || v || '\"'; "
       "END;",
       "", "Dyn Secret 6",
       "DECLARE v VARCHAR2(30) := '********'; BEGIN EXECUTE IMMEDIATE 'ALTER USER ann IDENTIFIED BY ********'; END;"},
      {"BEGIN SETPW('dynsecret7'); END;", "", "dynsecret7", "BEGIN SETPW('********'); END;"},
  };
  for (const auto& c : cases) {
    std::vector<server::Param> params;
    if (!c.bound.empty()) params.push_back(test::bind(Value::text(c.bound)));
    ann_->execute(c.block, params);
    EXPECT_EQ(annStatements().first, c.kept) << c.block;
    EXPECT_EQ(test::rows(*sys_, "SELECT VALUE_STRING FROM V$SQL_BIND_CAPTURE b, V$SESSION s WHERE s.USERNAME = 'ANN' "
                                "AND b.HASH_VALUE = s.SQL_HASH_VALUE"),
              std::vector<std::string>{})
        << c.block;
    // the password was set
    EXPECT_NO_THROW(home_.logon("ANN", c.secret)) << c.block;
  }
  // A link made with a password from a variable logs on with it, and keeps
  // it nowhere a view or the file would show it.
  ann_->execute(
      "DECLARE v VARCHAR2(30) := 'Link Secret 9'; BEGIN EXECUTE IMMEDIATE 'CREATE DATABASE LINK BACK CONNECT TO LINKED "
      "IDENTIFIED BY \"' || v || '\" USING ''TEST'''; END;");
  ann_->execute("CREATE DATABASE LINK WRONG CONNECT TO LINKED IDENTIFIED BY \"Link Secret\" USING 'TEST'");
  EXPECT_EQ(test::rows(*ann_, "SELECT USER FROM DUAL@BACK"), std::vector<std::string>{"LINKED"});
  EXPECT_EQ(test::errorOf(*ann_, "SELECT USER FROM DUAL@WRONG"), 1017);
  const std::string ddl = test::one(*ann_, "SELECT DBMS_METADATA.GET_DDL('DB_LINK', 'BACK') FROM DUAL");
  EXPECT_EQ(ddl.find("Link Secret"), std::string::npos) << ddl;
  EXPECT_NE(ddl.find("IDENTIFIED BY VALUES '"), std::string::npos) << ddl;

  ann_.reset();
  sys_.reset();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.home())) {
    if (!entry.is_regular_file()) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    for (const char* secret : {"dynsecret", "Dyn Secret", "secret3", "Link Secret", "LINK SECRET"})
      EXPECT_EQ(bytes.str().find(secret), std::string::npos) << secret << " in " << entry.path();
  }
}

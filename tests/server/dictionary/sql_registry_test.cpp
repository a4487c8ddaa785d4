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

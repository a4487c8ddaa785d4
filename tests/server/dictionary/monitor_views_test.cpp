// The views the session and lock monitors read agree with each other and
// with what the sessions really do: open cursors name statements of the SQL
// area, captured binds are the values a statement ran with, and a row lock
// wait shows as a blocking holder and a waiter.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <thread>

#include "server/api.h"
#include "server/test_home.h"

using namespace tarvik;
using server::Value;
using test::one;
using test::rows;

namespace {

class MonitorViews : public ::testing::Test {
 protected:
  void SetUp() override {
    sys_ = home_.sys();
    for (const char* sql : {"CREATE USER ANN IDENTIFIED BY ANN DEFAULT TABLESPACE USERS", "GRANT CREATE SESSION, CREATE TABLE TO ANN",
                            "ALTER USER ANN QUOTA UNLIMITED ON USERS", "CREATE TABLE ANN.T (ID NUMBER, V VARCHAR2(20))",
                            "INSERT INTO ANN.T VALUES (1, 'one')", "INSERT INTO ANN.T VALUES (2, 'two')"})
      sys_->execute(sql);
    ann_ = home_.logon("ANN", "ANN");
  }
  void TearDown() override { server::setLockWaitTimeout(3000); }

  std::string sid(server::Session& s) { return std::to_string(s.sid()); }

  test::TestHome home_;
  std::unique_ptr<server::Session> sys_;
  std::unique_ptr<server::Session> ann_;
};

TEST_F(MonitorViews, SessionsListBackgroundRowsAndTheirCallState) {
  EXPECT_EQ(one(*sys_, "SELECT count(*) FROM V$SESSION WHERE TYPE = 'BACKGROUND' AND AUDSID = 0 AND USERNAME IS NULL "
                       "AND PROGRAM LIKE '%(PMON)'"),
            "1");
  EXPECT_EQ(one(*sys_, "SELECT count(*) FROM V$SESSION WHERE TYPE = 'BACKGROUND' AND AUDSID > 0"), "0");
  // the session asking is in a call; the idle one is not
  EXPECT_EQ(one(*sys_, "SELECT STATUS FROM V$SESSION WHERE SID = " + sid(*sys_)), "ACTIVE");
  EXPECT_EQ(one(*sys_, "SELECT STATUS || ' ' || TYPE FROM V$SESSION WHERE SID = " + sid(*ann_)), "INACTIVE USER");
  // every process row belongs to a session
  EXPECT_EQ(one(*sys_, "SELECT count(*) FROM V$SESSION s WHERE NOT EXISTS (SELECT 1 FROM V$PROCESS p "
                       "WHERE p.ADDR = s.PADDR)"),
            "0");
}

// A statement run again under another module keeps its text and counts
// both runs; the module and action are the last run's.
TEST_F(MonitorViews, TheSqlAreaKeepsATextAndTheLastModuleThatRanIt) {
  const std::string text = "SELECT count(*) FROM T WHERE ID > 0";
  ann_->execute("BEGIN DBMS_APPLICATION_INFO.SET_MODULE('first', 'load'); END;");
  ann_->execute(text);
  ann_->execute("BEGIN DBMS_APPLICATION_INFO.SET_MODULE('second', 'check'); END;");
  ann_->execute(text);
  EXPECT_EQ(rows(*sys_, "SELECT SQL_TEXT, MODULE, ACTION, EXECUTIONS FROM V$SQLAREA "
                        "WHERE SQL_TEXT LIKE 'SELECT count(*) FROM T WHERE%'"),
            (std::vector<std::string>{"SELECT count(*) FROM T WHERE ID > 0|second|check|2"}));
}

TEST_F(MonitorViews, OpenCursorsSqlAreaAndBindCaptureAgree) {
  std::vector<server::Param> params = {test::bind(Value::number("2"))};
  params[0].name = "P_ID";
  ann_->execute("SELECT V FROM T WHERE ID = :P_ID", params);
  ann_->execute("SELECT count(*) FROM T");
  const std::string text = "SELECT V FROM T WHERE ID = :P_ID";
  // the statement is one of ANN's open cursors, with its SQL area entry
  EXPECT_EQ(one(*sys_, "SELECT count(*) FROM V$OPEN_CURSOR c, V$SQLAREA a WHERE c.SID = " + sid(*ann_) +
                           " AND a.HASH_VALUE = c.HASH_VALUE AND a.ADDRESS = c.ADDRESS AND a.SQL_TEXT = '" + text +
                           "' AND a.EXECUTIONS >= 1 AND a.PARSING_SCHEMA_NAME = 'ANN'"),
            "1");
  // its first load as Oracle writes it, and its SQL_ID the hash value in 13 hex digits
  const std::string entry =
      one(*sys_, "SELECT FIRST_LOAD_TIME || ' ' || SQL_ID || ' ' || HASH_VALUE FROM V$SQLAREA WHERE SQL_TEXT = '" + text + "'");
  EXPECT_TRUE(std::regex_match(entry, std::regex(R"(\d{4}-\d\d-\d\d/\d\d:\d\d:\d\d [0-9a-f]{13} \d+)"))) << entry;
  char hex[16];
  std::snprintf(hex, sizeof hex, "%013lx", std::stoul(entry.substr(entry.rfind(' ') + 1)));
  EXPECT_EQ(entry.substr(20, 13), hex);
  EXPECT_EQ(rows(*sys_, "SELECT b.NAME, b.POSITION, b.DATATYPE_STRING, b.VALUE_STRING FROM SYS.V_$SQL_BIND_CAPTURE b, "
                        "V$SQLAREA a WHERE a.HASH_VALUE = b.HASH_VALUE AND a.SQL_TEXT = '" + text + "'"),
            std::vector<std::string>{":P_ID|1|NUMBER|2"});
  // a later run with another value is what the capture keeps
  params[0].value = Value::text("abc");
  ann_->execute("SELECT V FROM T WHERE ID = :P_ID", params);
  EXPECT_EQ(one(*sys_, "SELECT b.DATATYPE_STRING || ' ' || b.VALUE_STRING FROM V$SQL_BIND_CAPTURE b, V$SQLAREA a "
                       "WHERE a.HASH_VALUE = b.HASH_VALUE AND a.SQL_TEXT = '" + text + "'"),
            "VARCHAR2(2000) abc");
  // the current statement's address marks it among the session's cursors
  EXPECT_EQ(one(*sys_, "SELECT a.SQL_TEXT FROM V$SESSION s, V$OPEN_CURSOR c, V$SQLAREA a WHERE s.SID = " + sid(*ann_) +
                           " AND c.SID = s.SID AND c.ADDRESS = s.SQL_ADDRESS AND a.HASH_VALUE = c.HASH_VALUE"),
            text);
  // the full text of any cached statement reads back from V$SQLTEXT
  EXPECT_EQ(one(*sys_, "SELECT t.SQL_TEXT FROM V$SQLTEXT t, V$SQLAREA a WHERE t.HASH_VALUE = a.HASH_VALUE "
                       "AND a.SQL_TEXT = 'SELECT count(*) FROM T' AND t.PIECE = 0"),
            "SELECT count(*) FROM T");
  // a statement past the SQL area's 1,000 characters: V$SQLTEXT holds it
  // whole, in pieces of 64 from piece 0 on
  std::string longText = "SELECT '";
  while (longText.size() < 1257) longText += std::to_string(longText.size() % 10);
  longText += "' FROM DUAL";
  ASSERT_EQ(longText.size(), 1268u);
  std::vector<server::Param> none;
  ann_->execute(longText, none);
  const std::string hash = one(*sys_, "SELECT HASH_VALUE FROM V$SQLAREA WHERE SQL_TEXT = '" +
                                          longText.substr(8, 992).insert(0, "SELECT ''") + "'");
  EXPECT_EQ(one(*sys_, "SELECT count(*) || '|' || min(PIECE) || '|' || max(PIECE) || '|' || max(length(SQL_TEXT)) "
                       "FROM V$SQLTEXT WHERE HASH_VALUE = " + hash),
            "20|0|19|64");
  std::string whole;
  for (const auto& piece : rows(*sys_, "SELECT SQL_TEXT FROM V$SQLTEXT WHERE HASH_VALUE = " + hash + " ORDER BY PIECE"))
    whole += piece;
  EXPECT_EQ(whole, longText);
}

TEST_F(MonitorViews, ARowLockWaitShowsTheBlockerAndTheWaiter) {
  server::setLockWaitTimeout(5000);
  auto holder = home_.logon("ANN", "ANN");
  auto waiter = home_.logon("ANN", "ANN");
  holder->setAutoCommit(false);
  holder->execute("UPDATE T SET V = 'held' WHERE ID = 1");
  std::thread waiting([&] {
    try {
      waiter->execute("UPDATE T SET V = 'waited' WHERE ID = 1");
    } catch (const server::OraError&) {
    }
  });
  const std::string waits = "SELECT count(*) FROM V$SESSION WHERE SID = " + sid(*waiter) + " AND LOCKWAIT IS NOT NULL";
  for (int i = 0; i < 500 && one(*sys_, waits) != "1"; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string objectId = one(*sys_, "SELECT OBJECT_ID FROM DBA_OBJECTS WHERE OWNER = 'ANN' AND OBJECT_NAME = 'T'");
  EXPECT_EQ(one(*sys_, "SELECT MODE_HELD || ' ' || MODE_REQUESTED || ' ' || BLOCKING_OTHERS FROM DBA_LOCK WHERE "
                       "LOCK_TYPE = 'DML' AND LOCK_ID1 = '" + objectId + "' AND SESSION_ID = " + sid(*holder)),
            "Row-X (SX) None Blocking");
  EXPECT_EQ(one(*sys_, "SELECT BLOCKING_OTHERS FROM DBA_LOCK WHERE LOCK_TYPE = 'DML' AND LOCK_ID1 = '" + objectId +
                           "' AND SESSION_ID = " + sid(*waiter)),
            "Not Blocking");
  EXPECT_EQ(one(*sys_, "SELECT count(*) FROM DBA_LOCK WHERE LOCK_TYPE = 'Transaction' AND SESSION_ID = " +
                           sid(*waiter) + " AND MODE_REQUESTED = 'Exclusive' AND LOCK_ID1 = (SELECT LOCK_ID1 FROM "
                           "DBA_LOCK WHERE LOCK_TYPE = 'Transaction' AND SESSION_ID = " + sid(*holder) + ")"),
            "1");
  holder->commit();
  waiting.join();
  EXPECT_EQ(one(*sys_, "SELECT count(*) FROM DBA_LOCK WHERE BLOCKING_OTHERS = 'Blocking'"), "0");
}

TEST_F(MonitorViews, ReadOnlyForCatalogReaders) {
  for (const char* view : {"V$SQLAREA", "V$SQL", "V$OPEN_CURSOR", "V$SQL_BIND_CAPTURE", "V$PROCESS", "DBA_LOCK",
                           "V$SGA", "V$CONTROLFILE", "SYS.V_$SQL_BIND_CAPTURE"})
    EXPECT_EQ(test::errorOf(*ann_, std::string("SELECT * FROM ") + view), 942) << view;
  sys_->execute("GRANT SELECT_CATALOG_ROLE TO ANN");
  auto reader = home_.logon("ANN", "ANN");
  EXPECT_EQ(test::errorOf(*reader, "SELECT * FROM V$SQLAREA"), 0);
  EXPECT_EQ(one(*reader, "SELECT sum(VALUE) FROM V$SGA"),
            one(*reader, "SELECT VALUE FROM V$PARAMETER WHERE NAME = 'sga_target'"));
}

}  // namespace

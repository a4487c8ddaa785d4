// The change log read back through DBMS_LOGMNR: committed inserts, updates,
// deletes and DDL come back with SQL that redoes and undoes them as it
// stands; rolled-back work never appears; the online and archived logs
// and the LogMiner session's own errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

#include "server/api.h"
#include "server/test_home.h"

using namespace tarvik;
using server::Value;
using test::errorOf;
using test::one;
using test::rows;

namespace {

class LogMiner : public ::testing::Test {
 protected:
  void SetUp() override {
    sys_ = home_.sys();
    for (const char* sql : {"CREATE USER ANN IDENTIFIED BY ANN DEFAULT TABLESPACE USERS", "GRANT CREATE SESSION, CREATE TABLE TO ANN",
                            "ALTER USER ANN QUOTA UNLIMITED ON USERS",
                            "CREATE TABLE ANN.T (ID NUMBER, NAME VARCHAR2(4000), D DATE, N NUMBER)"})
      sys_->execute(sql);
    ann_ = home_.logon("ANN", "ANN");
    system_ = home_.logon("SYSTEM", "MANAGER");
  }

  std::string folder() const { return (std::filesystem::path(home_.dbFile()).parent_path() / "").string(); }

  // Registers the current online log (and `more` archived ones) and starts.
  void mine(const std::vector<std::string>& files, const std::string& range = "") {
    for (size_t i = 0; i < files.size(); ++i) {
      std::vector<server::Param> p = {test::bind(Value::text(files[i])), test::bind(Value::integer(i ? 3 : 1))};
      system_->execute("begin SYS.DBMS_LOGMNR.ADD_LOGFILE(?, ?); end;", p);
    }
    system_->execute("begin SYS.DBMS_LOGMNR.START_LOGMNR(" + range +
                     "Options => SYS.DBMS_LOGMNR.DICT_FROM_ONLINE_CATALOG); end;");
  }

  std::string currentMember() {
    return one(*system_, "SELECT b.MEMBER FROM V$LOGFILE b, V$LOG a WHERE b.GROUP# = a.GROUP# AND "
                         "a.STATUS = 'CURRENT' ORDER BY b.MEMBER");
  }

  test::TestHome home_;
  std::unique_ptr<server::Session> sys_, ann_, system_;
};

TEST_F(LogMiner, CommittedChangesComeBackWithRedoAndUndoThatRunAsTheyStand) {
  const std::string longText(3000, 'x');
  ann_->setAutoCommit(false);
  ann_->execute("INSERT INTO T VALUES (1, 'O''Brien', TO_DATE('2026-01-02 03:04:05', 'YYYY-MM-DD HH24:MI:SS'), "
                "1234567890123456789012345678901234567890)");
  ann_->execute("INSERT INTO T VALUES (2, '" + longText + "', NULL, -0.5)");
  ann_->execute("COMMIT");
  ann_->execute("UPDATE T SET NAME = NULL, N = 5 WHERE ID = 1");
  ann_->execute("COMMIT");
  ann_->execute("INSERT INTO T VALUES (3, 'gone', NULL, NULL)");
  ann_->execute("ROLLBACK");
  ann_->execute("DELETE FROM T WHERE ID = 2");
  ann_->execute("COMMIT");
  ann_->execute("CREATE TABLE U (X NUMBER)");
  const std::vector<std::string> before = rows(*ann_, "SELECT * FROM T ORDER BY ID");

  mine({currentMember()});
  auto changes = rows(*system_, "SELECT OPERATION, SQL_REDO, SQL_UNDO FROM V$LOGMNR_CONTENTS "
                                "WHERE USERNAME = 'ANN' ORDER BY SCN");
  // the long text stands whole in the statements; compared short here
  for (auto& c : changes)
    for (size_t at; (at = c.find(longText)) != std::string::npos;) c.replace(at, longText.size(), "L");
  const std::string t = "\"ANN\".\"T\"";
  // the one row holding these values
  auto row = [&](const std::string& values) {
    return " where ROWID = (select ROWID from " + t + " where " + values + " and ROWNUM = 1);";
  };
  const std::string date = "TO_DATE('2026-01-02 03:04:05', 'YYYY-MM-DD HH24:MI:SS')";
  const std::string big = "1234567890123456789012345678901234567890";
  const std::string row1 = "\"ID\" = 1 and \"NAME\" = 'O''Brien' and \"D\" = " + date + " and \"N\" = " + big;
  const std::string row1After = "\"ID\" = 1 and \"NAME\" IS NULL and \"D\" = " + date + " and \"N\" = 5";
  const std::string row2 = "\"ID\" = 2 and \"NAME\" = 'L' and \"D\" IS NULL and \"N\" = -0.5";
  const std::string insert2 = "insert into " + t + "(\"ID\",\"NAME\",\"D\",\"N\") values (2,'L',NULL,-0.5);";
  const std::vector<std::string> expected = {
      "START|set transaction read write;|<null>",
      "INSERT|insert into " + t + "(\"ID\",\"NAME\",\"D\",\"N\") values (1,'O''Brien'," + date + "," + big +
          ");|delete from " + t + row(row1),
      "INSERT|" + insert2 + "|delete from " + t + row(row2),
      "COMMIT|commit;|<null>",
      "START|set transaction read write;|<null>",
      "UPDATE|update " + t + " set \"NAME\" = NULL, \"N\" = 5" + row(row1) + "|update " + t +
          " set \"NAME\" = 'O''Brien', \"N\" = " + big + row(row1After),
      "COMMIT|commit;|<null>",
      "START|set transaction read write;|<null>",
      "DELETE|delete from " + t + row(row2) + "|" + insert2,
      "COMMIT|commit;|<null>",
      "START|set transaction read write;|<null>",
      "DDL|CREATE TABLE U (X NUMBER)|<null>",
      "COMMIT|commit;|<null>",
  };
  EXPECT_EQ(changes, expected);

  // without the delimiter the statements run through the server as they
  // stand: undo, newest first, takes the table back to before the
  // workload; redo, oldest first, on the emptied table makes it again
  system_->execute("begin SYS.DBMS_LOGMNR.START_LOGMNR(Options => SYS.DBMS_LOGMNR.DICT_FROM_ONLINE_CATALOG + "
                   "SYS.DBMS_LOGMNR.NO_SQL_DELIMITER); end;");
  auto undo = rows(*system_, "SELECT SQL_UNDO FROM V$LOGMNR_CONTENTS WHERE SEG_OWNER = 'ANN' ORDER BY SCN DESC");
  for (const auto& u : undo) sys_->execute(u);
  EXPECT_TRUE(rows(*sys_, "SELECT * FROM ANN.T").empty());
  auto redo = rows(*system_, "SELECT SQL_REDO FROM V$LOGMNR_CONTENTS WHERE SEG_OWNER = 'ANN' ORDER BY SCN");
  for (const auto& r : redo) sys_->execute(r);
  EXPECT_EQ(rows(*sys_, "SELECT * FROM ANN.T ORDER BY ID"), before);
}

// An autocommit INSERT of several rows logs each row with the values a
// BEFORE row trigger left it and under the row id it was written at.
TEST_F(LogMiner, AnAutocommitInsertLogsEachRowAsWrittenUnderItsRowid) {
  sys_->execute("CREATE TRIGGER ANN.T_UPPER BEFORE INSERT ON ANN.T FOR EACH ROW BEGIN :NEW.NAME := UPPER(:NEW.NAME); END;");
  ann_->execute("INSERT INTO T (ID, NAME) SELECT LEVEL, 'row ' || LEVEL FROM DUAL CONNECT BY LEVEL <= 3");
  mine({currentMember()});
  std::vector<std::string> expected;
  for (int id = 1; id <= 3; ++id)
    expected.push_back(one(*ann_, "SELECT ROWID FROM T WHERE ID = " + std::to_string(id)) +
                       "|insert into \"ANN\".\"T\"(\"ID\",\"NAME\",\"D\",\"N\") values (" + std::to_string(id) +
                       ",'ROW " + std::to_string(id) + "',NULL,NULL);");
  EXPECT_EQ(rows(*system_, "SELECT ROW_ID, SQL_REDO FROM V$LOGMNR_CONTENTS WHERE SEG_OWNER = 'ANN' AND "
                           "OPERATION = 'INSERT' ORDER BY SCN"),
            expected);
}

TEST_F(LogMiner, ArchivedAndOnlineLogsHoldTheirOwnChangesAndTheSessionOwnsItsLogMiner) {
  ann_->execute("INSERT INTO T (ID) VALUES (10)");
  EXPECT_EQ(errorOf(*ann_, "ALTER SYSTEM SWITCH LOGFILE"), 1031);
  system_->execute("ALTER SYSTEM SWITCH LOGFILE");
  ann_->execute("INSERT INTO T (ID) VALUES (20)");

  EXPECT_EQ(rows(*system_, "SELECT GROUP#, SEQUENCE#, ARCHIVED, STATUS FROM V$LOG ORDER BY GROUP#"),
            (std::vector<std::string>{"1|1|YES|INACTIVE", "2|2|NO|CURRENT", "3|0|YES|UNUSED"}));
  const std::string archived = folder() + "arch_1_1.arc";
  EXPECT_EQ(rows(*system_, "SELECT NAME, SEQUENCE# FROM V$ARCHIVED_LOG"),
            (std::vector<std::string>{archived + "|1"}));
  EXPECT_EQ(rows(*system_, "SELECT GROUP#, MEMBER FROM V$LOGFILE WHERE GROUP# = 2"),
            (std::vector<std::string>{"2|" + folder() + "redo02a.log", "2|" + folder() + "redo02b.log"}));

  // nothing registered yet: no LogMiner in this session
  EXPECT_EQ(errorOf(*system_, "SELECT * FROM V$LOGMNR_CONTENTS"), 1306);
  EXPECT_EQ(errorOf(*system_, "begin SYS.DBMS_LOGMNR.START_LOGMNR(Options => 16); end;"), 1292);
  EXPECT_EQ(errorOf(*system_, "begin SYS.DBMS_LOGMNR.ADD_LOGFILE('" + folder() + "nosuch.arc', 1); end;"), 1284);

  auto redoOf = [&] {
    return rows(*system_, "SELECT SQL_REDO FROM V$LOGMNR_CONTENTS WHERE OPERATION = 'INSERT' ORDER BY SCN");
  };
  mine({archived});
  EXPECT_EQ(redoOf(), (std::vector<std::string>{"insert into \"ANN\".\"T\"(\"ID\",\"NAME\",\"D\",\"N\") values "
                                               "(10,NULL,NULL,NULL);"}));
  // another session sees nothing of it
  EXPECT_EQ(errorOf(*sys_, "SELECT * FROM V$LOGMNR_CONTENTS"), 1306);
  EXPECT_EQ(errorOf(*sys_, "SELECT * FROM V$LOGMNR_LOGS"), 1306);
  EXPECT_EQ(errorOf(*system_, "begin SYS.DBMS_LOGMNR.ADD_LOGFILE('" + archived + "', 3); end;"), 1289);
  EXPECT_EQ(errorOf(*system_, "begin SYS.DBMS_LOGMNR.ADD_LOGFILE('" + currentMember() + "', 2); end;"), 1290);

  // both logs: the range the window reads covers them, an SCN range narrows it
  mine({archived, currentMember()});
  EXPECT_EQ(redoOf().size(), 2u);
  const auto range = rows(*system_, "SELECT min(LOW_SCN), max(NEXT_SCN) - 1 FROM V$LOGMNR_LOGS");
  const std::string second = one(*system_, "SELECT SCN FROM V$LOGMNR_CONTENTS WHERE OPERATION = 'INSERT' "
                                           "AND SQL_REDO LIKE '%(20,%'");
  system_->execute("begin SYS.DBMS_LOGMNR.START_LOGMNR(startScn => " + second +
                   ", Options => SYS.DBMS_LOGMNR.DICT_FROM_ONLINE_CATALOG); end;");
  EXPECT_EQ(redoOf().size(), 1u);
  EXPECT_EQ(errorOf(*system_, "begin SYS.DBMS_LOGMNR.START_LOGMNR(startScn => 9000000, Options => 16); end;"), 1291);
  EXPECT_EQ(errorOf(*system_, "begin SYS.DBMS_LOGMNR.START_LOGMNR(startScn => " + second + ", endScn => " +
                              std::to_string(std::stoll(second) - 1) + ", "
                              "Options => 16); end;"),
            1281);
  EXPECT_EQ(errorOf(*system_, "begin SYS.DBMS_LOGMNR.START_LOGMNR(startTime => SYSDATE + 1, Options => 16); end;"),
            1291);
  system_->execute("begin sys.DBMS_LOGMNR.END_LOGMNR; end;");
  EXPECT_EQ(errorOf(*system_, "SELECT * FROM V$LOGMNR_CONTENTS"), 1306);
  EXPECT_EQ(errorOf(*system_, "begin sys.DBMS_LOGMNR.END_LOGMNR; end;"), 1307);
  EXPECT_EQ(errorOf(*ann_, "begin SYS.DBMS_LOGMNR.END_LOGMNR; end;"), 6550);
  (void)range;
}

TEST_F(LogMiner, TheContentsViewListsItsColumnsInTheDictionary) {
  EXPECT_EQ(rows(*system_, "SELECT COLUMN_NAME, DATA_TYPE FROM DBA_TAB_COLUMNS WHERE OWNER = 'SYS' AND "
                           "TABLE_NAME = 'V_$LOGMNR_CONTENTS' AND COLUMN_ID <= 3 ORDER BY COLUMN_ID"),
            (std::vector<std::string>{"SCN|NUMBER", "CSCN|NUMBER", "TIMESTAMP|DATE"}));
  EXPECT_EQ(one(*system_, "SELECT count(*) FROM DBA_TAB_COLUMNS WHERE OWNER = 'SYS' AND "
                          "TABLE_NAME = 'V_$LOGMNR_CONTENTS'"),
            "60");
  // the current SCN moves with every commit
  const std::string before = one(*system_, "SELECT CURRENT_SCN FROM V$DATABASE");
  ann_->execute("INSERT INTO T (ID) VALUES (1)");
  EXPECT_EQ(std::stoll(one(*system_, "SELECT CURRENT_SCN FROM V$DATABASE")), std::stoll(before) + 3);
}

// The local time, to the second, as the log keeps it.
std::string secondNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// A transaction's changes are logged at COMMIT as the statements left the
// rows and at the time they ran: a row changed twice, work rolled back to a
// savepoint or by a failed statement, a change that changes nothing, and
// values whose literals are unusual (a quote, NULL, dates, a 38-digit
// number, LOBs, RAW).
TEST_F(LogMiner, ATransactionLogsEachChangeAsItsStatementLeftTheRow) {
  sys_->execute("CREATE TABLE ANN.K (ID NUMBER PRIMARY KEY, NAME VARCHAR2(40) CHECK (NAME <> 'bad'), D DATE, "
                "TS TIMESTAMP, N NUMBER, C CLOB, R RAW(8))");
  ann_->setAutoCommit(false);
  const std::string ranFrom = secondNow();
  ann_->execute("INSERT INTO K VALUES (1, 'it''s', TO_DATE('2026-01-02 03:04:05', 'YYYY-MM-DD HH24:MI:SS'), "
                "TO_TIMESTAMP('2026-01-02 03:04:05.25', 'YYYY-MM-DD HH24:MI:SS.FF'), "
                "12345678901234567890123456789012345678, 'a ''clob''', HEXTORAW('0A0B'))");
  const std::string ranTo = secondNow();
  for (const char* sql : {
           "INSERT INTO K VALUES (2, NULL, NULL, NULL, -0.001, EMPTY_CLOB(), NULL)",
           "UPDATE K SET N = N + 1 WHERE ID = 1",
           "SAVEPOINT A",
           "UPDATE K SET NAME = 'lost' WHERE ID = 1",
           "DELETE FROM K WHERE ID = 2",
           "ROLLBACK TO A",
           "UPDATE K SET C = 'new', NAME = NULL WHERE ID = 1",
           "UPDATE K SET N = N WHERE ID = 1",
           "UPDATE K SET D = D + 1, R = NULL WHERE ID = 1",
       })
    ann_->execute(sql);
  const std::string rowid1 = one(*ann_, "SELECT ROWID FROM K WHERE ID = 1");
  const std::string rowid2 = one(*ann_, "SELECT ROWID FROM K WHERE ID = 2");
  ann_->execute("DELETE FROM K WHERE ID = 2");
  EXPECT_EQ(errorOf(*ann_, "UPDATE K SET NAME = 'bad'"), 2290);
  EXPECT_EQ(errorOf(*ann_, "INSERT INTO K (ID, NAME) SELECT 3, 'x' FROM DUAL UNION ALL SELECT 1, 'y' FROM DUAL"), 1);
  // the COMMIT comes a second later than the first INSERT ran
  while (secondNow() <= ranTo) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ann_->execute("COMMIT");

  mine({currentMember()});
  auto changes = rows(*system_, "SELECT OPERATION, ROW_ID, SQL_REDO, SQL_UNDO FROM V$LOGMNR_CONTENTS "
                                "WHERE SEG_NAME = 'K' ORDER BY SCN");
  const std::string t = "\"ANN\".\"K\"";
  auto row = [&](const std::string& values) {
    return " where ROWID = (select ROWID from " + t + " where " + values + " and ROWNUM = 1);";
  };
  auto date = [](const std::string& day) { return "TO_DATE('2026-01-0" + day + " 03:04:05', 'YYYY-MM-DD HH24:MI:SS')"; };
  const std::string ts = "TO_TIMESTAMP('2026-01-02 03:04:05.250000', 'YYYY-MM-DD HH24:MI:SS.FF')";
  const std::string big = "12345678901234567890123456789012345678", bigger = "12345678901234567890123456789012345679";
  const std::string columns = t + "(\"ID\",\"NAME\",\"D\",\"TS\",\"N\",\"C\",\"R\")";
  // a LOB is in no condition and in a SET only where it changed
  auto row1 = [&](const std::string& name, const std::string& day, const std::string& n, const std::string& r) {
    return row("\"ID\" = 1 and \"NAME\" " + name + " and \"D\" = " + date(day) + " and \"TS\" = " + ts +
               " and \"N\" = " + n + " and \"R\" " + r);
  };
  const std::string row2 = row("\"ID\" = 2 and \"NAME\" IS NULL and \"D\" IS NULL and \"TS\" IS NULL and "
                               "\"N\" = -0.001 and \"R\" IS NULL");
  const std::string insert2 = "insert into " + columns + " values (2,NULL,NULL,NULL,-0.001,EMPTY_CLOB(),NULL);";
  const std::string quoted = "= 'it''s'", hex = "= HEXTORAW('0A0B')";
  const std::vector<std::string> expected = {
      "INSERT|" + rowid1 + "|insert into " + columns + " values (1,'it''s'," + date("2") + "," + ts + "," + big +
          ",'a ''clob''',HEXTORAW('0A0B'));|delete from " + t + row1(quoted, "2", big, hex),
      "INSERT|" + rowid2 + "|" + insert2 + "|delete from " + t + row2,
      "UPDATE|" + rowid1 + "|update " + t + " set \"N\" = " + bigger + row1(quoted, "2", big, hex) + "|update " + t +
          " set \"N\" = " + big + row1(quoted, "2", bigger, hex),
      "UPDATE|" + rowid1 + "|update " + t + " set \"NAME\" = NULL, \"C\" = 'new'" + row1(quoted, "2", bigger, hex) +
          "|update " + t + " set \"NAME\" = 'it''s', \"C\" = 'a ''clob'''" + row1("IS NULL", "2", bigger, hex),
      "UPDATE|" + rowid1 + "|update " + t + " set \"D\" = " + date("3") + ", \"R\" = NULL" +
          row1("IS NULL", "2", bigger, hex) + "|update " + t + " set \"D\" = " + date("2") +
          ", \"R\" = HEXTORAW('0A0B')" + row1("IS NULL", "3", bigger, "IS NULL"),
      "DELETE|" + rowid2 + "|delete from " + t + row2 + "|" + insert2,
  };
  EXPECT_EQ(changes, expected);
  // each change has the time its statement ran, not the COMMIT's
  const std::string ran = one(*system_, "SELECT TO_CHAR(TIMESTAMP, 'YYYY-MM-DD HH24:MI:SS') FROM V$LOGMNR_CONTENTS "
                                        "WHERE SEG_NAME = 'K' AND ROW_ID = '" + rowid1 + "' AND OPERATION = 'INSERT'");
  EXPECT_GE(ran, ranFrom);
  EXPECT_LE(ran, ranTo);
}

}  // namespace

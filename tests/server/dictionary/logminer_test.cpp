// The change log read back through DBMS_LOGMNR: committed inserts, updates,
// deletes and DDL come back with SQL that redoes and undoes them as it
// stands; rolled-back work never appears; the online and archived logs
// and the LogMiner session's own errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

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

}  // namespace

// The change log read back through DBMS_LOGMNR: committed inserts, updates,
// deletes and DDL come back with SQL that redoes and undoes them as it
// stands; rolled-back work never appears; the online and archived logs
// and the LogMiner session's own errors.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <thread>

#include <sqlite3.h>

#include "server/api.h"
#include "server/session/log_archiver.h"
#include "server/session/log_groups.h"
#include "server/test_home.h"
#include "support/child_process.h"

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
  const std::string rowid1 = one(*ann_, "SELECT ROWID FROM T WHERE ID = 1");
  const std::string rowid2 = one(*ann_, "SELECT ROWID FROM T WHERE ID = 2");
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
  // the row by its old values and its ROWID
  auto row = [&](const std::string& values, const std::string& rowid) {
    return " where " + values + " and ROWID = '" + rowid + "';";
  };
  const std::string date = "TO_DATE('2026-01-02 03:04:05', 'YYYY-MM-DD HH24:MI:SS')";
  const std::string big = "'1234567890123456789012345678901234567890'";
  const std::string row1 = "\"ID\" = '1' and \"NAME\" = 'O''Brien' and \"D\" = " + date + " and \"N\" = " + big;
  const std::string row2 = "\"ID\" = '2' and \"NAME\" = 'L' and \"D\" IS NULL and \"N\" = '-.5'";
  const std::string insert2 = "insert into " + t + "(\"ID\",\"NAME\",\"D\",\"N\") values ('2','L',NULL,'-.5');";
  const std::vector<std::string> expected = {
      "START|set transaction read write;|<null>",
      "INSERT|insert into " + t + "(\"ID\",\"NAME\",\"D\",\"N\") values ('1','O''Brien'," + date + "," + big +
          ");|delete from " + t + row(row1, rowid1),
      "INSERT|" + insert2 + "|delete from " + t + row(row2, rowid2),
      "COMMIT|commit;|<null>",
      "START|set transaction read write;|<null>",
      // an update names the old values of the columns it changes
      "UPDATE|update " + t + " set \"NAME\" = NULL, \"N\" = '5'" + row("\"NAME\" = 'O''Brien' and \"N\" = " + big, rowid1) +
          "|update " + t + " set \"NAME\" = 'O''Brien', \"N\" = " + big + row("\"NAME\" IS NULL and \"N\" = '5'", rowid1),
      "COMMIT|commit;|<null>",
      "START|set transaction read write;|<null>",
      "DELETE|delete from " + t + row(row2, rowid2) + "|" + insert2,
      "COMMIT|commit;|<null>",
      "START|set transaction read write;|<null>",
      "DDL|CREATE TABLE U (X NUMBER)|<null>",
      "COMMIT|commit;|<null>",
  };
  EXPECT_EQ(changes, expected);

  // without the delimiter and the ROWIDs the statements run through the
  // server as they stand: undo, newest first, takes the table back to
  // before the workload (the row put back by an undo has a new ROWID);
  // redo, oldest first, on the emptied table makes it again
  system_->execute("begin SYS.DBMS_LOGMNR.START_LOGMNR(Options => SYS.DBMS_LOGMNR.DICT_FROM_ONLINE_CATALOG + "
                   "SYS.DBMS_LOGMNR.NO_SQL_DELIMITER + SYS.DBMS_LOGMNR.NO_ROWID_IN_STMT); end;");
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
  for (int id = 1; id <= 3; ++id) {
    const std::string n = std::to_string(id);
    const std::string rowid = one(*ann_, "SELECT ROWID FROM T WHERE ID = " + n);
    expected.push_back(rowid + "|insert into \"ANN\".\"T\"(\"ID\",\"NAME\",\"D\",\"N\") values ('" + n + "','ROW " + n +
                       "',NULL,NULL);|delete from \"ANN\".\"T\" where \"ID\" = '" + n + "' and \"NAME\" = 'ROW " + n +
                       "' and \"D\" IS NULL and \"N\" IS NULL and ROWID = '" + rowid + "';");
  }
  EXPECT_EQ(rows(*system_, "SELECT ROW_ID, SQL_REDO, SQL_UNDO FROM V$LOGMNR_CONTENTS WHERE SEG_OWNER = 'ANN' AND "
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
                                               "('10',NULL,NULL,NULL);"}));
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
                                           "AND SQL_REDO LIKE '%(''20'',%'");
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
  auto date = [](const std::string& day) { return "TO_DATE('2026-01-0" + day + " 03:04:05', 'YYYY-MM-DD HH24:MI:SS')"; };
  const std::string ts = "TO_TIMESTAMP('2026-01-02 03:04:05.250000', 'YYYY-MM-DD HH24:MI:SS.FF')";
  const std::string big = "'12345678901234567890123456789012345678'",
                    bigger = "'12345678901234567890123456789012345679'";
  const std::string columns = t + "(\"ID\",\"NAME\",\"D\",\"TS\",\"N\",\"C\",\"R\")";
  // a LOB is in no condition and in a SET only where it changed; an
  // update names the old values of the other columns it changes
  auto on1 = [&](const std::string& values) { return " where " + values + " and ROWID = '" + rowid1 + "';"; };
  const std::string row2 = " where \"ID\" = '2' and \"NAME\" IS NULL and \"D\" IS NULL and \"TS\" IS NULL and "
                           "\"N\" = '-.001' and \"R\" IS NULL and ROWID = '" + rowid2 + "';";
  const std::string insert2 = "insert into " + columns + " values ('2',NULL,NULL,NULL,'-.001',EMPTY_CLOB(),NULL);";
  const std::vector<std::string> expected = {
      "INSERT|" + rowid1 + "|insert into " + columns + " values ('1','it''s'," + date("2") + "," + ts + "," + big +
          ",'a ''clob''',HEXTORAW('0A0B'));|delete from " + t +
          on1("\"ID\" = '1' and \"NAME\" = 'it''s' and \"D\" = " + date("2") + " and \"TS\" = " + ts + " and \"N\" = " +
              big + " and \"R\" = HEXTORAW('0A0B')"),
      "INSERT|" + rowid2 + "|" + insert2 + "|delete from " + t + row2,
      "UPDATE|" + rowid1 + "|update " + t + " set \"N\" = " + bigger + on1("\"N\" = " + big) + "|update " + t +
          " set \"N\" = " + big + on1("\"N\" = " + bigger),
      "UPDATE|" + rowid1 + "|update " + t + " set \"NAME\" = NULL, \"C\" = 'new'" + on1("\"NAME\" = 'it''s'") +
          "|update " + t + " set \"NAME\" = 'it''s', \"C\" = 'a ''clob'''" + on1("\"NAME\" IS NULL"),
      "UPDATE|" + rowid1 + "|update " + t + " set \"D\" = " + date("3") + ", \"R\" = NULL" +
          on1("\"D\" = " + date("2") + " and \"R\" = HEXTORAW('0A0B')") + "|update " + t + " set \"D\" = " +
          date("2") + ", \"R\" = HEXTORAW('0A0B')" + on1("\"D\" = " + date("3") + " and \"R\" IS NULL"),
      "DELETE|" + rowid2 + "|delete from " + t + row2 + "|" + insert2,
  };
  EXPECT_EQ(changes, expected);
  // each change has the time its statement ran, not the COMMIT's
  const std::string ran = one(*system_, "SELECT TO_CHAR(TIMESTAMP, 'YYYY-MM-DD HH24:MI:SS') FROM V$LOGMNR_CONTENTS "
                                        "WHERE SEG_NAME = 'K' AND ROW_ID = '" + rowid1 + "' AND OPERATION = 'INSERT'");
  EXPECT_GE(ran, ranFrom);
  EXPECT_LE(ran, ranTo);
}


// A large transaction's changes are kept as runs of their rows' values,
// several rows of the log: each change reads back with its own SCN and
// texts, within an SCN range that starts and ends inside a run, after its
// table is altered and dropped, and from the group's archive; and its redo
// makes the table again.
TEST_F(LogMiner, ALargeTransactionReadsBackChangeByChange) {
  constexpr int64_t kRows = 1200;  // more than two runs
  ann_->setAutoCommit(false);
  ann_->execute("INSERT INTO T (ID, NAME, D, N) SELECT LEVEL, 'r''' || LEVEL, TO_DATE('2026-01-02 03:04:05', "
                "'YYYY-MM-DD HH24:MI:SS') + LEVEL, LEVEL - 600.5 FROM DUAL CONNECT BY LEVEL <= " +
                std::to_string(kRows));
  ann_->execute("UPDATE T SET N = NULL, NAME = 'u' || ID WHERE ID <= 600");
  ann_->execute("DELETE FROM T WHERE ID > 1100");
  ann_->execute("COMMIT");
  const std::vector<std::string> after = rows(*ann_, "SELECT * FROM T ORDER BY ID");
  const std::string rowid1 = one(*ann_, "SELECT ROWID FROM T WHERE ID = 1");
  const std::string query = "SELECT SCN, OPERATION, ROW_ID, SQL_REDO, SQL_UNDO FROM V$LOGMNR_CONTENTS "
                            "WHERE SEG_NAME = 'T' ORDER BY SCN";
  mine({currentMember()});
  const std::vector<std::string> all = rows(*system_, query);
  ASSERT_EQ(all.size(), 1900u);
  const int64_t first = std::stoll(all[0]);
  for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(std::stoll(all[i]), first + int64_t(i)) << all[i];
  const std::string t = "\"ANN\".\"T\"";
  const std::string date = "TO_DATE('2026-01-03 03:04:05', 'YYYY-MM-DD HH24:MI:SS')";
  const std::string row1 = "\"ID\" = '1' and \"NAME\" = 'r''1' and \"D\" = " + date + " and \"N\" = '-599.5'";
  EXPECT_EQ(all[0], std::to_string(first) + "|INSERT|" + rowid1 + "|insert into " + t +
                        "(\"ID\",\"NAME\",\"D\",\"N\") values ('1','r''1'," + date + ",'-599.5');|delete from " + t +
                        " where " + row1 + " and ROWID = '" + rowid1 + "';");
  EXPECT_EQ(all[1200], std::to_string(first + 1200) + "|UPDATE|" + rowid1 + "|update " + t +
                           " set \"NAME\" = 'u1', \"N\" = NULL where \"NAME\" = 'r''1' and \"N\" = '-599.5' and "
                           "ROWID = '" + rowid1 + "';|update " + t + " set \"NAME\" = 'r''1', \"N\" = '-599.5' where "
                           "\"NAME\" = 'u1' and \"N\" IS NULL and ROWID = '" + rowid1 + "';");
  // the last row's DELETE undoes its INSERT
  const std::string& inserted = all[1199];
  const size_t redoAt = inserted.find("|insert into "), undoAt = inserted.find("|delete from ");
  EXPECT_EQ(all[1899], std::to_string(first + 1899) + "|DELETE|" +
                           inserted.substr(inserted.find("|INSERT|") + 8, redoAt - inserted.find("|INSERT|") - 8) +
                           inserted.substr(undoAt) + inserted.substr(redoAt, undoAt - redoAt));

  // a range from inside one run to inside the next
  system_->execute("begin SYS.DBMS_LOGMNR.START_LOGMNR(startScn => " + std::to_string(first + 500) + ", endScn => " +
                   std::to_string(first + 530) + ", Options => 16); end;");
  EXPECT_EQ(rows(*system_, query), std::vector<std::string>(all.begin() + 500, all.begin() + 531));

  // the table as it was at the change, whatever became of it
  sys_->execute("ALTER TABLE ANN.T ADD (X NUMBER)");
  mine({currentMember()});
  EXPECT_EQ(rows(*system_, query), all);
  system_->execute("ALTER SYSTEM ARCHIVE LOG CURRENT");
  mine({folder() + "arch_1_1.arc"});
  EXPECT_EQ(rows(*system_, query), all);
  sys_->execute("DROP TABLE ANN.T PURGE");
  sys_->execute("CREATE TABLE ANN.T (ID NUMBER, NAME VARCHAR2(4000), D DATE, N NUMBER)");
  system_->execute("begin SYS.DBMS_LOGMNR.START_LOGMNR(Options => SYS.DBMS_LOGMNR.DICT_FROM_ONLINE_CATALOG + "
                   "SYS.DBMS_LOGMNR.NO_SQL_DELIMITER + SYS.DBMS_LOGMNR.NO_ROWID_IN_STMT); end;");
  for (const auto& r : rows(*system_, "SELECT SQL_REDO FROM V$LOGMNR_CONTENTS WHERE SEG_NAME = 'T' ORDER BY SCN"))
    sys_->execute(r);
  EXPECT_EQ(rows(*sys_, "SELECT * FROM ANN.T ORDER BY ID"), after);
}

// What the database file holds, read past the server.
std::string rawOne(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out = "<error>";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      out = sqlite3_column_text(st, 0) ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "<null>";
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// Groups of a few changes each, for one test.
class SmallGroups {
 public:
  explicit SmallGroups(int64_t bytes) { server::setLogFileSize(bytes); }
  ~SmallGroups() { server::setLogFileSize(saved_); }

 private:
  int64_t saved_ = server::logFileSize();
};

// The online log is three groups of a fixed size, switched when full and
// reused: the database file keeps three groups' changes at most, each full
// sequence is archived in a file of its own in ARCHIVELOG mode and nowhere
// in NOARCHIVELOG mode, and LogMiner reads what the archives and the
// online groups still hold.
TEST_F(LogMiner, TheLogSwitchesAndReusesItsGroupsAndArchivesEachFullOne) {
  constexpr int64_t kGroup = 4000;
  const SmallGroups small(kGroup);
  for (int i = 1; i <= 60; ++i)
    ann_->execute("INSERT INTO T (ID, NAME) VALUES (" + std::to_string(i) + ", 'row " + std::to_string(i) + "')");
  // the archiver may still be at the last full groups
  system_->execute("ALTER SYSTEM ARCHIVE LOG ALL");
  const int current = std::stoi(one(*system_, "SELECT SEQUENCE# FROM V$LOG WHERE STATUS = 'CURRENT'"));
  ASSERT_GE(current, 5);
  // the three groups hold the three newest sequences, in turn
  std::vector<std::string> groups;
  for (int s = current - 2; s <= current; ++s)
    groups.push_back(std::to_string((s - 1) % 3 + 1) + "|" + std::to_string(s) + "|4000|" +
                     (s == current ? "NO|CURRENT" : "YES|INACTIVE"));
  std::sort(groups.begin(), groups.end());
  EXPECT_EQ(rows(*system_, "SELECT GROUP#, SEQUENCE#, BYTES, ARCHIVED, STATUS FROM V$LOG ORDER BY GROUP#"), groups);
  // the file holds the changes of the three online sequences, no more than three groups' worth
  const std::string oldest = one(*system_, "SELECT min(FIRST_CHANGE#) FROM V$LOG");
  const std::string file = home_.dbFile();
  EXPECT_EQ(rawOne(file, "SELECT min(SCN) >= " + oldest + " FROM \"SYS.REDO$\""), "1");
  EXPECT_EQ(rawOne(file, "SELECT sum(length(SQL_REDO) + length(coalesce(SQL_UNDO, '')) + 100) <= 3 * " +
                             std::to_string(kGroup) + " FROM \"SYS.REDO$\""),
            "1");
  // every switched sequence is archived, in its own file
  std::vector<std::string> archives;
  for (int s = 1; s < current; ++s) archives.push_back(folder() + "arch_1_" + std::to_string(s) + ".arc");
  EXPECT_EQ(rows(*system_, "SELECT NAME FROM V$ARCHIVED_LOG ORDER BY SEQUENCE#"), archives);
  for (const auto& a : archives) EXPECT_TRUE(std::filesystem::is_regular_file(a)) << a;

  // the archives and the current group hold every change: all 60 rows mined
  mine({archives.begin(), archives.end()});
  system_->execute("begin SYS.DBMS_LOGMNR.ADD_LOGFILE('" + currentMember() + "', 3); "
                   "SYS.DBMS_LOGMNR.START_LOGMNR(Options => 16); end;");
  EXPECT_EQ(one(*system_, "SELECT count(*) || ' ' || count(DISTINCT ROW_ID) || ' ' || min(SQL_REDO) FROM "
                          "V$LOGMNR_CONTENTS WHERE SEG_NAME = 'T' AND OPERATION = 'INSERT'"),
            "60 60 insert into \"ANN\".\"T\"(\"ID\",\"NAME\",\"D\",\"N\") values ('1','row 1',NULL,NULL);");
  EXPECT_EQ(one(*system_, "SELECT count(*) FROM V$LOGMNR_CONTENTS WHERE OPERATION = 'COMMIT'"),
            one(*system_, "SELECT count(*) FROM V$LOGMNR_CONTENTS WHERE OPERATION = 'START'"));
  // an archive a DBA deleted can no longer be added
  std::filesystem::remove(archives[0]);
  EXPECT_EQ(errorOf(*system_, "begin SYS.DBMS_LOGMNR.ADD_LOGFILE('" + archives[0] + "', 1); end;"), 1284);

  // NOARCHIVELOG: the groups go on switching, nothing is archived
  EXPECT_EQ(errorOf(*ann_, "ALTER DATABASE NOARCHIVELOG"), 1031);
  system_->execute("ALTER DATABASE NOARCHIVELOG");
  EXPECT_EQ(one(*system_, "SELECT LOG_MODE FROM V$DATABASE"), "NOARCHIVELOG");
  for (int i = 61; i <= 120; ++i) ann_->execute("INSERT INTO T (ID) VALUES (" + std::to_string(i) + ")");
  system_->execute("ALTER SYSTEM SWITCH LOGFILE");
  const int later = std::stoi(one(*system_, "SELECT SEQUENCE# FROM V$LOG WHERE STATUS = 'CURRENT'"));
  ASSERT_GE(later, current + 3);
  EXPECT_EQ(rows(*system_, "SELECT ARCHIVED || ' ' || STATUS FROM V$LOG ORDER BY SEQUENCE#"),
            (std::vector<std::string>{"NO INACTIVE", "NO INACTIVE", "NO CURRENT"}));
  EXPECT_EQ(one(*system_, "SELECT max(SEQUENCE#) FROM V$ARCHIVED_LOG"), std::to_string(current - 1));
  EXPECT_FALSE(std::filesystem::exists(folder() + "arch_1_" + std::to_string(current) + ".arc"));
  EXPECT_EQ(rawOne(file, "SELECT sum(length(SQL_REDO) + length(coalesce(SQL_UNDO, '')) + 100) <= 3 * " +
                             std::to_string(kGroup) + " FROM \"SYS.REDO$\""),
            "1");
  system_->execute("ALTER DATABASE ARCHIVELOG");
  EXPECT_EQ(one(*system_, "SELECT LOG_MODE FROM V$DATABASE"), "ARCHIVELOG");
}

// Holds the archiver's thread at `held` (once it has the sequence's lock,
// before it writes the archive) until opened, and notes a switch that
// waits for that archive.
class ArchiveGate {
 public:
  explicit ArchiveGate(int64_t held) : state_(std::make_shared<State>()) {
    auto st = state_;
    server::setArchiveHooks(
        [st, held](int64_t sequence) {
          if (sequence != held) return;
          std::unique_lock<std::mutex> lock(st->mutex);
          st->holding = true;
          st->changed.notify_all();
          st->changed.wait(lock, [&] { return st->open; });
        },
        [st](int64_t) {
          std::lock_guard<std::mutex> lock(st->mutex);
          st->waiting = true;
          st->changed.notify_all();
        });
  }
  ~ArchiveGate() {
    open();
    server::setArchiveHooks(nullptr, nullptr);
  }
  void open() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->open = true;
    state_->changed.notify_all();
  }
  // Whether it came to that within ten seconds.
  bool holding() { return reached(&State::holding); }
  bool waiting() { return reached(&State::waiting); }
  bool waited() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->waiting;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false, waiting = false, open = false;
  };
  bool reached(bool State::*what) {
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->changed.wait_for(lock, std::chrono::seconds(10), [&] { return (*state_).*what; });
  }
  std::shared_ptr<State> state_;
};

class LogArchives : public LogMiner {
 protected:
  std::string current() { return one(*system_, "SELECT SEQUENCE# FROM V$LOG WHERE STATUS = 'CURRENT'"); }
  // One row a statement until the log's current sequence is `sequence`.
  void insertUntil(int sequence) {
    while (std::stoi(current()) < sequence) insertRow();
  }
  void insertRow() {
    ++rows_;
    ann_->execute("INSERT INTO T (ID, NAME) VALUES (" + std::to_string(rows_) + ", 'row " + std::to_string(rows_) + "')");
  }
  std::string group(int g) { return one(*system_, "SELECT SEQUENCE# || '|' || ARCHIVED || '|' || STATUS FROM V$LOG "
                                                  "WHERE GROUP# = " + std::to_string(g)); }
  std::string archive(int sequence) { return folder() + "arch_1_" + std::to_string(sequence) + ".arc"; }
  std::vector<std::string> mined(const std::string& file) {
    system_->execute("begin SYS.DBMS_LOGMNR.ADD_LOGFILE('" + file + "', 1); "
                     "SYS.DBMS_LOGMNR.START_LOGMNR(Options => 16); end;");
    return rows(*system_, "SELECT SCN, OPERATION, ROW_ID, SQL_REDO, SQL_UNDO FROM V$LOGMNR_CONTENTS ORDER BY SCN");
  }
  const SmallGroups small_{4000};
  int rows_ = 0;
};

// A switch by a COMMIT returns before the archive is written: the group is
// not archived yet, and its archive then holds what the online group held.
TEST_F(LogArchives, ASwitchReturnsBeforeTheArchiveWhichThenHoldsWhatTheGroupHeld) {
  ArchiveGate gate(1);
  insertUntil(2);
  ASSERT_TRUE(gate.holding());
  EXPECT_EQ(group(1), "1|NO|INACTIVE");
  EXPECT_EQ(one(*system_, "SELECT count(*) FROM V$ARCHIVED_LOG"), "0");
  EXPECT_FALSE(std::filesystem::exists(archive(1)));
  const auto online = mined(folder() + "redo01a.log");
  ASSERT_GT(online.size(), 3u);
  gate.open();
  // returns once the archiver's file is in place
  system_->execute("ALTER SYSTEM ARCHIVE LOG ALL");
  EXPECT_EQ(group(1), "1|YES|INACTIVE");
  EXPECT_EQ(rows(*system_, "SELECT NAME FROM V$ARCHIVED_LOG"), std::vector<std::string>{archive(1)});
  EXPECT_EQ(mined(archive(1)), online);
}

// A COMMIT that must switch into a group whose archive is being written
// waits for it, then goes on; and when no archive can be written it fails
// with ORA-00257 and leaves nothing of its work.
TEST_F(LogArchives, ACommitThatWrapsIntoAGroupNotYetArchivedWaitsForItsArchive) {
  ArchiveGate gate(1);
  insertUntil(3);
  ASSERT_TRUE(gate.holding());
  std::string error;
  std::thread writer([&] {
    try {
      while (!gate.waited()) insertRow();
    } catch (const std::exception& e) {
      error = e.what();
    }
  });
  ASSERT_TRUE(gate.waiting());
  EXPECT_EQ(current(), "3");
  EXPECT_EQ(group(1), "1|NO|INACTIVE");
  gate.open();
  writer.join();
  EXPECT_EQ(error, "");
  EXPECT_EQ(group(1), "4|NO|CURRENT");
  EXPECT_EQ(one(*system_, "SELECT NAME FROM V$ARCHIVED_LOG WHERE SEQUENCE# = 1"), archive(1));
  const auto first = mined(archive(1));
  EXPECT_EQ(std::count_if(first.begin(), first.end(), [](const std::string& r) { return r.find("('1','row 1'") != std::string::npos; }), 1);

  // no archive of sequence 4 can be written (its name is taken): the
  // switch that needs its group fails, until the name is free again
  std::filesystem::create_directory(archive(4));
  insertUntil(6);
  int failed = 0;
  for (int i = 0; i < 60 && failed == 0; ++i)
    failed = errorOf(*ann_, "INSERT INTO T (ID) VALUES (" + std::to_string(++rows_) + ")");
  EXPECT_EQ(failed, 257);
  EXPECT_EQ(one(*ann_, "SELECT count(*) FROM T WHERE ID = " + std::to_string(rows_)), "0");
  EXPECT_EQ(current(), "6");
  EXPECT_EQ(group(1), "4|NO|INACTIVE");
  std::filesystem::remove(archive(4));
  insertRow();
  EXPECT_EQ(current(), "7");
  EXPECT_EQ(one(*system_, "SELECT count(*) FROM V$ARCHIVED_LOG WHERE SEQUENCE# = 4"), "1");
}

// A process dies after its switch, as its archiver is about to write the
// archive: the group stays unarchived until the next process to open the
// database archives it, once.
TEST_F(LogArchives, TheNextStartArchivesWhatAProcessThatDiedAfterItsSwitchLeft) {
  const test::ChildEnvironment env{{"TARVIK_CHILD_HOME", home_.home().string()}};
  EXPECT_EQ(test::runChildEntry("switches-and-dies", env, std::chrono::seconds(60)).ending, "killed by Killed");
  EXPECT_EQ(group(1), "1|NO|INACTIVE");
  EXPECT_FALSE(std::filesystem::exists(archive(1)));
  const auto online = mined(folder() + "redo01a.log");
  const test::ChildOutcome next = test::runChildEntry("awaits-the-archive", env, std::chrono::seconds(60));
  EXPECT_EQ(next.output + next.ending, "YES");
  EXPECT_EQ(one(*system_, "SELECT count(*) FROM V$ARCHIVED_LOG WHERE SEQUENCE# = 1"), "1");
  EXPECT_FALSE(std::filesystem::exists(archive(1) + ".part"));
  EXPECT_EQ(mined(archive(1)), online);
}

// An instance ends while its archiver holds a full group's archive: the
// archiver stops (the process ends normally), and the archive is there
// afterwards with the group's changes, written then or later.
TEST_F(LogArchives, TheArchiverStopsCleanlyAtTheInstancesEnd) {
  const test::ChildEnvironment env{{"TARVIK_CHILD_HOME", home_.home().string()}};
  const test::ChildOutcome ended = test::runChildEntry("switches-and-ends", env, std::chrono::seconds(60));
  EXPECT_EQ(ended.output + ended.ending, "ended");
  EXPECT_FALSE(std::filesystem::exists(archive(1) + ".part"));
  const auto online = mined(folder() + "redo01a.log");
  system_->execute("ALTER SYSTEM ARCHIVE LOG ALL");
  EXPECT_EQ(group(1), "1|YES|INACTIVE");
  EXPECT_EQ(mined(archive(1)), online);
}

// A database made before the groups had tables of their own (one table
// "SYS.REDO$"): at its next opening the online groups' changes move into
// their tables, and LogMiner reads them as before.
TEST_F(LogArchives, ADatabaseMadeBeforeTheGroupsTablesKeepsItsOnlineChanges) {
  insertUntil(2);
  insertRow();
  const auto first = mined(folder() + "redo01a.log"), second = mined(folder() + "redo02a.log");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(home_.dbFile().c_str(), &db), SQLITE_OK);
  // the archiver may be marking the group archived: take the write lock
  // first, since a read that becomes a write never waits
  sqlite3_busy_timeout(db, 10000);
  std::string sql = std::string("BEGIN IMMEDIATE; CREATE TEMP TABLE OLD AS SELECT * FROM \"SYS.REDO$\"; DROP VIEW "
                                "\"SYS.REDO$\"; CREATE TABLE \"SYS.REDO$\"") + server::kChangeColumns +
                    "; INSERT INTO \"SYS.REDO$\" SELECT * FROM OLD; ";
  for (int g = 1; g <= 3; ++g) sql += "DROP TABLE \"SYS.REDO" + std::to_string(g) + "$\"; ";
  ASSERT_EQ(sqlite3_exec(db, (sql + "COMMIT").c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
  const test::ChildOutcome opened = test::runChildEntry(
      "opens-the-database", {{"TARVIK_CHILD_HOME", home_.home().string()}}, std::chrono::seconds(60));
  EXPECT_EQ(opened.output + opened.ending, "opened");
  EXPECT_EQ(mined(folder() + "redo01a.log"), first);
  EXPECT_EQ(mined(folder() + "redo02a.log"), second);
}

// A database whose groups' tables, and an archive whose table, were made
// before the log kept runs of changes as images: their changes read as
// before, and from the database's next opening a transaction's changes go
// beside them as an image.
TEST_F(LogArchives, LogsWrittenBeforeImagesReadAsBefore) {
  insertUntil(2);
  insertRow();
  system_->execute("ALTER SYSTEM ARCHIVE LOG ALL");
  const auto archived = mined(archive(1)), online = mined(folder() + "redo02a.log");
  auto exec = [](const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string error;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) error = "cannot open";
    // the archiver may be marking a group archived: the write lock first
    sqlite3_busy_timeout(db, 10000);
    if (error.empty() && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) error = sqlite3_errmsg(db);
    sqlite3_close(db);
    return error;
  };
  const std::string dropped = "ALTER TABLE \"SYS.REDO$\" DROP COLUMN IMAGE; ALTER TABLE \"SYS.REDO$\" DROP COLUMN CHANGES";
  ASSERT_EQ(exec(archive(1), dropped), "");
  EXPECT_EQ(mined(archive(1)), archived);
  // made again without the two columns (a column dropped would have SQLite
  // read the database's views, which need the server's functions)
  std::string columns = server::kChangeColumns;
  columns.replace(columns.find(", CHANGES"), std::string::npos, ")");
  std::string groups = "BEGIN IMMEDIATE; DROP VIEW \"SYS.REDO$\"; ";
  for (int g = 1; g <= 3; ++g) {
    const std::string table = "\"SYS.REDO" + std::to_string(g) + "$\"", old = "OLD" + std::to_string(g);
    groups += "CREATE TEMP TABLE " + old + " AS SELECT * FROM " + table + "; DROP TABLE " + table + "; CREATE TABLE " +
              table + columns + "; INSERT INTO " + table + " SELECT SCN, CSCN, TIME, XUSN, XSLT, XSQN, SID, "
              "\"SERIAL#\", USERNAME, OPCODE, \"OBJ#\", SEG_OWNER, SEG_NAME, ROW_ID, SQL_REDO, SQL_UNDO FROM " + old + "; ";
  }
  groups += "CREATE VIEW \"SYS.REDO$\" AS SELECT * FROM \"SYS.REDO1$\" UNION ALL SELECT * FROM \"SYS.REDO2$\" "
            "UNION ALL SELECT * FROM \"SYS.REDO3$\"; ";
  ASSERT_EQ(exec(home_.dbFile(), groups + "COMMIT"), "");
  const test::ChildOutcome opened = test::runChildEntry(
      "opens-the-database", {{"TARVIK_CHILD_HOME", home_.home().string()}}, std::chrono::seconds(60));
  EXPECT_EQ(opened.output + opened.ending, "opened");
  EXPECT_EQ(mined(folder() + "redo02a.log"), online);

  const std::string rowid = one(*ann_, "SELECT ROWID FROM T WHERE ID = 1");
  ann_->setAutoCommit(false);
  ann_->execute("UPDATE T SET NAME = 'new' WHERE ID = 1");
  ann_->execute("COMMIT");
  const auto now = mined(folder() + "redo02a.log");
  ASSERT_EQ(now.size(), online.size() + 3);
  EXPECT_EQ(std::vector<std::string>(now.begin(), now.begin() + static_cast<long>(online.size())), online);
  const std::string& update = now[online.size() + 1];
  EXPECT_EQ(update.substr(update.find('|')),
            "|UPDATE|" + rowid + "|update \"ANN\".\"T\" set \"NAME\" = 'new' where \"NAME\" = 'row 1' and ROWID = '" +
                rowid + "';|update \"ANN\".\"T\" set \"NAME\" = 'row 1' where \"NAME\" = 'new' and ROWID = '" + rowid +
                "';");
  // an image that no longer reads fails the read rather than losing its changes
  ASSERT_EQ(exec(home_.dbFile(), "UPDATE \"SYS.REDO2$\" SET IMAGE = x'01' WHERE IMAGE IS NOT NULL"), "");
  EXPECT_EQ(errorOf(*system_, "SELECT SQL_REDO FROM V$LOGMNR_CONTENTS"), 354);
}

// The child processes of the tests above: ANN's rows into small groups.
std::unique_ptr<server::Session> childLogon(const std::string& user) {
  const char* h = std::getenv("TARVIK_CHILD_HOME");
  if (!h) _exit(2);
  server::setOracleHome(h);
  server::setLogFileSize(4000);
  return server::logon("TEST", user, user == "SYSTEM" ? "MANAGER" : user);
}

struct ChildSessions {
  std::unique_ptr<server::Session> ann, system;
};

ChildSessions switchTheLog() {
  ChildSessions s{childLogon("ANN"), childLogon("SYSTEM")};
  for (int i = 1; one(*s.system, "SELECT SEQUENCE# FROM V$LOG WHERE STATUS = 'CURRENT'") == "1"; ++i)
    s.ann->execute("INSERT INTO T (ID, NAME) VALUES (" + std::to_string(i) + ", 'row " + std::to_string(i) + "')");
  return s;
}

void switchAndDie() {
  server::setArchiveHooks([](int64_t) { ::raise(SIGKILL); }, nullptr);
  const ChildSessions s = switchTheLog();
  for (;;) ::pause();
}
const test::ChildEntry switchesAndDies("switches-and-dies", switchAndDie);

void awaitTheArchive() {
  auto system = childLogon("SYSTEM");
  std::string archived;
  for (int i = 0; i < 500 && (archived = one(*system, "SELECT ARCHIVED FROM V$LOG WHERE GROUP# = 1")) != "YES"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::cout << archived;
}
const test::ChildEntry awaitsTheArchive("awaits-the-archive", awaitTheArchive);

void switchAndEnd() {
  ArchiveGate gate(1);
  ChildSessions s = switchTheLog();
  if (!gate.holding()) _exit(3);
  gate.open();
  s = {};  // the instance ends with its last session
  std::cout << "ended";
}
const test::ChildEntry switchesAndEnds("switches-and-ends", switchAndEnd);

void openTheDatabase() {
  childLogon("SYSTEM");
  std::cout << "opened";
}
const test::ChildEntry opensTheDatabase("opens-the-database", openTheDatabase);

}  // namespace

// The LogMiner window against the demo database: the file list from the
// online and archived logs, ADD_LOGFILE and the range, START_LOGMNR with the
// changed bounds, and the contents view's pages, Break and errors.

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include "core/frmselectitem.h"
#include "core/messages.h"
#include "monitor_fixture.h"
#include "monitors/frm_log_miner.h"
#include "platform/ui/controls.h"
#include "platform/ui/list_view.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/tab_strip.h"

namespace tarvik::monitors {

namespace {

class LogMinerWindowTest : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    window_ = std::make_unique<frmLogMiner>();
    window_->show();
    window_->Form_Activate();
  }
  void TearDown() override {
    window_.reset();
    MonitorTest::TearDown();
  }

  static void Run(const QString& sql) { core::MainConnection->Execute(sql); }

  // Picks, in the item picker the action opens, the rows whose column
  // `col` holds `value`.
  void Pick(const QString& action, int col, const QString& value) {
    QTimer::singleShot(0, [col, value] {
      auto* picker = qobject_cast<core::frmSelectItem*>(QApplication::activeModalWidget());
      ASSERT_NE(picker, nullptr);
      for (int r = 1; r < picker->fg->rows(); ++r)
        if (picker->fg->textMatrix(r, col) == value) {
          picker->fg->setRowCol(r, 0);
          QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
          QCoreApplication::sendEvent(picker->fg, &press);
        }
      picker->cmdOK->click();
    });
    window_->RunFileListAction(action);
  }

  // The current online log picked, registered, started from `fromScn`.
  void MineFrom(const QString& fromScn) {
    Pick(QStringLiteral("Add online redo log file"), 3, QStringLiteral("CURRENT"));
    window_->cmdNext_Click();
    ASSERT_EQ(window_->Step(), 2);
    window_->txtStartScn()->setText(fromScn);
    window_->cmdNext_Click();
    ASSERT_EQ(window_->Step(), 3);
  }

  std::unique_ptr<frmLogMiner> window_;
};

TEST(LogMinerTexts, StartBlockPassesOnlyTheChangedBounds) {
  const QString head = QStringLiteral("begin SYS.DBMS_LOGMNR.START_LOGMNR(");
  const QString tail = QStringLiteral("Options => SYS.DBMS_LOGMNR.DICT_FROM_ONLINE_CATALOG); end;");
  const RangeBox scn1{"600001", "600001"}, scn2{"600100", "600100"};
  const RangeBox t1{"2026-12-13 06:00:00", "2026-12-13 06:00:00"}, t2{"2026-12-13 07:00:00", "2026-12-13 07:00:00"};
  struct Case {
    RangeBox a, b, c, d;
    QString args;
  } cases[] = {
      {scn1, scn2, t1, t2, ""},
      {scn1, scn2, t1, {"SYSDATE", t2.tag}, "endTime => SYSDATE, "},
      {{"600050", scn1.tag}, scn2, {"SYSDATE - 1", t1.tag}, t2, "startScn => 600050, startTime => SYSDATE - 1, "},
      // a filled-in time typed anew goes through to_date
      {scn1, scn2, {"2026-12-13 06:30:00", t1.tag}, t2,
       "startTime => to_date('2026-12-13 06:30:00','yyyy-mm-dd hh24:mi:ss'), "},
  };
  for (const Case& c : cases) EXPECT_EQ(StartLogMinerBlock(c.a, c.b, c.c, c.d), head + c.args + tail);
}

TEST(LogMinerTexts, ContentsQueryAndColumnSplit) {
  EXPECT_EQ(LogContentsQuery({"SCN", "TIMESTAMP", "SESSION#", "SQL_REDO"}, QString()),
            "SELECT SCN, TIMESTAMP, SESSION#, SQL_REDO \r\nFROM   V$LOGMNR_CONTENTS \r\n");
  EXPECT_EQ(LogContentsQuery({}, "WHERE OPERATION = 'INSERT'"),
            "SELECT * \r\nFROM   V$LOGMNR_CONTENTS \r\nWHERE OPERATION = 'INSERT'");
  // dragged to the top or the bottom, each side keeps 390 twips
  EXPECT_DOUBLE_EQ(ClampColumnSplit(0.0, 4000), 0.0975);
  EXPECT_DOUBLE_EQ(ClampColumnSplit(1.0, 4000), 0.9025);
  EXPECT_DOUBLE_EQ(ClampColumnSplit(0.7, 4000), 0.7);
}

TEST_F(LogMinerWindowTest, TheWizardMinesTheChangesOfTheCurrentLog) {
  EXPECT_EQ(window_->tabObject()->caption(3), "Viwe Log information");
  // the columns of the contents view, four of them chosen
  ASSERT_EQ(window_->lvwColumn()->count(), 60);
  QStringList checked;
  for (int i = 1; i <= window_->lvwColumn()->count(); ++i)
    if (window_->lvwColumn()->itemAt(i)->checked()) checked << window_->lvwColumn()->itemAt(i)->text();
  EXPECT_EQ(checked, QStringList({"SCN", "TIMESTAMP", "SESSION#", "SQL_REDO"}));
  EXPECT_EQ(window_->lvwColumn()->itemAt(1)->smallIcon(), "col_number");

  window_->cmdNext_Click();
  EXPECT_EQ(boxes_->last().prompt, core::PadBoxText(QStringLiteral("Log File를 선택하세요!")));
  EXPECT_FALSE(window_->cmdNext()->isEnabled());

  const QString from = QString::number(Main("SELECT CURRENT_SCN FROM V$DATABASE").toLongLong() + 1);
  Run("INSERT INTO SCOTT.DEPT VALUES (50, 'MINING', 'SEOUL')");
  Run("UPDATE SCOTT.DEPT SET LOC = 'BUSAN' WHERE DEPTNO = 50");
  const QString rowid = Main("SELECT ROWID FROM SCOTT.DEPT WHERE DEPTNO = 50");
  MineFrom(from);
  window_->FetchLogContents(QStringLiteral("First"));
  EXPECT_EQ(window_->ContentsQuery(), "SELECT SCN, TIMESTAMP, SESSION#, SQL_REDO \r\nFROM   V$LOGMNR_CONTENTS \r\n");
  EXPECT_EQ(Column(window_->fg(), "Sql_redo"),
            QStringList({"set transaction read write;",
                         "insert into \"SCOTT\".\"DEPT\"(\"DEPTNO\",\"DNAME\",\"LOC\") values ('50','MINING','SEOUL');",
                         "commit;", "set transaction read write;",
                         "update \"SCOTT\".\"DEPT\" set \"LOC\" = 'BUSAN' where \"LOC\" = 'SEOUL' and ROWID = '" + rowid +
                             "';",
                         "commit;"}));
  EXPECT_EQ(window_->fg()->textMatrix(1, 0), "1");
  EXPECT_EQ(window_->fg()->colComboList(ColumnOf(window_->fg(), "Sql_redo")), "...");
  EXPECT_FALSE(window_->Toolbar()->buttonEnabled("next"));

  // Back ends LogMiner in the window's session: the contents are gone
  window_->cmdBack_Click();
  EXPECT_EQ(window_->Step(), 1);
  boxes_->clear();
  window_->FetchLogContents(QStringLiteral("First"));
  ASSERT_EQ(boxes_->count(), 1);
  EXPECT_TRUE(boxes_->last().prompt.startsWith("ORA-01306")) << boxes_->last().prompt.toStdString();
  EXPECT_EQ(window_->fg()->rows(), 7);
}

TEST_F(LogMinerWindowTest, PagesOfAHundredWithNextLastBreakAndABadClause) {
  const QString from = QString::number(Main("SELECT CURRENT_SCN FROM V$DATABASE").toLongLong() + 1);
  Run("CREATE TABLE SCOTT.LM (N NUMBER)");
  Run("INSERT INTO SCOTT.LM SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= 250");
  MineFrom(from);
  window_->txtWhere()->setText("WHERE SEG_NAME = 'LM' AND OPERATION = 'INSERT'");
  auto* tb = window_->Toolbar();
  window_->FetchLogContents("First");
  EXPECT_EQ(window_->fg()->rows(), 101);
  EXPECT_TRUE(tb->buttonEnabled("next") && tb->buttonEnabled("last") && tb->buttonEnabled("execute"));
  EXPECT_FALSE(tb->buttonEnabled("break"));
  // Break pressed while "Last" reads stops it after the page being read
  QTimer::singleShot(0, [tb] { tb->click("break"); });
  window_->FetchLogContents("Last");
  EXPECT_EQ(window_->fg()->rows(), 201);
  EXPECT_EQ(window_->fg()->textMatrix(200, 0), "200");
  EXPECT_TRUE(tb->buttonEnabled("next"));
  window_->FetchLogContents("Last");
  EXPECT_EQ(window_->fg()->rows(), 251);
  EXPECT_FALSE(tb->buttonEnabled("next") || tb->buttonEnabled("last"));

  // a clause without its WHERE is sent as typed and the server refuses it
  window_->txtWhere()->setText("OPERATION = 'INSERT'");
  window_->FetchLogContents("First");
  ASSERT_GE(boxes_->count(), 1);
  EXPECT_TRUE(boxes_->last().prompt.startsWith("ORA-")) << boxes_->last().prompt.toStdString();
  EXPECT_EQ(window_->fg()->rows(), 251);
  EXPECT_TRUE(tb->buttonEnabled("execute"));
  EXPECT_FALSE(tb->buttonEnabled("next"));
}

TEST_F(LogMinerWindowTest, ArchivedFilesReplaceTheListAndClosingEndsTheSession) {
  Run("ALTER SYSTEM SWITCH LOGFILE");
  const QString archived = Main("SELECT NAME FROM V$ARCHIVED_LOG WHERE SEQUENCE# = 1");
  Pick(QStringLiteral("Add online redo log file"), 3, QStringLiteral("CURRENT"));
  EXPECT_EQ(window_->fgFile()->rows(), 3);  // both members of the current group
  Pick(QStringLiteral("Add archived log file"), 3, archived);
  ASSERT_EQ(window_->fgFile()->rows(), 2);
  EXPECT_EQ(window_->fgFile()->textMatrix(1, 1), archived);
  window_->fgFile()->setRow(1);
  window_->RunFileListAction(QStringLiteral("Remove file"));
  EXPECT_EQ(window_->fgFile()->rows(), 1);
  EXPECT_FALSE(window_->cmdNext()->isEnabled());
  Pick(QStringLiteral("Add archived log file"), 3, archived);
  window_->cmdNext_Click();
  ASSERT_EQ(window_->Step(), 2);
  EXPECT_EQ(window_->txtStartScn()->text(), "600001");
  const QString sid = Main("SELECT count(*) FROM V$SESSION WHERE USERNAME = 'SYSTEM'");
  window_->close();
  EXPECT_EQ(Main("SELECT count(*) FROM V$SESSION WHERE USERNAME = 'SYSTEM'").toInt(), sid.toInt() - 1);
  EXPECT_EQ(boxes_->count(), 0);
}

}  // namespace

}  // namespace tarvik::monitors

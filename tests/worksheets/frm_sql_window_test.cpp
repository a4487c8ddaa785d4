#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>

#include <memory>

#include "core/globals.h"
#include "core/logon.h"
#include "core/mainhooks.h"
#include "core/queries.h"
#include "platform/ado/connection.h"
#include "platform/ui/common_dialog.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/message_box.h"
#include "platform/ui/rich_text.h"
#include "support/demo_database.h"
#include "support/program_folder.h"
#include "worksheets/statement_text.h"
#include "worksheet_fixture.h"

namespace tarvik::worksheets {
namespace {

TEST(StatementText, OnlyATrailingSemicolonOutsideQuotesGoes) {
  const std::pair<const char*, const char*> cases[] = {
      {"SELECT 1 FROM DUAL;", "SELECT 1 FROM DUAL"},
      {"SELECT 1 FROM DUAL;\r\n  ", "SELECT 1 FROM DUAL\r\n  "},
      // A ";" in a literal, a quoted name or a comment is part of the text.
      {"SELECT ';' FROM DUAL", "SELECT ';' FROM DUAL"},
      {"SELECT 'a'';' FROM DUAL;", "SELECT 'a'';' FROM DUAL"},
      {"SELECT 1 AS \"x;\" FROM DUAL", "SELECT 1 AS \"x;\" FROM DUAL"},
      {"SELECT 1 -- one;\r\nFROM DUAL;", "SELECT 1 -- one;\r\nFROM DUAL"},
      {"SELECT 1 /* ; */ FROM DUAL;", "SELECT 1 /* ; */ FROM DUAL"},
      // Blocks keep every ";"; one that does not end the text stays.
      {"begin null; end;", "begin null; end;"},
      {"SELECT 1; FROM DUAL", "SELECT 1; FROM DUAL"},
      {"SELECT 'open;", "SELECT 'open;"},
      {"", ""},
  };
  for (const auto& [text, sent] : cases) EXPECT_EQ(StatementToRun(text), sent) << text;
}

TEST_F(WorksheetTest, QueryGivenBeforeTheFirstActivationRunsAndShowsTheFirstPage) {
  struct Case {
    int pageSize;
    int rows;
    bool more;
  };
  // EMP has 14 rows: a page that just holds them ends the result.
  for (const Case& c : {Case{100, 14, false}, Case{14, 14, false}, Case{5, 5, true}}) {
    core::FetchPageSize = c.pageSize;
    auto window = Run(QStringLiteral("SELECT * FROM SCOTT.EMP ORDER BY EMPNO"));
    ui::FlexGrid* fg = window->fg();
    ASSERT_FALSE(fg->isHidden()) << c.pageSize << " " << window->statusText().toStdString();
    EXPECT_EQ(boxes_->count(), 0);
    ASSERT_EQ(fg->rows(), c.rows + 1) << c.pageSize;
    ASSERT_EQ(fg->cols(), 3 + 8);
    EXPECT_EQ(fg->textMatrix(0, 2), "No");
    EXPECT_EQ(fg->textMatrix(0, 3), "Empno");
    EXPECT_EQ(fg->textMatrix(0, 10), "Deptno");
    EXPECT_TRUE(fg->colHidden(0) && fg->colHidden(1));
    EXPECT_EQ(fg->textMatrix(1, 2), "1");
    EXPECT_EQ(fg->textMatrix(1, 3), "7369");
    EXPECT_EQ(fg->textMatrix(1, 4), "SMITH");
    EXPECT_EQ(fg->textMatrix(1, 9), "") << "a NULL commission is an empty cell";
    EXPECT_EQ(fg->textMatrix(c.rows, 2), QString::number(c.rows));
    const QString status = window->statusText();
    EXPECT_TRUE(status.startsWith(QString::number(c.rows) + " rows selected in ")) << status.toStdString();
    EXPECT_EQ(status.endsWith(" (more...)"), c.more) << status.toStdString();
    EXPECT_FALSE(window->FirstActivation());
  }
}

TEST_F(WorksheetTest, OnlyTheSelectionRunsAndTwoColumnsOfOneNameKeepTheirValues) {
  auto window = std::make_unique<frmSQLWindow>();
  window->txtSQL()->setText(
      QStringLiteral("SELECT 1 AS A FROM DUAL\r\nSELECT e.ENAME, d.DNAME AS ENAME FROM SCOTT.EMP e, SCOTT.DEPT d "
                     "WHERE e.DEPTNO = d.DEPTNO AND e.EMPNO = 7369;"));
  window->Form_Activate();  // the whole text is not one statement
  EXPECT_TRUE(window->fg()->isHidden());
  ASSERT_GE(boxes_->count(), 1);
  boxes_->clear();

  // Selection positions count one per line break.
  window->txtSQL()->setSelStart(24);
  window->txtSQL()->setSelLength(window->txtSQL()->text().size() - 25);
  window->subToolbar(QStringLiteral("execute"));
  ui::FlexGrid* fg = window->fg();
  ASSERT_EQ(fg->rows(), 2) << window->statusText().toStdString();
  EXPECT_EQ(fg->textMatrix(0, 3), "Ename");
  EXPECT_EQ(fg->textMatrix(0, 4), "Ename");
  EXPECT_EQ(fg->textMatrix(1, 3), "SMITH");
  EXPECT_EQ(fg->textMatrix(1, 4), "RESEARCH");
}

TEST_F(WorksheetTest, ASemicolonInsideALiteralIsKept) {
  auto window = Run(QStringLiteral("SELECT ';' AS S FROM DUAL;"));
  ASSERT_EQ(window->fg()->rows(), 2) << window->statusText().toStdString();
  EXPECT_EQ(window->fg()->textMatrix(1, 3), ";");
}

TEST_F(WorksheetTest, TheWorksheetHasItsOwnSessionAndTransaction) {
  auto window = Run(QStringLiteral("INSERT INTO SCOTT.DEPT VALUES (50, 'QA', 'TALLINN')"));
  ASSERT_EQ(boxes_->count(), 0) << window->statusText().toStdString();
  EXPECT_TRUE(window->fg()->isHidden());
  EXPECT_TRUE(window->statusText().startsWith("Execute ")) << window->statusText().toStdString();
  EXPECT_TRUE(window->statusText().endsWith(" seconds"));
  ASSERT_TRUE(window->WorksheetConnection());
  EXPECT_NE(window->WorksheetConnection().get(), core::MainConnection.get());

  const QString count50 = QStringLiteral("SELECT COUNT(*) FROM SCOTT.DEPT WHERE DEPTNO = 50");
  EXPECT_EQ(Main(count50), "0") << "uncommitted work stays in the worksheet's session";
  EXPECT_EQ(core::QueryScalar(count50, window->WorksheetConnection().get()), "1");
  EXPECT_EQ(core::QueryScalar(QStringLiteral("SELECT SYSDATE FROM DUAL"), window->WorksheetConnection().get()).size(),
            19)
      << "dates in the worksheet's own format";

  // A block keeps its ";" and reports as a statement without rows.
  window->txtSQL()->setText(QStringLiteral("begin\r\n  update scott.dept set loc = 'TARTU' where deptno = 50;\r\nend;"));
  window->subToolbar(QStringLiteral("execute"));
  EXPECT_TRUE(window->statusText().startsWith("Execute ")) << window->statusText().toStdString();

  window->subToolbar(QStringLiteral("COMMIT"));
  EXPECT_EQ(Main(count50), "1");
  EXPECT_EQ(Main(QStringLiteral("SELECT LOC FROM SCOTT.DEPT WHERE DEPTNO = 50")), "TARTU");

  window->txtSQL()->setText(QStringLiteral("DELETE FROM SCOTT.DEPT WHERE DEPTNO = 50"));
  window->subToolbar(QStringLiteral("execute"));
  EXPECT_EQ(core::QueryScalar(count50, window->WorksheetConnection().get()), "0");
  window->subToolbar(QStringLiteral("Rollback"));
  EXPECT_EQ(core::QueryScalar(count50, window->WorksheetConnection().get()), "1");
  EXPECT_EQ(Main(count50), "1");
  EXPECT_EQ(boxes_->count(), 0);
}

TEST_F(WorksheetTest, TheSessionKeepsItsDateFormatAndItsTransactionWhileTheMainConnectionRunsDdl) {
  auto window = Run(QStringLiteral("INSERT INTO SCOTT.DEPT VALUES (60, 'QA', 'TARTU')"));
  ASSERT_EQ(boxes_->count(), 0) << window->statusText().toStdString();
  const QString date = QStringLiteral("SELECT TO_CHAR(DATE '2006-01-31') FROM DUAL");
  EXPECT_EQ(Own(*window, date), "2006-01-31 00:00:00");
  EXPECT_EQ(Main(date), "31-JAN-06") << "the main connection keeps the default";

  MainExecute(QStringLiteral("CREATE TABLE SCOTT.ELSEWHERE (ID NUMBER)"));
  const QString count60 = QStringLiteral("SELECT COUNT(*) FROM SCOTT.DEPT WHERE DEPTNO = 60");
  EXPECT_EQ(Own(*window, count60), "1") << "still pending in the worksheet";
  EXPECT_EQ(Main(count60), "0");
  // F5 in the text pane runs the pane's statement.
  window->txtSQL()->setText(QStringLiteral("SELECT * FROM SCOTT.ELSEWHERE"));
  int f5 = 116;
  emit window->txtSQL()->KeyDown(&f5, 0);
  EXPECT_EQ(window->fg()->textMatrix(0, 3), "Id");
  window->subToolbar(QStringLiteral("commit"));
  EXPECT_EQ(Main(count60), "1");
  EXPECT_EQ(boxes_->count(), 0);
}

TEST_F(WorksheetTest, ClosingRollsBackAndEndsTheSession) {
  const QString sessions = QStringLiteral("SELECT COUNT(*) FROM V$SESSION WHERE ACTION = 'SQL Window'");
  ASSERT_TRUE(core::LogOn(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), QStringLiteral("ORCL"),
                          core::MainConnection));
  auto window = Run(QStringLiteral("UPDATE SCOTT.EMP SET SAL = 0"));
  ASSERT_EQ(boxes_->count(), 0) << window->statusText().toStdString();
  EXPECT_EQ(Main(sessions), "1") << "the session is named for the server";
  EXPECT_TRUE(window->close());
  EXPECT_EQ(Main(QStringLiteral("SELECT COUNT(*) FROM SCOTT.EMP WHERE SAL = 0")), "0");
  EXPECT_EQ(Main(sessions), "0");
  EXPECT_EQ(boxes_->count(), 0) << "nothing is asked";
}

TEST_F(WorksheetTest, FailuresAndEmptyTextAreReported) {
  auto window = Run(QStringLiteral("SELECT * FROM SCOTT.EMP"));
  ASSERT_FALSE(window->fg()->isHidden());
  window->txtSQL()->setText(QStringLiteral("SELECT * FROM SCOTT.NO_SUCH_TABLE"));
  window->subToolbar(QStringLiteral("execute"));
  EXPECT_TRUE(window->fg()->isHidden());
  ASSERT_GE(boxes_->count(), 1);
  EXPECT_EQ(boxes_->last().title, "작업오류");
  EXPECT_TRUE(window->statusText().contains("ORA-00942")) << window->statusText().toStdString();
  EXPECT_FALSE(window->isExecuting());
  EXPECT_TRUE(On(*window, "execute"));
  EXPECT_FALSE(On(*window, "break") || On(*window, "grid"));

  boxes_->clear();
  window->txtSQL()->setText(QString());
  window->subToolbar(QStringLiteral("execute"));
  ASSERT_EQ(boxes_->count(), 1);
  EXPECT_TRUE(boxes_->last().prompt.contains("Execute SQL is not!"));
}

TEST_F(WorksheetTest, AFailedLogonKeepsNoSessionAndTheNextRunTriesAgain) {
  const QString password = core::CurrentPassword;
  core::CurrentPassword = QStringLiteral("WRONG");
  auto window = Run(QStringLiteral("SELECT 1 FROM DUAL"));
  EXPECT_FALSE(window->WorksheetConnection());
  EXPECT_GE(boxes_->count(), 1);
  core::CurrentPassword = password;
  window->subToolbar(QStringLiteral("execute"));
  EXPECT_TRUE(window->WorksheetConnection());
  EXPECT_EQ(window->fg()->rows(), 2);
}

TEST_F(WorksheetTest, PasteInsertsTheClipboardAtTheCaretAndOtherKeysAreIgnored) {
  auto window = std::make_unique<frmSQLWindow>();
  window->Form_Activate();
  window->txtSQL()->setText(QStringLiteral("SELECT * FROM  WHERE 1 = 1"));
  for (const char* key : {"", "nosuch", "next", "PASTE "}) window->subToolbar(QString::fromLatin1(key));
  EXPECT_EQ(window->txtSQL()->text(), "SELECT * FROM  WHERE 1 = 1");
  EXPECT_FALSE(window->WorksheetConnection()) << "nothing touched the database";

  QApplication::clipboard()->setText(QStringLiteral("SCOTT.EMP"));
  window->txtSQL()->setSelStart(14);
  window->subToolbar(QStringLiteral("paste"));
  EXPECT_EQ(window->txtSQL()->text(), "SELECT * FROM SCOTT.EMP WHERE 1 = 1");
  EXPECT_EQ(boxes_->count(), 0);
}

TEST_F(WorksheetTest, AScriptPathIsTakenAtLoadAndItsFileShownAtTheFirstActivation) {
  const QString path = folder_.filePath(QStringLiteral("query.sql"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("SELECT *\r\nFROM SCOTT.DEPT\r\n");
  }
  core::OpenFilePath = path;
  frmSQLWindow window;
  EXPECT_EQ(core::OpenFilePath, "");
  EXPECT_EQ(window.RequestedScriptPath(), path);
  EXPECT_EQ(window.windowTitle(), "SQL Window");
  window.Form_Activate();
  EXPECT_EQ(window.txtSQL()->text(), "SELECT *\r\nFROM SCOTT.DEPT\r\n");
  EXPECT_FALSE(window.WorksheetConnection()) << "a script is shown, not run";
  window.Form_Activate();
  EXPECT_EQ(window.txtSQL()->text(), "SELECT *\r\nFROM SCOTT.DEPT\r\n") << "loaded once";

  core::OpenFilePath = folder_.filePath(QStringLiteral("missing.sql"));
  frmSQLWindow missing;
  missing.Form_Activate();
  ASSERT_EQ(boxes_->count(), 1);
  EXPECT_EQ(boxes_->last().title, "작업오류");
}

TEST_F(WorksheetTest, TheTraceButtonSwitchesSqlTraceOfTheOwnSessionAndTheRelayFollowsIt) {
  ASSERT_TRUE(core::LogOn(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), QStringLiteral("ORCL"),
                          core::MainConnection));
  auto window = std::make_unique<frmSQLWindow>();
  ui::Toolbar* toolbar = window->Toolbar();
  const QString trace = QStringLiteral("SELECT SQL_TRACE FROM V$SESSION WHERE AUDSID = USERENV('SESSIONID')");
  const QString mine = QStringLiteral("SELECT SQL_TRACE FROM V$SESSION WHERE ACTION = 'SQL Window'");
  EXPECT_EQ(toolbar->buttonImage("trace"), "traceon");
  toolbar->click(QStringLiteral("trace"));
  ASSERT_TRUE(window->WorksheetConnection()) << "trace opens the session";
  EXPECT_EQ(toolbar->buttonImage("trace"), "traceoff");
  EXPECT_EQ(Own(*window, trace), "ENABLED");
  EXPECT_EQ(Main(trace), "DISABLED") << "only the worksheet's session traces";
  EXPECT_EQ(Main(mine), "ENABLED");

  // The Session menu's item runs the statement of the button's state.
  window->subToolbar(QStringLiteral("trace"));
  EXPECT_EQ(toolbar->buttonValue("trace"), 1);
  EXPECT_EQ(Own(*window, trace), "ENABLED");

  toolbar->click(QStringLiteral("trace"));
  EXPECT_EQ(toolbar->buttonImage("trace"), "traceon");
  EXPECT_EQ(Own(*window, trace), "DISABLED");
  window->subToolbar(QStringLiteral("TRACE"));
  EXPECT_EQ(Own(*window, trace), "DISABLED");
  EXPECT_EQ(boxes_->count(), 0);
}

TEST_F(WorksheetTest, SaveWritesTheWholeTextToTheChosenFile) {
  const QString path = folder_.filePath(QStringLiteral("saved.sql"));
  QString asked;
  auto previous = ui::setFileDialogHandler([&](const ui::FileDialogCall& call) {
    asked = call.filter;
    EXPECT_TRUE(call.save);
    return path;
  });
  auto window = std::make_unique<frmSQLWindow>();
  window->txtSQL()->setText(QStringLiteral("SELECT 1\r\nFROM DUAL"));
  window->txtSQL()->setSelStart(0);
  window->txtSQL()->setSelLength(3);
  window->subToolbar(QStringLiteral("save"));
  ui::setFileDialogHandler(previous);
  EXPECT_EQ(asked, "SQL Script File (*.sql)|*.sql|All Files (*.*)|*.*");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(file.readAll()), "SELECT 1\r\nFROM DUAL");
}

TEST_F(WorksheetTest, TheActiveWorksheetDrivesTheMainCommands) {
  QMap<QString, bool> buttons;
  QMap<int, bool> items;
  QList<bool> breakStates;
  core::mainWindowHooks().EnableToolbarButton = [&](const QString& key, bool on) {
    buttons[key] = on;
    if (key == "break") breakStates << on;
  };
  core::mainWindowHooks().EnableSessionItem = [&](int index, bool on) { items[index] = on; };

  auto window = std::make_unique<frmSQLWindow>();
  window->Form_Activate();
  EXPECT_TRUE(buttons["execute"]);
  EXPECT_FALSE(buttons["break"]);
  EXPECT_FALSE(buttons["commit"]) << "no session to commit yet";
  EXPECT_TRUE(items[11] && items[15]);
  EXPECT_FALSE(items[12] || items[13] || items[14]);

  breakStates.clear();
  window->txtSQL()->setText(QStringLiteral("SELECT * FROM SCOTT.EMP"));
  window->subToolbar(QStringLiteral("execute"));
  EXPECT_EQ(breakStates, QList<bool>({true, false})) << "break is offered while the statement runs";
  EXPECT_TRUE(buttons["execute"]);
  EXPECT_FALSE(buttons["commit"] || items[13]) << "a query leaves nothing to commit, as the window's own button";
  window->txtSQL()->setText(QStringLiteral("UPDATE SCOTT.EMP SET SAL = SAL WHERE EMPNO = 7369"));
  window->subToolbar(QStringLiteral("execute"));
  EXPECT_TRUE(buttons["commit"] && buttons["rollback"]);
  EXPECT_TRUE(items[13] && items[14]);

  window->Form_Deactivate();
  for (const char* key : {"execute", "break", "commit", "rollback"}) EXPECT_FALSE(buttons[key]) << key;
  for (int i = 11; i <= 15; ++i) EXPECT_FALSE(items[i]) << i;

  // A worksheet in the background leaves the state of the active one alone.
  buttons.clear();
  window->subToolbar(QStringLiteral("execute"));
  EXPECT_TRUE(buttons.isEmpty());
}

TEST_F(WorksheetTest, AsAnMdiChildItRunsAtItsFirstActivationAndHandsTheCommandsOn) {
  QList<bool> execute;
  core::mainWindowHooks().EnableToolbarButton = [&](const QString& key, bool on) {
    if (key == "execute") execute << on;
  };
  QMdiArea area;
  area.show();
  auto* first = new frmSQLWindow;
  first->txtSQL()->setText(QStringLiteral("SELECT * FROM SCOTT.DEPT"));
  QMdiSubWindow* firstFrame = area.addSubWindow(first);
  firstFrame->show();
  area.setActiveSubWindow(firstFrame);
  EXPECT_EQ(first->fg()->rows(), 5) << "the query ran when the window was first activated";

  execute.clear();
  auto* second = new frmSQLWindow;
  QMdiSubWindow* secondFrame = area.addSubWindow(second);
  secondFrame->show();
  area.setActiveSubWindow(secondFrame);
  // The new child is activated before the old one is told it lost the
  // activation; that late news must not switch the commands off.
  ASSERT_FALSE(execute.isEmpty());
  EXPECT_TRUE(execute.back());
  EXPECT_FALSE(execute.contains(false));

  execute.clear();
  secondFrame->close();
  EXPECT_TRUE(execute.contains(false)) << "closing the active worksheet switches them off";
  EXPECT_EQ(boxes_->count(), 0);
}

}  // namespace
}  // namespace tarvik::worksheets

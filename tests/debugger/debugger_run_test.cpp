// The debugger window driving the embedded server through DBMS_DEBUG, on a
// fresh demo database, logged on as SCOTT.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <functional>

#include "core/frmabout.h"
#include "core/globals.h"
#include "core/localstore.h"
#include "core/logon.h"
#include "debugger/frm_plsql_debuger.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/message_box.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"
#include "server/api.h"
#include "support/demo_database.h"
#include "support/program_folder.h"

namespace tarvik::debugger {
namespace {

class DebuggerRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { demo_ = new test::DemoDatabase; }
  static void TearDownTestSuite() {
    delete demo_;
    demo_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(demo_->isValid()) << demo_->error().toStdString();
    core::ProgramFolder = folder_.path();
    ASSERT_TRUE(core::LogOn("SCOTT", "TIGER", "ORCL", core::MainConnection));
    boxes_.clear();
  }
  void TearDown() override {
    windows_.clear();
    core::Disconnect();
  }

  // A window with the test block's lines and the parameter rows (name, type, value).
  frmPLSQLDebuger* open(const QStringList& block, const QList<QStringList>& parameters = {}) {
    windows_.push_back(std::make_unique<frmPLSQLDebuger>());
    frmPLSQLDebuger* w = windows_.back().get();
    ui::FlexGrid* script = w->fgScript(1);
    script->setRows(block.size() + 1);
    for (int r = 0; r < block.size(); ++r) script->setTextMatrix(r, 2, block[r]);
    script->setTextMatrix(block.size(), 2, QString());
    ui::FlexGrid* p = w->fgParameter();
    p->setRows(parameters.size() + 2);
    for (int r = 0; r < parameters.size(); ++r)
      for (int c = 0; c < 3; ++c) p->setTextMatrix(r + 1, c + 1, parameters[r].value(c));
    w->show();
    w->Form_Activate();
    return w;
  }

  // Where the window shows the stop: "tab caption:highlighted line".
  static QString stop(frmPLSQLDebuger* w) {
    if (!w->isRunning()) return QStringLiteral("idle");
    const int tab = w->tabScript()->selectedIndex();
    ui::FlexGrid* g = w->fgScript(tab);
    QStringList lit;
    for (int r = 0; r < g->rows(); ++r)
      if (g->cellBackColor(r, 2) == QColor(255, 255, 0)) lit << QString::number(r + 1);
    return w->tabScript()->caption(tab) + ":" + lit.join(',');
  }

  static QStringList backtrace(frmPLSQLDebuger* w) {
    QStringList rows;
    ui::FlexGrid* g = w->fgBacktrace();
    for (int r = 1; r < g->rows(); ++r)
      rows << g->textMatrix(r, 0) + "|" + g->textMatrix(r, 1) + "|" + g->textMatrix(r, 2);
    return rows;
  }

  // The user types a watch's name (column 0) or value (column 1).
  static void typeWatch(frmPLSQLDebuger* w, int row, int col, const QString& text) {
    ui::FlexGrid* g = w->fgVariable();
    bool cancel = false;
    emit g->BeforeEdit(row, col, &cancel);
    if (cancel) return;
    g->setTextMatrix(row, col, text);
    emit g->AfterEdit(row, col);
  }

  static QString storeRows(const QString& where = QString()) {
    std::shared_ptr<ado::Connection> store;
    QStringList rows;
    if (!core::OpenLocalStore(store)) return "no store";
    ado::Recordset rs = store->Execute("SELECT SID, Breakpoint, Namespace, Name, Owner, DBLink, Line FROM Breakpoint " +
                                       where + " ORDER BY Line");
    for (; !rs.Eof(); rs.MoveNext()) {
      QStringList cells;
      for (int c = 1; c < 7; ++c) cells << rs.Fields(c).Value().toString();
      rows << cells.join('|');
    }
    rs.Close();
    store->Close();
    return rows.join('\n');
  }

  static test::DemoDatabase* demo_;
  test::TempProgramFolder folder_;
  ui::MsgBoxRecorder boxes_;
  std::vector<std::unique_ptr<frmPLSQLDebuger>> windows_;
};

test::DemoDatabase* DebuggerRun::demo_ = nullptr;

const QStringList kOuterCall = {"begin ", "    scott.debug_demo.outer_call(p_value => :p_value); ", "end; "};

// A step-through of a demo package: each stop's tab, highlighted line,
// call stack and watched values; a value set and seen by the program.
TEST_F(DebuggerRun, StepsThroughAPackageShowingSourceStackAndValues) {
  frmPLSQLDebuger* w = open(kOuterCall, {{"p_value", "NUMBER", "5"}});
  w->toolbar()->click("start");
  ASSERT_EQ(boxes_.count(), 0) << boxes_.last().prompt.toStdString();
  EXPECT_EQ(stop(w), "DEBUG_DEMO:21");
  EXPECT_EQ(w->tabScript()->keyAt(2), "SCOTT.DEBUG_DEMO@");
  EXPECT_EQ(w->tabScript()->tabTag(2), "2");
  EXPECT_EQ(w->fgScript(2)->textMatrix(0, 2), "PACKAGE BODY SCOTT.DEBUG_DEMO AS");
  EXPECT_EQ(w->fgScript(2)->textMatrix(20, 2), "    V_NAMES(1) := 'ONE';");
  EXPECT_TRUE(w->fgVariable()->isVisible());
  EXPECT_FALSE(w->fgParameter()->isVisible());
  for (const char* key : {"break", "run", "stepinto", "stepover", "stepout", "stepexception"})
    EXPECT_TRUE(w->toolbar()->buttonEnabled(key)) << key;
  EXPECT_FALSE(w->toolbar()->buttonEnabled("start"));
  EXPECT_FALSE(w->toolbar()->buttonEnabled("add"));
  EXPECT_EQ(backtrace(w), QStringList({"DEBUG_DEMO|21|    V_NAMES(1) := 'ONE';"}));

  typeWatch(w, 1, 0, "P_VALUE");
  typeWatch(w, 2, 0, "v_names");
  EXPECT_EQ(w->fgVariable()->textMatrix(1, 1), "5");
  EXPECT_EQ(w->fgVariable()->textMatrix(2, 1), "");  // a collection has no scalar value
  EXPECT_EQ(w->fgVariable()->rows(), 4);

  struct Step {
    const char* key;
    const char* stop;
  } steps[] = {{"stepover", "DEBUG_DEMO:22"}, {"stepover", "DEBUG_DEMO:23"}, {"stepinto", "DEBUG_DEMO:14"},
               {"stepinto", "DEBUG_DEMO:15"}, {"stepinto", "DEBUG_DEMO:8"}};
  for (const Step& s : steps) {
    w->toolbar()->click(s.key);
    EXPECT_EQ(stop(w), s.stop) << s.key;
  }
  EXPECT_EQ(w->tabScript()->count(), 2) << "one tab for the package whatever its subprograms";
  EXPECT_EQ(backtrace(w), QStringList({"DEBUG_DEMO|23|    MIDDLE_CALL(P_VALUE);",
                                       "DEBUG_DEMO|15|    INNER_CALL(P_VALUE);",
                                       "DEBUG_DEMO|8|    P_VALUE := P_VALUE * 2;"}));
  EXPECT_EQ(w->fgVariable()->textMatrix(1, 1), "6");

  typeWatch(w, 1, 1, "100");
  EXPECT_EQ(boxes_.count(), 0);
  w->toolbar()->click("stepout");
  EXPECT_EQ(stop(w), "DEBUG_DEMO:24");
  EXPECT_EQ(w->fgVariable()->textMatrix(1, 1), "200");
  w->toolbar()->click("run");
  EXPECT_EQ(stop(w), "idle");
  EXPECT_EQ(w->tabScript()->selectedIndex(), 1);
  EXPECT_TRUE(w->fgParameter()->isVisible());
  EXPECT_EQ(w->fgParameter()->textMatrix(1, 3), "202");
  EXPECT_EQ(w->tabScript()->count(), 2) << "the unit's tab stays until the next start";
  EXPECT_EQ(boxes_.count(), 0);
}

// The parameter checks refuse a run with their notices and start nothing.
TEST_F(DebuggerRun, ParameterChecksRefuseTheRun) {
  struct Case {
    QList<QStringList> rows;
    const char* notice;
  } cases[] = {
      {{{"p_other", "NUMBER", "1"}}, "Parameter Variable이 PL/SQL Script에 없습니다!"},
      {{{"p_value", "INTEGER", "1"}}, "Parameter Variable Type을 정확히 입력 해 주세요!"},
      {{{"p_value", "", ""}}, "Parameter 입력을 정확히 해 주세요!"},
      {{{"", "", "5"}}, "Parameter 입력을 정확히 해 주세요!"},
  };
  for (const Case& c : cases) {
    frmPLSQLDebuger* w = open(kOuterCall, c.rows);
    boxes_.clear();
    w->toolbar()->click("start");
    ASSERT_EQ(boxes_.count(), 1);
    EXPECT_EQ(boxes_.last().prompt.trimmed(), QString::fromUtf8(c.notice));
    EXPECT_FALSE(w->SessionsReady());
    EXPECT_EQ(stop(w), "idle");
  }
  // blanks around a name and a type in any case pass
  frmPLSQLDebuger* w = open(kOuterCall, {{" P_VALUE ", " number", "1"}});
  EXPECT_TRUE(w->CheckTestParameters());
}

// Breakpoints: set by a double-click, kept in the store, restored when the
// unit is shown again, refused where the server refuses them.
TEST_F(DebuggerRun, BreakpointsAreStoredRestoredAndRefused) {
  frmPLSQLDebuger* w = open(kOuterCall, {{"p_value", "NUMBER", "1"}});
  w->toolbar()->click("start");
  ASSERT_EQ(stop(w), "DEBUG_DEMO:21");
  const QString sid = QString::number(w->ControlSessionAudsid());
  w->fgScript_DblClick(2, 8, 1);  // line 9
  EXPECT_EQ(w->fgScript(2)->textMatrix(8, 1), "1");
  EXPECT_EQ(storeRows(), "1|2|DEBUG_DEMO|SCOTT||9");
  EXPECT_EQ(boxes_.count(), 0);
  w->fgScript_DblClick(2, 2, 1);  // an empty line
  EXPECT_EQ(boxes_.last().prompt.trimmed(), "Can't set a breakpoint at that line");
  EXPECT_EQ(w->fgScript(2)->textMatrix(2, 1), "");
  EXPECT_FALSE(w->SetLineBreakpoint(2, "NO_SUCH_UNIT", "SCOTT", "", 3));
  EXPECT_EQ(boxes_.last().prompt.trimmed(), "No such program unit exists");
  w->fgScript_DblClick(1, 1, 1);  // the test block takes none
  w->fgScript_DblClick(2, 8, 2);  // nor the text column
  EXPECT_EQ(storeRows(), "1|2|DEBUG_DEMO|SCOTT||9");

  w->toolbar()->click("run");
  EXPECT_EQ(stop(w), "DEBUG_DEMO:9");
  EXPECT_EQ(w->mstcRuntime().Breakpoint, 1);
  w->toolbar()->click("run");
  EXPECT_EQ(stop(w), "idle");

  // the next run's tab gets its marker back from the store
  boxes_.clear();
  w->toolbar()->click("start");
  EXPECT_EQ(stop(w), "DEBUG_DEMO:21");
  EXPECT_EQ(w->fgScript(2)->textMatrix(8, 1), "1");
  w->fgScript_DblClick(2, 8, 1);  // clears it
  EXPECT_EQ(w->fgScript(2)->textMatrix(8, 1), "");
  EXPECT_EQ(storeRows(), "");
  w->toolbar()->click("run");
  EXPECT_EQ(stop(w), "idle");
  EXPECT_EQ(boxes_.count(), 0);
  EXPECT_EQ(storeRows("WHERE SID = " + sid), "");
}

// The launch's block for a unit whose name and arguments need quotes binds
// them by their quoted names, and the call runs.
TEST_F(DebuggerRun, QuotedArgumentNamesAreBoundAndTheCallRuns) {
  core::MainConnection->Execute("CREATE PROCEDURE \"P'Q\" (\"a'b\" IN NUMBER, \"c d\" IN OUT VARCHAR2) IS BEGIN "
                                "\"c d\" := \"c d\" || \"a'b\"; END;");
  frmPLSQLDebuger* w = open({"begin ", "    \"P'Q\"(\"a'b\" => :\"a'b\", ", "          \"c d\" => :\"c d\"); ", "end; "},
                            {{"\"a'b\"", "NUMBER", "5"}, {"\"c d\"", "VARCHAR2", "x"}});
  w->toolbar()->click("start");
  ASSERT_EQ(boxes_.count(), 0) << boxes_.last().prompt.toStdString();
  w->toolbar()->click("run");
  EXPECT_EQ(stop(w), "idle");
  EXPECT_EQ(boxes_.count(), 0) << (boxes_.count() ? boxes_.last().prompt.toStdString() : "");
  EXPECT_EQ(w->fgParameter()->textMatrix(2, 3), "x5");
  core::MainConnection->Execute("DROP PROCEDURE \"P'Q\"");
}

// Bad input ends in a clear message and a window that goes on working.
TEST_F(DebuggerRun, BadInputIsRefusedAndTheWindowStaysUsable) {
  auto scott = server::logon("ORCL", "SCOTT", "TIGER");
  std::vector<server::Param> none;
  scott->execute("CREATE OR REPLACE PROCEDURE SCOTT.DBG_DROPPED (P_TEXT IN OUT VARCHAR2) IS\n"
                 "  V_NOTE VARCHAR2(8);\n"
                 "BEGIN\n"
                 "  V_NOTE := 'x';\n"
                 "  P_TEXT := P_TEXT || V_NOTE;\n"
                 "END;",
                 none);
  frmPLSQLDebuger* w = open({"begin ", "    scott.dbg_dropped(p_text => :p_text); ", "end; "},
                            {{"p_text", "VARCHAR2", "a"}});
  w->toolbar()->click("start");
  ASSERT_EQ(stop(w), "DBG_DROPPED:4");
  // a watch value with an apostrophe is a value, not SQL
  typeWatch(w, 1, 0, "v_note");
  typeWatch(w, 1, 1, "it's");
  EXPECT_EQ(boxes_.count(), 0);
  w->toolbar()->click("stepover");
  EXPECT_EQ(w->fgVariable()->textMatrix(1, 1), "x");
  typeWatch(w, 1, 1, "far too long");
  EXPECT_EQ(boxes_.last().prompt.trimmed(), "Constraint violation!");
  EXPECT_EQ(w->fgVariable()->textMatrix(1, 1), "x") << "the refused value is taken back";
  typeWatch(w, 1, 1, "it's");
  EXPECT_EQ(w->fgVariable()->textMatrix(1, 1), "it's");
  // the unit is dropped under the stopped run
  scott->execute("DROP PROCEDURE SCOTT.DBG_DROPPED", none);
  w->toolbar()->click("run");
  EXPECT_EQ(stop(w), "idle");
  EXPECT_EQ(w->fgParameter()->textMatrix(1, 3), "ait's");
  // the next start fails in the block: a run that ends at once, with the
  // block's error shown
  boxes_.clear();
  w->toolbar()->click("start");
  EXPECT_EQ(stop(w), "idle");
  ASSERT_EQ(boxes_.count(), 1);
  EXPECT_EQ(boxes_.last().prompt,
            "ORA-06550: line 2, column 5:\nPLS-00201: identifier 'SCOTT.DBG_DROPPED' must be declared\n"
            "ORA-06550: line 2, column 5:\nPL/SQL: Statement ignored");
  EXPECT_TRUE(w->toolbar()->buttonEnabled("start"));
  scott->close();

  // a value the parameter's type cannot take: the run ends with the
  // server's error, and a right value then runs in the same window
  frmPLSQLDebuger* wrong = open(kOuterCall, {{"p_value", "NUMBER", "abc"}});
  boxes_.clear();
  wrong->toolbar()->click("start");
  ASSERT_EQ(stop(wrong), "DEBUG_DEMO:21");
  wrong->toolbar()->click("run");
  EXPECT_EQ(stop(wrong), "idle");
  ASSERT_EQ(boxes_.count(), 1);
  EXPECT_EQ(boxes_.last().title, "작업오류");
  EXPECT_EQ(boxes_.last().prompt,
            "ORA-06502: PL/SQL: numeric or value error: character to number conversion error\n"
            "ORA-06512: at \"SCOTT.DEBUG_DEMO\", line 14\nORA-06512: at \"SCOTT.DEBUG_DEMO\", line 23\n"
            "ORA-06512: at line 2");
  wrong->fgParameter()->setTextMatrix(1, 3, "1");
  wrong->toolbar()->click("start");
  ASSERT_EQ(stop(wrong), "DEBUG_DEMO:21");
  wrong->toolbar()->click("run");
  EXPECT_EQ(stop(wrong), "idle");
  EXPECT_EQ(boxes_.count(), 1);
  EXPECT_EQ(wrong->fgParameter()->textMatrix(1, 3), "6");
}

// OUT values at the end of a run: a cursor, a BLOB and a BFILE behind the
// value button with their numbers, a long text too; each opens in the
// value window.
TEST_F(DebuggerRun, OutValuesOpenInTheValueWindow) {
  frmPLSQLDebuger* w = open({"begin ",
                             "    open :p_emps for select ename from emp where deptno = 10 order by ename; ",
                             "    select cover, scan into :p_cover, :p_scan from pm.brochures where brochure_id = 1; ",
                             "    :p_text := rpad('x', 31, 'x'); ",
                             "    :p_short := rpad('y', 30, 'y'); ",
                             "end; "},
                            {{"p_emps", "CURSOR", ""},
                             {"p_cover", "BLOB", ""},
                             {"p_scan", "BFILE", ""},
                             {"p_text", "VARCHAR2", ""},
                             {"p_short", "VARCHAR2", ""}});
  w->toolbar()->click("start");
  ASSERT_EQ(boxes_.count(), 0) << boxes_.last().prompt.toStdString();
  ASSERT_EQ(stop(w), "idle");
  ui::FlexGrid* p = w->fgParameter();
  QStringList cells;
  for (int r = 1; r <= 5; ++r)
    cells << p->textMatrix(r, 3).left(12) + "|" + p->textMatrix(r, 4) + "|" + p->cellData(r, 3).toString();
  EXPECT_EQ(cells, QStringList({"{Cursor}|1|Btn", "{BLOB}|1|Btn", "{BFILE}|2|Btn", "xxxxxxxxxxxx||Btn",
                                "yyyyyyyyyyyy||"}));

  w->DebugValueWindow(1, 3);
  core::frmDataWindow* data = core::DataWindow();
  EXPECT_EQ(data->windowTitle(), "DataWindow : p_emps {Cursor}");
  QStringList names;
  for (int r = 1; r < data->fgData->rows(); ++r) names << data->fgData->textMatrix(r, 1);
  EXPECT_EQ(names, QStringList({"CLARK", "KING", "MILLER"}));
  w->DebugValueWindow(2, 3);
  EXPECT_EQ(data->picData->pixmap().size(), QSize(40, 30));
  w->DebugValueWindow(3, 3);
  EXPECT_FALSE(data->picData->pixmap().isNull()) << "the BFILE's picture is read from its file";
  w->DebugValueWindow(4, 3);
  EXPECT_EQ(data->txtData->text(), QString(31, 'x'));
  data->close();
  EXPECT_EQ(boxes_.count(), 0) << boxes_.last().prompt.toStdString();
}

// The window's events go on while a run waits for its next stop: here the
// target waits for a row another session holds, and only an event handled
// during the wait lets it go. Commands given meanwhile are refused, and a
// window closed mid-wait ends its sessions without waiting for the target.
TEST_F(DebuggerRun, TheWindowStaysResponsiveWhileTheTargetRuns) {
  auto scott = server::logon("ORCL", "SCOTT", "TIGER");
  std::vector<server::Param> none;
  scott->execute("CREATE OR REPLACE PROCEDURE SCOTT.DBG_WAIT IS\n"
                 "BEGIN\n"
                 "  UPDATE DEPT SET LOC = LOC WHERE DEPTNO = 10;\n"
                 "  ROLLBACK;\n"
                 "END;",
                 none);
  auto locker = server::logon("ORCL", "SCOTT", "TIGER");
  locker->execute("UPDATE DEPT SET LOC = LOC WHERE DEPTNO = 10", none);
  frmPLSQLDebuger* w = open({"begin ", "    scott.dbg_wait; ", "end; "});
  w->toolbar()->click("start");
  ASSERT_EQ(stop(w), "DBG_WAIT:3");
  // acts once the window waits for the target (never, if the wait blocked it)
  QTimer poll;
  poll.setInterval(5);
  std::function<void()> duringWait;
  bool waited = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!w->isWaitingForTarget()) return;
    poll.stop();
    waited = true;
    duringWait();
  });
  duringWait = [&] {
    w->toolbar()->click("break");
    typeWatch(w, 1, 0, "x");
    locker->execute("ROLLBACK", none);
  };
  poll.start();
  w->toolbar()->click("run");
  EXPECT_TRUE(waited);
  EXPECT_EQ(stop(w), "idle");
  EXPECT_EQ(boxes_.count(), 0) << boxes_.last().prompt.toStdString();

  locker->execute("UPDATE DEPT SET LOC = LOC WHERE DEPTNO = 10", none);
  w->toolbar()->click("start");
  ASSERT_EQ(stop(w), "DBG_WAIT:3");
  waited = false;
  duringWait = [&] { w->close(); };
  poll.start();
  w->toolbar()->click("run");
  EXPECT_TRUE(waited);
  EXPECT_FALSE(w->isWaitingForTarget());
  EXPECT_EQ(boxes_.count(), 0) << boxes_.last().prompt.toStdString();
  auto system = server::logon("ORCL", "SYSTEM", "MANAGER");
  auto rows = system->execute("SELECT COUNT(*) FROM V$SESSION WHERE ACTION LIKE 'DEBUG%'", none);
  std::vector<server::Value> row;
  ASSERT_TRUE(rows->fetch(row));
  EXPECT_EQ(row[0].raw(), "0");
  locker->execute("ROLLBACK", none);
  system->close();
  locker->close();
  scott->close();
}

// Two windows debug at once; closing one mid-run ends its sessions and
// its store rows, and the other goes on.
TEST_F(DebuggerRun, TwoWindowsAndAWindowClosedMidRun) {
  frmPLSQLDebuger* a = open(kOuterCall, {{"p_value", "NUMBER", "1"}});
  frmPLSQLDebuger* b = open(kOuterCall, {{"p_value", "NUMBER", "2"}});
  a->toolbar()->click("start");
  b->toolbar()->click("start");
  ASSERT_EQ(stop(a), "DEBUG_DEMO:21");
  ASSERT_EQ(stop(b), "DEBUG_DEMO:21");
  EXPECT_NE(a->ControlSessionAudsid(), b->ControlSessionAudsid());
  a->fgScript_DblClick(2, 13, 1);  // line 14
  b->fgScript_DblClick(2, 7, 1);   // line 8
  a->close();
  EXPECT_EQ(storeRows(), "1|2|DEBUG_DEMO|SCOTT||8");
  b->toolbar()->click("run");
  EXPECT_EQ(stop(b), "DEBUG_DEMO:8");
  b->toolbar()->click("break");
  EXPECT_EQ(stop(b), "idle");
  EXPECT_EQ(boxes_.count(), 0);
  // no session of the closed window is left on the server
  auto system = server::logon("ORCL", "SYSTEM", "MANAGER");
  std::vector<server::Param> none;
  auto rows = system->execute("SELECT ACTION FROM V$SESSION WHERE ACTION LIKE 'DEBUG%' ORDER BY ACTION", none);
  std::vector<server::Value> row;
  QStringList actions;
  while (rows->fetch(row)) actions << QString::fromStdString(row[0].raw());
  EXPECT_EQ(actions, QStringList({"DEBUG Debugging session", "DEBUG Target session"}));
  system->close();
}

}  // namespace
}  // namespace tarvik::debugger

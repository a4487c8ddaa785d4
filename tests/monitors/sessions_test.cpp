// The session monitor on real sessions: this process's main connection and
// a worksheet, and a session of a child process; filters, kill, trace, the
// open cursors and the captured binds of a session.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QComboBox>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/messages.h"
#include "core/picklists.h"
#include "core/texthelpers.h"
#include "monitor_fixture.h"
#include "monitors/frm_sessions.h"
#include "platform/ado/command.h"
#include "platform/ui/controls.h"
#include "platform/ui/rich_text.h"
#include "server/api.h"
#include "support/child_process.h"
#include "worksheets/frm_sql_window.h"

namespace tarvik::monitors {
namespace {

// A session of another process, named by its module and action.
class ChildSession {
 public:
  explicit ChildSession(const QString& home) : ready_(std::filesystem::path(home.toStdString()) / "child.ready") {
    pid_ = test::startChildEntry("monitored-child-session", {{"TARVIK_CHILD_HOME", home.toStdString()}});
    for (int i = 0; i < 1500 && !std::filesystem::exists(ready_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ~ChildSession() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  bool ready() const { return std::filesystem::exists(ready_); }
  pid_t pid() const { return pid_; }

 private:
  std::filesystem::path ready_;
  pid_t pid_ = -1;
};

void runChildSession() {
  const char* h = std::getenv("TARVIK_CHILD_HOME");
  if (!h) _exit(2);
  server::setOracleHome(h);
  auto s = server::logon("ORCL", "HR", "HR");
  s->execute("begin SYS.DBMS_APPLICATION_INFO.SET_MODULE('Loader', 'Nightly'); end;");
  s->execute("SELECT count(*) FROM EMPLOYEES");
  std::ofstream(std::filesystem::path(h) / "child.ready") << "1";
  for (int i = 0; i < 120 && getppid() != 1; ++i) std::this_thread::sleep_for(std::chrono::seconds(1));
}
const test::ChildEntry monitoredChildSession("monitored-child-session", runChildSession);

class SessionMonitor : public MonitorTest {
 protected:
  std::unique_ptr<frmSessions> Open() {
    auto w = std::make_unique<frmSessions>();
    w->show();
    w->Form_Activate();
    return w;
  }
  static int RowOfSid(frmSessions& w, int sid) { return RowWith(w.fgSession(), "Sid", QString::number(sid)); }
  static QString Cell(frmSessions& w, int row, const QString& header) {
    return w.fgSession()->textMatrix(row, ColumnOf(w.fgSession(), header));
  }
};

TEST_F(SessionMonitor, ListsTheSessionsOfThisProgramAndOfOtherProcesses) {
  ChildSession child(db_.oracleHome());
  ASSERT_TRUE(child.ready());
  auto scott = Connect("SCOTT", "TIGER", "SQL Window");
  const int scottSid = core::QueryScalar("SELECT sys_context('USERENV', 'SID') FROM DUAL", scott.get()).toInt();
  auto w = Open();
  ui::FlexGrid* g = w->fgSession();
  ASSERT_EQ(g->cols(), 48);
  const QStringList head = {"", "Sid", "Serial#", "Audsid", "Status", "Schemaname", "Username", "Osuser", "Machine"};
  for (int c = 0; c < head.size(); ++c) EXPECT_EQ(g->textMatrix(0, c), head[c]);
  EXPECT_EQ(g->textMatrix(0, 47), "Client_identifier");
  EXPECT_EQ(g->colAlignment(1), ui::flexAlignRightCenter);
  EXPECT_EQ(g->colAlignment(6), ui::flexAlignLeftCenter);

  // the monitor's own session names itself and is in its call
  const int own = RowWith(g, "Audsid", QString::number(core::SessionAudsid));
  ASSERT_GT(own, 0);
  EXPECT_EQ(Cell(*w, own, "Module") + "/" + Cell(*w, own, "Action"), "Tarvik/Session");
  EXPECT_EQ(Cell(*w, own, "Status"), "ACTIVE");
  const int sc = RowOfSid(*w, scottSid);
  ASSERT_GT(sc, 0);
  EXPECT_EQ(Cell(*w, sc, "Username") + " " + Cell(*w, sc, "Action") + " " + Cell(*w, sc, "Status"),
            "SCOTT SQL Window INACTIVE");
  const int other = RowWith(g, "Module", "Loader");
  ASSERT_GT(other, 0);
  EXPECT_EQ(Cell(*w, other, "Username") + " " + Cell(*w, other, "Action") + " " + Cell(*w, other, "Process"),
            "HR Nightly " + QString::number(child.pid()));
  EXPECT_TRUE(Column(g, "Type").filter("BACKGROUND").isEmpty());

  // background sessions come with the toggle, and their rows cannot be killed
  w->Toolbar()->click("background");
  ASSERT_FALSE(Column(g, "Type").filter("BACKGROUND").isEmpty());
  g->setRow(RowWith(g, "Type", "BACKGROUND"));
  EXPECT_FALSE(w->Toolbar()->buttonEnabled("kill"));
  g->setRow(own);
  EXPECT_FALSE(w->Toolbar()->buttonEnabled("kill"));
  g->setRow(RowOfSid(*w, scottSid));
  EXPECT_TRUE(w->Toolbar()->buttonEnabled("kill"));
  EXPECT_TRUE(w->Toolbar()->buttonEnabled("traceon"));

  // a refresh keeps the selected session selected wherever it now stands
  g->setRow(RowWith(g, "Module", "Loader"));
  scott.reset();
  auto again = Connect("SCOTT", "TIGER", "Again");
  w->Toolbar()->click("refresh");
  EXPECT_EQ(Cell(*w, g->row(), "Module"), "Loader");
  EXPECT_EQ(boxes_->count(), 0);
}

TEST_F(SessionMonitor, FiltersByOneColumnAndValue) {
  auto scott = Connect("SCOTT", "TIGER", "SQL Window");
  auto hr = Connect("HR", "HR", "SQL Window");
  auto w = Open();
  w->cboItem()->setCurrentText("Username");
  w->cboItem_Click();
  QStringList values;
  for (int i = 0; i < w->cboData()->count(); ++i) values << w->cboData()->itemText(i);
  EXPECT_TRUE(values.contains("SCOTT") && values.contains("HR") && values.contains("SYSTEM")) << values.join(",").toStdString();
  EXPECT_FALSE(values.contains("")) << "background sessions have no user and are left out";
  EXPECT_EQ(w->cboData()->currentIndex(), -1);

  w->cboData()->setCurrentText("SCOTT");
  w->cboData_Click();
  EXPECT_EQ(Column(w->fgSession(), "Username"), QStringList({"SCOTT"}));
  // another column empties the values and leaves the list until the next refresh
  w->cboItem()->setCurrentText("Machine");
  w->cboItem_Click();
  EXPECT_EQ(Column(w->fgSession(), "Username"), QStringList({"SCOTT"}));
  w->Toolbar()->click("refresh");
  EXPECT_GE(Column(w->fgSession(), "Username").size(), 3);
  // a value with an apostrophe is bound, never pasted
  w->cboItem()->setCurrentText("Action");
  w->cboItem_Click();
  core::SetModuleAdo(hr.get(), "Tarvik", "O'Brien");
  w->cboData()->addItem("O'Brien");
  w->cboData()->setCurrentText("O'Brien");
  w->cboData_Click();
  EXPECT_EQ(Column(w->fgSession(), "Username"), QStringList({"HR"}));
  EXPECT_EQ(boxes_->count(), 0);
}

TEST_F(SessionMonitor, KillEndsAWorksheetSession) {
  core::CurrentUser = "SYSTEM";
  core::CurrentPassword = "MANAGER";
  core::CurrentDataSource = "ORCL";
  auto sheet = std::make_unique<worksheets::frmSQLWindow>();
  sheet->txtSQL()->setText("SELECT count(*) FROM DUAL");
  sheet->Form_Activate();
  ASSERT_TRUE(sheet->WorksheetConnection());
  const QString sid = core::QueryScalar("SELECT sys_context('USERENV', 'SID') FROM DUAL", sheet->WorksheetConnection().get());
  auto w = Open();
  const int row = RowWith(w->fgSession(), "Sid", sid);
  ASSERT_GT(row, 0);
  EXPECT_EQ(Cell(*w, row, "Action"), "SQL Window");
  const QString serial = Cell(*w, row, "Serial#");
  w->fgSession()->setRow(row);

  boxes_->answer(ui::vbNo);
  w->Toolbar()->click("kill");
  ASSERT_EQ(boxes_->count(), 1);
  EXPECT_EQ(boxes_->last().prompt, "Are your sure KILL SESSION (" + sid + "," + serial + ") ?");
  EXPECT_EQ(boxes_->last().title, "KILL SESSION");
  EXPECT_EQ(Main("SELECT STATUS FROM V$SESSION WHERE SID = " + sid), "INACTIVE");

  boxes_->answer(ui::vbYes);
  w->Toolbar()->click("kill");
  EXPECT_EQ(Cell(*w, RowWith(w->fgSession(), "Sid", sid), "Status"), "KILLED");
  auto errorOf = [&](const QString& sql) {
    try {
      sheet->WorksheetConnection()->Execute(sql);
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what()).left(9);
    }
    return QString();
  };
  EXPECT_EQ(errorOf("SELECT 1 FROM DUAL"), "ORA-00028");
  EXPECT_EQ(errorOf("SELECT 1 FROM DUAL"), "ORA-01012");
  w->Toolbar()->click("refresh");
  EXPECT_EQ(RowWith(w->fgSession(), "Sid", sid), 0);
  EXPECT_EQ(boxes_->count(), 2);
}

TEST_F(SessionMonitor, TraceSwitchesTheSessionsFlag) {
  auto scott = Connect("SCOTT", "TIGER", "SQL Window");
  const QString sid = core::QueryScalar("SELECT sys_context('USERENV', 'SID') FROM DUAL", scott.get());
  auto w = Open();
  w->fgSession()->setRow(RowWith(w->fgSession(), "Sid", sid));
  const QString serial = Cell(*w, w->fgSession()->row(), "Serial#");
  boxes_->answer(ui::vbYes);
  w->Toolbar()->click("traceon");
  EXPECT_EQ(boxes_->last().prompt, "Are your sure Trace True (" + sid + "," + serial + ") ?");
  EXPECT_EQ(boxes_->last().title, "Trace Session");
  EXPECT_EQ(Main("SELECT SQL_TRACE FROM V$SESSION WHERE SID = " + sid), "ENABLED");
  boxes_->answer(ui::vbYes);
  w->Toolbar()->click("traceoff");
  EXPECT_EQ(Main("SELECT SQL_TRACE FROM V$SESSION WHERE SID = " + sid), "DISABLED");
  EXPECT_EQ(boxes_->count(), 2);
}

TEST_F(SessionMonitor, ShowsTheCursorsTextAndBindsOfTheSelectedSession) {
  auto scott = Connect("SCOTT", "TIGER", "SQL Window");
  const QString sid = core::QueryScalar("SELECT sys_context('USERENV', 'SID') FROM DUAL", scott.get());
  const QString bound = "SELECT ENAME FROM EMP WHERE DEPTNO = :P_DEPT AND JOB = :P_JOB";
  {
    ado::Command c;
    c.setActiveConnection(*scott);
    c.setCommandType(ado::adCmdText);
    c.Parameters().Append(c.CreateParameter("P_DEPT", ado::adInteger, ado::adParamInput, 0, 20));
    c.Parameters().Append(c.CreateParameter("P_JOB", ado::adVarChar, ado::adParamInput, 255, "CLERK"));
    c.setCommandText(bound);
    ado::Recordset rs = c.Execute();
    rs.Close();
  }
  auto w = Open();
  w->fgSession()->setRow(RowWith(w->fgSession(), "Sid", sid));
  ui::FlexGrid* cur = w->fgCursor();
  ASSERT_EQ(cur->cols(), 15);
  EXPECT_EQ(cur->textMatrix(0, 0), "Curr_sql");
  EXPECT_EQ(cur->textMatrix(0, 14), "Last_active_time");
  const int row = RowWith(cur, "Sql_text", bound);
  ASSERT_GT(row, 0) << Column(cur, "Sql_text").join("\n").toStdString();
  // the statement that ran last is the session's current one, in yellow
  const int current = RowWith(cur, "Curr_sql", "1");
  ASSERT_GT(current, 0);
  EXPECT_EQ(cur->cellBackColor(current, 1), QColor(0xFF, 0xFF, 0x00));
  EXPECT_NE(cur->cellBackColor(current, 0), QColor(0xFF, 0xFF, 0x00));

  w->Toolbar()->click("sql");
  cur->setRow(row == 1 && cur->rows() > 2 ? 2 : 1);
  cur->setRow(row);
  EXPECT_EQ(w->txtSQL()->text(), bound);
  ui::FlexGrid* binds = w->fgBindCapture();
  ASSERT_EQ(binds->cols(), 5);
  EXPECT_EQ(binds->textMatrix(0, 1) + "|" + binds->textMatrix(0, 2) + "|" + binds->textMatrix(0, 3),
            "Name|Datatype|Value");
  ASSERT_EQ(binds->rows(), 3);
  EXPECT_EQ(binds->textMatrix(1, 1) + " " + binds->textMatrix(1, 2) + " " + binds->textMatrix(1, 3),
            ":P_DEPT NUMBER 20");
  EXPECT_EQ(binds->textMatrix(2, 1) + " " + binds->textMatrix(2, 2) + " " + binds->textMatrix(2, 3),
            ":P_JOB VARCHAR2(2000) CLERK");
  EXPECT_TRUE(binds->isVisibleTo(w.get()));
  EXPECT_TRUE(w->lblLineH2()->isVisibleTo(w.get()));
  EXPECT_EQ(boxes_->count(), 0);
}

// A statement longer than the SQL area's 1,000 characters: the cursor
// list shows its first 1,000, the SQL pane the whole text.
TEST_F(SessionMonitor, TheSqlPaneShowsALongStatementWhole) {
  auto scott = Connect("SCOTT", "TIGER", "SQL Window");
  const QString sid = core::QueryScalar("SELECT sys_context('USERENV', 'SID') FROM DUAL", scott.get());
  QString statement = "SELECT '";
  for (int i = 0; statement.size() < 1257; ++i) statement += QString::number(i % 10);
  statement += "' FROM DUAL";
  ASSERT_EQ(statement.size(), 1268);
  {
    ado::Recordset rs = scott->Execute(statement);
    rs.Close();
  }
  auto w = Open();
  w->fgSession()->setRow(RowWith(w->fgSession(), "Sid", sid));
  ui::FlexGrid* cur = w->fgCursor();
  const int row = RowWith(cur, "Sql_text", statement.left(1000));
  ASSERT_GT(row, 0) << Column(cur, "Sql_text").join("\n").toStdString();
  w->Toolbar()->click("sql");
  cur->setRow(row == 1 && cur->rows() > 2 ? 2 : 1);
  cur->setRow(row);
  EXPECT_EQ(w->txtSQL()->text(), statement);
  EXPECT_EQ(boxes_->count(), 0);
}

TEST_F(SessionMonitor, FixedColumnsStayInPlace) {
  auto w = Open();
  int position = 5;
  emit w->fgSession()->BeforeMoveColumn(2, &position);
  EXPECT_EQ(position, 2);
  EXPECT_EQ(boxes_->last().prompt, core::PadBoxText("1~3 번 Column은 고정 Column이므로 이동 할 수 없습니다!"));
  position = 1;
  emit w->fgSession()->BeforeMoveColumn(7, &position);
  EXPECT_EQ(position, 4);
  EXPECT_EQ(boxes_->last().prompt, core::PadBoxText("1~3 번 Column으로 이동 할 수 없습니다!"));
  position = 9;
  emit w->fgSession()->BeforeMoveColumn(7, &position);
  EXPECT_EQ(position, 9);
  EXPECT_EQ(boxes_->count(), 2);
}

TEST_F(SessionMonitor, AutoRefreshRunsOnTheTimer) {
  auto w = Open();
  EXPECT_FALSE(w->Timer()->isActive());
  w->Toolbar()->click("auto");
  EXPECT_TRUE(w->Timer()->isActive());
  EXPECT_EQ(w->Timer()->interval(), 5000);
  auto scott = Connect("SCOTT", "TIGER", "Late");
  EXPECT_TRUE(Column(w->fgSession(), "Action").filter("Late").isEmpty());
  w->Timer()->setInterval(20);
  for (int i = 0; i < 200 && Column(w->fgSession(), "Action").filter("Late").isEmpty(); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(Column(w->fgSession(), "Action").filter("Late").isEmpty());
  w->Toolbar()->click("auto");
  EXPECT_FALSE(w->Timer()->isActive());
}

TEST_F(SessionMonitor, CatalogReadersSeeTheListButNoKill) {
  core::MainConnection->Execute("GRANT SELECT_CATALOG_ROLE TO HR");
  LogOnAs("SCOTT", "TIGER");
  EXPECT_FALSE(core::CanSelectFrom("V$SESSION", false));
  LogOnAs("HR", "HR");
  ASSERT_TRUE(core::CanSelectFrom("V$SESSION", false));
  auto w = Open();
  EXPECT_FALSE(w->Toolbar()->buttonVisible("kill"));
  EXPECT_GE(w->fgSession()->rows(), 2);
  EXPECT_EQ(boxes_->count(), 0);
}

}  // namespace
}  // namespace tarvik::monitors

// The export and import windows on a copy of the demo database: the scope
// tree, parameter files written and read back, and real runs of exp with
// the live log, Break and the refused close.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include "core/globals.h"
#include "core/logon.h"
#include "core/messages.h"
#include "exportimport/frm_export.h"
#include "exportimport/frm_import.h"
#include "platform/ado/recordset.h"
#include "platform/ui/common_dialog.h"
#include "platform/ui/controls.h"
#include "platform/ui/message_box.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/tree_view.h"
#include "support/demo_database.h"
#include "support/program_folder.h"

namespace tarvik::exportimport {
namespace {

// An empty tag, the default, takes the nodes of all kinds.
QStringList NodeTexts(ui::TreeView* tree, const QString& tag = QString()) {
  QStringList out;
  for (ui::TreeNode* n : tree->nodes())
    if (tag.isEmpty() || n->tag() == tag) out << n->text();
  return out;
}

// The log as the utility wrote it (the box gives its lines back with CR LF).
QString LogText(ui::RichTextBox* box) { return box->text().replace("\r\n", "\n"); }

QString ReadFile(const QString& path) {
  QFile f(path);
  // A missing file gives a text of its own, so it cannot pass for an empty one in a comparison.
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

// Runs the real windows against a database of the test's own. Message boxes are recorded, and file
// dialogs are answered with nextFile_, so nothing waits for a user. A test sets nextFile_, clicks
// a toolbar button, then looks at the window, the recorded calls and the files in dir_.
class UtilityWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running without its database.
    ASSERT_TRUE(db_.isValid()) << db_.error().toStdString();
    ASSERT_TRUE(dir_.isValid());
    core::ProgramFolder = folder_.path();
    // The windows find exp and imp on the search path.
    const QString bin = QFileInfo(QStringLiteral(TARVIK_EXP)).absolutePath();
    // Put in front, so these utilities are found before others installed on the machine.
    qputenv("PATH", (bin + ":" + qEnvironmentVariable("PATH")).toUtf8());
    LogOn("SCOTT", "TIGER");
    // The handler refers to this fixture, so TearDown has to put the old one back before the
    // object is gone.
    previousDialog_ = ui::setFileDialogHandler([this](const ui::FileDialogCall& call) {
      dialogs_.push_back(call);
      // Read at the moment of the dialog: the value set last before the click counts.
      return nextFile_;
    });
  }
  void TearDown() override {
    ui::setFileDialogHandler(previousDialog_);
    // The members are destroyed after TearDown, so the session is closed while its database still
    // exists.
    core::Disconnect();
  }
  void LogOn(const QString& user, const QString& password) {
    // Also lets a test change users halfway; windows already open then work with the new session.
    core::Disconnect();
    core::LogOn(user, password, "ORCL", core::MainConnection);
    ASSERT_EQ(core::CurrentUser, user);
  }
  static QString Scalar(const QString& sql) {
    ado::Recordset rs = core::MainConnection->Execute(sql);
    // No row gives a null string, which differs from a count of 0.
    return rs.Eof() ? QString() : rs.Fields(0).Value().toString();
  }
  template <class W>
  std::unique_ptr<W> Open() {
    auto w = std::make_unique<W>();
    // The unique_ptr owns the window. If closing it also deleted it, the close() in the Break test
    // would leave a dangling pointer to be deleted again.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    w->activateWindow();
    // Lets the pending show and activation events arrive before the test touches the window.
    QCoreApplication::processEvents();
    return w;
  }
  QString File(const QString& name) const { return dir_.filePath(name); }

  // Members are destroyed in reverse order, so the database, declared first, goes last.
  test::DemoDatabase db_;
  test::TempProgramFolder folder_;
  QTemporaryDir dir_;
  ui::MsgBoxRecorder boxes_;
  ui::FileDialogHandler previousDialog_;
  std::vector<ui::FileDialogCall> dialogs_;
  QString nextFile_;
};

TEST_F(UtilityWindows, ExportOpensOnTheUserScopeWithItsDefaults) {
  auto w = Open<frmExport>();
  EXPECT_EQ(w->windowTitle(), "Export");
  EXPECT_EQ(w->cboScope()->text(), "User");
  QStringList owners;
  // The expected list is asked from the server and not written out, so it follows the demo data:
  // users owning at least one object, by name.
  ado::Recordset rs = core::MainConnection->Execute(
      "SELECT USERNAME FROM ALL_USERS a WHERE EXISTS (SELECT 1 FROM " + core::ObjectsViewName +
      " b WHERE b.OWNER = a.USERNAME) ORDER BY USERNAME");
  for (; !rs.Eof(); rs.MoveNext()) owners << rs.Fields(0).Value().toString();
  EXPECT_EQ(NodeTexts(w->tvwObject()), owners);
  EXPECT_TRUE(w->txtQuery()->locked());
  for (ui::CheckBox* on : {w->chkRows(), w->chkGrants(), w->chkConstraints(), w->chkIndexes(), w->chkTriggers(),
                           w->chkRecord(), w->chkCompress()})
    EXPECT_EQ(on->value(), 1);
  EXPECT_EQ(w->chkDirect()->value(), 0);
  EXPECT_EQ(w->chkConsistent()->value(), 0);
  EXPECT_EQ(w->cboStatistics()->text(), "ESTIMATE");
  EXPECT_EQ(w->txtDumpFile()->text(), "");
  EXPECT_FALSE(w->Toolbar()->buttonEnabled("break"));
  EXPECT_EQ(w->tabObject()->caption(2), "   Log   ");
}

TEST_F(UtilityWindows, TheTableScopeLoadsOwnersThenTheirTablesAndUnchecksOwners) {
  auto w = Open<frmExport>();
  w->cboScope()->setText("Table");
  ui::TreeView* tree = w->tvwObject();
  ui::TreeNode* scott = tree->node("SCOTT");
  // Before it is opened, an owner has one child with a key of its own, which gives the node
  // something to expand. The tables are not read until then.
  ASSERT_EQ(scott->children(), 1);
  EXPECT_EQ(scott->child()->text(), "table");
  EXPECT_EQ(scott->child()->key(), "XSCOTT\\");
  EXPECT_FALSE(w->txtQuery()->locked());

  // Expanding loads the tables and removes that first child; were it left behind, the two lists
  // below would differ.
  scott->setExpandedState(true);
  QStringList tables;
  for (ui::TreeNode* n = scott->child(); n; n = n->next()) tables << n->text();
  QStringList expected;
  // Partitions show up in this view as objects with a SUBOBJECT_NAME, and dropped tables as BIN$
  // names. Both are left out, so a partitioned table counts once.
  ado::Recordset rs = core::MainConnection->Execute(
      "SELECT OBJECT_NAME FROM ALL_OBJECTS WHERE OWNER = 'SCOTT' AND OBJECT_TYPE = 'TABLE' AND SUBOBJECT_NAME IS NULL "
      "AND OBJECT_NAME NOT LIKE 'BIN$%' ORDER BY OBJECT_NAME");
  for (; !rs.Eof(); rs.MoveNext()) expected << rs.Fields(0).Value().toString();
  EXPECT_EQ(tables, expected);
  EXPECT_EQ(tree->node("SCOTT\\EMP")->image(), "table_normal");
  EXPECT_EQ(tree->node("SCOTT\\EMP_SKILLS")->image(), "table_iot");
  EXPECT_EQ(tree->node("SCOTT\\SALES")->image(), "table_partition");
  EXPECT_EQ(tree->node("SCOTT\\TMP_SESSION_WORK")->image(), "table_temporary");

  // An owner checked in the Table scope is unchecked at the next mouse release.
  scott->setChecked(true);
  // The signals are sent by hand in the order a click gives them. The check just records the key,
  // and the release of the mouse clears both the box and the record.
  emit tree->NodeCheck(scott);
  EXPECT_EQ(w->PendingUncheckKey(), "SCOTT");
  emit tree->MouseUp(1, 0, 0, 0);
  EXPECT_FALSE(scott->checked());
  EXPECT_EQ(w->PendingUncheckKey(), "");

  // Direct locks the query; another scope drops every check and expansion.
  w->chkDirect()->setValue(1);
  // The query was free in this scope until now, so the lock comes from Direct alone.
  EXPECT_TRUE(w->txtQuery()->locked());
  tree->node("SCOTT\\EMP")->setChecked(true);
  w->cboScope()->setText("Full");
  EXPECT_EQ(tree->count(), 0);
  w->cboScope()->setText("Table");
  // One child again means that the loaded tables are gone and will be read anew at the next
  // expansion.
  EXPECT_EQ(tree->node("SCOTT")->children(), 1);
}

TEST_F(UtilityWindows, ExportParameterFilesAreSavedWithoutThePasswordAndReadBack) {
  auto w = Open<frmExport>();
  w->txtDumpFile()->setText(File("scott.dmp"));
  w->cboScope()->setText("Table");
  // The table nodes do not exist until their owner is expanded, so this has to come before the
  // lookups by key below.
  w->tvwObject()->node("SCOTT")->setExpandedState(true);
  w->tvwObject()->node("PM")->setExpandedState(true);
  w->tvwObject()->node("SCOTT\\EMP")->setChecked(true);
  w->tvwObject()->node("PM\\BROCHURES")->setChecked(true);
  w->chkRows()->setValue(0);
  w->cboStatistics()->setText("NONE");
  w->txtQuery()->setText("where rownum < 100");
  nextFile_ = File("saved.exp");
  w->Toolbar()->click("save");
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0].filter, "Parameter File (*.exp)|*.exp|All Files (*.*)|*.*");
  // EMP belongs to the session's user and stands bare, while PM.BROCHURES needs its owner. The
  // switches still at their defaults are absent.
  const QString saved = "USERID=SCOTT/@ORCL\r\nFILE=\"" + File("scott.dmp") +
                        "\"\r\nTABLES=(EMP,PM.BROCHURES)\r\nROWS=N \r\nSTATISTICS=NONE\r\nQUERY=\"where rownum < 100\"\r\n"
                        "LOG=\"" + File("scott.log") + "\"";
  EXPECT_EQ(ReadFile(File("saved.exp")), saved);
  EXPECT_FALSE(QFile::exists(File("scott.exp"))) << "no copy with the password is left beside the dump";

  // A second window starts from the defaults, so what it shows afterwards came from the file.
  auto r = Open<frmExport>();
  nextFile_ = File("saved.exp");
  r->Toolbar()->click("open");
  EXPECT_EQ(boxes_.count(), 0);
  EXPECT_EQ(r->txtDumpFile()->text(), File("scott.dmp"));
  EXPECT_EQ(r->cboScope()->text(), "Table");
  QStringList checked;
  for (ui::TreeNode* n : r->tvwObject()->nodes())
    if (n->checked()) checked << n->key();
  // The keys follow the order of the tables in the file, not the owners' names, where PM would
  // come before SCOTT.
  EXPECT_EQ(checked, QStringList({"SCOTT\\EMP", "PM\\BROCHURES"}));
  EXPECT_EQ(r->chkRows()->value(), 0);
  EXPECT_EQ(r->cboStatistics()->text(), "NONE");
  EXPECT_EQ(r->txtQuery()->text(), "where rownum < 100");
}

TEST_F(UtilityWindows, TheExportReaderNoticesOtherUsersUnknownKeysAndBadValues) {
  auto w = Open<frmExport>();
  QFile f(File("odd.exp"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Several keys share the last line, which the reader must split at the blanks. FEEDBACK follows
  // the unknown PARALLEL to show that such a key is skipped, and GRANTS follows the bad ROWS to
  // show that reading ends there.
  f.write("USERID=HR/HR@ORCL\r\nOWNER=(SCOTT,PM)\r\nPARALLEL=4 FEEDBACK=10 ROWS=maybe GRANTS=N");
  f.close();
  nextFile_ = File("odd.exp");
  w->Toolbar()->click("open");
  // The other user and the unknown key give a notice and reading goes on; the bad value gives the
  // third and last one.
  ASSERT_EQ(boxes_.count(), 3);
  EXPECT_EQ(boxes_.calls()[0].prompt,
            core::PadBoxText("현 Session DB User와 Parameter File의 Export DB User가 다릅니다!\r\nSession DB User : SCOTT\r\n"
                             "Parameter DB User : HR"));
  EXPECT_EQ(boxes_.calls()[1].prompt, core::PadBoxText("[PARALLEL]은(는) 기능이 구현되지 않은 Parameter 입니다!"));
  EXPECT_EQ(boxes_.calls()[2].prompt, core::PadBoxText("[ROWS] Value에 문제가 있습니다!"));
  EXPECT_EQ(w->cboScope()->text(), "User");
  EXPECT_TRUE(w->tvwObject()->node("SCOTT")->checked());
  EXPECT_TRUE(w->tvwObject()->node("PM")->checked());
  EXPECT_EQ(w->txtFeedback()->text(), "10");
  EXPECT_EQ(w->chkGrants()->value(), 1) << "reading stopped at the bad value";
}

TEST_F(UtilityWindows, ExportRunsWithItsOutputLiveAndCleansUp) {
  auto w = Open<frmExport>();
  w->txtDumpFile()->setText(File("dept.dmp"));
  w->cboScope()->setText("Table");
  w->tvwObject()->node("SCOTT")->setExpandedState(true);
  w->tvwObject()->node("SCOTT\\DEPT")->setChecked(true);
  w->Toolbar()->click("apply");
  // The log is read straight after the click, because apply returns once the utility has ended.
  const QString log = LogText(w->txtLog());
  EXPECT_TRUE(log.contains(". . exporting table                           DEPT         4 rows exported\n"))
      << log.toStdString();
  EXPECT_TRUE(log.endsWith("Export terminated successfully without warnings.\n")) << log.toStdString();
  EXPECT_EQ(w->tabObject()->selectedKey(), "log");
  EXPECT_TRUE(QFile::exists(File("dept.dmp")));
  EXPECT_FALSE(QFile::exists(File("dept.log")));
  EXPECT_FALSE(QFile::exists(File("dept.exp"))) << "the file with the password goes after the run";
  for (const char* key : {"apply", "open", "save", "close"}) EXPECT_TRUE(w->Toolbar()->buttonEnabled(key)) << key;
  EXPECT_FALSE(w->Toolbar()->buttonEnabled("break"));

  // The dump goes back in through the import window.
  auto i = Open<frmImport>();
  // Loading SCOTT's table into ADAMS needs more rights than SCOTT has. The window is already open,
  // so it must use the session current at the time of the apply.
  LogOn("SYSTEM", "MANAGER");
  i->txtDumpFile()->setText(File("dept.dmp"));
  i->txtFromUser()->setText("SCOTT");
  i->txtToUser()->setText("ADAMS");
  i->Toolbar()->click("apply");
  EXPECT_TRUE(LogText(i->txtLog()).contains(". . importing table                           \"DEPT\"         4 rows imported\n"))
      << LogText(i->txtLog()).toStdString();
  // Counted on the server, so the check does not rest on the utility's own message.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADAMS.DEPT"), "4");
}

TEST_F(UtilityWindows, BreakEndsTheUtilityAndCloseIsRefusedMeanwhile) {
  // The utility inherits this delay of 20 seconds, longer than the 15 allowed below, so a Break
  // without effect fails the test.
  qputenv("TARVIK_UTILITY_SLOW_MS", "20000");
  auto w = Open<frmExport>();
  w->txtDumpFile()->setText(File("slow.dmp"));
  w->tvwObject()->node("SCOTT")->setChecked(true);
  // Starts as true so that the test fails if the timer never gets as far as the close.
  bool closed = true;
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // Waits until the utility is in the middle of its work, with a table announced in the log.
    if (!LogText(w->txtLog()).contains(". . exporting table")) return;
    // Stopped first, so that events handled during the close or the break cannot enter this block
    // again.
    poll.stop();
    closed = w->close();
    w->Toolbar()->click("break");
  });
  // Has to run before the click below, which does not return until the run is over. The timer
  // fires in the meantime because the window keeps handling events.
  poll.start();
  QElapsedTimer timer;
  timer.start();
  w->Toolbar()->click("apply");
  // Removed again so that later runs in this process are not slowed down.
  qunsetenv("TARVIK_UTILITY_SLOW_MS");
  EXPECT_LT(timer.elapsed(), 15000) << "Break did not end the run";
  EXPECT_FALSE(closed);
  // The closing line is missing because the utility was ended before it could write it.
  EXPECT_FALSE(LogText(w->txtLog()).contains("terminated")) << LogText(w->txtLog()).toStdString();
  EXPECT_FALSE(QFile::exists(File("slow.log")));
  EXPECT_EQ(w->Toolbar()->buttonTag("break"), "");
  EXPECT_TRUE(w->Toolbar()->buttonEnabled("apply"));
  // With the run over, the same call that was refused above goes through.
  EXPECT_TRUE(w->close());
}

TEST_F(UtilityWindows, ImportScopeRuleBuilderAndReader) {
  auto w = Open<frmImport>();
  EXPECT_EQ(w->windowTitle(), "Import");
  EXPECT_EQ(w->cboScope()->text(), "User");
  EXPECT_FALSE(w->txtFromUser()->isReadOnly());
  EXPECT_TRUE(w->txtTables()->isReadOnly());
  EXPECT_EQ(w->cboStatistics()->text(), "ALWAYS");
  EXPECT_EQ(w->tabObject()->caption(2), "  Log  ");
  w->txtFromUser()->setText("SCOTT");
  w->cboScope()->setText("Full");
  EXPECT_TRUE(w->txtFromUser()->isReadOnly());
  // The scope locks the field but keeps its text, so a change of scope and back loses nothing.
  EXPECT_EQ(w->txtFromUser()->text(), "SCOTT");
  w->cboScope()->setText("Tablespace");
  EXPECT_EQ(boxes_.last().prompt, core::PadBoxText("개발중..."));
  EXPECT_TRUE(w->txtFromUser()->isReadOnly());

  w->cboScope()->setText("Table");
  w->txtDumpFile()->setText(File("x.dmp"));
  w->txtToUser()->setText("HR");
  w->txtTables()->setText("EMP,DEPT");
  w->chkDestroy()->setValue(1);
  nextFile_ = File("copy.imp");
  w->Toolbar()->click("save");
  // The statistics box still shows ALWAYS, its start value, and therefore writes no line.
  EXPECT_EQ(ReadFile(File("copy.imp")), "USERID=SCOTT/@ORCL\r\nFILE=\"" + File("x.dmp") +
                                            "\"\r\nFROMUSER=SCOTT\r\nTOUSER=HR\r\nTABLES=(EMP,DEPT)\r\nDESTROY=Y \r\n"
                                            "LOG=\"" + File("x.log") + "\"");

  auto r = Open<frmImport>();
  // Set before the file is read, to show that the reader changes just the boxes whose keys it
  // finds. nextFile_ still names copy.imp.
  r->chkCommit()->setValue(1);
  // Drops the notice that the Tablespace scope raised in the first window.
  boxes_.clear();
  r->Toolbar()->click("open");
  EXPECT_EQ(boxes_.count(), 0);
  EXPECT_EQ(r->cboScope()->text(), "Table");
  EXPECT_EQ(r->txtTables()->text(), "EMP,DEPT");
  EXPECT_EQ(r->txtToUser()->text(), "HR");
  EXPECT_EQ(r->chkDestroy()->value(), 1);
  EXPECT_EQ(r->chkCommit()->value(), 1) << "a key the file lacks leaves its box";

  // An export file read here: a notice per export-only key, the rest taken.
  QFile f(File("e.exp"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The tokenizer accepts () as an empty value, but this reader does not take an empty table list.
  // The item stands last so that stopping there does not cost the items before it.
  f.write("USERID=SCOTT/TIGER@ORCL\r\nFILE=\"/d/e.dmp\"\r\nOWNER=SCOTT\r\nTRIGGERS=N \r\nROWS=N \r\nTABLES=()");
  f.close();
  nextFile_ = File("e.exp");
  boxes_.clear();
  r->Toolbar()->click("open");
  ASSERT_EQ(boxes_.count(), 3);
  EXPECT_EQ(boxes_.calls()[0].prompt, core::PadBoxText("[OWNER]은(는) 기능이 구현되지 않은 Parameter 입니다!"));
  EXPECT_EQ(boxes_.calls()[1].prompt, core::PadBoxText("[TRIGGERS]은(는) 기능이 구현되지 않은 Parameter 입니다!"));
  EXPECT_EQ(boxes_.calls()[2].prompt, core::PadBoxText("[TABLES] Value에 문제가 있습니다!"));
  // The values read before the bad one stay in the window; a failed read is not undone.
  EXPECT_EQ(r->txtDumpFile()->text(), "/d/e.dmp");
  EXPECT_EQ(r->chkRows()->value(), 0);
}

TEST_F(UtilityWindows, RefusedBuildsStartNothing) {
  auto w = Open<frmImport>();
  w->Toolbar()->click("apply");
  EXPECT_EQ(boxes_.last().prompt, core::PadBoxText("Dump File Name을 입력하세요!"));
  EXPECT_EQ(LogText(w->txtLog()), "");
  // A run would have switched to the log tab, so staying on the first one shows that the refusal
  // came before the start.
  EXPECT_EQ(w->tabObject()->selectedKey(), "general");
  EXPECT_TRUE(w->Toolbar()->buttonEnabled("apply"));
  auto e = Open<frmExport>();
  e->txtDumpFile()->setText(File("a.dmp"));
  // The User scope is the default and no owner is checked, so the build is refused although the
  // dump file is named.
  e->Toolbar()->click("apply");
  EXPECT_EQ(boxes_.last().prompt, core::PadBoxText("선택된 User가 없습니다!"));
  // The parameter file holds the password during a run, so a refused build must not leave one
  // behind.
  EXPECT_FALSE(QFile::exists(File("a.exp")));
}

}  // namespace
}  // namespace tarvik::exportimport

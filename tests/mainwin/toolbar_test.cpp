// The main toolbar: its buttons, the command relay, the transaction
// questions, and the remembered-logon and recent-file drop-downs.
#include <QFile>
#include <QMdiArea>

#include "core/localstore.h"
#include "core/mainhooks.h"
#include "platform/ado/connection.h"
#include "platform/ui/controls.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/twips.h"
#include "stand_in_windows.h"

using namespace tarvik;
using namespace tarvik::mainwin;

namespace tarvik::test {
namespace {

using ui::Twips::toPixels;
using ToolbarTest = StandInTest;

TEST_F(ToolbarTest, EightButtonsWithTheirKeysTooltipsPicturesAndDropDowns) {
  window = std::make_unique<frmOracle>();
  const struct {
    const char* key;
    const char* toolTip;
    bool dropDown;
  } expected[] = {{"logon", "Logon", true},  {"new", "New", false},          {"open", "Open", true},
                  {"save", "Save", false},   {"execute", "Execute (F5)", false}, {"break", "Break", false},
                  {"commit", "Commit", false}, {"rollback", "Rollback", false}};
  ui::Toolbar* bar = window->toolbar();
  QStringList order;
  for (QAction* a : bar->actions()) order << a->objectName();
  ASSERT_EQ(order, QStringList({"logon", "new", "open", "save", "execute", "break", "commit", "rollback"}));
  for (const auto& b : expected) {
    SCOPED_TRACE(b.key);
    EXPECT_EQ(bar->buttonToolTip(b.key), b.toolTip);
    EXPECT_EQ(bar->buttonImage(b.key), b.key);
    EXPECT_EQ(bar->action(b.key)->menu() != nullptr, b.dropDown);
  }
  EXPECT_EQ(bar->minimumSize(), toPixels(QSize(8100, 450)));
  EXPECT_EQ(bar->parentWidget(), window->coolBar());
}

TEST_F(ToolbarTest, RelayReachesOnlyAnActiveChildThatTakesCommands) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Register<StandInWorksheet>("frmSQLWindow");
  Register("frmTable");
  boxes.clear();

  // No child: nothing happens and nothing is shown, not even a question.
  for (const char* key : {"save", "execute", "break", "commit", "rollback"}) window->toolbar()->click(key);
  for (int item = 11; item <= 15; ++item) window->mnuSession_Click(item);
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_FALSE(window->CommandRelay("execute"));

  auto* sheet = qobject_cast<StandInWorksheet*>(editors::OpenEditorWindow("frmSQLWindow"));
  ASSERT_NE(sheet, nullptr);
  for (const char* key : {"save", "execute", "break"}) window->toolbar()->click(key);
  // The Session menu relays at once, without a question.
  for (int item = 11; item <= 15; ++item) window->mnuSession_Click(item);
  EXPECT_EQ(sheet->keys,
            QStringList({"save", "execute", "break", "execute", "break", "commit", "rollback", "trace"}));
  EXPECT_EQ(boxes.count(), 0);

  // An editor has no subToolbar: the relay passes it by, and the worksheet
  // behind it hears nothing either.
  ASSERT_NE(editors::OpenEditorWindow("frmTable"), nullptr);
  sheet->keys.clear();
  window->toolbar()->click("execute");
  window->mnuSession_Click(12);
  EXPECT_FALSE(window->CommandRelay("execute"));
  EXPECT_TRUE(sheet->keys.isEmpty());
  EXPECT_EQ(boxes.count(), 0);
}

TEST_F(ToolbarTest, CommitAndRollbackAskFirst) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Register<StandInWorksheet>("frmSQLWindow");
  auto* sheet = qobject_cast<StandInWorksheet*>(editors::OpenEditorWindow("frmSQLWindow"));
  ASSERT_NE(sheet, nullptr);
  const struct {
    const char* key;
    int answer;
    const char* question;
    QStringList relayed;
  } cases[] = {{"commit", ui::vbNo, "Commit current transaction?", {}},
               {"commit", ui::vbYes, "Commit current transaction?", {"commit"}},
               {"rollback", ui::vbNo, "Rollback current transaction?", {}},
               {"rollback", ui::vbYes, "Rollback current transaction?", {"rollback"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.answer == ui::vbYes ? " yes" : " no"));
    sheet->keys.clear();
    boxes.clear();
    boxes.answer(c.answer);
    window->toolbar()->click(c.key);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, c.question);
    EXPECT_EQ(boxes.last().title, "Transaction");
    EXPECT_EQ(boxes.last().icon(), ui::vbQuestion);
    EXPECT_EQ(boxes.last().buttons(), ui::vbYesNo);
    EXPECT_EQ(sheet->keys, c.relayed);
  }
}

TEST_F(ToolbarTest, NewAndOpenPopUpTheirSubmenusUnderTheButtons) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Register<StandInWorksheet>("frmSQLWindow", "SQL Window");
  QList<QMenu*> menus;
  QList<QPoint> places;
  frmOracle::menuPopup() = [&](QMenu* menu, const QPoint& at) {
    menus << menu;
    places << at;
    // The first item is chosen; the menu's own handler takes it.
    if (menu == window->mnuNew()->menu()) window->mnuNew()->item(1)->trigger();
  };
  window->toolbar()->click("new");
  window->toolbar()->click("open");
  ASSERT_EQ(menus.size(), 2);
  EXPECT_EQ(menus[0], window->mnuNew()->menu());
  EXPECT_EQ(menus[1], window->mnuOpen()->menu());
  EXPECT_EQ(places[0], window->coolBar()->mapToGlobal(QPoint(toPixels(810), toPixels(480))));
  EXPECT_EQ(places[1], window->coolBar()->mapToGlobal(QPoint(toPixels(1260), toPixels(480))));
  ASSERT_EQ(Created("frmSQLWindow").size(), 1);
  EXPECT_EQ(Created("frmSQLWindow")[0]->type, "SQL WINDOW");
}

TEST_F(ToolbarTest, WorksheetsSwitchButtonsAndSessionItemsThroughTheHooks) {
  window = std::make_unique<frmOracle>();
  const core::MainWindowHooks& hooks = core::mainWindowHooks();
  ASSERT_TRUE(hooks.EnableToolbarButton && hooks.EnableSessionItem);
  hooks.EnableToolbarButton("execute", false);
  hooks.EnableSessionItem(13, true);
  hooks.EnableToolbarButton("no such key", true);  // ignored
  hooks.EnableSessionItem(99, true);
  EXPECT_FALSE(window->toolbar()->buttonEnabled("execute"));
  EXPECT_TRUE(window->mnuSession()->item(13)->isEnabled());
  window.reset();
  EXPECT_FALSE(hooks.EnableToolbarButton || hooks.EnableSessionItem || hooks.FillLogonMenu ||
               hooks.FillRecentFiles);
}

TEST_F(ToolbarTest, RememberedLogonLogsOnAgainAndRebuildsTheBrowser) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  int dialogs = 0;
  frmOracle::logonDialog() = [&](QWidget*) { ++dialogs; };  // the user cancels
  EXPECT_EQ(DropDown("logon"), QStringList({"SCOTT@ORCL|TIGER"}));
  core::SaveLogon("HR", "HR", "ORCL");
  ASSERT_EQ(DropDown("logon").first(), "HR@ORCL|HR");

  // The browser is rebuilt: a node added to it by hand disappears.
  tree()->Add(nullptr, BrowserTree::Relation::Child, "marker", "marker", "D", "db");
  boxes.clear();
  Choose("logon", "HR@ORCL");
  EXPECT_EQ(core::CurrentUser, "HR");
  EXPECT_EQ(window->windowTitle(), "Tarvik (HR@ORCL)");
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_EQ(Find(KeyClass::Root, "marker"), nullptr);
  EXPECT_NE(Find(KeyClass::Root, Root()), nullptr);
}

TEST(RememberedLogonEntry, SplitsAtTheFirstAtSign) {
  const struct {
    const char* entry;
    const char* user;
    const char* dataSource;
  } cases[] = {{"SCOTT@ORCL", "SCOTT", "ORCL"},
               {"SCOTT@", "SCOTT", ""},
               {"SCOTT", "SCOTT", ""},
               {"SCOTT@ORCL@X", "SCOTT", "ORCL@X"},
               {"@ORCL", "", "ORCL"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    const auto [user, dataSource] = frmOracle::SplitLogonEntry(c.entry);
    EXPECT_EQ(user, c.user);
    EXPECT_EQ(dataSource, c.dataSource);
  }
}

TEST_F(ToolbarTest, RememberedLogonEndingWithTheAtSignAsksTheClientForNoAlias) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  int dialogs = 0;
  frmOracle::logonDialog() = [&](QWidget*) { ++dialogs; };
  core::SaveLogon("HR", "HR", "");
  ASSERT_TRUE(DropDown("logon").contains("HR@|HR"));
  boxes.clear();
  Choose("logon", "HR@");
  // The demo client knows no default database: the logon fails on the
  // empty alias, and the dialog follows.
  ASSERT_GE(boxes.count(), 1);
  EXPECT_TRUE(boxes.calls()[0].prompt.startsWith("ORA-12154")) << boxes.calls()[0].prompt.toStdString();
  EXPECT_EQ(dialogs, 1);
}

TEST_F(ToolbarTest, RememberedLogonWithAChangedPasswordShowsTheErrorThenTheDialog) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  core::SaveLogon("SCOTT", "OLDPASSWORD", "ORCL");
  ASSERT_EQ(DropDown("logon").first(), "SCOTT@ORCL|OLDPASSWORD");
  QStringList seen;
  frmOracle::logonDialog() = [&](QWidget*) {
    // The error box has been shown by the time the dialog opens.
    seen << QString::number(boxes.count());
  };
  tree()->Add(nullptr, BrowserTree::Relation::Child, "marker", "marker", "D", "db");
  boxes.clear();
  Choose("logon", "SCOTT@ORCL");
  ASSERT_EQ(seen, QStringList({"1"}));
  EXPECT_EQ(boxes.calls()[0].icon(), ui::vbCritical);
  EXPECT_TRUE(boxes.calls()[0].prompt.contains("ORA-01017")) << boxes.calls()[0].prompt.toStdString();
  EXPECT_FALSE(core::MainConnection && core::MainConnection->State() == ado::adStateOpen);
  // The browser was rebuilt all the same.
  EXPECT_EQ(Find(KeyClass::Root, "marker"), nullptr);
}

class RecentFilesTest : public StandInTest {
 protected:
  QString MakeFile(const QString& name) {
    const QString path = programFolder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("select 1 from dual;\n");
    return path;
  }
};

TEST_F(RecentFilesTest, OpensByTypeWithTheFullPathAndMovesTheFileToTheTop) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  RegisterFileWindows();
  const struct {
    const char* file;
    const char* type;
    const char* windowClass;
    const char* caption;
  } cases[] = {{"a.sql", "0", "frmSQLWindow", "SQL Window"},
               {"b.sql", "1", "frmSQLWindow", "SQL Window"},
               {"c.prc", "2", "frmProcedure", "Program"},
               {"d.txt", "7", "frmProcedure", "Program"}};
  for (const auto& c : cases) core::SaveRecentFile(MakeFile(c.file), c.type);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const QString path = programFolder.filePath(c.file);
    const qsizetype before = Created(c.windowClass).size();
    Choose("open", path);
    ASSERT_EQ(Created(c.windowClass).size(), before + 1);
    StandInWindow* opened = Created(c.windowClass).last();
    EXPECT_EQ(opened->windowTitle(), QString(c.caption) + " - " + path);
    EXPECT_EQ(opened->filePath, path);
    EXPECT_EQ(opened->fileType, QString(c.type).toInt());
    EXPECT_EQ(core::OpenFilePath, "");
    EXPECT_EQ(DropDown("open").first(), path + "|" + c.type);
  }
  EXPECT_EQ(DropDown("open").size(), 4);
}

TEST_F(RecentFilesTest, MissingFileShowsItsPathAndChangesNothing) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  RegisterFileWindows();
  const QString gone = programFolder.filePath("gone.sql");
  core::SaveRecentFile(gone, "0");
  core::SaveRecentFile(MakeFile("kept.sql"), "0");
  const QStringList list = DropDown("open");
  boxes.clear();
  Choose("open", gone);
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, gone + " 파일이 존재하지 않습니다!");
  EXPECT_EQ(boxes.last().title, "Tarvik");
  EXPECT_EQ(boxes.last().icon(), ui::vbExclamation);
  EXPECT_TRUE(Created().isEmpty());
  EXPECT_EQ(OpenChildren(), 0);
  EXPECT_EQ(DropDown("open"), list);
  EXPECT_EQ(core::OpenFilePath, "");
}

}  // namespace
}  // namespace tarvik::test

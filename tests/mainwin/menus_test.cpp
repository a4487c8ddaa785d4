// The main menus: their items, the windows they open and what they set
// before, the Open items, the DBA probes and flushes, Close All and the
// browser pane's item.
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>

#include "core/fonts.h"
#include "core/localstore.h"
#include "mainwin/single_windows.h"
#include "platform/ui/controls.h"
#include "stand_in_windows.h"

using namespace tarvik;
using namespace tarvik::mainwin;

namespace tarvik::test {
namespace {

using MenusTest = StandInTest;

const QString kUnderDevelopment = QString(6, ' ') + "개 발 중 . . ." + QString(20, ' ');

TEST_F(MenusTest, MenusAndTheStartStatesOfTheirItems) {
  window = std::make_unique<frmOracle>();
  QStringList titles;
  for (QAction* a : window->menuBar()->actions()) titles << a->text();
  EXPECT_EQ(titles, QStringList({" Object ", " Session ", " Tools ", " DBA Tools ", " Windows ", " Help "}));

  const struct {
    ui::MenuArray* menu;
    int index;
    const char* caption;
    bool visible;
    bool enabled;
  } items[] = {{window->mnuObject(), 23, "Save All", false, true},
               {window->mnuNew(), 4, "Program Window", false, false},
               {window->mnuNewObject(), 23, "Package body", true, true},
               {window->mnuSession(), 2, "Disconnect", false, true},
               {window->mnuSession(), 11, "Execute", false, false},
               {window->mnuSession(), 12, "Break", true, false},
               {window->mnuSession(), 15, "SQL Trace", true, false},
               {window->mnuTools(), 2, "TKProf", false, false},
               {window->mnuTools(), 4, "Improt", true, true},
               {window->mnuDBA(), 22, "", false, true},
               {window->mnuWindows(), 2, "Tile Vertica", true, true},
               {window->mnuHelp(), 7, "About...", true, true}};
  for (const auto& i : items) {
    SCOPED_TRACE(i.caption);
    EXPECT_EQ(i.menu->item(i.index)->text(), i.caption);
    EXPECT_EQ(i.menu->item(i.index)->isVisible(), i.visible);
    // A hidden item cannot be enabled on this platform.
    EXPECT_EQ(i.menu->item(i.index)->isEnabled(), i.visible && i.enabled);
  }
  EXPECT_EQ(window->mnuSession()->item(11)->shortcut(), QKeySequence(Qt::Key_F5));
  EXPECT_TRUE(window->mnuObject()->checked(41));
  // Items in index order, the submenus under their items.
  QStringList newItems;
  for (QAction* a : window->mnuNew()->menu()->actions()) newItems << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(newItems, QStringList({"SQL Window", "SQL Window (OO4O)", "Pivot Window", "Program Window",
                                   "Debuger Window", "Explain Plan Window", "-", "User Objects",
                                   "System Objects"}));
  EXPECT_EQ(window->mnuObject()->item(12)->menu(), window->mnuOpen()->menu());
  EXPECT_EQ(window->mnuNewSub()->item(2)->menu(), window->mnuNewSystem()->menu());
  // The settings dialog reaches the browser tree.
  EXPECT_EQ(core::BrowserFontTarget, window->tvwObject());
}

TEST_F(MenusTest, NewItemsFillTheRequestAndOpenNewInstances) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Register<StandInWorksheet>("frmSQLWindow");
  Register("frmPLSQLDebuger");
  Register("frmProcedure");
  Register("frmUser");
  window->Request().RequestName = "LEFT OVER";
  window->mnuNew_Click(1);
  window->mnuNew_Click(1);
  window->mnuNew_Click(5);
  window->mnuNewObject_Click(23);
  window->mnuNewSystem_Click(1);
  const struct {
    const char* windowClass;
    int count;
    const char* type;
  } expected[] = {{"frmSQLWindow", 2, "SQL WINDOW"},
                  {"frmPLSQLDebuger", 1, "DEBUGER WINDOW"},
                  {"frmProcedure", 1, "PACKAGE BODY"},
                  {"frmUser", 1, "USER"}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.windowClass);
    ASSERT_EQ(Created(e.windowClass).size(), e.count);
    const StandInWindow* w = Created(e.windowClass).last();
    EXPECT_EQ(w->type, e.type);
    EXPECT_EQ(w->mode, "new");
    EXPECT_EQ(w->database, Root());
    EXPECT_EQ(w->owner, "SCOTT");
  }
  // A new object has no name.
  EXPECT_EQ(Created("frmProcedure")[0]->name, "");
  EXPECT_EQ(OpenChildren(), 5);

  // Windows nobody provides yet: the under-development box and nothing else.
  Unregister("frmSQLWindowOO4O");
  Unregister("frmFindObject");
  boxes.clear();
  window->mnuNew_Click(2);    // SQL Window (OO4O)
  window->mnuTools_Click(11);  // Find Objects
  for (int item : {33, 34, 37, 38, 40, 44}) window->mnuNewObject_Click(item);
  ASSERT_EQ(boxes.count(), 8);
  for (const auto& box : boxes.calls()) EXPECT_EQ(box.prompt, kUnderDevelopment);
  EXPECT_EQ(OpenChildren(), 5);
}

TEST_F(MenusTest, SingleWindowsOpenOnceAndThePrivilegeListsLeaveTheFocus) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Register("frmFindObject");
  Register("frmDBInformation");
  Register("frmSessionRole");
  Register<StandInWorksheet>("frmSQLWindow");
  window->mnuTools_Click(11);
  window->mnuNew_Click(1);
  window->mnuTools_Click(11);
  ASSERT_EQ(Created("frmFindObject").size(), 1);
  EXPECT_EQ(ActiveChild(), Created("frmFindObject")[0]);
  EXPECT_EQ(FindSingleWindow("frmFindObject"), Created("frmFindObject")[0]);

  // The role list opens without taking the focus from the worksheet.
  window->mnuNew_Click(1);
  QWidget* sheet = ActiveChild();
  window->mnuPrivilege_Click(1);
  window->mnuPrivilege_Click(1);
  ASSERT_EQ(Created("frmSessionRole").size(), 1);
  EXPECT_TRUE(Created("frmSessionRole")[0]->isVisible());
  EXPECT_EQ(ActiveChild(), sheet);

  // DB Information is for the main database.
  window->Request().RequestDatabase = "REMOTE";
  window->mnuDBA_Click(41);
  ASSERT_EQ(Created("frmDBInformation").size(), 1);
  EXPECT_EQ(Created("frmDBInformation")[0]->database, Root());

  // Once closed, the next click opens a new one.
  Created("frmFindObject")[0]->parentWidget()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  window->mnuTools_Click(11);
  EXPECT_EQ(Created("frmFindObject").size(), 1);
  EXPECT_NE(FindSingleWindow("frmFindObject"), nullptr);
}

TEST_F(MenusTest, CloseAndCloseAll) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Register<StandInWorksheet>("frmSQLWindow");
  boxes.clear();
  window->mnuObject_Click(31);  // nothing open: nothing happens
  window->mnuObject_Click(32);
  EXPECT_EQ(boxes.count(), 0);

  for (int i = 0; i < 3; ++i) window->mnuNew_Click(1);
  window->mnuObject_Click(31);
  EXPECT_EQ(OpenChildren(), 2);
  window->mnuNew_Click(1);
  window->mnuObject_Click(32);
  EXPECT_EQ(OpenChildren(), 0);

  // A child that refuses to close is asked once; the others still close.
  for (int i = 0; i < 3; ++i) window->mnuNew_Click(1);
  Created().last()->refuseClose = true;
  window->mnuObject_Click(32);
  EXPECT_EQ(OpenChildren(), 1);
  Created().last()->refuseClose = false;

  // Exit goes through the main window's closing, which asks first.
  boxes.clear();
  boxes.answer(ui::vbNo);
  window->mnuObject_Click(99);
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, "Exit Tarvik, are you sure?      ");
  EXPECT_TRUE(window->isVisible());
}

TEST_F(MenusTest, ObjectBrowserItemFollowsThePane) {
  window = std::make_unique<frmOracle>();
  window->show();
  QWidget* pane = window->picObject();
  window->mnuObject_Click(41);
  EXPECT_TRUE(pane->isHidden());
  EXPECT_FALSE(window->mnuObject()->checked(41));
  window->mnuObject_Click(41);
  EXPECT_FALSE(pane->isHidden());
  EXPECT_TRUE(window->mnuObject()->checked(41));
  // The pane's own close button clears the mark; one click shows it again.
  window->SetBrowserPaneWidth(3000);
  window->cmdObjectClose_Click();
  EXPECT_FALSE(window->mnuObject()->checked(41));
  window->mnuObject()->item(41)->trigger();  // as the user clicks it
  EXPECT_FALSE(pane->isHidden());
  EXPECT_TRUE(window->mnuObject()->checked(41));
  EXPECT_EQ(window->BrowserPaneWidth(), 3000);
}

TEST_F(MenusTest, OpenItemsAskForAFileAndRecordIt) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  RegisterFileWindows();
  const QString script = programFolder.filePath("report.sql");
  const QString unit = programFolder.filePath("calc.prc");
  for (const QString& path : {script, unit}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }

  // Cancelled: nothing opens, nothing is recorded.
  QStringList filters;
  ui::setFileDialogHandler([&](const ui::FileDialogCall& call) {
    filters << call.filter;
    return QString();
  });
  for (int item = 0; item <= 2; ++item) window->mnuOpen_Click(item);
  EXPECT_TRUE(Created().isEmpty());
  EXPECT_TRUE(window->toolbar()->action("open")->menu()->actions().isEmpty());
  ASSERT_EQ(filters.size(), 3);
  EXPECT_EQ(filters[0], "SQL Script (*.sql)|*.sql|All Files (*.*)|*.*");
  EXPECT_EQ(filters[1], filters[0]);
  EXPECT_TRUE(filters[2].startsWith("All Program units (*.fnc, *.prc, *.pck, *.bdy, *.tyb, *.tpb, *.trg)|"));
  EXPECT_TRUE(filters[2].endsWith("|Triggers (*.trg)|*.trg|All Files (*.*)|*.*"));

  const struct {
    int item;
    const QString& path;
    const char* windowClass;
    const char* caption;
  } cases[] = {{0, script, "frmSQLWindow", "SQL Window - report.sql"},
               {0, script, "frmSQLWindow", "SQL Window - report.sql"},
               {1, script, "frmSQLWindow", "SQL Window - report.sql"},
               {2, unit, "frmProcedure", "Program - calc.prc"}};
  int opened = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    ui::setFileDialogHandler([&](const ui::FileDialogCall&) { return c.path; });
    window->Request().RequestName = "EMP";
    window->mnuOpen_Click(c.item);
    ASSERT_EQ(Created().size(), ++opened);
    const StandInWindow* w = Created().last();
    EXPECT_EQ(w->windowClass, c.windowClass);
    EXPECT_EQ(w->windowTitle(), c.caption);
    EXPECT_EQ(w->filePath, c.path);
    EXPECT_EQ(w->fileType, c.item);
    EXPECT_EQ(w->name, "");
    EXPECT_EQ(window->toolbar()->action("open")->menu()->actions().first()->text(), c.path);
  }
  // One entry per file, with the type it was opened with last.
  EXPECT_EQ(DropDown("open"), QStringList({unit + "|2", script + "|1"}));
}

TEST_F(MenusTest, SessionsNeedReadAccessToTheSessionView) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Register("frmSessions");
  boxes.clear();
  window->mnuDBA_Click(1);
  if (Created().isEmpty()) {
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, "Session정보 사용권한이 없습니다!");
    EXPECT_EQ(boxes.last().title, "권한확인");
    EXPECT_EQ(boxes.last().icon(), ui::vbExclamation);
  } else {
    ADD_FAILURE() << "SCOTT can read V$SESSION";
  }

  window.reset();
  core::Disconnect();
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  boxes.clear();
  window->mnuDBA_Click(1);
  EXPECT_EQ(boxes.count(), 0);
  ASSERT_EQ(Created("frmSessions").size(), 1);
  EXPECT_EQ(ActiveChild(), Created("frmSessions")[0]);
}

TEST_F(MenusTest, AlterSystemChecksThePrivilegeAsksAndFlushes) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  boxes.clear();
  window->mnuAlterSystem_Click(1);
  ASSERT_EQ(boxes.count(), 1);  // the probe's notice only
  EXPECT_EQ(boxes.last().prompt, "ALTER SYSTEM 권한이 없습니다 !" + QString(10, ' '));

  window.reset();
  core::Disconnect();
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  const struct {
    int item;
    int answer;
    const char* question;
    bool done;
  } cases[] = {{1, ui::vbNo, "Clear all data from the shared pool in the system global area (SGA).", false},
               {1, ui::vbYes, "Clear all data from the shared pool in the system global area (SGA).", true},
               {2, ui::vbYes, "Clear all data from the buffer cache in the system global area (SGA).", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    boxes.clear();
    boxes.answer(c.answer);
    window->mnuAlterSystem_Click(c.item);
    ASSERT_EQ(boxes.count(), c.done ? 2 : 1);
    EXPECT_EQ(boxes.calls()[0].prompt, QString(c.question) + "     \r\nAre you sure?");
    EXPECT_EQ(boxes.calls()[0].title, "Tarvik");
    EXPECT_EQ(boxes.calls()[0].icon(), ui::vbQuestion);
    EXPECT_EQ(boxes.calls()[0].buttons(), ui::vbYesNo);
    if (c.done) {
      EXPECT_EQ(boxes.last().title, "작업완료");
      EXPECT_TRUE(boxes.last().prompt.contains("Complete!"));
    }
  }
}

TEST_F(MenusTest, ConnectCancelledStillRebuildsTheBrowser) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  int dialogs = 0;
  frmOracle::logonDialog() = [&](QWidget*) { ++dialogs; };
  tree()->Add(nullptr, BrowserTree::Relation::Child, "marker", "marker", "D", "db");
  window->mnuSession_Click(1);
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(Find(KeyClass::Root, "marker"), nullptr);
  EXPECT_NE(Find(KeyClass::Root, Root()), nullptr);
  EXPECT_EQ(core::CurrentUser, "SCOTT");
  // The toolbar's logon button does the same.
  tree()->Add(nullptr, BrowserTree::Relation::Child, "marker", "marker", "D", "db");
  window->toolbar()->click("logon");
  EXPECT_EQ(dialogs, 2);
  EXPECT_EQ(Find(KeyClass::Root, "marker"), nullptr);
}

TEST_F(MenusTest, TilesAndCascades) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Register("frmTable");
  for (int i = 0; i < 2; ++i) editors::OpenEditorWindow("frmTable");
  const QList<QMdiSubWindow*> subs = window->mdiArea()->subWindowList();
  ASSERT_EQ(subs.size(), 2);
  const QRect area = window->mdiArea()->viewport()->rect();
  window->mnuWindows_Click(1);  // one above the other
  EXPECT_EQ(subs[0]->geometry(), QRect(0, 0, area.width(), area.height() / 2));
  EXPECT_EQ(subs[1]->geometry().top(), area.height() / 2);
  window->mnuWindows_Click(2);  // side by side
  EXPECT_EQ(subs[0]->geometry(), QRect(0, 0, area.width() / 2, area.height()));
  EXPECT_EQ(subs[1]->geometry().left(), area.width() / 2);
  window->mnuWindows_Click(0);
  EXPECT_NE(subs[0]->geometry().topLeft(), subs[1]->geometry().topLeft());
  // The Windows menu lists the open children.
  emit window->mnuMenu(4)->aboutToShow();
  QStringList listed;
  for (QAction* a : window->mnuMenu(4)->actions())
    if (a->text().endsWith("frmTable")) listed << a->text();
  EXPECT_EQ(listed, QStringList({"&1 frmTable", "&2 frmTable"}));
}

}  // namespace
}  // namespace tarvik::test

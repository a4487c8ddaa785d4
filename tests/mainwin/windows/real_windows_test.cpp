// The toolbar and the menus with the real worksheet and program windows:
// files reach the window that loads them, and the relay reaches the
// worksheet's own command method.
#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include "../main_window_fixture.h"
#include "core/dialogs/dialog_support.h"
#include "core/frmsetting.h"
#include "core/localstore.h"
#include "editors/program/frm_procedure.h"
#include "platform/ui/common_dialog.h"
#include "platform/ui/controls.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/rich_text.h"
#include "worksheets/frm_sql_window.h"

using namespace tarvik;
using namespace tarvik::mainwin;

namespace tarvik::test {
namespace {

class RealWindowsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    worksheets::RegisterWorksheetWindows();
    editors::RegisterProgramWindows();
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    ui::setFileDialogHandler({});
  }
  QString MakeFile(const QString& name, const QByteArray& text) {
    const QString path = programFolder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
  }
};

TEST_F(RealWindowsTest, FilesOpenIntoTheWindowsThatLoadThem) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  const QString script = MakeFile("emp.sql", "select ename from emp");
  const QString unit = MakeFile("ping.prc", "create or replace procedure ping is begin null; end;");
  core::SaveRecentFile(script, "0");

  Choose("open", script);
  auto* sheet = qobject_cast<worksheets::frmSQLWindow*>(ActiveChild());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->windowTitle(), "SQL Window - " + script);
  sheet->Form_Activate();
  EXPECT_EQ(sheet->txtSQL()->text(), "select ename from emp");

  ui::setFileDialogHandler([&](const ui::FileDialogCall&) { return unit; });
  window->mnuOpen_Click(2);
  auto* program = qobject_cast<editors::frmProcedure*>(ActiveChild());
  ASSERT_NE(program, nullptr);
  EXPECT_TRUE(program->windowTitle().endsWith(" - ping.prc")) << program->windowTitle().toStdString();
  EXPECT_EQ(program->FileType(), 2);
  EXPECT_EQ(program->ObjectName(), "");
  program->ActivateEditorForm();
  EXPECT_EQ(program->txtSource->text(), "create or replace procedure ping is begin null; end;");
  EXPECT_EQ(core::OpenFilePath, "");
  EXPECT_EQ(core::OpenFileType, 0);
  EXPECT_EQ(DropDown("open"), QStringList({unit + "|2", script + "|0"}));
}

// Child windows open at the size their load gives, converted from twips,
// with the icon of their tool or object kind; the main window's worksheet
// commands wait for a worksheet, like their menu items.
TEST_F(RealWindowsTest, ChildWindowsOpenAtTheirSizeWithTheirIcons) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  const std::pair<const char*, int> commands[] = {{"break", 12}, {"commit", 13}, {"rollback", 14}};
  EXPECT_FALSE(window->toolbar()->action("execute")->isEnabled());
  for (const auto& [key, item] : commands) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(window->toolbar()->action(key)->isEnabled());
    EXPECT_FALSE(window->mnuSession()->item(item)->isEnabled());
  }

  window->mnuNew_Click(1);
  auto* sheet = qobject_cast<worksheets::frmSQLWindow*>(ActiveChild());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->size(), ui::Twips::toPixels(QSize(7500, 6180)));
  EXPECT_EQ(sheet->parentWidget()->windowIcon().cacheKey(), ui::ToolbarImages().get("sql").cacheKey());
  sheet->Form_Activate();
  EXPECT_TRUE(window->toolbar()->action("execute")->isEnabled());
  for (const auto& [key, item] : commands) {
    SCOPED_TRACE(key);
    EXPECT_EQ(window->toolbar()->action(key)->isEnabled(), window->mnuSession()->item(item)->isEnabled());
  }

  ui::setFileDialogHandler([&](const ui::FileDialogCall&) {
    return MakeFile("ping.prc", "create or replace procedure ping is begin null; end;");
  });
  window->mnuOpen_Click(2);
  auto* program = qobject_cast<editors::frmProcedure*>(ActiveChild());
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(program->size(), ui::Twips::toPixels(QSize(7500, 6180)));
  EXPECT_FALSE(program->parentWidget()->windowIcon().isNull());
}

// Only the browser's font chosen in the settings: an open worksheet's text
// and grid keep their fonts, the tree takes the new one.
TEST_F(RealWindowsTest, ABrowserOnlyFontChangeLeavesTheWorksheetsFonts) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  window->mnuNew_Click(1);
  auto* sheet = qobject_cast<worksheets::frmSQLWindow*>(ActiveChild());
  ASSERT_NE(sheet, nullptr);
  sheet->Form_Activate();
  const QFont text = sheet->txtSQL()->font();
  const QFont grid = sheet->fg()->font();

  ui::setFontDialogHandler([](const QFont&) -> std::optional<QFont> { return QFont("DejaVu Serif", 15); });
  NextModal modal([](QWidget* w) {
    auto* dialog = qobject_cast<core::frmSetting*>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->cmdFontObject->click();
    dialog->cmdOK->click();
  });
  window->mnuHelp_Click(5);
  ui::setFontDialogHandler({});
  ASSERT_TRUE(modal.fired());
  sheet->Form_Activate();
  EXPECT_EQ(sheet->txtSQL()->font(), text);
  EXPECT_EQ(sheet->fg()->font(), grid);
  EXPECT_EQ(window->tvwObject()->font().pointSize(), 15);
}

TEST_F(RealWindowsTest, ToolbarAndSessionMenuDriveTheWorksheet) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  window->mnuNew_Click(1);
  auto* sheet = qobject_cast<worksheets::frmSQLWindow*>(ActiveChild());
  ASSERT_NE(sheet, nullptr);
  sheet->Form_Activate();
  sheet->txtSQL()->setText("select ename from emp where deptno = 10");
  window->toolbar()->click("execute");
  ASSERT_FALSE(sheet->fg()->isHidden()) << sheet->statusText().toStdString();
  EXPECT_EQ(sheet->fg()->rows(), 4) << sheet->statusText().toStdString();

  // SQL Trace runs the statement of the worksheet's own trace button, which
  // the menu does not press.
  boxes.clear();
  window->mnuSession_Click(15);
  EXPECT_EQ(sheet->Toolbar()->buttonValue("trace"), 0);
  EXPECT_EQ(boxes.count(), 0);

  // Rollback answered Yes undoes the worksheet's own insert.
  sheet->txtSQL()->setText("insert into dept values (99, 'TEMP', 'NOWHERE')");
  window->toolbar()->click("execute");
  boxes.clear();
  boxes.answer(ui::vbYes);
  window->toolbar()->click("rollback");
  ASSERT_GE(boxes.count(), 1);
  EXPECT_EQ(boxes.calls()[0].prompt, "Rollback current transaction?");
  sheet->txtSQL()->setText("select count(*) from dept where deptno = 99");
  window->toolbar()->click("execute");
  ASSERT_EQ(sheet->fg()->rows(), 2) << sheet->statusText().toStdString();
  EXPECT_EQ(sheet->fg()->textMatrix(1, 3), "0");
}

}  // namespace
}  // namespace tarvik::test

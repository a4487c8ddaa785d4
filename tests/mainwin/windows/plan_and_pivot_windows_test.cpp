// The New menu's "Pivot Window" and "Explain Plan Window" open the real
// windows, the toolbar's Execute reaches them, and the pivot window drives
// the main window's commands as it is activated and left.
#include <QMdiArea>

#include "../main_window_fixture.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/rich_text.h"
#include "worksheets/frm_explain_plan.h"
#include "worksheets/frm_pivot_window.h"
#include "worksheets/frm_sql_window.h"
#include "worksheets/frm_sql_window_oo4o.h"

namespace tarvik::test {
namespace {

class PlanAndPivotWindowsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    worksheets::RegisterWorksheetWindows();
    worksheets::RegisterPivotWindow();
    worksheets::RegisterExplainPlanWindow();
  }
  bool Enabled(const char* key) const { return window->toolbar()->action(key)->isEnabled(); }
  // The main window's commands as "execute break commit rollback | Session
  // items 12 to 15", 1 for enabled (item 11, Execute, is a hidden item).
  std::string Commands() const {
    std::string text;
    for (const char* key : {"execute", "break", "commit", "rollback"}) text += Enabled(key) ? '1' : '0';
    text += '|';
    for (int item = 12; item <= 15; ++item) text += window->mnuSession()->item(item)->isEnabled() ? '1' : '0';
    return text;
  }
  // Makes the child active as a click on its frame does.
  void Activate(QWidget* child) {
    window->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(child->parentWidget()));
  }
};

TEST_F(PlanAndPivotWindowsTest, TheNewMenuOpensThemAndExecuteReachesThem) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));

  window->mnuNew_Click(6);
  auto* plan = qobject_cast<worksheets::frmExplainPlan*>(ActiveChild());
  ASSERT_NE(plan, nullptr);
  EXPECT_EQ(plan->windowTitle(), "Explain Plan Windows");
  plan->txtSQL()->setText("SELECT * FROM EMP");
  window->Toolbar_ButtonClick("execute");
  EXPECT_EQ(plan->fg()->textMatrix(2, 1), "TABLE ACCESS FULL");

  window->mnuNew_Click(3);
  auto* pivot = qobject_cast<worksheets::frmPivotWindow*>(ActiveChild());
  ASSERT_NE(pivot, nullptr);
  EXPECT_EQ(pivot->windowTitle(), "Pivot Window");
  pivot->Form_Activate();
  EXPECT_TRUE(Enabled("execute"));
  EXPECT_FALSE(Enabled("break"));
  pivot->txtSQL()->setText("SELECT DEPTNO, SAL FROM EMP");
  window->Toolbar_ButtonClick("execute");
  EXPECT_EQ(pivot->Fields().FieldCount(), 2);

  // a worksheet activated in its place keeps the commands it set
  window->mnuNew_Click(1);
  auto* sheet = qobject_cast<worksheets::frmSQLWindow*>(ActiveChild());
  ASSERT_NE(sheet, nullptr);
  sheet->Form_Activate();
  pivot->Form_Deactivate();
  EXPECT_TRUE(Enabled("execute"));

  // the pivot closed as the last window leaves them off
  qobject_cast<QMdiSubWindow*>(sheet->parentWidget())->close();
  qobject_cast<QMdiSubWindow*>(plan->parentWidget())->close();
  window->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(pivot->parentWidget()));
  pivot->Form_Activate();
  ASSERT_TRUE(Enabled("execute"));
  qobject_cast<QMdiSubWindow*>(pivot->parentWidget())->close();
  for (const char* key : {"execute", "break", "commit", "rollback"}) EXPECT_FALSE(Enabled(key)) << key;
  EXPECT_EQ(boxes.count(), 0);
}

// The main window's Execute, Break, Commit, Rollback and SQL Trace follow
// the active worksheet's own buttons, whichever window was active before.
TEST_F(PlanAndPivotWindowsTest, TheMainCommandsFollowTheActiveWindow) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  const std::string off = "0000|0000";
  const std::string idle = "1000|0001";     // execute and trace, nothing to commit
  const std::string pending = "1011|0111";  // work to commit or roll back
  EXPECT_EQ(Commands(), off);

  // A new OO4O worksheet offers Execute before its first run.
  window->mnuNew_Click(2);
  auto* oo4o = qobject_cast<worksheets::frmSQLWindowOO4O*>(ActiveChild());
  ASSERT_NE(oo4o, nullptr);
  EXPECT_EQ(Commands(), idle);
  oo4o->txtSQL()->setText("insert into dept values (70, 'QA', 'TARTU')");
  window->toolbar()->click("execute");
  EXPECT_EQ(Commands(), pending) << oo4o->statusText().toStdString();
  // Its own rollback takes the main window's Commit and Rollback with it.
  oo4o->Toolbar()->click("rollback");
  EXPECT_FALSE(oo4o->Toolbar()->buttonEnabled("commit"));
  EXPECT_EQ(Commands(), idle);
  oo4o->txtSQL()->setText("insert into dept values (70, 'QA', 'TARTU')");
  window->toolbar()->click("execute");
  EXPECT_EQ(Commands(), pending);

  // The pivot offers Execute only; a SQL worksheet opened or activated after
  // it shows its own state, the pivot's deactivation coming after.
  window->mnuNew_Click(3);
  auto* pivot = qobject_cast<worksheets::frmPivotWindow*>(ActiveChild());
  ASSERT_NE(pivot, nullptr);
  EXPECT_EQ(Commands(), "1000|0000");
  window->mnuNew_Click(1);
  auto* sheet = qobject_cast<worksheets::frmSQLWindow*>(ActiveChild());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(Commands(), idle);
  Activate(pivot);
  EXPECT_EQ(Commands(), "1000|0000");
  Activate(oo4o);
  EXPECT_EQ(Commands(), pending);
  Activate(pivot);
  Activate(sheet);
  EXPECT_EQ(Commands(), idle);

  // A window that sets none of them (the explain plan) finds them all off;
  // closing a window that is not active leaves the active one's state.
  window->mnuNew_Click(6);
  EXPECT_NE(qobject_cast<worksheets::frmExplainPlan*>(ActiveChild()), nullptr);
  EXPECT_EQ(Commands(), off);
  Activate(oo4o);
  EXPECT_EQ(Commands(), pending);
  qobject_cast<QMdiSubWindow*>(pivot->parentWidget())->close();
  EXPECT_EQ(Commands(), pending);
  window->mnuObject_Click(32);  // Close All
  EXPECT_EQ(Commands(), off);
  EXPECT_EQ(boxes.count(), 0);
}

}  // namespace
}  // namespace tarvik::test

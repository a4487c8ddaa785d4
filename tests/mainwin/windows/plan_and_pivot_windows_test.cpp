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

}  // namespace
}  // namespace tarvik::test

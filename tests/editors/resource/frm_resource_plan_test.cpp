// The resource plan editor on a fresh demo database: the demo plan loaded
// with its 25 directive columns and its groups, a new plan created with its
// directives, an existing one changed row by row, and bad input refused.
#include <QApplication>
#include <QFocusEvent>

#include "editors/editor_window_fixture.h"
#include "editors/framework/object_grants.h"
#include "editors/resource/frm_consumer_group.h"
#include "editors/resource/frm_resource_plan.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/list_view.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/tab_strip.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

// The helpers follow one pattern: type through the grid's handlers, click the toolbar, then
// compare the window's rows with the rows on the server. Directive columns are addressed by the
// kDir constants, and their numbers appear in the expected strings.
class ResourcePlanEditorTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    RegisterResourceWindows();
    ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  }
  // Reports a window that did not open but still returns null, so a test asserts on the pointer
  // before using it.
  frmResourcePlan* Open(const QString& mode, const QString& name) {
    auto* w = OpenEditor<frmResourcePlan>("RESOURCE PLAN", mode, "SYS", name);
    EXPECT_NE(w, nullptr);
    return w;
  }
  static QString Fields(const frmResourcePlan* w) {
    return QStringList{w->txtOwner->text(),         w->txtName->text(),          w->txtCPUMethod->text(),
                       w->txtActiveSession->text(), w->txtParallelLimit->text(), w->txtQueueing->text(),
                       w->txtComment->text(),       w->txtStatus->text(),        w->txtMandatory->text()}
        .join('|');
  }
  // The visible directive rows: group and the cells that are not empty,
  // by column, sorted by group.
  static QString Directives(const frmResourcePlan* w) {
    // A cell is printed as column=value, so "3=20" is a first-level CPU share of 20, kDirCpu1
    // being column 3. Empty cells and the values 0, FALSE and NO are left out to keep the strings
    // short; a comparison therefore cannot tell an empty cell from a zero. The rows are sorted, so
    // their order in the grid does not matter.
    QStringList rows;
    for (int r = 1; r < w->fgConsumer->rows(); ++r) {
      if (w->fgConsumer->rowHidden(r)) continue;
      QStringList cells{w->fgConsumer->textMatrix(r, kDirGroup)};
      for (int c = kDirType; c < kDirColumns; ++c)
        if (const QString t = w->fgConsumer->textMatrix(r, c); !t.isEmpty() && t != "0" && t != "FALSE" && t != "NO")
          cells << QString::number(c) + "=" + t;
      rows << cells.join(',');
    }
    rows.sort();
    return rows.join(' ');
  }
  // Looks rows up by group name, because the tests should not depend on the grid's order. Hidden
  // rows are searched too, and -1 means that no row carries the name.
  static int Row(const frmResourcePlan* w, const QString& group) {
    for (int r = 1; r < w->fgConsumer->rows(); ++r)
      if (w->fgConsumer->textMatrix(r, kDirGroup) == group) return r;
    return -1;
  }
  // The guard must be asked before the cell is written and the counter told afterwards, since
  // setTextMatrix stands in for the user's typing. The fatal check leaves this helper but not the
  // test that called it.
  static void TypeCell(frmResourcePlan* w, int row, int col, const QString& text) {
    bool cancel = false;
    w->GuardDirectiveEdit(row, col, &cancel);
    ASSERT_FALSE(cancel) << row << "," << col;
    w->fgConsumer->setTextMatrix(row, col, text);
    w->CountDirectiveEdit(row, col);
  }
  // The new row is the last one. Its group is typed first, then one further cell; the type is not
  // typed, as the guard refuses that column even in an added row.
  static int AddDirective(frmResourcePlan* w, const QString& group, int col, const QString& value) {
    w->tabObject->select("consumer");
    w->Toolbar->click("add");
    const int row = w->fgConsumer->rows() - 1;
    TypeCell(w, row, kDirGroup, group);
    TypeCell(w, row, col, value);
    return row;
  }
  // The focus event goes first and is handled at once, so the window sees the box entered before
  // its text changes.
  static void TypeComment(frmResourcePlan* w, const QString& text) {
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(w->txtComment, &in);
    w->txtComment->setText(text);
  }
  // Clearing the boxes first ties the returned prompt to this click; an empty string means no box
  // came up.
  QString Apply(frmResourcePlan* w) {
    boxes.clear();
    w->Toolbar->click("apply");
    return boxes.count() ? boxes.last().prompt : QString();
  }
  // The query joins the columns into one, with nulls as empty text.
  // "BATCH_GROUP:30:0::LOW_GROUP:Batch's" thus reads as shares 30 and 0, no active session pool,
  // switch group LOW_GROUP and the comment. CPU levels above the second are not part of it.
  static QString ServerDirectives(const QString& plan) {
    QStringList rows;
    for (ado::Recordset rs = core::MainConnection->Execute(
             "SELECT GROUP_OR_SUBPLAN || ':' || CPU_P1 || ':' || CPU_P2 || ':' || ACTIVE_SESS_POOL_P1 || ':' || "
             "SWITCH_GROUP || ':' || COMMENTS FROM DBA_RSRC_PLAN_DIRECTIVES WHERE PLAN = '" +
             plan + "' ORDER BY 1");
         !rs.Eof(); rs.MoveNext())
      rows << rs.Fields(0).Value().toString();
    return rows.join(' ');
  }
};

TEST_F(ResourcePlanEditorTest, LoadsTheDemoPlanWithItsDirectivesAndGroups) {
  auto* w = Open("edit", "DAYTIME_PLAN");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(w->windowTitle(), "Resource Plan : SYS.DAYTIME_PLAN");
  EXPECT_EQ(Fields(w), "SYS|DAYTIME_PLAN|EMPHASIS|ACTIVE_SESS_POOL_ABSOLUTE|PARALLEL_DEGREE_LIMIT_ABSOLUTE|"
                       "FIFO_TIMEOUT|Plan for the working day||NO");
  EXPECT_EQ(w->fgConsumer->cols(), 25);
  EXPECT_EQ(w->fgConsumer->textMatrix(0, kDirSwitchTimeInCall), "Switch_time_in_call");
  // The first-level shares here are 20, 20 and 60, exactly 100 together; OTHER_GROUPS has its 100
  // on the second level, which is summed apart. The refusals tested further down build on these
  // numbers.
  EXPECT_EQ(Directives(w),
            "BATCH_GROUP,2=CONSUMER_GROUP,3=20,11=4,12=600,14=LOW_GROUP,15=300,16=TRUE,18=10240,19=1800,22=Batch "
            "OTHER_GROUPS,2=CONSUMER_GROUP,4=100,22=Everyone else "
            "REPORT_PLAN,2=PLAN,3=20,13=4,22=Reports "
            "SYS_GROUP,2=CONSUMER_GROUP,3=60,22=System first");
  // The second grid must hold the same text as the visible one, cell by cell, right after a load.
  for (int r = 1; r < w->fgConsumer->rows(); ++r) {
    EXPECT_EQ(w->fgConsumer->textMatrix(r, 0), " ");
    for (int c = 0; c < 25; ++c) EXPECT_EQ(w->fgConsumerBack->textMatrix(r, c), w->fgConsumer->textMatrix(r, c));
  }
  // REPORT_PLAN is a subplan, so it appears among the directives but not in this list of consumer
  // groups.
  QStringList groups;
  for (int i = 1; i <= w->lvwRef->count(); ++i)
    groups << w->lvwRef->itemAt(i)->text() + "/" + w->lvwRef->itemAt(i)->smallIcon();
  EXPECT_EQ(groups.join(' '), "SYS.BATCH_GROUP/consumer_group SYS.OTHER_GROUPS/consumer_group "
                              "SYS.SYS_GROUP/consumer_group");
  // a loaded row's group and type never change, nor any row's status and mandatory
  for (int col = 0; col < 25; ++col) {
    bool cancel = false;
    w->GuardDirectiveEdit(1, col, &cancel);
    EXPECT_EQ(cancel, col <= kDirType || col >= kDirStatus) << col;
  }
  // in an added row the group can be typed, the type cannot
  w->tabObject->select("consumer");
  EXPECT_TRUE(Enabled(w, "add"));
  w->Toolbar->click("add");
  bool cancel = false;
  // The flag is not reset between this call and the next: the first must leave it false, and the
  // second must set it to true itself.
  w->GuardDirectiveEdit(w->fgConsumer->rows() - 1, kDirGroup, &cancel);
  EXPECT_FALSE(cancel);
  w->GuardDirectiveEdit(w->fgConsumer->rows() - 1, kDirType, &cancel);
  EXPECT_TRUE(cancel);
  // the view mode takes no edits
  auto* view = Open("view", "SYSTEM_PLAN");
  // The last guard call left the flag true, so it has to be cleared, or the check below would pass
  // without the guard doing anything.
  cancel = false;
  view->GuardDirectiveEdit(1, kDirCpu1, &cancel);
  EXPECT_TRUE(cancel);
  EXPECT_FALSE(Visible(view, "apply"));
}

TEST_F(ResourcePlanEditorTest, CreatesAPlanWithItsDirectivesAndReloadsIt) {
  auto* w = Open("new", QString());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Resource Plan : New");
  EXPECT_EQ(w->txtOwner->text(), "SYS");
  Type(w->txtName, "night_plan");
  TypeComment(w, "Nights' plan");
  AddDirective(w, "BATCH_GROUP", kDirCpu1, "70");
  // A new plan starts with the heading row alone, so the first directive added is row 1.
  TypeCell(w, 1, kDirSwitchGroup, "LOW_GROUP");
  TypeCell(w, 1, kDirSwitchEstimate, "TRUE");
  AddDirective(w, "OTHER_GROUPS", kDirCpu1 + 1, "100");
  EXPECT_EQ(Apply(w), "");
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->windowTitle(), "Resource Plan : NIGHT_PLAN");
  // None of the four method fields was typed; their values are the ones a new plan gets by
  // default.
  EXPECT_EQ(Fields(w), "SYS|NIGHT_PLAN|EMPHASIS|ACTIVE_SESS_POOL_ABSOLUTE|PARALLEL_DEGREE_LIMIT_ABSOLUTE|"
                       "FIFO_TIMEOUT|Nights' plan||NO");
  // The type was not typed either, yet both rows come back as CONSUMER_GROUP.
  EXPECT_EQ(Directives(w), "BATCH_GROUP,2=CONSUMER_GROUP,3=70,14=LOW_GROUP,16=TRUE OTHER_GROUPS,2=CONSUMER_GROUP,4=100");
  EXPECT_EQ(w->ChangeCount(), 0);
  EXPECT_EQ(Value("SELECT OBJECT_TYPE FROM DBA_OBJECTS WHERE OBJECT_NAME = 'NIGHT_PLAN'"), "RESOURCE PLAN");

  // a privilege the server refuses after the plan was made: the error, and
  // the window keeps its edits; the next apply does not create it again
  auto* other = Open("new", QString());
  Type(other->txtName, "EMPTY_PLAN");
  other->tabObject->select("privilege");
  other->Toolbar->click("add");
  bool cancel = false;
  // The row is filled by hand here, not by a helper, as this class has one for directives only.
  // Row 1 is the first privilege row of the new plan.
  other->GuardPrivilegeEdit(1, kPrivGrantee, &cancel);
  other->fgPriv->setTextMatrix(1, kPrivGrantee, "SCOTT");
  other->CountPrivilegeEdit(1, kPrivGrantee);
  other->fgPriv->setTextMatrix(1, kPrivPrivilege, "Read");
  other->CountPrivilegeEdit(1, kPrivPrivilege);
  // The text of the error is kept to compare it with that of the second try.
  const QString refused = Apply(other);
  EXPECT_TRUE(refused.startsWith("ORA-")) << LastBox();
  EXPECT_EQ(other->ModeName(), "new");
  EXPECT_EQ(other->fgPriv->textMatrix(1, kPrivPrivilege), "Read");
  // The plan is on the server without directives although the window is still in "new" mode: the
  // create is not undone when a later grant fails.
  EXPECT_EQ(Value("SELECT NUM_PLAN_DIRECTIVES FROM DBA_RSRC_PLANS WHERE PLAN = 'EMPTY_PLAN'"), "0");
  // Creating the plan a second time would bring a different error, so the same text shows that the
  // retry went straight to the grant.
  EXPECT_EQ(Apply(other), refused) << "the retry stops at the grant again, not at the create";
}

TEST_F(ResourcePlanEditorTest, ChangesAPlanRowByRow) {
  auto* w = Open("edit", "DAYTIME_PLAN");
  ASSERT_NE(w, nullptr);
  w->tabObject->select("consumer");
  // SYS_GROUP goes, BATCH_GROUP loses its pool and switch group, LOW_GROUP comes
  w->fgConsumer->setRow(Row(w, "SYS_GROUP"));
  w->Toolbar->click("delete");
  // Looked up after the delete, in case that moved the rows. The directive added below goes to the
  // end, so this index holds for all the edits here.
  const int batch = Row(w, "BATCH_GROUP");
  TypeCell(w, batch, kDirCpu1, "30");
  // Clearing the cell must reach the server as no limit, seen as the empty part after "30:0:" in
  // the rows read back. The switch group is not touched and is expected to stay LOW_GROUP.
  TypeCell(w, batch, kDirActiveSessionPool, "");
  TypeCell(w, batch, kDirComment, "Batch's");
  // This is a third-level share: it shows as "5=50" in the grid, while the server string, which
  // reads two levels, gives 0:0 for LOW_GROUP.
  AddDirective(w, "LOW_GROUP", kDirCpu1 + 2, "50");
  // Typing a trailing blank and taking it away counts as editing but ends at the loaded value, and
  // the apply must still go through.
  Type(w->txtQueueing, "FIFO_TIMEOUT ");
  Type(w->txtQueueing, "FIFO_TIMEOUT");
  EXPECT_EQ(Apply(w), "");
  EXPECT_EQ(ServerDirectives("DAYTIME_PLAN"),
            "BATCH_GROUP:30:0::LOW_GROUP:Batch's LOW_GROUP:0:0::: OTHER_GROUPS:0:100:::Everyone else "
            "REPORT_PLAN:20:0:::Reports");
  EXPECT_EQ(Directives(w),
            "BATCH_GROUP,2=CONSUMER_GROUP,3=30,12=600,14=LOW_GROUP,15=300,16=TRUE,18=10240,19=1800,22=Batch's "
            "LOW_GROUP,2=CONSUMER_GROUP,5=50 OTHER_GROUPS,2=CONSUMER_GROUP,4=100,22=Everyone else "
            "REPORT_PLAN,2=PLAN,3=20,13=4,22=Reports");
  EXPECT_EQ(w->ChangeCount(), 0);
  // the preview shows the create block of the plan as it stands, with its grants
  const QString preview = Script(w);
  // The plan already exists, but the preview gives the script that would create it, not the
  // changes since the load.
  EXPECT_TRUE(preview.startsWith("/* Create Resource Plan Script */\r\nbegin\r\n")) << preview.toStdString();
  EXPECT_TRUE(preview.endsWith("    sys.dbms_resource_manager.submit_pending_area();\r\nend;\r\n\r\n"))
      << preview.toStdString();
}

TEST_F(ResourcePlanEditorTest, BadValuesAreRefusedAndThePlanStays) {
  auto* w = Open("edit", "DAYTIME_PLAN");
  ASSERT_NE(w, nullptr);
  // Taken before any edit, as the yardstick for the plan being unchanged after all three refusals.
  const QString before = ServerDirectives("DAYTIME_PLAN");
  const int batch = Row(w, "BATCH_GROUP");
  // a share that is not a number: the notice, nothing runs
  TypeCell(w, batch, kDirCpu1, "x");
  // The notice asks for CPU1 to be entered as a number. The window makes this check itself, before
  // anything is sent.
  EXPECT_EQ(Apply(w).trimmed(), "CPU1 은 숫자로 입력하세요!");
  // a negative share: the server's error, the plan as it was, the edits kept
  TypeCell(w, batch, kDirCpu1, "-5");
  // -5 is a number, so it passes the window's own check, and the refusal comes from the server's
  // range of 0 to 100.
  EXPECT_TRUE(Apply(w).startsWith("ORA-29361: value -5 for new_cpu_p1 is outside valid range of 0 to 100\n"))
      << LastBox();
  EXPECT_EQ(w->fgConsumer->textMatrix(batch, kDirCpu1), "-5");
  // shares of one level over 100: the validation's error
  TypeCell(w, batch, kDirCpu1, "41");
  // 41 is a valid share by itself, but with 20 for REPORT_PLAN and 60 for SYS_GROUP the first
  // level adds up to 121. The sum is checked when the pending area is validated, so the error
  // names the level and the plan, not a single directive.
  EXPECT_TRUE(Apply(w).startsWith("ORA-29382: validation of pending area failed\nORA-29375: sum of values 121 for "
                                  "level 1, plan DAYTIME_PLAN exceeds 100"))
      << LastBox();
  EXPECT_EQ(ServerDirectives("DAYTIME_PLAN"), before);
  // an empty name never reaches a block
  auto* fresh = Open("new", QString());
  EXPECT_EQ(Script(fresh), "(no viewer)");
  // The notice asks for the Resource Plan Name to be entered.
  EXPECT_EQ(boxes.last().prompt.trimmed(), "Resource Plan Name 을 입력하세요!");
}

}  // namespace
}  // namespace tarvik::test

// The consumer group editor on a fresh demo database: a demo group loaded
// with its switch grants and plans, a new group created with its grants
// and reloaded, an existing one changed, and bad input refused.
#include <QApplication>
#include <QFocusEvent>

#include "editors/editor_window_fixture.h"
#include "editors/framework/object_grants.h"
#include "editors/resource/frm_consumer_group.h"
#include "editors/resource/frm_resource_plan.h"
#include "mainwin/browser_tree.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/list_view.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/tab_strip.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

// Each helper drives the window through the same toolbar clicks and cell handlers a user would set
// off, then reads the result either from the controls or straight from the server. The text
// helpers flatten controls and rows into one string, so a single comparison covers a whole tab.
class ConsumerGroupEditorTest : public EditorWindowTest {
 protected:
  // A fatal assertion in SetUp keeps the test body from running, so a database that could not be
  // made shows its own error here and not as a string of later failures.
  void SetUp() override {
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    RegisterResourceWindows();
    ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  }
  // The check here does not stop the test, and a null pointer is still returned. A test that goes
  // on to use the window has to assert on it itself.
  frmConsumerGroup* Open(const QString& mode, const QString& name, const QString& database = QString()) {
    auto* w = OpenEditor<frmConsumerGroup>("CONSUMER GROUP", mode, "SYS", name, database);
    EXPECT_NE(w, nullptr);
    return w;
  }
  // An empty control leaves two bars side by side: in "ROUND-ROBIN||NO" the status between the
  // method and the mandatory flag is empty.
  static QString Fields(const frmConsumerGroup* w) {
    return QStringList{w->txtOwner->text(),     w->txtName->text(),   w->txtComment->text(),
                       w->txtCPUMethod->text(), w->txtStatus->text(), w->txtMandatory->text()}
        .join('|');
  }
  // The visible grant rows: grantee, privilege, grantable.
  static QString Grants(const frmConsumerGroup* w) {
    // Row 0 is skipped as the heading row. The grantable cell is read as a number, so a grant with
    // the option prints as "HR,EXECUTE,1" and one without it as "SCOTT,EXECUTE,0".
    QStringList rows;
    for (int r = 1; r < w->fgPriv->rows(); ++r)
      if (!w->fgPriv->rowHidden(r))
        rows << w->fgPriv->textMatrix(r, kPrivGrantee) + "," + w->fgPriv->textMatrix(r, kPrivPrivilege) + "," +
                    QString::number(int(w->fgPriv->gridData()->valueMatrix(r, kPrivGrantable)));
    return rows.join(' ');
  }
  // The list counts its items from 1, so the loop includes count() itself. An item reads as
  // text/tag/icon, which checks the object type and the picture along with the name.
  static QString Items(const ui::ListView* list) {
    QStringList items;
    for (int i = 1; i <= list->count(); ++i) items << list->itemAt(i)->text() + "/" + list->itemAt(i)->tag() + "/" + list->itemAt(i)->smallIcon();
    return items.join(' ');
  }
  // The user enters the comment box and types.
  static void TypeComment(frmConsumerGroup* w, const QString& text) {
    // sendEvent delivers the event before it returns, so whatever the window does on entering the
    // box is done before the text changes. Keep this order.
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(w->txtComment, &in);
    w->txtComment->setText(text);
  }
  // setTextMatrix writes the cell directly, so the two edit handlers are called by hand around it:
  // the guard first, which may refuse the cell, and the counter after the new text is in place. A
  // refused cell ends this helper only; the calling test goes on.
  static void TypeCell(frmConsumerGroup* w, int row, int col, const QString& text) {
    bool cancel = false;
    w->GuardPrivilegeEdit(row, col, &cancel);
    ASSERT_FALSE(cancel) << row << "," << col;
    w->fgPriv->setTextMatrix(row, col, text);
    w->CountPrivilegeEdit(row, col);
  }
  // The add button works for the selected tab, hence the select first. The new row is the last
  // one, and its index is returned. Without the option the Grantable cell is left untouched, not
  // typed as "0".
  static int AddGrant(frmConsumerGroup* w, const QString& grantee, bool grantable) {
    w->tabObject->select("privilege");
    w->Toolbar->click("add");
    const int row = w->fgPriv->rows() - 1;
    TypeCell(w, row, kPrivGrantee, grantee);
    TypeCell(w, row, kPrivPrivilege, "Execute");
    if (grantable) TypeCell(w, row, kPrivGrantable, "1");
    return row;
  }
  // Boxes from earlier steps are cleared first, so the text returned belongs to this click. An
  // empty string means that apply raised no box at all.
  QString Apply(frmConsumerGroup* w) {
    boxes.clear();
    w->Toolbar->click("apply");
    return boxes.count() ? boxes.last().prompt : QString();
  }
  // Asks the server over the main connection, past the window, to prove what was really stored.
  // Cells are joined by a bar and rows by a blank, so a query giving several rows needs an ORDER
  // BY to compare reliably.
  static QString Server(const QString& sql) {
    QStringList rows;
    for (ado::Recordset rs = core::MainConnection->Execute(sql); !rs.Eof(); rs.MoveNext()) {
      QStringList cells;
      for (int c = 0; c < rs.Fields().Count(); ++c) cells << rs.Fields(c).Value().toString();
      rows << cells.join('|');
    }
    return rows.join(' ');
  }
};

TEST_F(ConsumerGroupEditorTest, LoadsADemoGroupWithItsGrantsAndPlans) {
  auto* w = Open("edit", "BATCH_GROUP");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Consumer Group : SYS.BATCH_GROUP");
  EXPECT_EQ(Fields(w), "SYS|BATCH_GROUP|Batch jobs of the night|ROUND-ROBIN||NO");
  EXPECT_EQ(Grants(w), "HR,EXECUTE,1 SCOTT,EXECUTE,0");
  EXPECT_EQ(Items(w->lvwRefBy), "SYS.DAYTIME_PLAN/RESOURCE PLAN/resource_plan");
  EXPECT_EQ(w->lvwRef->count(), 0);
  // Filling the controls during the load must not count as editing, or a freshly opened window
  // would already look changed.
  EXPECT_EQ(w->ChangeCount(), 0);
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  // a loaded row: only its Grantable box; an added one every cell but the grantor
  for (int col = 0; col <= kPrivGrantable; ++col) {
    bool cancel = false;
    w->GuardPrivilegeEdit(1, col, &cancel);
    EXPECT_EQ(cancel, col != kPrivGrantable) << col;
  }
  // a group no plan uses, and the mandatory ones
  auto* low = Open("view", "DEFAULT_CONSUMER_GROUP");
  EXPECT_EQ(Fields(low), "SYS|DEFAULT_CONSUMER_GROUP|consumer group for users not assigned to any group|ROUND-ROBIN||YES");
  EXPECT_EQ(low->lvwRefBy->count(), 0);
  EXPECT_FALSE(Visible(low, "apply"));
  // A group can serve several plans, and each one gets its own item; this group is named by three.
  EXPECT_EQ(Items(Open("edit", "OTHER_GROUPS")->lvwRefBy),
            "SYS.DAYTIME_PLAN/RESOURCE PLAN/resource_plan SYS.INTERNAL_PLAN/RESOURCE PLAN/resource_plan SYS.SYSTEM_PLAN/RESOURCE PLAN/resource_plan");
}

TEST_F(ConsumerGroupEditorTest, CreatesAGroupWithItsGrantsAndReloadsIt) {
  auto* w = Open("new", QString());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Consumer Group : New");
  EXPECT_EQ(w->txtOwner->text(), "SYS");
  EXPECT_FALSE(Enabled(w, "refresh"));
  Type(w->txtName, "night_group");
  EXPECT_EQ(w->ChangeCount(), 1);
  EXPECT_TRUE(Enabled(w, "apply"));
  // Emptying the name again must disable apply, although the user has typed in the window: the
  // button depends on there being a name, not just on an edit.
  Type(w->txtName, "");
  EXPECT_FALSE(Enabled(w, "apply"));
  Type(w->txtName, "night_group");
  // The apostrophe and the line break both have to survive being written into a PL/SQL string
  // literal and read back.
  TypeComment(w, "Night's work\r\nin two lines");
  Type(w->txtCPUMethod, "RUN-TO-COMPLETION");
  AddGrant(w, "SCOTT", false);
  AddGrant(w, "HR", true);
  EXPECT_EQ(Apply(w), "");
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->windowTitle(), "Consumer Group : New");
  // The name was typed in lower case and comes back in upper case, which also shows that the
  // fields were read again after the apply.
  EXPECT_EQ(Fields(w), "SYS|NIGHT_GROUP|Night's work\r\nin two lines|RUN-TO-COMPLETION||NO");
  // SCOTT was added before HR, yet HR comes first: the rows are in the order of the reload, not of
  // the typing.
  EXPECT_EQ(Grants(w), "HR,EXECUTE,1 SCOTT,EXECUTE,0");
  EXPECT_EQ(w->ChangeCount(), 0);
  EXPECT_EQ(Server("SELECT OBJECT_TYPE FROM DBA_OBJECTS WHERE OBJECT_NAME = 'NIGHT_GROUP'"), "CONSUMER GROUP");
  // the last row's grantee starts in the group
  EXPECT_EQ(Server("SELECT USERNAME, INITIAL_RSRC_CONSUMER_GROUP FROM DBA_USERS WHERE USERNAME IN ('SCOTT', 'HR') "
                   "ORDER BY 1"),
            "HR|NIGHT_GROUP SCOTT|NIGHT_GROUP");
  // the next apply changes it: the comment, a revoke, a changed option
  TypeComment(w, "Only 'nights'");
  // Delete takes the current row of the grid on the selected tab, so both are set before the
  // click. After the reload row 1 is HR and row 2 is SCOTT.
  w->tabObject->select("privilege");
  w->fgPriv->setRow(2);  // SCOTT
  w->Toolbar->click("delete");
  TypeCell(w, 1, kPrivGrantable, "0");  // HR
  QString block;
  // Builds the block without running it, so the exact text can be compared before the apply below
  // sends the same edits.
  ASSERT_TRUE(w->BuildAlterStatement(block));
  // A changed grant option has no call of its own: HR is revoked and then granted again with
  // FALSE. SCOTT's deleted row gives a revoke alone, and the calls follow the order of the grid
  // rows. The CPU method is sent although it did not change, and quotes in the comment are
  // doubled. All the calls stand between creating the pending area and submitting it.
  EXPECT_EQ(block,
            "/* Create Consumer Group Script */\r\n"
            "begin\r\n"
            "    sys.dbms_resource_manager.clear_pending_area();\r\n"
            "    sys.dbms_resource_manager.create_pending_area();\r\n"
            "    sys.dbms_resource_manager.update_consumer_group\r\n"
            "           (consumer_group => 'NIGHT_GROUP',\r\n"
            "            new_comment    => 'Only ''nights''',\r\n"
            "            new_cpu_mth    => 'RUN-TO-COMPLETION');\r\n"
            "    sys.dbms_resource_manager_privs.revoke_switch_consumer_group\r\n"
            "           (revokee_name   => 'HR',\r\n"
            "            consumer_group => 'NIGHT_GROUP');\r\n"
            "    sys.dbms_resource_manager_privs.grant_switch_consumer_group\r\n"
            "           (grantee_name   => 'HR',\r\n"
            "            consumer_group => 'NIGHT_GROUP',\r\n"
            "            grant_option   => FALSE);\r\n"
            "    sys.dbms_resource_manager_privs.revoke_switch_consumer_group\r\n"
            "           (revokee_name   => 'SCOTT',\r\n"
            "            consumer_group => 'NIGHT_GROUP');\r\n"
            "    sys.dbms_resource_manager.submit_pending_area();\r\n"
            "end;");
  EXPECT_EQ(Apply(w), "");
  EXPECT_EQ(Fields(w), "SYS|NIGHT_GROUP|Only 'nights'|RUN-TO-COMPLETION||NO");
  EXPECT_EQ(Grants(w), "HR,EXECUTE,0");
  EXPECT_EQ(Server("SELECT GRANTEE, GRANT_OPTION FROM DBA_RSRC_CONSUMER_GROUP_PRIVS WHERE GRANTED_GROUP = "
                   "'NIGHT_GROUP'"),
            "HR|NO");
}

// One window goes through all the refusals on REPORT_GROUP in turn, so each step starts from what
// the one before it left behind.
TEST_F(ConsumerGroupEditorTest, RefusalsLeaveTheGroupAsItWas) {
  auto* w = Open("edit", "REPORT_GROUP");
  ASSERT_NE(w, nullptr);
  // a comment longer than the server keeps: its error, nothing changed
  TypeComment(w, QString(2001, 'x'));
  EXPECT_TRUE(Apply(w).startsWith("ORA-06502")) << LastBox();
  // The refused comment still counts as a pending edit, so the user can shorten it and apply
  // again.
  EXPECT_EQ(w->ChangeCount(), 1);
  EXPECT_EQ(Server("SELECT COMMENTS FROM DBA_RSRC_CONSUMER_GROUPS WHERE CONSUMER_GROUP = 'REPORT_GROUP'"), "Reports");
  // 2000 characters are kept whole
  TypeComment(w, QString(2000, 'y'));
  EXPECT_EQ(Apply(w), "");
  EXPECT_EQ(w->txtComment->text(), QString(2000, 'y'));
  // an added row with a grantee but no privilege: the notice, nothing runs
  w->tabObject->select("privilege");
  w->Toolbar->click("add");
  TypeCell(w, w->fgPriv->rows() - 1, kPrivGrantee, "HR");
  // The notice says that there is a problem with the object privilege settings and asks the user
  // to check them. It is trimmed because only its wording matters here.
  EXPECT_EQ(Apply(w).trimmed(), "Object 권한설정에 문제가 있습니다. 확인하세요!");
  // a grantee the server does not know: its error, no grant
  w->Toolbar->click("refresh");
  // The refresh above has dropped the row without a privilege, so this apply gets past the notice.
  // The apostrophe in the name has to be quoted properly for the server to answer with an unknown
  // user and not with a syntax error.
  AddGrant(w, "NOBODY'S", false);
  EXPECT_TRUE(Apply(w).startsWith("ORA-01917")) << LastBox();
  // The one grant the group already had is still there, and the refused one has left nothing
  // behind.
  EXPECT_EQ(Server("SELECT count(*) FROM DBA_TAB_PRIVS WHERE TABLE_NAME = 'REPORT_GROUP'"), "1");
  // an empty name: the notice from the preview and from apply
  auto* fresh = Open("new", QString());
  EXPECT_EQ(Script(fresh), "(no viewer)");
  // The notice asks for the Consumer Group Name to be entered.
  EXPECT_EQ(boxes.last().prompt.trimmed(), "Consumer Group Name 을 입력하세요!");
}

// Through a link the group is shown only, its caption names the link and
// its query reads the link's views (there as SCOTT, who may not).
TEST_F(ConsumerGroupEditorTest, AGroupThroughALinkIsShownOnly) {
  auto* w = Open("edit", "BATCH_GROUP", "LOOPBACK");
  ASSERT_NE(w, nullptr);
  // The window was asked for in edit mode; the link alone turns it into a view.
  EXPECT_EQ(w->ModeName(), "view");
  EXPECT_EQ(w->windowTitle(), "Consumer Group : SYS.BATCH_GROUP@LOOPBACK");
  // The failed query is reported in a box, but the window stays open with its caption set.
  EXPECT_TRUE(LastBox().find("ORA-00942") != std::string::npos) << LastBox();
  EXPECT_FALSE(Visible(w, "apply"));
}

// Both editors open from SYS's folders in the browser, as the popup's Edit
// and New; a created group joins its loaded folder.
TEST_F(ConsumerGroupEditorTest, OpensFromTheBrowserAndAddsTheNewNode) {
  mainwin::Node* plans = ExpandFolder("SYS", "RESOURCE PLAN");
  ASSERT_NE(plans, nullptr);
  EXPECT_EQ(ChildTexts(plans), QStringList({"DAYTIME_PLAN", "INTERNAL_PLAN", "REPORT_PLAN", "SYSTEM_PLAN"}));
  Choose(Child(plans, "REPORT_PLAN"), "Edit");
  // The cast gives null when the active window is of another class, so the assertion after it also
  // checks that the right editor was opened.
  auto* plan = qobject_cast<frmResourcePlan*>(ActiveChild());
  ASSERT_NE(plan, nullptr);
  EXPECT_EQ(plan->windowTitle(), "Resource Plan : SYS.REPORT_PLAN");
  EXPECT_EQ(plan->fgConsumer->textMatrix(1, kDirGroup), "REPORT_GROUP");

  // The folder is expanded before the group is created, because the last check looks for the new
  // node among children already loaded and does not expand it again.
  mainwin::Node* groups = ExpandFolder("SYS", "CONSUMER GROUP");
  ASSERT_NE(groups, nullptr);
  Choose(Child(groups, "LOW_GROUP"), "Edit");
  auto* low = qobject_cast<frmConsumerGroup*>(ActiveChild());
  ASSERT_NE(low, nullptr);
  EXPECT_EQ(Fields(low), "SYS|LOW_GROUP|Group of low priority sessions|ROUND-ROBIN||NO");
  Choose(groups, "New");
  auto* w = qobject_cast<frmConsumerGroup*>(ActiveChild());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->ModeName(), "new");
  Type(w->txtName, "Web_Group");
  EXPECT_EQ(Apply(w), "");
  // The node carries the name in upper case, as the server stores it, not "Web_Group" as typed.
  EXPECT_NE(Child(groups, "WEB_GROUP"), nullptr);
}

}  // namespace
}  // namespace tarvik::test

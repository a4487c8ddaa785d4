// The scheduler window group editor on a fresh demo database: a group
// loads with every window and its members ticked, a new one is created
// with the windows ticked for it, and an existing one gains and loses
// members in place, keeping its jobs.
#include "scheduler_fixture.h"

#include "platform/ui/controls.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

// Checks the window group editor, whose main state is a set of ticks: the full window list marks
// the members, and a second list holds the members alone. The tests tick windows through
// TickWindow(), compare the script built from the difference to the loaded state, apply it and
// read the membership back through Members(). Group attributes such as the comment and the enabled
// flag travel in the same block. Boxes raised along the way stay counted, so the expected count
// after an apply includes earlier notices.
class SchedulerWindowGroupTest : public SchedulerTest {
 protected:
  // Existing groups are opened under SYS; an empty name means a new group and goes with an empty
  // owner.
  frmSchedulerWindowGroup* OpenGroup(const QString& mode, const QString& name) {
    return OpenEditor<frmSchedulerWindowGroup>("WINDOW GROUP", mode, name.isEmpty() ? "" : "SYS", name);
  }
  // Sets the tick on the list item itself, found by its window name, so the name must be one that
  // the list holds.
  static void TickWindow(frmSchedulerWindowGroup* w, const QString& window, bool on) {
    w->lvwAllWindow->item(window)->setChecked(on);
  }
  // Returns the stored members sorted by name and joined with bars, which makes the result
  // independent of the order in which they were added. A group without members gives an empty
  // string.
  static QString Members(const QString& group) {
    ado::Recordset rs = core::MainConnection->Execute(
        "SELECT WINDOW_NAME FROM DBA_SCHEDULER_WINGROUP_MEMBERS WHERE WINDOW_GROUP_NAME = '" + group +
        "' ORDER BY WINDOW_NAME");
    QStringList names;
    for (; !rs.Eof(); rs.MoveNext()) names << rs.Fields(0).Value().toString();
    return names.join('|');
  }
};

TEST_F(SchedulerWindowGroupTest, AGroupLoadsWithEveryWindowAndItsMembersTicked) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmSchedulerWindowGroup* w = OpenGroup("edit", "MAINTENANCE_WINDOW_GROUP");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Scheduler Window Group : SYS.MAINTENANCE_WINDOW_GROUP");
  EXPECT_EQ(w->txtOwner->text(), "SYS");
  EXPECT_EQ(w->chkEnabled->value(), 1);
  EXPECT_EQ(w->txtComment->text(), "Window group for Automatic Maintenance");
  // The full list also holds NIGHT_BATCH_WINDOW, which is no member; the ticks tell members from
  // the rest.
  EXPECT_EQ(Items(w->lvwAllWindow), "NIGHT_BATCH_WINDOW|WEEKEND_WINDOW|WEEKNIGHT_WINDOW");
  EXPECT_EQ(Ticked(w->lvwAllWindow), "WEEKEND_WINDOW|WEEKNIGHT_WINDOW");
  EXPECT_EQ(Items(w->lvwSelectedWindow), "WEEKEND_WINDOW|WEEKNIGHT_WINDOW");
  EXPECT_TRUE(w->lvwSelectedWindow->isHidden());
  // Swaps the full list for the list of members. It is a matter of view and not an edit, so the
  // change count checked below stays 0.
  Tick(w->chkSelected, 1);
  EXPECT_FALSE(w->lvwSelectedWindow->isHidden());
  EXPECT_TRUE(w->lvwAllWindow->isHidden());
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  EXPECT_EQ(Items(w->lvwRef), "SYS.WEEKEND_WINDOW|SYS.WEEKNIGHT_WINDOW");
  // A job without a program is listed under its own owner.
  EXPECT_EQ(Items(w->lvwRefBy), "SCOTT.WINDOW_GROUP_JOB");
  EXPECT_EQ(AlterText(w), "");
  // The group is created with an empty window list, then gets its members one call at a time. The
  // mixed case of grouP_NAME belongs to the expected text and must match exactly here, though
  // PL/SQL itself ignores case in parameter names.
  EXPECT_EQ(Preview(w), "/* Create Window Group Script */\r\nbegin\r\n"
                        "    sys.dbms_scheduler.create_window_group\r\n"
                        "           (grouP_NAME    => 'MAINTENANCE_WINDOW_GROUP',\r\n"
                        "            window_list   => NULL,\r\n"
                        "            comments      => 'Window group for Automatic Maintenance');\r\n"
                        "    sys.dbms_scheduler.add_window_group_member\r\n"
                        "           (grouP_NAME    => 'MAINTENANCE_WINDOW_GROUP',\r\n"
                        "            window_list   => 'WEEKEND_WINDOW');\r\n"
                        "    sys.dbms_scheduler.add_window_group_member\r\n"
                        "           (grouP_NAME    => 'MAINTENANCE_WINDOW_GROUP',\r\n"
                        "            window_list   => 'WEEKNIGHT_WINDOW');\r\n"
                        "end;\r\n\r\n");

  frmSchedulerWindowGroup* v = OpenGroup("view", "MAINTENANCE_WINDOW_GROUP");
  ASSERT_NE(v, nullptr);
  // View mode starts with the list of members showing, where edit mode started with the full list.
  EXPECT_EQ(v->chkSelected->value(), 1);
  EXPECT_FALSE(v->lvwSelectedWindow->isHidden());
  EXPECT_FALSE(Visible(v, "apply"));
}

// Each tick is weighed against the loaded membership, so the script carries differences and not
// clicks.
TEST_F(SchedulerWindowGroupTest, AnEditSendsOnlyTheMembersThatChanged) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmSchedulerWindowGroup* w = OpenGroup("edit", "MAINTENANCE_WINDOW_GROUP");
  ASSERT_NE(w, nullptr);
  TickWindow(w, "WEEKEND_WINDOW", false);
  TickWindow(w, "NIGHT_BATCH_WINDOW", true);
  // One member removed and one window added make 2. Clearing the added window again restores its
  // loaded state and brings the count back to 1, which a plain count of clicks would not do.
  EXPECT_EQ(w->txtChangeCnt->text(), "2");
  TickWindow(w, "NIGHT_BATCH_WINDOW", false);
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
  TickWindow(w, "NIGHT_BATCH_WINDOW", true);
  Tick(w->chkEnabled, 0);
  // The removal comes first, then the addition, then the disabling of the group. WEEKNIGHT_WINDOW
  // was a member before and still is, so it is not mentioned, and neither is the unchanged
  // comment.
  EXPECT_EQ(AlterText(w), "/* Create Window Group Script */\r\nbegin\r\n"
                          "    sys.dbms_scheduler.remove_window_group_member\r\n"
                          "           (grouP_NAME    => 'MAINTENANCE_WINDOW_GROUP',\r\n"
                          "            window_list   => 'WEEKEND_WINDOW');\r\n"
                          "    sys.dbms_scheduler.add_window_group_member\r\n"
                          "           (grouP_NAME    => 'MAINTENANCE_WINDOW_GROUP',\r\n"
                          "            window_list   => 'NIGHT_BATCH_WINDOW');\r\n"
                          "    sys.dbms_scheduler.disable\r\n"
                          "           (name          => 'MAINTENANCE_WINDOW_GROUP');\r\n"
                          "end;");
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(Members("MAINTENANCE_WINDOW_GROUP"), "NIGHT_BATCH_WINDOW|WEEKNIGHT_WINDOW");
  EXPECT_EQ(Value("SELECT ENABLED FROM DBA_SCHEDULER_WINDOW_GROUPS WHERE WINDOW_GROUP_NAME = "
                  "'MAINTENANCE_WINDOW_GROUP'"),
            "FALSE");
  EXPECT_EQ(Items(w->lvwSelectedWindow), "NIGHT_BATCH_WINDOW|WEEKNIGHT_WINDOW");
  // The job that runs on this group is still attached, since the group was changed by single calls
  // and never dropped.
  EXPECT_EQ(Items(w->lvwRefBy), "SCOTT.WINDOW_GROUP_JOB");
  // The apply makes the stored state the new baseline; otherwise the comment change below would
  // send the member changes again.
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  // Only a changed comment: one set_attribute.
  TypeRich(w, w->txtComment, "Kim's windows");
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 0) << LastBox();
  // The apostrophe comes back single: it is doubled in the script's literal and not in the stored
  // text.
  EXPECT_EQ(Value("SELECT COMMENTS FROM DBA_SCHEDULER_WINDOW_GROUPS WHERE WINDOW_GROUP_NAME = "
                  "'MAINTENANCE_WINDOW_GROUP'"),
            "Kim's windows");
}

TEST_F(SchedulerWindowGroupTest, ANewGroupIsCreatedWithItsTickedWindows) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmSchedulerWindowGroup* w = OpenGroup("new", "");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Scheduler Window Group : New");
  // The owner shown is SYS although SYSTEM is logged on, unlike a new schedule, which belongs to
  // the logged-on user.
  EXPECT_EQ(w->txtOwner->text(), "SYS");
  EXPECT_EQ(Ticked(w->lvwAllWindow), "");
  w->Toolbar->click("script");
  EXPECT_EQ(LastNotice(), "Window Group Name 을 입력하세요!");
  Type(w->txtName, "LATE_GROUP");
  // With nothing ticked the block is the create call alone, without any member call, and the empty
  // comment is passed as ''.
  EXPECT_EQ(CreateText(w), "/* Create Window Group Script */\r\nbegin\r\n"
                           "    sys.dbms_scheduler.create_window_group\r\n"
                           "           (grouP_NAME    => 'LATE_GROUP',\r\n"
                           "            window_list   => NULL,\r\n"
                           "            comments      => '');\r\n"
                           "end;");
  TickWindow(w, "WEEKNIGHT_WINDOW", true);
  TypeRich(w, w->txtComment, QString(2000, QChar('x')));
  w->Toolbar->click("apply");
  // The single box is the notice about the missing name from the script click above; the apply
  // itself must add none.
  ASSERT_EQ(boxes.count(), 1) << LastBox();
  EXPECT_EQ(Members("LATE_GROUP"), "WEEKNIGHT_WINDOW");
  // Length and flag are joined without a separator: 240 characters kept of the 2,000 typed, then
  // TRUE for a new group that was left enabled.
  EXPECT_EQ(Value("SELECT LENGTH(COMMENTS) || ENABLED FROM DBA_SCHEDULER_WINDOW_GROUPS WHERE WINDOW_GROUP_NAME = "
                  "'LATE_GROUP'"),
            "240TRUE");
  // The form stays open on the group it has just created, now in edit mode and with the tick
  // reloaded.
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->windowTitle(), "Scheduler Window Group : LATE_GROUP");
  EXPECT_EQ(Ticked(w->lvwAllWindow), "WEEKNIGHT_WINDOW");
}

}  // namespace
}  // namespace tarvik::test

// The scheduler schedule editor on a fresh demo database: calendar and
// event schedules load with the jobs that follow them, a new one is
// created by its type's call, and an existing one is changed in place,
// also from one type to the other.
#include "scheduler_fixture.h"

#include <QLabel>

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

// Drives the schedule editor and checks the same state from three sides: the boxes on the form,
// the script it would send, and the row the server holds. A test logs on, opens the form in view,
// edit or new mode and, where it changes something, types, clicks Apply and reads the row back
// through Schedule(). Errors and notices collect in the shared boxes list, so an apply passes when
// that count has not grown. In the edit test the later steps build on what the earlier applies
// stored, so their order matters.
class SchedulerScheduleTest : public SchedulerTest {
 protected:
  // A given name is looked up under SCOTT, while an empty name, used for new mode, goes with an
  // empty owner. A test that needs a new schedule under some other owner has to call OpenEditor
  // itself.
  frmSchedulerSchedule* OpenSchedule(const QString& mode, const QString& name) {
    return OpenEditor<frmSchedulerSchedule>("SCHEDULE", mode, name.isEmpty() ? "" : "SCOTT", name);
  }
  // Joins six columns with five bars so that one comparison covers the row. Oracle concatenates
  // NULL as nothing, so a calendar schedule without queue, condition or comment reads
  // CALENDAR|FREQ=WEEKLY;BYDAY=MON|||| with its last four fields empty. The values go into the SQL
  // unescaped, so owner and name must not contain an apostrophe.
  static QString Schedule(const QString& owner, const QString& name) {
    return Value("SELECT SCHEDULE_TYPE || '|' || REPEAT_INTERVAL || '|' || EVENT_QUEUE_OWNER || '|' || "
                 "EVENT_QUEUE_NAME || '|' || EVENT_CONDITION || '|' || COMMENTS FROM DBA_SCHEDULER_SCHEDULES "
                 "WHERE OWNER = '" + owner + "' AND SCHEDULE_NAME = '" + name + "'");
  }
};

TEST_F(SchedulerScheduleTest, SchedulesOfBothTypesLoadWithTheirJobs) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmSchedulerSchedule* w = OpenSchedule("view", "ON_ORDER");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Scheduler Schedule : SCOTT.ON_ORDER");
  EXPECT_EQ(w->cboType->text(), "EVENT");
  // The type decides both the label and which boxes are shown. An event schedule shows the
  // condition and the queue and hides the interval; the calendar schedule opened further down is
  // the reverse.
  EXPECT_EQ(w->lblCondition->text(), "Condition");
  EXPECT_FALSE(w->txtCondition->isHidden());
  EXPECT_TRUE(w->txtInterval->isHidden());
  EXPECT_FALSE(w->txtQueue->isHidden());
  EXPECT_EQ(w->txtQueue->text(), "SCOTT.ORDER_EVENTS");
  EXPECT_EQ(w->txtCondition->text(), "tab.user_data.event_type = 'ORDER'");
  EXPECT_EQ(w->txtComment->text(), "When an order arrives");
  EXPECT_EQ(Items(w->lvwRefBy), "SCOTT.ORDER_JOB");
  // Filling the boxes during a load must not count as editing, so the change count is still 0.
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  EXPECT_FALSE(Visible(w, "apply"));

  frmSchedulerSchedule* n = OpenSchedule("edit", "NIGHTLY");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->cboType->text(), "CALENDAR");
  EXPECT_EQ(n->lblCondition->text(), "Interval");
  EXPECT_TRUE(n->txtQueue->isHidden());
  EXPECT_EQ(n->txtInterval->text(), "FREQ=DAILY;BYHOUR=2;BYMINUTE=0;BYSECOND=0");
  EXPECT_EQ(n->txtStartDate->text(), "2026-01-01 02:00:00.000000 +00:00");
  EXPECT_EQ(n->txtEndDate->text(), "2036-12-31 23:59:59.000000 +00:00");
  EXPECT_EQ(Items(n->lvwRefBy), "SCOTT.RAISE_JOB");
  // An existing schedule is addressed by its name in every set_attribute call, so the name box is
  // read-only in edit mode.
  EXPECT_TRUE(n->txtName->isReadOnly());
  // In edit mode the preview is still the full create script, rebuilt from the loaded values,
  // whereas AlterText holds the pending changes. The dates are wrapped in to_timestamp_tz with a
  // mask that matches the text in the boxes, fraction and zone included.
  EXPECT_EQ(Preview(n), "/* Create Schedule Script */\r\nbegin\r\n"
                        "    sys.dbms_scheduler.create_schedule\r\n"
                        "           (schedule_name   => 'SCOTT.NIGHTLY',\r\n"
                        "            start_date      => to_timestamp_tz('2026-01-01 02:00:00.000000 +00:00',"
                        "'yyyy-mm-dd hh24:mi:ss.ff tzh:tzm'),\r\n"
                        "            repeat_interval => 'FREQ=DAILY;BYHOUR=2;BYMINUTE=0;BYSECOND=0',\r\n"
                        "            end_date        => to_timestamp_tz('2036-12-31 23:59:59.000000 +00:00',"
                        "'yyyy-mm-dd hh24:mi:ss.ff tzh:tzm'),\r\n"
                        "            comments        => 'Every night at two');\r\n"
                        "end;\r\n\r\n");
}

TEST_F(SchedulerScheduleTest, ANewCalendarScheduleIsCreated) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmSchedulerSchedule* w = OpenSchedule("new", "");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Scheduler Schedule : New");
  EXPECT_EQ(w->txtOwner->text(), "SYSTEM");
  EXPECT_EQ(w->cboType->text(), "CALENDAR");
  EXPECT_EQ(w->lblCondition->text(), "Interval");
  EXPECT_TRUE(w->txtCondition->isHidden());
  EXPECT_TRUE(w->txtQueue->isHidden());
  // A new form starts with a change count of 1 before anything is typed, yet Apply stays disabled
  // until a name is entered.
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
  EXPECT_FALSE(Enabled(w, "apply"));
  w->Toolbar->click("script");
  // Asking for the script without a name gives a notice instead of a text.
  EXPECT_EQ(LastNotice(), "Schedule Name 을 입력하세요!");
  Type(w->txtName, "MONDAYS");
  EXPECT_TRUE(Enabled(w, "apply"));
  Type(w->txtStartDate, "2030-01-07 06:00:00.000000 +00:00");
  TypeRich(w, w->txtInterval, "FREQ=WEEKLY;BYDAY=MON");
  AddGrant(w, "SCOTT", "Alter");
  // The end date was left empty, so its argument is missing from the call, while an empty comment
  // is still passed as ''. The grant follows the block as a statement of its own, with the
  // privilege spelled as it was picked.
  EXPECT_EQ(Preview(w), "/* Create Schedule Script */\r\nbegin\r\n"
                        "    sys.dbms_scheduler.create_schedule\r\n"
                        "           (schedule_name   => 'SYSTEM.MONDAYS',\r\n"
                        "            start_date      => to_timestamp_tz('2030-01-07 06:00:00.000000 +00:00',"
                        "'yyyy-mm-dd hh24:mi:ss.ff tzh:tzm'),\r\n"
                        "            repeat_interval => 'FREQ=WEEKLY;BYDAY=MON',\r\n"
                        "            comments        => '');\r\n"
                        "end;\r\n\r\n/* Grant & Revoke Privilege */\r\nGRANT Alter ON MONDAYS TO SCOTT;\r\n");
  // The count is taken after the notice about the missing name, so that the assertion below
  // measures the apply alone.
  const qsizetype before = boxes.count();
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), before) << LastBox();
  EXPECT_EQ(Schedule("SYSTEM", "MONDAYS"), "CALENDAR|FREQ=WEEKLY;BYDAY=MON||||");
  // The grant ran in the same apply as the block; the server stores the privilege in upper case,
  // hence ALTER for the Alter that was picked.
  EXPECT_EQ(Value("SELECT GRANTEE || ':' || PRIVILEGE FROM DBA_TAB_PRIVS WHERE TABLE_NAME = 'MONDAYS'"), "SCOTT:ALTER");
  // After a successful create the same form carries on in edit mode with its change count back at
  // 0, so a second apply would alter the schedule and not create it again.
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->windowTitle(), "Scheduler Schedule : MONDAYS");
  EXPECT_EQ(w->txtStartDate->text(), "2030-01-07 06:00:00.000000 +00:00");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
}

// Opened from another user's folder, a new schedule is still the
// logged-on user's: the box, the block and the server say so.
TEST_F(SchedulerScheduleTest, ANewScheduleFromAnotherFolderIsTheLoggedOnUsers) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  // Calls OpenEditor directly because OpenSchedule would pass an empty owner for an empty name,
  // and SCOTT as the owner is the point of the test.
  frmSchedulerSchedule* w = OpenEditor<frmSchedulerSchedule>("SCHEDULE", "new", "SCOTT", "");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->txtOwner->text(), "SYSTEM");
  Type(w->txtName, "HOURLY");
  TypeRich(w, w->txtInterval, "FREQ=HOURLY");
  // The block qualifies the name with SYSTEM, not with the folder's owner. Neither date was typed,
  // so both date arguments are absent.
  EXPECT_EQ(CreateText(w), "/* Create Schedule Script */\r\nbegin\r\n"
                           "    sys.dbms_scheduler.create_schedule\r\n"
                           "           (schedule_name   => 'SYSTEM.HOURLY',\r\n"
                           "            repeat_interval => 'FREQ=HOURLY',\r\n"
                           "            comments        => '');\r\n"
                           "end;");
  w->Toolbar->click("apply");
  // Nothing earlier in this test raised a box, so the expected count is plainly 0.
  ASSERT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(Value("SELECT OWNER FROM DBA_SCHEDULER_SCHEDULES WHERE SCHEDULE_NAME = 'HOURLY'"), "SYSTEM");
  EXPECT_EQ(w->windowTitle(), "Scheduler Schedule : HOURLY");
  EXPECT_EQ(w->txtOwner->text(), "SYSTEM");
}

// Runs four applies on one open form: a refused interval, a change to an event schedule, a change
// back to a calendar, and an overlong comment. Each starts from what the one before left in the
// form and on the server.
TEST_F(SchedulerScheduleTest, AnEditChangesTheScheduleInPlaceAlsoToTheOtherType) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmSchedulerSchedule* w = OpenSchedule("edit", "NIGHTLY");
  ASSERT_NE(w, nullptr);
  // Straight after loading nothing differs from the stored values, so there is no alter script.
  EXPECT_EQ(AlterText(w), "");
  // A bad interval is the server's to refuse; nothing changes.
  TypeRich(w, w->txtInterval, "FREQ=SOMETIMES");
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  // Checks the error number alone, nine characters from the first line of the box, and leaves the
  // wording of the message free.
  EXPECT_EQ(boxes.last().prompt.section('\n', 0, 0).left(9), "ORA-27452");
  EXPECT_EQ(Schedule("SCOTT", "NIGHTLY"), "CALENDAR|FREQ=DAILY;BYHOUR=2;BYMINUTE=0;BYSECOND=0||||Every night at two");
  // Turned into an event schedule: the interval is kept in its hidden box.
  Choose(w->cboType, "EVENT");
  EXPECT_EQ(w->lblCondition->text(), "Condition");
  EXPECT_TRUE(w->txtInterval->isHidden());
  TypeRich(w, w->txtCondition, "tab.user_data.kind = 'NIGHT'");
  Type(w->txtQueue, "SCOTT.ORDER_EVENTS,NIGHT_AGENT");
  // Clearing a date that had a value must reach the server as a removal, which is why the script
  // below uses set_attribute_null for END_DATE.
  Type(w->txtEndDate, "");
  // Holds the changes alone: the start date and the comment are untouched and do not appear. The
  // refused interval still sits in its hidden box, and it must not be sent for an event schedule.
  // The apostrophes of the condition are doubled inside the literal, so 'NIGHT' becomes ''NIGHT''.
  EXPECT_EQ(AlterText(w), "/* Create Schedule Script */\r\nbegin\r\n"
                          "    sys.dbms_scheduler.set_attribute\r\n"
                          "           (name            => 'SCOTT.NIGHTLY',\r\n"
                          "            attribute       => 'EVENT_CONDITION',\r\n"
                          "            value           => 'tab.user_data.kind = ''NIGHT''');\r\n"
                          "    sys.dbms_scheduler.set_attribute\r\n"
                          "           (name            => 'SCOTT.NIGHTLY',\r\n"
                          "            attribute       => 'QUEUE_SPEC',\r\n"
                          "            value           => 'SCOTT.ORDER_EVENTS,NIGHT_AGENT');\r\n"
                          "    sys.dbms_scheduler.set_attribute_null\r\n"
                          "           (name            => 'SCOTT.NIGHTLY',\r\n"
                          "            attribute       => 'END_DATE');\r\n"
                          "end;");
  w->Toolbar->click("apply");
  // The one box is still the refusal of the bad interval; this apply added none.
  ASSERT_EQ(boxes.count(), 1) << LastBox();
  // The interval field is empty although the script had no call to clear it: giving the schedule a
  // condition and a queue replaces the calendar. The comment survives because the schedule was
  // altered and not recreated.
  EXPECT_EQ(Schedule("SCOTT", "NIGHTLY"), "EVENT||SCOTT|ORDER_EVENTS|tab.user_data.kind = 'NIGHT'|Every night at two");
  // Schedule() reads the queue's owner and name but not its agent, so NIGHT_AGENT is checked
  // through the reloaded box.
  EXPECT_EQ(w->txtQueue->text(), "SCOTT.ORDER_EVENTS,NIGHT_AGENT");
  EXPECT_EQ(w->txtEndDate->text(), "");
  // Its job still follows it.
  EXPECT_EQ(Items(w->lvwRefBy), "SCOTT.RAISE_JOB");
  // And back to a calendar.
  Choose(w->cboType, "CALENDAR");
  TypeRich(w, w->txtInterval, "FREQ=HOURLY");
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1) << LastBox();
  // The way back works the same: queue owner, queue name and condition are empty once the interval
  // is set.
  EXPECT_EQ(Schedule("SCOTT", "NIGHTLY"), "CALENDAR|FREQ=HOURLY||||Every night at two");
  // A comment of 2,000 characters with apostrophes: stored as typed up to
  // the field's 240 characters.
  const QString longComment = QStringLiteral("it's ").repeated(400);
  // The text is 5 characters repeated 400 times, 2,000 in all. Doubled apostrophes must not count
  // towards the limit: the 240 characters kept are 48 whole repeats as typed.
  TypeRich(w, w->txtComment, longComment);
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1) << LastBox();
  EXPECT_EQ(Value("SELECT COMMENTS FROM DBA_SCHEDULER_SCHEDULES WHERE OWNER = 'SCOTT' AND SCHEDULE_NAME = 'NIGHTLY'"), longComment.left(240));
}

}  // namespace
}  // namespace tarvik::test

// The scheduler window editor on a fresh demo database: windows on a
// calendar and on a named schedule load, a new one is created from the
// defaults, and an existing one is changed in place; unticking Active
// closes an open window.
#include "scheduler_fixture.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

// Checks the window editor, where the type decides whether the times come from the window's own
// calendar or from a named schedule, and which boxes are locked as a result. The tests load
// windows of both kinds, create one from the defaults and change one in place, comparing the form,
// the generated block and the row read by Window(). The edit test is one long sequence on a single
// form: refused values, a change of type, then opening and closing the window. Its steps depend on
// the state left by those before, and boxes are counted from a point taken after the refusals.
class SchedulerWindowTest : public SchedulerTest {
 protected:
  // Named windows are opened under SYS; an empty name is for a new window and passes an empty
  // owner.
  frmSchedulerWindow* OpenWindow(const QString& mode, const QString& name) {
    return OpenEditor<frmSchedulerWindow>("WINDOW", mode, name.isEmpty() ? "" : "SYS", name);
  }
  // Joins nine columns with bars: plan, schedule name, schedule type, interval, duration,
  // priority, enabled, active, comment. NULL columns come out empty, so a window without a plan or
  // a named schedule starts with ||CALENDAR.
  static QString Window(const QString& name) {
    return Value("SELECT RESOURCE_PLAN || '|' || SCHEDULE_NAME || '|' || SCHEDULE_TYPE || '|' || REPEAT_INTERVAL || "
                 "'|' || DURATION || '|' || WINDOW_PRIORITY || '|' || ENABLED || '|' || ACTIVE || '|' || COMMENTS "
                 "FROM DBA_SCHEDULER_WINDOWS WHERE WINDOW_NAME = '" + name + "'");
  }
  // Tells whether the user can change a field, whatever kind of widget it is. A ui::ComboBox
  // answers through its own locked() and nothing else is asked. For other widgets a missing
  // readOnly property reads as false, so the enabled state then decides. The field must not be
  // null.
  static bool Locked(QWidget* field) {
    if (auto* combo = qobject_cast<ui::ComboBox*>(field)) return combo->locked();
    return field->property("readOnly").toBool() || !field->isEnabled();
  }
};

TEST_F(SchedulerWindowTest, WindowsLoadOnTheirCalendarOrSchedule) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmSchedulerWindow* w = OpenWindow("edit", "WEEKNIGHT_WINDOW");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Scheduler Window : SYS.WEEKNIGHT_WINDOW");
  EXPECT_EQ(w->txtOwner->text(), "SYS");
  EXPECT_EQ(w->cboResourcePlan->text(), "");
  EXPECT_EQ(w->cboType->text(), "CALENDAR");
  EXPECT_EQ(w->cboSchedule->text(), "");
  EXPECT_EQ(w->txtStartDate->text(), "2026-01-05 22:00:00.000000 +00:00");
  EXPECT_EQ(w->txtInterval->text(), "FREQ=WEEKLY;BYDAY=MON,TUE,WED,THU,FRI;BYHOUR=22;BYMINUTE=0;BYSECOND=0");
  EXPECT_EQ(w->txtDuration->text(), "+000 08:00:00");
  EXPECT_EQ(w->cboPriority->text(), "LOW");
  EXPECT_EQ(w->chkEnabled->value(), 1);
  EXPECT_EQ(w->txtComment->text(), "Weeknight window for maintenance task");
  // On a calendar the schedule box is locked and the interval is open; the SCHEDULE type turns
  // this round.
  EXPECT_TRUE(Locked(w->cboSchedule));
  EXPECT_FALSE(Locked(w->txtInterval));
  EXPECT_EQ(Items(w->lvwRefBy), "SCOTT.PING_JOB");
  // The drop-downs offer what the server has, not just the value in use: findText returns -1 for
  // an entry that is not there. Schedules are listed with their owner.
  EXPECT_TRUE(w->cboResourcePlan->findText("SYSTEM_PLAN") >= 0);
  EXPECT_TRUE(w->cboSchedule->findText("SCOTT.NIGHTLY") >= 0);
  EXPECT_EQ(AlterText(w), "");
  // Unset values are written as NULL in this script, here the plan and the end date. Since the
  // window is enabled, an enable call follows the create call.
  EXPECT_EQ(Preview(w), "/* Create Window Script */\r\nbegin\r\n"
                        "    sys.dbms_scheduler.create_window\r\n"
                        "           (window_name     => 'WEEKNIGHT_WINDOW',\r\n"
                        "            resource_plan   => NULL,\r\n"
                        "            start_date      => to_timestamp_tz('2026-01-05 22:00:00.000000 +00:00',"
                        "'yyyy.mm.dd hh24:mi:ss.ff tzh:tzm'),\r\n"
                        "            repeat_interval => 'FREQ=WEEKLY;BYDAY=MON,TUE,WED,THU,FRI;BYHOUR=22;BYMINUTE=0;"
                        "BYSECOND=0',\r\n"
                        "            end_date        => NULL,\r\n"
                        "            duration        => '+000 08:00:00',\r\n"
                        "            window_priority => 'LOW',\r\n"
                        "            comments        => 'Weeknight window for maintenance task');\r\n"
                        "    sys.dbms_scheduler.enable\r\n"
                        "           (name            => 'WEEKNIGHT_WINDOW');\r\n"
                        "end;\r\n\r\n");

  frmSchedulerWindow* n = OpenWindow("view", "NIGHT_BATCH_WINDOW");
  ASSERT_NE(n, nullptr);
  // A window on a named schedule shows the type as SCHEDULE, while the server's own word for it is
  // NAMED, as the edit test reads it from the row.
  EXPECT_EQ(n->cboType->text(), "SCHEDULE");
  EXPECT_EQ(n->cboSchedule->text(), "SCOTT.NIGHTLY");
  EXPECT_EQ(n->cboResourcePlan->text(), "SYSTEM_PLAN");
  EXPECT_EQ(n->cboPriority->text(), "HIGH");
  EXPECT_EQ(n->txtDuration->text(), "+000 03:00:00");
  // The element type is spelled out because the boxes have different classes and the list needs
  // one common pointer type. It mixes combo boxes and text boxes so that both branches of Locked()
  // are used; the object name tells which one failed.
  for (QWidget* f : std::initializer_list<QWidget*>{n->cboSchedule, n->txtInterval, n->cboType, n->txtComment})
    EXPECT_TRUE(Locked(f)) << f->objectName().toStdString();
  EXPECT_FALSE(Visible(n, "apply"));
}

TEST_F(SchedulerWindowTest, ANewWindowIsCreatedFromTheDefaults) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmSchedulerWindow* w = OpenWindow("new", "");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Scheduler Window : New");
  EXPECT_EQ(w->txtOwner->text(), "SYS");
  EXPECT_EQ(w->cboType->text(), "CALENDAR");
  EXPECT_EQ(w->cboPriority->text(), "LOW");
  EXPECT_EQ(w->chkEnabled->value(), 1);
  // Active starts ticked as well, but the create block further down has no open_window call, and
  // the stored row reads FALSE for it.
  EXPECT_EQ(w->chkActive->value(), 1);
  EXPECT_TRUE(Locked(w->cboSchedule));
  EXPECT_EQ(w->fgPriv->rows(), 1);
  EXPECT_FALSE(Enabled(w, "apply"));
  w->Toolbar->click("script");
  EXPECT_EQ(LastNotice(), "Window Name 을 입력하세요!");
  // A schedule chosen under the calendar type stays out of the block.
  Choose(w->cboType, "SCHEDULE");
  // With the type set to SCHEDULE the named schedule can be entered and the start date is locked,
  // since the schedule supplies the times.
  EXPECT_FALSE(Locked(w->cboSchedule));
  EXPECT_TRUE(Locked(w->txtStartDate));
  Type(w->cboSchedule, "SCOTT.NIGHTLY");
  // Going back to the calendar leaves the schedule's name in its locked box; the block below must
  // not pick it up.
  Choose(w->cboType, "CALENDAR");
  Type(w->txtName, "LUNCH_WINDOW");
  // Typed with dots, as in the mask of the block. Once stored and loaded again the same moment is
  // shown with dashes.
  Type(w->txtStartDate, "2030.01.07 12:00:00.000000 +00:00");
  TypeRich(w, w->txtInterval, "FREQ=DAILY;BYHOUR=12");
  Type(w->txtDuration, "+000 01:00:00");
  TypeRich(w, w->txtComment, "Kim's lunch");
  Tick(w->chkEnabled, 0);  // created disabled
  // The cleared Enabled box adds a disable call after the create call, because the window has to
  // exist before it can be disabled. The apostrophe in the comment is doubled for the literal, so
  // Kim's becomes Kim''s.
  EXPECT_EQ(CreateText(w), "/* Create Window Script */\r\nbegin\r\n"
                           "    sys.dbms_scheduler.create_window\r\n"
                           "           (window_name     => 'LUNCH_WINDOW',\r\n"
                           "            resource_plan   => NULL,\r\n"
                           "            start_date      => to_timestamp_tz('2030.01.07 12:00:00.000000 +00:00',"
                           "'yyyy.mm.dd hh24:mi:ss.ff tzh:tzm'),\r\n"
                           "            repeat_interval => 'FREQ=DAILY;BYHOUR=12',\r\n"
                           "            end_date        => NULL,\r\n"
                           "            duration        => '+000 01:00:00',\r\n"
                           "            window_priority => 'LOW',\r\n"
                           "            comments        => 'Kim''s lunch');\r\n"
                           "    sys.dbms_scheduler.disable\r\n"
                           "           (name            => 'LUNCH_WINDOW');\r\n"
                           "end;");
  w->Toolbar->click("apply");
  // The one box counted is the notice about the missing name; creating the window raised no other.
  ASSERT_EQ(boxes.count(), 1) << LastBox();
  // Plan and schedule name are both empty, which confirms that SCOTT.NIGHTLY stayed behind on the
  // form.
  EXPECT_EQ(Window("LUNCH_WINDOW"), "||CALENDAR|FREQ=DAILY;BYHOUR=12|+000 01:00:00|LOW|FALSE|FALSE|Kim's lunch");
  // The window belongs to SYS although SYSTEM created it, which is why the block gives its name
  // without an owner.
  EXPECT_EQ(Value("SELECT OWNER || ':' || OBJECT_TYPE FROM DBA_OBJECTS WHERE OBJECT_NAME = 'LUNCH_WINDOW'"),
            "SYS:WINDOW");
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->windowTitle(), "Scheduler Window : LUNCH_WINDOW");
  EXPECT_EQ(w->txtStartDate->text(), "2030-01-07 12:00:00.000000 +00:00");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
}

TEST_F(SchedulerWindowTest, AnEditChangesTheWindowInPlaceAndClosesIt) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmSchedulerWindow* w = OpenWindow("edit", "NIGHT_BATCH_WINDOW");
  ASSERT_NE(w, nullptr);
  // Bad values are the server's to refuse; nothing typed runs.
  Type(w->cboResourcePlan, "NO_SUCH_PLAN");
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  // The first line of the box is the server's error with the offending plan named in it.
  EXPECT_EQ(boxes.last().prompt.section('\n', 0, 0), "ORA-29358: resource plan NO_SUCH_PLAN does not exist");
  Type(w->cboResourcePlan, "SYSTEM_PLAN");
  // The apostrophe would end the string literal if it went into the block as typed, and the rest
  // would be read as code.
  Type(w->txtDuration, "x'); drop table scott.emp; --");
  w->Toolbar->click("apply");
  // The message returns the whole text as one value, which shows that the apostrophe arrived as
  // data and did not end the literal.
  EXPECT_EQ(boxes.last().prompt.section('\n', 0, 0),
            "ORA-27465: invalid value x'); drop table scott.emp; -- for attribute DURATION");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SCOTT.EMP"), "14");
  // Neither refused apply left a trace in the row: plan, duration and the link to the named
  // schedule are as they were. The interval is empty because the schedule supplies it.
  EXPECT_EQ(Window("NIGHT_BATCH_WINDOW"), "SYSTEM_PLAN|NIGHTLY|NAMED||+000 03:00:00|HIGH|TRUE|FALSE|Batch hours");
  // Onto a calendar of its own, with a longer duration and a new comment.
  w->Toolbar->click("refresh");
  // The refresh above reloads the form and drops the refused duration, so the changes from here on
  // are the ones in the next script.
  Choose(w->cboType, "CALENDAR");
  TypeRich(w, w->txtInterval, "FREQ=DAILY;BYHOUR=1");
  Type(w->txtDuration, "+000 04:00:00");
  TypeRich(w, w->txtComment, "night's batch");
  // Changing the type sends start date, interval and end date together, the two empty dates as
  // set_attribute_null, so that nothing of the former schedule remains in force. Plan and priority
  // did not change and are left out.
  EXPECT_EQ(AlterText(w), "/* Alter Window Script */\r\nbegin\r\n"
                          "    sys.dbms_scheduler.set_attribute_null\r\n"
                          "           (name            => 'NIGHT_BATCH_WINDOW',\r\n"
                          "            attribute       => 'START_DATE');\r\n"
                          "    sys.dbms_scheduler.set_attribute\r\n"
                          "           (name            => 'NIGHT_BATCH_WINDOW',\r\n"
                          "            attribute       => 'REPEAT_INTERVAL',\r\n"
                          "            value           => 'FREQ=DAILY;BYHOUR=1');\r\n"
                          "    sys.dbms_scheduler.set_attribute_null\r\n"
                          "           (name            => 'NIGHT_BATCH_WINDOW',\r\n"
                          "            attribute       => 'END_DATE');\r\n"
                          "    sys.dbms_scheduler.set_attribute\r\n"
                          "           (name            => 'NIGHT_BATCH_WINDOW',\r\n"
                          "            attribute       => 'DURATION',\r\n"
                          "            value           => '+000 04:00:00');\r\n"
                          "    sys.dbms_scheduler.set_attribute\r\n"
                          "           (name            => 'NIGHT_BATCH_WINDOW',\r\n"
                          "            attribute       => 'COMMENTS',\r\n"
                          "            value           => 'night''s batch');\r\n"
                          "end;");
  // The refusals above have already added boxes, so the applies from here on are compared with
  // this count instead of a fixed number.
  const qsizetype before = boxes.count();
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), before) << LastBox();
  // The schedule name is gone and the type reads CALENDAR, though no call cleared the name:
  // setting the window's own interval took its place.
  EXPECT_EQ(Window("NIGHT_BATCH_WINDOW"),
            "SYSTEM_PLAN||CALENDAR|FREQ=DAILY;BYHOUR=1|+000 04:00:00|HIGH|TRUE|FALSE|night's batch");

  // Opened on the server, it shows Active; cleared, it is closed.
  AsSystem("begin sys.dbms_scheduler.open_window('NIGHT_BATCH_WINDOW', NULL); end;");
  // The window was opened outside the form, so the form learns of it through a refresh. Without
  // one, Active would still be clear and there would be nothing to untick.
  w->Toolbar->click("refresh");
  EXPECT_EQ(w->chkActive->value(), 1);
  // While the window is open its resource plan is the one in force; closing the window below
  // empties this view again.
  EXPECT_EQ(Value("SELECT NAME FROM V$RSRC_PLAN"), "SYSTEM_PLAN");
  Tick(w->chkActive, 0);
  // Unticking Active is an action and not an attribute, so the block is a single close_window call
  // without any set_attribute.
  EXPECT_EQ(AlterText(w), "/* Alter Window Script */\r\nbegin\r\n"
                          "    sys.dbms_scheduler.close_window\r\n"
                          "           (window_name     => 'NIGHT_BATCH_WINDOW');\r\n"
                          "end;");
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), before) << LastBox();
  EXPECT_EQ(w->chkActive->value(), 0);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM V$RSRC_PLAN"), "0");
  // The window has been opened once and closed once by now, and its log holds two rows.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM DBA_SCHEDULER_WINDOW_LOG WHERE WINDOW_NAME = 'NIGHT_BATCH_WINDOW'"), "2");
  // A comment of 2,000 characters with apostrophes: stored as typed up to
  // the field's 240 characters.
  const QString longComment = QStringLiteral("it's ").repeated(400);
  // The 2,000 characters are cut to 240 without an error box. The cut falls after 48 whole repeats
  // of the 5-character text, counted before any apostrophe is doubled.
  TypeRich(w, w->txtComment, longComment);
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), before) << LastBox();
  EXPECT_EQ(Value("SELECT COMMENTS FROM DBA_SCHEDULER_WINDOWS WHERE WINDOW_NAME = 'NIGHT_BATCH_WINDOW'"), longComment.left(240));
}

}  // namespace
}  // namespace tarvik::test

// The scheduler job editor on a fresh demo database: demo jobs of every
// kind load into the seven pages, the create and alter blocks follow the
// fields, and apply runs them on the server, which then runs the jobs.
#include "scheduler_fixture.h"

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/twips.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

class SchedulerJobTest : public SchedulerTest {
 protected:
  // The user adds an argument row and fills the given cells.
  static void AddArgument(frmSchedulerJob* w, const QString& name, const QString& value) {
    w->tabObject->select("argument");
    w->Toolbar->click("add");
    const int row = w->fgArgument->rows() - 1;
    for (const auto& [col, text] : {std::pair{1, name}, std::pair{4, value}}) {
      if (text.isEmpty()) continue;
      bool cancel = false;
      emit w->fgArgument->BeforeEdit(row, col, &cancel);
      ASSERT_FALSE(cancel);
      w->fgArgument->setTextMatrix(row, col, text);
      emit w->fgArgument->AfterEdit(row, col);
    }
  }
  // The user removes an argument row, or types a value into one.
  static void DeleteArgument(frmSchedulerJob* w, int row) {
    w->tabObject->select("argument");
    w->fgArgument->setRow(row);
    w->Toolbar->click("delete");
  }
  static void EditValue(frmSchedulerJob* w, int row, const QString& value) {
    bool cancel = false;
    emit w->fgArgument->BeforeEdit(row, 4, &cancel);
    ASSERT_FALSE(cancel);
    w->fgArgument->setTextMatrix(row, 4, value);
    emit w->fgArgument->AfterEdit(row, 4);
  }
  // One step of a mix: "-2" removes row 2, "2=v" types v into row 2's
  // value, "+v" adds a row with the value v (with "NAME:v" a named one).
  static void Step(frmSchedulerJob* w, const QString& step) {
    if (step.startsWith('-')) return DeleteArgument(w, step.mid(1).toInt());
    if (step.startsWith('+')) {
      const QString v = step.mid(1);
      return v.contains(':') ? AddArgument(w, v.section(':', 0, 0), v.section(':', 1)) : AddArgument(w, "", v);
    }
    EditValue(w, step.section('=', 0, 0).toInt(), step.section('=', 1));
  }
  // The job's stored arguments, "position:name:value" joined by ",".
  static QString StoredArguments(const QString& name) {
    ado::Recordset rs = core::MainConnection->Execute(
        "SELECT ARGUMENT_POSITION || ':' || ARGUMENT_NAME || ':' || VALUE FROM ALL_SCHEDULER_JOB_ARGS WHERE OWNER = "
        "'SCOTT' AND JOB_NAME = '" + name + "' ORDER BY ARGUMENT_POSITION");
    QStringList rows;
    for (; !rs.Eof(); rs.MoveNext()) rows << rs.Fields(0).Value().toString();
    return rows.join(',');
  }
  // The argument grid the same way, hidden rows left out.
  static QString GridArguments(const frmSchedulerJob* w) {
    QStringList rows;
    for (int r = 1; r < w->fgArgument->rows(); ++r)
      if (!w->fgArgument->rowHidden(r))
        rows << w->fgArgument->textMatrix(r, 2) + ":" + w->fgArgument->textMatrix(r, 1) + ":" +
                    w->fgArgument->textMatrix(r, 4);
    return rows.join(',');
  }
  static QString Job(const QString& columns, const QString& name) {
    return Value("SELECT " + columns + " FROM ALL_SCHEDULER_JOBS WHERE OWNER = 'SCOTT' AND JOB_NAME = '" + name + "'");
  }
};

TEST_F(SchedulerJobTest, DemoJobsLoadIntoTheirPages) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmSchedulerJob* w = OpenJob("edit", "SCOTT", "CLEANUP_JOB");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Scheduler Job : SCOTT.CLEANUP_JOB");
  EXPECT_EQ(w->cboOwner->text(), "SCOTT");
  EXPECT_EQ(w->txtCreator->text(), "SCOTT");
  EXPECT_EQ(w->txtJobClass->text(), "DEFAULT_JOB_CLASS");
  EXPECT_EQ(w->cboLoggingLevel->text(), "RUNS");
  EXPECT_EQ(w->txtMaxFailures->text(), "3");
  EXPECT_EQ(w->txtMaxRuns->text(), "");
  EXPECT_EQ(w->txtPriority->text(), "3");
  EXPECT_EQ(w->txtComment->text(), "Weekly cleanup");
  EXPECT_EQ(w->chkEnabled->value(), 1);
  EXPECT_EQ(w->chkEnabled->tag(), "1");
  EXPECT_EQ(w->chkAutoDrop->value(), 0);
  EXPECT_EQ(Ticked(w->lvwRaiseEvents), "JOB_STARTED|JOB_FAILED");
  EXPECT_EQ(w->cboJobType->text(), "PLSQL_BLOCK");
  EXPECT_EQ(w->txtAction->text(), "BEGIN SCOTT.PING; END;");
  EXPECT_EQ(w->cboScheduleType->text(), "CALENDAR");
  EXPECT_EQ(w->txtInterval->text(), "FREQ=WEEKLY;BYDAY=SUN;BYHOUR=3;BYMINUTE=0;BYSECOND=0");
  EXPECT_EQ(w->txtStartDate->text(), "2026-01-04 03:00:00.000000 +00:00");
  // Locks by mode and type: the calendar's fields open, the others shut.
  EXPECT_TRUE(w->txtName->isReadOnly());
  EXPECT_TRUE(w->txtProgram->isReadOnly());
  EXPECT_FALSE(w->txtAction->isReadOnly());
  EXPECT_TRUE(w->txtSchedule->isReadOnly());
  EXPECT_FALSE(w->txtInterval->isReadOnly());
  EXPECT_TRUE(w->txtQueue->isReadOnly());
  // The demo ran it once: one log row.
  EXPECT_EQ(w->fgLog->rows(), 2);
  EXPECT_EQ(w->fgLog->textMatrix(1, 3) + "|" + w->fgLog->textMatrix(1, 4) + "|" + w->fgLog->textMatrix(1, 5),
            "RUN|SUCCEEDED|SCOTT");
  EXPECT_EQ(Items(w->lvwRef), "SYS.DEFAULT_JOB_CLASS");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  // An uncounted field alone leaves apply off; the comment counts.
  Type(w->txtJobClass, "BATCH_CLASS");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  EXPECT_FALSE(Enabled(w, "apply"));
  TypeRich(w, w->txtComment, "changed");
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
  EXPECT_TRUE(Enabled(w, "apply"));

  // A program job on a window; its References list the class and the
  // program (SYS's windows are not among the objects SCOTT sees).
  frmSchedulerJob* p = OpenJob("edit", "SCOTT", "PING_JOB");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->cboJobType->text(), "PROGRAM");
  EXPECT_EQ(p->txtProgram->text(), "SCOTT.PING_PROGRAM");
  EXPECT_FALSE(p->txtProgram->isReadOnly());
  EXPECT_TRUE(p->txtAction->isReadOnly());
  EXPECT_EQ(p->cboScheduleType->text(), "WINDOW");
  EXPECT_EQ(p->txtSchedule->text(), "SYS.WEEKNIGHT_WINDOW");
  EXPECT_EQ(Items(p->lvwRef), "SCOTT.PING_PROGRAM|SYS.DEFAULT_JOB_CLASS");
  EXPECT_EQ(p->lvwRef->itemAt(1)->tag(), "PROGRAM");

  // Arguments: a program's by name, an executable's by position (no name).
  frmSchedulerJob* named = OpenJob("view", "SCOTT", "RAISE_JOB");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(Rows(named->fgArgument), "P_EMPNO|1|NUMBER|7369|0");
  EXPECT_EQ(named->cboScheduleType->text(), "SCHEDULE");
  EXPECT_EQ(named->txtSchedule->text(), "SCOTT.NIGHTLY");
  frmSchedulerJob* positional = OpenJob("view", "SCOTT", "ECHO_JOB");
  ASSERT_NE(positional, nullptr);
  EXPECT_EQ(Rows(positional->fgArgument), "|1|VARCHAR2|scott|0\n|2|VARCHAR2|monthly|0");
  // View: nothing editable, no apply, the argument grid refuses edits.
  EXPECT_FALSE(Visible(positional, "apply"));
  EXPECT_TRUE(positional->txtComment->isReadOnly());
  bool cancel = false;
  emit positional->fgArgument->BeforeEdit(1, 4, &cancel);
  EXPECT_TRUE(cancel);
}

TEST_F(SchedulerJobTest, ANewJobIsCreatedDisabledThenEnabledAndAlteredInPlace) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmSchedulerJob* w = OpenJob("new", "", "");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Scheduler Job : New");
  EXPECT_EQ(w->cboOwner->text(), "SCOTT");
  EXPECT_FALSE(w->cboOwner->locked());
  Type(w->txtName, "NIGHT_NOTE");
  EXPECT_TRUE(Enabled(w, "apply"));
  Choose(w->cboLoggingLevel, "RUNS");
  Choose(w->cboJobType, "PLSQL_BLOCK");
  TypeRich(w, w->txtAction, "INSERT INTO BONUS (ENAME) VALUES ('KIM');");
  Choose(w->cboScheduleType, "CALENDAR");
  Type(w->txtStartDate, "2030-01-01 03:00:00.000000 +00:00");
  TypeRich(w, w->txtInterval, "FREQ=DAILY;BYHOUR=3");
  TypeRich(w, w->txtComment, "Kim's note");
  Type(w->txtMaxRuns, "3");
  Tick(w->chkEnabled, 1);
  w->lvwRaiseEvents->item("JOB_STARTED")->setChecked(true);
  w->lvwRaiseEvents->item("JOB_FAILED")->setChecked(true);
  const QString created =
      "/* Create Scheduler Job Script */\r\nbegin\r\n"
      "    sys.dbms_scheduler.create_job\r\n"
      "           (job_name            => 'SCOTT.NIGHT_NOTE',\r\n"
      "            job_type            => 'PLSQL_BLOCK',\r\n"
      "            job_action          => 'INSERT INTO BONUS (ENAME) VALUES (''KIM'');',\r\n"
      "            start_date          => to_timestamp_tz('2030-01-01 03:00:00.000000 +00:00','yyyy-mm-dd hh24:mi:ss.ff tzh:tzm'),\r\n"
      "            repeat_interval     => 'FREQ=DAILY;BYHOUR=3',\r\n"
      "            job_class           => '',\r\n"
      "            enabled             => FALSE,\r\n"
      "            auto_drop           => FALSE,\r\n"
      "            comments            => 'Kim''s note');\r\n"
      "    sys.dbms_scheduler.set_attribute\r\n"
      "           (name                => 'SCOTT.NIGHT_NOTE',\r\n"
      "            attribute           => 'RESTARTABLE',\r\n"
      "            value               => FALSE);\r\n"
      "    sys.dbms_scheduler.set_attribute\r\n"
      "           (name                => 'SCOTT.NIGHT_NOTE',\r\n"
      "            attribute           => 'LOGGING_LEVEL',\r\n"
      "            value               => sys.dbms_scheduler.LOGGING_RUNS);\r\n"
      "    sys.dbms_scheduler.set_attribute\r\n"
      "           (name                => 'SCOTT.NIGHT_NOTE',\r\n"
      "            attribute           => 'STOP_ON_WINDOW_CLOSE',\r\n"
      "            value               => FALSE);\r\n"
      "    sys.dbms_scheduler.set_attribute_null\r\n"
      "           (name                => 'SCOTT.NIGHT_NOTE',\r\n"
      "            attribute           => 'MAX_FAILURES');\r\n"
      "    sys.dbms_scheduler.set_attribute\r\n"
      "           (name                => 'SCOTT.NIGHT_NOTE',\r\n"
      "            attribute           => 'MAX_RUNS',\r\n"
      "            value               => 3);\r\n"
      "    sys.dbms_scheduler.set_attribute_null\r\n"
      "           (name                => 'SCOTT.NIGHT_NOTE',\r\n"
      "            attribute           => 'JOB_PRIORITY');\r\n"
      "    sys.dbms_scheduler.set_attribute_null\r\n"
      "           (name                => 'SCOTT.NIGHT_NOTE',\r\n"
      "            attribute           => 'SCHEDULE_LIMIT');\r\n"
      "    sys.dbms_scheduler.set_attribute\r\n"
      "           (name                => 'SCOTT.NIGHT_NOTE',\r\n"
      "            attribute           => 'RAISE_EVENTS',\r\n"
      "            value               => sys.dbms_scheduler.JOB_STARTED + sys.dbms_scheduler.JOB_FAILED);\r\n"
      "    sys.dbms_scheduler.enable\r\n"
      "           (name                => 'SCOTT.NIGHT_NOTE');\r\n"
      "end;";
  EXPECT_EQ(CreateText(w), created);
  AddGrant(w, "HR", "Alter");
  EXPECT_EQ(Preview(w), created + "\r\n\r\n/* Grant & Revoke Privilege */\r\nGRANT Alter ON NIGHT_NOTE TO HR;\r\n");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(Job("ENABLED || '|' || STATE || '|' || RAISE_EVENTS || '|' || MAX_RUNS || '|' || JOB_ACTION || '|' || COMMENTS",
                "NIGHT_NOTE"),
            "TRUE|SCHEDULED|JOB_STARTED,JOB_FAILED|3|INSERT INTO BONUS (ENAME) VALUES ('KIM');|Kim's note");
  EXPECT_EQ(Value("SELECT GRANTEE || ':' || PRIVILEGE FROM USER_TAB_PRIVS WHERE TABLE_NAME = 'NIGHT_NOTE'"), "HR:ALTER");
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->windowTitle(), "Scheduler Job : NIGHT_NOTE");
  EXPECT_EQ(w->txtCreator->text(), "SCOTT");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  EXPECT_TRUE(w->txtName->isReadOnly());

  // Nothing changed: nothing to run.
  QString unchanged;
  EXPECT_TRUE(w->BuildAlterStatement(unchanged));
  EXPECT_EQ(unchanged, "");
  Tick(w->chkEnabled, 0);
  TypeRich(w, w->txtComment, "quiet");
  Type(w->txtMaxRuns, "");
  w->lvwRaiseEvents->item("JOB_COMPLETED")->setChecked(true);
  EXPECT_EQ(AlterText(w),
            "/* Alter Scheduler Job Script */\r\nbegin\r\n"
            "    sys.dbms_scheduler.set_attribute\r\n"
            "           (name                => 'SCOTT.NIGHT_NOTE',\r\n"
            "            attribute           => 'COMMENTS',\r\n"
            "            value               => 'quiet');\r\n"
            "    sys.dbms_scheduler.set_attribute\r\n"
            "           (name                => 'SCOTT.NIGHT_NOTE',\r\n"
            "            attribute           => 'ENABLED',\r\n"
            "            value               => FALSE);\r\n"
            "    sys.dbms_scheduler.set_attribute_null\r\n"
            "           (name                => 'SCOTT.NIGHT_NOTE',\r\n"
            "            attribute           => 'MAX_RUNS');\r\n"
            "    sys.dbms_scheduler.set_attribute\r\n"
            "           (name                => 'SCOTT.NIGHT_NOTE',\r\n"
            "            attribute           => 'RAISE_EVENTS',\r\n"
            "            value               => sys.dbms_scheduler.JOB_STARTED + sys.dbms_scheduler.JOB_FAILED + "
            "sys.dbms_scheduler.JOB_COMPLETED);\r\n"
            "end;");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(Job("ENABLED || '|' || STATE || '|' || RAISE_EVENTS || '|' || MAX_RUNS || '|' || COMMENTS", "NIGHT_NOTE"),
            "FALSE|DISABLED|JOB_STARTED,JOB_FAILED,JOB_COMPLETED||quiet");
  // The grant survived the change.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_TAB_PRIVS WHERE TABLE_NAME = 'NIGHT_NOTE'"), "1");

  // Raise events taken away elsewhere are gone after a refresh.
  AsSystem("begin sys.dbms_scheduler.set_attribute_null('SCOTT.NIGHT_NOTE', 'RAISE_EVENTS'); end;");
  w->Toolbar->click("refresh");
  EXPECT_EQ(Ticked(w->lvwRaiseEvents), "");
  QString none;
  EXPECT_TRUE(w->BuildAlterStatement(none));
  EXPECT_EQ(none, "");
}

TEST_F(SchedulerJobTest, PositionalArgumentsAreSetAndTheJobRunsWithThem) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmSchedulerJob* w = OpenJob("new", "", "");
  ASSERT_NE(w, nullptr);
  Type(w->txtName, "RAISE_ALLEN");
  Choose(w->cboLoggingLevel, "FULL");
  Choose(w->cboJobType, "STORED_PROCEDURE");
  TypeRich(w, w->txtAction, "SCOTT.RAISE_SALARY");
  AddArgument(w, "", "7499");
  AddArgument(w, "", "10");
  AddArgument(w, "", "");  // an empty row counts for nothing
  QString block;
  ASSERT_TRUE(w->BuildCreateStatement(block));
  EXPECT_TRUE(block.contains("            number_of_arguments => '2',\r\n"));
  EXPECT_TRUE(block.contains("            schedule_name       => '',\r\n"));
  EXPECT_TRUE(block.endsWith("    sys.dbms_scheduler.set_job_argument_value\r\n"
                             "           (job_name          => 'SCOTT.RAISE_ALLEN',\r\n"
                             "            argument_position => '1',\r\n"
                             "            argument_value    => '7499');\r\n"
                             "    sys.dbms_scheduler.set_job_argument_value\r\n"
                             "           (job_name          => 'SCOTT.RAISE_ALLEN',\r\n"
                             "            argument_position => '2',\r\n"
                             "            argument_value    => '10');\r\n"
                             "end;"))
      << block.toStdString();
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(Rows(w->fgArgument), "|1|VARCHAR2|7499|0\n|2|VARCHAR2|10|0");
  const QString before = Value("SELECT SAL FROM EMP WHERE EMPNO = 7499");
  AsSystem("begin sys.dbms_scheduler.run_job('SCOTT.RAISE_ALLEN'); end;");
  EXPECT_EQ(Value("SELECT SAL FROM EMP WHERE EMPNO = 7499"), Value("SELECT " + before + " * 1.1 FROM DUAL"));
  w->Toolbar->click("refresh");
  EXPECT_EQ(w->fgLog->rows(), 2);
  EXPECT_EQ(w->fgLog->textMatrix(1, 4), "SUCCEEDED");
}

// A job's own arguments after every mix of removed, added and changed
// rows: the server holds the rows the grid shows, in grid order, from
// position 1 on, and the count follows them.
TEST_F(SchedulerJobTest, EveryMixOfArgumentRowsIsWhatTheServerHolds) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  struct Mix {
    const char* what;
    QStringList steps;
    QString stored;  // "count|position:name:value,..."
    QString block;   // the whole alter block, where the case shows it
  };
  const QString valuesB1C2 =
      "    sys.dbms_scheduler.set_job_argument_value\r\n"
      "           (job_name          => 'SCOTT.MIX1',\r\n"
      "            argument_position => '1',\r\n"
      "            argument_value    => 'b');\r\n"
      "    sys.dbms_scheduler.set_job_argument_value\r\n"
      "           (job_name          => 'SCOTT.MIX1',\r\n"
      "            argument_position => '2',\r\n"
      "            argument_value    => 'c');\r\n";
  const std::vector<Mix> mixes = {
      {"the first removed", {"-1"}, "2|1::b,2::c",
       "/* Alter Scheduler Job Script */\r\nbegin\r\n" + valuesB1C2 +
           "    sys.dbms_scheduler.set_attribute\r\n"
           "           (name                => 'SCOTT.MIX1',\r\n"
           "            attribute           => 'NUMBER_OF_ARGUMENTS',\r\n"
           "            value               => 2);\r\n"
           "end;"},
      {"the middle one removed", {"-2"}, "2|1::a,2::c", ""},
      {"the last removed", {"-3"}, "2|1::a,2::b", ""},
      {"one added", {"+d"}, "4|1::a,2::b,3::c,4::d",
       "/* Alter Scheduler Job Script */\r\nbegin\r\n"
       "    sys.dbms_scheduler.set_attribute\r\n"
       "           (name                => 'SCOTT.MIX4',\r\n"
       "            attribute           => 'NUMBER_OF_ARGUMENTS',\r\n"
       "            value               => 4);\r\n"
       "    sys.dbms_scheduler.set_job_argument_value\r\n"
       "           (job_name          => 'SCOTT.MIX4',\r\n"
       "            argument_position => '1',\r\n"
       "            argument_value    => 'a');\r\n"
       "    sys.dbms_scheduler.set_job_argument_value\r\n"
       "           (job_name          => 'SCOTT.MIX4',\r\n"
       "            argument_position => '2',\r\n"
       "            argument_value    => 'b');\r\n"
       "    sys.dbms_scheduler.set_job_argument_value\r\n"
       "           (job_name          => 'SCOTT.MIX4',\r\n"
       "            argument_position => '3',\r\n"
       "            argument_value    => 'c');\r\n"
       "    sys.dbms_scheduler.set_job_argument_value\r\n"
       "           (job_name          => 'SCOTT.MIX4',\r\n"
       "            argument_position => '4',\r\n"
       "            argument_value    => 'd');\r\n"
       "end;"},
      {"one removed, one added", {"-1", "+d"}, "3|1::b,2::c,3::d", ""},
      {"one changed", {"2=B"}, "3|1::a,2::B,3::c", ""},
      {"removed, changed and added", {"-1", "3=C", "+d"}, "3|1::b,2::C,3::d", ""},
      {"two removed, two added", {"-1", "-3", "+d", "+e"}, "3|1::b,2::d,3::e", ""},
      {"all removed", {"-1", "-2", "-3"}, "0|", ""},
      {"all removed, one added", {"-1", "-2", "-3", "+d"}, "1|1::d", ""},
  };
  int n = 0;
  for (const Mix& mix : mixes) {
    SCOPED_TRACE(mix.what);
    const QString job = "MIX" + QString::number(++n);
    AsSystem(("begin sys.dbms_scheduler.create_job(job_name => 'SCOTT." + job +
              "', job_type => 'EXECUTABLE', job_action => '/bin/echo', number_of_arguments => 3, enabled => FALSE); "
              "sys.dbms_scheduler.set_job_argument_value('SCOTT." + job + "', 1, 'a'); "
              "sys.dbms_scheduler.set_job_argument_value('SCOTT." + job + "', 2, 'b'); "
              "sys.dbms_scheduler.set_job_argument_value('SCOTT." + job + "', 3, 'c'); end;")
                 .toStdString());
    frmSchedulerJob* w = OpenJob("edit", "SCOTT", job);
    ASSERT_NE(w, nullptr);
    for (const QString& step : mix.steps) Step(w, step);
    if (!mix.block.isEmpty()) {
      EXPECT_EQ(AlterText(w), mix.block);
    }
    w->Toolbar->click("apply");
    ASSERT_EQ(boxes.count(), 0) << LastBox();
    EXPECT_EQ(Job("NUMBER_OF_ARGUMENTS", job) + "|" + StoredArguments(job), mix.stored);
    EXPECT_EQ(GridArguments(w), mix.stored.section('|', 1));
  }
}

// A program's job: a removed row's own value is reset, so the program's
// default holds again; the other rows keep their names.
TEST_F(SchedulerJobTest, EveryMixOfProgramArgumentRowsIsWhatTheServerHolds) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  AsSystem("begin sys.dbms_scheduler.create_program('SCOTT.MIXP', 'STORED_PROCEDURE', 'SCOTT.RAISE_SALARY', 3); "
           "sys.dbms_scheduler.define_program_argument('SCOTT.MIXP', 1, 'P1', 'VARCHAR2', 'd1'); "
           "sys.dbms_scheduler.define_program_argument('SCOTT.MIXP', 2, 'P2', 'VARCHAR2', 'd2'); "
           "sys.dbms_scheduler.define_program_argument('SCOTT.MIXP', 3, 'P3', 'VARCHAR2', 'd3'); "
           "sys.dbms_scheduler.enable('SCOTT.MIXP'); end;");
  struct Mix {
    const char* what;
    QStringList steps;
    QString stored;
    QString block;
  };
  const std::vector<Mix> mixes = {
      {"one removed", {"-1"}, "2:P2:b",
       "/* Alter Scheduler Job Script */\r\nbegin\r\n"
       "    sys.dbms_scheduler.reset_job_argument_value\r\n"
       "           (job_name          => 'SCOTT.MIXJ1',\r\n"
       "            argument_name     => 'P1');\r\n"
       "    sys.dbms_scheduler.set_job_argument_value\r\n"
       "           (job_name          => 'SCOTT.MIXJ1',\r\n"
       "            argument_name     => 'P2',\r\n"
       "            argument_value    => 'b');\r\n"
       "end;"},
      {"one removed, another added", {"-2", "+P3:c"}, "1:P1:a,3:P3:c", ""},
      {"one changed", {"1=A"}, "1:P1:A,2:P2:b", ""},
      {"one removed and added again", {"-1", "+P1:z"}, "1:P1:z,2:P2:b", ""},
      {"all removed", {"-1", "-2"}, "", ""},
  };
  int n = 0;
  for (const Mix& mix : mixes) {
    SCOPED_TRACE(mix.what);
    const QString job = "MIXJ" + QString::number(++n);
    AsSystem(("begin sys.dbms_scheduler.create_job(job_name => 'SCOTT." + job +
              "', program_name => 'SCOTT.MIXP', enabled => FALSE); "
              "sys.dbms_scheduler.set_job_argument_value(job_name => 'SCOTT." + job +
              "', argument_name => 'P1', argument_value => 'a'); "
              "sys.dbms_scheduler.set_job_argument_value(job_name => 'SCOTT." + job +
              "', argument_name => 'P2', argument_value => 'b'); end;")
                 .toStdString());
    frmSchedulerJob* w = OpenJob("edit", "SCOTT", job);
    ASSERT_NE(w, nullptr);
    for (const QString& step : mix.steps) Step(w, step);
    if (!mix.block.isEmpty()) {
      EXPECT_EQ(AlterText(w), mix.block);
    }
    w->Toolbar->click("apply");
    ASSERT_EQ(boxes.count(), 0) << LastBox();
    EXPECT_EQ(StoredArguments(job), mix.stored);
    EXPECT_EQ(GridArguments(w), mix.stored);
  }
}

// The References splitter dragged over the window beside its page: to the
// near end past the page's edges, else to the pointer. The schedule editor
// moves it over its page only.
TEST_F(SchedulerJobTest, TheReferencesSplitterFollowsADragOverTheWindow) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  for (const char* type : {"JOB", "JOB CLASS", "PROGRAM", "WINDOW", "SCHEDULE"}) {
    SCOPED_TRACE(type);
    auto* w = OpenEditor<EditorSkeleton>(type, "new", "", "");
    ASSERT_NE(w, nullptr);
    w->tabObject->select("reference");
    const QWidget* page = w->fraBorder(1);
    const int left = ui::Twips::toTwips(page->mapTo(w, QPoint(0, 0))).x(), span = ui::Twips::width(page) - 120;
    const bool follows = QString(type) != "SCHEDULE";
    w->RouteDragOver(w->lblLineX, w, left + 30 + span / 4, 100);
    EXPECT_NEAR(w->DependencySplitRatio(), follows ? 0.25 : 0.5, 0.01);
    w->RouteDragOver(w->lblLineX, w, left + span + 120, 100);
    EXPECT_EQ(w->DependencySplitRatio(), follows ? 1.0 : 0.5);
    w->RouteDragOver(w->lblLineX, w->Toolbar, left + 30 + span / 2, 100);  // over the toolbar: nothing
    EXPECT_EQ(w->DependencySplitRatio(), follows ? 1.0 : 0.5);
    w->RouteDragOver(w->lblLineX, w, left + 60, 100);
    EXPECT_EQ(w->DependencySplitRatio(), follows ? 0.0 : 0.5);
  }
}

TEST_F(SchedulerJobTest, EachCheckStopsTheBlockWithItsNotice) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmSchedulerJob* w = OpenJob("new", "", "");
  ASSERT_NE(w, nullptr);
  struct Step {
    std::function<void()> edit;
    QString notice;
  };
  const std::vector<Step> steps = {
      {[&] { Type(w->cboOwner, ""); }, "Job Owner 을 입력하세요!"},
      {[&] { Type(w->cboOwner, "SCOTT"); }, "Job Name 을 입력하세요!"},
      {[&] { Type(w->txtName, "CHECKED"); }, "Logging Level 을 선택하세요!"},
      {[&] { Choose(w->cboLoggingLevel, "RUNS"); }, "Job type 을 선택하세요!"},
      {[&] { Choose(w->cboJobType, "PROGRAM"); }, "Program Name 을 입력하세요!"},
      {[&] { Choose(w->cboJobType, "PLSQL_BLOCK"); }, "Job Action 을 입력하세요!"},
      {[&] { TypeRich(w, w->txtAction, "NULL;"); Choose(w->cboScheduleType, "CALENDAR"); }, "Repeat Interval 를 입력하세요!"},
      {[&] { Choose(w->cboScheduleType, "EVENT"); TypeRich(w, w->txtCondition, "1 = 1"); },
       "Event Queue & Condition 을 입력하세요!"},
      {[&] { Choose(w->cboScheduleType, "SCHEDULE"); }, "Schedule 을 입력하세요!"},
      {[&] { Choose(w->cboScheduleType, "WINDOW"); }, "Window 를 입력하세요!"},
      {[&] { Choose(w->cboScheduleType, "WINDOW_GROUP"); }, "Window Group 을 입력하세요!"},
      {[&] { Type(w->txtSchedule, "SYS.MAINTENANCE_WINDOW_GROUP"); AddArgument(w, "P_ONE", ""); },
       "Argument 를 정확히 입력하세요!"},
  };
  for (const Step& step : steps) {
    step.edit();
    const qsizetype before = boxes.count();
    QString block;
    EXPECT_FALSE(w->BuildCreateStatement(block)) << step.notice.toStdString();
    ASSERT_EQ(boxes.count(), before + 1) << step.notice.toStdString();
    EXPECT_EQ(LastNotice(), step.notice);
  }
}

TEST_F(SchedulerJobTest, BadValuesGetTheServersErrorAndRunNothing) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmSchedulerJob* w = OpenJob("edit", "SCOTT", "CLEANUP_JOB");
  ASSERT_NE(w, nullptr);
  struct Case {
    ui::TextBox* field;
    QString value, error;
  };
  for (const Case& c : {Case{w->txtMaxRuns, "x", "ORA-27465: invalid value x for attribute MAX_RUNS"},
                        Case{w->txtMaxRuns, "-1", "ORA-27465: invalid value -1 for attribute MAX_RUNS"},
                        Case{w->txtMaxRuns, "1); sys.dbms_scheduler.drop_job('SCOTT.CLEANUP_JOB'",
                             "ORA-27465: invalid value 1); sys.dbms_scheduler.drop_job('SCOTT.CLEANUP_JOB' for "
                             "attribute MAX_RUNS"}}) {
    // Not counted on its own: apply as the window would run it.
    Type(c.field, c.value);
    const qsizetype before = boxes.count();
    w->ApplyChanges();
    ASSERT_EQ(boxes.count(), before + 1);
    EXPECT_EQ(boxes.last().prompt.section('\n', 0, 0), c.error);
    EXPECT_EQ(Job("COMMENTS || '|' || MAX_RUNS", "CLEANUP_JOB"), "Weekly cleanup|");
  }
  // A calendar string the server cannot read.
  Type(w->txtMaxRuns, "");
  TypeRich(w, w->txtInterval, "FREQ=SOMETIMES");
  w->ApplyChanges();
  EXPECT_EQ(boxes.last().prompt.section('\n', 0, 0),
            "ORA-27452: \"FREQ=SOMETIMES\" is an invalid name for a database object.");
  EXPECT_EQ(Job("REPEAT_INTERVAL", "CLEANUP_JOB"), "FREQ=WEEKLY;BYDAY=SUN;BYHOUR=3;BYMINUTE=0;BYSECOND=0");
}

TEST_F(SchedulerJobTest, BelowReleaseTenTwoTheTypesAndEventsAreLocked) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  const double version = core::OracleVersion;
  core::OracleVersion = 10.1;
  frmSchedulerJob* w = OpenJob("new", "", "");
  const bool opened = w != nullptr;
  if (opened) {
    EXPECT_EQ(w->cboScheduleType->text(), "SCHEDULE");
    EXPECT_TRUE(w->cboScheduleType->locked());
    EXPECT_TRUE(w->cboJobType->locked());
    EXPECT_FALSE(w->lvwRaiseEvents->isEnabled());
    EXPECT_TRUE(w->txtQueue->isReadOnly());
    EXPECT_FALSE(w->txtSchedule->isReadOnly());
  }
  core::OracleVersion = version;
  EXPECT_TRUE(opened);
}

}  // namespace
}  // namespace tarvik::test

// The scheduler blocks from plain states: the exact blocks, the argument
// rows each grid state gives, the checks in their order, and typed values
// that never run as PL/SQL.
#include <gtest/gtest.h>

#include "editors/framework/qstring_printer.h"
#include "editors/scheduler/scheduler_script.h"

using namespace tarvik::editors;

namespace {

// A field that still holds its loaded value.
ScriptField Same(const char* text) { return {QString::fromUtf8(text), QString::fromUtf8(text)}; }
ScriptField Typed(const char* text, const char* loaded = "") {
  return {QString::fromUtf8(text), QString::fromUtf8(loaded)};
}

// A stored procedure job on a named schedule that passes every check.
JobState Job() {
  JobState s;
  s.jobName = "SCOTT.J";
  s.loggingLevel = Same("OFF");
  s.jobType = Same("STORED_PROCEDURE");
  s.action = Same("SCOTT.P");
  s.scheduleType = Same("SCHEDULE");
  s.schedule = Same("SCOTT.NIGHTLY");
  s.jobClass = Same("DEFAULT_JOB_CLASS");
  for (ScriptField* box : {&s.enabled, &s.autoDrop, &s.restartable, &s.stopOnWindow}) *box = Same("0");
  return s;
}

// A job argument row the load brought, and one the user added.
JobArgumentRow LoadedArgument(const char* position, const char* value, bool deleted = false, const char* name = "") {
  return {Same(name), Same(position), Same(value), deleted, true};
}
JobArgumentRow AddedJobArgument(const char* name, const char* value) { return {Typed(name), Typed(""), Typed(value)}; }

const QString kAlterJob = "/* Alter Scheduler Job Script */\r\nbegin\r\n";

// A program argument row the user added, and one the load brought.
ProgramArgumentRow AddedArgument(const char* name, const char* type, const char* defaultValue) {
  return {Typed(name), Typed(""), Typed(type), Typed(defaultValue), Typed("0", "0")};
}
ProgramArgumentRow LoadedProgramArgument(const char* name, const char* position, const char* type,
                                         const char* defaultValue) {
  return {Same(name), Same(position), Same(type), Same(defaultValue), Same("0"), true};
}

}  // namespace

TEST(SchedulerJobBlocks, ChecksRefuseInTheirOrder) {
  struct Case {
    const char* notice;
    void (*edit)(JobState&);
  };
  const Case cases[] = {
      {"Job Owner 을 입력하세요!", [](JobState& s) { s.ownerEmpty = s.nameEmpty = true; }},
      {"Job Name 을 입력하세요!", [](JobState& s) { s.nameEmpty = true; }},
      {"Logging Level 을 선택하세요!", [](JobState& s) { s.loggingLevel = Typed(""); }},
      {"Job type 을 선택하세요!", [](JobState& s) { s.jobType = Typed(""); }},
      {"Program Name 을 입력하세요!", [](JobState& s) { s.jobType = Typed("PROGRAM"); }},
      {"Job Action 을 입력하세요!", [](JobState& s) { s.action = Typed(""); }},
      {"Repeat Interval 를 입력하세요!", [](JobState& s) { s.scheduleType = Typed("CALENDAR"); }},
      {"Event Queue & Condition 을 입력하세요!",
       [](JobState& s) {
         s.scheduleType = Typed("EVENT");
         s.condition = Typed("tab.user_data.x = 1");
       }},
      {"Window Group 을 입력하세요!",
       [](JobState& s) {
         s.scheduleType = Typed("WINDOW_GROUP");
         s.schedule = Typed("");
       }},
      // a row with a name and no value
      {"Argument 를 정확히 입력하세요!", [](JobState& s) { s.arguments = {AddedJobArgument("P_A", "")}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    JobState s = Job();
    c.edit(s);
    for (const BuiltScript& b : {BuildJobCreateBlock(s), BuildJobAlterBlock(s)}) {
      EXPECT_EQ(b.refusal, QString::fromUtf8(c.notice));
      EXPECT_EQ(b.text, "");
    }
  }
}

// The job is created disabled with its own arguments numbered by their
// places (a blank row keeps its place), then enabled; a typed value that is
// no whole number goes in quoted.
TEST(SchedulerJobBlocks, CreateSetsEveryAttributeThenTheArgumentsThenEnables) {
  JobState s = Job();
  s.enabled = Typed("1");
  s.autoDrop = Typed("1");
  s.maxFailures = Typed("1; x");
  s.priority = Typed("2");
  s.arguments = {AddedJobArgument("", "7369"), AddedJobArgument("", ""), AddedJobArgument("P_NAME", "it's")};
  const BuiltScript b = BuildJobCreateBlock(s);
  EXPECT_FALSE(b.refused());
  EXPECT_EQ(b.text,
      "/* Create Scheduler Job Script */\r\n"
      "begin\r\n"
      "    sys.dbms_scheduler.create_job\r\n"
      "           (job_name            => 'SCOTT.J',\r\n"
      "            job_type            => 'STORED_PROCEDURE',\r\n"
      "            job_action          => 'SCOTT.P',\r\n"
      "            number_of_arguments => '2',\r\n"
      "            schedule_name       => 'SCOTT.NIGHTLY',\r\n"
      "            job_class           => 'DEFAULT_JOB_CLASS',\r\n"
      "            enabled             => FALSE,\r\n"
      "            auto_drop           => TRUE,\r\n"
      "            comments            => '');\r\n"
      "    sys.dbms_scheduler.set_attribute\r\n"
      "           (name                => 'SCOTT.J',\r\n"
      "            attribute           => 'RESTARTABLE',\r\n"
      "            value               => FALSE);\r\n"
      "    sys.dbms_scheduler.set_attribute\r\n"
      "           (name                => 'SCOTT.J',\r\n"
      "            attribute           => 'LOGGING_LEVEL',\r\n"
      "            value               => sys.dbms_scheduler.LOGGING_OFF);\r\n"
      "    sys.dbms_scheduler.set_attribute\r\n"
      "           (name                => 'SCOTT.J',\r\n"
      "            attribute           => 'STOP_ON_WINDOW_CLOSE',\r\n"
      "            value               => FALSE);\r\n"
      "    sys.dbms_scheduler.set_attribute\r\n"
      "           (name                => 'SCOTT.J',\r\n"
      "            attribute           => 'MAX_FAILURES',\r\n"
      "            value               => '1; x');\r\n"
      "    sys.dbms_scheduler.set_attribute_null\r\n"
      "           (name                => 'SCOTT.J',\r\n"
      "            attribute           => 'MAX_RUNS');\r\n"
      "    sys.dbms_scheduler.set_attribute\r\n"
      "           (name                => 'SCOTT.J',\r\n"
      "            attribute           => 'JOB_PRIORITY',\r\n"
      "            value               => 2);\r\n"
      "    sys.dbms_scheduler.set_attribute_null\r\n"
      "           (name                => 'SCOTT.J',\r\n"
      "            attribute           => 'SCHEDULE_LIMIT');\r\n"
      "    sys.dbms_scheduler.set_attribute_null\r\n"
      "           (name                => 'SCOTT.J',\r\n"
      "            attribute           => 'RAISE_EVENTS');\r\n"
      "    sys.dbms_scheduler.set_job_argument_value\r\n"
      "           (job_name          => 'SCOTT.J',\r\n"
      "            argument_position => '1',\r\n"
      "            argument_value    => '7369');\r\n"
      "    sys.dbms_scheduler.set_job_argument_value\r\n"
      "           (job_name          => 'SCOTT.J',\r\n"
      "            argument_name     => 'P_NAME',\r\n"
      "            argument_value    => 'it''s');\r\n"
      "    sys.dbms_scheduler.enable\r\n"
      "           (name                => 'SCOTT.J');\r\n"
      "end;");
}

// Own arguments: while the rows are the loaded ones each keeps its
// position; once one is removed or added the filled rows are numbered from
// 1, the count set before the values when it grows and after them when it
// shrinks. Enabling waits for the values.
TEST(SchedulerJobBlocks, AlterKeepsTheArgumentCountInStepWithTheValues) {
  struct Case {
    const char* what;
    QList<JobArgumentRow> rows;
    bool enabling;
    QString calls;
  };
  const Case cases[] = {
      {"the loaded rows, one value changed; enabled",
       {LoadedArgument("1", "a"), {Same(""), Same("2"), Typed("b2", "b"), false, true}},
       true,
       "    sys.dbms_scheduler.set_job_argument_value\r\n"
       "           (job_name          => 'SCOTT.J',\r\n"
       "            argument_position => '1',\r\n"
       "            argument_value    => 'a');\r\n"
       "    sys.dbms_scheduler.set_job_argument_value\r\n"
       "           (job_name          => 'SCOTT.J',\r\n"
       "            argument_position => '2',\r\n"
       "            argument_value    => 'b2');\r\n"
       "    sys.dbms_scheduler.set_attribute\r\n"
       "           (name                => 'SCOTT.J',\r\n"
       "            attribute           => 'ENABLED',\r\n"
       "            value               => TRUE);\r\n"},
      {"the first row removed", {LoadedArgument("1", "a", true), LoadedArgument("2", "b")}, false,
       "    sys.dbms_scheduler.set_job_argument_value\r\n"
       "           (job_name          => 'SCOTT.J',\r\n"
       "            argument_position => '1',\r\n"
       "            argument_value    => 'b');\r\n"
       "    sys.dbms_scheduler.set_attribute\r\n"
       "           (name                => 'SCOTT.J',\r\n"
       "            attribute           => 'NUMBER_OF_ARGUMENTS',\r\n"
       "            value               => 1);\r\n"},
      {"a row added",
       {LoadedArgument("1", "a"), LoadedArgument("2", "b"), AddedJobArgument("", "c")},
       false,
       "    sys.dbms_scheduler.set_attribute\r\n"
       "           (name                => 'SCOTT.J',\r\n"
       "            attribute           => 'NUMBER_OF_ARGUMENTS',\r\n"
       "            value               => 3);\r\n"
       "    sys.dbms_scheduler.set_job_argument_value\r\n"
       "           (job_name          => 'SCOTT.J',\r\n"
       "            argument_position => '1',\r\n"
       "            argument_value    => 'a');\r\n"
       "    sys.dbms_scheduler.set_job_argument_value\r\n"
       "           (job_name          => 'SCOTT.J',\r\n"
       "            argument_position => '2',\r\n"
       "            argument_value    => 'b');\r\n"
       "    sys.dbms_scheduler.set_job_argument_value\r\n"
       "           (job_name          => 'SCOTT.J',\r\n"
       "            argument_position => '3',\r\n"
       "            argument_value    => 'c');\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JobState s = Job();
    s.arguments = c.rows;
    s.declaredArguments = 2;
    if (c.enabling) s.enabled = Typed("1", "0");
    const BuiltScript b = BuildJobAlterBlock(s);
    EXPECT_FALSE(b.refused());
    EXPECT_EQ(b.text, kAlterJob + c.calls + "end;");
  }
}

// A program job: a removed or emptied row's value is reset first, so a
// name removed and typed again keeps its new value.
TEST(SchedulerJobBlocks, AProgramJobResetsRemovedArgumentsBeforeSettingValues) {
  JobState s = Job();
  s.jobType = Same("PROGRAM");
  s.program = Same("SCOTT.PR");
  s.arguments = {LoadedArgument("", "old", true, "P_A"), LoadedArgument("2", ""), AddedJobArgument("P_A", "new")};
  EXPECT_EQ(BuildJobAlterBlock(s).text, kAlterJob +
       "    sys.dbms_scheduler.reset_job_argument_value\r\n"
       "           (job_name          => 'SCOTT.J',\r\n"
       "            argument_name     => 'P_A');\r\n"
       "    sys.dbms_scheduler.reset_job_argument_value\r\n"
       "           (job_name          => 'SCOTT.J',\r\n"
       "            argument_position => '2');\r\n"
       "    sys.dbms_scheduler.set_job_argument_value\r\n"
       "           (job_name          => 'SCOTT.J',\r\n"
       "            argument_name     => 'P_A',\r\n"
       "            argument_value    => 'new');\r\n"
                                            "end;");
}

TEST(SchedulerJobClassBlocks, CreateAndChangesInPlace) {
  JobClassState s{"NIGHT", Typed("LOW_GROUP"), Typed(""), Typed("FULL"), Typed(""), Typed("Kim's")};
  EXPECT_EQ(BuildJobClassCreateBlock(s).text,
      "/* Create Job Class Script */\r\n"
      "begin\r\n"
      "    sys.dbms_scheduler.create_job_class\r\n"
      "           (job_class_name          => 'NIGHT',\r\n"
      "            resource_consumer_group => 'LOW_GROUP',\r\n"
      "            service                 => '',\r\n"
      "            logging_level           => dbms_scheduler.logging_full,\r\n"
      "            log_history             => NULL,\r\n"
      "            comments                => 'Kim''s');\r\n"
      "end;");
  // an emptied field is set to null; a typed history that is no number goes in quoted
  s = {"NIGHT", Same("LOW_GROUP"), Typed("", "ORCL"), Same("FULL"), Typed("9 0", "90"), Same("Kim's")};
  EXPECT_EQ(BuildJobClassAlterBlock(s).text,
      "/* Create Job Class Script */\r\n"
      "begin\r\n"
      "    sys.dbms_scheduler.set_attribute_null\r\n"
      "           (name                    => 'SYS.NIGHT',\r\n"
      "            attribute               => 'SERVICE');\r\n"
      "    sys.dbms_scheduler.set_attribute\r\n"
      "           (name                    => 'SYS.NIGHT',\r\n"
      "            attribute               => 'LOG_HISTORY',\r\n"
      "            value                   => '9 0');\r\n"
      "end;");
  s.loggingLevel = Typed("", "FULL");
  EXPECT_EQ(BuildJobClassAlterBlock(s).refusal, "Logging Level를 선택하세요!");
  s.name.clear();
  EXPECT_EQ(BuildJobClassCreateBlock(s).refusal, "Job Class Name 을 입력하세요!");
}

TEST(SchedulerProgramBlocks, CreateDefinesCountedRowsAndAlterRenumbersThem) {
  ProgramState s;
  s.program = "SCOTT.PR";
  s.type = Typed("STORED_PROCEDURE");
  s.action = Typed("SCOTT.P");
  s.enabled = s.detached = Typed("1");
  // a blank added row defines nothing
  s.arguments = {AddedArgument("P_A", "NUMBER", "1"), AddedArgument("P_B", "VARCHAR2", ""), {}};
  EXPECT_EQ(BuildProgramCreateBlock(s).text,
      "/* Create Program Script */\r\n"
      "begin\r\n"
      "    sys.dbms_scheduler.create_program\r\n"
      "           (program_name        => 'SCOTT.PR',\r\n"
      "            program_type        => 'STORED_PROCEDURE',\r\n"
      "            program_action      => 'SCOTT.P',\r\n"
      "            number_of_arguments => '2',\r\n"
      "            enabled             => FALSE,\r\n"
      "            comments            => '');\r\n"
      "    sys.dbms_scheduler.define_program_argument\r\n"
      "           (program_name      => 'SCOTT.PR',\r\n"
      "            argument_position => '1',\r\n"
      "            argument_name     => 'P_A',\r\n"
      "            argument_type     => 'NUMBER',\r\n"
      "            default_value     => '1',\r\n"
      "            out_argument      => FALSE);\r\n"
      "    sys.dbms_scheduler.define_program_argument\r\n"
      "           (program_name      => 'SCOTT.PR',\r\n"
      "            argument_position => '2',\r\n"
      "            argument_name     => 'P_B',\r\n"
      "            argument_type     => 'VARCHAR2',\r\n"
      "            default_value     => '',\r\n"
      "            out_argument      => FALSE);\r\n"
      "    sys.dbms_scheduler.set_attribute\r\n"
      "           (name                => 'SCOTT.PR',\r\n"
      "            attribute           => 'DETACHED',\r\n"
      "            value               => TRUE);\r\n"
      "    sys.dbms_scheduler.enable\r\n"
      "           (name                => 'SCOTT.PR');\r\n"
      "end;");

  // P_A removed: P_B moves to position 1, position 2 is dropped and the
  // count shrinks last; a program that was enabled is disabled first.
  const ProgramArgumentRow a = LoadedProgramArgument("P_A", "1", "NUMBER", "1"),
                           b = LoadedProgramArgument("P_B", "2", "VARCHAR2", "");
  ProgramArgumentRow removed = a;
  removed.deleted = true;
  s = {};
  s.program = "SCOTT.PR";
  s.type = Same("STORED_PROCEDURE");
  s.action = Same("SCOTT.P");
  s.comment = Typed("c");
  s.enabled = Typed("0", "1");
  s.detached = Same("0");
  s.arguments = {removed, b};
  s.declaredArguments = 2;
  EXPECT_EQ(BuildProgramAlterBlock(s).text,
      "/* Create Program Script */\r\n"
      "begin\r\n"
      "    sys.dbms_scheduler.disable\r\n"
      "           (name                => 'SCOTT.PR');\r\n"
      "    sys.dbms_scheduler.define_program_argument\r\n"
      "           (program_name      => 'SCOTT.PR',\r\n"
      "            argument_position => '1',\r\n"
      "            argument_name     => 'P_B',\r\n"
      "            argument_type     => 'VARCHAR2',\r\n"
      "            default_value     => '',\r\n"
      "            out_argument      => FALSE);\r\n"
      "    sys.dbms_scheduler.drop_program_argument\r\n"
      "           (program_name      => 'SCOTT.PR',\r\n"
      "            argument_position => '2');\r\n"
      "    sys.dbms_scheduler.set_attribute\r\n"
      "           (name                => 'SCOTT.PR',\r\n"
      "            attribute           => 'NUMBER_OF_ARGUMENTS',\r\n"
      "            value               => 1);\r\n"
      "    sys.dbms_scheduler.set_attribute\r\n"
      "           (name                => 'SCOTT.PR',\r\n"
      "            attribute           => 'COMMENTS',\r\n"
      "            value               => 'c');\r\n"
      "end;");
  s.program = "SCOTT.";
  EXPECT_EQ(BuildProgramAlterBlock(s).refusal, "Program Name 을 입력하세요!");
}

// A schedule or window given a new type takes all of its new type's
// fields, changed or not.
TEST(SchedulerScheduleAndWindowBlocks, ANewTypeTakesAllItsFields) {
  ScheduleState schedule{"SCOTT.S", Typed("EVENT"), Typed(""), Typed(""), Typed(""), Typed(""), Typed("SCOTT.Q"),
                         Typed("")};
  EXPECT_EQ(BuildScheduleCreateBlock(schedule).text,
      "/* Create Schedule Script */\r\n"
      "begin\r\n"
      "    sys.dbms_scheduler.create_event_schedule\r\n"
      "           (schedule_name   => 'SCOTT.S',\r\n"
      "            event_condition => '',\r\n"
      "            queue_spec      => 'SCOTT.Q',\r\n"
      "            comments        => '');\r\n"
      "end;");
  schedule = {"SCOTT.S",        Typed("EVENT", "CALENDAR"), Same("2030-01-01 00:00:00.000000 +00:00"),
              Typed("", "2031-01-01 00:00:00.000000 +00:00"), Same("FREQ=DAILY"), Typed("tab.user_data.x = 1"),
              Same("SCOTT.Q"), Same("")};
  EXPECT_EQ(BuildScheduleAlterBlock(schedule).text,
      "/* Create Schedule Script */\r\n"
      "begin\r\n"
      "    sys.dbms_scheduler.set_attribute\r\n"
      "           (name            => 'SCOTT.S',\r\n"
      "            attribute       => 'EVENT_CONDITION',\r\n"
      "            value           => 'tab.user_data.x = 1');\r\n"
      "    sys.dbms_scheduler.set_attribute\r\n"
      "           (name            => 'SCOTT.S',\r\n"
      "            attribute       => 'QUEUE_SPEC',\r\n"
      "            value           => 'SCOTT.Q');\r\n"
      "    sys.dbms_scheduler.set_attribute_null\r\n"
      "           (name            => 'SCOTT.S',\r\n"
      "            attribute       => 'END_DATE');\r\n"
      "end;");
  schedule.schedule = "SCOTT.";
  EXPECT_EQ(BuildScheduleCreateBlock(schedule).refusal, "Schedule Name 을 입력하세요!");

  WindowState window{"NIGHT",           Typed(""), Typed("CALENDAR"), Typed(""), Typed(""),
                     Typed("2030.01.01 00:00:00.000000 +00:00"), Typed("FREQ=DAILY"), Typed("+000 02:00:00"),
                     Typed(""),         Typed(""), Typed("0"),        Typed("0")};
  EXPECT_EQ(BuildWindowCreateBlock(window).text,
      "/* Create Window Script */\r\n"
      "begin\r\n"
      "    sys.dbms_scheduler.create_window\r\n"
      "           (window_name     => 'NIGHT',\r\n"
      "            resource_plan   => NULL,\r\n"
      "            start_date      => NULL,\r\n"
      "            repeat_interval => 'FREQ=DAILY',\r\n"
      "            end_date        => to_timestamp_tz('2030.01.01 00:00:00.000000 +00:00','yyyy.mm.dd hh24:mi:ss.ff tzh:tzm'),\r\n"
      "            duration        => '+000 02:00:00',\r\n"
      "            window_priority => 'LOW',\r\n"
      "            comments        => '');\r\n"
      "    sys.dbms_scheduler.disable\r\n"
      "           (name            => 'NIGHT');\r\n"
      "end;");
  // disabled before it changes; closed when Active was cleared
  window = {"NIGHT",     Same(""),      Typed("SCHEDULE", "CALENDAR"), Typed("SYS.NIGHTLY"), Same(""), Same(""),
            Same(""),    Same("+000 02:00:00"), Typed("", "HIGH"), Same(""), Typed("0", "1"), Typed("0", "1")};
  EXPECT_EQ(BuildWindowAlterBlock(window).text,
      "/* Alter Window Script */\r\n"
      "begin\r\n"
      "    sys.dbms_scheduler.disable\r\n"
      "           (name            => 'NIGHT');\r\n"
      "    sys.dbms_scheduler.set_attribute\r\n"
      "           (name            => 'NIGHT',\r\n"
      "            attribute       => 'SCHEDULE_NAME',\r\n"
      "            value           => 'SYS.NIGHTLY');\r\n"
      "    sys.dbms_scheduler.set_attribute_null\r\n"
      "           (name            => 'NIGHT',\r\n"
      "            attribute       => 'WINDOW_PRIORITY');\r\n"
      "    sys.dbms_scheduler.close_window\r\n"
      "           (window_name     => 'NIGHT');\r\n"
      "end;");
  window.name.clear();
  EXPECT_EQ(BuildWindowAlterBlock(window).refusal, "Window Name 을 입력하세요!");
}

TEST(SchedulerWindowGroupBlocks, MembersAddedAndRemoved) {
  WindowGroupState s{"G", Typed(""), Typed("0"), {{"W1", TickField(true, false)}, {"W2", TickField(true, false)}}};
  EXPECT_EQ(BuildWindowGroupCreateBlock(s).text,
      "/* Create Window Group Script */\r\n"
      "begin\r\n"
      "    sys.dbms_scheduler.create_window_group\r\n"
      "           (grouP_NAME    => 'G',\r\n"
      "            window_list   => NULL,\r\n"
      "            comments      => '');\r\n"
      "    sys.dbms_scheduler.add_window_group_member\r\n"
      "           (grouP_NAME    => 'G',\r\n"
      "            window_list   => 'W1');\r\n"
      "    sys.dbms_scheduler.add_window_group_member\r\n"
      "           (grouP_NAME    => 'G',\r\n"
      "            window_list   => 'W2');\r\n"
      "    sys.dbms_scheduler.disable\r\n"
      "           (name          => 'G');\r\n"
      "end;");
  s = {"G", Same(""), Typed("1", "0"),
       {{"W1", TickField(false, true)}, {"W2", TickField(true, true)}, {"W3", TickField(true, false)}}};
  EXPECT_EQ(BuildWindowGroupAlterBlock(s).text,
      "/* Create Window Group Script */\r\n"
      "begin\r\n"
      "    sys.dbms_scheduler.remove_window_group_member\r\n"
      "           (grouP_NAME    => 'G',\r\n"
      "            window_list   => 'W1');\r\n"
      "    sys.dbms_scheduler.add_window_group_member\r\n"
      "           (grouP_NAME    => 'G',\r\n"
      "            window_list   => 'W3');\r\n"
      "    sys.dbms_scheduler.enable\r\n"
      "           (name          => 'G');\r\n"
      "end;");
  s.name.clear();
  EXPECT_EQ(BuildWindowGroupCreateBlock(s).refusal, "Window Group Name 을 입력하세요!");
}

TEST(SchedulerBlocks, AnUnchangedObjectGivesNoBlock) {
  ProgramState program;
  program.program = "SCOTT.PR";
  program.enabled = program.detached = Same("1");
  const std::pair<const char*, BuiltScript> cases[] = {
      {"job", BuildJobAlterBlock(Job())},
      {"job class", BuildJobClassAlterBlock({"C", Same("G"), Same(""), Same("RUNS"), Same("30"), Same("")})},
      {"program", BuildProgramAlterBlock(program)},
      {"schedule", BuildScheduleAlterBlock({"SCOTT.S", Same("CALENDAR"), Same(""), Same(""), Same("FREQ=DAILY"),
                                            Same(""), Same(""), Same("")})},
      {"window", BuildWindowAlterBlock({"W", Same(""), Same("CALENDAR"), Same(""), Same(""), Same(""), Same(""),
                                        Same(""), Same("LOW"), Same(""), Same("1"), Same("0")})},
      {"window group", BuildWindowGroupAlterBlock({"G", Same("c"), Same("1"), {{"W1", Same("1")}, {"W2", Same("0")}}})},
  };
  for (const auto& [what, b] : cases) {
    SCOPED_TRACE(what);
    EXPECT_FALSE(b.refused());
    EXPECT_EQ(b.text, "");
  }
}

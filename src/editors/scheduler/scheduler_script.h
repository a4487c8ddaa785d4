#pragma once
// The PL/SQL blocks of the scheduler editors: calls of sys.dbms_scheduler
// with named arguments, one per line, built from plain states of the
// windows. A builder returns the block, or the notice that refuses it.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "editors/framework/script_state.h"

namespace tarvik::editors {

// One call: "    sys.dbms_scheduler.<procedure>", then each argument on a
// line of its own, the first opened by 11 blanks and "(", the others by 12
// blanks; the name padded to `width`, "=> " and the value; "," after each
// but the last, which ends ");". Lines joined by CR LF.
using SchedulerArguments = QList<QPair<QString, QString>>;
QString SchedulerCall(const QString& procedure, int width, const SchedulerArguments& arguments);

// A text value between apostrophes, each apostrophe inside doubled.
QString SchedulerText(const QString& text);
// A date as to_timestamp_tz('<text>','yyyy-mm-dd hh24:mi:ss.ff tzh:tzm').
QString SchedulerDate(const QString& text);
// A number field's value: bare when it is a whole number as typed,
// else quoted, so the server names the bad value and nothing typed runs.
QString SchedulerNumber(const QString& text);

// An item of a check list (the job's events, the group's windows): its
// text and its box, now and as loaded (TickField).
struct CheckedItem {
  QString text;
  ScriptField checked;
};

// One row of the job's argument grid, each cell with its loaded value (the
// twin's).
struct JobArgumentRow {
  ScriptField name, position, value;
  bool deleted = false;  // a loaded row the user removed (hidden)
  bool loaded = false;   // a row the load brought
};

// The job window as the builders read it: each field with its loaded value.
struct JobState {
  QString jobName;  // owner, ".", name as the block names the job (unquoted text)
  ScriptField loggingLevel, jobType, program, action, scheduleType, schedule, startDate, endDate, interval, queue,
      condition, jobClass, comment, maxFailures, maxRuns, priority, scheduleLimit;
  ScriptField enabled, autoDrop, restartable, stopOnWindow;  // check boxes
  QList<CheckedItem> raiseEvents;  // every event of the list, in order
  QList<JobArgumentRow> arguments;
  int declaredArguments = 0;  // the job's NUMBER_OF_ARGUMENTS as loaded
  bool ownerEmpty = false, nameEmpty = false;
};

// The create block, after the eleven checks in order; a refused argument
// row refuses it too.
BuiltScript BuildJobCreateBlock(const JobState& s);
// The alter block (empty when nothing differs), refused as above.
BuiltScript BuildJobAlterBlock(const JobState& s);

// The job class window as the builders read it.
struct JobClassState {
  QString name;  // as the block names the class
  ScriptField consumerGroup, service, loggingLevel, logHistory, comment;
};
BuiltScript BuildJobClassCreateBlock(const JobClassState& s);
// The class changed in place: one set_attribute(_null) per field that
// left its loaded value; empty when none did.
BuiltScript BuildJobClassAlterBlock(const JobClassState& s);

// One row of the program's argument grid, each cell with its loaded value
// (the twin's); the out box as "1" or "0".
struct ProgramArgumentRow {
  ScriptField name, position, type, defaultValue;
  ScriptField out;
  bool loaded = false;   // a row the load brought
  bool deleted = false;  // a loaded row the user removed (hidden)
};

// The program window as the builders read it.
struct ProgramState {
  QString program;  // owner, ".", name as the block names the program
  ScriptField type, action, comment;
  ScriptField enabled, detached;  // check boxes
  QList<ProgramArgumentRow> arguments;
  int declaredArguments = 0;  // as loaded: the program's NUMBER_OF_ARGUMENTS
};
BuiltScript BuildProgramCreateBlock(const ProgramState& s);
// The program changed in place; empty when nothing differs. Once a row is
// removed or added, the arguments are the rows kept, in grid order, from
// position 1 on.
BuiltScript BuildProgramAlterBlock(const ProgramState& s);

// The schedule window as the builders read it.
struct ScheduleState {
  QString schedule;  // owner, ".", name as the block names the schedule
  ScriptField type, startDate, endDate, interval, condition, queue, comment;
};
BuiltScript BuildScheduleCreateBlock(const ScheduleState& s);
// The schedule changed in place; empty when nothing differs.
BuiltScript BuildScheduleAlterBlock(const ScheduleState& s);

// The scheduler window as the builders read it.
struct WindowState {
  QString name;
  ScriptField resourcePlan, type, schedule, startDate, endDate, interval, duration, priority, comment;
  ScriptField enabled, active;  // check boxes
};
// create_window in its named-schedule or calendar form, then enable.
BuiltScript BuildWindowCreateBlock(const WindowState& s);
// The window changed in place; empty when nothing differs.
BuiltScript BuildWindowAlterBlock(const WindowState& s);
// A date as the window's blocks write it.
QString SchedulerWindowDate(const QString& text);

// The window group as the builders read it: every window of the list in
// order, ticked where it is a member.
struct WindowGroupState {
  QString name;
  ScriptField comment;
  ScriptField enabled{QStringLiteral("1"), QStringLiteral("1")};  // a check box
  QList<CheckedItem> windows;
};
BuiltScript BuildWindowGroupCreateBlock(const WindowGroupState& s);
// Members added and removed, comment and Enabled changed; empty when nothing differs.
BuiltScript BuildWindowGroupAlterBlock(const WindowGroupState& s);

}  // namespace tarvik::editors

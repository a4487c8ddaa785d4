#pragma once
// The PL/SQL blocks of the scheduler editors: calls of sys.dbms_scheduler
// with named arguments, one per line, and the blocks of the job and job
// class editors built from plain states of their windows.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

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

// One row of the job's argument grid.
struct JobArgumentRow {
  QString name, position, value;
  bool deleted = false;  // a loaded row the user removed (hidden)
  bool loaded = false;   // a row the load brought
};

// The job window as the builders read it.
struct JobState {
  QString jobName;  // owner, ".", name as the block names the job (unquoted text)
  QString loggingLevel, jobType, program, action, scheduleType, schedule, startDate, endDate, interval, queue,
      condition, jobClass, comment, maxFailures, maxRuns, priority, scheduleLimit;
  bool enabled = false, autoDrop = false, restartable = false, stopOnWindow = false;
  QStringList raiseEvents;  // the ticked events in list order
  QList<JobArgumentRow> arguments;
  bool ownerEmpty = false, nameEmpty = false;
};

// The values the load stored, for the alter block.
struct JobLoaded {
  JobState fields;
  QStringList raiseEvents;  // the events the stored job raises
  int argumentCount = 0;
  int declaredArguments = 0;  // the job's NUMBER_OF_ARGUMENTS
};

// The eleven checks, in order: the notice of the first that fails, or "".
QString CheckJob(const JobState& s);
// The create block; `notice` takes the text of a refused argument row.
bool BuildJobCreateBlock(const JobState& s, QString& block, QString& notice);
// The alter block (empty when nothing differs); `notice` as above.
bool BuildJobAlterBlock(const JobState& s, const JobLoaded& loaded, QString& block, QString& notice);

// The job class window as the builders read it.
struct JobClassState {
  QString name, consumerGroup, service, loggingLevel, logHistory, comment;
};
QString CheckJobClass(const JobClassState& s);
QString BuildJobClassCreateBlock(const JobClassState& s);
// The class changed in place: one set_attribute(_null) per field that
// left its loaded value; "" when none did.
QString BuildJobClassAlterBlock(const JobClassState& s, const JobClassState& loaded);

// One row of the program's argument grid, as the grid holds it now.
struct ProgramArgumentRow {
  QString name, position, type, defaultValue;
  bool out = false;
  bool loaded = false;   // a row the load brought
  bool deleted = false;  // a loaded row the user removed (hidden)
};

// The program window as the builders read it.
struct ProgramState {
  QString program;  // owner, ".", name as the block names the program
  QString type, action, comment;
  bool enabled = false, detached = false;
  QList<ProgramArgumentRow> arguments;
  int declaredArguments = 0;  // as loaded: the program's NUMBER_OF_ARGUMENTS
};
QString CheckProgram(const ProgramState& s);
QString BuildProgramCreateBlock(const ProgramState& s);
// The program changed in place; `loaded` holds the loaded values, its
// argument rows beside the window's row for row. "" when nothing differs.
// Once a row is removed or added, the arguments are the rows kept, in grid
// order, from position 1 on.
QString BuildProgramAlterBlock(const ProgramState& s, const ProgramState& loaded);

// The schedule window as the builders read it.
struct ScheduleState {
  QString schedule;  // owner, ".", name as the block names the schedule
  QString type, startDate, endDate, interval, condition, queue, comment;
};
QString CheckSchedule(const ScheduleState& s);
QString BuildScheduleCreateBlock(const ScheduleState& s);
// The schedule changed in place; "" when nothing differs.
QString BuildScheduleAlterBlock(const ScheduleState& s, const ScheduleState& loaded);

// The scheduler window as the builders read it.
struct WindowState {
  QString name, resourcePlan, type, schedule, startDate, endDate, interval, duration, priority, comment;
  bool enabled = false, active = false;
};
QString CheckWindow(const WindowState& s);
// create_window in its named-schedule or calendar form, then enable.
QString BuildWindowCreateBlock(const WindowState& s);
// The window changed in place; "" when nothing differs.
QString BuildWindowAlterBlock(const WindowState& s, const WindowState& loaded);
// A date as the window's blocks write it.
QString SchedulerWindowDate(const QString& text);

// The window group as the builders read it: its member windows in list order.
struct WindowGroupState {
  QString name, comment;
  bool enabled = true;
  QStringList members;
};
QString CheckWindowGroup(const WindowGroupState& s);
QString BuildWindowGroupCreateBlock(const WindowGroupState& s);
// Members added and removed, comment and Enabled changed; "" when nothing differs.
QString BuildWindowGroupAlterBlock(const WindowGroupState& s, const WindowGroupState& loaded);

}  // namespace tarvik::editors

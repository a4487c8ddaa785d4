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

}  // namespace tarvik::editors

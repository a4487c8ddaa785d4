#include "editors/scheduler/scheduler_script.h"

#include <algorithm>

#include <QRegularExpression>

#include "core/script_lines.h"
#include "core/texthelpers.h"

namespace tarvik::editors {

namespace {

using core::kCrLf;
const QString kCalendar = QStringLiteral("CALENDAR");
const QString kEvent = QStringLiteral("EVENT");
const QString kProgram = QStringLiteral("PROGRAM");
const QString kArgumentNotice = QStringLiteral("Argument 를 정확히 입력하세요!");
constexpr int kJobWidth = 20;
constexpr int kArgumentWidth = 18;
constexpr int kClassWidth = 24;

QString Flag(bool on) { return on ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }

QString SetAttribute(const QString& job, const QString& attribute, const QString& value) {
  return SchedulerCall(QStringLiteral("set_attribute"), kJobWidth,
                       {{QStringLiteral("name"), SchedulerText(job)},
                        {QStringLiteral("attribute"), SchedulerText(attribute)},
                        {QStringLiteral("value"), value}});
}

QString SetAttributeNull(const QString& job, const QString& attribute) {
  return SchedulerCall(QStringLiteral("set_attribute_null"), kJobWidth,
                       {{QStringLiteral("name"), SchedulerText(job)}, {QStringLiteral("attribute"), SchedulerText(attribute)}});
}

// set_attribute with the value, or set_attribute_null for an empty field.
QString SetOrNull(const QString& job, const QString& attribute, const QString& field, const QString& value) {
  return field.isEmpty() ? SetAttributeNull(job, attribute) : SetAttribute(job, attribute, value);
}

QString RaiseEventsValue(const QStringList& events) {
  QStringList parts;
  for (const QString& e : events) parts << QStringLiteral("sys.dbms_scheduler.") + e;
  return parts.join(QStringLiteral(" + "));
}

bool IsCalendarOrEvent(const QString& type) { return type == kCalendar || type == kEvent; }

// The rows of the argument grid that count: not deleted, with a name or a value.
int FilledArguments(const JobState& s) {
  int n = 0;
  for (const auto& a : s.arguments)
    if (!a.deleted && (!a.name.isEmpty() || !a.value.isEmpty())) ++n;
  return n;
}

bool Filled(const JobArgumentRow& a) { return !a.deleted && (!a.name.isEmpty() || !a.value.isEmpty()); }

// The set_job_argument_value calls: by name where the row has one, else by
// position: the loaded position, or the row's place among the rows (always
// the place with `byPlace`, where the filled rows are numbered anew).
bool ArgumentCalls(const JobState& s, QStringList& lines, QString& notice, bool byPlace = false) {
  int place = 0;
  for (const auto& a : s.arguments) {
    if (a.deleted) continue;
    if (!byPlace) ++place;
    if (a.name.isEmpty() && a.value.isEmpty()) continue;
    if (byPlace) ++place;
    if (a.value.isEmpty()) {
      notice = kArgumentNotice;
      return false;
    }
    SchedulerArguments args{{QStringLiteral("job_name"), SchedulerText(s.jobName)}};
    if (!a.name.isEmpty())
      args.append({QStringLiteral("argument_name"), SchedulerText(a.name)});
    else
      args.append({QStringLiteral("argument_position"),
                   SchedulerText(a.position.isEmpty() || byPlace ? QString::number(place) : a.position)});
    args.append({QStringLiteral("argument_value"), SchedulerText(a.value)});
    lines << SchedulerCall(QStringLiteral("set_job_argument_value"), kArgumentWidth, args);
  }
  return true;
}

// Whether the rows that go to the server are the loaded ones: no loaded
// row removed or emptied, no added row filled.
bool SameArgumentRows(const JobState& s) {
  for (const auto& a : s.arguments)
    if (a.loaded != Filled(a)) return false;
  return true;
}

QString CountCall(const QString& job, int n) {
  return n > 0 ? SetAttribute(job, QStringLiteral("NUMBER_OF_ARGUMENTS"), QString::number(n))
               : SetAttributeNull(job, QStringLiteral("NUMBER_OF_ARGUMENTS"));
}

// A program job's argument calls. A removed row's value is reset, so the
// program's default holds again; resets come first, so a name removed and
// added again keeps its new value.
bool ProgramJobArgumentCalls(const JobState& s, QStringList& calls, QString& notice) {
  for (const auto& a : s.arguments) {
    if (!a.loaded || Filled(a)) continue;
    calls << SchedulerCall(QStringLiteral("reset_job_argument_value"), kArgumentWidth,
                           {{QStringLiteral("job_name"), SchedulerText(s.jobName)},
                            a.name.isEmpty() ? qMakePair(QStringLiteral("argument_position"), SchedulerText(a.position))
                                             : qMakePair(QStringLiteral("argument_name"), SchedulerText(a.name))});
  }
  return ArgumentCalls(s, calls, notice);
}

// A job's own arguments (no program). While the rows are the loaded ones,
// each keeps its position. Once a row is removed or added, the filled rows
// are the arguments from position 1 on, in grid order: a count that grows
// is set before the values, one that shrinks after them, so no value is
// ever set beyond the count nor a kept one dropped with the last positions.
// `grown` takes the count call that goes in the count's place among the
// attributes, `calls` the values and a count that shrinks.
bool OwnArgumentCalls(const JobState& s, const JobLoaded& loaded, QStringList& grown, QStringList& calls,
                      QString& notice) {
  const int n = FilledArguments(s);
  if (SameArgumentRows(s)) {
    if (n != loaded.argumentCount) grown << CountCall(s.jobName, n);
    return ArgumentCalls(s, calls, notice);
  }
  const int declared = std::max(loaded.declaredArguments, loaded.argumentCount);
  if (n > declared) grown << CountCall(s.jobName, n);
  if (!ArgumentCalls(s, calls, notice, true)) return false;
  if (n < declared) calls << CountCall(s.jobName, n);
  return true;
}

QString EnableCall(const QString& job) {
  return SchedulerCall(QStringLiteral("enable"), kJobWidth, {{QStringLiteral("name"), SchedulerText(job)}});
}

}  // namespace

QString SchedulerCall(const QString& procedure, int width, const SchedulerArguments& arguments) {
  QStringList lines{QStringLiteral("    sys.dbms_scheduler.") + procedure};
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const bool last = i + 1 == arguments.size();
    lines << (i == 0 ? QStringLiteral("           (") : QString(12, QChar(' '))) +
                 arguments[i].first.leftJustified(width) + QStringLiteral("=> ") + arguments[i].second +
                 (last ? QStringLiteral(");") : QStringLiteral(","));
  }
  return lines.join(kCrLf);
}

QString SchedulerText(const QString& text) { return QChar('\'') + core::EscapeLiteral(text) + QChar('\''); }

QString SchedulerDate(const QString& text) {
  return QStringLiteral("to_timestamp_tz(") + SchedulerText(text) + QStringLiteral(",'yyyy-mm-dd hh24:mi:ss.ff tzh:tzm')");
}

QString SchedulerNumber(const QString& text) {
  static const QRegularExpression whole(QStringLiteral("^-?[0-9]+$"));
  return whole.match(text).hasMatch() ? text : SchedulerText(text);
}

QString CheckJob(const JobState& s) {
  if (s.ownerEmpty) return QStringLiteral("Job Owner 을 입력하세요!");
  if (s.nameEmpty) return QStringLiteral("Job Name 을 입력하세요!");
  if (s.loggingLevel.isEmpty()) return QStringLiteral("Logging Level 을 선택하세요!");
  if (s.jobType.isEmpty()) return QStringLiteral("Job type 을 선택하세요!");
  if (s.jobType == kProgram && s.program.isEmpty()) return QStringLiteral("Program Name 을 입력하세요!");
  if (s.jobType != kProgram && s.action.isEmpty()) return QStringLiteral("Job Action 을 입력하세요!");
  if (s.scheduleType == kCalendar && s.interval.isEmpty()) return QStringLiteral("Repeat Interval 를 입력하세요!");
  if (s.scheduleType == kEvent && (s.condition.isEmpty() || s.queue.isEmpty()))
    return QStringLiteral("Event Queue & Condition 을 입력하세요!");
  if (s.schedule.isEmpty()) {
    if (s.scheduleType == QLatin1String("SCHEDULE")) return QStringLiteral("Schedule 을 입력하세요!");
    if (s.scheduleType == QLatin1String("WINDOW")) return QStringLiteral("Window 를 입력하세요!");
    if (s.scheduleType == QLatin1String("WINDOW_GROUP")) return QStringLiteral("Window Group 을 입력하세요!");
  }
  return QString();
}

bool BuildJobCreateBlock(const JobState& s, QString& block, QString& notice) {
  notice = CheckJob(s);
  if (!notice.isEmpty()) return false;
  const QString& job = s.jobName;
  SchedulerArguments create{{QStringLiteral("job_name"), SchedulerText(job)}};
  if (s.jobType != kProgram) {
    create.append({QStringLiteral("job_type"), SchedulerText(s.jobType)});
    create.append({QStringLiteral("job_action"), SchedulerText(s.action)});
    if (const int n = FilledArguments(s); n > 0)
      create.append({QStringLiteral("number_of_arguments"), SchedulerText(QString::number(n))});
  } else {
    create.append({QStringLiteral("program_name"), SchedulerText(s.program)});
  }
  const bool dated = IsCalendarOrEvent(s.scheduleType);
  if (dated && !s.startDate.isEmpty()) create.append({QStringLiteral("start_date"), SchedulerDate(s.startDate)});
  if (s.scheduleType == kCalendar && !s.interval.isEmpty())
    create.append({QStringLiteral("repeat_interval"), SchedulerText(s.interval)});
  if (s.scheduleType == kEvent && !s.condition.isEmpty())
    create.append({QStringLiteral("event_condition"), SchedulerText(s.condition)});
  if (s.scheduleType == kEvent && !s.queue.isEmpty())
    create.append({QStringLiteral("queue_spec"), SchedulerText(s.queue)});
  if (dated && !s.endDate.isEmpty()) create.append({QStringLiteral("end_date"), SchedulerDate(s.endDate)});
  if (!dated) create.append({QStringLiteral("schedule_name"), SchedulerText(s.schedule)});
  create.append({QStringLiteral("job_class"), SchedulerText(s.jobClass)});
  // Created disabled: it is enabled at the end, once its arguments have values.
  create.append({QStringLiteral("enabled"), Flag(false)});
  create.append({QStringLiteral("auto_drop"), Flag(s.autoDrop)});
  create.append({QStringLiteral("comments"), SchedulerText(s.comment)});
  QStringList lines{QStringLiteral("/* Create Scheduler Job Script */"), QStringLiteral("begin"),
                    SchedulerCall(QStringLiteral("create_job"), kJobWidth, create)};
  lines << SetAttribute(job, QStringLiteral("RESTARTABLE"), Flag(s.restartable))
        << SetAttribute(job, QStringLiteral("LOGGING_LEVEL"), QStringLiteral("sys.dbms_scheduler.LOGGING_") + s.loggingLevel)
        << SetAttribute(job, QStringLiteral("STOP_ON_WINDOW_CLOSE"), Flag(s.stopOnWindow))
        << SetOrNull(job, QStringLiteral("MAX_FAILURES"), s.maxFailures, SchedulerNumber(s.maxFailures))
        << SetOrNull(job, QStringLiteral("MAX_RUNS"), s.maxRuns, SchedulerNumber(s.maxRuns))
        << SetOrNull(job, QStringLiteral("JOB_PRIORITY"), s.priority, SchedulerNumber(s.priority))
        << SetOrNull(job, QStringLiteral("SCHEDULE_LIMIT"), s.scheduleLimit, SchedulerText(s.scheduleLimit))
        << (s.raiseEvents.isEmpty() ? SetAttributeNull(job, QStringLiteral("RAISE_EVENTS"))
                                    : SetAttribute(job, QStringLiteral("RAISE_EVENTS"), RaiseEventsValue(s.raiseEvents)));
  if (!ArgumentCalls(s, lines, notice)) return false;
  if (s.enabled) lines << EnableCall(job);
  lines << QStringLiteral("end;");
  block = lines.join(kCrLf);
  return true;
}

bool BuildJobAlterBlock(const JobState& s, const JobLoaded& loaded, QString& block, QString& notice) {
  notice = CheckJob(s);
  if (!notice.isEmpty()) return false;
  const JobState& l = loaded.fields;
  const QString& job = s.jobName;
  QStringList calls, grown, arguments;
  const bool program = s.jobType == kProgram;
  if (!(program ? ProgramJobArgumentCalls(s, arguments, notice) : OwnArgumentCalls(s, loaded, grown, arguments, notice)))
    return false;
  if (!program && s.jobType != l.jobType)
    calls << SetAttribute(job, QStringLiteral("JOB_TYPE"), SchedulerText(s.jobType));
  if (!program && s.action != l.action && !s.action.isEmpty())
    calls << SetAttribute(job, QStringLiteral("JOB_ACTION"), SchedulerText(s.action));
  calls << grown;
  if (program && s.program != l.program && !s.program.isEmpty())
    calls << SetAttribute(job, QStringLiteral("PROGRAM_NAME"), SchedulerText(s.program));
  const bool dated = IsCalendarOrEvent(s.scheduleType);
  if (dated && s.startDate != l.startDate)
    calls << SetOrNull(job, QStringLiteral("START_DATE"), s.startDate, SchedulerDate(s.startDate));
  if (s.scheduleType == kCalendar && s.interval != l.interval)
    calls << SetOrNull(job, QStringLiteral("REPEAT_INTERVAL"), s.interval, SchedulerText(s.interval));
  if (s.scheduleType == kEvent && s.condition != l.condition)
    calls << SetOrNull(job, QStringLiteral("EVENT_CONDITION"), s.condition, SchedulerText(s.condition));
  if (s.scheduleType == kEvent && s.queue != l.queue)
    calls << SetOrNull(job, QStringLiteral("QUEUE_SPEC"), s.queue, SchedulerText(s.queue));
  if (!dated && s.schedule != l.schedule)
    calls << SetOrNull(job, QStringLiteral("SCHEDULE_NAME"), s.schedule, SchedulerText(s.schedule));
  if (dated && s.endDate != l.endDate)
    calls << SetOrNull(job, QStringLiteral("END_DATE"), s.endDate, SchedulerDate(s.endDate));
  if (s.jobClass != l.jobClass)
    calls << SetOrNull(job, QStringLiteral("JOB_CLASS"), s.jobClass, SchedulerText(s.jobClass));
  if (s.comment != l.comment)
    calls << SetOrNull(job, QStringLiteral("COMMENTS"), s.comment, SchedulerText(s.comment));
  // Enabling waits until the arguments below have their values.
  const bool enabling = s.enabled && !l.enabled;
  if (s.enabled != l.enabled && !enabling) calls << SetAttribute(job, QStringLiteral("ENABLED"), Flag(s.enabled));
  if (s.autoDrop != l.autoDrop) calls << SetAttribute(job, QStringLiteral("AUTO_DROP"), Flag(s.autoDrop));
  if (s.restartable != l.restartable) calls << SetAttribute(job, QStringLiteral("RESTARTABLE"), Flag(s.restartable));
  if (s.stopOnWindow != l.stopOnWindow)
    calls << SetAttribute(job, QStringLiteral("STOP_ON_WINDOW_CLOSE"), Flag(s.stopOnWindow));
  if (s.loggingLevel != l.loggingLevel)
    calls << SetOrNull(job, QStringLiteral("LOGGING_LEVEL"), s.loggingLevel,
                       QStringLiteral("sys.dbms_scheduler.LOGGING_") + s.loggingLevel);
  if (s.maxFailures != l.maxFailures)
    calls << SetOrNull(job, QStringLiteral("MAX_FAILURES"), s.maxFailures, SchedulerNumber(s.maxFailures));
  if (s.maxRuns != l.maxRuns) calls << SetOrNull(job, QStringLiteral("MAX_RUNS"), s.maxRuns, SchedulerNumber(s.maxRuns));
  if (s.priority != l.priority)
    calls << SetOrNull(job, QStringLiteral("JOB_PRIORITY"), s.priority, SchedulerNumber(s.priority));
  if (s.scheduleLimit != l.scheduleLimit)
    calls << SetOrNull(job, QStringLiteral("SCHEDULE_LIMIT"), s.scheduleLimit, SchedulerText(s.scheduleLimit));
  if (s.raiseEvents != loaded.raiseEvents)
    calls << (s.raiseEvents.isEmpty() ? SetAttributeNull(job, QStringLiteral("RAISE_EVENTS"))
                                      : SetAttribute(job, QStringLiteral("RAISE_EVENTS"), RaiseEventsValue(s.raiseEvents)));
  calls << arguments;
  if (enabling) calls << SetAttribute(job, QStringLiteral("ENABLED"), Flag(true));
  if (calls.isEmpty()) {
    block.clear();
    return true;
  }
  block = (QStringList{QStringLiteral("/* Alter Scheduler Job Script */"), QStringLiteral("begin")} + calls +
           QStringList{QStringLiteral("end;")})
              .join(kCrLf);
  return true;
}

QString CheckJobClass(const JobClassState& s) {
  if (s.name.isEmpty()) return QStringLiteral("Job Class Name 을 입력하세요!");
  if (s.loggingLevel.isEmpty()) return QStringLiteral("Logging Level를 선택하세요!");
  return QString();
}

namespace {

QString ClassLogging(const QString& level) { return QStringLiteral("dbms_scheduler.logging_") + level.toLower(); }
QString ClassHistory(const QString& history) {
  return history.isEmpty() ? QStringLiteral("NULL") : SchedulerNumber(history);
}

}  // namespace

QString BuildJobClassCreateBlock(const JobClassState& s) {
  return QStringList{QStringLiteral("/* Create Job Class Script */"), QStringLiteral("begin"),
                     SchedulerCall(QStringLiteral("create_job_class"), kClassWidth,
                                   {{QStringLiteral("job_class_name"), SchedulerText(s.name)},
                                    {QStringLiteral("resource_consumer_group"), SchedulerText(s.consumerGroup)},
                                    {QStringLiteral("service"), SchedulerText(s.service)},
                                    {QStringLiteral("logging_level"), ClassLogging(s.loggingLevel)},
                                    {QStringLiteral("log_history"), ClassHistory(s.logHistory)},
                                    {QStringLiteral("comments"), SchedulerText(s.comment)}}),
                     QStringLiteral("end;")}
      .join(kCrLf);
}

QString BuildJobClassAlterBlock(const JobClassState& s, const JobClassState& loaded) {
  const QString name = SchedulerText(QStringLiteral("SYS.") + s.name);
  QStringList calls;
  const auto change = [&](const char* attribute, const QString& field, const QString& was, const QString& value) {
    if (field == was) return;
    const QString attr = SchedulerText(QString::fromLatin1(attribute));
    calls << (field.isEmpty()
                  ? SchedulerCall(QStringLiteral("set_attribute_null"), kClassWidth,
                                  {{QStringLiteral("name"), name}, {QStringLiteral("attribute"), attr}})
                  : SchedulerCall(QStringLiteral("set_attribute"), kClassWidth,
                                  {{QStringLiteral("name"), name}, {QStringLiteral("attribute"), attr},
                                   {QStringLiteral("value"), value}}));
  };
  change("RESOURCE_CONSUMER_GROUP", s.consumerGroup, loaded.consumerGroup, SchedulerText(s.consumerGroup));
  change("SERVICE", s.service, loaded.service, SchedulerText(s.service));
  change("LOGGING_LEVEL", s.loggingLevel, loaded.loggingLevel, ClassLogging(s.loggingLevel));
  change("LOG_HISTORY", s.logHistory, loaded.logHistory, SchedulerNumber(s.logHistory));
  change("COMMENTS", s.comment, loaded.comment, SchedulerText(s.comment));
  if (calls.isEmpty()) return QString();
  return (QStringList{QStringLiteral("/* Create Job Class Script */"), QStringLiteral("begin")} + calls +
          QStringList{QStringLiteral("end;")})
      .join(kCrLf);
}

// ---- programs ----

namespace {

constexpr int kProgramWidth = 20;
constexpr int kScheduleWidth = 16;

QString Block(const QString& header, const QStringList& calls) {
  return (QStringList{header, QStringLiteral("begin")} + calls + QStringList{QStringLiteral("end;")}).join(kCrLf);
}

QString NameCall(const QString& procedure, int width, const QString& name) {
  return SchedulerCall(procedure, width, {{QStringLiteral("name"), SchedulerText(name)}});
}

QString SetValue(int width, const QString& object, const QString& attribute, const QString& field,
                 const QString& value) {
  if (field.isEmpty())
    return SchedulerCall(QStringLiteral("set_attribute_null"), width,
                         {{QStringLiteral("name"), SchedulerText(object)},
                          {QStringLiteral("attribute"), SchedulerText(attribute)}});
  return SchedulerCall(QStringLiteral("set_attribute"), width,
                       {{QStringLiteral("name"), SchedulerText(object)},
                        {QStringLiteral("attribute"), SchedulerText(attribute)},
                        {QStringLiteral("value"), value}});
}

// A row that defines an argument: a loaded one not removed, an added one
// with something typed into it.
bool Counted(const ProgramArgumentRow& a) {
  return !a.deleted && (a.loaded || !a.name.isEmpty() || !a.type.isEmpty() || !a.defaultValue.isEmpty());
}

int CountedArguments(const ProgramState& s) {
  int n = 0;
  for (const auto& a : s.arguments) n += Counted(a) ? 1 : 0;
  return n;
}

// The position a row defines: its cell, else its place among the counted rows.
QString PositionOf(const ProgramArgumentRow& a, int place) {
  return a.position.isEmpty() ? QString::number(place) : a.position;
}

QString DefineArgument(const QString& program, const ProgramArgumentRow& a, const QString& position) {
  return SchedulerCall(QStringLiteral("define_program_argument"), kArgumentWidth,
                       {{QStringLiteral("program_name"), SchedulerText(program)},
                        {QStringLiteral("argument_position"), SchedulerText(position)},
                        {QStringLiteral("argument_name"), SchedulerText(a.name)},
                        {QStringLiteral("argument_type"), SchedulerText(a.type)},
                        {QStringLiteral("default_value"), SchedulerText(a.defaultValue)},
                        {QStringLiteral("out_argument"), Flag(a.out)}});
}

bool SameArgument(const ProgramArgumentRow& a, const ProgramArgumentRow& b) {
  return a.name == b.name && a.position == b.position && a.type == b.type && a.defaultValue == b.defaultValue &&
         a.out == b.out;
}

}  // namespace

QString CheckProgram(const ProgramState& s) {
  return s.program.section(QChar('.'), -1).isEmpty() ? QStringLiteral("Program Name 을 입력하세요!") : QString();
}

QString BuildProgramCreateBlock(const ProgramState& s) {
  QStringList calls{SchedulerCall(QStringLiteral("create_program"), kProgramWidth,
                                  {{QStringLiteral("program_name"), SchedulerText(s.program)},
                                   {QStringLiteral("program_type"), SchedulerText(s.type)},
                                   {QStringLiteral("program_action"), SchedulerText(s.action)},
                                   {QStringLiteral("number_of_arguments"),
                                    SchedulerText(QString::number(CountedArguments(s)))},
                                   // Created disabled: it is enabled once its arguments are defined.
                                   {QStringLiteral("enabled"), Flag(false)},
                                   {QStringLiteral("comments"), SchedulerText(s.comment)}})};
  int place = 0;
  for (const auto& a : s.arguments)
    if (Counted(a)) calls << DefineArgument(s.program, a, PositionOf(a, ++place));
  if (s.detached) calls << SetValue(kProgramWidth, s.program, QStringLiteral("DETACHED"), Flag(true), Flag(true));
  if (s.enabled) calls << NameCall(QStringLiteral("enable"), kProgramWidth, s.program);
  return Block(QStringLiteral("/* Create Program Script */"), calls);
}

namespace {

// The program's argument calls. While the rows are the loaded ones, each
// keeps its position and a changed one is defined again. Once a row is
// removed or added, the rows kept are the arguments from position 1 on, in
// grid order: a count that grows is set first, each position whose
// argument differs is defined again, the positions past the last are
// dropped and a count that shrinks is set last; no call meets a position
// beyond the count or drops an argument the grid keeps.
QStringList ProgramArgumentCalls(const ProgramState& s, const ProgramState& loaded) {
  QStringList calls;
  bool same = true;
  for (const auto& a : s.arguments) same = same && (a.loaded ? !a.deleted : !Counted(a));
  const auto define = [&](const ProgramArgumentRow& a, const QString& position) {
    calls << DefineArgument(s.program, a, position);
  };
  if (same) {
    for (qsizetype i = 0; i < s.arguments.size(); ++i) {
      const auto& a = s.arguments[i];
      if (Counted(a) && !(i < loaded.arguments.size() && SameArgument(a, loaded.arguments[i]))) define(a, a.position);
    }
    return calls;
  }
  const auto loadedAt = [&](int position) -> const ProgramArgumentRow* {
    for (const auto& l : loaded.arguments)
      if (l.loaded && l.position == QString::number(position)) return &l;
    return nullptr;
  };
  const int declared = loaded.declaredArguments, n = CountedArguments(s);
  const auto count = [&] {
    calls << SetValue(kProgramWidth, s.program, QStringLiteral("NUMBER_OF_ARGUMENTS"), QString::number(n),
                      QString::number(n));
  };
  if (n > declared) count();
  int place = 0;
  for (const auto& a : s.arguments) {
    if (!Counted(a)) continue;
    ProgramArgumentRow moved = a;
    moved.position = QString::number(++place);
    const ProgramArgumentRow* there = loadedAt(place);
    if (!there || !SameArgument(moved, *there)) define(moved, moved.position);
  }
  for (const auto& l : loaded.arguments)
    if (l.loaded && l.position.toInt() > n)
      calls << SchedulerCall(QStringLiteral("drop_program_argument"), kArgumentWidth,
                             {{QStringLiteral("program_name"), SchedulerText(s.program)},
                              {QStringLiteral("argument_position"), SchedulerText(l.position)}});
  if (n < declared) count();
  return calls;
}

}  // namespace

QString BuildProgramAlterBlock(const ProgramState& s, const ProgramState& loaded) {
  QStringList calls;
  const bool wasEnabled = loaded.enabled;
  if (wasEnabled && !s.enabled) calls << NameCall(QStringLiteral("disable"), kProgramWidth, s.program);
  const QStringList arguments = ProgramArgumentCalls(s, loaded);
  const bool argumentsChanged = !arguments.isEmpty();
  calls << arguments;
  if (s.type != loaded.type)
    calls << SetValue(kProgramWidth, s.program, QStringLiteral("PROGRAM_TYPE"), s.type, SchedulerText(s.type));
  if (s.action != loaded.action)
    calls << SetValue(kProgramWidth, s.program, QStringLiteral("PROGRAM_ACTION"), s.action, SchedulerText(s.action));
  if (s.comment != loaded.comment)
    calls << SetValue(kProgramWidth, s.program, QStringLiteral("COMMENTS"), s.comment, SchedulerText(s.comment));
  if (s.detached != loaded.detached)
    calls << SetValue(kProgramWidth, s.program, QStringLiteral("DETACHED"), Flag(s.detached), Flag(s.detached));
  // Changed arguments may have left the program disabled: enable it again.
  if (s.enabled && (!wasEnabled || argumentsChanged))
    calls << NameCall(QStringLiteral("enable"), kProgramWidth, s.program);
  if (calls.isEmpty()) return QString();
  return Block(QStringLiteral("/* Create Program Script */"), calls);
}

// ---- schedules ----

QString CheckSchedule(const ScheduleState& s) {
  return s.schedule.section(QChar('.'), -1).isEmpty() ? QStringLiteral("Schedule Name 을 입력하세요!") : QString();
}

QString BuildScheduleCreateBlock(const ScheduleState& s) {
  const bool calendar = s.type == kCalendar;
  SchedulerArguments args{{QStringLiteral("schedule_name"), SchedulerText(s.schedule)}};
  if (!s.startDate.isEmpty()) args.append({QStringLiteral("start_date"), SchedulerDate(s.startDate)});
  if (calendar) {
    args.append({QStringLiteral("repeat_interval"), SchedulerText(s.interval)});
  } else {
    args.append({QStringLiteral("event_condition"), SchedulerText(s.condition)});
    args.append({QStringLiteral("queue_spec"), SchedulerText(s.queue)});
  }
  if (!s.endDate.isEmpty()) args.append({QStringLiteral("end_date"), SchedulerDate(s.endDate)});
  args.append({QStringLiteral("comments"), SchedulerText(s.comment)});
  return Block(QStringLiteral("/* Create Schedule Script */"),
               {SchedulerCall(calendar ? QStringLiteral("create_schedule") : QStringLiteral("create_event_schedule"),
                              kScheduleWidth, args)});
}

QString BuildScheduleAlterBlock(const ScheduleState& s, const ScheduleState& loaded) {
  QStringList calls;
  const QString& name = s.schedule;
  const bool calendar = s.type == kCalendar;
  const bool retyped = s.type != loaded.type;
  if (s.startDate != loaded.startDate)
    calls << SetValue(kScheduleWidth, name, QStringLiteral("START_DATE"), s.startDate, SchedulerDate(s.startDate));
  // A new type takes all of its fields, which turns the stored schedule over.
  if (calendar && (retyped || s.interval != loaded.interval))
    calls << SetValue(kScheduleWidth, name, QStringLiteral("REPEAT_INTERVAL"), s.interval, SchedulerText(s.interval));
  if (!calendar && (retyped || s.condition != loaded.condition))
    calls << SetValue(kScheduleWidth, name, QStringLiteral("EVENT_CONDITION"), s.condition, SchedulerText(s.condition));
  if (!calendar && (retyped || s.queue != loaded.queue))
    calls << SetValue(kScheduleWidth, name, QStringLiteral("QUEUE_SPEC"), s.queue, SchedulerText(s.queue));
  if (s.endDate != loaded.endDate)
    calls << SetValue(kScheduleWidth, name, QStringLiteral("END_DATE"), s.endDate, SchedulerDate(s.endDate));
  if (s.comment != loaded.comment)
    calls << SetValue(kScheduleWidth, name, QStringLiteral("COMMENTS"), s.comment, SchedulerText(s.comment));
  if (calls.isEmpty()) return QString();
  return Block(QStringLiteral("/* Create Schedule Script */"), calls);
}

// ---- windows ----

namespace {

constexpr int kWindowWidth = 16;
constexpr int kGroupWidth = 14;

QString TextOrNull(const QString& text) { return text.isEmpty() ? QStringLiteral("NULL") : SchedulerText(text); }
QString WindowDateOrNull(const QString& text) {
  return text.isEmpty() ? QStringLiteral("NULL") : SchedulerWindowDate(text);
}

}  // namespace

QString SchedulerWindowDate(const QString& text) {
  return QStringLiteral("to_timestamp_tz(") + SchedulerText(text) + QStringLiteral(",'yyyy.mm.dd hh24:mi:ss.ff tzh:tzm')");
}

QString CheckWindow(const WindowState& s) {
  return s.name.isEmpty() ? QStringLiteral("Window Name 을 입력하세요!") : QString();
}

QString BuildWindowCreateBlock(const WindowState& s) {
  SchedulerArguments args{{QStringLiteral("window_name"), SchedulerText(s.name)},
                          {QStringLiteral("resource_plan"), TextOrNull(s.resourcePlan)}};
  if (s.type == kCalendar) {
    args.append({QStringLiteral("start_date"), WindowDateOrNull(s.startDate)});
    args.append({QStringLiteral("repeat_interval"), TextOrNull(s.interval)});
    args.append({QStringLiteral("end_date"), WindowDateOrNull(s.endDate)});
  } else {
    args.append({QStringLiteral("schedule_name"), TextOrNull(s.schedule)});
  }
  args.append({QStringLiteral("duration"), TextOrNull(s.duration)});
  args.append({QStringLiteral("window_priority"), SchedulerText(s.priority.isEmpty() ? QStringLiteral("LOW") : s.priority)});
  args.append({QStringLiteral("comments"), SchedulerText(s.comment)});
  QStringList calls{SchedulerCall(QStringLiteral("create_window"), kWindowWidth, args)};
  // The server creates a window enabled: a cleared box disables it.
  calls << NameCall(s.enabled ? QStringLiteral("enable") : QStringLiteral("disable"), kWindowWidth, s.name);
  return Block(QStringLiteral("/* Create Window Script */"), calls);
}

QString BuildWindowAlterBlock(const WindowState& s, const WindowState& loaded) {
  QStringList calls;
  const QString& name = s.name;
  const auto change = [&](const char* attribute, const QString& field, const QString& value) {
    calls << SetValue(kWindowWidth, name, QString::fromLatin1(attribute), field, value);
  };
  // The window goes out of use before it changes, and back into use after.
  if (!s.enabled && loaded.enabled) calls << NameCall(QStringLiteral("disable"), kWindowWidth, name);
  if (s.resourcePlan != loaded.resourcePlan) change("RESOURCE_PLAN", s.resourcePlan, SchedulerText(s.resourcePlan));
  // A new type takes all of its fields, which turns the stored window over.
  const bool retyped = (s.type == kCalendar) != (loaded.type == kCalendar);
  if (s.type == kCalendar) {
    if (retyped || s.startDate != loaded.startDate)
      change("START_DATE", s.startDate, SchedulerWindowDate(s.startDate));
    if (retyped || s.interval != loaded.interval) change("REPEAT_INTERVAL", s.interval, SchedulerText(s.interval));
    if (retyped || s.endDate != loaded.endDate) change("END_DATE", s.endDate, SchedulerWindowDate(s.endDate));
  } else if (retyped || s.schedule != loaded.schedule) {
    change("SCHEDULE_NAME", s.schedule, SchedulerText(s.schedule));
  }
  if (s.duration != loaded.duration) change("DURATION", s.duration, SchedulerText(s.duration));
  if (s.priority != loaded.priority)
    change("WINDOW_PRIORITY", s.priority, SchedulerText(s.priority.isEmpty() ? QStringLiteral("LOW") : s.priority));
  if (s.comment != loaded.comment) change("COMMENTS", s.comment, SchedulerText(s.comment));
  if (s.enabled && !loaded.enabled) calls << NameCall(QStringLiteral("enable"), kWindowWidth, name);
  if (!s.active && loaded.active)
    calls << SchedulerCall(QStringLiteral("close_window"), kWindowWidth,
                           {{QStringLiteral("window_name"), SchedulerText(name)}});
  if (calls.isEmpty()) return QString();
  return Block(QStringLiteral("/* Alter Window Script */"), calls);
}

// ---- window groups ----

namespace {

QString GroupMemberCall(const char* procedure, const QString& group, const QString& window) {
  return SchedulerCall(QString::fromLatin1(procedure), kGroupWidth,
                       {{QStringLiteral("grouP_NAME"), SchedulerText(group)},
                        {QStringLiteral("window_list"), SchedulerText(window)}});
}

}  // namespace

QString CheckWindowGroup(const WindowGroupState& s) {
  return s.name.isEmpty() ? QStringLiteral("Window Group Name 을 입력하세요!") : QString();
}

QString BuildWindowGroupCreateBlock(const WindowGroupState& s) {
  QStringList calls{SchedulerCall(QStringLiteral("create_window_group"), kGroupWidth,
                                  {{QStringLiteral("grouP_NAME"), SchedulerText(s.name)},
                                   {QStringLiteral("window_list"), QStringLiteral("NULL")},
                                   {QStringLiteral("comments"), SchedulerText(s.comment)}})};
  for (const QString& w : s.members) calls << GroupMemberCall("add_window_group_member", s.name, w);
  if (!s.enabled) calls << NameCall(QStringLiteral("disable"), kGroupWidth, s.name);
  return Block(QStringLiteral("/* Create Window Group Script */"), calls);
}

QString BuildWindowGroupAlterBlock(const WindowGroupState& s, const WindowGroupState& loaded) {
  QStringList calls;
  for (const QString& w : loaded.members)
    if (!s.members.contains(w)) calls << GroupMemberCall("remove_window_group_member", s.name, w);
  for (const QString& w : s.members)
    if (!loaded.members.contains(w)) calls << GroupMemberCall("add_window_group_member", s.name, w);
  if (s.comment != loaded.comment)
    calls << SetValue(kGroupWidth, s.name, QStringLiteral("COMMENTS"), s.comment, SchedulerText(s.comment));
  if (s.enabled != loaded.enabled)
    calls << NameCall(s.enabled ? QStringLiteral("enable") : QStringLiteral("disable"), kGroupWidth, s.name);
  if (calls.isEmpty()) return QString();
  return Block(QStringLiteral("/* Create Window Group Script */"), calls);
}

}  // namespace tarvik::editors

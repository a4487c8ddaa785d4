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
// A check box's loaded value.
bool WasTicked(const ScriptField& box) { return box.tag == QLatin1String("1"); }

// The object's attribute set to the value, or to null; the argument names
// padded to `width`.
QString SetAttribute(const QString& object, const QString& attribute, const QString& value, int width = kJobWidth) {
  return SchedulerCall(QStringLiteral("set_attribute"), width,
                       {{QStringLiteral("name"), SchedulerText(object)},
                        {QStringLiteral("attribute"), SchedulerText(attribute)},
                        {QStringLiteral("value"), value}});
}

QString SetAttributeNull(const QString& object, const QString& attribute, int width = kJobWidth) {
  return SchedulerCall(QStringLiteral("set_attribute_null"), width,
                       {{QStringLiteral("name"), SchedulerText(object)},
                        {QStringLiteral("attribute"), SchedulerText(attribute)}});
}

// set_attribute with the value, or set_attribute_null for an empty field.
QString SetValue(int width, const QString& object, const QString& attribute, const QString& field,
                 const QString& value) {
  return field.isEmpty() ? SetAttributeNull(object, attribute, width) : SetAttribute(object, attribute, value, width);
}
QString SetOrNull(const QString& job, const QString& attribute, const ScriptField& field, const QString& value) {
  return SetValue(kJobWidth, job, attribute, field.text, value);
}

QString NameCall(const QString& procedure, int width, const QString& name) {
  return SchedulerCall(procedure, width, {{QStringLiteral("name"), SchedulerText(name)}});
}

// The RAISE_EVENTS call of the ticked events, or its null call for none.
QString RaiseEventsCall(const QString& job, const QList<CheckedItem>& events) {
  QStringList parts;
  for (const CheckedItem& e : events)
    if (e.checked.ticked()) parts << QStringLiteral("sys.dbms_scheduler.") + e.text;
  return parts.isEmpty() ? SetAttributeNull(job, QStringLiteral("RAISE_EVENTS"))
                         : SetAttribute(job, QStringLiteral("RAISE_EVENTS"), parts.join(QStringLiteral(" + ")));
}

bool AnyChanged(const QList<CheckedItem>& items) {
  return std::any_of(items.begin(), items.end(), [](const CheckedItem& i) { return i.checked.changed(); });
}

bool IsCalendarOrEvent(const QString& type) { return type == kCalendar || type == kEvent; }

// A row of the argument grid that counts: not deleted, with a name or a value.
bool Filled(const JobArgumentRow& a) { return !a.deleted && (a.name.filled() || a.value.filled()); }

int FilledArguments(const JobState& s) {
  int n = 0;
  for (const auto& a : s.arguments)
    if (Filled(a)) ++n;
  return n;
}

// The filled rows the load brought.
int LoadedArguments(const JobState& s) {
  int n = 0;
  for (const auto& a : s.arguments)
    if (!a.name.tag.isEmpty() || !a.value.tag.isEmpty()) ++n;
  return n;
}

// The set_job_argument_value calls: by name where the row has one, else by
// position: the loaded position, or the row's place among the rows (always
// the place with `byPlace`, where the filled rows are numbered anew).
bool ArgumentCalls(const JobState& s, QStringList& lines, QString& notice, bool byPlace = false) {
  int place = 0;
  for (const auto& a : s.arguments) {
    if (a.deleted) continue;
    if (!byPlace) ++place;
    if (!a.name.filled() && !a.value.filled()) continue;
    if (byPlace) ++place;
    if (!a.value.filled()) {
      notice = kArgumentNotice;
      return false;
    }
    SchedulerArguments args{{QStringLiteral("job_name"), SchedulerText(s.jobName)}};
    if (a.name.filled())
      args.append({QStringLiteral("argument_name"), SchedulerText(a.name.text)});
    else
      args.append({QStringLiteral("argument_position"),
                   SchedulerText(!a.position.filled() || byPlace ? QString::number(place) : a.position.text)});
    args.append({QStringLiteral("argument_value"), SchedulerText(a.value.text)});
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
                            a.name.filled() ? qMakePair(QStringLiteral("argument_name"), SchedulerText(a.name.text))
                                            : qMakePair(QStringLiteral("argument_position"), SchedulerText(a.position.text))});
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
bool OwnArgumentCalls(const JobState& s, QStringList& grown, QStringList& calls, QString& notice) {
  const int n = FilledArguments(s);
  if (SameArgumentRows(s)) {
    if (n != LoadedArguments(s)) grown << CountCall(s.jobName, n);
    return ArgumentCalls(s, calls, notice);
  }
  const int declared = std::max(s.declaredArguments, LoadedArguments(s));
  if (n > declared) grown << CountCall(s.jobName, n);
  if (!ArgumentCalls(s, calls, notice, true)) return false;
  if (n < declared) calls << CountCall(s.jobName, n);
  return true;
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

namespace {

// The eleven checks, in order: the notice of the first that fails, or "".
QString CheckJob(const JobState& s) {
  if (s.ownerEmpty) return QStringLiteral("Job Owner 을 입력하세요!");
  if (s.nameEmpty) return QStringLiteral("Job Name 을 입력하세요!");
  if (!s.loggingLevel.filled()) return QStringLiteral("Logging Level 을 선택하세요!");
  if (!s.jobType.filled()) return QStringLiteral("Job type 을 선택하세요!");
  if (s.jobType.text == kProgram && !s.program.filled()) return QStringLiteral("Program Name 을 입력하세요!");
  if (s.jobType.text != kProgram && !s.action.filled()) return QStringLiteral("Job Action 을 입력하세요!");
  if (s.scheduleType.text == kCalendar && !s.interval.filled()) return QStringLiteral("Repeat Interval 를 입력하세요!");
  if (s.scheduleType.text == kEvent && (!s.condition.filled() || !s.queue.filled()))
    return QStringLiteral("Event Queue & Condition 을 입력하세요!");
  if (!s.schedule.filled()) {
    if (s.scheduleType.text == QLatin1String("SCHEDULE")) return QStringLiteral("Schedule 을 입력하세요!");
    if (s.scheduleType.text == QLatin1String("WINDOW")) return QStringLiteral("Window 를 입력하세요!");
    if (s.scheduleType.text == QLatin1String("WINDOW_GROUP")) return QStringLiteral("Window Group 을 입력하세요!");
  }
  return QString();
}

QString Block(const QString& header, const QStringList& calls) {
  return (QStringList{header, QStringLiteral("begin")} + calls + QStringList{QStringLiteral("end;")}).join(kCrLf);
}

// A block of the calls, or nothing when there are none.
BuiltScript BlockOrNothing(const QString& header, const QStringList& calls) {
  return {calls.isEmpty() ? QString() : Block(header, calls), QString()};
}

}  // namespace

BuiltScript BuildJobCreateBlock(const JobState& s) {
  QString notice = CheckJob(s);
  if (!notice.isEmpty()) return Refused(notice);
  const QString& job = s.jobName;
  SchedulerArguments create{{QStringLiteral("job_name"), SchedulerText(job)}};
  if (s.jobType.text != kProgram) {
    create.append({QStringLiteral("job_type"), SchedulerText(s.jobType.text)});
    create.append({QStringLiteral("job_action"), SchedulerText(s.action.text)});
    if (const int n = FilledArguments(s); n > 0)
      create.append({QStringLiteral("number_of_arguments"), SchedulerText(QString::number(n))});
  } else {
    create.append({QStringLiteral("program_name"), SchedulerText(s.program.text)});
  }
  const QString& type = s.scheduleType.text;
  const bool dated = IsCalendarOrEvent(type);
  if (dated && s.startDate.filled()) create.append({QStringLiteral("start_date"), SchedulerDate(s.startDate.text)});
  if (type == kCalendar && s.interval.filled())
    create.append({QStringLiteral("repeat_interval"), SchedulerText(s.interval.text)});
  if (type == kEvent && s.condition.filled())
    create.append({QStringLiteral("event_condition"), SchedulerText(s.condition.text)});
  if (type == kEvent && s.queue.filled()) create.append({QStringLiteral("queue_spec"), SchedulerText(s.queue.text)});
  if (dated && s.endDate.filled()) create.append({QStringLiteral("end_date"), SchedulerDate(s.endDate.text)});
  if (!dated) create.append({QStringLiteral("schedule_name"), SchedulerText(s.schedule.text)});
  create.append({QStringLiteral("job_class"), SchedulerText(s.jobClass.text)});
  // Created disabled: it is enabled at the end, once its arguments have values.
  create.append({QStringLiteral("enabled"), Flag(false)});
  create.append({QStringLiteral("auto_drop"), Flag(s.autoDrop.ticked())});
  create.append({QStringLiteral("comments"), SchedulerText(s.comment.text)});
  QStringList lines{SchedulerCall(QStringLiteral("create_job"), kJobWidth, create)};
  lines << SetAttribute(job, QStringLiteral("RESTARTABLE"), Flag(s.restartable.ticked()))
        << SetAttribute(job, QStringLiteral("LOGGING_LEVEL"),
                        QStringLiteral("sys.dbms_scheduler.LOGGING_") + s.loggingLevel.text)
        << SetAttribute(job, QStringLiteral("STOP_ON_WINDOW_CLOSE"), Flag(s.stopOnWindow.ticked()))
        << SetOrNull(job, QStringLiteral("MAX_FAILURES"), s.maxFailures, SchedulerNumber(s.maxFailures.text))
        << SetOrNull(job, QStringLiteral("MAX_RUNS"), s.maxRuns, SchedulerNumber(s.maxRuns.text))
        << SetOrNull(job, QStringLiteral("JOB_PRIORITY"), s.priority, SchedulerNumber(s.priority.text))
        << SetOrNull(job, QStringLiteral("SCHEDULE_LIMIT"), s.scheduleLimit, SchedulerText(s.scheduleLimit.text))
        << RaiseEventsCall(job, s.raiseEvents);
  if (!ArgumentCalls(s, lines, notice)) return Refused(notice);
  if (s.enabled.ticked()) lines << NameCall(QStringLiteral("enable"), kJobWidth, job);
  return {Block(QStringLiteral("/* Create Scheduler Job Script */"), lines), QString()};
}

BuiltScript BuildJobAlterBlock(const JobState& s) {
  QString notice = CheckJob(s);
  if (!notice.isEmpty()) return Refused(notice);
  const QString& job = s.jobName;
  QStringList calls, grown, arguments;
  const bool program = s.jobType.text == kProgram;
  if (!(program ? ProgramJobArgumentCalls(s, arguments, notice) : OwnArgumentCalls(s, grown, arguments, notice)))
    return Refused(notice);
  // set_attribute, or set_attribute_null for an emptied field, once the
  // field left its loaded value.
  const auto change = [&](const ScriptField& field, const char* attribute, const QString& value) {
    if (field.changed()) calls << SetOrNull(job, QString::fromLatin1(attribute), field, value);
  };
  const auto flag = [&](const ScriptField& box, const char* attribute) {
    if (box.ticked() != WasTicked(box))
      calls << SetAttribute(job, QString::fromLatin1(attribute), Flag(box.ticked()));
  };
  if (!program && s.jobType.changed()) calls << SetAttribute(job, QStringLiteral("JOB_TYPE"), SchedulerText(s.jobType.text));
  if (!program && s.action.set()) calls << SetAttribute(job, QStringLiteral("JOB_ACTION"), SchedulerText(s.action.text));
  calls << grown;
  if (program && s.program.set())
    calls << SetAttribute(job, QStringLiteral("PROGRAM_NAME"), SchedulerText(s.program.text));
  const QString& type = s.scheduleType.text;
  const bool dated = IsCalendarOrEvent(type);
  if (dated) change(s.startDate, "START_DATE", SchedulerDate(s.startDate.text));
  if (type == kCalendar) change(s.interval, "REPEAT_INTERVAL", SchedulerText(s.interval.text));
  if (type == kEvent) change(s.condition, "EVENT_CONDITION", SchedulerText(s.condition.text));
  if (type == kEvent) change(s.queue, "QUEUE_SPEC", SchedulerText(s.queue.text));
  if (!dated) change(s.schedule, "SCHEDULE_NAME", SchedulerText(s.schedule.text));
  if (dated) change(s.endDate, "END_DATE", SchedulerDate(s.endDate.text));
  change(s.jobClass, "JOB_CLASS", SchedulerText(s.jobClass.text));
  change(s.comment, "COMMENTS", SchedulerText(s.comment.text));
  // Enabling waits until the arguments below have their values.
  const bool wasEnabled = WasTicked(s.enabled);
  const bool enabling = s.enabled.ticked() && !wasEnabled;
  if (!enabling) flag(s.enabled, "ENABLED");
  flag(s.autoDrop, "AUTO_DROP");
  flag(s.restartable, "RESTARTABLE");
  flag(s.stopOnWindow, "STOP_ON_WINDOW_CLOSE");
  change(s.loggingLevel, "LOGGING_LEVEL", QStringLiteral("sys.dbms_scheduler.LOGGING_") + s.loggingLevel.text);
  change(s.maxFailures, "MAX_FAILURES", SchedulerNumber(s.maxFailures.text));
  change(s.maxRuns, "MAX_RUNS", SchedulerNumber(s.maxRuns.text));
  change(s.priority, "JOB_PRIORITY", SchedulerNumber(s.priority.text));
  change(s.scheduleLimit, "SCHEDULE_LIMIT", SchedulerText(s.scheduleLimit.text));
  if (AnyChanged(s.raiseEvents)) calls << RaiseEventsCall(job, s.raiseEvents);
  calls << arguments;
  if (enabling) calls << SetAttribute(job, QStringLiteral("ENABLED"), Flag(true));
  return BlockOrNothing(QStringLiteral("/* Alter Scheduler Job Script */"), calls);
}

namespace {

QString CheckJobClass(const JobClassState& s) {
  if (s.name.isEmpty()) return QStringLiteral("Job Class Name 을 입력하세요!");
  if (!s.loggingLevel.filled()) return QStringLiteral("Logging Level를 선택하세요!");
  return QString();
}

QString ClassLogging(const QString& level) { return QStringLiteral("dbms_scheduler.logging_") + level.toLower(); }
QString ClassHistory(const QString& history) {
  return history.isEmpty() ? QStringLiteral("NULL") : SchedulerNumber(history);
}

}  // namespace

BuiltScript BuildJobClassCreateBlock(const JobClassState& s) {
  return Checked(CheckJobClass(s), [&] {
    return Block(QStringLiteral("/* Create Job Class Script */"),
                 {SchedulerCall(QStringLiteral("create_job_class"), kClassWidth,
                                {{QStringLiteral("job_class_name"), SchedulerText(s.name)},
                                 {QStringLiteral("resource_consumer_group"), SchedulerText(s.consumerGroup.text)},
                                 {QStringLiteral("service"), SchedulerText(s.service.text)},
                                 {QStringLiteral("logging_level"), ClassLogging(s.loggingLevel.text)},
                                 {QStringLiteral("log_history"), ClassHistory(s.logHistory.text)},
                                 {QStringLiteral("comments"), SchedulerText(s.comment.text)}})});
  });
}

BuiltScript BuildJobClassAlterBlock(const JobClassState& s) {
  if (const QString notice = CheckJobClass(s); !notice.isEmpty()) return Refused(notice);
  const QString name = QStringLiteral("SYS.") + s.name;
  QStringList calls;
  const auto change = [&](const char* attribute, const ScriptField& field, const QString& value) {
    if (field.changed()) calls << SetValue(kClassWidth, name, QString::fromLatin1(attribute), field.text, value);
  };
  change("RESOURCE_CONSUMER_GROUP", s.consumerGroup, SchedulerText(s.consumerGroup.text));
  change("SERVICE", s.service, SchedulerText(s.service.text));
  change("LOGGING_LEVEL", s.loggingLevel, ClassLogging(s.loggingLevel.text));
  change("LOG_HISTORY", s.logHistory, SchedulerNumber(s.logHistory.text));
  change("COMMENTS", s.comment, SchedulerText(s.comment.text));
  return BlockOrNothing(QStringLiteral("/* Create Job Class Script */"), calls);
}

// ---- programs ----

namespace {

constexpr int kProgramWidth = 20;
constexpr int kScheduleWidth = 16;

// A row that defines an argument: a loaded one not removed, an added one
// with something typed into it.
bool Counted(const ProgramArgumentRow& a) {
  return !a.deleted && (a.loaded || a.name.filled() || a.type.filled() || a.defaultValue.filled());
}

int CountedArguments(const ProgramState& s) {
  int n = 0;
  for (const auto& a : s.arguments) n += Counted(a) ? 1 : 0;
  return n;
}

// The position a row defines: its cell, else its place among the counted rows.
QString PositionOf(const ProgramArgumentRow& a, int place) {
  return a.position.filled() ? a.position.text : QString::number(place);
}

QString DefineArgument(const QString& program, const ProgramArgumentRow& a, const QString& position) {
  return SchedulerCall(QStringLiteral("define_program_argument"), kArgumentWidth,
                       {{QStringLiteral("program_name"), SchedulerText(program)},
                        {QStringLiteral("argument_position"), SchedulerText(position)},
                        {QStringLiteral("argument_name"), SchedulerText(a.name.text)},
                        {QStringLiteral("argument_type"), SchedulerText(a.type.text)},
                        {QStringLiteral("default_value"), SchedulerText(a.defaultValue.text)},
                        {QStringLiteral("out_argument"), Flag(a.out.ticked())}});
}

// Whether the row `now` holds the argument `loaded` held when loaded.
bool SameArgument(const ProgramArgumentRow& now, const ProgramArgumentRow& loaded) {
  return now.name.text == loaded.name.tag && now.position.text == loaded.position.tag &&
         now.type.text == loaded.type.tag && now.defaultValue.text == loaded.defaultValue.tag &&
         now.out.text == loaded.out.tag;
}

}  // namespace

namespace {

QString CheckProgram(const ProgramState& s) {
  return s.program.section(QChar('.'), -1).isEmpty() ? QStringLiteral("Program Name 을 입력하세요!") : QString();
}

}  // namespace

BuiltScript BuildProgramCreateBlock(const ProgramState& s) {
  if (const QString notice = CheckProgram(s); !notice.isEmpty()) return Refused(notice);
  QStringList calls{SchedulerCall(QStringLiteral("create_program"), kProgramWidth,
                                  {{QStringLiteral("program_name"), SchedulerText(s.program)},
                                   {QStringLiteral("program_type"), SchedulerText(s.type.text)},
                                   {QStringLiteral("program_action"), SchedulerText(s.action.text)},
                                   {QStringLiteral("number_of_arguments"),
                                    SchedulerText(QString::number(CountedArguments(s)))},
                                   // Created disabled: it is enabled once its arguments are defined.
                                   {QStringLiteral("enabled"), Flag(false)},
                                   {QStringLiteral("comments"), SchedulerText(s.comment.text)}})};
  int place = 0;
  for (const auto& a : s.arguments)
    if (Counted(a)) calls << DefineArgument(s.program, a, PositionOf(a, ++place));
  if (s.detached.ticked())
    calls << SetValue(kProgramWidth, s.program, QStringLiteral("DETACHED"), Flag(true), Flag(true));
  if (s.enabled.ticked()) calls << NameCall(QStringLiteral("enable"), kProgramWidth, s.program);
  return {Block(QStringLiteral("/* Create Program Script */"), calls), QString()};
}

namespace {

// The program's argument calls. While the rows are the loaded ones, each
// keeps its position and a changed one is defined again. Once a row is
// removed or added, the rows kept are the arguments from position 1 on, in
// grid order: a count that grows is set first, each position whose
// argument differs is defined again, the positions past the last are
// dropped and a count that shrinks is set last; no call meets a position
// beyond the count or drops an argument the grid keeps.
QStringList ProgramArgumentCalls(const ProgramState& s) {
  QStringList calls;
  bool same = true;
  for (const auto& a : s.arguments) same = same && (a.loaded ? !a.deleted : !Counted(a));
  const auto define = [&](const ProgramArgumentRow& a, const QString& position) {
    calls << DefineArgument(s.program, a, position);
  };
  if (same) {
    for (const auto& a : s.arguments)
      if (Counted(a) && !SameArgument(a, a)) define(a, a.position.text);
    return calls;
  }
  const auto loadedAt = [&](int position) -> const ProgramArgumentRow* {
    for (const auto& l : s.arguments)
      if (l.loaded && l.position.tag == QString::number(position)) return &l;
    return nullptr;
  };
  const int declared = s.declaredArguments, n = CountedArguments(s);
  const auto count = [&] {
    calls << SetValue(kProgramWidth, s.program, QStringLiteral("NUMBER_OF_ARGUMENTS"), QString::number(n),
                      QString::number(n));
  };
  if (n > declared) count();
  int place = 0;
  for (const auto& a : s.arguments) {
    if (!Counted(a)) continue;
    ProgramArgumentRow moved = a;
    moved.position.text = QString::number(++place);
    const ProgramArgumentRow* there = loadedAt(place);
    if (!there || !SameArgument(moved, *there)) define(moved, moved.position.text);
  }
  for (const auto& l : s.arguments)
    if (l.loaded && l.position.tag.toInt() > n)
      calls << SchedulerCall(QStringLiteral("drop_program_argument"), kArgumentWidth,
                             {{QStringLiteral("program_name"), SchedulerText(s.program)},
                              {QStringLiteral("argument_position"), SchedulerText(l.position.tag)}});
  if (n < declared) count();
  return calls;
}

}  // namespace

BuiltScript BuildProgramAlterBlock(const ProgramState& s) {
  if (const QString notice = CheckProgram(s); !notice.isEmpty()) return Refused(notice);
  QStringList calls;
  const bool wasEnabled = WasTicked(s.enabled);
  if (wasEnabled && !s.enabled.ticked()) calls << NameCall(QStringLiteral("disable"), kProgramWidth, s.program);
  const QStringList arguments = ProgramArgumentCalls(s);
  const bool argumentsChanged = !arguments.isEmpty();
  calls << arguments;
  const auto change = [&](const char* attribute, const ScriptField& field) {
    if (field.changed())
      calls << SetValue(kProgramWidth, s.program, QString::fromLatin1(attribute), field.text, SchedulerText(field.text));
  };
  change("PROGRAM_TYPE", s.type);
  change("PROGRAM_ACTION", s.action);
  change("COMMENTS", s.comment);
  if (s.detached.ticked() != WasTicked(s.detached))
    calls << SetValue(kProgramWidth, s.program, QStringLiteral("DETACHED"), Flag(s.detached.ticked()),
                      Flag(s.detached.ticked()));
  // Changed arguments may have left the program disabled: enable it again.
  if (s.enabled.ticked() && (!wasEnabled || argumentsChanged))
    calls << NameCall(QStringLiteral("enable"), kProgramWidth, s.program);
  return BlockOrNothing(QStringLiteral("/* Create Program Script */"), calls);
}

// ---- schedules ----

namespace {

QString CheckSchedule(const ScheduleState& s) {
  return s.schedule.section(QChar('.'), -1).isEmpty() ? QStringLiteral("Schedule Name 을 입력하세요!") : QString();
}

}  // namespace

BuiltScript BuildScheduleCreateBlock(const ScheduleState& s) {
  return Checked(CheckSchedule(s), [&] {
    const bool calendar = s.type.text == kCalendar;
    SchedulerArguments args{{QStringLiteral("schedule_name"), SchedulerText(s.schedule)}};
    if (s.startDate.filled()) args.append({QStringLiteral("start_date"), SchedulerDate(s.startDate.text)});
    if (calendar) {
      args.append({QStringLiteral("repeat_interval"), SchedulerText(s.interval.text)});
    } else {
      args.append({QStringLiteral("event_condition"), SchedulerText(s.condition.text)});
      args.append({QStringLiteral("queue_spec"), SchedulerText(s.queue.text)});
    }
    if (s.endDate.filled()) args.append({QStringLiteral("end_date"), SchedulerDate(s.endDate.text)});
    args.append({QStringLiteral("comments"), SchedulerText(s.comment.text)});
    return Block(QStringLiteral("/* Create Schedule Script */"),
                 {SchedulerCall(calendar ? QStringLiteral("create_schedule") : QStringLiteral("create_event_schedule"),
                                kScheduleWidth, args)});
  });
}

BuiltScript BuildScheduleAlterBlock(const ScheduleState& s) {
  if (const QString notice = CheckSchedule(s); !notice.isEmpty()) return Refused(notice);
  QStringList calls;
  // `always`: a field the schedule's new type takes whether it changed or not.
  const auto change = [&](const char* attribute, const ScriptField& field, const QString& value, bool always = false) {
    if (always || field.changed())
      calls << SetValue(kScheduleWidth, s.schedule, QString::fromLatin1(attribute), field.text, value);
  };
  const bool calendar = s.type.text == kCalendar;
  const bool retyped = s.type.changed();
  change("START_DATE", s.startDate, SchedulerDate(s.startDate.text));
  // A new type takes all of its fields, which turns the stored schedule over.
  if (calendar) change("REPEAT_INTERVAL", s.interval, SchedulerText(s.interval.text), retyped);
  if (!calendar) change("EVENT_CONDITION", s.condition, SchedulerText(s.condition.text), retyped);
  if (!calendar) change("QUEUE_SPEC", s.queue, SchedulerText(s.queue.text), retyped);
  change("END_DATE", s.endDate, SchedulerDate(s.endDate.text));
  change("COMMENTS", s.comment, SchedulerText(s.comment.text));
  return BlockOrNothing(QStringLiteral("/* Create Schedule Script */"), calls);
}

// ---- windows ----

namespace {

constexpr int kWindowWidth = 16;
constexpr int kGroupWidth = 14;

QString TextOrNull(const QString& text) { return text.isEmpty() ? QStringLiteral("NULL") : SchedulerText(text); }
QString WindowDateOrNull(const QString& text) {
  return text.isEmpty() ? QStringLiteral("NULL") : SchedulerWindowDate(text);
}
QString WindowPriority(const QString& text) { return SchedulerText(text.isEmpty() ? QStringLiteral("LOW") : text); }

QString CheckWindow(const WindowState& s) {
  return s.name.isEmpty() ? QStringLiteral("Window Name 을 입력하세요!") : QString();
}

}  // namespace

QString SchedulerWindowDate(const QString& text) {
  return QStringLiteral("to_timestamp_tz(") + SchedulerText(text) + QStringLiteral(",'yyyy.mm.dd hh24:mi:ss.ff tzh:tzm')");
}

BuiltScript BuildWindowCreateBlock(const WindowState& s) {
  return Checked(CheckWindow(s), [&] {
    SchedulerArguments args{{QStringLiteral("window_name"), SchedulerText(s.name)},
                            {QStringLiteral("resource_plan"), TextOrNull(s.resourcePlan.text)}};
    if (s.type.text == kCalendar) {
      args.append({QStringLiteral("start_date"), WindowDateOrNull(s.startDate.text)});
      args.append({QStringLiteral("repeat_interval"), TextOrNull(s.interval.text)});
      args.append({QStringLiteral("end_date"), WindowDateOrNull(s.endDate.text)});
    } else {
      args.append({QStringLiteral("schedule_name"), TextOrNull(s.schedule.text)});
    }
    args.append({QStringLiteral("duration"), TextOrNull(s.duration.text)});
    args.append({QStringLiteral("window_priority"), WindowPriority(s.priority.text)});
    args.append({QStringLiteral("comments"), SchedulerText(s.comment.text)});
    QStringList calls{SchedulerCall(QStringLiteral("create_window"), kWindowWidth, args)};
    // The server creates a window enabled: a cleared box disables it.
    calls << NameCall(s.enabled.ticked() ? QStringLiteral("enable") : QStringLiteral("disable"), kWindowWidth, s.name);
    return Block(QStringLiteral("/* Create Window Script */"), calls);
  });
}

BuiltScript BuildWindowAlterBlock(const WindowState& s) {
  if (const QString notice = CheckWindow(s); !notice.isEmpty()) return Refused(notice);
  QStringList calls;
  const QString& name = s.name;
  // `always`: a field the window's new type takes whether it changed or not.
  const auto change = [&](const char* attribute, const ScriptField& field, const QString& value, bool always = false) {
    if (always || field.changed())
      calls << SetValue(kWindowWidth, name, QString::fromLatin1(attribute), field.text, value);
  };
  // The window goes out of use before it changes, and back into use after.
  if (!s.enabled.ticked() && WasTicked(s.enabled)) calls << NameCall(QStringLiteral("disable"), kWindowWidth, name);
  change("RESOURCE_PLAN", s.resourcePlan, SchedulerText(s.resourcePlan.text));
  // A new type takes all of its fields, which turns the stored window over.
  const bool calendar = s.type.text == kCalendar;
  const bool retyped = calendar != (s.type.tag == kCalendar);
  if (calendar) {
    change("START_DATE", s.startDate, SchedulerWindowDate(s.startDate.text), retyped);
    change("REPEAT_INTERVAL", s.interval, SchedulerText(s.interval.text), retyped);
    change("END_DATE", s.endDate, SchedulerWindowDate(s.endDate.text), retyped);
  } else {
    change("SCHEDULE_NAME", s.schedule, SchedulerText(s.schedule.text), retyped);
  }
  change("DURATION", s.duration, SchedulerText(s.duration.text));
  change("WINDOW_PRIORITY", s.priority, WindowPriority(s.priority.text));
  change("COMMENTS", s.comment, SchedulerText(s.comment.text));
  if (s.enabled.ticked() && !WasTicked(s.enabled)) calls << NameCall(QStringLiteral("enable"), kWindowWidth, name);
  if (!s.active.ticked() && WasTicked(s.active))
    calls << SchedulerCall(QStringLiteral("close_window"), kWindowWidth,
                           {{QStringLiteral("window_name"), SchedulerText(name)}});
  return BlockOrNothing(QStringLiteral("/* Alter Window Script */"), calls);
}

// ---- window groups ----

namespace {

QString GroupMemberCall(const char* procedure, const QString& group, const QString& window) {
  return SchedulerCall(QString::fromLatin1(procedure), kGroupWidth,
                       {{QStringLiteral("grouP_NAME"), SchedulerText(group)},
                        {QStringLiteral("window_list"), SchedulerText(window)}});
}

QString CheckWindowGroup(const WindowGroupState& s) {
  return s.name.isEmpty() ? QStringLiteral("Window Group Name 을 입력하세요!") : QString();
}

}  // namespace

BuiltScript BuildWindowGroupCreateBlock(const WindowGroupState& s) {
  return Checked(CheckWindowGroup(s), [&] {
    QStringList calls{SchedulerCall(QStringLiteral("create_window_group"), kGroupWidth,
                                    {{QStringLiteral("grouP_NAME"), SchedulerText(s.name)},
                                     {QStringLiteral("window_list"), QStringLiteral("NULL")},
                                     {QStringLiteral("comments"), SchedulerText(s.comment.text)}})};
    for (const CheckedItem& w : s.windows)
      if (w.checked.ticked()) calls << GroupMemberCall("add_window_group_member", s.name, w.text);
    if (!s.enabled.ticked()) calls << NameCall(QStringLiteral("disable"), kGroupWidth, s.name);
    return Block(QStringLiteral("/* Create Window Group Script */"), calls);
  });
}

BuiltScript BuildWindowGroupAlterBlock(const WindowGroupState& s) {
  if (const QString notice = CheckWindowGroup(s); !notice.isEmpty()) return Refused(notice);
  QStringList calls;
  for (const CheckedItem& w : s.windows)
    if (w.checked.wasTicked() && !w.checked.ticked())
      calls << GroupMemberCall("remove_window_group_member", s.name, w.text);
  for (const CheckedItem& w : s.windows)
    if (w.checked.ticked() && !w.checked.wasTicked()) calls << GroupMemberCall("add_window_group_member", s.name, w.text);
  if (s.comment.changed())
    calls << SetValue(kGroupWidth, s.name, QStringLiteral("COMMENTS"), s.comment.text, SchedulerText(s.comment.text));
  if (s.enabled.ticked() != WasTicked(s.enabled))
    calls << NameCall(s.enabled.ticked() ? QStringLiteral("enable") : QStringLiteral("disable"), kGroupWidth, s.name);
  return BlockOrNothing(QStringLiteral("/* Create Window Group Script */"), calls);
}

}  // namespace tarvik::editors

/*
 * Turns the field states of the editors into the SQL or PL/SQL text that creates or alters a
 * context, database link, directory, library, job or queue. Nothing is run here: a function takes
 * a state and returns a BuiltScript, checking required fields first so that an incomplete form
 * yields a refusal in place of a statement. For the first four kinds the alter function returns
 * the create text again through ReplaceWhenChanged. Jobs and queues get an anonymous block whose
 * calls depend on the fields that changed.
 */
#include "editors/program/program_scripts.h"

#include <QStringList>

#include "core/texthelpers.h"
#include "core/typed_text.h"

namespace tarvik::editors {

namespace {

// The create again once one of the fields that define the object changed.
template <typename State>
BuiltScript ReplaceWhenChanged(const State& s, BuiltScript (*create)(const State&),
                               std::initializer_list<const ScriptField*> defining) {
  // One changed field is enough, and the create function then runs its own checks, so a required
  // field the user emptied is refused here too. A change to a field outside the list leaves the
  // result empty.
  for (const ScriptField* field : defining)
    if (field->changed()) return create(s);
  return {};
}

// Ends in a comma, so a further argument must follow wherever this opens a call.
const QString kJob = QStringLiteral("           (job       => Job_No,");
const QString kNextDate = QStringLiteral("            next_date => ");

// The next_date argument's value: an expression with sysdate as typed,
// any other text through to_date with its apostrophes doubled.
QString NextDateValue(const QString& text) {
  // An expression such as SYSDATE + 1/24 is found whatever its case and goes in unquoted. Empty
  // text would end up in to_date, so the callers test for it first.
  if (text.contains(QStringLiteral("sysdate"), Qt::CaseInsensitive)) return text;
  return QStringLiteral("to_date('") + core::EscapeLiteral(text) + QStringLiteral("','yyyy-mm-dd hh24:mi:ss')");
}

// The broken call's last lines: the flag, and the next date when there is one.
void AddBrokenArguments(QStringList& lines, const QString& flag, const QString& next) {
  // Without a date the argument is left out, and dbms_job.broken takes its default, sysdate.
  if (next.isEmpty()) {
    lines << QStringLiteral("            broken    => ") + flag + QStringLiteral(");");
  } else {
    lines << QStringLiteral("            broken    => ") + flag + QChar(',')
          << kNextDate + NextDateValue(next) + QStringLiteral(");");
  }
}

// The first failing test gives the message; an empty string means the state passed. The type must
// be a list entry because the create block writes it as a bare constant name.
QString CheckQueue(const QueueScriptState& s) {
  if (!s.name.filled()) return QStringLiteral("Queue Name 을 입력하세요!");
  if (!s.queueTable.filled()) return QStringLiteral("Queue Table 을 입력하세요!");
  if (!s.type.listed) return QStringLiteral("Queue Type 을 선택하세요!");
  return QString();
}

}  // namespace

// ---- context ----

BuiltScript CreateContextScript(const ContextScriptState& s) {
  if (!s.name.filled()) return Refused(QStringLiteral("Context Name 을 입력하세요!"));
  if (!s.packageOwner.filled()) return Refused(QStringLiteral("Package Owner 를 선택하세요!!"));
  if (!s.packageName.filled()) return Refused(QStringLiteral("Package 를 선택하세요!!"));
  QString text = QStringLiteral("/* Create or replace Context Script */") + kCrLf +
                 QStringLiteral("CREATE OR REPLACE CONTEXT ") + WrittenName(s.name) + QStringLiteral(" USING ") +
                 WrittenName(s.packageOwner) + QChar('.') + WrittenName(s.packageName);
  // ACCESSED LOCALLY is what the server assumes without a clause, so it is left out; ACCESSED
  // GLOBALLY, for example, is added after the package name.
  if (s.type.filled() && s.type.text != QLatin1String("ACCESSED LOCALLY")) text += QChar(' ') + s.type.text;
  return {text, QString()};
}

BuiltScript AlterContextScript(const ContextScriptState& s) {
  return ReplaceWhenChanged(s, CreateContextScript, {&s.packageOwner, &s.packageName, &s.type});
}

// ---- database link ----

BuiltScript CreateDBLinkScript(const DBLinkScriptState& s) {
  if (!s.name.filled()) return Refused(QStringLiteral("Database Link Name 을 입력하세요!"));
  if (!s.connectString.filled()) return Refused(QStringLiteral("Connect String을 입력하세요!"));
  // A notice travels with the finished text, whereas a refusal ends the function before any is
  // built. The else allows one notice at a time, the connect user's first.
  BuiltScript built;
  // Told, not refused: the server refuses empty credentials itself.
  if (!s.currentUser && (!s.connectUser.filled() || !s.connectPassword.filled()))
    built.notices = {QStringLiteral("Connect User / Password 를 입력하세요!")};
  else if (s.shared && (!s.authUser.filled() || !s.authPassword.filled()))
    built.notices = {QStringLiteral("Authentication User / Password 를 입력하세요!")};
  // A loaded name as the dictionary keeps it; a typed one may be dotted.
  const QString name = s.name.changed() ? core::TypedIdent(s.name.text, true) : s.name.text;
  // The SQL syntax fixes the order of the clauses: CONNECT TO, then AUTHENTICATED BY for a shared
  // link, then USING. With currentUser set, the connect user and password are not written even if
  // filled.
  built.text = QStringLiteral("/* Create or replace Database Link Script */") + kCrLf + QStringLiteral("CREATE ") +
               (s.shared ? QStringLiteral("SHARED ") : QString()) +
               (s.publicLink ? QStringLiteral("PUBLIC ") : QString()) + QStringLiteral("DATABASE LINK ") + name +
               kCrLf + QStringLiteral("CONNECT TO ") +
               (s.currentUser ? QStringLiteral("CURRENT_USER ")
                              : core::TypedIdent(s.connectUser.text) + QStringLiteral(" IDENTIFIED BY ") +
                                    core::TypedPassword(s.connectPassword.text)) +
               kCrLf;
  if (s.shared)
    built.text += QStringLiteral("AUTHENTICATED BY ") + core::TypedIdent(s.authUser.text) +
                  QStringLiteral(" IDENTIFIED BY ") + core::TypedPassword(s.authPassword.text) + kCrLf;
  built.text += QStringLiteral("USING ") + core::QuoteLiteral(s.connectString.text);
  return built;
}

BuiltScript AlterDBLinkScript(const DBLinkScriptState& s) {
  return ReplaceWhenChanged(s, CreateDBLinkScript, {&s.connectUser});
}

// ---- directory ----

BuiltScript CreateDirectoryScript(const DirectoryScriptState& s) {
  if (!s.name.filled()) return Refused(QStringLiteral("Directory Name 을 입력하세요!"));
  if (!s.path.filled()) return Refused(QStringLiteral("Directory 경로를 입력하거나 선택하세요!"));
  // A directory belongs to no schema, so unlike a library it is written without an owner.
  return {QStringLiteral("/* Create or replace Directory Script */") + kCrLf +
          QStringLiteral("CREATE OR REPLACE DIRECTORY ") + WrittenName(s.name) + QStringLiteral(" AS ") +
          core::QuoteLiteral(s.path.text), QString()};
}

BuiltScript AlterDirectoryScript(const DirectoryScriptState& s) {
  return ReplaceWhenChanged(s, CreateDirectoryScript, {&s.path});
}

// ---- library ----

BuiltScript CreateLibraryScript(const LibraryScriptState& s) {
  if (!s.name.filled()) return Refused(QStringLiteral("Library Name 을 입력하세요!"));
  if (!s.fileName.filled()) return Refused(QStringLiteral("Library File Name를 입력하세요!"));
  // No dot is added between owner and name below, so WrittenOwner has to supply it along with the
  // owner.
  const QString owner = WrittenOwner(s.owner);
  return {QStringLiteral("/* Create or replace Library Script */") + kCrLf +
          QStringLiteral("CREATE OR REPLACE LIBRARY ") + owner + WrittenName(s.name) + QStringLiteral(" AS ") +
          core::QuoteLiteral(s.fileName.text), QString()};
}

BuiltScript AlterLibraryScript(const LibraryScriptState& s) {
  return ReplaceWhenChanged(s, CreateLibraryScript, {&s.fileName});
}

// ---- DBMS_JOB job ----

BuiltScript CreateJobScript(const JobScriptState& s) {
  if (!s.what.filled()) return Refused(QStringLiteral("What 을 입력하세요!"));
  const QString& next = s.nextDate.text;
  QStringList lines{QStringLiteral("/* Create Job Script */"), QStringLiteral("declare"),
                    QStringLiteral("    Job_No  NUMBER;"), QStringLiteral("begin"),
                    QStringLiteral("    sys.dbms_job.submit"), kJob,
                    QStringLiteral("            what      => ") + core::QuoteLiteral(s.what.text) + QChar(',')};
  // Left out when empty, and submit then uses its default, sysdate. The comma can stay on this
  // line because interval follows in either case.
  if (!next.isEmpty()) lines << kNextDate + NextDateValue(next) + QChar(',');
  lines << QStringLiteral("            interval  => ") + core::QuoteLiteral(s.interval.text) + QStringLiteral(");");
  // submit has no argument for the broken state, so a ticked box takes a second call, which needs
  // the number submit just returned in Job_No.
  if (s.broken.ticked()) {
    lines << QStringLiteral("    sys.dbms_job.broken") << kJob;
    AddBrokenArguments(lines, QStringLiteral("TRUE"), next);
  }
  // Hands the new number to the caller through the bind P_JOB, here an output. The block does not
  // commit, and the job cannot run before the transaction is committed.
  lines << QStringLiteral("    :P_JOB := Job_No;") << QStringLiteral("end;");
  return {lines.join(kCrLf), QString()};
}

BuiltScript AlterJobScript(const JobScriptState& s) {
  if (!s.job.filled()) return Refused(QStringLiteral("Job Name 을 입력하세요!"));
  const QString& next = s.nextDate.text;
  // P_JOB is an input here, the reverse of the create block; copying it to Job_No lets kJob serve
  // both.
  QStringList lines{QStringLiteral("/* Alter Job Script */"), QStringLiteral("declare"),
                    QStringLiteral("    Job_No     NUMBER;"), QStringLiteral("begin"),
                    QStringLiteral("    Job_No := :P_JOB;")};
  if (s.what.changed())
    lines << QStringLiteral("    sys.dbms_job.what") << kJob
          << QStringLiteral("            what      => ") + core::QuoteLiteral(s.what.text) + QStringLiteral(");");
  if (s.interval.changed())
    lines << QStringLiteral("    sys.dbms_job.interval") << kJob
          << QStringLiteral("            interval  => ") + core::QuoteLiteral(s.interval.text) + QStringLiteral(");");
  // A changed flag takes the next date along in the same call, even an unchanged one, since broken
  // would otherwise reset it to sysdate. The separate next_date call is for a date changed while
  // the flag was not, and there a cleared date is written as sysdate.
  if (s.broken.changed()) {
    lines << QStringLiteral("    sys.dbms_job.broken") << kJob;
    AddBrokenArguments(lines, s.broken.ticked() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), next);
  } else if (s.nextDate.changed()) {
    lines << QStringLiteral("    sys.dbms_job.next_date") << kJob
          << kNextDate + (next.isEmpty() ? QStringLiteral("sysdate") : NextDateValue(next)) + QStringLiteral(");");
  }
  lines << QStringLiteral("end;");
  return {lines.join(kCrLf), QString()};
}

// ---- queue ----

BuiltScript CreateQueueScript(const QueueScriptState& s) {
  // The type becomes a package constant, for example sys.dbms_aqadm.NORMAL_QUEUE, and the three
  // numbers go in as typed; name, table and comment are string literals. No owner is added to the
  // name, unlike in the alter calls.
  return Checked(CheckQueue(s), [&] {
    const QStringList lines = {
        QStringLiteral("/* Create Queue Script */"),
        QStringLiteral("begin"),
        QStringLiteral("    sys.dbms_aqadm.create_queue("),
        QStringLiteral("        queue_name => ") + core::QuoteLiteral(s.name.text) + QChar(','),
        QStringLiteral("        queue_table => ") + core::QuoteLiteral(s.queueTable.text) + QChar(','),
        QStringLiteral("        queue_type => sys.dbms_aqadm.") + s.type.text + QChar(','),
        QStringLiteral("        max_retries => ") + s.maxRetries.text + QChar(','),
        QStringLiteral("        retry_delay => ") + s.retryDelay.text + QChar(','),
        QStringLiteral("        retention_time => ") + s.retention.text + QChar(','),
        QStringLiteral("        comment => ") + core::QuoteLiteral(s.comment.text) + QStringLiteral(");"),
        QStringLiteral("end;")};
    return lines.join(kCrLf);
  });
}

BuiltScript AlterQueueScript(const QueueScriptState& s) {
  return Checked(CheckQueue(s), [&] {
    const QString queue = QStringLiteral("        queue_name => ") + core::QuoteLiteral(s.queue);
    QStringList calls;
    // Collected without commas and joined later, so the last argument has none whichever fields
    // changed.
    QStringList settings;
    const std::pair<const char*, const ScriptField*> numbers[] = {
        {"max_retries", &s.maxRetries}, {"retry_delay", &s.retryDelay}, {"retention_time", &s.retention}};
    for (const auto& [argument, field] : numbers)
      if (field->changed())
        settings << QStringLiteral("        ") + QString::fromLatin1(argument) + QStringLiteral(" => ") + field->text;
    if (s.comment.changed()) settings << QStringLiteral("        comment => ") + core::QuoteLiteral(s.comment.text);
    if (!settings.isEmpty())
      calls << QStringLiteral("    sys.dbms_aqadm.alter_queue(") + kCrLf + queue + QChar(',') + kCrLf +
                   settings.join(QChar(',') + kCrLf) + QStringLiteral(");");
    // start_queue enables what it is given TRUE for, stop_queue disables it.
    for (const bool start : {true, false}) {
      // A box counts in the pass that matches its new state. If enqueue was just ticked and
      // dequeue just cleared, the first pass writes start_queue with enqueue TRUE and dequeue
      // FALSE, the second stop_queue with enqueue FALSE and dequeue TRUE. FALSE leaves that side
      // as it is, so an unchanged box has no effect.
      const bool enqueue = s.enqueue.changed() && s.enqueue.ticked() == start;
      const bool dequeue = s.dequeue.changed() && s.dequeue.ticked() == start;
      if (!enqueue && !dequeue) continue;
      calls << QStringLiteral("    sys.dbms_aqadm.") +
                   (start ? QStringLiteral("start_queue(") : QStringLiteral("stop_queue(")) + kCrLf + queue +
                   QChar(',') + kCrLf + QStringLiteral("        enqueue => ") +
                   (enqueue ? QStringLiteral("TRUE") : QStringLiteral("FALSE")) + QChar(',') + kCrLf +
                   QStringLiteral("        dequeue => ") + (dequeue ? QStringLiteral("TRUE") : QStringLiteral("FALSE")) +
                   QStringLiteral(");");
    }
    // A PL/SQL block needs at least one statement between begin and end, so without calls the
    // result is an empty string.
    if (calls.isEmpty()) return QString();
    return QStringLiteral("/* Alter Queue Script */") + kCrLf + QStringLiteral("begin") + kCrLf + calls.join(kCrLf) +
           kCrLf + QStringLiteral("end;");
  });
}

}  // namespace tarvik::editors

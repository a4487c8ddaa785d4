/*
 * Turns export and import settings into the text of a parameter file, and splits such text back
 * into keys and values. A builder writes the logon, the dump file and the scope, then the options
 * that differ from their defaults, and ends in Finish; input it cannot use ends in Refused with a
 * notice instead. The tokenizer keeps the unread text in text_ and the place of the current equals
 * sign in eq_. NextKey sets that place, ValueForm looks at the value without consuming it, and one
 * successful Take call must follow before NextKey can reach the next key.
 */
#include "exportimport/parameter_file.h"

#include "core/script_lines.h"

namespace tarvik::exportimport {

namespace {

using core::kCrLf;

// Without the password the slash and the at sign remain: HR/@DB1. This is the first item, so it
// has no line break before it; the later items each bring their own.
QString UserIdItem(const ParameterLogon& logon, bool withPassword) {
  return QStringLiteral("USERID=") + logon.user + "/" + (withPassword ? logon.password : QString()) + "@" +
         logon.dataSource;
}

// Does not escape a quote inside the text, so the export builder has to turn such a query away
// itself.
QString Quoted(const QString& s) { return "\"" + s + "\""; }

// A single item bare, more than one in parentheses.
QString ListValue(const QStringList& items) {
  // The comma decides, not the count, so an empty list gives an empty string.
  const QString joined = items.join(',');
  return joined.contains(',') ? "(" + joined + ")" : joined;
}

// Leaves ok at its default, while Finish sets it to true. The base is empty when the refusal comes
// before it has been worked out.
ParameterBuild Refused(const QString& notice, const QString& base = QString()) {
  ParameterBuild b;
  b.notice = notice;
  b.dumpFileBase = base;
  return b;
}

// The parameter file would overwrite the dump, or the log deleted after
// the run would be the dump.
bool DumpNameClashes(const QString& dumpFile, const QString& base, const QString& extension) {
  // For an export to a.exp the base is a, and the parameter file would be a.exp again. A dump
  // named a.dmp has no such clash.
  return dumpFile == base + extension || dumpFile == base + ".log";
}

const QString kNoDumpFile = QStringLiteral("Dump File Name을 입력하세요!");
const QString kDumpNameClash = QStringLiteral("Dump File 이름이 Parameter File 또는 Log File 이름과 같습니다!");

// itemWhen is the state that differs from the utility's default, so a box left at its default adds
// no line.
void AddFlag(QString& text, int value, int itemWhen, const char* item) {
  if (value == itemWhen) text += kCrLf + QLatin1String(item);
}

void AddText(QString& text, const char* key, const QString& value) {
  if (!value.isEmpty()) text += kCrLf + QLatin1String(key) + value;
}

// For the base a and .exp this names a.exp and a.log, the same names DumpNameClashes has tested.
// LOG is added last.
ParameterBuild Finish(QString text, const QString& base, const char* extension) {
  ParameterBuild b;
  b.ok = true;
  b.dumpFileBase = base;
  b.parameterFile = base + QLatin1String(extension);
  b.logFile = base + ".log";
  text += kCrLf + "LOG=" + Quoted(b.logFile);
  b.text = text;
  return b;
}

}  // namespace

QString DumpFileBaseOf(const QString& dumpFile) {
  const qsizetype slash = std::max(dumpFile.lastIndexOf('/'), dumpFile.lastIndexOf('\\'));
  const qsizetype dot = dumpFile.lastIndexOf('.');
  // A dot counts only after the last slash: D:\x\a.dmp gives D:\x\a, but D:\v1.2\dump stays whole
  // because its last dot is in the folder name.
  return dot > slash ? dumpFile.left(dot) : dumpFile;
}

ParameterBuild BuildExportParameterText(const ExportParameters& p, const ParameterLogon& logon, bool withPassword) {
  if (p.dumpFile.isEmpty()) return Refused(kNoDumpFile);
  const QString base = DumpFileBaseOf(p.dumpFile);
  if (DumpNameClashes(p.dumpFile, base, QStringLiteral(".exp"))) return Refused(kDumpNameClash, base);

  QString text = UserIdItem(logon, withPassword) + kCrLf + "FILE=" + Quoted(p.dumpFile);
  if (p.scope == QLatin1String("Table")) {
    QStringList items;
    // A table of the logon user goes without its owner: for HR, HR.EMP is written as EMP while
    // OE.ORDERS keeps its prefix. The export window adds the owner again on reading.
    for (const auto& t : p.tables) items << (t.owner == logon.user ? t.name : t.owner + "." + t.name);
    if (items.isEmpty()) return Refused(QStringLiteral("선택된 Table이 없습니다!"), base);
    text += kCrLf + "TABLES=" + ListValue(items);
  } else if (p.scope == QLatin1String("User")) {
    if (p.names.isEmpty()) return Refused(QStringLiteral("선택된 User가 없습니다!"), base);
    text += kCrLf + "OWNER=" + ListValue(p.names);
  } else if (p.scope == QLatin1String("Full")) {
    text += kCrLf + "FULL=Y ";
  } else if (p.scope == QLatin1String("Tablespace")) {
    if (p.names.isEmpty()) return Refused(QStringLiteral("선택된 Tablespace가 없습니다!"), base);
    text += kCrLf + "TABLESPACES=" + ListValue(p.names);
  } else {
    return Refused(QStringLiteral("Export할 대상 법위를 선택하세요!"), base);
  }

  AddFlag(text, p.rows, Unchecked, "ROWS=N ");
  AddFlag(text, p.grants, Unchecked, "GRANTS=N ");
  AddFlag(text, p.constraints, Unchecked, "CONSTRAINTS=N ");
  AddFlag(text, p.indexes, Unchecked, "INDEXES=N ");
  AddFlag(text, p.triggers, Unchecked, "TRIGGERS=N ");
  AddFlag(text, p.direct, Checked, "DIRECT=Y ");
  AddFlag(text, p.consistent, Checked, "CONSISTENT=Y ");
  AddFlag(text, p.record, Unchecked, "RECORD=N ");
  AddFlag(text, p.compress, Unchecked, "COMPRESS=N ");
  AddText(text, "BUFFER=", p.buffer);
  AddText(text, "RECORDLENGTH=", p.recordLength);
  AddText(text, "FEEDBACK=", p.feedback);
  // ESTIMATE is the window's default and is left out like the other defaults.
  if (!p.statistics.isEmpty() && p.statistics != QLatin1String("ESTIMATE")) text += kCrLf + "STATISTICS=" + p.statistics;
  const QString query = p.query.trimmed();
  // The window's query box keeps its text while it is read-only, so scope and Direct must be
  // tested again here.
  if (p.scope == QLatin1String("Table") && p.direct == Unchecked && !query.isEmpty()) {
    // The file has no escape for a double quote inside a quoted value.
    if (query.contains('"')) return Refused(QStringLiteral("Query에는 큰따옴표(\")를 쓸 수 없습니다!"), base);
    text += kCrLf + "QUERY=" + Quoted(query);
  }
  return Finish(text, base, ".exp");
}

ParameterBuild BuildImportParameterText(const ImportParameters& p, const ParameterLogon& logon, bool withPassword) {
  if (p.dumpFile.isEmpty()) return Refused(kNoDumpFile);
  const bool table = p.scope == QLatin1String("Table");
  const bool user = p.scope == QLatin1String("User");
  // These refusals come before the base is worked out and so carry none.
  if (table && (p.fromUser.isEmpty() || p.toUser.isEmpty() || p.tables.isEmpty()))
    return Refused(QStringLiteral("From User, To User, Table를 입력하세요!"));
  if (user && (p.fromUser.isEmpty() || p.toUser.isEmpty()))
    return Refused(QStringLiteral("From User, To User를 입력하세요!"));
  const QString base = DumpFileBaseOf(p.dumpFile);
  if (DumpNameClashes(p.dumpFile, base, QStringLiteral(".imp"))) return Refused(kDumpNameClash, base);

  QString text = UserIdItem(logon, withPassword) + kCrLf + "FILE=" + Quoted(p.dumpFile);
  if (table || user) {
    text += kCrLf + "FROMUSER=" + p.fromUser + kCrLf + "TOUSER=" + p.toUser;
    // The list is one typed string, so a comma is the sign of several tables.
    if (table) text += kCrLf + "TABLES=" + (p.tables.contains(',') ? "(" + p.tables + ")" : p.tables);
  } else if (p.scope == QLatin1String("Full")) {
    text += kCrLf + "FULL=Y ";
  } else if (p.scope == QLatin1String("Tablespace")) {
    return Refused(QStringLiteral("개발중..."), base);
  }
  AddFlag(text, p.rows, Unchecked, "ROWS=N ");
  AddFlag(text, p.grants, Unchecked, "GRANTS=N ");
  AddFlag(text, p.constraints, Unchecked, "CONSTRAINTS=N ");
  AddFlag(text, p.indexes, Unchecked, "INDEXES=N ");
  // From here on the default is off, so the item is written when the box is checked.
  AddFlag(text, p.commit, Checked, "COMMIT=Y ");
  AddFlag(text, p.ignore, Checked, "IGNORE=Y ");
  AddFlag(text, p.show, Checked, "SHOW=Y ");
  AddFlag(text, p.destroy, Checked, "DESTROY=Y ");
  AddText(text, "BUFFER=", p.buffer);
  AddText(text, "RECORDLENGTH=", p.recordLength);
  AddText(text, "FEEDBACK=", p.feedback);
  if (!p.statistics.isEmpty() && p.statistics != QLatin1String("ALWAYS")) text += kCrLf + "STATISTICS=" + p.statistics;
  return Finish(text, base, ".imp");
}

ParameterTokenizer::ParameterTokenizer(const QString& fileText) {
  QString t = fileText;
  // Done before the single characters, so that a CR LF pair becomes one blank and not two. Line
  // breaks inside a quoted value turn into blanks as well.
  t.replace(QLatin1String("\r\n"), QLatin1String(" "));
  t.replace('\r', ' ');
  t.replace('\n', ' ');
  text_ = t.trimmed();
}

// Only marks the equals sign and leaves the text in place, so calling it twice without a Take call
// gives the same key again. A rest without an equals sign is dropped and ends the reading.
bool ParameterTokenizer::NextKey(QString* key) {
  eq_ = -1;
  if (text_.isEmpty()) return false;
  const qsizetype p = text_.indexOf('=');
  if (p < 0) {
    text_.clear();
    return false;
  }
  eq_ = p;
  *key = text_.left(p).toUpper();
  return true;
}

ParameterTokenizer::Form ParameterTokenizer::ValueForm() const {
  // An equals sign at the very end has nothing after it; the null character then makes it a bare,
  // empty value.
  const QChar c = eq_ + 1 < text_.size() ? text_.at(eq_ + 1) : QChar();
  if (c == '"') return Form::Quoted;
  if (c == '(') return Form::List;
  return Form::Bare;
}

// next counts from 1; zero or a place past the end means that nothing is left. Resetting eq_ makes
// NextKey necessary before another value is taken.
void ParameterTokenizer::moveTo(qsizetype next) {
  if (next <= 0 || next > text_.size()) {
    text_.clear();
  } else {
    text_ = text_.mid(next - 1).trimmed();
  }
  eq_ = -1;
}

// In ROWS=N GRANTS=N the equals sign is at 4 and the blank at 6, so the value is N and moveTo(8)
// leaves GRANTS=N. The value may be empty; TakeFilledBare is the call for those that must not be.
bool ParameterTokenizer::TakeBare(QString* value) {
  const qsizetype blank = text_.indexOf(' ', eq_ + 1);
  if (blank < 0) {
    *value = text_.mid(eq_ + 1);
    moveTo(0);
  } else {
    *value = text_.mid(eq_ + 1, blank - eq_ - 1);
    moveTo(blank + 2);  // 1-based position after the blank
  }
  return true;
}

// In QUERY="a b" ROWS=N the equals sign is at 5 and the closing quote at 10, so the value is a b
// and moveTo(13) leaves ROWS=N. Without a closing quote nothing is consumed.
bool ParameterTokenizer::TakeQuoted(QString* value) {
  const qsizetype close = text_.indexOf('"', eq_ + 2);
  if (close < 0) return false;
  *value = text_.mid(eq_ + 2, close - eq_ - 2);
  moveTo(close + 3);  // one character after the closing quote is skipped
  return true;
}

bool ParameterTokenizer::TakeList(QString* listText) {
  // The first closing parenthesis ends the list, so lists cannot be nested.
  const qsizetype close = text_.indexOf(')', eq_ + 2);
  if (close < 0) return false;
  *listText = text_.mid(eq_ + 2, close - eq_ - 2);
  moveTo(close + 3);
  return true;
}

bool ParameterTokenizer::TakeAny(QString* value) {
  switch (ValueForm()) {
    case Form::Quoted: return TakeQuoted(value);
    case Form::List: return TakeList(value);
    case Form::Bare: break;
  }
  return TakeBare(value);
}

// Quotes go before the trimming, so blanks that stood inside them are cut too. Upper case makes
// the item match the tree's keys.
QString CleanItem(const QString& item) { return QString(item).remove('"').trimmed().toUpper(); }

QString BadValueNotice(const QString& key) { return "[" + key + QStringLiteral("] Value에 문제가 있습니다!"); }

QString UnknownKeyNotice(const QString& key) {
  return "[" + key + QStringLiteral("]은(는) 기능이 구현되지 않은 Parameter 입니다!");
}

QString OtherUserNotice(const QString& sessionUser, const QString& fileUser) {
  return QStringLiteral("현 Session DB User와 Parameter File의 Export DB User가 다릅니다!") + kCrLf +
         "Session DB User : " + sessionUser + kCrLf + "Parameter DB User : " + fileUser;
}

}  // namespace tarvik::exportimport

#include "core/typed_text.h"

#include <QRegularExpression>

#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "core/sql_scan.h"
#include "core/texthelpers.h"

namespace tarvik::core {

namespace {

// Letters beyond ASCII (Hangul) are plain too, as the server reads them.
bool PlainStart(QChar c) { return c.isLetter(); }
bool PlainPart(QChar c) {
  if (c.unicode() < 0x80) return c.isLetterOrNumber() || c == QChar('_') || c == QChar('$') || c == QChar('#');
  return c.isLetterOrNumber();
}

// What is wrong with one part of a name: empty for a plain name or a
// well-formed quoted one.
QString PartFault(const QString& part) {
  if (part.startsWith(QChar('"'))) {
    if (part.size() < 2 || !part.endsWith(QChar('"')) || part.mid(1, part.size() - 2).contains(QChar('"')))
      return QStringLiteral("a double quote may only enclose the whole name.");
    if (part.size() == 2) return QStringLiteral("a name in double quotes may not be empty.");
    if (part.contains(QChar(0))) return QStringLiteral("a name may not hold a NUL character.");
    return QString();
  }
  if (part.isEmpty()) return QStringLiteral("a name may not be empty.");
  for (const QChar c : part) {
    if (PlainPart(c)) continue;
    if (c == QChar('"')) return QStringLiteral("a double quote may only enclose the whole name.");
    if (c == QChar('\r') || c == QChar('\n'))
      return QStringLiteral("a line break is allowed only in a name enclosed in double quotes.");
    if (c.isSpace()) return QStringLiteral("a blank is allowed only in a name enclosed in double quotes.");
    return QStringLiteral("the character ") + c + QStringLiteral(" is allowed only in a name enclosed in double quotes.");
  }
  if (!PlainStart(part[0]))
    return QStringLiteral("a name not enclosed in double quotes must begin with a letter.");
  return QString();
}

}  // namespace

QString TypedNameFault(const QString& typed, bool dotted) {
  const QString text = typed.trimmed();
  if (text.isEmpty()) return QString();
  if (!dotted || text.startsWith(QChar('"'))) return PartFault(text);
  for (const QString& part : text.split(QChar('.'))) {
    // A quoted part of a dotted name is no identifier the statements take.
    if (part.startsWith(QChar('"'))) return QStringLiteral("a double quote may only enclose the whole name.");
    if (QString fault = PartFault(part); !fault.isEmpty()) return fault;
  }
  return QString();
}

QString TypedIdent(const QString& typed, bool dotted) {
  const QString fault = TypedNameFault(typed, dotted);
  if (!fault.isEmpty())
    throw RuntimeError(ErrInvalidCall, QStringLiteral("The name ") + typed + QStringLiteral(" is not valid: ") + fault);
  return typed;
}

QString ScriptName(const QString& name, bool loaded) {
  return loaded && !name.isEmpty() ? QuoteIdent(name) : TypedIdent(name);
}

QString ScriptOwnerPrefix(const QString& owner, bool loaded) {
  if (owner.isEmpty() || owner == CurrentUser || owner == QLatin1String("PUBLIC")) return QString();
  return ScriptName(owner, loaded) + QChar('.');
}

QString TypedFragment(const QString& typed) {
  QString fault;
  SqlScanner scanner(typed);
  for (SqlStretch s; fault.isEmpty() && scanner.Next(s);) {
    if (s.kind == SqlStretch::Kind::Code && typed[s.start] == QChar(';'))
      fault = QStringLiteral("a ; is allowed only between quotes.");
    else if (s.kind == SqlStretch::Kind::LineComment)
      fault = QStringLiteral("a comment with -- would hide the rest of the statement.");
    else if (!s.closed)
      fault = QStringLiteral("it leaves a quote or a comment open.");
  }
  if (!fault.isEmpty())
    throw RuntimeError(ErrInvalidCall, QStringLiteral("The value ") + typed + QStringLiteral(" is not valid: ") + fault);
  return typed;
}

QString TypedPassword(const QString& typed) {
  const QString fault = TypedNameFault(typed);
  if (!fault.isEmpty()) throw RuntimeError(ErrInvalidCall, QStringLiteral("The password is not valid: ") + fault);
  return typed;
}

QString TypedPrivilege(const QString& typed) {
  static const QRegularExpression words(QStringLiteral("^[A-Za-z_]+( [A-Za-z_]+)*$"));
  const QString text = typed.trimmed();
  if (!text.isEmpty() && !words.match(text).hasMatch())
    throw RuntimeError(ErrInvalidCall, QStringLiteral("The privilege ") + typed +
                                           QStringLiteral(" is not valid: it is words of letters and _ between single blanks."));
  return text;
}

}  // namespace tarvik::core

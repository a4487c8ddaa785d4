#include "editors/program/program_text.h"

#include <QRegularExpression>

#include "core/script_lines.h"
#include "core/texthelpers.h"

namespace tarvik::editors {

namespace {

using core::kCrLf;

bool IsBlank(QChar c) { return c == QChar(' ') || c == QChar('\t'); }

// The length of the kind at the start of the line: its words in any case,
// with any run of blanks between them (a kind of two words written with
// two blanks is still that kind); -1 when the line starts otherwise.
qsizetype KindLength(const QString& line, const QString& objectType) {
  const QStringList words = objectType.split(QChar(' '), Qt::SkipEmptyParts);
  qsizetype i = 0;
  for (qsizetype w = 0; w < words.size(); ++w) {
    if (w > 0) {
      const qsizetype from = i;
      while (i < line.size() && IsBlank(line[i])) ++i;
      if (i == from) return -1;
    }
    if (QStringView(line).mid(i, words[w].size()).compare(words[w], Qt::CaseInsensitive) != 0) return -1;
    i += words[w].size();
  }
  return i;
}

QString TrimBlanks(const QString& text) {
  qsizetype from = 0, to = text.size();
  while (from < to && text[from] == QChar(' ')) ++from;
  while (to > from && text[to - 1] == QChar(' ')) --to;
  return text.mid(from, to - from);
}

}  // namespace

QString ProgramCreateLine(const QString& firstLine, const QString& objectType, const QString& objectOwner,
                          const QString& objectName, const QString& currentUser) {
  qsizetype n = KindLength(firstLine, objectType);
  if (n < 0) n = objectType.size();
  const QString kind = firstLine.left(n);
  // Blanks go at both ends; the line feed that ends the row stays.
  QString rest = firstLine.mid(n);
  QString lineEnd;
  while (rest.endsWith(QChar('\n')) || rest.endsWith(QChar('\r'))) {
    lineEnd.prepend(rest.back());
    rest.chop(1);
  }
  rest = TrimBlanks(rest) + lineEnd;
  // A source that names its owner (the server keeps the name as typed)
  // needs no second one.
  const QString upper = rest.toUpper();
  const bool qualified = upper.startsWith(objectOwner.toUpper() + QChar('.')) ||
                         upper.startsWith(QChar('"') + objectOwner.toUpper() + QStringLiteral("\"."));
  if (objectOwner != currentUser && !qualified) {
    const QString head = rest.left(objectName.size());
    if (head == objectName.toLower()) {
      rest = objectOwner.toLower() + QChar('.') + rest;
    } else if (head == core::ToProperCase(objectName)) {
      rest = core::ToProperCase(objectOwner) + QChar('.') + rest;
    } else {
      rest = objectOwner + QChar('.') + rest;
    }
  }
  // The kind's case decides the prefix's; its blanks do not.
  const QString kindWords = kind.split(QRegularExpression(QStringLiteral("[ \t]+"))).join(QChar(' '));
  QString prefix;
  if (kindWords == objectType.toLower()) {
    prefix = QStringLiteral("create or replace ");
  } else if (kindWords == core::ToProperCase(objectType)) {
    prefix = QStringLiteral("Create or Replace ");
  } else {
    prefix = QStringLiteral("CREATE OR REPLACE ");
  }
  return prefix + kind + QChar(' ') + rest;
}

QString ProgramSourceText(const QStringList& rows, const QString& objectType, const QString& objectOwner,
                          const QString& objectName, const QString& currentUser) {
  QString text;
  qsizetype size = 0;
  for (const QString& row : rows) size += row.size() + 1;
  text.reserve(size + 64);
  for (qsizetype i = 0; i < rows.size(); ++i)
    text += i == 0 ? ProgramCreateLine(rows[i], objectType, objectOwner, objectName, currentUser) : rows[i];
  text.replace(kCrLf, QStringLiteral("\n"));
  text.replace(QChar('\n'), kCrLf);
  text.replace(QStringLiteral(" \r\n"), kCrLf);
  return text;
}

QString ProgramApplyText(const QString& text) {
  QString sql = text;
  sql.replace(QChar('\n'), kCrLf);
  sql.replace(QStringLiteral("\r\r\n"), kCrLf);
  return sql;
}

QString ProgramScriptText(const QString& text, const QString& grantScript) {
  return text + kCrLf + kCrLf + grantScript;
}

namespace {

// Reads the words of a statement's start, past blanks and comments.
class WordReader {
 public:
  explicit WordReader(const QString& text) : t_(text) {}

  // The next word: a plain one in upper case, a quoted one as written
  // inside its quotes; `quoted` tells which. Empty at anything else.
  QString next(bool* quoted = nullptr) {
    skip();
    if (quoted) *quoted = false;
    if (i_ >= t_.size()) return {};
    if (t_[i_] == QChar('"')) {
      QString word;
      for (++i_; i_ < t_.size(); ++i_) {
        if (t_[i_] == QChar('"')) {
          if (i_ + 1 < t_.size() && t_[i_ + 1] == QChar('"')) {
            word += QChar('"');
            ++i_;
            continue;
          }
          ++i_;
          if (quoted) *quoted = true;
          return word;
        }
        word += t_[i_];
      }
      return {};  // no closing quote
    }
    const qsizetype from = i_;
    while (i_ < t_.size() && (t_[i_].isLetterOrNumber() || t_[i_] == QChar('_') || t_[i_] == QChar('$') ||
                              t_[i_] == QChar('#')))
      ++i_;
    return t_.mid(from, i_ - from).toUpper();
  }

  bool peekWord(const char* word) {
    const qsizetype at = i_;
    const bool match = next() == QLatin1String(word);
    if (!match) i_ = at;
    return match;
  }

  bool acceptDot() {
    skip();
    if (i_ < t_.size() && t_[i_] == QChar('.')) {
      ++i_;
      return true;
    }
    return false;
  }

 private:
  void skip() {
    while (i_ < t_.size()) {
      if (t_[i_].isSpace()) {
        ++i_;
      } else if (QStringView(t_).mid(i_, 2) == QLatin1String("--")) {
        while (i_ < t_.size() && t_[i_] != QChar('\n')) ++i_;
      } else if (QStringView(t_).mid(i_, 2) == QLatin1String("/*")) {
        const qsizetype end = t_.indexOf(QStringLiteral("*/"), i_ + 2);
        i_ = end < 0 ? t_.size() : end + 2;
      } else {
        return;
      }
    }
  }

  const QString& t_;
  qsizetype i_ = 0;
};

}  // namespace

bool ProgramUnitOfText(const QString& text, ProgramUnit& unit) {
  WordReader r(text);
  if (!r.peekWord("CREATE")) return false;
  if (r.peekWord("OR") && !r.peekWord("REPLACE")) return false;
  QString kind = r.next();
  if (kind == QLatin1String("PACKAGE") || kind == QLatin1String("TYPE")) {
    if (r.peekWord("BODY")) kind += QStringLiteral(" BODY");
  } else if (kind != QLatin1String("PROCEDURE") && kind != QLatin1String("FUNCTION") &&
             kind != QLatin1String("TRIGGER")) {
    return false;
  }
  QString first = r.next();
  if (first.isEmpty()) return false;
  QString owner, name = first;
  if (r.acceptDot()) {
    owner = first;
    name = r.next();
    if (name.isEmpty()) return false;
  }
  unit = {kind, owner, name};
  return true;
}

}  // namespace tarvik::editors

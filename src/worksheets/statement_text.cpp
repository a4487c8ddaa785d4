#include "worksheets/statement_text.h"

namespace tarvik::worksheets {

QString StatementToRun(const QString& text) {
  qsizetype last = -1;
  int count = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    if (c == QChar('\'') || c == QChar('"')) {
      // A doubled quote inside stays inside; an unclosed one runs to the end.
      ++i;
      while (i < n) {
        if (text.at(i) == c) {
          if (i + 1 < n && text.at(i + 1) == c) {
            i += 2;
            continue;
          }
          break;
        }
        ++i;
      }
    } else if (c == QChar('-') && i + 1 < n && text.at(i + 1) == QChar('-')) {
      while (i < n && text.at(i) != QChar('\n') && text.at(i) != QChar('\r')) ++i;
    } else if (c == QChar('/') && i + 1 < n && text.at(i + 1) == QChar('*')) {
      const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
      i = end < 0 ? n : end + 1;
    } else if (c == QChar(';')) {
      ++count;
      last = i;
    }
  }
  if (count != 1) return text;
  for (qsizetype i = last + 1; i < n; ++i) {
    if (!text.at(i).isSpace()) return text;
  }
  return text.left(last) + text.mid(last + 1);
}

}  // namespace tarvik::worksheets

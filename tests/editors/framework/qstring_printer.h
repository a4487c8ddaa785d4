#pragma once
// Failed comparisons of texts print the texts, control characters escaped.

#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
  QString shown;
  for (QChar ch : text) {
    if (ch == '\r') shown += "\\r";
    else if (ch == '\n') shown += "\\n";
    else if (ch == '\t') shown += "\\t";
    else if (ch.unicode() < 32) shown += QString("\\x%1").arg(ch.unicode(), 2, 16, QChar('0'));
    else shown += ch;
  }
  *os << '"' << shown.toStdString() << '"';
}

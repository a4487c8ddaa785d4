#include "platform/oo4o/oo4o.h"

namespace tarvik::oo4o {

std::vector<QString> BindMarkers(const QString& sql) {
  std::vector<QString> out;
  const qsizetype n = sql.size();
  auto isName = [](QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$' || c == '#'; };
  for (qsizetype i = 0; i < n;) {
    const QChar c = sql.at(i);
    if (c == ':' && i + 1 < n && sql.at(i + 1) == '"') {
      // A quoted bind name (:"a b") is named with its quotes, as its
      // parameter is.
      const qsizetype close = sql.indexOf(QChar('"'), i + 2);
      if (close > i + 2) {
        out.push_back(sql.mid(i + 1, close - i));
        i = close + 1;
        continue;
      }
    }
    if (c == '\'' || c == '"') {
      // A literal or quoted name; '' and "" stay inside.
      for (++i; i < n; ++i) {
        if (sql.at(i) == c) {
          if (i + 1 < n && sql.at(i + 1) == c) {
            ++i;
            continue;
          }
          ++i;
          break;
        }
      }
      continue;
    }
    if (c == '-' && i + 1 < n && sql.at(i + 1) == '-') {
      while (i < n && sql.at(i) != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && sql.at(i + 1) == '*') {
      const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
      i = end < 0 ? n : end + 2;
      continue;
    }
    if (c == ':' && i + 1 < n && isName(sql.at(i + 1))) {
      qsizetype j = i + 1;
      while (j < n && isName(sql.at(j))) ++j;
      out.push_back(sql.mid(i + 1, j - i - 1));
      i = j;
      continue;
    }
    ++i;
  }
  return out;
}

}  // namespace tarvik::oo4o

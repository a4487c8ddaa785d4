#include "core/sql_scan.h"

namespace tarvik::core {

bool SqlScanner::Next(SqlStretch& stretch) {
  const qsizetype n = text_.size();
  if (pos_ >= n) return false;
  const auto at = [&](qsizetype i) { return i < n ? text_[i] : QChar(); };
  using Kind = SqlStretch::Kind;
  stretch = SqlStretch{Kind::Code, pos_, pos_ + 1, true};
  const QChar c = text_[pos_];
  qsizetype i = pos_ + 1;
  if (c == QChar('\'')) {
    stretch.kind = Kind::Literal;
    stretch.closed = false;
    while (i < n) {
      if (text_[i++] != QChar('\'')) continue;
      if (at(i) != QChar('\'')) {
        stretch.closed = true;
        break;
      }
      ++i;  // a doubled apostrophe
    }
  } else if (c == QChar('"')) {
    stretch.kind = Kind::QuotedName;
    stretch.closed = false;
    while (i < n)
      if (text_[i++] == QChar('"')) {
        stretch.closed = true;
        break;
      }
  } else if (c == QChar('-') && at(i) == QChar('-')) {
    stretch.kind = Kind::LineComment;
    while (i < n && text_[i] != QChar('\r') && text_[i] != QChar('\n')) ++i;
  } else if (c == QChar('/') && at(i) == QChar('*')) {
    stretch.kind = Kind::BlockComment;
    stretch.closed = false;
    for (++i; i < n; ++i)
      if (text_[i] == QChar('*') && at(i + 1) == QChar('/')) {
        i += 2;
        stretch.closed = true;
        break;
      }
  }
  stretch.end = pos_ = i;
  return true;
}

}  // namespace tarvik::core

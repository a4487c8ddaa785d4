#pragma once
// SQL text read as the server reads it: what stands in code, and what lies
// inside a literal, a quoted name or a comment, where a ";" ends nothing.
// The script cutter and the check of typed values share it, so both agree
// on where a statement can end.

#include <QStringView>

namespace tarvik::core {

// One stretch of SQL text: a single character of code, or a whole literal,
// quoted name or comment with its quotes or marks.
struct SqlStretch {
  enum class Kind { Code, Literal, QuotedName, LineComment, BlockComment };
  Kind kind = Kind::Code;
  qsizetype start = 0;
  qsizetype end = 0;   // one past its last character
  bool closed = true;  // false for a quote or a /* comment the text leaves open
};

// Cuts a text into stretches, in order from its start. A doubled apostrophe
// stays inside its literal; a quoted name ends at the next double quote; a
// -- comment ends before its line break. The text must outlive the scanner.
class SqlScanner {
 public:
  explicit SqlScanner(QStringView text) : text_(text) {}
  // The next stretch; false once the text is read through.
  bool Next(SqlStretch& stretch);

 private:
  QStringView text_;
  qsizetype pos_ = 0;
};

}  // namespace tarvik::core

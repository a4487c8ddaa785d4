#include <gtest/gtest.h>

#include <QStringList>

#include "core/sql_scan.h"

namespace tarvik::core {
namespace {

// The stretches of a text, code characters run together: "code:a ",
// "literal:'x'", an open one marked with "(open)".
QStringList Stretches(const QString& text) {
  static const char* const names[] = {"code", "literal", "name", "line", "block"};
  QStringList out;
  SqlScanner scanner(text);
  for (SqlStretch s; scanner.Next(s);) {
    const QString piece = text.mid(s.start, s.end - s.start);
    if (s.kind == SqlStretch::Kind::Code && !out.isEmpty() && out.last().startsWith("code:")) {
      out.last() += piece;
      continue;
    }
    out << QString(names[static_cast<int>(s.kind)]) + ":" + piece + (s.closed ? "" : "(open)");
  }
  return out;
}

TEST(SqlScanner, QuotesAndCommentsHideWhatTheyHold) {
  const std::pair<QString, QStringList> cases[] = {
      {"", {}},
      {"a-b/c*/d", {"code:a-b/c*/d"}},
      // A doubled apostrophe stays inside; a quoted name ends at its next quote.
      {"'it''s;' x", {"literal:'it''s;'", "code: x"}},
      {"''''", {"literal:''''"}},
      {"\"a'b\"\"c\"", {"name:\"a'b\"", "name:\"c\""}},
      {"'a\"--'", {"literal:'a\"--'"}},
      // A -- comment ends before its line break; quotes inside comments open nothing.
      {"a -- 'x;\r\nb", {"code:a ", "line:-- 'x;", "code:\r\nb"}},
      {"--\nx", {"line:--", "code:\nx"}},
      {"/* 'x -- */y", {"block:/* 'x -- */", "code:y"}},
      {"/**/", {"block:/**/"}},
      // Left open.
      {"'a''", {"literal:'a''(open)"}},
      {"x \"a", {"code:x ", "name:\"a(open)"}},
      {"/*/", {"block:/*/(open)"}},
      {"x --", {"code:x ", "line:--"}},
  };
  for (const auto& [text, stretches] : cases) EXPECT_EQ(Stretches(text), stretches) << text.toStdString();
}

}  // namespace
}  // namespace tarvik::core

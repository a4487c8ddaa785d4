// The windowing clause of an analytic function's OVER (... ORDER BY ...):
// ROWS|RANGE {BETWEEN bound AND bound | bound}, each bound UNBOUNDED
// PRECEDING|FOLLOWING, CURRENT ROW, or a number or (RANGE over a date) an
// interval literal PRECEDING|FOLLOWING; the binder turns the literals
// into numbers of days or months.

#include "server/sql/parser.h"

namespace tarvik::server::sql {

void Parser::parseWindowFrame(WindowSpec& w) {
  std::string frame = next().text;  // ROWS or RANGE
  const bool range = frame == "RANGE";
  auto bound = [&] {
    if (acceptKeyword("UNBOUNDED")) {
      if (acceptKeyword("PRECEDING")) return std::string("UNBOUNDED PRECEDING");
      expectKeyword("FOLLOWING");
      return std::string("UNBOUNDED FOLLOWING");
    }
    if (acceptKeyword("CURRENT")) {
      expectKeyword("ROW");
      return std::string("CURRENT ROW");
    }
    std::string n;
    if (range && peekKeyword("INTERVAL") && peek(1).kind == TokenKind::String) {
      n = "?" + std::to_string(w.frameIntervals.size());
      w.frameIntervals.push_back(parseIntervalLiteral());
    } else {
      if (peek().kind != TokenKind::Number) fail(905, "missing keyword");
      n = next().text;
    }
    if (acceptKeyword("PRECEDING")) return n + " PRECEDING";
    expectKeyword("FOLLOWING");
    return n + " FOLLOWING";
  };
  if (acceptKeyword("BETWEEN")) {
    frame += " BETWEEN " + bound();
    expectKeyword("AND");
    frame += " AND " + bound();
  } else {
    frame += " " + bound();
  }
  w.frame = frame;
}

}  // namespace tarvik::server::sql

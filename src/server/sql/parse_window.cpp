// The windowing clause of an analytic function's OVER (... ORDER BY ...):
// ROWS|RANGE {BETWEEN bound AND bound | bound}, each bound UNBOUNDED
// PRECEDING|FOLLOWING, CURRENT ROW or a number PRECEDING|FOLLOWING.

#include "server/sql/parser.h"

namespace tarvik::server::sql {

std::string Parser::parseWindowFrame() {
  std::string frame = next().text;  // ROWS or RANGE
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
    if (peek().kind != TokenKind::Number) fail(905, "missing keyword");
    std::string n = next().text;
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
  return frame;
}

}  // namespace tarvik::server::sql

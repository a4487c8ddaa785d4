// GROUP BY elements: an expression, a composite (a, b), ROLLUP (...),
// CUBE (...) and GROUPING SETS (...), the last holding the others and ().
// ROLLUP, CUBE and GROUPING SETS come back as the internal functions
// ORA$ROLLUP, ORA$CUBE and ORA$GROUPING_SETS over their elements; a
// composite or () is a List.

#include "server/sql/parser.h"

namespace tarvik::server::sql {

namespace {

ExprPtr groupingCall(const char* name) {
  auto e = std::make_unique<Expr>();
  e->kind = ExprKind::Function;
  e->names = {name};
  return e;
}

}  // namespace

ExprPtr Parser::parseGroupingElement(bool inSets) {
  const char* call = nullptr;
  if (peekKeyword("ROLLUP") && peekOp("(", 1)) call = "ORA$ROLLUP";
  else if (peekKeyword("CUBE") && peekOp("(", 1)) call = "ORA$CUBE";
  else if (peekKeyword("GROUPING") && peekKeyword("SETS", 1)) call = "ORA$GROUPING_SETS";
  if (!call) {
    // () is the empty set inside GROUPING SETS, ROLLUP and CUBE
    if (inSets && peekOp("(") && peekOp(")", 1)) {
      next();
      next();
      auto e = std::make_unique<Expr>();
      e->kind = ExprKind::List;
      return e;
    }
    return parseExpression();
  }
  ExprPtr e = groupingCall(call);
  next();
  if (std::string(call) == "ORA$GROUPING_SETS") next();
  expectOp("(");
  do {
    if (std::string(call) == "ORA$GROUPING_SETS") e->args.push_back(parseGroupingElement(true));
    else if (peekKeyword("ROLLUP") || peekKeyword("CUBE") || (peekKeyword("GROUPING") && peekKeyword("SETS", 1)))
      fail(907, "missing right parenthesis");
    else e->args.push_back(parseGroupingElement(true));
  } while (acceptOp(","));
  expectOp(")");
  return e;
}

}  // namespace tarvik::server::sql

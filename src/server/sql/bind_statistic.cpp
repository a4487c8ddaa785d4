// The aggregates beyond COUNT, SUM, AVG, MIN, MAX and the spreads:
// COVAR_POP, COVAR_SAMP, CORR and the REGR_ functions of two numbers,
// PERCENTILE_CONT and PERCENTILE_DISC (p) WITHIN GROUP (ORDER BY x), the
// hypothetical RANK, DENSE_RANK, CUME_DIST and PERCENT_RANK (c, ...)
// WITHIN GROUP (ORDER BY e, ...), and f(x) KEEP (DENSE_RANK FIRST|LAST
// ORDER BY ...). Each is an aggregate, and with OVER an analytic function.

#include <algorithm>

#include "server/sql/binder.h"

namespace tarvik::server::sql {

namespace {

bool isHypothetical(const std::string& n) {
  return n == "RANK" || n == "DENSE_RANK" || n == "CUME_DIST" || n == "PERCENT_RANK";
}

bool isKeepName(const std::string& n) {
  return n == "MIN" || n == "MAX" || n == "SUM" || n == "AVG" || n == "COUNT" || n == "VARIANCE" || n == "STDDEV";
}

}  // namespace

bool isStatisticName(const std::string& n) {
  static const char* const kNames[] = {"COVAR_POP", "COVAR_SAMP",     "CORR",       "REGR_SLOPE", "REGR_INTERCEPT",
                                       "REGR_COUNT", "REGR_R2",       "REGR_AVGX",  "REGR_AVGY",  "REGR_SXX",
                                       "REGR_SYY",   "REGR_SXY",      "PERCENTILE_CONT", "PERCENTILE_DISC"};
  return std::find(std::begin(kNames), std::end(kNames), n) != std::end(kNames);
}

bool isOrderedAggregate(const Expr& e, const std::string& name) {
  return isStatisticName(name) || !e.withinGroup.empty() || !e.keep.empty();
}

// Arguments, the WITHIN GROUP or KEEP ordering and the result type, with
// Oracle's checks.
void Binder::bindAggregateParts(const Expr& e, const std::string& name, Scope& scope, BoundExpr& b) {
  b.text = name;
  b.keep = e.keep;
  const auto bindOrder = [&](const std::vector<OrderItem>& items) {
    for (const auto& o : items) {
      BoundOrder bo;
      bo.expr = bindExpr(*o.expr, scope);
      bo.desc = o.desc;
      bo.nulls = o.nulls;
      b.withinOrder.push_back(std::move(bo));
    }
  };
  bindOrder(e.withinGroup);
  bindOrder(e.keepOrder);
  if (!e.keep.empty()) {
    if (!isKeepName(name)) throw OraError(904, invalidIdentifier(e.names));
    if (e.star && name != "COUNT") throw OraError(936, "missing expression");
    if (!e.star && e.args.size() != 1) throw OraError(909, "invalid number of arguments");
    b.star = e.star;
    b.args = bindArgs(e, scope);
    if (!b.args.empty() && name != "MIN" && name != "MAX" && name != "COUNT")
      checkConvertible(*b.args[0], TypeClass::Number);
    b.type = (name == "MIN" || name == "MAX") ? b.args[0]->type : numberType();
    return;
  }
  b.args = bindArgs(e, scope);
  if (name == "PERCENTILE_CONT" || name == "PERCENTILE_DISC") {
    if (e.withinGroup.empty()) throw OraError(2000, "missing WITHIN keyword");
    if (b.args.size() != 1 || b.withinOrder.size() != 1) throw OraError(909, "invalid number of arguments");
    checkConvertible(*b.args[0], TypeClass::Number);
    const BoundExpr& x = *b.withinOrder[0].expr;
    if (typeClass(x.type) == TypeClass::Text) throw OraError(932, "inconsistent datatypes: expected NUMBER got CHAR");
    // numbers, or dates (PERCENTILE_CONT then lies between two dates)
    b.type = isDateLike(typeClass(x.type)) || name == "PERCENTILE_DISC" ? x.type : numberType();
    return;
  }
  if (isHypothetical(name)) {
    if (b.args.size() != b.withinOrder.size()) throw OraError(909, "invalid number of arguments");
    for (size_t i = 0; i < b.args.size(); ++i) checkConvertible(*b.args[i], typeClass(b.withinOrder[i].expr->type));
    b.type = numberType();
    return;
  }
  if (!e.withinGroup.empty()) throw OraError(904, invalidIdentifier(e.names));
  if (b.args.size() != 2) throw OraError(909, "invalid number of arguments");
  for (const auto& a : b.args) checkConvertible(*a, TypeClass::Number);
  b.type = numberType();
}

BoundExprPtr Binder::bindOrderedAggregate(const Expr& e, const std::string& name, Scope& scope) {
  if (aggregateDepth_ >= 2) throw OraError(935, "group function is nested too deeply");
  if (aggregateDepth_ == 1 && !scope.grouped) throw OraError(978, "nested group function without GROUP BY");
  auto b = std::make_unique<BoundExpr>();
  b->kind = BoundKind::Function;
  b->form = FunctionForm::Variance;
  b->aggregate = true;
  ++aggregateDepth_;
  try {
    bindAggregateParts(e, name, scope, *b);
  } catch (...) {
    --aggregateDepth_;
    throw;
  }
  --aggregateDepth_;
  if (isHypothetical(name))
    for (const auto& a : b->args)
      if (a->aggregate || a->kind == BoundKind::Column) throw OraError(30496, "Argument should be a constant.");
  return b;
}

}  // namespace tarvik::server::sql

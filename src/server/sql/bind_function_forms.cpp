// CONCAT and LNNVL: functions that are operators in disguise.

#include "server/sql/binder.h"

namespace tarvik::server::sql {

BoundExprPtr Binder::bindConcatOrLnnvl(const Expr& e, const std::string& name, Scope& scope) {
  const size_t want = name == "CONCAT" ? 2 : 1;
  if (e.args.size() != want) throw OraError(909, "invalid number of arguments");
  auto b = std::make_unique<BoundExpr>();
  b->args = bindArgs(e, scope);
  for (const auto& a : b->args) b->aggregate = b->aggregate || a->aggregate;
  if (name == "CONCAT") {
    // as a || b: NULL is empty, dates and numbers in their text forms
    b->kind = BoundKind::Concat;
    b->type = concatType(b->args);
    return b;
  }
  // LNNVL(c): CASE WHEN c THEN 0 ELSE 1 END
  b->kind = BoundKind::Case;
  b->type = numberType();
  b->hasElse = true;
  for (const char* v : {"0", "1"}) {
    auto n = std::make_unique<BoundExpr>();
    n->kind = BoundKind::Number;
    n->text = v;
    n->type = numberType();
    b->args.push_back(std::move(n));
  }
  return b;
}

}  // namespace tarvik::server::sql

// A run of arithmetic operators as one call, so that a long chain such as
// a + b - c + ... is a flat argument list in SQL and not a nesting of
// calls as deep as the chain is long.
#include "server/values/functions.h"

namespace tarvik::server::values {
namespace {

// ORA_ARITH(ops, x1, x2, ...): ops holds one of + - * / per step; the
// steps are taken left to right, as the nested calls would take them, and
// every operand is converted (ORA-01722) even when the result is NULL.
void arith(Args& a) {
  a.requireCount(3, -1);
  const auto ops = a.text(0);
  if (!ops || static_cast<int>(ops->size()) != a.size() - 2)
    fail("ORA-00600: internal error code, arguments: [ORA_ARITH]");
  std::optional<Number> acc = a.number(1);
  for (int k = 2; k < a.size(); ++k) {
    const std::optional<Number> y = a.number(k);
    if (!acc || !y) {
      acc.reset();
      continue;
    }
    switch ((*ops)[static_cast<size_t>(k - 2)]) {
      case '+': acc = add(*acc, *y); break;
      case '-': acc = sub(*acc, *y); break;
      case '*': acc = mul(*acc, *y); break;
      default: acc = div(*acc, *y); break;
    }
  }
  a.result(acc);
}

}  // namespace

void registerChainFunctions(Registrar& r) { r.add("ORA_ARITH", entry<arith>); }

}  // namespace tarvik::server::values

// Arithmetic with INTERVAL values: which forms Oracle allows and their types.

#include <algorithm>

#include "server/sql/binder.h"

namespace tarvik::server::sql {

namespace {

// Cuts a length or precision off the type name, so NUMBER(10,2) reads NUMBER. Interval names can
// carry a parenthesis in the middle, so they are replaced by their full plain form instead.
[[noreturn]] void inconsistent(const BoundExpr& got, const char* expected) {
  std::string name = got.type.typeName;
  if (auto p = name.find('('); p != std::string::npos && name.rfind("INTERVAL", 0) != 0) name.erase(p);
  if (name.rfind("INTERVAL", 0) == 0) name = got.type.type == OraType::IntervalYM ? "INTERVAL YEAR TO MONTH"
                                                                                  : "INTERVAL DAY TO SECOND";
  throw OraError(932, std::string("inconsistent datatypes: expected ") + expected + " got " + name);
}

}  // namespace

// Picks the operation from the operator and the operand classes, or throws ORA-00932. `swap` tells
// the caller to exchange the operands, so that the date, or the interval beside a number or NULL,
// comes first.
Arithmetic intervalKind(const std::string& op, const BoundExpr& a, const BoundExpr& c, bool& swap) {
  const TypeClass ca = typeClass(a.type), cb = typeClass(c.type);
  const bool ia = ca == TypeClass::Interval, ib = cb == TypeClass::Interval;
  const bool da = isDateLike(ca), db = isDateLike(cb);
  const bool na = ca == TypeClass::Number || ca == TypeClass::Null, nb = cb == TypeClass::Number || cb == TypeClass::Null;
  swap = false;
  if (op == "+" || op == "-") {
    if (da && ib) return op == "+" ? Arithmetic::DateIntervalAdd : Arithmetic::DateIntervalSubtract;
    if (ia && db && op == "+") {
      swap = true;
      return Arithmetic::DateIntervalAdd;
    }
    // Year-month and day-second intervals do not mix: both sides need the same type.
    if (ia && ib) {
      if (a.type.type != c.type.type) inconsistent(c, a.type.type == OraType::IntervalYM ? "INTERVAL YEAR TO MONTH"
                                                                                          : "INTERVAL DAY TO SECOND");
      return op == "+" ? Arithmetic::IntervalAdd : Arithmetic::IntervalSubtract;
    }
    if (ia && cb == TypeClass::Null) return op == "+" ? Arithmetic::IntervalAdd : Arithmetic::IntervalSubtract;
    if (ib && ca == TypeClass::Null && op == "+") {
      swap = true;
      return Arithmetic::IntervalAdd;
    }
    // Only a minus gets here, since interval + date has returned above.
    if (ia && db) inconsistent(c, "INTERVAL");
    // Blames the operand that does not fit: for interval + number that is the number, with
    // INTERVAL expected.
    inconsistent(ia ? c : a, ia ? "INTERVAL" : "DATE");
  }
  if (op == "*" && ia && nb) return Arithmetic::IntervalMultiply;
  if (op == "*" && ib && na) {
    swap = true;
    return Arithmetic::IntervalMultiply;
  }
  if (op == "/" && ia && nb) return Arithmetic::IntervalDivide;
  inconsistent(ia ? c : a, "NUMBER");
}

bool intervalStep(Arithmetic k) {
  return k == Arithmetic::DateIntervalAdd || k == Arithmetic::DateIntervalSubtract || k == Arithmetic::IntervalAdd ||
         k == Arithmetic::IntervalSubtract || k == Arithmetic::IntervalMultiply || k == Arithmetic::IntervalDivide;
}

// Expects the operands in the order intervalKind asked for with `swap`, because the result takes
// its type from a.
ColumnDesc intervalResult(Arithmetic k, const BoundExpr& a, const BoundExpr& b) {
  if (k == Arithmetic::DateIntervalAdd || k == Arithmetic::DateIntervalSubtract) {
    ColumnDesc t = a.type;
    // The result is a computed value, so it does not keep the name of the column it came from.
    t.name.clear();
    return t;
  }
  // The wider of the two wins: a leading precision of 2 plus one of 5 gives 5, and the scale
  // likewise.
  if ((k == Arithmetic::IntervalAdd || k == Arithmetic::IntervalSubtract) && typeClass(b.type) == TypeClass::Interval)
    return intervalType(a.type.type == OraType::IntervalYM, std::max(a.type.precision, b.type.precision),
                        std::max(a.type.scale, b.type.scale));
  // Multiplying, dividing or adding NULL keeps a's own precisions. A leading precision of 0
  // becomes 2, and year-month intervals have no fractional seconds.
  return intervalType(a.type.type == OraType::IntervalYM, a.type.precision ? a.type.precision : 2,
                      a.type.type == OraType::IntervalYM ? 0 : a.type.scale);
}

}  // namespace tarvik::server::sql

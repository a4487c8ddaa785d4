// Arithmetic operators and numeric functions.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "server/values/functions.h"
#include "server/values/number_format.h"

namespace tarvik::server::values {
namespace {

template <Number (*Op)(const Number&, const Number&)>
void binary(Args& a) {
  a.requireCount(2, 2);
  const auto x = a.number(0), y = a.number(1);
  if (!x || !y) return a.resultNull();
  a.result(Op(*x, *y));
}

template <Number (*Op)(const Number&)>
void unary(Args& a) {
  a.requireCount(1, 1);
  const auto x = a.number(0);
  if (!x) return a.resultNull();
  a.result(Op(*x));
}

Number absOf(const Number& x) { return x.isNegative() ? neg(x) : x; }

// The integer part, toward zero.
Decimal wholePart(const Number& x) {
  Decimal d = x.decimal();
  d.truncate(0);
  return d;
}

Number ceilOf(const Number& x) {
  if (x.isInt()) return x;
  Decimal t = wholePart(x);
  if (compare(t, x.decimal()) != 0 && !x.isNegative()) t = t + Decimal::ofInt(1);
  return Number::of(t);
}

Number floorOf(const Number& x) {
  if (x.isInt()) return x;
  Decimal t = wholePart(x);
  if (compare(t, x.decimal()) != 0 && x.isNegative()) t = t - Decimal::ofInt(1);
  return Number::of(t);
}

Number signOf(const Number& x) { return Number::ofInt(x.isZero() ? 0 : (x.isNegative() ? -1 : 1)); }

Number sqrtOf(const Number& x) {
  if (x.isNegative()) fail(outOfRange(toTm9(x)));
  return squareRoot(x);
}

// m - n * trunc(m / n), exactly.
Number truncatedRemainder(const Number& m, const Number& n) {
  if (m.isInt() && n.isInt()) return n.intValue() == -1 ? Number::ofInt(0) : Number::ofInt(m.intValue() % n.intValue());
  const Decimal md = m.decimal(), nd = n.decimal();
  Decimal q = divide(md, nd, std::max(1, md.exp - nd.exp + 1));
  q.truncate(0);
  return Number::of(md - q * nd);
}

// MOD keeps the sign of the dividend; MOD(m, 0) is m.
Number modOf(const Number& m, const Number& n) {
  if (n.isZero()) return m;
  return truncatedRemainder(m, n);
}

Number powerOf(const Number& m, const Number& n) {
  if (n.isInt()) {
    // exact by squaring; a negative exponent divides one by the power
    const int64_t e = n.intValue();
    if (m.isZero() && e < 0) fail(outOfRange(toTm9(m)));
    uint64_t k = e < 0 ? 0 - static_cast<uint64_t>(e) : static_cast<uint64_t>(e);
    Number r = Number::ofInt(1), base = m;
    for (; k; k >>= 1) {
      if (k & 1) r = mul(r, base);
      if (k > 1) base = mul(base, base);
    }
    return e < 0 ? div(Number::ofInt(1), r) : r;
  }
  if (m.isNegative()) fail(outOfRange(toTm9(m)));
  if (m.isZero() && n.isNegative()) fail(outOfRange(toTm9(m)));
  return Number::ofDouble(std::pow(m.toDouble(), n.toDouble()));
}

// REMAINDER rounds the quotient to the nearest integer, ties to even.
Number remainderOf(const Number& m, const Number& n) {
  if (n.isZero()) fail(kDivisorZero);
  Number r = truncatedRemainder(m, n);
  if (r.isZero()) return r;
  const Number absN = absOf(n), twice = mul(absOf(r), Number::ofInt(2));
  const int c = compare(twice, absN);
  bool away = c > 0;
  if (c == 0) {
    // a tie: step away when the truncated quotient is odd
    const Number q = div(sub(m, r), n);
    away = !truncatedRemainder(q, Number::ofInt(2)).isZero();
  }
  if (!away) return r;
  return r.isNegative() ? add(r, absN) : sub(r, absN);
}

Number expOf(const Number& x) { return Number::ofDouble(std::exp(x.toDouble())); }

Number lnOf(const Number& x) {
  if (!(x.toDouble() > 0)) fail(outOfRange(toTm9(x)));
  return Number::ofDouble(std::log(x.toDouble()));
}

Number logOf(const Number& base, const Number& x) {
  const double b = base.toDouble();
  if (!(b > 0) || b == 1) fail(outOfRange(toTm9(base)));
  if (!(x.toDouble() > 0)) fail(outOfRange(toTm9(x)));
  return Number::ofDouble(std::log(x.toDouble()) / std::log(b));
}

void mod(Args& a) { binary<modOf>(a); }
void power(Args& a) { binary<powerOf>(a); }

template <void (Decimal::*Cut)(int)>
void roundOrTrunc(Args& a) {
  a.requireCount(1, 2);
  const auto x = a.number(0);
  std::optional<int64_t> places = int64_t{0};
  if (a.size() == 2) places = a.integer(1);
  if (!x || !places) return a.resultNull();
  if (keptAtPlaces(*x, *places)) return a.result(*x);
  Decimal d = x->decimal();
  (d.*Cut)(static_cast<int>(std::clamp<int64_t>(*places, -200, 200)));
  a.result(Number::of(std::move(d)));
}

void toNumber(Args& a) {
  a.requireCount(1, 3);
  if (a.isNull(0)) return a.resultNull();
  if (a.size() >= 2 && !a.isNumeric(0)) {
    const auto text = a.text(0), mask = a.text(1);
    if (!text || !mask) return a.resultNull();
    return a.result(parseNumberWithMask(*text, *mask));
  }
  a.result(a.number(0));
}

void numToChar(Args& a) {
  a.requireCount(1, 3);
  if (a.isNull(0)) return a.resultNull();
  if (a.size() == 1) {
    // TO_CHAR of a text gives the text itself.
    if (a.type(0) == SQLITE_TEXT) return a.resultValue(0);
    // an integer's TM9 is its digits
    if (a.type(0) == SQLITE_INTEGER) {
      // ended by a NUL and told so: a caller asking for the text (||) finds
      // it ended and makes no second copy
      char digits[24];
      *std::to_chars(digits, digits + sizeof digits - 1, sqlite3_value_int64(a.raw(0))).ptr = '\0';
      return sqlite3_result_text(a.context(), digits, -1, SQLITE_TRANSIENT);
    }
    return a.resultText(toTm9(*a.number(0)));
  }
  const auto x = a.number(0);
  const auto mask = a.text(1);
  if (!x || !mask) return a.resultNull();
  a.resultText(formatNumber(*x, *mask));
}

}  // namespace

void registerNumberFunctions(Registrar& r) {
  r.add("ORA_ADD", entry<binary<add>>);
  r.add("ORA_SUB", entry<binary<sub>>);
  r.add("ORA_MUL", entry<binary<mul>>);
  r.add("ORA_DIV", entry<binary<div>>);
  r.add("ORA_NEG", entry<unary<neg>>);
  r.add("ABS", entry<unary<absOf>>);
  r.add("CEIL", entry<unary<ceilOf>>);
  r.add("FLOOR", entry<unary<floorOf>>);
  r.add("SIGN", entry<unary<signOf>>);
  r.add("SQRT", entry<unary<sqrtOf>>);
  r.add("MOD", entry<mod>);
  r.add("REMAINDER", entry<binary<remainderOf>>);
  r.add("EXP", entry<unary<expOf>>);
  r.add("LN", entry<unary<lnOf>>);
  r.add("LOG", entry<binary<logOf>>);
  r.add("POWER", entry<power>);
  r.add("ROUND_NUM", entry<roundOrTrunc<&Decimal::round>>);
  r.add("TRUNC_NUM", entry<roundOrTrunc<&Decimal::truncate>>);
  r.add("TO_NUMBER", entry<toNumber>);
  r.add("ORA_TEXT_TO_NUM", entry<toNumber>);
  r.add("ORA_NUM_TO_CHAR", entry<numToChar>);
}

}  // namespace tarvik::server::values

// Arithmetic operators and numeric functions.
#include <algorithm>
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
Number ceilOf(const Number& x) { return x.isInt ? x : Number::ofDouble(std::ceil(x.d)); }
Number floorOf(const Number& x) { return x.isInt ? x : Number::ofDouble(std::floor(x.d)); }
Number signOf(const Number& x) { return Number::ofInt(x.isZero() ? 0 : (x.isNegative() ? -1 : 1)); }

Number sqrtOf(const Number& x) {
  if (x.isNegative()) fail(outOfRange(toTm9(x)));
  return Number::ofDouble(std::sqrt(x.toDouble()));
}

// MOD keeps the sign of the dividend; MOD(m, 0) is m.
Number modOf(const Number& m, const Number& n) {
  if (n.isZero()) return m;
  if (m.isInt && n.isInt) return n.i == -1 ? Number::ofInt(0) : Number::ofInt(m.i % n.i);
  return Number::ofDouble(std::fmod(m.toDouble(), n.toDouble()));
}

Number powerOf(const Number& m, const Number& n) {
  if (m.isInt && n.isInt && n.i >= 0) {
    int64_t r = 1, base = m.i;
    bool overflow = false;
    for (int64_t e = n.i; e > 0 && !overflow; e >>= 1) {
      if (e & 1) overflow = __builtin_mul_overflow(r, base, &r);
      if (e > 1 && !overflow) overflow = __builtin_mul_overflow(base, base, &base);
    }
    if (!overflow) return Number::ofInt(r);
  }
  if (m.isNegative() && !n.isInt) fail(outOfRange(toTm9(m)));
  if (m.isZero() && n.isNegative()) fail(outOfRange(toTm9(m)));
  return Number::ofDouble(std::pow(m.toDouble(), n.toDouble()));
}

// REMAINDER rounds the quotient to the nearest integer, ties to even.
Number remainderOf(const Number& m, const Number& n) {
  if (n.isZero()) fail(kDivisorZero);
  if (m.isInt && n.isInt) {
    if (n.i == -1 || n.i == 1) return Number::ofInt(0);
    const int64_t r = m.i % n.i;
    const uint64_t twice = 2 * static_cast<uint64_t>(r < 0 ? -r : r);
    const uint64_t mag = n.i < 0 ? 0 - static_cast<uint64_t>(n.i) : static_cast<uint64_t>(n.i);
    const bool quotientOdd = (m.i / n.i) % 2 != 0;
    if (twice > mag || (twice == mag && quotientOdd)) {
      // |r| < mag, so the step toward zero's other side stays in range.
      const uint64_t ur = static_cast<uint64_t>(r);
      return Number::ofInt(static_cast<int64_t>(r < 0 ? ur + mag : ur - mag));
    }
    return Number::ofInt(r);
  }
  return Number::ofDouble(std::remainder(m.toDouble(), n.toDouble()));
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
  Decimal d = Decimal::of(*x);
  (d.*Cut)(static_cast<int>(std::clamp<int64_t>(*places, -200, 200)));
  a.result(d.toNumber());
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

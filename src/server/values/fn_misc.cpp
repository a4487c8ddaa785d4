// More of Oracle's single-row functions: trigonometry, BITAND,
// WIDTH_BUCKET, NANVL, BIN_TO_NUM, ASCIISTR, NEW_TIME.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "server/values/datetime.h"
#include "server/values/functions.h"
#include "server/values/number_format.h"
#include "server/values/utf8.h"

namespace tarvik::server::values {

namespace {

template <double (*F)(double), int Domain>
void trig(Args& a) {
  a.requireCount(1, 1);
  const auto x = a.number(0);
  if (!x) return a.resultNull();
  const double v = x->toDouble();
  if (Domain == 1 && (v < -1 || v > 1)) fail(outOfRange(toTm9(*x)));
  const double r = F(v);
  if (!std::isfinite(r)) fail(kNumericOverflow);
  a.result(Number::ofDouble(r));
}

double sinOf(double v) { return std::sin(v); }
double cosOf(double v) { return std::cos(v); }
double tanOf(double v) { return std::tan(v); }
double asinOf(double v) { return std::asin(v); }
double acosOf(double v) { return std::acos(v); }
double atanOf(double v) { return std::atan(v); }
double sinhOf(double v) { return std::sinh(v); }
double coshOf(double v) { return std::cosh(v); }
double tanhOf(double v) { return std::tanh(v); }

void atan2Of(Args& a) {
  a.requireCount(2, 2);
  const auto y = a.number(0), x = a.number(1);
  if (!y || !x) return a.resultNull();
  if (y->isZero() && x->isZero()) fail(outOfRange("0"));
  a.result(Number::ofDouble(std::atan2(y->toDouble(), x->toDouble())));
}

void bitand_(Args& a) {
  a.requireCount(2, 2);
  const auto x = a.integer(0), y = a.integer(1);
  if (!x || !y) return a.resultNull();
  a.result(Number::ofInt(*x & *y));
}

// WIDTH_BUCKET(expr, min, max, buckets): 0 below the range, buckets + 1 above.
void widthBucket(Args& a) {
  a.requireCount(4, 4);
  const auto x = a.number(0), lo = a.number(1), hi = a.number(2);
  const auto n = a.integer(3);
  if (!n || *n <= 0) fail("ORA-30494: The argument [4] of WIDTH_BUCKET function is NULL or invalid.");
  if (!lo) fail("ORA-30494: The argument [2] of WIDTH_BUCKET function is NULL or invalid.");
  if (!hi) fail("ORA-30494: The argument [3] of WIDTH_BUCKET function is NULL or invalid.");
  if (!x) return a.resultNull();
  const int dir = compare(*hi, *lo);
  if (dir == 0) fail("ORA-30494: The argument [3] of WIDTH_BUCKET function is NULL or invalid.");
  const bool up = dir > 0;
  if (up ? compare(*x, *lo) < 0 : compare(*x, *lo) > 0) return a.result(Number::ofInt(0));
  if (up ? compare(*x, *hi) >= 0 : compare(*x, *hi) <= 0) return a.result(Number::ofInt(*n + 1));
  Decimal q = div(mul(sub(*x, *lo), Number::ofInt(*n)), sub(*hi, *lo)).decimal();
  q.truncate(0);
  a.result(add(Number::of(q), Number::ofInt(1)));
}

// NANVL(n2, n1): n1 when n2 is not a number; a NUMBER always is one.
void nanvl(Args& a) {
  a.requireCount(2, 2);
  if (a.isNull(0) || a.isNull(1)) return a.resultNull();
  if (a.type(0) == SQLITE_FLOAT && std::isnan(sqlite3_value_double(a.raw(0)))) return a.resultValue(1);
  a.resultValue(0);
}

void binToNum(Args& a) {
  Number n;
  for (int k = 0; k < a.size(); ++k) {
    const auto b = a.number(k);
    if (!b) return a.resultNull();
    if (!(b->isInt() && (b->intValue() == 0 || b->intValue() == 1))) fail("ORA-01760: illegal argument for function");
    n = add(mul(n, Number::ofInt(2)), *b);
  }
  a.result(n);
}

// ASCIISTR: ASCII as it is, every other character (and \) as \XXXX in UTF-16.
void asciistr(Args& a) {
  a.requireCount(1, 1);
  const auto s = a.text(0);
  if (!s) return a.resultNull();
  std::string out;
  char buf[8];
  auto unit = [&](uint32_t u) {
    std::snprintf(buf, sizeof buf, "\\%04X", u);
    out += buf;
  };
  for (std::string_view c : utf8Chars(*s)) {
    const auto b0 = static_cast<unsigned char>(c[0]);
    if (c.size() == 1 && b0 < 0x80 && b0 != '\\') {
      out += c;
      continue;
    }
    uint32_t cp = c.size() == 1 ? b0 : b0 & (0x7F >> c.size());
    for (size_t i = 1; i < c.size(); ++i) cp = (cp << 6) | (static_cast<unsigned char>(c[i]) & 0x3F);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  a.resultText(out);
}

// NEW_TIME(date, zone1, zone2) over the fixed North American zones.
void newTime(Args& a) {
  a.requireCount(3, 3);
  const auto d = a.text(0), z1 = a.text(1), z2 = a.text(2);
  if (!d || !z1 || !z2) return a.resultNull();
  auto offset = [](std::string z) {
    z = asciiUpperText(z);
    static const std::pair<const char*, int> kZones[] = {
        {"AST", -240}, {"ADT", -180}, {"BST", -660}, {"BDT", -600}, {"CST", -360}, {"CDT", -300},
        {"EST", -300}, {"EDT", -240}, {"GMT", 0},    {"HST", -600}, {"HDT", -540}, {"MST", -420},
        {"MDT", -360}, {"NST", -210}, {"PST", -480}, {"PDT", -420}, {"YST", -540}, {"YDT", -480}};
    for (const auto& [name, minutes] : kZones)
      if (z == name) return minutes;
    fail("ORA-01857: not a valid time zone");
  };
  auto dt = parseStored(*d);
  if (!dt) fail("ORA-01861: literal does not match format string");
  const int shift = offset(*z2) - offset(*z1);
  DateTime out = *dt;
  out.kind = DateKind::Date;
  out.nanos = 0;
  out.setEpochSeconds(dt->epochSeconds() + shift * 60);
  checkYear(out.year);
  a.resultText(toStoredAs(out, DateKind::Date));
}

}  // namespace

void registerMoreFunctions(Registrar& r) {
  r.add("SIN", entry<trig<sinOf, 0>>);
  r.add("COS", entry<trig<cosOf, 0>>);
  r.add("TAN", entry<trig<tanOf, 0>>);
  r.add("ASIN", entry<trig<asinOf, 1>>);
  r.add("ACOS", entry<trig<acosOf, 1>>);
  r.add("ATAN", entry<trig<atanOf, 0>>);
  r.add("SINH", entry<trig<sinhOf, 0>>);
  r.add("COSH", entry<trig<coshOf, 0>>);
  r.add("TANH", entry<trig<tanhOf, 0>>);
  r.add("ATAN2", entry<atan2Of>);
  r.add("BITAND", entry<bitand_>);
  r.add("WIDTH_BUCKET", entry<widthBucket>);
  r.add("NANVL", entry<nanvl>);
  r.add("BIN_TO_NUM", entry<binToNum>);
  r.add("ASCIISTR", entry<asciistr>);
  r.add("NEW_TIME", entry<newTime>);
}

}  // namespace tarvik::server::values

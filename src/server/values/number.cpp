#include "server/values/number.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "server/values/failure.h"

namespace tarvik::server::values {
namespace {

// Oracle NUMBER stops short of 1E126.
constexpr double kNumberLimit = 1e126;
// 2^63: doubles at or past it do not fit in int64.
constexpr double kInt64Bound = 9223372036854775808.0;

double snap15(double v) {
  char buf[40];
  const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14).ptr;
  double snapped = v;
  std::from_chars(buf, end, snapped);
  if (snapped == v) return v;
  const double a = std::fabs(v);
  const double ulp = std::nextafter(a, std::numeric_limits<double>::infinity()) - a;
  return std::fabs(snapped - v) <= 4 * ulp ? snapped : v;
}

std::string zeros(int n) { return n > 0 ? std::string(static_cast<size_t>(n), '0') : std::string(); }

// Plain positional text of |dec|, "." leading when below one.
std::string plainDigits(const Decimal& dec) {
  const int n = static_cast<int>(dec.digits.size());
  if (dec.exp <= 0) return "." + zeros(-dec.exp) + dec.digits;
  if (dec.exp >= n) return dec.digits + zeros(dec.exp - n);
  return dec.digits.substr(0, static_cast<size_t>(dec.exp)) + "." + dec.digits.substr(static_cast<size_t>(dec.exp));
}

std::string exponentPart(int e) {
  std::string s = e < 0 ? "E-" : "E+";
  const std::string d = std::to_string(std::abs(e));
  return s + (d.size() < 2 ? "0" + d : d);
}

}  // namespace

Number Number::ofDouble(double v) {
  if (!std::isfinite(v) || std::fabs(v) >= kNumberLimit) fail(kNumericOverflow);
  if (v == 0) return ofInt(0);
  v = snap15(v);
  if (v == std::trunc(v) && v > -kInt64Bound && v < kInt64Bound) return ofInt(static_cast<int64_t>(v));
  return {false, 0, v};
}

Decimal Decimal::ofInt(int64_t v) {
  Decimal dec;
  dec.negative = v < 0;
  const uint64_t mag = dec.negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  if (mag == 0) return dec;
  dec.digits = std::to_string(mag);
  dec.exp = static_cast<int>(dec.digits.size());
  dec.trim();
  return dec;
}

Decimal Decimal::ofDouble(double v, int significant) {
  Decimal dec;
  if (v == 0 || !std::isfinite(v)) return dec;
  char buf[64];
  *std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific, significant - 1).ptr = '\0';
  const char* p = buf;
  if (*p == '-') {
    dec.negative = true;
    ++p;
  }
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') dec.digits += *p;
  dec.exp = (*p == 'e' ? std::atoi(p + 1) : 0) + 1;
  dec.trim();
  return dec;
}

Decimal Decimal::of(const Number& n, int significant) {
  return n.isInt ? ofInt(n.i) : ofDouble(n.d, significant);
}

void Decimal::trim() {
  size_t lead = 0;
  while (lead < digits.size() && digits[lead] == '0') ++lead;
  digits.erase(0, lead);
  exp -= static_cast<int>(lead);
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (digits.empty()) {
    negative = false;
    exp = 0;
  }
}

void Decimal::round(int places) {
  const int keep = exp + places;
  if (keep >= static_cast<int>(digits.size())) return;
  if (keep < 0) {
    *this = Decimal();
    return;
  }
  const bool up = digits[static_cast<size_t>(keep)] >= '5';
  digits.resize(static_cast<size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++digits[static_cast<size_t>(i)];
    } else {
      digits.insert(digits.begin(), '1');
      ++exp;
    }
  }
  trim();
}

void Decimal::truncate(int places) {
  const int keep = exp + places;
  if (keep >= static_cast<int>(digits.size())) return;
  if (keep <= 0) {
    *this = Decimal();
    return;
  }
  digits.resize(static_cast<size_t>(keep));
  trim();
}

Number Decimal::toNumber() const {
  if (digits.empty()) return Number::ofInt(0);
  const int n = static_cast<int>(digits.size());
  if (n <= exp && exp <= 19) {
    unsigned __int128 mag = 0;
    for (int k = 0; k < exp; ++k) mag = mag * 10 + static_cast<unsigned>(k < n ? digits[static_cast<size_t>(k)] - '0' : 0);
    const unsigned __int128 limit = static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
    if (mag <= limit) {
      if (negative) return Number::ofInt(static_cast<int64_t>(0 - static_cast<uint64_t>(mag)));
      return Number::ofInt(static_cast<int64_t>(mag));
    }
  }
  const std::string text = std::string(negative ? "-" : "") + "0." + digits + "e" + std::to_string(exp);
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return Number::ofDouble(v);
}

std::optional<Number> parseNumber(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  size_t b = 0, e = text.size();
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  std::string_view s = text.substr(b, e - b);
  size_t i = 0;
  Decimal dec;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) dec.negative = s[i++] == '-';
  int intDigits = 0;
  bool any = false, point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      dec.digits += c;
      any = true;
      if (!point) ++intDigits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any) return std::nullopt;
  long e10 = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negExp = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negExp = s[i++] == '-';
    if (i >= s.size()) return std::nullopt;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
      if (e10 < 100000) e10 = e10 * 10 + (s[i] - '0');
    if (negExp) e10 = -e10;
  }
  if (i != s.size()) return std::nullopt;
  dec.exp = intDigits + static_cast<int>(e10);
  const bool negative = dec.negative;
  dec.trim();
  dec.negative = negative && !dec.digits.empty();
  if (dec.digits.empty()) return Number::ofInt(0);
  if (dec.exp > 127) fail(kNumericOverflow);
  if (dec.exp < -130) return Number::ofInt(0);
  return dec.toNumber();
}

std::string toTm9(const Number& n) {
  if (n.isInt) return std::to_string(n.i);
  const Decimal dec = Decimal::of(n);
  if (dec.isZero()) return "0";
  const std::string sign = dec.negative ? "-" : "";
  std::string plain = plainDigits(dec);
  if (plain.size() <= 40) return sign + plain;
  const std::string ePart = exponentPart(dec.exp - 1);
  std::string mantissa = dec.digits.substr(1);
  const int width = 38 - static_cast<int>(ePart.size());
  if (static_cast<int>(mantissa.size()) < width) mantissa += zeros(width - static_cast<int>(mantissa.size()));
  return sign + dec.digits.substr(0, 1) + "." + mantissa + ePart;
}

std::string toCanonical(const Number& n) {
  if (n.isInt) return std::to_string(n.i);
  const Decimal dec = Decimal::of(n);
  if (dec.isZero()) return "0";
  const std::string sign = dec.negative ? "-" : "";
  std::string plain = plainDigits(dec);
  if (plain.size() <= 40) return sign + (plain[0] == '.' ? "0" + plain : plain);
  const std::string rest = dec.digits.size() > 1 ? "." + dec.digits.substr(1) : "";
  return sign + dec.digits.substr(0, 1) + rest + exponentPart(dec.exp - 1);
}

Number add(const Number& a, const Number& b) {
  int64_t r;
  if (a.isInt && b.isInt && !__builtin_add_overflow(a.i, b.i, &r)) return Number::ofInt(r);
  return Number::ofDouble(a.toDouble() + b.toDouble());
}

Number sub(const Number& a, const Number& b) {
  int64_t r;
  if (a.isInt && b.isInt && !__builtin_sub_overflow(a.i, b.i, &r)) return Number::ofInt(r);
  return Number::ofDouble(a.toDouble() - b.toDouble());
}

Number mul(const Number& a, const Number& b) {
  int64_t r;
  if (a.isInt && b.isInt && !__builtin_mul_overflow(a.i, b.i, &r)) return Number::ofInt(r);
  return Number::ofDouble(a.toDouble() * b.toDouble());
}

Number div(const Number& a, const Number& b) {
  if (b.isZero()) fail(kDivisorZero);
  if (a.isInt && b.isInt) {
    if (b.i == -1) return neg(a);
    if (a.i % b.i == 0) return Number::ofInt(a.i / b.i);
    return Number::ofDouble(static_cast<double>(static_cast<long double>(a.i) / static_cast<long double>(b.i)));
  }
  return Number::ofDouble(a.toDouble() / b.toDouble());
}

Number neg(const Number& a) {
  if (a.isInt && a.i != std::numeric_limits<int64_t>::min()) return Number::ofInt(-a.i);
  return Number::ofDouble(-a.toDouble());
}

int compare(const Number& a, const Number& b) {
  if (a.isInt && b.isInt) return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
  const double x = a.toDouble(), y = b.toDouble();
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace tarvik::server::values

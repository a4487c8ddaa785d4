#include "server/values/number.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "server/values/failure.h"

namespace tarvik::server::values {
namespace {

constexpr int kMaxExp = 126;   // 0.d x 10^126 is the largest magnitude (below 1E126)
constexpr int kMinExp = -129;  // 0.1 x 10^-129 = 1E-130 is the smallest
constexpr int64_t kSmallLimit = 1'000'000'000'000'000'000;  // 10^18

constexpr int64_t kPow10[19] = {1,
                                10,
                                100,
                                1000,
                                10000,
                                100000,
                                1000000,
                                10000000,
                                100000000,
                                1000000000,
                                10000000000,
                                100000000000,
                                1000000000000,
                                10000000000000,
                                100000000000000,
                                1000000000000000,
                                10000000000000000,
                                100000000000000000,
                                1000000000000000000};

constexpr double kPow10d[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

int digitCount(uint64_t v) {
  if (v >= 10000000000000000000ull) return 20;
  // from the bit length: log10(2) is about 1233 / 4096
  const int guess = ((64 - __builtin_clzll(v | 1)) * 1233) >> 12;
  if (guess >= 19) return 19;
  return guess + (v >= static_cast<uint64_t>(kPow10[guess]) ? 1 : 0);
}

uint64_t magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

// Digits of the plain form: before the point (or leading zeros after it)
// and the digits themselves.
int plainPlaces(const Decimal& d) {
  const int n = static_cast<int>(d.digits.size());
  if (d.exp <= 0) return n - d.exp;
  return d.exp >= n ? d.exp : n;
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

// A row's values come round again (a column read by several expressions,
// a constant, one call's result read by the next): the last doubles
// converted are kept.
struct Seen {
  uint64_t bits = 0;
  int64_t coef = 0;
  int scale = 0;
};
thread_local Seen seen[8];
Seen& seenSlot(uint64_t bits) { return seen[(bits * 0x9E3779B97F4A7C15ull) >> 61]; }

// Few decimals (money, quantities): the decimal of up to 15 digits a double
// stands for is c x 10^-s when c / 10^s, a division IEEE rounds correctly,
// gives the double back, as two such decimals never share a double. Scale 2 covers 0 to 2 decimals, 6 up
// to 6; the trailing zeros are dropped.
bool fewDecimals(double a, int64_t& coef, int& scale) {
  if (a >= 1e13 || a < 1e-6) return false;
  for (int s : {2, 6}) {
    // a rounding slip only makes the check below fail
    auto c = static_cast<int64_t>(a * kPow10d[s] + 0.5);
    if (c >= 1'000'000'000'000'000) return false;
    if (static_cast<double>(c) / kPow10d[s] == a) {
      while (c % 10 == 0) {
        c /= 10;
        --s;
      }
      coef = c;
      scale = s;
      return true;
    }
  }
  return false;
}

// 15 significant digits, rounded from the double's exact binary value
// (scaling by a power of ten first would round twice and miss the last digit
// near a tie), their trailing zeros dropped. A double written from a decimal
// of up to 15 digits gives those digits back exactly.
void fifteenDigits(double a, int64_t& coef, int& scale) {
  char buf[32];
  const char* end = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14).ptr;
  int64_t c = buf[0] - '0';
  for (int i = 2; i < 16; ++i) c = c * 10 + (buf[i] - '0');
  int exponent = 0;  // after "e+" or "e-"
  std::from_chars(buf + 18, end, exponent);
  scale = buf[17] == '-' ? 14 + exponent : 14 - exponent;
  // at most 14 trailing zeros: dropped by eights, fours, twos and ones
  if (c % 100000000 == 0) {
    c /= 100000000;
    scale -= 8;
  }
  if (c % 10000 == 0) {
    c /= 10000;
    scale -= 4;
  }
  if (c % 100 == 0) {
    c /= 100;
    scale -= 2;
  }
  if (c % 10 == 0) {
    c /= 10;
    scale -= 1;
  }
  coef = c;
}

// Both operands as coefficients of one scale, when that fits in 128 bits.
bool aligned(const Number& a, const Number& b, __int128& x, __int128& y, int& scale) {
  if (!a.isSmall() || !b.isSmall()) return false;
  const int sa = a.scale(), sb = b.scale();
  scale = std::max(sa, sb);
  if (scale - sa > 18 || scale - sb > 18) return false;
  x = static_cast<__int128>(a.coefficient()) * kPow10[scale - sa];
  y = static_cast<__int128>(b.coefficient()) * kPow10[scale - sb];
  return true;
}

}  // namespace

Number Number::ofScaled(__int128 coef, int scale) {
  if (coef == 0) return Number();
  if (coef >= std::numeric_limits<int64_t>::min() && coef <= std::numeric_limits<int64_t>::max()) {
    // the common case in 64-bit steps
    int64_t c = static_cast<int64_t>(coef);
    while (c % 10 == 0) {
      c /= 10;
      --scale;
    }
    // at least one digit, so any scale up to 1 - kMinExp keeps it in range
    if (scale > 0 && scale <= 1 - kMinExp && magnitude(c) < static_cast<uint64_t>(kSmallLimit)) return small(c, scale);
    coef = c;
  }
  while (coef % 10 == 0) {
    coef /= 10;
    --scale;
  }
  const unsigned __int128 mag = coef < 0 ? 0 - static_cast<unsigned __int128>(coef) : static_cast<unsigned __int128>(coef);
  if (scale <= 0 && scale >= -18 && mag <= (static_cast<unsigned __int128>(1) << 63) / kPow10[-scale]) {
    const __int128 whole = coef * kPow10[-scale];
    if (whole >= std::numeric_limits<int64_t>::min() && whole <= std::numeric_limits<int64_t>::max())
      return ofInt(static_cast<int64_t>(whole));
  }
  if (mag < static_cast<unsigned __int128>(kSmallLimit)) {
    const int exp = digitCount(static_cast<uint64_t>(mag)) - scale;
    if (exp <= kMaxExp && exp >= kMinExp) {
      Number n;
      n.kind_ = Kind::Small;
      n.coef_ = static_cast<int64_t>(coef);
      n.scale_ = scale;
      return n;
    }
  }
  return of(Decimal::ofScaled(coef, scale));
}

Number Number::of(Decimal d) {
  d.trim();
  if (d.isZero()) return Number();
  // 20 base-100 digits: 40 decimal ones when the point falls between pairs
  d.roundSignificant((d.exp & 1) ? 39 : 40);
  if (d.exp > kMaxExp) fail(kNumericOverflow);
  if (d.exp < kMinExp) return Number();
  const int n = static_cast<int>(d.digits.size());
  if (n <= 18 || (n == 19 && d.exp == 19)) {
    __int128 coef = 0;
    for (char c : d.digits) coef = coef * 10 + (c - '0');
    if (d.negative) coef = -coef;
    if (n <= 18) return ofScaled(coef, n - d.exp);
    if (coef >= std::numeric_limits<int64_t>::min() && coef <= std::numeric_limits<int64_t>::max())
      return ofInt(static_cast<int64_t>(coef));
  }
  Number r;
  r.kind_ = Kind::Big;
  r.big_ = std::make_shared<const Decimal>(std::move(d));
  return r;
}

Number Number::ofDouble(double v) {
  Number n;
  n.setDouble(v);
  return n;
}

void Number::setDouble(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  // a slot only ever holds a finite value with a fraction
  const Seen& slot = seenSlot(bits);
  if (slot.bits == bits && slot.scale > 0) return setSmall(slot.coef, slot.scale);
  if (!std::isfinite(v) || std::fabs(v) >= 1e126) fail(kNumericOverflow);
  if (v == 0) return setSmall(0, 0);
  const double a = std::fabs(v);
  if (a < 1e15 && v == std::trunc(v)) return setSmall(static_cast<int64_t>(v), 0);
  if (a < 1e15 && a >= 1e-7) {
    int64_t c = 0;
    int scale = 0;
    if (!fewDecimals(a, c, scale)) fifteenDigits(a, c, scale);
    if (scale > 0 && c < 1'000'000'000'000'000) {
      seenSlot(bits) = Seen{bits, v < 0 ? -c : c, scale};
      return setSmall(v < 0 ? -c : c, scale);
    }
  }
  char buf[40];
  const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14).ptr;
  auto parsed = parseNumber(std::string_view(buf, static_cast<size_t>(end - buf)));
  *this = parsed ? *parsed : Number();
}

// Scale 0 is an integer.
void Number::setSmall(int64_t coef, int scale) {
  kind_ = scale == 0 ? Kind::Int : Kind::Small;
  coef_ = coef;
  scale_ = scale;
  big_.reset();
}

Number Number::small(int64_t coef, int scale) {
  Number n;
  n.kind_ = Kind::Small;
  n.coef_ = coef;
  n.scale_ = scale;
  return n;
}

double Number::storedDouble() const {
  const double d = toDouble();
  if (kind_ == Kind::Small && scale_ > 0 && magnitude(coef_) < static_cast<uint64_t>(kPow10[15])) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    seenSlot(bits) = Seen{bits, coef_, scale_};
  }
  return d;
}

int Number::significantDigits() const {
  if (kind_ == Kind::Big) return static_cast<int>(big_->digits.size());
  if (kind_ == Kind::Small) return digitCount(magnitude(coef_));
  uint64_t m = magnitude(coef_);
  if (m == 0) return 0;
  while (m % 10 == 0) m /= 10;
  return digitCount(m);
}

double Number::toDouble() const {
  if (kind_ == Kind::Int) return static_cast<double>(coef_);
  if (kind_ == Kind::Small && magnitude(coef_) < (1ull << 53)) {
    if (scale_ >= 0 && scale_ <= 22) return static_cast<double>(coef_) / kPow10d[scale_];
    if (scale_ < 0 && scale_ >= -22) return static_cast<double>(coef_) * kPow10d[-scale_];
  }
  const Decimal d = decimal();
  const std::string text = std::string(d.negative ? "-" : "") + "0." + d.digits + "e" + std::to_string(d.exp);
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

Decimal Number::decimal() const {
  if (kind_ == Kind::Int) return Decimal::ofInt(coef_);
  if (kind_ == Kind::Small) return Decimal::ofScaled(coef_, scale_);
  return *big_;
}

int64_t Number::truncatedInt() const {
  if (kind_ == Kind::Int) return coef_;
  if (kind_ == Kind::Small && scale_ >= 0) return scale_ > 18 ? 0 : coef_ / kPow10[scale_];
  Decimal d = decimal();
  d.truncate(0);
  if (d.exp > 19) return d.negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  __int128 v = 0;
  for (int k = 0; k < d.exp; ++k) v = v * 10 + (k < static_cast<int>(d.digits.size()) ? d.digits[static_cast<size_t>(k)] - '0' : 0);
  if (d.negative) v = -v;
  if (v > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  if (v < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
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
      any = true;
      if (dec.digits.empty() && c == '0') {
        if (point) --intDigits;  // a zero after the point moves the first digit down
        continue;
      }
      dec.digits += c;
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
  if (dec.digits.empty()) return Number();
  const long exp = intDigits + e10;
  if (exp > kMaxExp + 1) fail(kNumericOverflow);
  if (exp < kMinExp - 1) return Number();
  dec.exp = static_cast<int>(exp);
  return Number::of(std::move(dec));
}

bool keptAtPlaces(const Number& x, int64_t places) {
  return x.isSmall() && places >= 0 && x.scale() <= places &&
         (x.isInt() || (x.scale() > 0 && x.coefficient() % 10 != 0));
}

std::string toTm9(const Number& n) {
  if (n.isInt()) return std::to_string(n.intValue());
  Decimal dec = n.decimal();
  if (dec.isZero()) return "0";
  const std::string sign = dec.negative ? "-" : "";
  if (plainPlaces(dec) <= 40) return sign + plainDigits(dec);
  // d.ddd...E+nn in 40 characters, the mantissa rounded to fit
  for (;;) {
    const std::string ePart = exponentPart(dec.exp - 1);
    const int width = 38 - static_cast<int>(ePart.size());
    if (static_cast<int>(dec.digits.size()) > width + 1) {
      const int before = dec.exp;
      dec.roundSignificant(width + 1);
      if (dec.exp != before) continue;
    }
    std::string mantissa = dec.digits.substr(1);
    mantissa += zeros(width - static_cast<int>(mantissa.size()));
    return sign + dec.digits.substr(0, 1) + "." + mantissa + ePart;
  }
}

std::string toCanonical(const Number& n) {
  if (n.isInt()) return std::to_string(n.intValue());
  const Decimal dec = n.decimal();
  if (dec.isZero()) return "0";
  const std::string sign = dec.negative ? "-" : "";
  if (plainPlaces(dec) <= 40) {
    std::string plain = plainDigits(dec);
    return sign + (plain[0] == '.' ? "0" + plain : plain);
  }
  const std::string rest = dec.digits.size() > 1 ? "." + dec.digits.substr(1) : "";
  return sign + dec.digits.substr(0, 1) + rest + exponentPart(dec.exp - 1);
}

Number add(const Number& a, const Number& b) {
  int64_t r;
  if (a.isInt() && b.isInt() && !__builtin_add_overflow(a.intValue(), b.intValue(), &r)) return Number::ofInt(r);
  __int128 x, y;
  int scale;
  if (aligned(a, b, x, y, scale)) return Number::ofScaled(x + y, scale);
  return Number::of(a.decimal() + b.decimal());
}

Number sub(const Number& a, const Number& b) {
  int64_t r;
  if (a.isInt() && b.isInt() && !__builtin_sub_overflow(a.intValue(), b.intValue(), &r)) return Number::ofInt(r);
  __int128 x, y;
  int scale;
  if (aligned(a, b, x, y, scale)) return Number::ofScaled(x - y, scale);
  return Number::of(a.decimal() - b.decimal());
}

Number mul(const Number& a, const Number& b) {
  int64_t r;
  if (a.isInt() && b.isInt() && !__builtin_mul_overflow(a.intValue(), b.intValue(), &r)) return Number::ofInt(r);
  if (a.isSmall() && b.isSmall())
    return Number::ofScaled(static_cast<__int128>(a.coefficient()) * b.coefficient(), a.scale() + b.scale());
  return Number::of(a.decimal() * b.decimal());
}

Number div(const Number& a, const Number& b) {
  if (b.isZero()) fail(kDivisorZero);
  if (a.isInt() && b.isInt() && b.intValue() != -1 && a.intValue() % b.intValue() == 0)
    return Number::ofInt(a.intValue() / b.intValue());
  // one digit past the 40 kept, for the rounding
  return Number::of(divide(a.decimal(), b.decimal(), 41));
}

Number neg(const Number& a) {
  if (a.isSmall() && a.coefficient() != std::numeric_limits<int64_t>::min())
    return a.isInt() ? Number::ofInt(-a.intValue()) : Number::ofScaled(-static_cast<__int128>(a.coefficient()), a.scale());
  Decimal d = a.decimal();
  d.negative = !d.negative && !d.isZero();
  return Number::of(std::move(d));
}

int compare(const Number& a, const Number& b) {
  if (a.isInt() && b.isInt()) return a.intValue() < b.intValue() ? -1 : (a.intValue() > b.intValue() ? 1 : 0);
  __int128 x, y;
  int scale;
  if (aligned(a, b, x, y, scale)) return x < y ? -1 : (x > y ? 1 : 0);
  return compare(a.decimal(), b.decimal());
}

// Newton's steps from the double's root, with guard digits: each step
// doubles the exact digits.
Number squareRoot(const Number& x) {
  if (x.isZero()) return x;
  Number first = Number::ofDouble(std::sqrt(x.toDouble()));
  if (compare(mul(first, first), x) == 0) return first;
  const Decimal a = x.decimal(), two = Decimal::ofInt(2);
  Decimal r = first.decimal();
  for (int k = 0; k < 4; ++k) r = divide(r + divide(a, r, 60), two, 60);
  return Number::of(r);
}

}  // namespace tarvik::server::values

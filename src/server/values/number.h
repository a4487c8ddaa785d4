#pragma once
// Oracle NUMBER semantics over SQLite storage: a number is stored as an
// INTEGER when it is integral and fits in 64 bits, else as a REAL. Results
// of arithmetic are snapped to 15 significant digits when the double is
// only a rounding step away from them (0.1 + 0.2 is .3, as in Oracle).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::server::values {

struct Number {
  bool isInt = true;
  int64_t i = 0;
  double d = 0;

  static Number ofInt(int64_t v) { return {true, v, 0}; }
  static Number ofDouble(double v);  // normalised: integral values become ints
  double toDouble() const { return isInt ? static_cast<double>(i) : d; }
  bool isZero() const { return isInt ? i == 0 : d == 0; }
  bool isNegative() const { return isInt ? i < 0 : d < 0; }
};

// A decimal in scientific layout: value = 0.<digits> x 10^exp, digits
// without leading or trailing zeros; zero has no digits.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exp = 0;

  static Decimal of(const Number& n, int significant = 15);
  static Decimal ofInt(int64_t v);
  static Decimal ofDouble(double v, int significant = 15);
  bool isZero() const { return digits.empty(); }
  // Rounds (half away from zero) or truncates to `places` after the point;
  // negative places work left of the point.
  void round(int places);
  void truncate(int places);
  Number toNumber() const;
  void trim();
};

// Oracle's implicit text-to-number conversion: blanks around, sign, digits,
// point, exponent. nullopt when the text is not a number.
std::optional<Number> parseNumber(std::string_view text);

// TM9 text: 10, .5, -.5, 1536; exponent form only past 40 characters.
std::string toTm9(const Number& n);
// Canonical decimal text with a leading zero (0.5, -0.5, 10), the form
// numbers take when they leave the server.
std::string toCanonical(const Number& n);

// Arithmetic; throw OraFailure on division by zero.
Number add(const Number& a, const Number& b);
Number sub(const Number& a, const Number& b);
Number mul(const Number& a, const Number& b);
Number div(const Number& a, const Number& b);
Number neg(const Number& a);
int compare(const Number& a, const Number& b);

}  // namespace tarvik::server::values

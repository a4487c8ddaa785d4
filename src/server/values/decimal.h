#pragma once
// Exact decimals of any length: the general arithmetic under NUMBER (see
// number.h), used when the values outgrow 64-bit coefficients.

#include <cstdint>
#include <string>

namespace tarvik::server::values {

// A decimal in scientific layout: value = 0.<digits> x 10^exp, digits
// without leading or trailing zeros; zero has no digits.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exp = 0;

  static Decimal ofInt(int64_t v);
  // coef x 10^-scale
  static Decimal ofScaled(__int128 coef, int scale);
  bool isZero() const { return digits.empty(); }
  // Whether it has no fraction.
  bool isIntegral() const { return static_cast<int>(digits.size()) <= exp; }
  // Rounds (half away from zero) or truncates to `places` after the point;
  // negative places work left of the point.
  void round(int places);
  void truncate(int places);
  // Rounds to `count` significant digits.
  void roundSignificant(int count);
  void trim();
};

// -1, 0, 1.
int compare(const Decimal& a, const Decimal& b);
Decimal operator+(const Decimal& a, const Decimal& b);
Decimal operator-(const Decimal& a, const Decimal& b);
Decimal operator*(const Decimal& a, const Decimal& b);
// a / b to `significant` digits, truncated; b must not be zero. `inexact`
// tells whether digits were cut off.
Decimal divide(const Decimal& a, const Decimal& b, int significant, bool* inexact = nullptr);

}  // namespace tarvik::server::values

#pragma once
// Oracle NUMBER: an exact decimal of up to 20 base-100 digits (39 or 40
// decimal digits, by where the point falls), magnitudes from 1E-130 to
// below 1E126. Values of up to 18 digits are held as a 64-bit coefficient
// and a scale so that everyday arithmetic stays quick; longer ones as a
// Decimal. See number_storage.h for how they are kept in SQLite.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/values/decimal.h"

namespace tarvik::server::values {

class Number {
 public:
  Number() = default;  // zero
  static Number ofInt(int64_t v) {
    Number n;
    n.coef_ = v;
    return n;
  }
  // coef x 10^-scale, rounded to NUMBER's precision.
  static Number ofScaled(__int128 coef, int scale);
  // Rounded to NUMBER's precision; ORA-01426 from 1E126 on, zero below 1E-130.
  static Number of(Decimal d);
  // A binary double (a REAL cell, a result computed in doubles): the
  // decimal of up to 15 significant digits it stands for.
  static Number ofDouble(double v);
  // The same in place (no Number moved about: a column read a row).
  void setDouble(double v);

  bool isInt() const { return kind_ == Kind::Int; }
  int64_t intValue() const { return coef_; }  // when isInt()
  bool isZero() const { return kind_ != Kind::Big && coef_ == 0; }
  bool isNegative() const { return kind_ == Kind::Big ? big_->negative : coef_ < 0; }
  // Whether it is kept in 64 bits: an integer, or coefficient() x 10^-scale().
  bool isSmall() const { return kind_ != Kind::Big; }
  int64_t coefficient() const { return coef_; }
  int scale() const { return kind_ == Kind::Int ? 0 : scale_; }
  int significantDigits() const;
  // Whether it has at most 15 significant digits (what a double holds).
  bool fitsDouble() const {
    if (kind_ == Kind::Big) return false;  // over 18 digits
    const uint64_t m = coef_ < 0 ? 0 - static_cast<uint64_t>(coef_) : static_cast<uint64_t>(coef_);
    return m < 1'000'000'000'000'000 || (kind_ == Kind::Int && significantDigits() <= 15);
  }
  double toDouble() const;
  // The REAL a number of up to 15 digits is stored as; remembered, so that
  // the next call reading it back skips the conversion.
  double storedDouble() const;
  Decimal decimal() const;
  // The long form itself, without a copy; when !isSmall().
  const Decimal& bigDecimal() const { return *big_; }
  // Truncated toward zero, clamped to 64 bits.
  int64_t truncatedInt() const;

 private:
  enum class Kind { Int, Small, Big };
  static Number small(int64_t coef, int scale);
  void setSmall(int64_t coef, int scale);
  Kind kind_ = Kind::Int;
  int64_t coef_ = 0;  // Int: the value; Small: no trailing zeros, below 10^18
  int scale_ = 0;     // Small
  std::shared_ptr<const Decimal> big_;  // Big; shared, as it never changes
};

// Oracle's implicit text-to-number conversion: blanks around, sign, digits,
// point, exponent. nullopt when the text is not a number; ORA-01426 when it
// is too large.
std::optional<Number> parseNumber(std::string_view text);

// Whether ROUND or TRUNC to `places` leaves x as it is, in its one form:
// an integer, or a coefficient with no trailing zero and no more decimals.
bool keptAtPlaces(const Number& x, int64_t places);

// TM9 text: 10, .5, -.5, 1536; scientific notation when the digits would
// take more than 40 places.
std::string toTm9(const Number& n);
// Canonical decimal text with a leading zero (0.5, -0.5, 10), the form
// numbers take when they leave the server.
std::string toCanonical(const Number& n);

// Arithmetic; division by zero ORA-01476, results past the range ORA-01426.
Number add(const Number& a, const Number& b);
Number sub(const Number& a, const Number& b);
Number mul(const Number& a, const Number& b);
Number div(const Number& a, const Number& b);
Number neg(const Number& a);
int compare(const Number& a, const Number& b);
// The root of a number not below zero, to NUMBER's precision.
Number squareRoot(const Number& x);

}  // namespace tarvik::server::values

#pragma once
// The exact sum of many numbers (SUM, AVG, the variances): a 128-bit
// coefficient of the finest scale seen while the values are short, and
// beyond it a fixed-point integer of base-10^18 limbs wide enough for any
// NUMBER, so a row costs integer steps and no allocation either way.

#include <array>
#include <cstdint>
#include <memory>

#include "server/values/number.h"

namespace tarvik::server::values {

class ExactSum {
 public:
  // Adds n, or takes it away again (a window's row leaving the frame).
  void add(const Number& n, bool remove = false);
  // The same for +-0.<digits> x 10^exp (digits without zeros at either
  // end), as a long number's stored form holds it.
  void add(bool negative, const char* digits, int count, int exp, bool remove = false);
  int64_t count() const { return count_; }
  // Rounded to NUMBER's precision.
  Number total() const;

 private:
  // A magnitude: sum of limbs[k] x 10^(18k + low); limbs below 10^18.
  struct Wide {
    // the last digit of a 40-digit value near 1E-130 weighs 10^-169; a sum
    // of 2^63 terms below 1E126 stays below 10^145: 314 digits
    std::array<uint64_t, 20> limbs{};
    int used = 0;
    void addDigits(const char* digits, int count, int offset);
    void shift(int places);
    Decimal decimal(int low) const;
  };

  // Positive and negative terms apart, each a magnitude.
  struct Wides {
    Wide plus, minus;
    int low = 0;  // the weight of the limbs' last digit
  };

  bool addSmall(__int128 c, int s);
  void goWide();
  void addWide(const char* digits, int count, int last, bool negative);

  __int128 coef_ = 0;
  int scale_ = 0;
  std::unique_ptr<Wides> wide_;  // once the coefficient is outgrown
  int64_t count_ = 0;
};

}  // namespace tarvik::server::values

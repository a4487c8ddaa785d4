#pragma once
// A double as an integer of type I, truncated toward zero as a cast does but
// held to I's range (NaN as 0): a cast of a value past the range is
// undefined, and user-given numbers reach these places.

#include <limits>

namespace tarvik::server::values {

template <typename I>
I wholeNumber(double d) {
  if (d != d) return 0;
  if (d <= static_cast<double>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
  if (d >= static_cast<double>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
  return static_cast<I>(d);
}

}  // namespace tarvik::server::values

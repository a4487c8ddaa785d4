#pragma once
// INTERVAL YEAR TO MONTH and INTERVAL DAY TO SECOND over their SQLite
// storage texts, which are Oracle's printed forms in the type's precisions:
// '+01-02', '+03 04:05:06.500000'.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::server::values {

struct Interval {
  bool yearMonth = false;
  bool negative = false;
  int64_t months = 0;   // YEAR TO MONTH
  int64_t seconds = 0;  // DAY TO SECOND: whole seconds
  int64_t nanos = 0;    // and the fraction
};

// A literal's text read by its unit ("DAY(3) TO SECOND(2)", "YEAR", "SECOND(2,3)"):
// ORA-01867 for a text that does not fit the unit, ORA-01873 for a leading
// field past its precision, ORA-01843/01850/01851/01852 for the others.
// `lead` and `frac` receive the precisions of the literal's type.
Interval intervalLiteral(std::string_view text, const std::string& unit, int& lead, int& frac);
// Either storage form (any precision); nullopt when it is neither.
std::optional<Interval> parseInterval(std::string_view text);
// The printed form; ORA-01873 when the leading field has more than `lead` digits.
std::string formatInterval(const Interval& v, int lead, int frac);

}  // namespace tarvik::server::values

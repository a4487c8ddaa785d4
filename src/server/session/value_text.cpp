#include "server/session/value_text.h"

#include <cmath>
#include <cstdint>

#include "server/values/number.h"

namespace tarvik::server {

namespace {

// A value with a few decimals that is exactly n / 10^k as a double (1.25,
// 0.1) in its shortest form, without the general conversion below: rows of
// money amounts go through here by the hundred thousand.
bool shortDecimal(double v, std::string& out) {
  static const double kPowers[] = {1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
  for (int k = 1; k <= 6; ++k) {
    double scaled = v * kPowers[k - 1];
    if (!(std::fabs(scaled) < 1e15)) return false;
    int64_t n = std::llround(scaled);
    if (static_cast<double>(n) / kPowers[k - 1] != v) continue;
    // digits from the right: k decimals, the point, at least one whole digit
    char buf[24];
    char* p = buf + sizeof buf;
    uint64_t u = n < 0 ? static_cast<uint64_t>(-n) : static_cast<uint64_t>(n);
    for (int d = 0; d < k || u > 0 || d == k; ++d) {
      if (d == k) *--p = '.';
      *--p = static_cast<char>('0' + u % 10);
      u /= 10;
      if (d >= k && u == 0) break;
    }
    if (n < 0) *--p = '-';
    out.assign(p, buf + sizeof buf);
    return true;
  }
  return false;
}

}  // namespace

std::string decimalText(double v) {
  if (v == 0) return "0";
  if (std::fabs(v) < 1e15 && v == std::floor(v)) return std::to_string(static_cast<int64_t>(v));
  if (std::string s; shortDecimal(v, s)) return s;
  return values::toCanonical(values::Number::ofDouble(v));
}

std::string oracleNumberText(double v) { return values::toTm9(values::Number::ofDouble(v)); }

std::optional<std::string> exactIntegerText(const std::string& s) {
  size_t i = 0;
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) negative = s[i++] == '-';
  while (i + 1 < s.size() && s[i] == '0') ++i;
  const std::string digits = s.substr(i);
  if (digits.empty() || digits.size() > 38) return std::nullopt;
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  return negative && digits != "0" ? "-" + digits : digits;
}

}  // namespace tarvik::server

#include "server/session/value_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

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
  char buf[40];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  std::string s(buf, res.ptr);
  if (s.find('e') != std::string::npos) {
    // spell it out when it is short enough
    std::snprintf(buf, sizeof buf, "%.15f", v);
    std::string f = buf;
    while (!f.empty() && f.back() == '0') f.pop_back();
    if (!f.empty() && f.back() == '.') f.pop_back();
    if (f.size() <= 40 && f != "0" && f != "-0") return f;
  }
  return s;
}

std::string oracleNumberText(double v) {
  std::string s = decimalText(v);
  if (s.rfind("0.", 0) == 0) return s.substr(1);
  if (s.rfind("-0.", 0) == 0) return "-" + s.substr(2);
  return s;
}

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

#include "server/values/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "server/values/failure.h"
#include "server/values/utf8.h"

namespace tarvik::server::values {
namespace {

constexpr const char* kBadModel = "ORA-01481: invalid number format model";

struct Mask {
  bool fm = false, blankZero = false, dollar = false;
  bool leadingS = false, trailingS = false, mi = false, pr = false, eeee = false;
  bool hex = false, hexLower = false, tm = false, tmSci = false, roman = false, romanLower = false;
  std::string intSlots;   // '9', '0', ',' left of the point
  std::string fracSlots;  // '9', '0' right of the point
  bool point = false;
  int width = 0;          // characters the mask stands for
};

bool startsWithCi(std::string_view s, size_t i, std::string_view what) {
  if (i + what.size() > s.size()) return false;
  for (size_t k = 0; k < what.size(); ++k)
    if (asciiUpper(s[i + k]) != what[k]) return false;
  return true;
}

Mask parseMask(std::string_view m) {
  Mask mask;
  size_t i = 0;
  if (startsWithCi(m, 0, "FM")) {
    mask.fm = true;
    i = 2;
  }
  if (startsWithCi(m, i, "TM")) {
    mask.tm = true;
    const std::string_view rest = m.substr(i + 2);
    if (rest.empty() || rest == "9") return mask;
    if (rest == "E" || rest == "e") {
      mask.tmSci = true;
      return mask;
    }
    fail(kBadModel);
  }
  if (startsWithCi(m, i, "RN") && i + 2 == m.size()) {
    mask.roman = true;
    mask.romanLower = m[i] == 'r';
    return mask;
  }
  for (; i < m.size(); ++i) {
    const char c = asciiUpper(m[i]);
    const bool atEnd = i + 1 == m.size();
    if (c == '9' || c == '0') {
      (mask.point ? mask.fracSlots : mask.intSlots) += c;
    } else if (c == ',' || c == 'G') {
      if (mask.point || mask.intSlots.empty()) fail(kBadModel);
      mask.intSlots += ',';
    } else if (c == '.' || c == 'D') {
      if (mask.point) fail(kBadModel);
      mask.point = true;
    } else if (c == '$' || c == 'L' || c == 'U' || c == 'C') {
      mask.dollar = true;
    } else if (c == 'B') {
      mask.blankZero = true;
    } else if (c == 'S' && i == 0) {
      mask.leadingS = true;
    } else if (c == 'S' && atEnd) {
      mask.trailingS = true;
    } else if (startsWithCi(m, i, "MI") && i + 2 == m.size()) {
      mask.mi = true;
      ++i;
    } else if (startsWithCi(m, i, "PR") && i + 2 == m.size()) {
      mask.pr = true;
      ++i;
    } else if (startsWithCi(m, i, "EEEE")) {
      mask.eeee = true;
      i += 3;
    } else if (c == 'X') {
      mask.hex = true;
      mask.hexLower = m[i] == 'x';
      mask.intSlots += 'X';
    } else {
      fail(kBadModel);
    }
  }
  // X takes only leading 0s (and FM) beside it
  const size_t lastZero = mask.intSlots.find_last_of('0');
  const bool zeroAfterX = lastZero != std::string::npos && lastZero > mask.intSlots.find('X');
  if (mask.hex && (mask.point || mask.eeee || mask.intSlots.find_first_not_of("0X") != std::string::npos ||
                   zeroAfterX || mask.dollar || mask.blankZero || mask.leadingS || mask.trailingS || mask.mi ||
                   mask.pr))
    fail(kBadModel);
  mask.width = static_cast<int>(mask.intSlots.size() + mask.fracSlots.size()) + (mask.point ? 1 : 0);
  return mask;
}

std::string hashes(const Mask& mask) { return std::string(static_cast<size_t>(mask.width) + 1, '#'); }

std::string formatHex(const Number& n, const Mask& mask) {
  Decimal d = n.decimal();
  d.round(0);
  const Number r = Number::of(d);
  if (r.isNegative() || !r.isInt()) return hashes(mask);
  std::string hex;
  const char* digits = mask.hexLower ? "0123456789abcdef" : "0123456789ABCDEF";
  for (uint64_t v = static_cast<uint64_t>(r.intValue()); v; v >>= 4) hex.insert(hex.begin(), digits[v & 15]);
  if (hex.empty()) hex = "0";
  const size_t slots = mask.intSlots.size();
  if (hex.size() > slots) return hashes(mask);
  const size_t firstZero = mask.intSlots.find('0');
  const size_t minDigits = firstZero == std::string::npos ? 0 : slots - firstZero;
  if (hex.size() < minDigits) hex.insert(0, minDigits - hex.size(), '0');
  if (mask.fm) return hex;
  return std::string(slots + 1 - hex.size(), ' ') + hex;
}

// Digits of |n| for the positional form: integer digits and fraction
// digits already rounded to the mask's places.
struct Positional {
  std::string intDigits, fracDigits;
};

Positional positional(const Decimal& d, size_t fracPlaces) {
  Positional p;
  const int n = static_cast<int>(d.digits.size());
  for (int k = 0; k < d.exp; ++k) p.intDigits += k < n ? d.digits[static_cast<size_t>(k)] : '0';
  for (size_t k = 0; k < fracPlaces; ++k) {
    const int idx = d.exp + static_cast<int>(k);
    p.fracDigits += idx >= 0 && idx < n ? d.digits[static_cast<size_t>(idx)] : '0';
  }
  return p;
}

std::string applySign(std::string body, bool negative, const Mask& mask) {
  const size_t first = body.find_first_not_of(' ');
  const size_t at = first == std::string::npos ? body.size() : first;
  if (mask.dollar) body.insert(at, "$");
  if (mask.leadingS) {
    body.insert(at, negative ? "-" : "+");
  } else if (mask.trailingS) {
    body += negative ? "-" : "+";
  } else if (mask.mi) {
    body += negative ? "-" : " ";
  } else if (mask.pr) {
    body = negative ? body.insert(at, "<") + ">" : body.insert(at, " ") + " ";
  } else {
    body.insert(at, negative ? "-" : " ");
  }
  if (mask.fm) {
    const size_t b = body.find_first_not_of(' ');
    const size_t e = body.find_last_not_of(' ');
    body = b == std::string::npos ? std::string() : body.substr(b, e - b + 1);
  }
  return body;
}

std::string formatScientific(const Number& n, const Mask& mask) {
  Decimal d = n.decimal();
  const size_t frac = mask.fracSlots.size();
  int e = 0;
  std::string mantissa;
  if (!d.isZero()) {
    e = d.exp - 1;
    d.exp = 1;
    d.round(static_cast<int>(frac));
    if (d.exp > 1) {  // 9.99 rounded up to 10
      ++e;
      d.exp = 1;
    }
  }
  const Positional p = positional(d, frac);
  mantissa = (p.intDigits.empty() ? "0" : p.intDigits) + (mask.point ? "." + p.fracDigits : "");
  std::string exp = std::to_string(std::abs(e));
  if (exp.size() < 2) exp = "0" + exp;
  return applySign(mantissa + (e < 0 ? "E-" : "E+") + exp, n.isNegative(), mask);
}

}  // namespace

// RN: Roman numerals of 1 to 3999, right-aligned in 15 places unless FM.
std::string formatRoman(const Number& n, const Mask& mask) {
  const int64_t v = std::llround(n.toDouble());
  if (v < 1 || v > 3999) return std::string(16, '#');
  static const struct {
    int value;
    const char* text;
  } kNumerals[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                   {40, "XL"},  {10, "X"},   {9, "IX"},   {5, "V"},    {4, "IV"},   {1, "I"}};
  std::string out;
  int64_t rest = v;
  for (const auto& k : kNumerals)
    for (; rest >= k.value; rest -= k.value) out += k.text;
  if (mask.romanLower)
    for (char& c : out) c = static_cast<char>(c - 'A' + 'a');
  return mask.fm || out.size() >= 15 ? out : std::string(15 - out.size(), ' ') + out;
}

std::string formatNumber(const Number& n, std::string_view maskText) {
  const Mask mask = parseMask(maskText);
  if (mask.tm) {
    if (!mask.tmSci) return toTm9(n);
    Mask sci;
    sci.fm = true;
    sci.point = true;
    sci.fracSlots = std::string(static_cast<size_t>(n.decimal().digits.size() > 1 ? n.decimal().digits.size() - 1 : 0), '9');
    sci.fracSlots.insert(0, "0");
    return formatScientific(n, sci);
  }
  if (mask.hex) return formatHex(n, mask);
  if (mask.roman) return formatRoman(n, mask);
  if (mask.blankZero && n.isZero()) return mask.fm ? std::string() : std::string(static_cast<size_t>(mask.width) + 1, ' ');
  if (mask.eeee) return formatScientific(n, mask);

  Decimal d = n.decimal();
  d.round(static_cast<int>(mask.fracSlots.size()));
  const bool negative = d.negative;
  Positional p = positional(d, mask.fracSlots.size());

  size_t digitSlots = 0;
  for (char c : mask.intSlots)
    if (c != ',') ++digitSlots;
  if (p.intDigits.size() > digitSlots) return hashes(mask);

  // Leading zeros from the first '0' of the mask on; a zero value with no
  // fraction still shows its units digit.
  size_t minDigits = 0, seen = 0;
  for (char c : mask.intSlots) {
    if (c == ',') continue;
    if (c == '0') {
      minDigits = digitSlots - seen;
      break;
    }
    ++seen;
  }
  if (!mask.point && minDigits == 0 && digitSlots > 0) minDigits = 1;
  std::string digits = p.intDigits;
  if (digits.size() < minDigits) digits.insert(0, minDigits - digits.size(), '0');

  std::string body(mask.intSlots.size(), ' ');
  int remaining = static_cast<int>(digits.size());
  for (int k = static_cast<int>(mask.intSlots.size()) - 1; k >= 0; --k) {
    if (mask.intSlots[static_cast<size_t>(k)] == ',') {
      body[static_cast<size_t>(k)] = remaining > 0 ? ',' : ' ';
    } else if (remaining > 0) {
      body[static_cast<size_t>(k)] = digits[static_cast<size_t>(--remaining)];
    }
  }
  if (mask.point) {
    std::string frac = p.fracDigits;
    if (mask.fm) {
      // FM drops trailing zeros that stand on 9s after the last 0 of the mask.
      const size_t lastZero = mask.fracSlots.rfind('0');
      const size_t keep = lastZero == std::string::npos ? 0 : lastZero + 1;
      while (frac.size() > keep && frac.back() == '0') frac.pop_back();
    }
    body += "." + frac;
  }
  return applySign(body, negative, mask);
}

Number parseNumberWithMask(std::string_view text, std::string_view maskText) {
  const Mask mask = parseMask(maskText);
  std::string s(text);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  if (mask.hex) {
    if (s.empty() || s.size() > 16 || s.size() > mask.intSlots.size()) fail(kInvalidNumber);
    char* end = nullptr;
    const unsigned long long v = std::strtoull(s.c_str(), &end, 16);
    if (*end || v > static_cast<unsigned long long>(INT64_MAX)) fail(kInvalidNumber);
    return Number::ofInt(static_cast<int64_t>(v));
  }
  bool negative = false;
  if (mask.pr && s.size() >= 2 && s.front() == '<' && s.back() == '>') {
    negative = true;
    s = s.substr(1, s.size() - 2);
  } else if ((mask.mi || mask.trailingS) && !s.empty() && (s.back() == '-' || s.back() == '+')) {
    negative = s.back() == '-';
    s.pop_back();
  }
  std::string clean;
  for (char c : s) {
    if (c == ',' && mask.intSlots.find(',') != std::string::npos) continue;
    if (c == '$' && mask.dollar) continue;
    clean += c;
  }
  // no more digits on either side of the point than the mask has places
  if (!mask.eeee && !mask.tm) {
    const size_t point = clean.find('.');
    const std::string whole = clean.substr(0, point);
    const size_t wholeDigits = static_cast<size_t>(std::count_if(whole.begin(), whole.end(), [](char c) { return c >= '0' && c <= '9'; }));
    const size_t fracDigits = point == std::string::npos ? 0 : clean.size() - point - 1;
    const auto places = static_cast<size_t>(std::count_if(mask.intSlots.begin(), mask.intSlots.end(),
                                                           [](char c) { return c == '9' || c == '0'; }));
    if (wholeDigits > places || fracDigits > mask.fracSlots.size()) fail(kInvalidNumber);
  }
  auto n = parseNumber(clean);
  if (!n) fail(kInvalidNumber);
  return negative ? neg(*n) : *n;
}

}  // namespace tarvik::server::values

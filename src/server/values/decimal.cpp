#include "server/values/decimal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace tarvik::server::values {
namespace {

// The digits of `d` as an integer whose last digit has the weight 10^low.
std::string alignedDigits(const Decimal& d, int low) {
  const int own = d.exp - static_cast<int>(d.digits.size());
  return d.digits + std::string(static_cast<size_t>(own - low), '0');
}

int lowExponent(const Decimal& d) { return d.exp - static_cast<int>(d.digits.size()); }

// Integer digit strings of equal length or not: a + b.
std::string addDigits(const std::string& a, const std::string& b) {
  std::string out;
  out.reserve(std::max(a.size(), b.size()) + 1);
  int carry = 0;
  for (size_t i = 0; i < a.size() || i < b.size() || carry; ++i) {
    int s = carry;
    if (i < a.size()) s += a[a.size() - 1 - i] - '0';
    if (i < b.size()) s += b[b.size() - 1 - i] - '0';
    out.push_back(static_cast<char>('0' + s % 10));
    carry = s / 10;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

// a - b for integer digit strings with a >= b.
std::string subDigits(const std::string& a, const std::string& b) {
  std::string out(a);
  int borrow = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    int s = (a[a.size() - 1 - i] - '0') - borrow - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
    borrow = s < 0;
    out[a.size() - 1 - i] = static_cast<char>('0' + (s + 10) % 10);
  }
  return out;
}

// Compares integer digit strings (leading zeros allowed).
int compareDigits(const std::string& a, const std::string& b) {
  const size_t za = std::min(a.find_first_not_of('0'), a.size());
  const size_t zb = std::min(b.find_first_not_of('0'), b.size());
  const size_t la = a.size() - za, lb = b.size() - zb;
  if (la != lb) return la < lb ? -1 : 1;
  const int c = a.compare(za, la, b, zb, lb);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

Decimal fromAligned(bool negative, const std::string& digits, int low) {
  Decimal d;
  d.negative = negative;
  d.digits = digits;
  d.exp = static_cast<int>(digits.size()) + low;
  d.trim();
  return d;
}

int compareMagnitude(const Decimal& a, const Decimal& b) {
  if (a.isZero() || b.isZero()) return a.isZero() == b.isZero() ? 0 : (a.isZero() ? -1 : 1);
  if (a.exp != b.exp) return a.exp < b.exp ? -1 : 1;
  const int c = a.digits.compare(b.digits);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

Decimal addSigned(const Decimal& a, const Decimal& b, bool negateB) {
  const bool bNeg = negateB ? !b.negative : b.negative;
  if (b.isZero()) return a;
  if (a.isZero()) {
    Decimal r = b;
    r.negative = bNeg;
    return r;
  }
  const int low = std::min(lowExponent(a), lowExponent(b));
  const std::string x = alignedDigits(a, low), y = alignedDigits(b, low);
  if (a.negative == bNeg) return fromAligned(a.negative, addDigits(x, y), low);
  const int c = compareDigits(x, y);
  if (c == 0) return Decimal();
  return c > 0 ? fromAligned(a.negative, subDigits(x, y), low) : fromAligned(bNeg, subDigits(y, x), low);
}

// Writes v < 10^18 as 18 digits, two at a time from a table, in two
// independent halves.
void put18(char* out, uint64_t v) {
  static constexpr auto kPairs = [] {
    std::array<char, 200> t{};
    for (int i = 0; i < 100; ++i) {
      t[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
      t[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return t;
  }();
  auto put9 = [](char* o, uint32_t x) {
    o[0] = static_cast<char>('0' + x / 100000000);
    x %= 100000000;
    for (int i = 7; i > 0; i -= 2, x /= 100) std::memcpy(o + i, &kPairs[2 * (x % 100)], 2);
  };
  put9(out, static_cast<uint32_t>(v / 1000000000));
  put9(out + 9, static_cast<uint32_t>(v % 1000000000));
}

// x / b, and x % b into r, for x < b x 2^64 (the quotient fits 64 bits):
// one machine division where there is one for it, not two library calls.
uint64_t divideWide(unsigned __int128 x, uint64_t b, uint64_t& r) {
#if defined(__x86_64__)
  uint64_t q;
  __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(static_cast<uint64_t>(x)), "d"(static_cast<uint64_t>(x >> 64)), "r"(b));
  return q;
#else
  const auto q = static_cast<uint64_t>(x / b);
  r = static_cast<uint64_t>(x - static_cast<unsigned __int128>(q) * b);
  return q;
#endif
}

// Long division by a divisor of up to 18 digits, 18 digits a step in
// 128-bit arithmetic (the remainder stays below the divisor).
std::string divideSmall(const std::string& a, uint64_t b, int significant, bool& inexact) {
  constexpr int kStep = 18;
  constexpr uint64_t kStepPow = 1'000'000'000'000'000'000;
  std::string q;
  q.reserve(static_cast<size_t>(significant) + 2 * kStep);
  uint64_t r = 0;
  size_t k = 0;
  int got = 0;
  while ((k < a.size() || r != 0) && got < significant) {
    // the next 18 digits of the dividend, zeros past its end
    uint64_t chunk = 0;
    const size_t stop = std::min(a.size(), k + kStep);
    for (size_t i = k; i < stop; ++i) chunk = chunk * 10 + static_cast<uint64_t>(a[i] - '0');
    for (size_t i = stop; i < k + kStep; ++i) chunk *= 10;
    k += kStep;
    // r < b, so x < b x 10^18 and the quotient has at most 18 digits
    const uint64_t digits = divideWide(static_cast<unsigned __int128>(r) * kStepPow + chunk, b, r);
    const size_t at = q.size();
    q.resize(at + kStep);
    put18(&q[at], digits);
    if (got) {
      got += kStep;
    } else {
      const size_t first = q.find_first_not_of('0', at);
      if (first != std::string::npos) got = static_cast<int>(q.size() - first);
    }
  }
  // digits past the ones asked for are cut off
  const size_t first = q.find_first_not_of('0');
  const size_t keep = first == std::string::npos ? q.size() : std::min(q.size(), first + static_cast<size_t>(significant));
  inexact = r != 0 || q.find_first_not_of('0', keep) != std::string::npos ||
            (k < a.size() && a.find_first_not_of('0', k) != std::string::npos);
  q.resize(keep);
  return q;
}

std::string divideLarge(const std::string& a, const std::string& b, int significant, bool& inexact) {
  std::string q, r;
  int got = 0;
  for (size_t k = 0;; ++k) {
    const bool restZero = r.find_first_not_of('0') == std::string::npos;
    if (k >= a.size() && restZero) break;
    if (got >= significant) {
      inexact = !restZero || a.find_first_not_of('0', k) < a.size();
      break;
    }
    r.push_back(k < a.size() ? a[k] : '0');
    int digit = 0;
    while (compareDigits(r, b) >= 0) {
      r = subDigits(r, std::string(r.size() - b.size(), '0') + b);
      ++digit;
    }
    const size_t nz = r.find_first_not_of('0');
    r = nz == std::string::npos ? std::string() : r.substr(nz);
    q.push_back(static_cast<char>('0' + digit));
    if (got || digit) ++got;
  }
  return q;
}

}  // namespace

Decimal Decimal::ofInt(int64_t v) {
  Decimal dec;
  dec.negative = v < 0;
  const uint64_t mag = dec.negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  if (mag == 0) return Decimal();
  dec.digits = std::to_string(mag);
  dec.exp = static_cast<int>(dec.digits.size());
  dec.trim();
  return dec;
}

Decimal Decimal::ofScaled(__int128 coef, int scale) {
  Decimal dec;
  if (coef == 0) return dec;
  dec.negative = coef < 0;
  unsigned __int128 mag = dec.negative ? 0 - static_cast<unsigned __int128>(coef) : static_cast<unsigned __int128>(coef);
  char buf[48];
  int n = 0;
  // 64-bit steps once the rest fits: 128-bit division is a library call
  while (mag >> 64) {
    buf[n++] = static_cast<char>('0' + static_cast<int>(mag % 10));
    mag /= 10;
  }
  for (auto low = static_cast<uint64_t>(mag); low; low /= 10) buf[n++] = static_cast<char>('0' + low % 10);
  dec.digits.assign(std::make_reverse_iterator(buf + n), std::make_reverse_iterator(buf));
  dec.exp = n - scale;
  dec.trim();
  return dec;
}

void Decimal::trim() {
  size_t lead = 0;
  while (lead < digits.size() && digits[lead] == '0') ++lead;
  if (lead) {
    digits.erase(0, lead);
    exp -= static_cast<int>(lead);
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (digits.empty()) {
    negative = false;
    exp = 0;
  }
}

void Decimal::roundSignificant(int count) {
  if (static_cast<int>(digits.size()) <= count) return;
  round(count - exp);
}

void Decimal::round(int places) {
  const int keep = exp + places;
  if (keep >= static_cast<int>(digits.size())) return;
  if (keep < 0) {
    *this = Decimal();
    return;
  }
  const bool up = digits[static_cast<size_t>(keep)] >= '5';
  digits.resize(static_cast<size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++digits[static_cast<size_t>(i)];
    } else {
      digits.insert(digits.begin(), '1');
      ++exp;
    }
  }
  trim();
}

void Decimal::truncate(int places) {
  const int keep = exp + places;
  if (keep >= static_cast<int>(digits.size())) return;
  if (keep <= 0) {
    *this = Decimal();
    return;
  }
  digits.resize(static_cast<size_t>(keep));
  trim();
}

int compare(const Decimal& a, const Decimal& b) {
  const int sa = a.isZero() ? 0 : (a.negative ? -1 : 1);
  const int sb = b.isZero() ? 0 : (b.negative ? -1 : 1);
  if (sa != sb) return sa < sb ? -1 : 1;
  const int m = compareMagnitude(a, b);
  return sa < 0 ? -m : m;
}

Decimal operator+(const Decimal& a, const Decimal& b) { return addSigned(a, b, false); }
Decimal operator-(const Decimal& a, const Decimal& b) { return addSigned(a, b, true); }

Decimal operator*(const Decimal& a, const Decimal& b) {
  if (a.isZero() || b.isZero()) return Decimal();
  const size_t n = a.digits.size(), m = b.digits.size();
  std::vector<int> acc(n + m, 0);
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;) acc[i + j + 1] += (a.digits[i] - '0') * (b.digits[j] - '0');
  for (size_t k = acc.size(); k-- > 1;) {
    acc[k - 1] += acc[k] / 10;
    acc[k] %= 10;
  }
  Decimal r;
  r.negative = a.negative != b.negative;
  for (int v : acc) r.digits.push_back(static_cast<char>('0' + v));
  r.exp = a.exp + b.exp;
  r.trim();
  return r;
}

Decimal divide(const Decimal& a, const Decimal& b, int significant, bool* inexact) {
  bool cut = false;
  Decimal r;
  if (!a.isZero()) {
    // a/b = (A/B) x 10^(lenB - lenA + ea - eb) for the digit strings A, B;
    // the quotient digits q of A/B make A/B = 0.q x 10^lenA.
    if (b.digits.size() <= 18) {
      uint64_t divisor = 0;
      for (char c : b.digits) divisor = divisor * 10 + static_cast<uint64_t>(c - '0');
      r.digits = divideSmall(a.digits, divisor, significant, cut);
    } else {
      r.digits = divideLarge(a.digits, b.digits, significant, cut);
    }
    r.negative = a.negative != b.negative;
    r.exp = static_cast<int>(b.digits.size()) + a.exp - b.exp;
    r.trim();
  }
  if (inexact) *inexact = cut;
  return r;
}

}  // namespace tarvik::server::values

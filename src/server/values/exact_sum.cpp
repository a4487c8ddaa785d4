#include "server/values/exact_sum.h"

#include <algorithm>
#include <charconv>

#include "server/values/failure.h"

namespace tarvik::server::values {
namespace {

constexpr int kLimbDigits = 18;
constexpr uint64_t kLimbBase = 1'000'000'000'000'000'000;

constexpr auto kPow10 = [] {
  std::array<__int128, 39> t{};
  t[0] = 1;
  for (size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * 10;
  return t;
}();

constexpr auto kPow10u = [] {
  std::array<uint64_t, kLimbDigits + 1> t{};
  t[0] = 1;
  for (size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * 10;
  return t;
}();

uint64_t pow10u(int k) { return kPow10u[static_cast<size_t>(k)]; }

}  // namespace

// Adds the integer `digits` (most significant first) times 10^offset.
void ExactSum::Wide::addDigits(const char* digits, int count, int offset) {
  size_t limb = static_cast<size_t>(offset / kLimbDigits);
  int pos = offset % kLimbDigits;
  uint64_t carry = 0;
  int i = count;
  while (i > 0 || carry) {
    if (limb >= limbs.size()) fail(kNumericOverflow);
    uint64_t part = carry;
    for (; i > 0 && pos < kLimbDigits; ++pos) part += static_cast<uint64_t>(digits[--i] - '0') * pow10u(pos);
    pos = 0;
    // both below 10^18, so one subtraction normalises
    uint64_t v = limbs[limb] + part;
    carry = v >= kLimbBase ? 1 : 0;
    limbs[limb++] = carry ? v - kLimbBase : v;
  }
  used = std::max(used, static_cast<int>(limb));
}

// Multiplies by 10^places.
void ExactSum::Wide::shift(int places) {
  const int whole = places / kLimbDigits, rest = places % kLimbDigits;
  if (rest) {
    uint64_t carry = 0;
    for (int k = 0; k < used; ++k) {
      const unsigned __int128 x = static_cast<unsigned __int128>(limbs[static_cast<size_t>(k)]) * pow10u(rest) + carry;
      limbs[static_cast<size_t>(k)] = static_cast<uint64_t>(x % kLimbBase);
      carry = static_cast<uint64_t>(x / kLimbBase);
    }
    if (carry) {
      if (used >= static_cast<int>(limbs.size())) fail(kNumericOverflow);
      limbs[static_cast<size_t>(used++)] = carry;
    }
  }
  if (whole && used) {
    if (used + whole > static_cast<int>(limbs.size())) fail(kNumericOverflow);
    std::copy_backward(limbs.begin(), limbs.begin() + used, limbs.begin() + used + whole);
    std::fill(limbs.begin(), limbs.begin() + whole, 0);
    used += whole;
  }
}

Decimal ExactSum::Wide::decimal(int low) const {
  Decimal d;
  d.digits.reserve(static_cast<size_t>(used * kLimbDigits));
  for (int k = used; k-- > 0;) {
    char buf[kLimbDigits];
    uint64_t v = limbs[static_cast<size_t>(k)];
    for (int i = kLimbDigits; i-- > 0; v /= 10) buf[i] = static_cast<char>('0' + v % 10);
    d.digits.append(buf, kLimbDigits);
  }
  d.exp = static_cast<int>(d.digits.size()) + low;
  d.trim();
  return d;
}

// coef_ x 10^-scale_ += c x 10^-s, when it fits.
bool ExactSum::addSmall(__int128 c, int s) {
  if (s > scale_) {
    __int128 grown;
    if (s - scale_ > 38 || __builtin_mul_overflow(coef_, kPow10[static_cast<size_t>(s - scale_)], &grown)) return false;
    coef_ = grown;
    scale_ = s;
  }
  __int128 part;
  if (scale_ - s > 38 || __builtin_mul_overflow(c, kPow10[static_cast<size_t>(scale_ - s)], &part)) return false;
  return !__builtin_add_overflow(coef_, part, &coef_);
}

void ExactSum::goWide() {
  wide_ = std::make_unique<Wides>();
  wide_->low = -scale_;
  if (coef_ == 0) return;
  const Decimal d = Decimal::ofScaled(coef_, scale_);
  const int count = static_cast<int>(d.digits.size());
  addWide(d.digits.data(), count, d.exp - count, d.negative);
}

// Adds the integer `digits` x 10^last to one side.
void ExactSum::addWide(const char* digits, int count, int last, bool negative) {
  Wides& w = *wide_;
  if (last < w.low) {
    w.plus.shift(w.low - last);
    w.minus.shift(w.low - last);
    w.low = last;
  }
  (negative ? w.minus : w.plus).addDigits(digits, count, last - w.low);
}

void ExactSum::add(const Number& n, bool remove) {
  count_ += remove ? -1 : 1;
  if (!wide_) {
    if (n.isSmall() && addSmall(remove ? -static_cast<__int128>(n.coefficient()) : n.coefficient(), n.scale())) return;
    goWide();
  }
  if (n.isZero()) return;
  if (n.isSmall()) {
    const int64_t c = n.coefficient();
    const uint64_t mag = c < 0 ? 0 - static_cast<uint64_t>(c) : static_cast<uint64_t>(c);
    char buf[24];
    const int count = static_cast<int>(std::to_chars(buf, buf + sizeof buf, mag).ptr - buf);
    addWide(buf, count, -n.scale(), (c < 0) != remove);
  } else {
    const Decimal& d = n.bigDecimal();
    const int count = static_cast<int>(d.digits.size());
    addWide(d.digits.data(), count, d.exp - count, d.negative != remove);
  }
}

void ExactSum::add(bool negative, const char* digits, int count, int exp, bool remove) {
  count_ += remove ? -1 : 1;
  if (!wide_) goWide();
  addWide(digits, count, exp - count, negative != remove);
}

Number ExactSum::total() const {
  if (!wide_) return Number::ofScaled(coef_, scale_);
  return Number::of(wide_->plus.decimal(wide_->low) - wide_->minus.decimal(wide_->low));
}

}  // namespace tarvik::server::values

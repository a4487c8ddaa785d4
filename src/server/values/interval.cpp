// Interval values: literals, the storage form, arithmetic with dates and
// timestamps, NUMTODSINTERVAL, NUMTOYMINTERVAL, TO_DSINTERVAL,
// TO_YMINTERVAL and EXTRACT of their fields.

#include "server/values/interval.h"

#include <cctype>
#include <vector>

#include "server/values/datetime.h"
#include "server/values/functions.h"
#include "server/values/number.h"

namespace tarvik::server::values {

namespace {

constexpr int64_t kNanos = 1000000000;

[[noreturn]] void invalid() { fail("ORA-01867: the interval is invalid"); }

int digitsOf(int64_t v) {
  int n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

struct UnitSpec {
  std::string leading, trailing;
  int lead = 2, frac = -1;
};

// "DAY(3) TO SECOND(2)": the fields and their precisions.
UnitSpec readUnit(const std::string& unit) {
  UnitSpec u;
  size_t i = 0;
  bool afterTo = false;
  while (i < unit.size()) {
    while (i < unit.size() && unit[i] == ' ') ++i;
    size_t b = i;
    while (i < unit.size() && std::isalpha(static_cast<unsigned char>(unit[i]))) ++i;
    std::string word = unit.substr(b, i - b);
    std::vector<int> precisions;
    if (i < unit.size() && unit[i] == '(') {
      ++i;
      while (i < unit.size() && unit[i] != ')') {
        size_t nb = i;
        while (i < unit.size() && std::isdigit(static_cast<unsigned char>(unit[i]))) ++i;
        if (i > nb) precisions.push_back(std::stoi(unit.substr(nb, i - nb)));
        if (i < unit.size() && unit[i] != ')') ++i;
      }
      ++i;
    }
    if (word == "TO") {
      afterTo = true;
      continue;
    }
    if (word.empty()) break;
    if (!afterTo) {
      u.leading = word;
      if (!precisions.empty()) u.lead = precisions[0];
      if (word == "SECOND" && precisions.size() > 1) u.frac = precisions[1];
    } else {
      u.trailing = word;
      if (word == "SECOND" && !precisions.empty()) u.frac = precisions[0];
    }
  }
  if (u.trailing.empty()) u.trailing = u.leading;
  return u;
}

int fieldIndex(const std::string& f) {
  static const char* const kFields[] = {"DAY", "HOUR", "MINUTE", "SECOND"};
  for (int k = 0; k < 4; ++k)
    if (f == kFields[k]) return k;
  return -1;
}

// Digits at `i`; nullopt when none.
std::optional<int64_t> readDigits(std::string_view t, size_t& i, int* count = nullptr) {
  size_t b = i;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
  if (i == b || i - b > 18) return std::nullopt;
  if (count) *count = static_cast<int>(i - b);
  return std::stoll(std::string(t.substr(b, i - b)));
}

int64_t fractionNanos(std::string_view t, size_t& i) {
  int64_t nanos = 0;
  int n = 0;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
    if (n < 9) nanos = nanos * 10 + (t[i] - '0');
    ++n;
    ++i;
  }
  for (; n < 9; ++n) nanos *= 10;
  return nanos;
}

std::string_view trimmed(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

}  // namespace

Interval intervalLiteral(std::string_view text, const std::string& unit, int& lead, int& frac) {
  UnitSpec u = readUnit(unit);
  std::string_view t = trimmed(text);
  Interval v;
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) v.negative = t[i++] == '-';
  int leadDigits = 0;
  if (u.leading == "YEAR" || u.leading == "MONTH") {
    v.yearMonth = true;
    auto first = readDigits(t, i, &leadDigits);
    if (!first) invalid();
    int64_t months = u.leading == "YEAR" ? *first * 12 : *first;
    if (u.leading == "YEAR" && u.trailing == "MONTH") {
      if (i >= t.size() || t[i] != '-') invalid();
      ++i;
      auto m = readDigits(t, i);
      if (!m) invalid();
      if (*m > 11) fail("ORA-01843: not a valid month");
      months += *m;
    } else if (u.trailing != u.leading) {
      invalid();
    }
    if (i != t.size()) invalid();
    if (leadDigits > u.lead) fail("ORA-01873: the leading precision of the interval is too small");
    v.months = months;
    lead = u.lead;
    frac = 0;
    return v;
  }
  const int from = fieldIndex(u.leading), to = fieldIndex(u.trailing);
  if (from < 0 || to < from) invalid();
  static const int64_t kSeconds[] = {86400, 3600, 60, 1};
  static const int64_t kLimit[] = {0, 24, 60, 60};
  static const char* const kErrors[] = {"", "ORA-01850: hour must be between 0 and 23",
                                        "ORA-01851: minutes must be between 0 and 59",
                                        "ORA-01852: seconds must be between 0 and 59"};
  for (int f = from; f <= to; ++f) {
    if (f > from) {
      char sep = f == 1 ? ' ' : ':';
      if (i >= t.size() || t[i] != sep) invalid();
      ++i;
    }
    int count = 0;
    auto n = readDigits(t, i, &count);
    if (!n) invalid();
    if (f == from) leadDigits = count;
    else if (*n >= kLimit[f]) fail(kErrors[f]);
    v.seconds += *n * kSeconds[f];
    if (f == 3 && i < t.size() && t[i] == '.') {
      ++i;
      v.nanos = fractionNanos(t, i);
    }
  }
  if (i != t.size()) invalid();
  if (leadDigits > u.lead) fail("ORA-01873: the leading precision of the interval is too small");
  lead = from == 0 ? u.lead : std::max(2, digitsOf(v.seconds / 86400));
  frac = u.frac >= 0 ? u.frac : (to == 3 ? 6 : 0);
  return v;
}

std::optional<Interval> parseInterval(std::string_view text) {
  std::string_view t = trimmed(text);
  Interval v;
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) v.negative = t[i++] == '-';
  auto first = readDigits(t, i);
  if (!first) return std::nullopt;
  if (i < t.size() && t[i] == '-') {
    ++i;
    auto m = readDigits(t, i);
    if (!m || i != t.size() || *m > 11) return std::nullopt;
    v.yearMonth = true;
    v.months = *first * 12 + *m;
    return v;
  }
  if (i >= t.size() || t[i] != ' ') return std::nullopt;
  ++i;
  int64_t parts[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    if (k && (i >= t.size() || t[i++] != ':')) return std::nullopt;
    auto n = readDigits(t, i);
    if (!n) return std::nullopt;
    parts[k] = *n;
  }
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
  if (i < t.size() && t[i] == '.') {
    ++i;
    v.nanos = fractionNanos(t, i);
  }
  if (i != t.size()) return std::nullopt;
  v.seconds = *first * 86400 + parts[0] * 3600 + parts[1] * 60 + parts[2];
  return v;
}

std::string formatInterval(const Interval& v, int lead, int frac) {
  auto padded = [](int64_t n, int width) {
    std::string s = std::to_string(n);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width - static_cast<int>(s.size())), '0');
    return s;
  };
  if (v.yearMonth) {
    const int64_t years = v.months / 12;
    if (digitsOf(years) > std::max(lead, 1)) fail("ORA-01873: the leading precision of the interval is too small");
    const bool neg = v.negative && v.months != 0;
    return std::string(neg ? "-" : "+") + padded(years, lead) + "-" + padded(v.months % 12, 2);
  }
  // the fraction rounded to its digits, carrying into the seconds
  int64_t unit = 1;
  for (int k = frac; k < 9; ++k) unit *= 10;
  int64_t seconds = v.seconds, units = (v.nanos + unit / 2) / unit;
  const int64_t perSecond = kNanos / unit;
  if (units >= perSecond) {
    ++seconds;
    units -= perSecond;
  }
  const int64_t days = seconds / 86400, rest = seconds % 86400;
  if (digitsOf(days) > std::max(lead, 1)) fail("ORA-01873: the leading precision of the interval is too small");
  const bool neg = v.negative && (seconds != 0 || units != 0);
  std::string s = std::string(neg ? "-" : "+") + padded(days, lead) + " " + padded(rest / 3600, 2) + ":" +
                  padded(rest / 60 % 60, 2) + ":" + padded(rest % 60, 2);
  if (frac > 0) s += "." + padded(units, frac);
  return s;
}

namespace {

Interval intervalArg(Args& a, int k) {
  auto t = a.text(k);
  auto v = t ? parseInterval(*t) : std::nullopt;
  if (!v) invalid();
  return *v;
}

// Signed totals: months, or nanoseconds as 128 bits.
__int128 signedTotal(const Interval& v) {
  __int128 t = v.yearMonth ? static_cast<__int128>(v.months)
                           : static_cast<__int128>(v.seconds) * kNanos + v.nanos;
  return v.negative ? -t : t;
}

Interval fromTotal(bool yearMonth, __int128 t) {
  Interval v;
  v.yearMonth = yearMonth;
  v.negative = t < 0;
  if (t < 0) t = -t;
  if (yearMonth) {
    v.months = static_cast<int64_t>(t);
  } else {
    v.seconds = static_cast<int64_t>(t / kNanos);
    v.nanos = static_cast<int64_t>(t % kNanos);
  }
  return v;
}

// ORA_DT_INTERVAL(datetime, interval, sign): a DATE or TIMESTAMP moved by
// the interval; a day past the month's end is ORA-01839.
void dateTimeInterval(Args& a) {
  a.requireCount(3, 3);
  if (a.isNull(0) || a.isNull(1)) return a.resultNull();
  auto dt = parseStored(*a.text(0));
  if (!dt) fail("ORA-01861: literal does not match format string");
  Interval v = intervalArg(a, 1);
  if (a.integer(2).value_or(1) < 0) v.negative = !v.negative;
  DateTime out = *dt;
  if (v.yearMonth) {
    const int64_t months = v.negative ? -v.months : v.months;
    const int64_t total = static_cast<int64_t>(dt->year) * 12 + (dt->month - 1) + months;
    const int64_t y = total >= 0 ? total / 12 : (total - 11) / 12;
    out.year = static_cast<int>(y);
    out.month = static_cast<int>(total - y * 12 + 1);
    checkYear(out.year);
    if (out.day > daysInMonth(out.year, out.month)) fail("ORA-01839: date not valid for month specified");
  } else {
    __int128 nanos = static_cast<__int128>(dt->epochSeconds()) * kNanos + dt->nanos + signedTotal(v);
    __int128 secs = nanos / kNanos, rest = nanos % kNanos;
    if (rest < 0) {
      rest += kNanos;
      --secs;
    }
    out.setEpochSeconds(static_cast<int64_t>(secs));
    out.nanos = dt->kind == DateKind::Date ? 0 : static_cast<int>(rest);
    checkYear(out.year);
  }
  a.resultText(toStored(out));
}

// ORA_INTERVAL_ARITH(op, a, b, lead, frac): + and - of two intervals of a
// kind, * and / by a number.
void intervalArith(Args& a) {
  a.requireCount(5, 5);
  if (a.isNull(1) || a.isNull(2)) return a.resultNull();
  const std::string op = a.text(0).value_or("+");
  Interval x = intervalArg(a, 1);
  const int lead = static_cast<int>(a.integer(3).value_or(9)), frac = static_cast<int>(a.integer(4).value_or(9));
  __int128 t = signedTotal(x);
  if (op == "+" || op == "-") {
    Interval y = intervalArg(a, 2);
    if (y.yearMonth != x.yearMonth) fail("ORA-00932: inconsistent datatypes: expected INTERVAL got INTERVAL");
    t = op == "+" ? t + signedTotal(y) : t - signedTotal(y);
  } else {
    const Number n = *a.number(2);
    if (op == "/" && n.isZero()) fail("ORA-01476: divisor is equal to zero");
    Decimal d = Decimal::ofScaled(t, 0);
    Decimal r = op == "*" ? d * n.decimal() : divide(d, n.decimal(), 40);
    r.truncate(0);
    t = Number::of(r).truncatedInt();
  }
  a.resultText(formatInterval(fromTotal(x.yearMonth, t), lead, frac));
}

// NUMTODSINTERVAL(n, 'DAY'|'HOUR'|'MINUTE'|'SECOND'), NUMTOYMINTERVAL(n, 'YEAR'|'MONTH').
template <bool YearMonth>
void numToInterval(Args& a) {
  a.requireCount(2, 2);
  const auto n = a.number(0);
  const auto unitText = a.text(1);
  if (!n || !unitText) return a.resultNull();
  std::string unit;
  for (char c : trimmed(*unitText)) unit += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  int64_t per = 0;
  if (YearMonth) per = unit == "YEAR" ? 12 : unit == "MONTH" ? 1 : 0;
  else per = unit == "DAY" ? 86400 : unit == "HOUR" ? 3600 : unit == "MINUTE" ? 60 : unit == "SECOND" ? 1 : 0;
  if (!per) fail("ORA-01760: illegal argument for function");
  Decimal total = (*n).decimal() * Decimal::ofInt(per);
  if (!YearMonth) total = total * Decimal::ofInt(kNanos);
  total.round(0);
  const __int128 t = Number::of(total).truncatedInt();
  a.resultText(formatInterval(fromTotal(YearMonth, t), 9, YearMonth ? 0 : 9));
}

// TO_DSINTERVAL('D HH:MI:SS[.F]'), TO_YMINTERVAL('Y-M').
template <bool YearMonth>
void toInterval(Args& a) {
  a.requireCount(1, 1);
  auto t = a.text(0);
  if (!t) return a.resultNull();
  auto v = parseInterval(*t);
  if (!v || v->yearMonth != YearMonth) invalid();
  a.resultText(formatInterval(*v, 9, YearMonth ? 0 : 9));
}

// ORA_INTERVAL_EXTRACT(field, interval): the field's signed value.
void intervalExtract(Args& a) {
  a.requireCount(2, 2);
  if (a.isNull(1)) return a.resultNull();
  const std::string field = a.text(0).value_or("");
  Interval v = intervalArg(a, 1);
  const int sign = v.negative ? -1 : 1;
  if (v.yearMonth) return a.result(Number::ofInt(sign * (field == "YEAR" ? v.months / 12 : v.months % 12)));
  const int64_t s = v.seconds;
  if (field == "SECOND") return a.result(Number::ofScaled(sign * (static_cast<__int128>(s % 60) * kNanos + v.nanos), 9));
  const int64_t f = field == "DAY" ? s / 86400 : field == "HOUR" ? s / 3600 % 24 : s / 60 % 60;
  a.result(Number::ofInt(sign * f));
}

// ORA_INTERVAL_KEY(interval): a number that orders intervals of a kind.
void intervalKey(Args& a) {
  a.requireCount(1, 1);
  if (a.isNull(0)) return a.resultNull();
  a.result(Number::ofScaled(signedTotal(intervalArg(a, 0)), 0));
}

// ORA_INTERVAL_CAST(interval, lead, frac): in a column's precisions.
void intervalCast(Args& a) {
  a.requireCount(3, 3);
  if (a.isNull(0)) return a.resultNull();
  a.resultText(formatInterval(intervalArg(a, 0), static_cast<int>(a.integer(1).value_or(2)),
                              static_cast<int>(a.integer(2).value_or(6))));
}

}  // namespace

void registerIntervalFunctions(Registrar& r) {
  r.add("ORA_DT_INTERVAL", entry<dateTimeInterval>);
  r.add("ORA_INTERVAL_ARITH", entry<intervalArith>);
  r.add("ORA_NUMTODSINTERVAL", entry<numToInterval<false>>);
  r.add("ORA_NUMTOYMINTERVAL", entry<numToInterval<true>>);
  r.add("ORA_TO_DSINTERVAL", entry<toInterval<false>>);
  r.add("ORA_TO_YMINTERVAL", entry<toInterval<true>>);
  r.add("ORA_INTERVAL_EXTRACT", entry<intervalExtract>);
  r.add("ORA_INTERVAL_KEY", entry<intervalKey>);
  r.add("ORA_INTERVAL_CAST", entry<intervalCast>);
}

}  // namespace tarvik::server::values

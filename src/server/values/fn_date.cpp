// Date and timestamp functions: conversions, arithmetic in days, months.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "server/session/current.h"
#include "server/values/date_format.h"
#include "server/values/functions.h"
#include "server/values/number_format.h"
#include "server/values/oracle_functions.h"
#include "server/values/utf8.h"

namespace tarvik::server::values {
namespace {

// A DATE/TIMESTAMP argument: the storage form, or text in the session's
// NLS_DATE_FORMAT as Oracle converts it implicitly.
std::optional<DateTime> dateArg(Args& a, int k) {
  if (a.isNull(k)) return std::nullopt;
  if (a.isNumeric(k)) fail("ORA-00932: inconsistent datatypes: expected DATE got NUMBER");
  const std::string text = textOf(a.raw(k));
  if (auto dt = parseStored(text)) return dt;
  return parseDateTime(text, nlsDateFormat(), DateKind::Date);
}

DateTime asDate(DateTime dt) {
  dt.kind = DateKind::Date;
  dt.nanos = 0;
  dt.tzMinutes = 0;
  return dt;
}

void resultDate(Args& a, const DateTime& dt) {
  checkYear(dt.year);
  a.resultText(toStoredAs(dt, DateKind::Date));
}

std::string defaultMask(DateKind kind) {
  const SessionContext* ctx = currentSessionContext();
  if (kind == DateKind::Timestamp && !ctx->nlsTimestampFormat.empty()) return ctx->nlsTimestampFormat;
  if (kind == DateKind::TimestampTz && !ctx->nlsTimestampTzFormat.empty()) return ctx->nlsTimestampTzFormat;
  return nlsDateFormat();
}

// The mask of argument 1, else the session's for the kind; none when the
// mask given is NULL. A text argument is read in place (`scratch` holds
// any other), as the function runs for every row.
std::optional<std::string_view> maskArg(Args& a, DateKind kind, std::string& scratch) {
  if (a.size() < 2) {
    scratch = defaultMask(kind);
    return std::string_view(scratch);
  }
  return a.textView(1, scratch);
}

// ORA_DATE_TO_CHAR(d [, mask]) and ORA_TS_TO_CHAR(ts [, mask]); a
// timestamp stored without its fraction still formats as a timestamp.
template <bool Timestamp>
void dateToChar(Args& a) {
  a.requireCount(1, 3);
  if (a.isNull(0)) return a.resultNull();
  if (a.isNumeric(0)) {
    const auto mask = a.size() >= 2 ? a.text(1) : std::nullopt;
    if (a.size() >= 2 && !mask) return a.resultNull();
    const Number n = *a.number(0);
    return a.resultText(mask ? formatNumber(n, *mask) : toTm9(n));
  }
  auto dt = dateArg(a, 0);
  if (Timestamp && dt->kind == DateKind::Date) dt->kind = DateKind::Timestamp;
  std::string scratch;
  const auto mask = maskArg(a, dt->kind, scratch);
  if (!mask) return a.resultNull();
  a.resultText(formatDateTime(*dt, *mask));
}

template <DateKind Kind>
void toDateTime(Args& a) {
  a.requireCount(1, 3);
  if (a.isNull(0)) return a.resultNull();
  std::string maskScratch, textScratch;
  const auto mask = maskArg(a, Kind, maskScratch);
  if (!mask) return a.resultNull();
  const std::string_view text = a.textView(0, textScratch).value_or(std::string_view());
  // A value already in storage form passes through (TO_DATE of a DATE).
  if (a.size() == 1) {
    if (auto dt = parseStored(text)) return a.resultText(toStoredAs(*dt, Kind));
  }
  a.resultText(toStored(parseDateTime(text, *mask, Kind)));
}

// ORA_DATE_ADD(date, days) or (days, date): DATE + fractional days.
void dateAdd(Args& a) {
  a.requireCount(2, 2);
  const int d = a.isNumeric(0) ? 1 : 0;
  const auto dt = dateArg(a, d);
  const auto days = a.number(1 - d);
  if (!dt || !days) return a.resultNull();
  // Oracle's dates span fewer than 5.4 million days.
  if (std::fabs(days->toDouble()) > 6e6) checkYear(days->isNegative() ? -10000 : 10000);
  DateTime out = asDate(*dt);
  Decimal seconds = mul(*days, Number::ofInt(86400)).decimal();
  seconds.round(0);
  out.setEpochSeconds(dt->epochSeconds() + Number::of(seconds).truncatedInt());
  resultDate(a, out);
}

// Nanoseconds since the epoch, at UTC for a value with a time zone.
__int128 exactNanos(const DateTime& dt) {
  const int64_t seconds = dt.epochSeconds() - (dt.kind == DateKind::TimestampTz ? dt.tzMinutes * 60 : 0);
  return static_cast<__int128>(seconds) * 1000000000 + dt.nanos;
}

// ORA_DATE_DIFF(d1, d2): d1 - d2 in days.
void dateDiff(Args& a) {
  a.requireCount(2, 2);
  const auto x = dateArg(a, 0), y = dateArg(a, 1);
  if (!x || !y) return a.resultNull();
  a.result(div(Number::ofScaled(exactNanos(*x) - exactNanos(*y), 9), Number::ofInt(86400)));
}

DateTime addMonths(DateTime dt, int64_t months) {
  const int64_t total = static_cast<int64_t>(dt.year) * 12 + (dt.month - 1) + months;
  const bool lastDay = dt.day == daysInMonth(dt.year, dt.month);
  const int64_t y = total >= 0 ? total / 12 : (total - 11) / 12;
  checkYear(static_cast<int>(std::clamp<int64_t>(y, -100000, 100000)));
  dt.year = static_cast<int>(y);
  dt.month = static_cast<int>(total - y * 12) + 1;
  const int last = daysInMonth(dt.year, dt.month);
  if (lastDay || dt.day > last) dt.day = last;
  return dt;
}

void addMonthsFn(Args& a) {
  a.requireCount(2, 2);
  const auto dt = dateArg(a, 0);
  const auto n = a.integer(1);
  if (!dt || !n) return a.resultNull();
  resultDate(a, addMonths(asDate(*dt), std::clamp<int64_t>(*n, -200000, 200000)));
}

void monthsBetween(Args& a) {
  a.requireCount(2, 2);
  const auto x = dateArg(a, 0), y = dateArg(a, 1);
  if (!x || !y) return a.resultNull();
  const int64_t months = (static_cast<int64_t>(x->year) - y->year) * 12 + (x->month - y->month);
  const bool xLast = x->day == daysInMonth(x->year, x->month), yLast = y->day == daysInMonth(y->year, y->month);
  if (x->day == y->day || (xLast && yLast)) return a.resultInt(months);
  // the rest in 31-day months, exactly
  const int64_t seconds = (x->day - y->day) * int64_t{86400} + (x->secondOfDay() - y->secondOfDay());
  a.result(add(Number::ofInt(months), div(Number::ofInt(seconds), Number::ofInt(86400 * 31))));
}

void lastDay(Args& a) {
  a.requireCount(1, 1);
  const auto dt = dateArg(a, 0);
  if (!dt) return a.resultNull();
  DateTime out = asDate(*dt);
  out.day = daysInMonth(out.year, out.month);
  resultDate(a, out);
}

void nextDay(Args& a) {
  a.requireCount(2, 2);
  const auto dt = dateArg(a, 0);
  const auto day = a.text(1);
  if (!dt || !day) return a.resultNull();
  const int target = weekdayFromName(*day);
  if (target < 0) fail("ORA-01846: not a valid day of the week");
  DateTime out = asDate(*dt);
  const int ahead = (target - out.weekday() + 7) % 7;
  out.setDayNumber(out.dayNumber() + (ahead == 0 ? 7 : ahead));
  resultDate(a, out);
}

// ROUND and TRUNC of a date to the unit a mask names.
DateTime cutDate(const DateTime& in, const std::string& maskIn, bool round) {
  std::string mask;
  for (char c : maskIn) mask += asciiUpper(c);
  DateTime dt = asDate(in);
  const int64_t secs = dt.epochSeconds();
  auto atDay = [](int64_t day) {
    DateTime d;
    d.setDayNumber(day);
    return d;
  };
  // Start of a unit of `length` days beginning at `start`; ROUND moves on
  // past its half.
  auto period = [&](int64_t start, int64_t length) {
    const int64_t into = secs - start * 86400;
    return atDay(round && into * 2 >= length * 86400 ? start + length : start);
  };
  if (mask == "CC" || mask == "SCC") {
    const int y = dt.year > 0 ? (dt.year - 1) / 100 * 100 + 1 : dt.year;
    const int start = round && dt.year > 0 && (dt.year - 1) % 100 >= 50 ? y + 100 : y;
    DateTime d;
    d.year = start;
    return d;
  }
  if (mask == "SYYYY" || mask == "YYYY" || mask == "YEAR" || mask == "SYEAR" || mask == "YYY" || mask == "YY" || mask == "Y") {
    DateTime d;
    d.year = round && dt.month >= 7 ? dt.year + 1 : dt.year;
    return d;
  }
  if (mask == "IYYY" || mask == "IYY" || mask == "IY" || mask == "I") {
    auto isoStart = [](int year) {
      const int64_t jan4 = daysFromCivil(year, 1, 4);
      DateTime d;
      d.setDayNumber(jan4);
      return jan4 - (d.weekday() + 6) % 7;
    };
    int64_t start = isoStart(dt.year + 1);
    if (dt.dayNumber() < start) start = isoStart(dt.year);
    if (dt.dayNumber() < start) start = isoStart(dt.year - 1);
    DateTime startDay = atDay(start + 3);  // the Thursday of week 1 names the ISO year
    return period(start, isoStart(startDay.year + 1) - start);
  }
  if (mask == "Q") {
    DateTime d;
    d.year = dt.year;
    d.month = (dt.month - 1) / 3 * 3 + 1;
    const int inQuarter = dt.month - d.month;
    if (round && (inQuarter == 2 || (inQuarter == 1 && dt.day >= 16))) d = addMonths(d, 3);
    return d;
  }
  if (mask == "MONTH" || mask == "MON" || mask == "MM" || mask == "RM") {
    DateTime d;
    d.year = dt.year;
    d.month = dt.month;
    if (round && dt.day >= 16) d = addMonths(d, 1);
    return d;
  }
  if (mask == "WW") return period(dt.dayNumber() - (dt.dayOfYear() - 1) % 7, 7);
  if (mask == "IW") return period(dt.dayNumber() - (dt.weekday() + 6) % 7, 7);
  if (mask == "W") return period(dt.dayNumber() - (dt.day - 1) % 7, 7);
  if (mask == "DDD" || mask == "DD" || mask == "J") return period(dt.dayNumber(), 1);
  if (mask == "DAY" || mask == "DY" || mask == "D") return period(dt.dayNumber() - dt.weekday(), 7);
  if (mask == "HH" || mask == "HH12" || mask == "HH24") {
    DateTime d = dt;
    d.setEpochSeconds(secs - secs % 3600 + (round && secs % 3600 >= 1800 ? 3600 : 0));
    return d;
  }
  if (mask == "MI") {
    DateTime d = dt;
    d.setEpochSeconds(secs - secs % 60 + (round && secs % 60 >= 30 ? 60 : 0));
    return d;
  }
  fail("ORA-01899: bad precision specifier");
}

template <bool Round>
void roundOrTruncDate(Args& a) {
  a.requireCount(1, 2);
  const auto dt = dateArg(a, 0);
  std::optional<std::string> mask = std::string("DD");
  if (a.size() == 2) mask = a.text(1);
  if (!dt || !mask) return a.resultNull();
  resultDate(a, cutDate(*dt, *mask, Round));
}

void sysdate(Args& a) {
  a.requireCount(0, 0);
  a.resultText(toStoredAs(localNow(), DateKind::Date));
}

void systimestamp(Args& a) {
  a.requireCount(0, 0);
  a.resultText(toStoredAs(localNow(), DateKind::TimestampTz));
}

// ORA_INTERVAL_TO_CHAR(days [, day digits = 3 [, fraction digits = 0]]):
// INTERVAL DAY TO SECOND as Oracle prints it, '+000 04:00:00'.
void intervalToChar(Args& a) {
  a.requireCount(1, 3);
  const auto days = a.number(0);
  std::optional<int64_t> dayDigits = int64_t{3}, fracDigits = int64_t{0};
  if (a.size() >= 2) dayDigits = a.integer(1);
  if (a.size() >= 3) fracDigits = a.integer(2);
  if (!days || !dayDigits || !fracDigits) return a.resultNull();
  const int fd = static_cast<int>(std::clamp<int64_t>(*fracDigits, 0, 9));
  const double scale = std::pow(10.0, fd);
  const double total = std::fabs(days->toDouble()) * 86400.0;
  if (total / 86400.0 >= 1e9) fail("ORA-01873: the leading precision of the interval is too small");
  const auto units = static_cast<int64_t>(std::llround(total * scale));
  const int64_t perSecond = static_cast<int64_t>(scale);
  const int64_t wholeSecs = units / perSecond, frac = units % perSecond;
  const int64_t d = wholeSecs / 86400, rest = wholeSecs % 86400;
  std::string dayText = std::to_string(d);
  const auto width = static_cast<size_t>(std::clamp<int64_t>(*dayDigits, 0, 9));
  if (dayText.size() > std::max<size_t>(width, 1)) fail("ORA-01873: the leading precision of the interval is too small");
  if (dayText.size() < width) dayText.insert(0, width - dayText.size(), '0');
  char buf[64];
  std::snprintf(buf, sizeof buf, "%c%s %02d:%02d:%02d", days->isNegative() ? '-' : '+', dayText.c_str(),
                static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
  std::string out = buf;
  if (fd > 0) {
    std::string f = std::to_string(frac);
    f.insert(0, static_cast<size_t>(fd) - f.size(), '0');
    out += "." + f;
  }
  a.resultText(out);
}

}  // namespace

void registerDateFunctions(Registrar& r) {
  r.add("ORA_DATE_TO_CHAR", entry<dateToChar<false>>, false);
  r.add("ORA_TS_TO_CHAR", entry<dateToChar<true>>, false);
  r.add("ORA_TO_DATE", entry<toDateTime<DateKind::Date>>, false);
  r.add("ORA_TO_TIMESTAMP", entry<toDateTime<DateKind::Timestamp>>, false);
  r.add("ORA_TO_TIMESTAMP_TZ", entry<toDateTime<DateKind::TimestampTz>>, false);
  r.add("ORA_DATE_ADD", entry<dateAdd>, false);
  r.add("ORA_DATE_DIFF", entry<dateDiff>, false);
  r.add("ADD_MONTHS", entry<addMonthsFn>, false);
  r.add("MONTHS_BETWEEN", entry<monthsBetween>, false);
  r.add("LAST_DAY", entry<lastDay>, false);
  r.add("NEXT_DAY", entry<nextDay>, false);
  r.add("ROUND_DATE", entry<roundOrTruncDate<true>>, false);
  r.add("TRUNC_DATE", entry<roundOrTruncDate<false>>, false);
  // Registered as deterministic on purpose: SQLite then evaluates the call
  // once per statement run, so every row of a statement sees one SYSDATE,
  // as in Oracle.
  r.add("SYSDATE", entry<sysdate>);
  r.add("SYSTIMESTAMP", entry<systimestamp>);
  r.add("ORA_INTERVAL_TO_CHAR", entry<intervalToChar>);
}

}  // namespace tarvik::server::values

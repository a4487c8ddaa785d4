#include "server/values/datetime.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "server/engine/server_clock.h"
#include "server/values/failure.h"

namespace tarvik::server::values {

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

// Howard Hinnant's civil calendar algorithms.
int64_t daysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

int64_t DateTime::dayNumber() const { return daysFromCivil(year, month, day); }

int DateTime::weekday() const {
  const int64_t w = (dayNumber() + 4) % 7;
  return static_cast<int>(w < 0 ? w + 7 : w);
}

int DateTime::dayOfYear() const { return static_cast<int>(dayNumber() - daysFromCivil(year, 1, 1)) + 1; }

void DateTime::setDayNumber(int64_t days) { civilFromDays(days, year, month, day); }

void DateTime::setEpochSeconds(int64_t secs) {
  int64_t days = secs / 86400, rest = secs % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  setDayNumber(days);
  hour = static_cast<int>(rest / 3600);
  minute = static_cast<int>(rest / 60 % 60);
  second = static_cast<int>(rest % 60);
}

void checkYear(int year) {
  if (year < -4712 || year > 9999 || year == 0) fail("ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
}

namespace {

bool readInt(std::string_view s, size_t& i, size_t digits, int& out) {
  if (i + digits > s.size()) return false;
  int v = 0;
  for (size_t k = 0; k < digits; ++k) {
    const char c = s[i + k];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  i += digits;
  return true;
}

bool expect(std::string_view s, size_t& i, char c) {
  if (i < s.size() && s[i] == c) {
    ++i;
    return true;
  }
  return false;
}

}  // namespace

std::optional<DateTime> parseStored(std::string_view s) {
  DateTime dt;
  size_t i = 0;
  const bool bc = expect(s, i, '-');
  if (!readInt(s, i, 4, dt.year) || !expect(s, i, '-') || !readInt(s, i, 2, dt.month) || !expect(s, i, '-') ||
      !readInt(s, i, 2, dt.day))
    return std::nullopt;
  if (bc) dt.year = -dt.year;
  if (i < s.size()) {
    if (!(expect(s, i, ' ') || expect(s, i, 'T')) || !readInt(s, i, 2, dt.hour) || !expect(s, i, ':') ||
        !readInt(s, i, 2, dt.minute) || !expect(s, i, ':') || !readInt(s, i, 2, dt.second))
      return std::nullopt;
  }
  if (expect(s, i, '.')) {
    dt.kind = DateKind::Timestamp;
    int scale = 100000000, digits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits) {
      dt.nanos += (s[i] - '0') * scale;
      scale /= 10;
      if (digits >= 9) return std::nullopt;
    }
  }
  if (i < s.size()) {
    int h = 0, m = 0;
    if (!expect(s, i, ' ') || i >= s.size() || (s[i] != '+' && s[i] != '-')) return std::nullopt;
    const bool negative = s[i++] == '-';
    if (!readInt(s, i, 2, h) || !expect(s, i, ':') || !readInt(s, i, 2, m)) return std::nullopt;
    dt.tzMinutes = (negative ? -1 : 1) * (h * 60 + m);
    dt.kind = DateKind::TimestampTz;
  }
  if (i != s.size()) return std::nullopt;
  if (dt.month < 1 || dt.month > 12 || dt.day < 1 || dt.day > daysInMonth(dt.year, dt.month) || dt.hour > 23 ||
      dt.minute > 59 || dt.second > 59 || dt.year == 0)
    return std::nullopt;
  return dt;
}

namespace {

// `n` (0 <= n < 10^width) as `width` digits at `p`.
char* fixedDigits(char* p, int n, int width) {
  for (int k = width - 1; k >= 0; --k, n /= 10) p[k] = static_cast<char>('0' + n % 10);
  return p + width;
}

}  // namespace

std::string toStoredAs(const DateTime& dt, DateKind kind) {
  // a DATE of the usual years, written for every date a row query makes:
  // digits in place of snprintf
  if (kind == DateKind::Date && dt.year >= 0 && dt.year <= 9999 && dt.month >= 0 && dt.month <= 99 && dt.day >= 0 &&
      dt.day <= 99 && dt.hour >= 0 && dt.hour <= 99 && dt.minute >= 0 && dt.minute <= 99 && dt.second >= 0 &&
      dt.second <= 99) {
    std::string out(19, ' ');
    char* p = fixedDigits(out.data(), dt.year, 4);
    *p++ = '-';
    p = fixedDigits(p, dt.month, 2);
    *p++ = '-';
    p = fixedDigits(p, dt.day, 2);
    ++p;
    p = fixedDigits(p, dt.hour, 2);
    *p++ = ':';
    p = fixedDigits(p, dt.minute, 2);
    *p++ = ':';
    fixedDigits(p, dt.second, 2);
    return out;
  }
  char buf[64];
  const int y = dt.year < 0 ? -dt.year : dt.year;
  int n = std::snprintf(buf, sizeof buf, "%s%04d-%02d-%02d %02d:%02d:%02d", dt.year < 0 ? "-" : "", y, dt.month, dt.day,
                        dt.hour, dt.minute, dt.second);
  if (kind != DateKind::Date) n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), ".%06d", dt.nanos / 1000);
  if (kind == DateKind::TimestampTz) {
    const int off = dt.tzMinutes < 0 ? -dt.tzMinutes : dt.tzMinutes;
    std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), " %c%02d:%02d", dt.tzMinutes < 0 ? '-' : '+', off / 60, off % 60);
  }
  return buf;
}

std::string toStored(const DateTime& dt) { return toStoredAs(dt, dt.kind); }

DateTime localNow() {
  const auto now = serverNow();
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  const std::time_t secs = static_cast<std::time_t>(micros / 1000000);
  std::tm local{};
  localtime_r(&secs, &local);
  DateTime dt;
  dt.year = local.tm_year + 1900;
  dt.month = local.tm_mon + 1;
  dt.day = local.tm_mday;
  dt.hour = local.tm_hour;
  dt.minute = local.tm_min;
  dt.second = local.tm_sec;
  dt.nanos = static_cast<int>(micros % 1000000) * 1000;
  dt.tzMinutes = static_cast<int>(local.tm_gmtoff / 60);
  dt.kind = DateKind::TimestampTz;
  return dt;
}

}  // namespace tarvik::server::values

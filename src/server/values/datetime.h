#pragma once
// Oracle DATE and TIMESTAMP values over their SQLite storage texts:
// DATE 'YYYY-MM-DD HH24:MI:SS', TIMESTAMP 'YYYY-MM-DD HH24:MI:SS.FFFFFF',
// TIMESTAMP WITH TIME ZONE the same plus ' +HH:MM'. Dates follow the
// proleptic Gregorian calendar.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::server::values {

enum class DateKind { Date, Timestamp, TimestampTz };

struct DateTime {
  int year = 1, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  int nanos = 0;      // fraction of the second
  int tzMinutes = 0;  // offset east of UTC
  DateKind kind = DateKind::Date;

  int64_t dayNumber() const;            // days since 1970-01-01
  int64_t secondOfDay() const { return hour * 3600 + minute * 60 + second; }
  int64_t epochSeconds() const { return dayNumber() * 86400 + secondOfDay(); }
  int weekday() const;                  // 0 = Sunday
  int dayOfYear() const;                // 1..366
  void setDayNumber(int64_t days);      // keeps the time
  void setEpochSeconds(int64_t secs);
};

bool isLeapYear(int y);
int daysInMonth(int y, int m);
int64_t daysFromCivil(int y, int m, int d);
void civilFromDays(int64_t days, int& y, int& m, int& d);

// Reads any of the three storage forms (also without the time part).
std::optional<DateTime> parseStored(std::string_view text);
// The storage form of dt for its kind.
std::string toStored(const DateTime& dt);
std::string toStoredAs(const DateTime& dt, DateKind kind);

// The current local date and time, with its offset, as a timestamp.
DateTime localNow();

// Fails with ORA-01841 when the year is out of Oracle's range.
void checkYear(int year);

}  // namespace tarvik::server::values

#pragma once
// The scheduler's calendaring syntax: a repeat interval such as
// "FREQ=WEEKLY; INTERVAL=2; BYDAY=MON,FRI; BYHOUR=8" read into a rule, and
// the dates the rule gives. Times are wall-clock seconds in one time zone
// (the start date's); what the string leaves open comes from the start date.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::server::jobs {

struct CalendarRule {
  enum Freq { Yearly, Monthly, Weekly, Daily, Hourly, Minutely, Secondly };
  Freq freq = Daily;
  int interval = 1;
  std::vector<int> byMonth, byYearDay, byMonthDay, byHour, byMinute, bySecond;
  std::vector<std::pair<int, int>> byDay;  // (ordinal, 0 = none; weekday, 0 = Monday .. 6 = Sunday)
};

// True when the text is a calendar string (it starts with FREQ=), false for
// a PL/SQL date expression.
bool isCalendarString(const std::string& text);

// Reads a calendar string; ORA-27452 for one that is not well formed.
CalendarRule parseCalendar(const std::string& text);

// The first date of the rule at or after `start` and after `after`
// (seconds of wall-clock time); nothing when the rule gives none.
std::optional<int64_t> nextOccurrence(const CalendarRule& rule, int64_t start, int64_t after);

}  // namespace tarvik::server::jobs

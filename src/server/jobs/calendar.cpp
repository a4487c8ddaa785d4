#include "server/jobs/calendar.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "server/api.h"
#include "server/values/datetime.h"

namespace tarvik::server::jobs {

namespace {

using values::civilFromDays;
using values::daysFromCivil;
using values::daysInMonth;

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

[[noreturn]] void invalid(const std::string& text) {
  throw OraError(27452, "\"" + text + "\" is an invalid name for a database object.");
}

// A clause Oracle's calendar knows but this one does not keep is refused
// as before; a word it does not know at all is an invalid identifier.
[[noreturn]] void unknownClause(const std::string& text, const std::string& key) {
  for (const char* known : {"BYWEEKNO", "BYSETPOS", "BYDATE", "BYPERIOD", "INCLUDE", "EXCLUDE", "INTERSECT", "PERIODS"})
    if (key == known) invalid(text);
  throw OraError(27412, "repeat interval or calendar contains invalid identifier: " + key);
}

std::vector<std::string> splitList(const std::string& v) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : v) {
    if (c == ',') {
      out.push_back(trim(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(trim(cur));
  return out;
}

bool parseInt(const std::string& t, int& out) {
  if (t.empty()) return false;
  size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (i == t.size() || t.size() - i > 4) return false;
  for (size_t k = i; k < t.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(t[k]))) return false;
  out = std::stoi(t);
  return true;
}

std::vector<int> numbers(const std::string& text, const std::string& v, int lo, int hi, bool negative) {
  std::vector<int> out;
  for (const auto& p : splitList(v)) {
    int n = 0;
    if (!parseInt(p, n)) invalid(text);
    int a = n < 0 ? -n : n;
    if ((n < 0 && !negative) || a < lo || a > hi) invalid(text);
    out.push_back(n);
  }
  return out;
}

const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
const char* const kDays[] = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};

int weekdayMon0(int64_t dayNumber) {
  // 1970-01-01 was a Thursday (3 counting from Monday).
  int64_t w = (dayNumber + 3) % 7;
  return static_cast<int>(w < 0 ? w + 7 : w);
}

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

struct Civil {
  int y, m, d;
};

Civil civil(int64_t day) {
  Civil c{};
  civilFromDays(day, c.y, c.m, c.d);
  return c;
}

bool contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// The period index of `t` counted from the period of `start`.
int64_t periodOf(const CalendarRule& r, int64_t start, int64_t t) {
  int64_t ds = floorDiv(start, 86400), dt = floorDiv(t, 86400);
  Civil cs = civil(ds), ct = civil(dt);
  switch (r.freq) {
    case CalendarRule::Yearly: return ct.y - cs.y;
    case CalendarRule::Monthly: return (ct.y * 12 + ct.m) - (cs.y * 12 + cs.m);
    case CalendarRule::Weekly: return floorDiv((dt - weekdayMon0(dt)) - (ds - weekdayMon0(ds)), 7);
    case CalendarRule::Daily: return dt - ds;
    case CalendarRule::Hourly: return floorDiv(t, 3600) - floorDiv(start, 3600);
    case CalendarRule::Minutely: return floorDiv(t, 60) - floorDiv(start, 60);
    case CalendarRule::Secondly: return t - start;
  }
  return 0;
}

// The day matches the rule's day filters; `inMonth` says whether an
// ordinal of BYDAY counts within the month (else within the year).
bool dayMatches(const CalendarRule& r, int64_t day, bool inMonth) {
  Civil c = civil(day);
  if (!r.byMonth.empty() && !contains(r.byMonth, c.m)) return false;
  if (!r.byMonthDay.empty()) {
    int last = daysInMonth(c.y, c.m);
    bool ok = false;
    for (int n : r.byMonthDay) ok = ok || (n > 0 ? n == c.d : last + 1 + n == c.d);
    if (!ok) return false;
  }
  int64_t jan1 = daysFromCivil(c.y, 1, 1);
  int yday = static_cast<int>(day - jan1) + 1;
  int ylen = values::isLeapYear(c.y) ? 366 : 365;
  if (!r.byYearDay.empty()) {
    bool ok = false;
    for (int n : r.byYearDay) ok = ok || (n > 0 ? n == yday : ylen + 1 + n == yday);
    if (!ok) return false;
  }
  if (!r.byDay.empty()) {
    int wd = weekdayMon0(day);
    bool ok = false;
    for (const auto& [ord, w] : r.byDay) {
      if (w != wd) continue;
      if (ord == 0) {
        ok = true;
        break;
      }
      int index = 0, count = 0;
      if (inMonth) {
        index = (c.d - 1) / 7 + 1;
        count = (daysInMonth(c.y, c.m) - c.d) / 7 + index;
      } else {
        index = (yday - 1) / 7 + 1;
        count = (ylen - yday) / 7 + index;
      }
      if (ord > 0 ? ord == index : count + 1 + ord == index) {
        ok = true;
        break;
      }
    }
    if (!ok) return false;
  }
  return true;
}

// The values of one time unit in a period: expanded from BY<unit> or the
// start's when the period is longer than the unit, else the period's own
// value filtered by BY<unit>.
std::vector<int> unitValues(const std::vector<int>& by, bool coarser, int startValue, int periodValue) {
  if (coarser) {
    if (by.empty()) return {startValue};
    std::vector<int> v(by);
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
  }
  if (by.empty() || contains(by, periodValue)) return {periodValue};
  return {};
}

}  // namespace

bool isCalendarString(const std::string& text) {
  std::string t = upper(trim(text));
  if (t.rfind("FREQ", 0) != 0) return false;
  t = trim(t.substr(4));
  return !t.empty() && t[0] == '=';
}

CalendarRule parseCalendar(const std::string& text) {
  CalendarRule r;
  bool freq = false;
  std::set<std::string> seen;
  size_t pos = 0;
  bool first = true;
  while (pos <= text.size()) {
    size_t semi = text.find(';', pos);
    std::string part = trim(text.substr(pos, semi == std::string::npos ? std::string::npos : semi - pos));
    pos = semi == std::string::npos ? text.size() + 1 : semi + 1;
    if (part.empty()) continue;
    size_t eq = part.find('=');
    if (eq == std::string::npos) invalid(text);
    std::string key = upper(trim(part.substr(0, eq)));
    std::string value = upper(trim(part.substr(eq + 1)));
    if (first && key != "FREQ") throw OraError(27415, "repeat interval or calendar must start with the FREQ= clause");
    first = false;
    if (!seen.insert(key).second || value.empty()) invalid(text);
    if (key == "FREQ") {
      static const char* const names[] = {"YEARLY", "MONTHLY", "WEEKLY", "DAILY", "HOURLY", "MINUTELY", "SECONDLY"};
      int k = 0;
      for (; k < 7; ++k)
        if (value == names[k]) break;
      if (k == 7) invalid(text);
      r.freq = static_cast<CalendarRule::Freq>(k);
      freq = true;
    } else if (key == "INTERVAL") {
      int n = 0;
      if (!parseInt(value, n) || n < 1 || n > 99) invalid(text);
      r.interval = n;
    } else if (key == "BYMONTH") {
      for (const auto& p : splitList(value)) {
        int n = 0;
        if (parseInt(p, n)) {
          if (n < 1 || n > 12) invalid(text);
        } else {
          for (int k = 0; k < 12; ++k)
            if (p == kMonths[k]) n = k + 1;
          if (n == 0) invalid(text);
        }
        r.byMonth.push_back(n);
      }
    } else if (key == "BYYEARDAY") {
      r.byYearDay = numbers(text, value, 1, 366, true);
    } else if (key == "BYMONTHDAY") {
      r.byMonthDay = numbers(text, value, 1, 31, true);
    } else if (key == "BYHOUR") {
      r.byHour = numbers(text, value, 0, 23, false);
    } else if (key == "BYMINUTE") {
      r.byMinute = numbers(text, value, 0, 59, false);
    } else if (key == "BYSECOND") {
      r.bySecond = numbers(text, value, 0, 59, false);
    } else if (key == "BYDAY") {
      for (const auto& p : splitList(value)) {
        if (p.size() < 3) invalid(text);
        std::string name = p.substr(p.size() - 3);
        std::string ord = trim(p.substr(0, p.size() - 3));
        int w = -1;
        for (int k = 0; k < 7; ++k)
          if (name == kDays[k]) w = k;
        int n = 0;
        if (w < 0 || (!ord.empty() && (!parseInt(ord, n) || n == 0 || n > 53 || n < -53))) invalid(text);
        r.byDay.emplace_back(n, w);
      }
    } else {
      unknownClause(text, key);
    }
  }
  if (!freq) throw OraError(27415, "repeat interval or calendar must start with the FREQ= clause");
  // an ordinal weekday needs a month or a year to count in
  for (const auto& d : r.byDay)
    if (d.first != 0 && r.freq != CalendarRule::Monthly && r.freq != CalendarRule::Yearly) invalid(text);
  return r;
}

std::optional<int64_t> nextOccurrence(const CalendarRule& r, int64_t start, int64_t after) {
  const int64_t startDay = floorDiv(start, 86400);
  const Civil cs = civil(startDay);
  const int sh = static_cast<int>(floorDiv(start, 3600) - startDay * 24);
  const int smi = static_cast<int>(floorDiv(start, 60) % 60 + 60) % 60;
  const int ss = static_cast<int>((start % 60 + 60) % 60);
  int64_t k = std::max<int64_t>(0, periodOf(r, start, std::max(start, after)));
  k -= k % r.interval;
  const bool dayDefaults = r.byYearDay.empty() && r.byMonthDay.empty() && r.byDay.empty();
  for (int guard = 0; guard < 100000; ++guard, k += r.interval) {
    // the days of period k
    std::vector<int64_t> days;
    int64_t hourStart = 0;  // the period's first second (periods of a day or less)
    bool inMonth = r.freq == CalendarRule::Monthly || (r.freq == CalendarRule::Yearly && !r.byMonth.empty());
    switch (r.freq) {
      case CalendarRule::Yearly: {
        int y = cs.y + static_cast<int>(k);
        if (y > 9999) return std::nullopt;
        int64_t a = daysFromCivil(y, 1, 1), b = daysFromCivil(y + 1, 1, 1);
        for (int64_t d = a; d < b; ++d) {
          Civil c = civil(d);
          if (dayDefaults && r.byMonth.empty() && !(c.m == cs.m && c.d == cs.d)) continue;
          if (dayDefaults && !r.byMonth.empty() && c.d != cs.d) continue;
          if (dayMatches(r, d, inMonth)) days.push_back(d);
        }
        break;
      }
      case CalendarRule::Monthly: {
        int64_t months = cs.y * 12 + (cs.m - 1) + k;
        int y = static_cast<int>(months / 12), m = static_cast<int>(months % 12) + 1;
        if (y > 9999) return std::nullopt;
        for (int d = 1; d <= daysInMonth(y, m); ++d) {
          if (dayDefaults && d != cs.d) continue;
          int64_t n = daysFromCivil(y, m, d);
          if (dayMatches(r, n, true)) days.push_back(n);
        }
        break;
      }
      case CalendarRule::Weekly: {
        int64_t monday = startDay - weekdayMon0(startDay) + 7 * k;
        for (int64_t d = monday; d < monday + 7; ++d) {
          if (r.byDay.empty() && weekdayMon0(d) != weekdayMon0(startDay)) continue;
          if (dayMatches(r, d, true)) days.push_back(d);
        }
        break;
      }
      case CalendarRule::Daily: {
        int64_t d = startDay + k;
        if (dayMatches(r, d, true)) days.push_back(d);
        break;
      }
      case CalendarRule::Hourly:
      case CalendarRule::Minutely:
      case CalendarRule::Secondly: {
        int64_t unit = r.freq == CalendarRule::Hourly ? 3600 : r.freq == CalendarRule::Minutely ? 60 : 1;
        hourStart = floorDiv(start, unit) * unit + k * unit;
        int64_t d = floorDiv(hourStart, 86400);
        if (dayMatches(r, d, true)) days.push_back(d);
        break;
      }
    }
    if (!days.empty() && civil(days.front()).y > 9999) return std::nullopt;
    const int ph = static_cast<int>(floorDiv(hourStart, 3600) % 24 + 24) % 24;
    const int pmi = static_cast<int>(floorDiv(hourStart, 60) % 60 + 60) % 60;
    const int ps = static_cast<int>((hourStart % 60 + 60) % 60);
    auto hours = unitValues(r.byHour, r.freq < CalendarRule::Hourly, sh, ph);
    auto minutes = unitValues(r.byMinute, r.freq < CalendarRule::Minutely, smi, pmi);
    auto seconds = unitValues(r.bySecond, r.freq < CalendarRule::Secondly, ss, ps);
    for (int64_t d : days)
      for (int h : hours)
        for (int mi : minutes)
          for (int s : seconds) {
            int64_t t = d * 86400 + h * 3600 + mi * 60 + s;
            if (t >= start && t > after) return t;
          }
  }
  return std::nullopt;
}

}  // namespace tarvik::server::jobs

// Reading text by a datetime mask, with Oracle's lenient matching.
#include <array>
#include <optional>

#include "server/values/date_format.h"
#include "server/values/date_mask_util.h"
#include "server/values/failure.h"

namespace tarvik::server::values {

namespace {

// Reads a text by a mask, element by element.
class DateParser {
 public:
  DateParser(std::string_view text, DateKind target) : s_(text), target_(target) {}

  DateTime run(const std::vector<MaskToken>& tokens);

 private:
  enum Field { FYear, FMonth, FDay, FDdd, FHour, FMinute, FSecond, FSssss, FFrac, FMeridian, FEra, FTzh, FTzm, FJulian, FWeekday, FCount };

  void mark(Field f) {
    if (seen_[f]) fail("ORA-01810: format code appears twice");
    seen_[f] = true;
  }
  void skipBlanks() {
    if (fx_) return;
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  bool atEnd() const { return i_ >= s_.size(); }
  // Digits up to `maxDigits`; nullopt when none. `count` gets how many.
  std::optional<int> number(int maxDigits, int* count = nullptr, bool sign = false);
  int required(int maxDigits, int* count = nullptr, bool sign = false) {
    const auto v = number(maxDigits, count, sign);
    if (!v) fail("ORA-01858: a non-numeric character was found where a numeric was expected");
    return *v;
  }
  // Index of the first of `names` (upper case) found at the cursor, or -1.
  template <size_t N>
  int name(const std::array<const char*, N>& names, size_t prefix = 0) {
    for (size_t k = 0; k < N; ++k) {
      std::string_view n(names[k]);
      if (prefix && n.size() > prefix) n = n.substr(0, prefix);
      if (matchesAt(s_, i_, n)) {
        i_ += n.size();
        return static_cast<int>(k);
      }
    }
    return -1;
  }
  void literal(const MaskToken& t);
  void element(const MaskToken& t);
  bool dateElement(const MaskToken& t);
  bool timeElement(const MaskToken& t);
  bool zoneElement(const MaskToken& t);
  void yearElement(const MaskToken& t);
  int year(int digits, int given, bool rr);
  const DateTime& now() {
    if (!now_) now_ = localNow();
    return *now_;
  }
  void month();
  DateTime finish();

  std::string_view s_;
  size_t i_ = 0;
  DateKind target_;
  bool fx_ = false, fm_ = false;
  bool seen_[FCount] = {};
  std::optional<DateTime> now_;  // read on first need: defaults and RR
  int year_ = 0, month_ = 0, day_ = 0, ddd_ = 0, hour_ = 0, minute_ = 0, second_ = 0, sssss_ = 0, nanos_ = 0;
  int julian_ = 0, tzh_ = 0, tzm_ = 0;
  bool hour12_ = false, pm_ = false, bc_ = false, tzNegative_ = false;
};

std::optional<int> DateParser::number(int maxDigits, int* count, bool sign) {
  skipBlanks();
  bool negative = false;
  if (sign && i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) negative = s_[i_++] == '-';
  int v = 0, n = 0;
  while (n < maxDigits && i_ < s_.size() && isAsciiDigit(s_[i_])) {
    v = v * 10 + (s_[i_++] - '0');
    ++n;
  }
  if (count) *count = n;
  if (n == 0) return std::nullopt;
  if (fx_ && !fm_ && n < maxDigits) fail("ORA-01862: the numeric value does not match the length of the format item");
  return negative ? -v : v;
}

void DateParser::literal(const MaskToken& t) {
  for (char c : t.text) {
    if (fx_ || (t.quoted && isAsciiAlnum(c))) {
      if (i_ < s_.size() && asciiUpper(s_[i_]) == asciiUpper(c)) {
        ++i_;
        continue;
      }
      fail("ORA-01861: literal does not match format string");
    }
    // Punctuation matches any one non-alphanumeric character, or nothing.
    if (i_ < s_.size() && !isAsciiAlnum(s_[i_])) ++i_;
  }
}

int DateParser::year(int digits, int given, bool rr) {
  if (digits > 2 && rr) return given;
  const int current = now().year;
  if (rr) {
    const int century = current - current % 100;
    const int cy = current % 100;
    if (cy < 50) return given < 50 ? century + given : century - 100 + given;
    return given < 50 ? century + 100 + given : century + given;
  }
  return given;
}

void DateParser::month() {
  mark(FMonth);
  skipBlanks();
  // a digit begins no month's name (the usual MM: no names tried)
  const bool digit = i_ < s_.size() && isAsciiDigit(s_[i_]);
  int m = digit ? -1 : name(kMonths);
  if (m < 0 && !digit) m = name(kMonths, 3);
  if (m >= 0) {
    month_ = m + 1;
    return;
  }
  const auto v = number(2);
  if (!v || *v < 1 || *v > 12) fail("ORA-01843: not a valid month");
  month_ = *v;
}

// YYYY, SYYYY, RRRR, YYY, YY, Y and RR.
void DateParser::yearElement(const MaskToken& t) {
  int count = 0;
  mark(FYear);
  const int v = required(4, &count, t.el == El::SYYYY);
  if (t.el == El::RR || t.el == El::RRRR) {
    year_ = year(count, v, true);
  } else if (t.el == El::YYYY || t.el == El::SYYYY || count >= 4) {
    year_ = v;
  } else {
    // YYY, YY, Y fill in the leading digits of the current year.
    const int mod = t.el == El::YYY ? 1000 : (t.el == El::YY ? 100 : 10);
    year_ = count > (t.el == El::YYY ? 3 : (t.el == El::YY ? 2 : 1)) ? v : now().year - now().year % mod + v % mod;
  }
  checkYear(year_);
}

// Months, days, the Julian day and the era.
bool DateParser::dateElement(const MaskToken& t) {
  switch (t.el) {
    case El::MM: case El::MON: case El::MONTH: month(); return true;
    case El::RM: {
      mark(FMonth);
      skipBlanks();
      static const std::array<const char*, 12> byLength = {"VIII", "XII", "VII", "III", "XI", "IX", "VI", "IV", "II", "X", "V", "I"};
      static const int values[] = {8, 12, 7, 3, 11, 9, 6, 4, 2, 10, 5, 1};
      const int k = name(byLength);
      if (k < 0) fail("ORA-01843: not a valid month");
      month_ = values[k];
      return true;
    }
    case El::DD: {
      mark(FDay);
      day_ = required(2);
      if (day_ < 1 || day_ > 31) fail("ORA-01847: day of month must be between 1 and last day of month");
      return true;
    }
    case El::DDD: {
      mark(FDdd);
      ddd_ = required(3);
      if (ddd_ < 1 || ddd_ > 366) fail("ORA-01848: day of year must be between 1 and 365 (366 for leap year)");
      return true;
    }
    case El::D: {
      mark(FWeekday);
      const int d = required(1);
      if (d < 1 || d > 7) fail("ORA-01846: not a valid day of the week");
      return true;
    }
    case El::DY: case El::DAY: {
      mark(FWeekday);
      skipBlanks();
      if (name(kDays) < 0 && name(kDays, 3) < 0) fail("ORA-01846: not a valid day of the week");
      return true;
    }
    case El::J: {
      mark(FJulian);
      julian_ = required(7);
      if (julian_ < 1 || julian_ > 5373484) fail("ORA-01854: julian date must be between 1 and 5373484");
      return true;
    }
    case El::AD: case El::ADDOT: {
      mark(FEra);
      skipBlanks();
      static const std::array<const char*, 4> names = {"A.D.", "B.C.", "AD", "BC"};
      const int k = name(names);
      if (k < 0) fail("ORA-01856: BC/B.C. or AD/A.D. required");
      bc_ = k % 2 == 1;
      return true;
    }
    default:
      return false;
  }
}

// Hours, minutes, seconds and their fractions, AM/PM.
bool DateParser::timeElement(const MaskToken& t) {
  switch (t.el) {
    case El::HH: case El::HH12: {
      mark(FHour);
      hour_ = required(2);
      hour12_ = true;
      if (hour_ < 1 || hour_ > 12) fail("ORA-01849: hour must be between 1 and 12");
      return true;
    }
    case El::HH24: {
      mark(FHour);
      hour_ = required(2);
      if (hour_ > 23) fail("ORA-01850: hour must be between 0 and 23");
      return true;
    }
    case El::MI: {
      mark(FMinute);
      minute_ = required(2);
      if (minute_ > 59) fail("ORA-01851: minutes must be between 0 and 59");
      return true;
    }
    case El::SS: {
      mark(FSecond);
      second_ = required(2);
      if (second_ > 59) fail("ORA-01852: seconds must be between 0 and 59");
      return true;
    }
    case El::SSSSS: {
      mark(FSssss);
      sssss_ = required(5);
      if (sssss_ > 86399) fail("ORA-01853: seconds in day must be between 0 and 86399");
      return true;
    }
    case El::FF: {
      mark(FFrac);
      const int maxDigits = t.ffDigits ? t.ffDigits : 9;
      skipBlanks();
      int scale = 100000000;
      nanos_ = 0;
      int n = 0;
      for (; n < maxDigits && i_ < s_.size() && isAsciiDigit(s_[i_]); ++n, scale /= 10) nanos_ += (s_[i_++] - '0') * scale;
      if (n == 0) fail("ORA-01858: a non-numeric character was found where a numeric was expected");
      return true;
    }
    case El::AM: case El::AMDOT: {
      mark(FMeridian);
      skipBlanks();
      static const std::array<const char*, 4> names = {"A.M.", "P.M.", "AM", "PM"};
      const int k = name(names);
      if (k < 0) fail("ORA-01855: AM/A.M. or PM/P.M. required");
      pm_ = k % 2 == 1;
      return true;
    }
    case El::X:
      if (i_ < s_.size() && s_[i_] == '.') ++i_;
      return true;
    default:
      return false;
  }
}

// The time zone.
bool DateParser::zoneElement(const MaskToken& t) {
  switch (t.el) {
    case El::TZH: {
      mark(FTzh);
      skipBlanks();
      tzNegative_ = i_ < s_.size() && s_[i_] == '-';
      tzh_ = required(2, nullptr, true);
      if (tzh_ < -12 || tzh_ > 14) fail("ORA-01874: time zone hour must be between -12 and 14");
      return true;
    }
    case El::TZM: {
      mark(FTzm);
      tzm_ = required(2);
      if (tzm_ > 59) fail("ORA-01875: time zone minute must be between -59 and 59");
      return true;
    }
    case El::TZR: {
      mark(FTzh);
      skipBlanks();
      static const std::array<const char*, 3> utc = {"UTC", "GMT", "Z"};
      if (name(utc) >= 0) return true;
      if (i_ >= s_.size() || (s_[i_] != '+' && s_[i_] != '-')) fail("ORA-01882: timezone region not found");
      tzNegative_ = s_[i_] == '-';
      tzh_ = required(2, nullptr, true);
      if (i_ < s_.size() && s_[i_] == ':') ++i_;
      tzm_ = required(2);
      if (tzh_ < -12 || tzh_ > 14) fail("ORA-01874: time zone hour must be between -12 and 14");
      if (tzm_ > 59) fail("ORA-01875: time zone minute must be between -59 and 59");
      return true;
    }
    case El::TZD:
      while (i_ < s_.size() && isAsciiAlnum(s_[i_])) ++i_;
      return true;
    default:
      return false;
  }
}

void DateParser::element(const MaskToken& t) {
  switch (t.el) {
    case El::Literal: case El::FM: case El::FX: return;
    case El::YYYY: case El::SYYYY: case El::RRRR: case El::YYY: case El::YY: case El::Y: case El::RR:
      return yearElement(t);
    case El::IYYY: case El::IYY: case El::IY: case El::CC: case El::SCC: case El::Q: case El::WW: case El::W: case El::IW:
      fail("ORA-01820: format code cannot appear in date input format");
    default:
      break;
  }
  if (!dateElement(t) && !timeElement(t)) zoneElement(t);
}

bool isTimeElement(El el) {
  switch (el) {
    case El::HH: case El::HH12: case El::HH24: case El::MI: case El::SS: case El::SSSSS: case El::FF:
    case El::AM: case El::AMDOT: case El::TZH: case El::TZM: case El::TZR: case El::TZD: case El::X:
    case El::Literal: case El::FM: case El::FX:
      return true;
    default:
      return false;
  }
}

DateTime DateParser::run(const std::vector<MaskToken>& tokens) {
  for (size_t k = 0; k < tokens.size(); ++k) {
    const MaskToken& t = tokens[k];
    const bool tz = t.el == El::TZH || t.el == El::TZM || t.el == El::TZR || t.el == El::TZD;
    if ((t.el == El::FF && target_ == DateKind::Date) || (tz && target_ != DateKind::TimestampTz))
      fail(kFormatNotRecognized);
    if (t.el == El::FM) fm_ = !fm_;
    if (t.el == El::FX) fx_ = !fx_;
    if (t.el == El::Literal) {
      literal(t);
      continue;
    }
    if (!fx_) {
      size_t j = i_;
      while (j < s_.size() && s_[j] == ' ') ++j;
      if (j >= s_.size() && t.el != El::FM && t.el != El::FX) {
        // The input may stop before trailing time fields, not before date fields.
        for (size_t r = k; r < tokens.size(); ++r)
          if (!isTimeElement(tokens[r].el)) fail("ORA-01840: input value not long enough for date format");
        break;
      }
    }
    element(t);
  }
  while (i_ < s_.size() && s_[i_] == ' ') ++i_;
  if (i_ < s_.size()) fail("ORA-01830: date format picture ends before converting entire input string");
  return finish();
}

DateTime DateParser::finish() {
  DateTime dt;
  dt.kind = target_;
  dt.year = seen_[FYear] ? year_ : now().year;
  if (bc_) dt.year = -dt.year;
  checkYear(dt.year);
  if (seen_[FJulian]) {
    dt.setDayNumber(julian_ - 2440588);
  } else if (seen_[FDdd]) {
    if (ddd_ > (isLeapYear(dt.year) ? 366 : 365))
      fail("ORA-01848: day of year must be between 1 and 365 (366 for leap year)");
    dt.setDayNumber(daysFromCivil(dt.year, 1, 1) + ddd_ - 1);
  } else {
    dt.month = seen_[FMonth] ? month_ : now().month;
    dt.day = seen_[FDay] ? day_ : 1;
    if (dt.day > daysInMonth(dt.year, dt.month)) fail("ORA-01839: date not valid for month specified");
  }
  if (seen_[FSssss]) {
    dt.hour = sssss_ / 3600;
    dt.minute = sssss_ / 60 % 60;
    dt.second = sssss_ % 60;
  } else {
    dt.hour = hour12_ ? hour_ % 12 + (pm_ ? 12 : 0) : hour_;
    dt.minute = minute_;
    dt.second = second_;
  }
  if (target_ != DateKind::Date) dt.nanos = nanos_;
  if (target_ == DateKind::TimestampTz) {
    if (seen_[FTzh] || seen_[FTzm]) {
      const int h = tzh_ < 0 ? -tzh_ : tzh_;
      dt.tzMinutes = (tzNegative_ ? -1 : 1) * (h * 60 + tzm_);
    } else {
      dt.tzMinutes = now().tzMinutes;
    }
  }
  return dt;
}

}  // namespace

DateTime parseDateTime(std::string_view text, std::string_view mask, DateKind target) {
  return DateParser(text, target).run(cachedDateMask(mask));
}

}  // namespace tarvik::server::values

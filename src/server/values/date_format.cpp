#include "server/values/date_format.h"

#include <array>
#include <cstdio>
#include <optional>

#include "server/values/failure.h"
#include "server/values/utf8.h"

namespace tarvik::server::values {
namespace {

constexpr const char* kFormatNotRecognized = "ORA-01821: date format not recognized";

const std::array<const char*, 12> kMonths = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                             "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const std::array<const char*, 7> kDays = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
const std::array<const char*, 12> kRoman = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};

struct ElementName {
  const char* name;
  El el;
};

// Longest names first, so that MONTH wins over MON and MM.
const ElementName kElements[] = {
    {"SSSSS", El::SSSSS}, {"SYYYY", El::SYYYY}, {"MONTH", El::MONTH}, {"A.M.", El::AMDOT}, {"P.M.", El::AMDOT},
    {"A.D.", El::ADDOT},  {"B.C.", El::ADDOT},  {"YYYY", El::YYYY},   {"IYYY", El::IYYY},  {"RRRR", El::RRRR},
    {"HH24", El::HH24},   {"HH12", El::HH12},   {"SCC", El::SCC},     {"YYY", El::YYY},    {"IYY", El::IYY},
    {"MON", El::MON},     {"DDD", El::DDD},     {"DAY", El::DAY},     {"TZH", El::TZH},    {"TZM", El::TZM},
    {"TZR", El::TZR},     {"TZD", El::TZD},     {"YY", El::YY},       {"IY", El::IY},      {"RR", El::RR},
    {"MM", El::MM},       {"RM", El::RM},       {"DD", El::DD},       {"DY", El::DY},      {"HH", El::HH},
    {"MI", El::MI},       {"SS", El::SS},       {"FF", El::FF},       {"AM", El::AM},      {"PM", El::AM},
    {"AD", El::AD},       {"BC", El::AD},       {"WW", El::WW},       {"IW", El::IW},      {"CC", El::CC},
    {"FM", El::FM},       {"FX", El::FX},       {"Y", El::Y},         {"D", El::D},        {"J", El::J},
    {"Q", El::Q},         {"W", El::W},         {"X", El::X},
};

bool isAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool matchesAt(std::string_view s, size_t i, std::string_view upperName) {
  if (i + upperName.size() > s.size()) return false;
  for (size_t k = 0; k < upperName.size(); ++k)
    if (asciiUpper(s[i + k]) != upperName[k]) return false;
  return true;
}

// Names take the case of the mask element: "MON" JAN, "Mon" Jan, "mon" jan.
std::string withCase(std::string_view name, std::string_view maskText) {
  std::string out(name);
  const bool firstLower = !maskText.empty() && maskText[0] >= 'a' && maskText[0] <= 'z';
  const bool secondLower = maskText.size() > 1 && maskText[1] >= 'a' && maskText[1] <= 'z';
  for (size_t k = 0; k < out.size(); ++k) {
    if (firstLower || (k > 0 && secondLower)) out[k] = asciiLower(out[k]);
  }
  return out;
}

std::string padNumber(int64_t v, int width, bool fm) {
  std::string s = std::to_string(v < 0 ? -v : v);
  if (!fm && static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
  return s;
}

std::string padRight(std::string s, size_t width, bool fm) {
  if (!fm && s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// ISO 8601 week-numbering year and week.
void isoWeek(const DateTime& dt, int& isoYear, int& week) {
  const int isoDay = dt.weekday() == 0 ? 7 : dt.weekday();
  DateTime thursday = dt;
  thursday.setDayNumber(dt.dayNumber() + 4 - isoDay);
  isoYear = thursday.year;
  week = (thursday.dayOfYear() - 1) / 7 + 1;
}

void requireKind(const DateTime& dt, El el) {
  const bool tzElement = el == El::TZH || el == El::TZM || el == El::TZR || el == El::TZD;
  if (el == El::FF && dt.kind == DateKind::Date) fail(kFormatNotRecognized);
  if (tzElement && dt.kind != DateKind::TimestampTz) fail(kFormatNotRecognized);
}

}  // namespace

std::vector<MaskToken> tokenizeDateMask(std::string_view mask) {
  std::vector<MaskToken> tokens;
  for (size_t i = 0; i < mask.size();) {
    const char c = mask[i];
    if (c == '"') {
      const size_t end = mask.find('"', i + 1);
      if (end == std::string_view::npos) fail(kFormatNotRecognized);
      tokens.push_back({El::Literal, std::string(mask.substr(i + 1, end - i - 1)), true, 0});
      i = end + 1;
      continue;
    }
    if (!isAlnum(c)) {
      // "A.M." and friends start with a letter, so plain punctuation is a literal.
      tokens.push_back({El::Literal, std::string(1, c), false, 0});
      ++i;
      continue;
    }
    bool found = false;
    for (const ElementName& e : kElements) {
      const std::string_view name(e.name);
      if (!matchesAt(mask, i, name)) continue;
      MaskToken t{e.el, std::string(mask.substr(i, name.size())), false, 0};
      i += name.size();
      if (e.el == El::FF && i < mask.size() && mask[i] >= '1' && mask[i] <= '9') {
        t.ffDigits = mask[i] - '0';
        t.text += mask[i++];
      }
      tokens.push_back(std::move(t));
      found = true;
      break;
    }
    if (!found) fail(kFormatNotRecognized);
  }
  return tokens;
}

namespace {

// Masks repeat row after row; keep the last few tokenized per thread.
const std::vector<MaskToken>& cachedTokens(std::string_view mask) {
  struct Entry {
    std::string mask;
    std::vector<MaskToken> tokens;
  };
  thread_local std::array<Entry, 8> cache;
  thread_local size_t next = 0;
  for (const Entry& e : cache)
    if (!e.mask.empty() && e.mask == mask) return e.tokens;
  Entry& slot = cache[next];
  next = (next + 1) % cache.size();
  slot.tokens = tokenizeDateMask(mask);
  slot.mask = std::string(mask);
  return slot.tokens;
}

}  // namespace

std::string formatDateTime(const DateTime& dt, std::string_view mask) {
  const std::vector<MaskToken>& tokens = cachedTokens(mask);
  std::string out;
  bool fm = false;
  const int absYear = dt.year < 0 ? -dt.year : dt.year;
  for (const MaskToken& t : tokens) {
    requireKind(dt, t.el);
    switch (t.el) {
      case El::Literal: out += t.text; break;
      case El::FM: fm = !fm; break;
      case El::FX: break;
      case El::SYYYY: out += (dt.year < 0 ? "-" : (fm ? "" : " ")) + padNumber(absYear, 4, fm); break;
      case El::YYYY: case El::RRRR: out += padNumber(absYear, 4, fm); break;
      case El::YYY: out += padNumber(absYear % 1000, 3, fm); break;
      case El::YY: case El::RR: out += padNumber(absYear % 100, 2, fm); break;
      case El::Y: out += padNumber(absYear % 10, 1, fm); break;
      case El::IYYY: case El::IYY: case El::IY: {
        int isoYear = 0, week = 0;
        isoWeek(dt, isoYear, week);
        const int digits = t.el == El::IYYY ? 4 : (t.el == El::IYY ? 3 : 2);
        const int mod = digits == 4 ? 10000 : (digits == 3 ? 1000 : 100);
        out += padNumber(isoYear % mod, digits, fm);
        break;
      }
      case El::CC: case El::SCC: {
        if (t.el == El::SCC) out += dt.year < 0 ? "-" : (fm ? "" : " ");
        out += padNumber((absYear + 99) / 100, 2, fm);
        break;
      }
      case El::MM: out += padNumber(dt.month, 2, fm); break;
      case El::MON: out += withCase(std::string_view(kMonths[static_cast<size_t>(dt.month - 1)]).substr(0, 3), t.text); break;
      case El::MONTH: out += padRight(withCase(kMonths[static_cast<size_t>(dt.month - 1)], t.text), 9, fm); break;
      case El::RM: out += padRight(withCase(kRoman[static_cast<size_t>(dt.month - 1)], t.text), 4, fm); break;
      case El::DDD: out += padNumber(dt.dayOfYear(), 3, fm); break;
      case El::DD: out += padNumber(dt.day, 2, fm); break;
      case El::D: out += std::to_string(dt.weekday() + 1); break;
      case El::DY: out += withCase(std::string_view(kDays[static_cast<size_t>(dt.weekday())]).substr(0, 3), t.text); break;
      case El::DAY: out += padRight(withCase(kDays[static_cast<size_t>(dt.weekday())], t.text), 9, fm); break;
      case El::HH: case El::HH12: out += padNumber(dt.hour % 12 == 0 ? 12 : dt.hour % 12, 2, fm); break;
      case El::HH24: out += padNumber(dt.hour, 2, fm); break;
      case El::MI: out += padNumber(dt.minute, 2, fm); break;
      case El::SS: out += padNumber(dt.second, 2, fm); break;
      case El::SSSSS: out += padNumber(dt.secondOfDay(), 5, fm); break;
      case El::FF: {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%09d", dt.nanos);
        out += std::string(buf, static_cast<size_t>(t.ffDigits ? t.ffDigits : 6));
        break;
      }
      case El::AM: out += withCase(dt.hour < 12 ? "AM" : "PM", t.text); break;
      case El::AMDOT: out += withCase(dt.hour < 12 ? "A.M." : "P.M.", t.text); break;
      case El::AD: out += withCase(dt.year < 0 ? "BC" : "AD", t.text); break;
      case El::ADDOT: out += withCase(dt.year < 0 ? "B.C." : "A.D.", t.text); break;
      case El::TZH: out += (dt.tzMinutes < 0 ? "-" : "+") + padNumber(std::abs(dt.tzMinutes) / 60, 2, fm); break;
      case El::TZM: out += padNumber(std::abs(dt.tzMinutes) % 60, 2, fm); break;
      case El::TZR: {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%c%02d:%02d", dt.tzMinutes < 0 ? '-' : '+', std::abs(dt.tzMinutes) / 60,
                      std::abs(dt.tzMinutes) % 60);
        out += buf;
        break;
      }
      case El::TZD: break;
      case El::J: out += padNumber(dt.dayNumber() + 2440588, 7, fm); break;
      case El::Q: out += std::to_string((dt.month - 1) / 3 + 1); break;
      case El::WW: out += padNumber((dt.dayOfYear() - 1) / 7 + 1, 2, fm); break;
      case El::W: out += std::to_string((dt.day - 1) / 7 + 1); break;
      case El::IW: {
        int isoYear = 0, week = 0;
        isoWeek(dt, isoYear, week);
        out += padNumber(week, 2, fm);
        break;
      }
      case El::X: out += '.'; break;
    }
  }
  return out;
}

int weekdayFromName(std::string_view name) {
  std::string upper;
  for (char c : name) upper += asciiUpper(c);
  while (!upper.empty() && upper.back() == ' ') upper.pop_back();
  for (size_t k = 0; k < kDays.size(); ++k) {
    const std::string_view full(kDays[k]);
    if (upper.size() >= 3 && full.substr(0, upper.size()) == upper) return static_cast<int>(k);
  }
  return -1;
}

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
  while (n < maxDigits && i_ < s_.size() && isDigit(s_[i_])) {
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
    if (fx_ || (t.quoted && isAlnum(c))) {
      if (i_ < s_.size() && asciiUpper(s_[i_]) == asciiUpper(c)) {
        ++i_;
        continue;
      }
      fail("ORA-01861: literal does not match format string");
    }
    // Punctuation matches any one non-alphanumeric character, or nothing.
    if (i_ < s_.size() && !isAlnum(s_[i_])) ++i_;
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
  int m = name(kMonths);
  if (m < 0) m = name(kMonths, 3);
  if (m >= 0) {
    month_ = m + 1;
    return;
  }
  const auto v = number(2);
  if (!v || *v < 1 || *v > 12) fail("ORA-01843: not a valid month");
  month_ = *v;
}

void DateParser::element(const MaskToken& t) {
  int count = 0;
  switch (t.el) {
    case El::Literal: case El::FM: case El::FX: break;
    case El::YYYY: case El::SYYYY: case El::RRRR: case El::YYY: case El::YY: case El::Y: case El::RR: {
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
      break;
    }
    case El::MM: case El::MON: case El::MONTH: month(); break;
    case El::RM: {
      mark(FMonth);
      skipBlanks();
      static const std::array<const char*, 12> byLength = {"VIII", "XII", "VII", "III", "XI", "IX", "VI", "IV", "II", "X", "V", "I"};
      static const int values[] = {8, 12, 7, 3, 11, 9, 6, 4, 2, 10, 5, 1};
      const int k = name(byLength);
      if (k < 0) fail("ORA-01843: not a valid month");
      month_ = values[k];
      break;
    }
    case El::DD: {
      mark(FDay);
      day_ = required(2);
      if (day_ < 1 || day_ > 31) fail("ORA-01847: day of month must be between 1 and last day of month");
      break;
    }
    case El::DDD: {
      mark(FDdd);
      ddd_ = required(3);
      if (ddd_ < 1 || ddd_ > 366) fail("ORA-01848: day of year must be between 1 and 365 (366 for leap year)");
      break;
    }
    case El::D: {
      mark(FWeekday);
      const int d = required(1);
      if (d < 1 || d > 7) fail("ORA-01846: not a valid day of the week");
      break;
    }
    case El::DY: case El::DAY: {
      mark(FWeekday);
      skipBlanks();
      if (name(kDays) < 0 && name(kDays, 3) < 0) fail("ORA-01846: not a valid day of the week");
      break;
    }
    case El::HH: case El::HH12: {
      mark(FHour);
      hour_ = required(2);
      hour12_ = true;
      if (hour_ < 1 || hour_ > 12) fail("ORA-01849: hour must be between 1 and 12");
      break;
    }
    case El::HH24: {
      mark(FHour);
      hour_ = required(2);
      if (hour_ > 23) fail("ORA-01850: hour must be between 0 and 23");
      break;
    }
    case El::MI: {
      mark(FMinute);
      minute_ = required(2);
      if (minute_ > 59) fail("ORA-01851: minutes must be between 0 and 59");
      break;
    }
    case El::SS: {
      mark(FSecond);
      second_ = required(2);
      if (second_ > 59) fail("ORA-01852: seconds must be between 0 and 59");
      break;
    }
    case El::SSSSS: {
      mark(FSssss);
      sssss_ = required(5);
      if (sssss_ > 86399) fail("ORA-01853: seconds in day must be between 0 and 86399");
      break;
    }
    case El::FF: {
      mark(FFrac);
      const int maxDigits = t.ffDigits ? t.ffDigits : 9;
      skipBlanks();
      int scale = 100000000;
      nanos_ = 0;
      int n = 0;
      for (; n < maxDigits && i_ < s_.size() && isDigit(s_[i_]); ++n, scale /= 10) nanos_ += (s_[i_++] - '0') * scale;
      if (n == 0) fail("ORA-01858: a non-numeric character was found where a numeric was expected");
      break;
    }
    case El::AM: case El::AMDOT: {
      mark(FMeridian);
      skipBlanks();
      static const std::array<const char*, 4> names = {"A.M.", "P.M.", "AM", "PM"};
      const int k = name(names);
      if (k < 0) fail("ORA-01855: AM/A.M. or PM/P.M. required");
      pm_ = k % 2 == 1;
      break;
    }
    case El::AD: case El::ADDOT: {
      mark(FEra);
      skipBlanks();
      static const std::array<const char*, 4> names = {"A.D.", "B.C.", "AD", "BC"};
      const int k = name(names);
      if (k < 0) fail("ORA-01856: BC/B.C. or AD/A.D. required");
      bc_ = k % 2 == 1;
      break;
    }
    case El::TZH: {
      mark(FTzh);
      skipBlanks();
      tzNegative_ = i_ < s_.size() && s_[i_] == '-';
      tzh_ = required(2, nullptr, true);
      if (tzh_ < -12 || tzh_ > 14) fail("ORA-01874: time zone hour must be between -12 and 14");
      break;
    }
    case El::TZM: {
      mark(FTzm);
      tzm_ = required(2);
      if (tzm_ > 59) fail("ORA-01875: time zone minute must be between -59 and 59");
      break;
    }
    case El::TZR: {
      mark(FTzh);
      skipBlanks();
      static const std::array<const char*, 3> utc = {"UTC", "GMT", "Z"};
      if (name(utc) >= 0) break;
      if (i_ >= s_.size() || (s_[i_] != '+' && s_[i_] != '-')) fail("ORA-01882: timezone region not found");
      tzNegative_ = s_[i_] == '-';
      tzh_ = required(2, nullptr, true);
      if (i_ < s_.size() && s_[i_] == ':') ++i_;
      tzm_ = required(2);
      if (tzh_ < -12 || tzh_ > 14) fail("ORA-01874: time zone hour must be between -12 and 14");
      if (tzm_ > 59) fail("ORA-01875: time zone minute must be between -59 and 59");
      break;
    }
    case El::TZD:
      while (i_ < s_.size() && isAlnum(s_[i_])) ++i_;
      break;
    case El::J: {
      mark(FJulian);
      julian_ = required(7);
      if (julian_ < 1 || julian_ > 5373484) fail("ORA-01854: julian date must be between 1 and 5373484");
      break;
    }
    case El::X:
      if (i_ < s_.size() && s_[i_] == '.') ++i_;
      break;
    case El::IYYY: case El::IYY: case El::IY: case El::CC: case El::SCC: case El::Q: case El::WW: case El::W: case El::IW:
      fail("ORA-01820: format code cannot appear in date input format");
  }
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
    if (dt.day > daysInMonth(dt.year, dt.month)) fail("ORA-01847: day of month must be between 1 and last day of month");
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
  return DateParser(text, target).run(cachedTokens(mask));
}

}  // namespace tarvik::server::values

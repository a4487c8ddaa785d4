#include "server/values/date_format.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "server/values/date_mask_util.h"
#include "server/values/failure.h"

namespace tarvik::server::values {
namespace {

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

bool isNumeric(El el) {
  switch (el) {
    case El::SYYYY: case El::YYYY: case El::YYY: case El::YY: case El::Y: case El::IYYY: case El::IYY: case El::IY:
    case El::RRRR: case El::RR: case El::CC: case El::SCC: case El::MM: case El::DDD: case El::DD: case El::D:
    case El::HH: case El::HH12: case El::HH24: case El::MI: case El::SS: case El::SSSSS: case El::J: case El::Q:
    case El::WW: case El::W: case El::IW:
      return true;
    default:
      return false;
  }
}

// A number in English words: 1234 is "ONE THOUSAND TWO HUNDRED THIRTY-FOUR".
std::string spell(int64_t n) {
  static const char* const kOnes[] = {"ZERO", "ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT", "NINE",
                                      "TEN", "ELEVEN", "TWELVE", "THIRTEEN", "FOURTEEN", "FIFTEEN", "SIXTEEN",
                                      "SEVENTEEN", "EIGHTEEN", "NINETEEN"};
  static const char* const kTens[] = {"", "", "TWENTY", "THIRTY", "FORTY", "FIFTY", "SIXTY", "SEVENTY", "EIGHTY", "NINETY"};
  if (n < 20) return kOnes[n];
  if (n < 100) return std::string(kTens[n / 10]) + (n % 10 ? std::string("-") + kOnes[n % 10] : "");
  if (n < 1000) return std::string(kOnes[n / 100]) + " HUNDRED" + (n % 100 ? " " + spell(n % 100) : "");
  if (n < 1000000) return spell(n / 1000) + " THOUSAND" + (n % 1000 ? " " + spell(n % 1000) : "");
  return spell(n / 1000000) + " MILLION" + (n % 1000000 ? " " + spell(n % 1000000) : "");
}

// The ordinal of spelled words: ONE -> FIRST, TWENTY -> TWENTIETH.
std::string spelledOrdinal(std::string words) {
  static const struct {
    const char* word;
    const char* ordinal;
  } kIrregular[] = {{"ONE", "FIRST"}, {"TWO", "SECOND"}, {"THREE", "THIRD"}, {"FIVE", "FIFTH"},
                    {"EIGHT", "EIGHTH"}, {"NINE", "NINTH"}, {"TWELVE", "TWELFTH"}};
  const size_t cut = words.find_last_of(" -") == std::string::npos ? 0 : words.find_last_of(" -") + 1;
  const std::string last = words.substr(cut);
  for (const auto& k : kIrregular)
    if (last == k.word) return words.substr(0, cut) + k.ordinal;
  if (!last.empty() && last.back() == 'Y') return words.substr(0, words.size() - 1) + "IETH";
  return words + "TH";
}

// A number followed by TH, SP, SPTH or THSP: words take the case of the
// number's element (DD, Dd, dd), TH alone the case of the suffix.
std::string withSuffix(const std::string& digits, const std::string& element, const std::string& suffix) {
  const int64_t n = std::atoll(digits.c_str());
  std::string upper;
  for (char c : suffix) upper += asciiUpper(c);
  if (upper == "TH") {
    const int64_t tens = n % 100, ones = n % 10;
    std::string th = tens >= 11 && tens <= 13 ? "TH" : ones == 1 ? "ST" : ones == 2 ? "ND" : ones == 3 ? "RD" : "TH";
    return digits + withCase(th, suffix);
  }
  std::string words = spell(n);
  if (upper != "SP") words = spelledOrdinal(words);
  const bool firstLower = !element.empty() && element[0] >= 'a' && element[0] <= 'z';
  const bool restLower = element.size() > 1 && element[1] >= 'a' && element[1] <= 'z';
  bool wordStart = true;
  for (char& c : words) {
    const bool lower = wordStart ? firstLower : (firstLower || restLower);
    if (lower) c = asciiLower(c);
    wordStart = c == ' ' || c == '-';
  }
  return words;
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
    if (!isAsciiAlnum(c)) {
      // "A.M." and friends start with a letter, so plain punctuation is a literal.
      tokens.push_back({El::Literal, std::string(1, c), false, 0});
      ++i;
      continue;
    }
    bool found = false;
    if (!tokens.empty() && isNumeric(tokens.back().el)) {
      for (std::string_view suffix : {"SPTH", "THSP", "SP", "TH"}) {
        if (!matchesAt(mask, i, suffix)) continue;
        tokens.push_back({El::Suffix, std::string(mask.substr(i, suffix.size())), false, 0});
        i += suffix.size();
        found = true;
        break;
      }
      if (found) continue;
    }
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

const std::vector<MaskToken>& cachedDateMask(std::string_view mask) {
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

namespace {

// The year, month, week and day elements; false for any other.
bool appendDatePart(std::string& out, const DateTime& dt, const MaskToken& t, bool fm) {
  const int absYear = dt.year < 0 ? -dt.year : dt.year;
  switch (t.el) {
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
    default: return false;
  }
  return true;
}

// The time of day, era and time zone elements.
void appendTimePart(std::string& out, const DateTime& dt, const MaskToken& t, bool fm) {
  switch (t.el) {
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
    case El::X: out += '.'; break;
    default: break;
  }
}

}  // namespace

std::string formatDateTime(const DateTime& dt, std::string_view mask) {
  const std::vector<MaskToken>& tokens = cachedDateMask(mask);
  std::string out;
  bool fm = false;
  size_t numberAt = 0;  // where the last number began
  std::string numberElement;
  for (const MaskToken& t : tokens) {
    requireKind(dt, t.el);
    if (isNumeric(t.el)) {
      numberAt = out.size();
      numberElement = t.text;
    }
    switch (t.el) {
      case El::Literal: out += t.text; break;
      case El::Suffix: out.replace(numberAt, std::string::npos, withSuffix(out.substr(numberAt), numberElement, t.text)); break;
      case El::FM: fm = !fm; break;
      case El::FX: break;
      default:
        if (!appendDatePart(out, dt, t, fm)) appendTimePart(out, dt, t, fm);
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

}  // namespace tarvik::server::values

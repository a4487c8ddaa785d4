#pragma once
// Shared by the datetime mask writer and reader.

#include <array>
#include <string_view>
#include <vector>

#include "server/values/date_format.h"
#include "server/values/utf8.h"

namespace tarvik::server::values {

inline constexpr const char* kFormatNotRecognized = "ORA-01821: date format not recognized";

inline constexpr std::array<const char*, 12> kMonths = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                                        "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
inline constexpr std::array<const char*, 7> kDays = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                                     "THURSDAY", "FRIDAY", "SATURDAY"};

inline bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
inline bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Whether s continues at i with upperName, compared case-insensitively.
inline bool matchesAt(std::string_view s, size_t i, std::string_view upperName) {
  if (i + upperName.size() > s.size()) return false;
  for (size_t k = 0; k < upperName.size(); ++k)
    if (asciiUpper(s[i + k]) != upperName[k]) return false;
  return true;
}

// The tokens of a mask; masks repeat row after row, so the last few are
// kept per thread.
const std::vector<MaskToken>& cachedDateMask(std::string_view mask);

}  // namespace tarvik::server::values

// How a DML text's literals are classed, shared by the scanner that reads
// a text's shape and the template that places its values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/api.h"
#include "server/sql/quoted_number.h"

namespace tarvik::server::dml::literal_classes {

inline constexpr size_t kMostLiterals = 64;

// Integers up to 15 digits: always NUMBER literals stored as integers.
inline bool plainInteger(std::string_view s) {
  if (s.empty() || s.size() > 15) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A number's class as written without its sign: its places once the
// zeros that end them are gone, for a plain integer or decimal of at most
// 15 digits so (0 places: an integer, 5.00 too); the generator writes
// every number of one class alike, with its digits in one place. None for
// any other number (an exponent, 5., more digits), which stays in the key
// as written.
inline std::optional<uint8_t> numberClass(std::string_view s) {
  const size_t dot = s.find('.');
  if (dot == std::string_view::npos) return plainInteger(s) ? std::optional<uint8_t>(0) : std::nullopt;
  std::string_view whole = s.substr(0, dot), places = s.substr(dot + 1);
  if (places.empty()) return std::nullopt;
  for (std::string_view part : {whole, places})
    for (char c : part)
      if (c < '0' || c > '9') return std::nullopt;
  while (!places.empty() && places.back() == '0') places.remove_suffix(1);
  while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
  if (whole.size() + places.size() > 15) return std::nullopt;
  return static_cast<uint8_t>(places.size());
}

// Whether a quoted text reads as a number; nullopt for one whose number
// overflows, which the whole-text path reports (ORA-01426).
inline std::optional<bool> readsAsNumber(std::string_view text) {
  // only blanks, a sign, digits and a point read as one
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const char c = text[first];
  if (c != '+' && c != '-' && c != '.' && (c < '0' || c > '9')) return false;
  try {
    return sql::quotedNumberSql(text).has_value();
  } catch (const OraError&) {
    return std::nullopt;
  }
}

inline bool comparison(const std::string& op) {
  return op == "=" || op == "<>" || op == "!=" || op == "^=" || op == "<" || op == ">" || op == "<=" || op == ">=";
}

}  // namespace tarvik::server::dml::literal_classes

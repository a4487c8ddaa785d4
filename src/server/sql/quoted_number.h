#pragma once
// A quoted text where a number is wanted: Oracle reads '  5 ' as 5.

#include <optional>
#include <string>
#include <string_view>

namespace tarvik::server::sql {

// The number literal the generator writes for a text (the literal's value,
// quotes off) that reads as a number once its blanks are trimmed; none
// when it reads as none (it is converted when the row is read).
std::optional<std::string> quotedNumberSql(std::string_view text);

}  // namespace tarvik::server::sql

#pragma once
// A failure inside a value function: the full Oracle text, reported to
// SQLite as the function's error so that the engine can map it by its
// "ORA-nnnnn: " prefix.

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "server/api.h"

namespace tarvik::server::values {

class OraFailure : public std::runtime_error {
 public:
  explicit OraFailure(const std::string& fullText) : std::runtime_error(fullText) {}
};

[[noreturn]] inline void fail(const std::string& fullText) { throw OraFailure(fullText); }

// The failure as the Oracle error a statement ends with.
inline OraError asOraError(const OraFailure& f) {
  const std::string t = f.what();  // "ORA-nnnnn: text"
  return OraError(std::atoi(t.c_str() + 4), t.substr(std::min(t.size(), size_t{11})));
}

inline constexpr const char* kInvalidNumber = "ORA-01722: invalid number";
inline constexpr const char* kDivisorZero = "ORA-01476: divisor is equal to zero";
inline constexpr const char* kNumericOverflow = "ORA-01426: numeric overflow";
inline constexpr const char* kNotEnoughArgs = "ORA-00938: not enough arguments for function";
inline constexpr const char* kTooManyArgs = "ORA-00939: too many arguments for function";

inline std::string outOfRange(const std::string& arg) {
  return "ORA-01428: argument '" + arg + "' is out of range";
}

}  // namespace tarvik::server::values

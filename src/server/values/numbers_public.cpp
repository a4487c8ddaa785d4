#include "server/values/number.h"
#include "server/values/oracle_functions.h"

namespace tarvik::server {

std::string numberToOracleText(double v) { return values::toTm9(values::Number::ofDouble(v)); }
std::string numberToOracleText(int64_t v) { return values::toTm9(values::Number::ofInt(v)); }

std::optional<std::string> numberToOracleText(const std::string& decimal) {
  const auto n = values::parseNumber(decimal);
  if (!n) return std::nullopt;
  return values::toTm9(*n);
}

std::string numberToDecimalText(double v) { return values::toCanonical(values::Number::ofDouble(v)); }

}  // namespace tarvik::server

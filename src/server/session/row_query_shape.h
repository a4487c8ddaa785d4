#pragma once
// Row queries that differ only in their literal values, as one shape.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tarvik::server::dml {

// A query's integer and string literals as parameters ?1..?n, and their
// values: texts that differ only in those literals share one shape. None
// when the text has none, more than a few, or a construct where a literal
// means more than its value (ORDER BY 2, a window frame, INDEXED BY).
using LiteralValue = std::variant<int64_t, std::string>;
struct ParameterizedQuery {
  std::string text;
  std::vector<LiteralValue> values;
  std::vector<std::pair<size_t, size_t>> spans;  // each literal's place in the query: begin, end
};
std::optional<ParameterizedQuery> parameterizeLiterals(std::string_view sql);

}  // namespace tarvik::server::dml

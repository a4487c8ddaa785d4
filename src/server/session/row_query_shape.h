#pragma once
// Row queries that differ only in their literal values, as one shape.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3_stmt;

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
// Binds the values to the shape's statement; a text bound without a copy
// (`copyTexts` false) must outlive the statement's run.
void bindLiteralValues(sqlite3_stmt* st, const std::vector<LiteralValue>& values, bool copyTexts);

// A row query that reads one table through its overlay in its outermost
// FROM and holds, among the conjuncts of its WHERE, `col = ?n` for every
// column of one of the table's unique keys: no row of the overlay's pending
// arm can pass unless a pending row holds that key. `committedOnly` is the
// query without that arm (the committed rows, still less those the
// transaction hid).
// `unprobed` is that query without its test of the rows the transaction
// hid, for a key no hidden row holds (empty when the arm has no such form).
struct PinnedRowQuery {
  std::string committedOnly, unprobed;
  size_t key = 0;           // among the unique keys given
  std::vector<int> params;  // per column of the key: the number of its parameter
};
// `committedHead`: how the overlay's subquery starts ("(SELECT rowid AS
// ..."); `hiddenTest`: the committed arm's condition that leaves out the
// hidden rows ("rowid NOT IN (SELECT rid FROM ..."); `pendingArm`: its last
// arm, up to the closing parenthesis (" UNION ALL SELECT rid ..."); `keys`:
// the table's unique keys (name, SQLite columns). None when the query has
// no such form.
std::optional<PinnedRowQuery> pinnedRowQuery(std::string_view query, std::string_view committedHead,
                                             std::string_view hiddenTest, std::string_view pendingArm,
                                             const std::vector<std::pair<std::string, std::vector<std::string>>>& keys);

}  // namespace tarvik::server::dml

#pragma once
// What views and materialized views share: a query translated under the
// session, and the columns it gives under the object's own names.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/ddl/context.h"
#include "server/sql/translator.h"

namespace tarvik::server::ddl {

// The query translated as the session sees it; `statement` is the text its
// spans point into (Oracle names expression columns after it).
sql::Translation translateQuery(Context& c, const sql::Select& query, std::string_view statement);

// Without a column list each expression of a query's select list needs an
// alias (ORA-00998).
void requireNames(const sql::Select& query);

// The columns a translated query gives, renamed by `names` when there are
// any (ORA-01730 when their count differs, ORA-00957 for a name given
// twice), and the SQLite SELECT that reads them under those names.
std::string querySelect(const sql::Translation& t, const std::vector<std::string>& names,
                        std::vector<ColumnInfo>& cols);

// Where in a view's text its error points: the name the server could not
// find (a table, or the identifier ORA-00904 quotes), else the start.
struct ErrorPlace {
  int line = 1;
  int position = 1;
};
ErrorPlace viewErrorPlace(Context& c, std::string_view text, const sql::Select* query, const OraError& e);

// An INVALID view compiled again over the tables as they are now: VALID,
// or INVALID with its error recorded and returned.
std::optional<OraError> compileView(Context& c, const ObjectInfo& view);
// Before a statement reads an INVALID view: compiled, or ORA-04063.
void compileViewOnUse(ServerSession& s, const ObjectInfo& view);
void registerViewCompiler();

}  // namespace tarvik::server::ddl

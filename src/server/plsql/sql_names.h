#pragma once
// Names inside a unit's SQL as the compiler resolves them: an identifier
// that is a column of a table the statement reads or writes (at its own
// query block or one around it) is SQL's, even when a PL/SQL variable of
// the same name is in scope; so are the tables' names and aliases before
// a ".". Everything else may be a PL/SQL name.

#include <string>
#include <vector>

#include "server/plsql/syntax.h"
#include "server/sql/token.h"

namespace tarvik::server {
class ServerSession;
}

namespace tarvik::server::plsql {

// For each token of [r.b, r.e): whether it is SQL's own name and must
// stay as written. Tables that cannot be read (missing, no privilege)
// contribute no names; `missingTable` receives the first of them that
// does not exist for the unit (SIZE_MAX when every one does).
std::vector<bool> sqlOwnNames(ServerSession& s, const std::vector<sql::Token>& toks, Range r,
                              size_t* missingTable = nullptr);

}  // namespace tarvik::server::plsql

#pragma once
// Anonymous PL/SQL blocks: BEGIN ... END; and DECLARE ... BEGIN ... END;
// with calls of SYS package procedures, stored procedures and functions
// and package subprograms (positional and named arguments, defaults,
// overloads), assignments to locals and binds, SQL statements, EXECUTE
// IMMEDIATE, IF, loops, nested blocks and exception handlers. The block is
// parsed whole before anything runs. Package variables live as long as
// the session.

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/api.h"
#include "server/engine/hooks.h"

namespace tarvik::server {
class ServerSession;
}

namespace tarvik::server::plsql {

void runBlock(ServerSession& session, std::string_view sql, std::vector<Param>& params);
// Compiles the block without running it: ORA-06550 as runBlock reports it.
void checkBlock(ServerSession& session, std::string_view sql);

// Stored functions, package functions and a running block's own functions
// called from SQL (expressions of blocks go through SQL too): the function
// resolver's answer, and the SQL function it names (every connection).
std::optional<FunctionBinding> resolveFunction(ServerSession& s, const std::vector<std::string>& names,
                                               const std::vector<std::string>& argNames);
void registerSqlFunctions(sqlite3* db);
// TYPE(args) in SQL when the TYPE BODY has a CONSTRUCTOR FUNCTION taking
// these arguments (by number and names); nullopt leaves the call to the
// attribute-value constructor.
std::optional<FunctionBinding> resolveConstructor(ServerSession& s, const std::vector<std::string>& names,
                                                  const std::vector<std::string>& argNames);

}  // namespace tarvik::server::plsql

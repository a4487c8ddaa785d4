#pragma once
// Anonymous PL/SQL blocks: BEGIN ... END; and DECLARE ... BEGIN ... END;
// with calls of package procedures (positional and named arguments),
// assignments to locals and binds, SQL statements, EXECUTE IMMEDIATE,
// IF, nested blocks and exception handlers. The block is parsed whole
// before anything runs.

#include <string_view>
#include <vector>

#include "server/api.h"

namespace tarvik::server {
class ServerSession;
}

namespace tarvik::server::plsql {

void runBlock(ServerSession& session, std::string_view sql, std::vector<Param>& params);

}  // namespace tarvik::server::plsql

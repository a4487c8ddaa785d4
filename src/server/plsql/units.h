#pragma once
// Stored units on use: an INVALID unit is compiled again from its stored
// source before it runs, as the server does for a call.

#include <string>
#include <vector>

#include "server/engine/catalog.h"
#include "server/plsql/frontend.h"

struct sqlite3;

namespace tarvik::server {
class ServerSession;
}

namespace tarvik::server::plsql {

// Compiles the unit from its stored source (errors and status as ALTER ...
// COMPILE leaves them); the unit's status afterwards tells the outcome.
void recompileOnUse(ServerSession& s, const ObjectInfo& unit);

}  // namespace tarvik::server::plsql

namespace tarvik::server::ddl {

// ALL_PROCEDURES and ALL_ARGUMENTS rows of a unit's subprograms.
void writeArguments(sqlite3* db, const std::string& owner, const std::string& unitName, int64_t objectId,
                    const std::string& type, const std::vector<plsql::Subprogram>& subs);

}  // namespace tarvik::server::ddl

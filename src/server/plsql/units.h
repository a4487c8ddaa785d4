#pragma once
// Stored units on use: an INVALID unit is compiled again from its stored
// source before it runs, as the server does for a call.

#include "server/engine/catalog.h"

namespace tarvik::server {
class ServerSession;
}

namespace tarvik::server::plsql {

// Compiles the unit from its stored source (errors and status as ALTER ...
// COMPILE leaves them); the unit's status afterwards tells the outcome.
void recompileOnUse(ServerSession& s, const ObjectInfo& unit);

}  // namespace tarvik::server::plsql

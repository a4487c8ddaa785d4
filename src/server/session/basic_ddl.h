#pragma once
#include <string_view>
#include <vector>

#include "server/api.h"

namespace tarvik::server {
class ServerSession;
// The engine's fallback for CREATE/DROP/GRANT/REVOKE when no executor is
// registered for the keyword (see docs/server-engine.md).
int64_t basicDdl(ServerSession& s, std::string_view text, std::vector<Param>& params);
}  // namespace tarvik::server

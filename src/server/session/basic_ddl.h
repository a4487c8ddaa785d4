#pragma once
#include <string_view>
#include <vector>

#include "server/api.h"
#include "server/engine/catalog.h"

namespace tarvik::server {
namespace sql {
struct Translation;
}
class ServerSession;
// A view's columns and the SELECT that reads them from its translated
// query; `names` renames the columns (ORA-01730/01731 on a count mismatch).
std::string viewSelect(const sql::Translation& t, const std::vector<std::string>& names,
                       std::vector<ColumnInfo>& cols);
// The engine's fallback for CREATE/DROP/GRANT/REVOKE when no executor is
// registered for the keyword (see docs/server-engine.md).
int64_t basicDdl(ServerSession& s, std::string_view text, std::vector<Param>& params);
}  // namespace tarvik::server

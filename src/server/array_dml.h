#pragma once
// Array DML: one INSERT, UPDATE or DELETE run for many sets of binds in one
// call, as Oracle's array interface does (imp loads its rows so).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "server/api.h"

namespace tarvik::server {

// Runs the statement once for each set of binds; returns the rows affected.
// When a set fails, the sets before it stay done (`done` counts them) and
// that set's error is thrown. In autocommit mode the work done is committed.
int64_t executeArray(Session& session, std::string_view sql, std::vector<std::vector<Param>>& sets, size_t& done);

}  // namespace tarvik::server

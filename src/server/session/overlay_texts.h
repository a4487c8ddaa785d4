#pragma once
// The SQL a transaction's statements run on a table's overlay, made once
// and kept with the session: every single-row statement of a transaction
// would otherwise spell them again.

#include <string>
#include <vector>

#include "server/engine/catalog.h"

namespace tarvik::server {

class ServerSession;
struct Overlay;

// INSERT OR REPLACE of a row (rid, then the columns) into the pending rows.
const std::string& overlayPutText(ServerSession& s, const Overlay& o, const std::vector<ColumnInfo>& cols);
// Per unique key of the table: whether the pending row ?1 has a duplicate
// among the rows the session sees.
const std::vector<std::string>& overlayUniqueChecks(ServerSession& s, const Overlay& o);

}  // namespace tarvik::server

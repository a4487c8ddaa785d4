#pragma once
// Optimizer statistics of tables, counted from their rows: the table's own
// and, for a partitioned table, each partition's and subpartition's.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/api.h"
#include "server/sql/token.h"

namespace tarvik::server {
class ServerSession;
}

namespace tarvik::server::ddl {

// Counts owner.table's rows (each partition's by its bounds) and stores
// NUM_ROWS, BLOCKS, AVG_ROW_LEN, SAMPLE_SIZE and LAST_ANALYZED. `global`
// marks them as gathered by DBMS_STATS (GLOBAL_STATS YES). ORA-00942 for
// a table that does not exist; ORA-01031 for another's without ANALYZE ANY.
void gatherTableStatistics(ServerSession& s, const std::string& owner, const std::string& table, bool global);
void deleteTableStatistics(ServerSession& s, const std::string& owner, const std::string& table);

// ANALYZE TABLE t COMPUTE|ESTIMATE|DELETE STATISTICS; every other ANALYZE
// is accepted and changes nothing.
int64_t analyzeStatement(ServerSession& s, sql::TokenizedText statement, std::vector<Param>& params);

}  // namespace tarvik::server::ddl

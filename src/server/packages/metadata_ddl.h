#pragma once
// The pieces of DBMS_METADATA.GET_DDL shared by its files.

#include <cstdint>
#include <optional>
#include <string>

struct sqlite3;

namespace tarvik::server::packages {

// The DDL of a user, role, profile, tablespace, directory, database link
// or cluster; "" when there is no such object, nullopt for another type.
std::optional<std::string> systemObjectDdl(sqlite3* db, const std::string& type, const std::string& name,
                                           const std::string& owner);

// " PCTFREE ... STORAGE(...) TABLESPACE ..." of a table's or cluster's row
// in `table` (dd_table, dd_cluster); with the table's COMPRESS and LOGGING.
std::string segmentAttributes(sqlite3* db, const char* table, int64_t objId, bool tableOptions);

}  // namespace tarvik::server::packages

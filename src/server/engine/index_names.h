#pragma once
// SQLite names of indexes. Oracle keeps indexes apart from tables and views,
// SQLite does not: where a table or view holds an index's
// Catalog::storeName, the index takes that name followed by a quote, which no
// storeName ends with and oracleIdent drops. An index already made keeps the
// name it has.

#include <string>

#include "server/engine/sqlite_util.h"

namespace tarvik::server {

std::string indexStoreName(sqlite3* db, const std::string& owner, const std::string& name);

}  // namespace tarvik::server

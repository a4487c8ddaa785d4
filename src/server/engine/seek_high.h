#pragma once

#include "server/engine/sqlite_util.h"

namespace tarvik::server {

// Has the statement's rowid seeks probe each page's last key first, and its
// indexes' pages split past their last key as a bulk load's do (our SQLite
// build's; a no-op on the system library): for a statement whose rows
// mostly go above all others, as a session's new rows do.
void seekHigh(sqlite3* db, Stmt& st);

// Prepares `sql`, an INSERT ... SELECT of every column of a table from a
// pending table (its rid first, then the same columns): our SQLite build
// codes it as a copy of each pending record less its rid, where SQLite
// decodes the row and builds the record again (the system library does).
Stmt copyingRows(sqlite3* db, std::string_view sql);

}  // namespace tarvik::server

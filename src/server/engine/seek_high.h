#pragma once

#include "server/engine/sqlite_util.h"

namespace tarvik::server {

// Has the statement's rowid seeks probe each page's last key first, and its
// indexes' pages split past their last key as a bulk load's do (our SQLite
// build's; a no-op on the system library): for a statement whose rows
// mostly go above all others, as a session's new rows do.
void seekHigh(sqlite3* db, Stmt& st);

}  // namespace tarvik::server

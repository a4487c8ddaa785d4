#pragma once
// ALTER SYSTEM SET on the parameters the server acts on: the new value is
// kept in the database's parameter table (V$PARAMETER) for every session.

#include <sqlite3.h>

#include <string>
#include <vector>

namespace tarvik::server {

// The words after ALTER SYSTEM: true when they set a parameter kept here
// (done), false when they are some other form.
bool setSystemParameter(sqlite3* db, const std::vector<std::string>& words);

}  // namespace tarvik::server

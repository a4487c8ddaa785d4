#pragma once
// Rows of a large INSERT committed in chunks before the statement ends: the
// row ids each writer reserved, one row of "SYS.INFLIGHT$" per range. The
// writer adds its range with its first chunk and deletes it with its last,
// so a reader's snapshot holds either no chunk, or chunks with their range,
// or every row without it; readers leave out the rows of another session's
// range (the committed rows seen through StoredRows).

#include <sqlite3.h>

#include <cstdint>
#include <vector>

namespace tarvik::server {

struct InflightRange {
  int64_t obj = 0;     // the stored table's object number, as the lock file keys tables
  int64_t lo = 0;      // the reserved row ids, inclusive
  int64_t hi = 0;
  int64_t sid = 0;     // the writing session
  int64_t serial = 0;
  int64_t owner = 0;   // the lock file's owner id of the writer's process
};

// Inside the caller's write transaction.
void insertInflightRange(sqlite3* db, const InflightRange& r);
void deleteInflightRange(sqlite3* db, int64_t obj, int64_t lo);
// Every range, by table and first row id.
std::vector<InflightRange> inflightRanges(sqlite3* db);

}  // namespace tarvik::server

#pragma once
// A segment as the dictionary keeps it, and what a space check asks of it
// (space.cpp makes and grows segments; space_check.cpp checks a table's).

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tarvik::server::ddl {

struct Segment {
  int64_t id = 0;
  std::string subKey, owner, name, partition, type, tablespace;
  int64_t blocks = 0, extents = 0, initial = 0, next = 0, pct = 0;
};

// The segment as the connection sees it now.
std::optional<Segment> segmentById(sqlite3* db, int64_t segId);
// Bytes of the storage engine's pages of a table or index.
int64_t pagesBytes(sqlite3* db, const char* schema, const std::string& name);
bool tableExists(sqlite3* db, const char* schema, const std::string& name);
// Extents added until the segment holds `neededBytes` (ORA-01654 when the
// tablespace cannot give more).
void grow(sqlite3* db, Segment& s, int64_t neededBytes);

}  // namespace tarvik::server::ddl

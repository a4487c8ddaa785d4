#pragma once
// Space in the tablespaces: segments of tables, indexes, clusters, LOBs and
// partitions, their extents in the data files, and the free extents left.
// Every block of a data file after its header belongs to exactly one extent
// or one free extent, so DBA_SEGMENTS, DBA_EXTENTS, DBA_FREE_SPACE and
// DBA_DATA_FILES add up.

#include <sqlite3.h>

#include <functional>
#include <memory>

#include <cstdint>
#include <string>

#include "server/engine/catalog.h"
#include "server/engine/shared_locks.h"
#include "server/engine/space_room.h"

namespace tarvik::server::ddl {

inline constexpr int64_t kBlockSize = 8192;
// A data file's first blocks hold its header and space bitmap.
inline constexpr int64_t kFileHeaderBlocks = 8;
// The largest smallfile data file, in blocks (MAXSIZE UNLIMITED).
inline constexpr int64_t kMaxFileBlocks = 4194302;

// Gives every object queued by the dictionary's triggers (dd_space_todo)
// the segments it should have: new ones get their initial extents, gone
// ones give theirs back, moved ones change tablespace. Runs inside the DDL
// statement's transaction; a tablespace that cannot take a segment fails
// the statement.
void settleSegments(sqlite3* db);

// Before a DML statement ends: refuses it when a segment of the table or of
// its indexes lies in an offline (ORA-00376) or read-only (ORA-00372)
// tablespace; when it wrote rows (`bytesBound` above 0, or -1 for no known
// bound), grows those segments until they cover the storage engine's pages
// of the table (committed and pending) and of its indexes (ORA-01653,
// ORA-01654 when the tablespace cannot give more). When `db` holds no write
// transaction (a statement in a transaction writes only its overlay), the
// growth is written through `writer`, which runs it in a short write
// transaction of its own.
using SegmentWriter = std::function<void(const std::function<void(sqlite3*)>& grow)>;

// What one connection's space checks read, kept while its data version
// stays put (it moves at every commit to the file, the connection's own
// or any other's): each table's segments with their tablespaces' states,
// and the pages of the committed stores, which a transaction's pending
// rows (in the pending database) leave as they are.
class SpaceCache {
 public:
  SpaceCache();
  ~SpaceCache();
  SpaceCache(const SpaceCache&) = delete;
  SpaceCache& operator=(const SpaceCache&) = delete;
  // The session's count of pending rows taken back (ServerSession::
  // pendingRewinds): when it moved, what was counted of them goes.
  void pendingRewinds(uint64_t rewinds);
  // The running statement's snapshot as the lock file tells it: the count
  // of commits before it began. With it the committed stores' pages read
  // before a growth of this session's own are kept past that growth's
  // commit while no commit since changed their tables.
  void statementSnapshot(SharedLocks* locks, uint64_t commitsBefore);
  struct Kept;
  std::unique_ptr<Kept> kept;
};

// `rows`: how many the statement wrote. With a cache, `room` is left what
// the next statements of one row of the table may take without a check.
void checkTableSpace(sqlite3* db, const ObjectInfo& table, int64_t bytesBound, const SegmentWriter& writer = {},
                     SpaceCache* cache = nullptr, int64_t rows = 1, SpaceRoom* room = nullptr);

// TRUNCATE: the table's and its indexes' segments keep their first extents only.
void trimSegments(sqlite3* db, int64_t tableId);

// A data file's new size (ALTER DATABASE DATAFILE ... RESIZE): ORA-03297
// when an extent lies beyond it.
void resizeDataFile(sqlite3* db, int64_t fileId, int64_t bytes);

// Whether a data file holds any extent.
bool fileHasExtents(sqlite3* db, int64_t fileId);

}  // namespace tarvik::server::ddl

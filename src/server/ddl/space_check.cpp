// A table's space check before its rows are written: its segments' pages
// measured against their extents, grown as the rows need.

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/api.h"
#include "server/ddl/space.h"
#include "server/ddl/space_segments.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

namespace {

using Measure = SpaceMeasure;
std::mutex measuresMutex;
// By database file, then segment; the maps under measuresMutex (their
// entries stay where they are: the segments keep pointers to them).
std::map<int64_t, Measure>& measuresOf(std::string_view database) {
  static std::map<std::string, std::map<int64_t, Measure>, std::less<>> m;
  auto it = m.find(database);
  if (it == m.end()) it = m.emplace(std::string(database), std::map<int64_t, Measure>()).first;
  return it->second;
}

}  // namespace

namespace {

// A segment of a table or of one of its indexes, with the state of its
// tablespace and the SQLite table or index whose pages it holds.
struct OwnedSegment {
  Segment seg;
  std::string store;
  bool table = false;
  bool lob = false;
  std::string status;
  int64_t headerFile = 0;
  int64_t offlineFiles = 0;
  // ORA-00376 or ORA-00372 when its tablespace takes no writes, else 0
  int refusal = 0;
  Measure* measure = nullptr;  // the process-wide one of its segment
};

std::vector<OwnedSegment> tableSegments(sqlite3* db, const ObjectInfo& table) {
  std::vector<OwnedSegment> owned;
  Stmt st(db, "SELECT s.seg_id, s.obj_kind, s.owner, s.segment_name, coalesce(s.partition_name, ''), s.segment_type, "
              "s.tablespace_name, s.blocks, s.extents, coalesce(s.initial_extent, 0), coalesce(s.next_extent, 0), "
              "coalesce(s.pct_increase, 0), t.status, coalesce(s.header_file, 0), "
              "(SELECT count(*) FROM dd_data_file d WHERE d.tablespace_name = s.tablespace_name "
              "AND d.online_status = 'OFFLINE') "
              "FROM dd_segment s JOIN dd_tablespace t ON t.tablespace_name = s.tablespace_name "
              "WHERE (s.obj_kind = 'T' AND s.obj_id = ?1) OR (s.obj_kind = 'I' AND s.obj_id IN "
              "(SELECT obj_id FROM dd_index WHERE table_owner = ?2 AND table_name = ?3)) ORDER BY s.seg_id");
  st.bind(1, table.id).bind(2, table.owner).bind(3, table.name);
  while (st.step()) {
    OwnedSegment o;
    o.seg = Segment{st.getInt(0), "", st.getText(2), st.getText(3), st.getText(4), st.getText(5), st.getText(6),
                    st.getInt(7), st.getInt(8), st.getInt(9), st.getInt(10), st.getInt(11)};
    o.table = st.getText(1) == "T";
    o.store = o.table ? table.store : o.seg.owner + "." + o.seg.name;
    o.status = st.getText(12);
    o.headerFile = st.getInt(13);
    o.offlineFiles = st.getInt(14);
    o.lob = o.seg.type == "LOBSEGMENT" || o.seg.type == "LOBINDEX";
    o.refusal = o.status == "OFFLINE" || o.offlineFiles > 0 ? 376 : o.status == "READ ONLY" ? 372 : 0;
    owned.push_back(std::move(o));
  }
  const char* file = sqlite3_db_filename(db, "main");
  std::lock_guard lock(measuresMutex);
  auto& measures = measuresOf(file ? file : "");
  for (OwnedSegment& o : owned) o.measure = &measures[o.seg.id];
  return owned;
}

}  // namespace

namespace {

// The pages of the connection's pending database (kPendingDb) and its
// free pages: a b-tree
// there gains a page from the file's end or from the free pages, so the
// two stay put while no b-tree grows, unless another gave pages back in
// between (a DELETE, rows taken back), after which the pages are counted.
struct PendingPages {
  int64_t total = 0;
  int64_t free = 0;
  bool operator==(const PendingPages&) const = default;
};

// A statement of one value, run again and again.
int64_t valueOf(Stmt& st) {
  const int64_t v = st.step() ? st.getInt(0) : -1;
  st.reset();
  return v;
}

int64_t pendingPageSize(sqlite3* db) {
  Stmt st(db, "PRAGMA " + quoteIdent(kPendingDb) + ".page_size");
  return st.step() ? st.getInt(0) : 0;
}

}  // namespace

struct SpaceCache::Kept {
  // the data version the segments (and the committed pages) were read at
  SpaceSegmentsMark segmentsAt;
  std::map<int64_t, std::vector<OwnedSegment>> segments;  // by table
  std::map<std::string, int64_t> committedBytes;          // by store of main
  // What tells whether the committed stores' pages still hold after the
  // data version moved: the lock file's count of commits before the
  // snapshot they were first read in, the schema's version then, and the
  // tables whose stores they are, with their generations then (a chunked
  // write commits before its statement ends).
  SharedLocks* locks = nullptr;
  uint64_t snapshotCommits = 0;  // the running statement's
  struct ReadTable {
    uint64_t generation = 0;
    // the dictionary's own tables are written by the server outside the
    // statements that note their commits in the lock file
    bool dictionary = false;
  };
  std::map<int64_t, ReadTable> readTables;
  std::optional<uint64_t> readSince;
  int64_t schemaVersion = -1;
  // A segment of this session grew through the writer since the data
  // version last moved: its commit wrote the dictionary's space tables only.
  bool grewOwn = false;
  // The pages of a table's pending rows when last counted, and the pending
  // database's pages then: while it has taken no page since, the rows' pages are
  // those counted (a loop's next rows mostly fit in the pages already
  // there). That database is the connection's own, so a commit to the file (a
  // segment's growth among them) leaves the count as it was.
  struct Counted {
    int64_t table = 0;
    PendingPages pages;
    int64_t pending = 0;
    // Since the count the database has only taken pages for this table's rows: no
    // pending row was taken back or deleted, no other table written. The
    // pending rows have then gained at most the pages it took.
    bool onlyGrown = true;
  };
  std::map<int64_t, Counted> counted;  // by segment
  int64_t pageSize = 0;                // the pending database's
  int64_t lastTable = 0;               // of the last check
  bool manyRowsBefore = false;         // the last check's statement wrote more than one row
  SpacePendingMark countedAt;          // the session's pendingRewinds, when last told

  // Pages the pending database gave back and took again may have gone from one b-tree to
  // another: no count stays a bound of its pending rows' growth.
  void notOnlyGrown() {
    for (auto& [seg, c] : counted) c.onlyGrown = false;
  }
  // The connection whose segments (and their measures) were read, and
  // its statements of the pending database's page counts, asked at every bound.
  sqlite3* segmentsDb = nullptr;
  std::optional<Stmt> pendingTotal, pendingFree;

  PendingPages pendingPages(sqlite3* db) {
    const std::string pragma = "PRAGMA " + quoteIdent(kPendingDb);
    if (!pendingTotal) pendingTotal.emplace(db, pragma + ".page_count", Stmt::Own{});
    if (!pendingFree) pendingFree.emplace(db, pragma + ".freelist_count", Stmt::Own{});
    const int64_t total = valueOf(*pendingTotal);
    return {total, valueOf(*pendingFree)};
  }

  // Usable at the connection's current snapshot: forgets what an older
  // data version read of the file, but for the committed stores' pages
  // past a growth of this session's own that nothing else came with.
  void settle(sqlite3* db, int mainTxnState) {
    const DataVersion now{dataVersion(db, mainTxnState)};
    if (segmentsAt.fresh(now)) return;
    segments.clear();
    if (!committedStoresHold(db)) {
      committedBytes.clear();
      readTables.clear();
      readSince.reset();
      schemaVersion = -1;
    }
    grewOwn = false;
    segmentsAt.keep(now);
  }

  bool committedStoresHold(sqlite3* db) const {
    if (!grewOwn || !locks || !readSince || committedBytes.empty()) return false;
    for (const auto& [id, t] : readTables)
      if (t.dictionary || t.generation % 2 != 0 || locks->tableGeneration(id) != t.generation ||
          locks->changedSince(*readSince, {id}))
        return false;
    return schemaVersionOf(db) == schemaVersion;
  }

  static int64_t schemaVersionOf(sqlite3* db) {
    Stmt st(db, "PRAGMA main.schema_version");
    return st.step() ? st.getInt(0) : -1;
  }

  // Before the pages of one of the table's committed stores are read.
  void readingCommitted(sqlite3* db, const ObjectInfo& table) {
    if (!locks) return;
    if (!readSince) {
      readSince = snapshotCommits;
      schemaVersion = schemaVersionOf(db);
    }
    if (!readTables.count(table.id))
      readTables[table.id] = {locks->tableGeneration(table.id), table.owner == "SYS" || table.owner == "SYSTEM"};
  }
};

SpaceCache::SpaceCache() : kept(std::make_unique<Kept>()) {}
SpaceCache::~SpaceCache() = default;

void SpaceCache::statementSnapshot(SharedLocks* locks, uint64_t commitsBefore) {
  kept->locks = locks;
  kept->snapshotCommits = commitsBefore;
}

void SpaceCache::pendingRewinds(uint64_t rewinds) {
  if (kept->countedAt.fresh({rewinds})) return;
  kept->countedAt.keep({rewinds});
  kept->counted.clear();
}

namespace {

// The table's segments: kept by the cache while its connection's data
// version holds, else read into `read`.
std::vector<OwnedSegment>& segmentsToCheck(sqlite3* db, const ObjectInfo& table, SpaceCache::Kept* kept,
                                           std::vector<OwnedSegment>& read) {
  if (!kept) return read = tableSegments(db, table);
  if (kept->segmentsDb != db) {
    kept->segments.clear();
    kept->pendingTotal.reset();
    kept->pendingFree.reset();
    kept->segmentsDb = db;
  }
  auto it = kept->segments.find(table.id);
  if (it == kept->segments.end()) it = kept->segments.emplace(table.id, tableSegments(db, table)).first;
  return it->second;
}

void refuseWrites(const std::vector<OwnedSegment>& segments) {
  for (const OwnedSegment& o : segments) {
    if (o.refusal == 376)
      throw OraError(376, "file " + std::to_string(o.headerFile) + " cannot be read at this time");
    if (o.refusal == 372)
      throw OraError(372, "file " + std::to_string(o.headerFile) + " cannot be modified at this time");
  }
}

// One check's reading of pages: the committed stores' pages stay put while
// the connection writes only its pending database (a transaction's pending rows).
struct PageReading {
  sqlite3* db;
  const ObjectInfo& table;
  SpaceCache::Kept* kept;
  const bool committedKept;

  int64_t committedBytes(const std::string& store) const {
    if (!committedKept) return pagesBytes(db, "main", store);
    auto it = kept->committedBytes.find(store);
    if (it == kept->committedBytes.end()) {
      kept->readingCommitted(db, table);
      it = kept->committedBytes.emplace(store, pagesBytes(db, "main", store)).first;
    }
    return it->second;
  }

  // The bytes of the table's own segment: its committed pages and its
  // pending rows' pages, counted only when no bound of them will do.
  int64_t tableBytes(const OwnedSegment& o) const {
    std::optional<PendingPages> pages;
    if (committedKept) {
      pages = kept->pendingPages(db);
      if (auto known = keptTableBytes(o, *pages)) return *known;
    }
    const std::string store = "ins$" + std::to_string(table.id);
    const std::string in(kPendingDb);
    const int64_t pending = tableExists(db, in.c_str(), store) ? pagesBytes(db, in.c_str(), store) : 0;
    if (pages) kept->counted[o.seg.id] = {table.id, *pages, pending, true};
    return committedBytes(o.store) + pending;
  }

  std::optional<int64_t> keptTableBytes(const OwnedSegment& o, const PendingPages& pages) const {
    auto it = kept->counted.find(o.seg.id);
    if (it != kept->counted.end() && it->second.table != table.id) it = kept->counted.end();
    if (it != kept->counted.end() && it->second.onlyGrown && it->second.pages == pages)
      return committedBytes(o.store) + it->second.pending;
    // Counting walks every pending page: first a bound that needs no
    // walk, enough when the segment's extents hold it (no growth).
    // The pending database's pages in use hold every pending table's pages.
    if (!kept->pageSize) kept->pageSize = pendingPageSize(db);
    const int64_t inUse = pages.total - pages.free;
    const int64_t committed = committedBytes(o.store);
    int64_t upper = committed + inUse * kept->pageSize;
    if (it != kept->counted.end() && it->second.onlyGrown && pages.total >= it->second.pages.total &&
        pages.free <= it->second.pages.free)
      upper = std::min(upper, committed + it->second.pending +
                                  (inUse - (it->second.pages.total - it->second.pages.free)) * kept->pageSize);
    if (pages.total >= 0 && pages.free >= 0 && kept->pageSize > 0 && upper <= o.seg.blocks * kBlockSize) return upper;
    return std::nullopt;
  }
};

// What the next statements of one row of the table may take without a
// check: the room left in each segment's extents.
void keepRoom(SpaceRoom& room, const SpaceCache::Kept& kept, sqlite3* db, const ObjectInfo& table,
              const std::vector<OwnedSegment>& segments) {
  room.limits.clear();
  bool tableSeen = false;
  for (const OwnedSegment& o : segments) {
    if (o.lob || (o.table && std::exchange(tableSeen, true))) continue;
    room.limits.push_back({o.measure, o.seg.blocks * kBlockSize});
  }
  room.table = table.id;
  room.at.keep(db, kept.countedAt.at(), kept.segmentsAt.at());
}

}  // namespace

void checkTableSpace(sqlite3* db, const ObjectInfo& table, int64_t bytesBound, const SegmentWriter& writer,
                     SpaceCache* cache, int64_t rows, SpaceRoom* room) {
  if (room) room->forget();
  SpaceCache::Kept* kept = cache ? cache->kept.get() : nullptr;
  const int mainTxnState = txnStateOfMain(db);
  if (kept) kept->settle(db, mainTxnState);
  std::vector<OwnedSegment> read;
  std::vector<OwnedSegment>& found = segmentsToCheck(db, table, kept, read);
  refuseWrites(found);
  if (kept && (bytesBound == 0 || kept->lastTable != table.id || kept->manyRowsBefore)) {
    // A DELETE gives pages back; another table's rows take pages too; a
    // statement's scratch rows (the row ids its checks read) held more
    // than a page after one of many rows, and the next one gives them back.
    kept->notOnlyGrown();
    kept->lastTable = table.id;
  }
  if (kept) kept->manyRowsBefore = rows > 1;
  if (bytesBound == 0) return;
  const PageReading pages{db, table, kept, kept && mainTxnState != SQLITE_TXN_WRITE};
  bool tableSeen = false, grownHere = false, grew = false;
  for (const OwnedSegment& o : found) {
    if (o.lob) continue;
    // a partitioned table's rows share one store: its first partition holds them
    if (o.table && std::exchange(tableSeen, true)) continue;
    // Pages are counted only when the rows written since the last count
    // could have outgrown the extents: counting walks the whole b-tree.
    if (bytesBound > 0 && keptUsable(server::Kept::SpaceMeasures) && o.measure->tryAdd(bytesBound, o.seg.blocks * kBlockSize))
      continue;
    const int64_t bytes = o.table ? pages.tableBytes(o) : pages.committedBytes(o.store);
    if (o.seg.blocks * kBlockSize < bytes) {
      grew = true;
      if (!writer || txnStateOfMain(db) == SQLITE_TXN_WRITE) {
        Segment seg = o.seg;
        grow(db, seg, bytes);
        grownHere = true;
      } else {
        writer([&](sqlite3* w) {
          if (auto fresh = segmentById(w, o.seg.id)) grow(w, *fresh, bytes);
        });
        if (kept) kept->grewOwn = true;
      }
    }
    o.measure->set(bytes);
  }
  // the connection's own write transaction holds the new extents until it
  // ends (or is rolled back): the next check reads them from it
  if (grownHere && kept) kept->segments.erase(table.id);
  // the segments as read hold: the next row's bytes go to their measures
  if (room && kept && !grew && rows == 1 && bytesBound > 0) keepRoom(*room, *kept, db, table, found);
}

}  // namespace tarvik::server::ddl

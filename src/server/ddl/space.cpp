/*
 * Keeps the books of tablespace space in the dictionary: dd_free_extent holds the free runs of
 * each data file, dd_extent the runs taken, dd_segment the totals per segment. settleSegments
 * takes the queued objects, works out the segments each should have, compares them with those on
 * record, and drops or creates the difference. New segments and the growth that DML asks for
 * through grow both end in addExtent, which sizes an extent, asks the quota and takes blocks with
 * findSpace; releaseExtents is the way back. Nothing here begins or commits a transaction, and
 * errors are thrown between writes, so the caller's transaction must undo a half-done change.
 */
#include "server/ddl/space.h"
#include "server/ddl/space_segments.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "server/api.h"
#include "server/engine/sqlite_util.h"
#include "server/security/accounts.h"

namespace tarvik::server::ddl {

namespace {

// One dd_tablespace row, as far as extent sizing and the refusals need it. The sizes are in bytes,
// and next = 0 means that no NEXT is set.
struct Tablespace {
  std::string name, status, contents, management, allocation;
  int64_t initial = 65536, next = 0, pct = 0;
};

// The select list follows the field order of Tablespace, which is filled by position: change both
// together.
std::optional<Tablespace> tablespace(sqlite3* db, const std::string& name) {
  Stmt st(db, "SELECT tablespace_name, status, contents, extent_management, allocation_type, "
              "coalesce(initial_extent, 65536), coalesce(next_extent, 0), coalesce(pct_increase, 0) "
              "FROM dd_tablespace WHERE tablespace_name = ?1");
  st.bind(1, name);
  if (!st.step()) return std::nullopt;
  return Tablespace{st.getText(0), st.getText(1), st.getText(2), st.getText(3), st.getText(4),
                    st.getInt(5), st.getInt(6), st.getInt(7)};
}

// A segment as its object asks for it.
struct Wanted {
  // subKey tells the segments of one object apart, for example "TABLE", "LOBINDEX|5" or "INDEX
  // PARTITION|P1". settle matches on it, so its form must agree with the sub_key values already
  // stored.
  std::string subKey, owner, name, partition, type, tablespace;
  // Sizes are in bytes. These values stand when the dictionary column is null, see readStorage.
  int64_t initial = 65536, next = 0, minExtents = 1, maxExtents = 2147483645, pct = 0;
};

// Bytes to whole blocks, rounded up and at least 1: 0 gives 1, 8192 gives 1, 8193 gives 2. The
// lower limit keeps an extent from being empty, which would make the loops that add extents run on
// without progress.
int64_t ceilBlocks(int64_t bytes) { return std::max<int64_t>(1, (bytes + kBlockSize - 1) / kBlockSize); }

// The size of a segment's next extent by its tablespace's rule.
int64_t nextExtentBlocks(const Tablespace& ts, const Segment& s) {
  // Uniform tablespaces ignore the segment's own storage values, so this test comes before the
  // growth steps below.
  if (ts.allocation == "UNIFORM") return ceilBlocks(ts.initial);
  // The step depends on how many extents the segment already has. The first 16 of 8 blocks (64 KB)
  // make 1 MB, the next 63 of 1 MB bring it to 64 MB, the next 120 of 8 MB to 1 GB, and from then
  // on an extent is 64 MB.
  if (ts.management == "LOCAL") {
    if (s.extents < 16) return 8;
    if (s.extents < 79) return 128;
    if (s.extents < 199) return 1024;
    return 8192;
  }
  // From here on the tablespace is dictionary managed: the first extent is INITIAL, the second
  // NEXT, and later ones grow by PCTINCREASE. A zero in the segment falls back to the tablespace's
  // value.
  if (s.extents == 0) return ceilBlocks(s.initial ? s.initial : ts.initial);
  double next = static_cast<double>(s.next ? s.next : ts.next ? ts.next : ts.initial);
  // The exponent is extents - 1, so the second extent is NEXT itself. With NEXT 65536 and 50
  // percent, the extents after the first take 8, 12 and 18 blocks.
  if (s.extents > 1) next *= std::pow(1.0 + static_cast<double>(s.pct) / 100.0, static_cast<double>(s.extents - 1));
  return ceilBlocks(static_cast<int64_t>(next));
}

// Gives back [block, block + blocks) of a file, joined with free neighbours.
void freeBlocks(sqlite3* db, int64_t file, int64_t block, int64_t blocks) {
  // The nearest free run before the block is a neighbour only if it ends exactly where the
  // returned run starts. With 9..16 and 25..32 free, giving back 17..24 leaves one row: block 9,
  // 24 blocks. Without the joining, free space would split into pieces too small for a later large
  // extent.
  Stmt prev(db, "SELECT block_id, blocks FROM dd_free_extent WHERE file_id = ?1 AND block_id < ?2 "
                "ORDER BY block_id DESC LIMIT 1");
  prev.bind(1, file).bind(2, block);
  if (prev.step() && prev.getInt(0) + prev.getInt(1) == block) {
    int64_t start = prev.getInt(0);
    Stmt del(db, "DELETE FROM dd_free_extent WHERE file_id = ?1 AND block_id = ?2");
    del.bind(1, file).bind(2, start).run();
    blocks += block - start;
    block = start;
  }
  Stmt next(db, "SELECT blocks FROM dd_free_extent WHERE file_id = ?1 AND block_id = ?2");
  // block and blocks may already include the run before; their sum is still the first block after
  // the returned run.
  next.bind(1, file).bind(2, block + blocks);
  if (next.step()) {
    blocks += next.getInt(0);
    Stmt del(db, "DELETE FROM dd_free_extent WHERE file_id = ?1 AND block_id = ?2");
    // blocks has just grown by the neighbour's length, so that length is subtracted again to get
    // the neighbour's own block_id.
    del.bind(1, file).bind(2, block + blocks - next.getInt(0)).run();
  }
  Stmt ins(db, "INSERT INTO dd_free_extent (file_id, block_id, blocks) VALUES (?1, ?2, ?3)");
  ins.bind(1, file).bind(2, block).bind(3, blocks).run();
}

// Takes `blocks` from the start of a free extent.
void carve(sqlite3* db, int64_t file, int64_t block, int64_t freeBlocksThere, int64_t blocks) {
  // An exact fit removes the row, so no free extent of zero blocks is left behind. Otherwise the
  // row's start moves up past the blocks taken.
  if (freeBlocksThere == blocks) {
    Stmt del(db, "DELETE FROM dd_free_extent WHERE file_id = ?1 AND block_id = ?2");
    del.bind(1, file).bind(2, block).run();
    return;
  }
  Stmt up(db, "UPDATE dd_free_extent SET block_id = ?3, blocks = ?4 WHERE file_id = ?1 AND block_id = ?2");
  up.bind(1, file).bind(2, block).bind(3, block + blocks).bind(4, freeBlocksThere - blocks).run();
}

// Where an extent starts: the file and its first block. Its length is the one the caller asked
// for.
struct Place {
  int64_t file = 0, block = 0;
};

// A free run of `blocks` in the tablespace: the first that fits, in file
// order; else an auto-extensible file grown by its increment (up to its
// maximum) at its end.
std::optional<Place> findSpace(sqlite3* db, const std::string& ts, int64_t blocks) {
  // By the time this returns, the blocks are already out of dd_free_extent. The caller must record
  // them in dd_extent, or they belong to nobody.
  Stmt fit(db, "SELECT f.file_id, f.block_id, f.blocks FROM dd_free_extent f JOIN dd_data_file d "
               "ON d.file_id = f.file_id WHERE d.tablespace_name = ?1 AND d.temporary = 0 AND "
               "d.online_status <> 'OFFLINE' AND f.blocks >= ?2 ORDER BY f.file_id, f.block_id LIMIT 1");
  fit.bind(1, ts).bind(2, blocks);
  if (fit.step()) {
    Place p{fit.getInt(0), fit.getInt(1)};
    carve(db, p.file, p.block, fit.getInt(2), blocks);
    return p;
  }
  // No single free run is long enough. Files are tried one at a time, since an extent cannot span
  // two of them.
  Stmt files(db, "SELECT file_id, bytes, maxbytes, increment_by FROM dd_data_file WHERE tablespace_name = ?1 "
                 "AND temporary = 0 AND autoextensible = 'YES' AND online_status <> 'OFFLINE' ORDER BY file_id");
  files.bind(1, ts);
  while (files.step()) {
    const int64_t file = files.getInt(0), fileBlocks = files.getInt(1) / kBlockSize;
    // Both limits apply, the file's own MAXSIZE and the largest file size. If the file is already
    // past the limit, newBlocks falls below fileBlocks and the file is skipped.
    const int64_t maxBlocks = std::min(kMaxFileBlocks, files.getInt(2) / kBlockSize);
    const int64_t increment = std::max<int64_t>(1, files.getInt(3));
    // free blocks that already end the file
    int64_t tail = 0;
    Stmt last(db, "SELECT block_id, blocks FROM dd_free_extent WHERE file_id = ?1 ORDER BY block_id DESC LIMIT 1");
    last.bind(1, file);
    // Blocks are numbered from 1, so a file of 100 blocks ends at block 100 and a free run
    // reaching its end has block_id + blocks = 101.
    if (last.step() && last.getInt(0) + last.getInt(1) == fileBlocks + 1) tail = last.getInt(1);
    // Above zero here: a tail of `blocks` or more would have been found by the first query.
    const int64_t shortfall = blocks - tail;
    // Growth is in whole increments, cut off at the maximum. With 100 blocks, a free tail of 4, 10
    // wanted and an increment of 8, the shortfall is 6 and the file grows to 108.
    int64_t newBlocks = std::min(maxBlocks, fileBlocks + (shortfall + increment - 1) / increment * increment);
    if (newBlocks - fileBlocks < shortfall) continue;
    Stmt grow(db, "UPDATE dd_data_file SET bytes = ?2 WHERE file_id = ?1");
    grow.bind(1, file).bind(2, newBlocks * kBlockSize).run();
    // The new blocks join the tail, so the carve below finds one row starting at the tail. In the
    // example 101..108 joins 97..100 to make 12 blocks from 97; 10 are taken and 2 stay free at
    // 107.
    freeBlocks(db, file, fileBlocks + 1, newBlocks - fileBlocks);
    const int64_t start = fileBlocks + 1 - tail;
    carve(db, file, start, tail + newBlocks - fileBlocks, blocks);
    return Place{file, start};
  }
  return std::nullopt;
}

// Any other status passes. Space can still be given back in an offline or read-only tablespace,
// since releaseExtents does not ask here.
void refuseAllocation(const Tablespace& ts) {
  if (ts.status == "OFFLINE")
    throw OraError(1542, "tablespace '" + ts.name + "' is offline, cannot allocate space in it");
  if (ts.status == "READ ONLY")
    throw OraError(1647, "tablespace '" + ts.name + "' is read-only, cannot allocate space in it");
}

// ORA-01653 and kin: the segment could not get its next extent.
[[noreturn]] void cannotExtend(const Segment& s, int64_t blocks) {
  // `blocks` is the size of the extent that failed, in blocks, not what the statement lacked in
  // total.
  const std::string by = " by " + std::to_string(blocks) + " in tablespace " + s.tablespace;
  const std::string what = s.owner + "." + s.name;
  if (s.type == "TABLE" || s.type == "CLUSTER") throw OraError(1653, "unable to extend table " + what + by);
  if (s.type == "INDEX") throw OraError(1654, "unable to extend index " + what + by);
  if (s.type == "TABLE PARTITION" || s.type == "TABLE SUBPARTITION")
    throw OraError(1688, "unable to extend table " + what + " partition " + s.partition + by);
  if (s.type == "INDEX PARTITION" || s.type == "INDEX SUBPARTITION")
    throw OraError(1683, "unable to extend index " + what + " partition " + s.partition + by);
  throw OraError(1691, "unable to extend lob segment " + what + by);
}

// Adds one extent to the segment; false when the tablespace has no room.
bool addExtent(sqlite3* db, const Tablespace& ts, Segment& s, int64_t* wanted = nullptr) {
  const int64_t blocks = nextExtentBlocks(ts, s);
  // Set before anything can fail, so that grow can name the size in its error when this returns
  // false.
  if (wanted) *wanted = blocks;
  // The quota is asked before findSpace takes blocks or enlarges a file.
  security::checkQuota(db, s.owner, ts.name, blocks * kBlockSize, s.extents == 0);
  auto place = findSpace(db, ts.name, blocks);
  if (!place) return false;
  Stmt ext(db, "INSERT INTO dd_extent (seg_id, extent_id, file_id, block_id, blocks) VALUES (?1, ?2, ?3, ?4, ?5)");
  // The current extent count serves as the new extent_id, so ids run 0, 1, 2 without gaps. This
  // needs `s` to match the stored row: a stale count would give an id already used.
  ext.bind(1, s.id).bind(2, s.extents).bind(3, place->file).bind(4, place->block).bind(5, blocks).run();
  // The coalesce keeps the header at the first extent's place; later extents leave it alone.
  Stmt seg(db, "UPDATE dd_segment SET bytes = bytes + ?2, blocks = blocks + ?3, extents = extents + 1, "
               "header_file = coalesce(header_file, ?4), header_block = coalesce(header_block, ?5) WHERE seg_id = ?1");
  seg.bind(1, s.id).bind(2, blocks * kBlockSize).bind(3, blocks).bind(4, place->file).bind(5, place->block).run();
  // The caller's copy moves along with the row, because the loops in allocateInitial and grow test
  // s.blocks and the next extent's size depends on s.extents.
  s.blocks += blocks;
  s.extents += 1;
  return true;
}

// Gives back every extent of a segment from extent `keep` on.
void releaseExtents(sqlite3* db, int64_t segId, int64_t keep) {
  // The extents are collected first, because their rows are deleted before the blocks go back to
  // the free list. Cutting from the end keeps the remaining ids dense, as addExtent needs.
  std::vector<std::array<int64_t, 3>> extents;
  {
    Stmt st(db, "SELECT file_id, block_id, blocks FROM dd_extent WHERE seg_id = ?1 AND extent_id >= ?2");
    st.bind(1, segId).bind(2, keep);
    while (st.step()) extents.push_back({st.getInt(0), st.getInt(1), st.getInt(2)});
  }
  Stmt del(db, "DELETE FROM dd_extent WHERE seg_id = ?1 AND extent_id >= ?2");
  del.bind(1, segId).bind(2, keep).run();
  int64_t blocks = 0;
  for (const auto& e : extents) {
    freeBlocks(db, e[0], e[1], e[2]);
    blocks += e[2];
  }
  Stmt seg(db, "UPDATE dd_segment SET bytes = bytes - ?2, blocks = blocks - ?3, extents = extents - ?4 "
               "WHERE seg_id = ?1");
  seg.bind(1, segId).bind(2, blocks * kBlockSize).bind(3, blocks).bind(4, static_cast<int64_t>(extents.size())).run();
}

// The extents go back first. Deleting the segment row alone would leave its blocks neither free
// nor owned by a segment.
void dropSegment(sqlite3* db, int64_t segId) {
  releaseExtents(db, segId, 0);
  Stmt del(db, "DELETE FROM dd_segment WHERE seg_id = ?1");
  del.bind(1, segId).run();
}

// The first extents of a new (or moved) segment: enough for its INITIAL.
void allocateInitial(sqlite3* db, Segment& s) {
  auto ts = tablespace(db, s.tablespace);
  if (!ts) throw OraError(959, "tablespace '" + s.tablespace + "' does not exist");
  refuseAllocation(*ts);
  if (ts->contents == "TEMPORARY")
    throw OraError(2195, "Attempt to create PERMANENT object in a TEMPORARY tablespace");
  if (ts->contents == "UNDO") throw OraError(30022, "Cannot create segments in undo tablespace");
  // One extent is made even for an INITIAL of 0, and more follow until the target is met. An
  // INITIAL of 1 MB is 128 blocks: 16 extents of 8 in a locally managed tablespace with growing
  // sizes, a single one where the uniform size is 1 MB.
  const int64_t target = ceilBlocks(s.initial);
  do {
    if (!addExtent(db, *ts, s))
      throw OraError(1658, "unable to create INITIAL extent for segment in tablespace " + s.tablespace);
  } while (s.blocks < target);
}

// The names at the end stand in when the owner has no row in dd_user.
std::string defaultTablespaceOf(sqlite3* db, const std::string& owner) {
  Stmt st(db, "SELECT default_tablespace FROM dd_user WHERE name = ?1");
  st.bind(1, owner);
  if (st.step()) return st.getText(0);
  return owner == "SYS" || owner == "SYSTEM" ? "SYSTEM" : "USERS";
}

// Reads the storage columns (initial_extent .. pct_increase) at `col`.
void readStorage(const Stmt& st, int col, Wanted& w) {
  // A null column leaves the default of Wanted in place, whereas a stored 0 is taken as 0.
  if (!st.isNull(col)) w.initial = st.getInt(col);
  if (!st.isNull(col + 1)) w.next = st.getInt(col + 1);
  if (!st.isNull(col + 2)) w.minExtents = st.getInt(col + 2);
  if (!st.isNull(col + 3)) w.maxExtents = st.getInt(col + 3);
  if (!st.isNull(col + 4)) w.pct = st.getInt(col + 4);
}

// readStorage reads these five by position, so their order must stay as it is there.
#define STORAGE_COLUMNS "initial_extent, next_extent, min_extents, max_extents, pct_increase"

// Partition segments: the subpartitions, and the partitions that have none.
void partitionSegments(sqlite3* db, const std::string& owner, const std::string& name, const std::string& objectType,
                       std::vector<Wanted>& out) {
  std::string fallback;
  {
    Stmt d(db, "SELECT def_tablespace_name FROM dd_part_object WHERE owner = ?1 AND name = ?2 AND object_type = ?3");
    d.bind(1, owner).bind(2, name).bind(3, objectType);
    if (d.step() && !d.isNull(0)) fallback = d.getText(0);
  }
  if (fallback.empty()) fallback = defaultTablespaceOf(db, owner);
  // A partition with subpartitions has a row of its own, with a null subpartition_name, which
  // holds no segment. If P1 has subpartitions A and B and P2 has none, the result is A, B and P2.
  Stmt st(db, "SELECT partition_name, subpartition_name, tablespace_name, " STORAGE_COLUMNS " FROM dd_partition p "
              "WHERE owner = ?1 AND object_name = ?2 AND object_type = ?3 AND (subpartition_name IS NOT NULL OR "
              "NOT EXISTS (SELECT 1 FROM dd_partition q WHERE q.owner = p.owner AND q.object_name = p.object_name "
              "AND q.object_type = p.object_type AND q.partition_name = p.partition_name AND "
              "q.subpartition_name IS NOT NULL)) ORDER BY position, subposition");
  st.bind(1, owner).bind(2, name).bind(3, objectType);
  while (st.step()) {
    Wanted w;
    const bool sub = !st.isNull(1);
    // For a subpartition its own name goes into `partition`; the parent's name is not kept in the
    // segment.
    w.partition = st.getText(sub ? 1 : 0);
    w.type = objectType + (sub ? " SUBPARTITION" : " PARTITION");
    w.subKey = w.type + "|" + w.partition;
    w.owner = owner;
    w.name = name;
    w.tablespace = st.isNull(2) ? fallback : st.getText(2);
    readStorage(st, 3, w);
    out.push_back(w);
  }
}

// kind is "T" for a table and "I" for an index; anything else is read as a cluster. An object that
// is gone, or that holds no space of its own, gives an empty list, which makes settle drop
// whatever segments it still has.
std::vector<Wanted> wantedSegments(sqlite3* db, const std::string& kind, int64_t id) {
  std::vector<Wanted> out;
  if (kind == "T") {
    Stmt st(db, "SELECT owner, table_name, tablespace_name, partitioned, temporary, external, cluster_name, "
                "coalesce(iot_type, ''), " STORAGE_COLUMNS " FROM dd_table WHERE obj_id = ?1");
    st.bind(1, id);
    if (!st.step()) return out;
    const std::string owner = st.getText(0), name = st.getText(1);
    // Partitioned tables leave here, so the LOB segments below are made for unpartitioned tables.
    if (st.getText(3) == "YES") {
      partitionSegments(db, owner, name, "TABLE", out);
      return out;
    }
    // These tables have no segment: no tablespace named, temporary, external, stored in a cluster,
    // or index-organized.
    if (st.isNull(2) || st.getText(4) == "Y" || st.getInt(5) != 0 || !st.isNull(6) || st.getText(7) == "IOT")
      return out;
    Wanted t;
    t.subKey = "TABLE";
    t.owner = owner;
    t.name = name;
    t.type = "TABLE";
    t.tablespace = st.getText(2);
    readStorage(st, 8, t);
    out.push_back(t);
    // Each LOB column keeps its values in a LOB segment beside its LOB index.
    Stmt lobs(db, "SELECT \"COL#\" FROM \"SYS.COL$\" WHERE \"OBJ#\" = ?1 AND TYPE IN ('CLOB', 'BLOB', 'NCLOB') "
                  "ORDER BY \"COL#\"");
    lobs.bind(1, id);
    while (lobs.step()) {
      char buf[64];
      const int col = static_cast<int>(lobs.getInt(0));
      for (const auto& [prefix, type] : {std::pair{"SYS_LOB", "LOBSEGMENT"}, std::pair{"SYS_IL", "LOBINDEX"}}) {
        // For table id 1234 and column 5 this gives SYS_LOB0000001234C00005$$ and
        // SYS_IL0000001234C00005$$. The key below uses the column number, so the pair belongs to
        // the column whatever its name.
        snprintf(buf, sizeof buf, "%s%010lldC%05d$$", prefix, static_cast<long long>(id), col);
        Wanted l;
        l.subKey = std::string(type) + "|" + std::to_string(col);
        l.owner = owner;
        l.name = buf;
        l.type = type;
        // LOB segments follow the table's tablespace, so moving the table moves them too, but they
        // keep the default storage values.
        l.tablespace = t.tablespace;
        out.push_back(l);
      }
    }
    return out;
  }
  const bool index = kind == "I";
  // The constants 'NO' and 'N' hold the places of partitioned and temporary for a cluster, so that
  // the column positions below fit both queries.
  Stmt st(db, index ? "SELECT owner, index_name, tablespace_name, partitioned, temporary, " STORAGE_COLUMNS
                      " FROM dd_index WHERE obj_id = ?1"
                    : "SELECT owner, cluster_name, tablespace_name, 'NO', 'N', " STORAGE_COLUMNS
                      " FROM dd_cluster WHERE obj_id = ?1");
  st.bind(1, id);
  if (!st.step()) return out;
  if (st.getText(3) == "YES") {
    partitionSegments(db, st.getText(0), st.getText(1), "INDEX", out);
    return out;
  }
  if (st.isNull(2) || st.getText(4) == "Y") return out;
  Wanted w;
  w.subKey = w.type = index ? "INDEX" : "CLUSTER";
  w.owner = st.getText(0);
  w.name = st.getText(1);
  w.tablespace = st.getText(2);
  readStorage(st, 5, w);
  out.push_back(w);
  return out;
}

#undef STORAGE_COLUMNS

// The columns stand in the field order of Segment, which segmentById and segmentsOf fill by
// position.
#define SEGMENT_COLUMNS                                                                                   \
  "SELECT seg_id, sub_key, owner, segment_name, coalesce(partition_name, ''), segment_type, tablespace_name, " \
  "blocks, extents, coalesce(initial_extent, 0), coalesce(next_extent, 0), coalesce(pct_increase, 0) FROM dd_segment "

}  // namespace

// Reads the segment's present counts. A caller that goes on to add extents through another
// connection needs them, because a copy read earlier may hold an outdated extent count.
std::optional<Segment> segmentById(sqlite3* db, int64_t segId) {
  Stmt st(db, SEGMENT_COLUMNS "WHERE seg_id = ?1");
  st.bind(1, segId);
  if (!st.step()) return std::nullopt;
  return Segment{st.getInt(0), st.getText(1), st.getText(2), st.getText(3), st.getText(4), st.getText(5),
                 st.getText(6), st.getInt(7), st.getInt(8), st.getInt(9), st.getInt(10), st.getInt(11)};
}

namespace {

std::vector<Segment> segmentsOf(sqlite3* db, const std::string& kind, int64_t id) {
  std::vector<Segment> out;
  Stmt st(db, SEGMENT_COLUMNS "WHERE obj_kind = ?1 AND obj_id = ?2 ORDER BY seg_id");
  st.bind(1, kind).bind(2, id);
  while (st.step())
    out.push_back(Segment{st.getInt(0), st.getText(1), st.getText(2), st.getText(3), st.getText(4), st.getText(5),
                          st.getText(6), st.getInt(7), st.getInt(8), st.getInt(9), st.getInt(10), st.getInt(11)});
  return out;
}

#undef SEGMENT_COLUMNS

void createSegment(sqlite3* db, const std::string& kind, int64_t id, const Wanted& w) {
  Stmt ins(db, "INSERT INTO dd_segment (obj_kind, obj_id, sub_key, owner, segment_name, partition_name, segment_type, "
               "tablespace_name, initial_extent, next_extent, min_extents, max_extents, pct_increase) VALUES "
               "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
  ins.bind(1, kind).bind(2, id).bind(3, w.subKey).bind(4, w.owner).bind(5, w.name);
  if (w.partition.empty()) ins.bindNull(6); else ins.bind(6, w.partition);
  ins.bind(7, w.type).bind(8, w.tablespace).bind(9, w.initial).bind(10, w.next).bind(11, w.minExtents);
  ins.bind(12, w.maxExtents).bind(13, w.pct).run();
  // The row id is read before allocateInitial, whose inserts into dd_extent would replace it. The
  // segment starts with 0 blocks and 0 extents, and addExtent counts up from there.
  Segment s{sqlite3_last_insert_rowid(db), w.subKey, w.owner, w.name, w.partition, w.type, w.tablespace,
            0, 0, w.initial, w.next, w.pct};
  allocateInitial(db, s);
}

// Matches what is on record against what is wanted. Matched entries leave `wanted`, so what
// remains at the end has to be created; running it again with nothing changed writes nothing.
void settle(sqlite3* db, const std::string& kind, int64_t id) {
  std::vector<Wanted> wanted = wantedSegments(db, kind, id);
  for (const Segment& have : segmentsOf(db, kind, id)) {
    auto it = std::find_if(wanted.begin(), wanted.end(), [&](const Wanted& w) { return w.subKey == have.subKey; });
    if (it == wanted.end()) {
      dropSegment(db, have.id);
      continue;
    }
    if (it->tablespace != have.tablespace) {
      // The entry stays in `wanted`, which is what gets the segment made again.
      dropSegment(db, have.id);  // moved: made again below in its new tablespace
      continue;
    }
    // A rename or a new owner changes the row and leaves the extents where they are.
    if (it->owner != have.owner || it->name != have.name) {
      Stmt up(db, "UPDATE dd_segment SET owner = ?2, segment_name = ?3 WHERE seg_id = ?1");
      up.bind(1, have.id).bind(2, it->owner).bind(3, it->name).run();
    }
    wanted.erase(it);
  }
  // Creation comes after the drops, so new segments can use the blocks just given back.
  for (const Wanted& w : wanted) createSegment(db, kind, id, w);
}

}  // namespace

// Counts by visiting the b-tree's pages, so the cost grows with the table. The schema goes into
// the SQL text as it is and must be a plain schema name; a name with no pages gives 0.
int64_t pagesBytes(sqlite3* db, const char* schema, const std::string& name) {
  // one row for the whole b-tree, not one per page
  Stmt st(db, std::string("SELECT coalesce(sum(pgsize), 0) FROM dbstat('") + schema + "', 1) WHERE name = ?1");
  st.bind(1, name);
  return st.step() ? st.getInt(0) : 0;
}

// Looks in sqlite_master by name without regard to type, so an index or view of that name counts
// as well.
bool tableExists(sqlite3* db, const char* schema, const std::string& name) {
  Stmt st(db, "SELECT 1 FROM " + quoteIdent(schema) + ".sqlite_master WHERE name = ?1");
  st.bind(1, name);
  return st.step();
}

// Adds extents until the segment covers neededBytes. With 8 blocks (65536 bytes) and 100000
// needed, one more extent of 8 is enough. A segment already large enough returns before the
// tablespace's status is looked at. `s` must hold the current counts and is updated on the way.
void grow(sqlite3* db, Segment& s, int64_t neededBytes) {
  if (s.blocks * kBlockSize >= neededBytes) return;
  auto ts = tablespace(db, s.tablespace);
  if (!ts) return;
  refuseAllocation(*ts);
  while (s.blocks * kBlockSize < neededBytes) {
    int64_t blocks = 0;
    if (!addExtent(db, *ts, s, &blocks)) cannotExtend(s, blocks);
  }
}

void settleSegments(sqlite3* db) {
  std::vector<std::pair<std::string, int64_t>> todo;
  {
    Stmt st(db, "SELECT obj_kind, obj_id FROM dd_space_todo");
    while (st.step()) todo.emplace_back(st.getText(0), st.getInt(1));
  }
  if (todo.empty()) return;
  // The queue is emptied from the copy taken above, before the work: an entry added while settling
  // stays for the next call. If a segment cannot be made, the rollback of the transaction brings
  // the queue back.
  execSql(db, "DELETE FROM dd_space_todo");
  for (const auto& [kind, id] : todo) settle(db, kind, id);
}

void trimSegments(sqlite3* db, int64_t tableId) {
  std::vector<int64_t> segs;
  {
    // LOB segments are stored under the table's own id with kind 'T', so they are trimmed too.
    Stmt st(db, "SELECT seg_id FROM dd_segment WHERE (obj_kind = 'T' AND obj_id = ?1) OR (obj_kind = 'I' AND obj_id IN "
                "(SELECT i.obj_id FROM dd_index i JOIN dd_table t ON i.table_owner = t.owner AND "
                "i.table_name = t.table_name WHERE t.obj_id = ?1))");
    st.bind(1, tableId);
    while (st.step()) segs.push_back(st.getInt(0));
  }
  for (int64_t seg : segs) {
    // keep the extents that hold the segment's INITIAL
    Stmt st(db, "SELECT e.extent_id, e.blocks, coalesce(s.initial_extent, 65536) FROM dd_extent e JOIN dd_segment s "
                "ON s.seg_id = e.seg_id WHERE e.seg_id = ?1 ORDER BY e.extent_id");
    st.bind(1, seg);
    int64_t kept = 0, keep = 0;
    while (st.step()) {
      // The first extent is kept whatever its size, then as many as INITIAL needs. An INITIAL of
      // 100000 bytes is 13 blocks, so with extents of 8 the first two stay and the release starts
      // at id 2. A segment without extents gives keep = 0 and releases nothing.
      if (keep > 0 && kept >= ceilBlocks(st.getInt(2))) break;
      kept += st.getInt(1);
      keep = st.getInt(0) + 1;
    }
    releaseExtents(db, seg, keep);
  }
}

void resizeDataFile(sqlite3* db, int64_t fileId, int64_t bytes) {
  Stmt f(db, "SELECT bytes FROM dd_data_file WHERE file_id = ?1");
  f.bind(1, fileId);
  if (!f.step()) return;
  // A part of a block at the end does not count. If both sizes give the same number of blocks,
  // just the stored byte size changes.
  const int64_t oldBlocks = f.getInt(0) / kBlockSize, newBlocks = bytes / kBlockSize;
  if (newBlocks > oldBlocks) {
    freeBlocks(db, fileId, oldBlocks + 1, newBlocks - oldBlocks);
  } else if (newBlocks < oldBlocks) {
    // An extent's last block is block_id + blocks - 1. The check comes before the first write, so
    // a refused resize changes nothing; a size that leaves no block after the header is refused as
    // well.
    Stmt used(db, "SELECT 1 FROM dd_extent WHERE file_id = ?1 AND block_id + blocks - 1 > ?2 LIMIT 1");
    used.bind(1, fileId).bind(2, newBlocks);
    if (newBlocks <= kFileHeaderBlocks || used.step())
      throw OraError(3297, "file contains used data beyond requested RESIZE value");
    // Free runs wholly beyond the new end must go before the cut: one starting at 51 with a new
    // end of 50 would otherwise be cut to 0 blocks.
    Stmt del(db, "DELETE FROM dd_free_extent WHERE file_id = ?1 AND block_id > ?2");
    del.bind(1, fileId).bind(2, newBlocks).run();
    // The one free run that may cross the new end is shortened to stop there. A run 41..60 with a
    // new end of 50 keeps 50 - 41 + 1 = 10 blocks.
    Stmt cut(db, "UPDATE dd_free_extent SET blocks = ?2 - block_id + 1 WHERE file_id = ?1 AND block_id + blocks - 1 > ?2");
    cut.bind(1, fileId).bind(2, newBlocks).run();
  }
  Stmt up(db, "UPDATE dd_data_file SET bytes = ?2 WHERE file_id = ?1");
  up.bind(1, fileId).bind(2, bytes).run();
}

// Free runs do not count: a file whose blocks are all free gives false.
bool fileHasExtents(sqlite3* db, int64_t fileId) {
  Stmt st(db, "SELECT 1 FROM dd_extent WHERE file_id = ?1 LIMIT 1");
  st.bind(1, fileId);
  return st.step();
}

}  // namespace tarvik::server::ddl

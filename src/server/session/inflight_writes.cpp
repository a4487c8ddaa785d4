// Removing unfinished chunked INSERTs, and unique keys met on another
// writer's in-flight rows (see inflight_writes.h).

#include "server/session/inflight_writes.h"

#include <optional>

#include "server/engine/sqlite_util.h"
#include "server/session/change_log.h"
#include "server/session/server_session.h"

namespace tarvik::server {

void removeInflightWrite(sqlite3* db, const std::string& store, const InflightRange& r, int64_t firstScn,
                         int64_t lastScn) {
  Stmt rows(db, "DELETE FROM " + quoteIdent(store) + " WHERE rowid BETWEEN ?1 AND ?2");
  rows.bind(1, r.lo).bind(2, r.hi);
  rows.run();
  if (lastScn >= firstScn) deleteChanges(db, firstScn, lastScn);
  deleteInflightRange(db, r.obj, r.lo);
}

namespace {

// The change-log rows of a dead writer's range: the writer's newest rows of
// the table (nobody commits for a session after it died) are its statement's
// when the first of that statement names the range's first row.
std::optional<std::pair<int64_t, int64_t>> inflightChanges(sqlite3* db, const InflightRange& r) {
  Stmt last(db, "SELECT XSQN, CSCN FROM \"SYS.REDO$\" WHERE SID = ?1 AND \"SERIAL#\" = ?2 AND \"OBJ#\" = ?3 "
                "ORDER BY SCN DESC LIMIT 1");
  last.bind(1, r.sid).bind(2, r.serial).bind(3, r.obj);
  if (!last.step()) return std::nullopt;
  const int64_t first = last.getInt(0) + 1, commit = last.getInt(1);
  Stmt named(db, "SELECT ROW_ID FROM \"SYS.REDO$\" WHERE SCN = ?1");
  named.bind(1, first);
  if (!named.step() || named.isNull(0) || named.getText(0) != formatRowid(r.obj, r.lo)) return std::nullopt;
  return std::make_pair(first, commit - 1);
}

std::vector<InflightRange> rangesOf(sqlite3* db, int sid, int serial) {
  std::vector<InflightRange> out = inflightRanges(db);
  std::erase_if(out, [&](const InflightRange& r) { return r.sid != sid || r.serial != serial; });
  return out;
}

}  // namespace

void removeDeadWrites(sqlite3* db, SharedLocks& locks, int sid, int serial) {
  if (rangesOf(db, sid, serial).empty()) return;
  std::vector<InflightRange> gone;
  {
    WriteTxn txn(db);
    // read again under the write lock: another process's clean-up may have been first
    gone = rangesOf(db, sid, serial);
    const Catalog catalog(db);
    for (const InflightRange& r : gone) {
      const auto table = catalog.findObjectById(r.obj);
      const auto scns = inflightChanges(db, r);
      if (table) removeInflightWrite(db, table->store, r, scns ? scns->first : 1, scns ? scns->second : 0);
      else deleteInflightRange(db, r.obj, r.lo);
    }
    txn.commit();
  }
  for (const InflightRange& r : gone) locks.bumpTableGeneration(r.obj);
}

InflightRows::InflightRows(sqlite3* db, SharedLocks& locks, int64_t obj, int ownSid) {
  // a table never written in chunks has none (nor has any while no table
  // ever was: read without the lock file's mutex); otherwise the caller's
  // snapshot may predate a write's end that the generation already shows
  if (!locks.generationBumps() || locks.tableGeneration(obj) == 0) return;
  ranges_ = inflightRanges(db);
  std::erase_if(ranges_, [&](const InflightRange& r) { return r.obj != obj || r.sid == ownSid; });
}

int InflightRows::writerOf(int64_t rid) const {
  for (const InflightRange& r : ranges_)
    if (rid >= r.lo && rid <= r.hi) return static_cast<int>(r.sid);
  return 0;
}

InflightChildren::InflightChildren(sqlite3* db, SharedLocks& locks, const ObjectInfo& child,
                                   const std::vector<std::string>& childCols, int ownSid)
    : db_(db), child_(child), cols_(childCols), rows_(db, locks, child.id, ownSid) {}

int InflightChildren::writerOf(const dml::Row& key) {
  if (rows_.empty()) return 0;
  if (!find_) {
    std::string where;
    for (size_t k = 0; k < cols_.size(); ++k)
      where += std::string(k ? " AND " : "") + quoteStore(cols_[k]) + " = ?" + std::to_string(k + 1);
    find_.emplace(db_, "SELECT rowid FROM " + quoteIdent(child_.store) + " WHERE " + where);
  }
  find_->reset();
  for (size_t k = 0; k < key.size() && k < cols_.size(); ++k) dml::bindCell(find_->raw(), static_cast<int>(k) + 1, key[k]);
  while (find_->step())
    if (int writer = rows_.writerOf(find_->getInt(0))) return writer;
  return 0;
}

int inflightKeyHolder(sqlite3* db, SharedLocks& locks, const ObjectInfo& t, const std::vector<ColumnInfo>& cols,
                      const dml::Row& row, size_t first, int ownSid) {
  const InflightRows inflight(db, locks, t.id, ownSid);
  if (inflight.empty()) return 0;
  for (const auto& [index, keyCols] : uniqueIndexes(db, t.store)) {
    std::string where;
    std::vector<const dml::Cell*> key;
    const std::vector<size_t> pos = dml::keyPositions(keyCols, cols);
    for (size_t j = 0; j < keyCols.size() && pos[j] < cols.size(); ++j) {
      where += std::string(where.empty() ? "" : " AND ") + quoteIdent(keyCols[j]) + " = ?";
      key.push_back(&row[pos[j] + first]);
    }
    if (key.size() != keyCols.size()) continue;
    Stmt q(db, "SELECT rowid FROM " + quoteIdent(t.store) + " WHERE " + where);
    for (size_t k = 0; k < key.size(); ++k) dml::bindCell(q.raw(), static_cast<int>(k) + 1, *key[k]);
    while (q.step())
      if (int writer = inflight.writerOf(q.getInt(0))) return writer;
  }
  return 0;
}

}  // namespace tarvik::server

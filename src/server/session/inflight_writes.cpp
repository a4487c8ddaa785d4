// Removing unfinished chunked INSERTs, and unique keys met on another
// writer's in-flight rows (see inflight_writes.h).

#include "server/session/inflight_writes.h"

#include <optional>

#include "server/engine/sqlite_util.h"
#include "server/session/change_log.h"
#include "server/session/log_groups.h"
#include "server/session/server_session.h"

namespace tarvik::server {

void removeInflightWrite(sqlite3* db, const std::string& store, const InflightRange& r, int64_t xsqn) {
  Stmt rows(db, "DELETE FROM " + quoteIdent(store) + " WHERE rowid BETWEEN ?1 AND ?2");
  rows.bind(1, r.lo).bind(2, r.hi);
  rows.run();
  if (xsqn) forgetPendingChanges(db, xsqn);
  deleteInflightRange(db, r.obj, r.lo);
}

namespace {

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
      if (table) removeInflightWrite(db, table->store, r, 0);
      else deleteInflightRange(db, r.obj, r.lo);
    }
    // the changes its statement logged before it died, never committed
    forgetPendingChangesOf(db, sid, serial);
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

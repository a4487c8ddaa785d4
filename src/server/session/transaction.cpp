// The transaction's end: COMMIT writes the overlays into the tables in one
// short write transaction, ROLLBACK drops them; savepoints copy them.

#include <algorithm>

#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"
#include "server/engine/instance.h"
#include "server/engine/seek_high.h"

namespace tarvik::server {

void ServerSession::commitWork() {
  endHeldOrFail();
  ++transactionsEnded_;
  ++pendingRewinds_;
  for (auto& [name, remote] : links_)
    if (remote->isOpen() && remote->inTransaction()) remote->commit();
  if (overlays_.empty() && !extensionsPending()) {
    if (lockedForUpdate_) releaseLocks();
    lockedForUpdate_ = false;
    clearTransactionTemporaries();
    return;
  }
  detachCursorsAtEnd();
  {
    WriteTxn txn(db_);
    for (const auto& [id, o] : overlays_) {
      std::string cols;
      for (const auto& c : o.columns) cols += ", " + quoteStore(c.name);
      // The deleted rows, and the changed ones, whose images hold committed
      // row ids: among new rows, those at most the highest (the new rows'
      // ids are above it unless another session committed rows since), so
      // each new row is not sought in the table.
      const std::string table = quoteIdent(o.store);
      if (o.committedDeleted)
        execSql(db_, "DELETE FROM " + table + " WHERE rowid IN (SELECT rid FROM " + pendingTable(o.delTable) + ")");
      if (o.committedPut)
        execSql(db_, "DELETE FROM " + table + " WHERE rowid IN (SELECT rid FROM " + pendingTable(o.insTable) +
                         (o.insertedRowids.empty() ? "" : " WHERE rid <= (SELECT max(rowid) FROM " + table + ")") +
                         ")");
      // The rows come in rid order, mostly above every committed row. A
      // failure rolls the whole write back, so the statement keeps no
      // journal of its own to undo itself (OR FAIL). Their values are in
      // the table's own form already: the records are copied as they are.
      Stmt put = copyingRows(db_, "INSERT OR FAIL INTO " + table + "(rowid" + cols + ") SELECT rid" +
                                      cols + " FROM " + pendingTable(o.insTable));
      seekHigh(db_, put);
      put.run();
    }
    for (auto& [key, e] : extensions_) e->apply(db_);
    txn.commit();
  }
  // the rows are in: statements that read the tables before must read them again
  std::set<int64_t> changed;
  for (const auto& [id, o] : overlays_) changed.insert(id);
  instance_->locks().committed(changed, ctx_.sid, 0);
  lockedForUpdate_ = false;
  dropOverlays(true);
  for (auto& [key, e] : extensions_) e->ended(true);
  clearTransactionTemporaries();
}

void ServerSession::rollbackWork() {
  try {
    endHeld(db_);
  } catch (const OraError&) {
    // rolled back instead: what it held is dropped below all the same
  }
  ++transactionsEnded_;
  ++pendingRewinds_;
  for (auto& [name, remote] : links_)
    if (remote->isOpen() && remote->inTransaction()) remote->rollback();
  bool had = !overlays_.empty() || lockedForUpdate_;
  // Open cursors are let go of only when there is something to undo under
  // them: a rollback of nothing leaves a large result paged lazily.
  if (had) detachCursorsAtEnd();
  dropOverlays(true);
  for (auto& [key, e] : extensions_) e->ended(false);
  lockedForUpdate_ = false;
  // nothing is left to tell of a held transaction that failed to end
  heldLost_.reset();
  if (had) releaseLocks();
}

void ServerSession::commit() {
  std::lock_guard<std::recursive_mutex> lock(callMutex_);
  SessionContextScope scope(&ctx_);
  checkAlive();
  checkTimeLimits();
  commitWork();
}

void ServerSession::rollback() {
  std::lock_guard<std::recursive_mutex> lock(callMutex_);
  SessionContextScope scope(&ctx_);
  checkAlive();
  checkTimeLimits();
  rollbackWork();
}

void ServerSession::savepoint(const std::string& name) {
  endHeld(db_);
  detachCursors();
  int k = ++savepointSeq_;
  for (const auto& [id, o] : overlays_)
    for (const std::string* t : {&o.insTable, &o.delTable})
      execSql(db_, "CREATE TABLE " + pendingTable(savepointCopy(k, *t)) + " AS SELECT * FROM " + pendingTable(*t));
  std::erase_if(savepoints_, [&](const auto& sp) { return sp.first == name; });
  savepoints_.emplace_back(name, k);
  spTables_[k] = std::set<int64_t>();
  for (const auto& [id, o] : overlays_) spTables_[k].insert(id);
  for (auto& [key, e] : extensions_) e->savepoint(k);
}

void ServerSession::rollbackTo(const std::string& name) {
  endHeld(db_);
  detachCursors();
  auto it = std::find_if(savepoints_.begin(), savepoints_.end(), [&](const auto& sp) { return sp.first == name; });
  if (it == savepoints_.end()) throw OraError(1086, "savepoint '" + name + "' never established in this session or is invalid");
  ++pendingRewinds_;
  int k = it->second;
  for (const auto& [id, o] : overlays_) {
    const bool copied = spTables_[k].count(id) != 0;
    for (const std::string* t : {&o.insTable, &o.delTable}) {
      execSql(db_, "DELETE FROM " + pendingTable(*t));
      if (copied)
        execSql(db_, "INSERT INTO " + pendingTable(*t) + " SELECT * FROM " + pendingTable(savepointCopy(k, *t)));
    }
  }
  savepoints_.erase(std::next(it), savepoints_.end());
  for (auto& [key, e] : extensions_) e->rollbackTo(k);
}

bool ServerSession::extensionsPending() const {
  for (const auto& [key, e] : extensions_)
    if (e->pending()) return true;
  return false;
}

SessionExtension* ServerSession::extension(std::string_view key) const {
  if (keptUsable(Kept::Extensions))
    for (const auto& [name, e] : recentExtensions_)
      if (e && name == key) return e;
  auto it = extensions_.find(key);
  if (it == extensions_.end()) return nullptr;
  recentExtensions_[nextRecentExtension_++ % recentExtensions_.size()] = {it->first, it->second.get()};
  return it->second.get();
}

SessionExtension& ServerSession::setExtension(const std::string& key, std::unique_ptr<SessionExtension> e) {
  recentExtensions_ = {};
  return *(extensions_[key] = std::move(e));
}

}  // namespace tarvik::server

// A DML statement's SQLite transaction, its table locks, and the overlays
// a failed statement forgets.

#include <algorithm>
#include <utility>

#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/session/dml_write.h"
#include "server/session/overlay_statements.h"

namespace tarvik::server {

using namespace dml;

ServerSession::OverlayUndo::~OverlayUndo() {
  if (done) return;
  // one taken from an earlier transaction keeps its tables: the statement's
  // own undo took its rows back
  for (auto& [id, o] : session.overlays_)
    if (o.madeAt > mark && o.reused) {
      if (o.indexedAt > mark) o.keysIndexed = false;
      if (o.statements) o.statements->newTransaction();
      session.idleOverlays_[id] = std::move(o);
    }
  std::erase_if(session.overlays_, [&](const auto& kv) { return kv.second.madeAt > mark; });
  // made again (if the rollback took them) at the next read
  for (auto& [id, o] : session.overlays_)
    if (o.indexedAt > mark) o.keysIndexed = false;
}

SharedLocks& ServerSession::locks() { return instance_->locks(); }

namespace {

// The outermost statement's write in a transaction goes on in its lookups'
// snapshot, unless it runs under the write lock from the start; lookups
// left open and not taken over end here.
bool takeLookups(ReadTxn*& toTake, bool direct, bool lockFirst, bool lockedRetry, bool nested, bool& resumed) {
  if (nested || !toTake) return false;
  ReadTxn* lookups = std::exchange(toTake, nullptr);
  if (!direct && !lockFirst && !lockedRetry && lookups->handOver()) {
    resumed = lookups->resumed();
    return true;
  }
  lookups->end();
  return false;
}

}  // namespace

// A statement reads and checks its rows in a deferred transaction, which
// takes no write lock: in a transaction it writes only its overlay,
// and autocommit takes the write lock only when its checked rows are to be
// written (beginWriting). Since a statement in a transaction takes its
// locks after its snapshot, a commit of another session that changed its
// tables since makes it run again, under the write lock from the start; it
// also waits for an autocommit statement writing one of its tables (which
// checked the locks before this one took them).
ServerSession::StatementWrite::StatementWrite(ServerSession& session, bool writesTable, bool lockFirst)
    : s(session), outer(session.statementWrite_), direct(writesTable),
      tookLookups(takeLookups(session.snapshotToTake_, writesTable, lockFirst, session.lockedRetry_,
                              session.statementWrite_ != nullptr, resumed)),
      outermost(tookLookups || sqlite3_get_autocommit(session.db_)),
      lockedFromStart(outermost && (lockFirst || session.lockedRetry_)), mark(session.locks().mark()) {
  if (outermost) {
    s.statementTables_.reset();
    s.statementWritten_.reset();
    s.snapshotCommits_ = tookLookups ? s.snapshotToTakeCommits_ : s.locks().commits();
    // without the kept state each statement makes its pending rows' statements anew
    if (!keptUsable(Kept::OverlayStatements))
      for (auto& [id, o] : s.overlays_) o.statements.reset();
  }
  if (tookLookups) txn.emplace(s.db_, WriteTxn::TakeOver{}, resumed);
  else txn.emplace(s.db_, !lockedFromStart);
  s.statementWrite_ = this;
  s.lookupCache_.statementWriteMoves();
}

ServerSession::StatementWrite::~StatementWrite() {
  s.statementWrite_ = outer;
  s.lookupCache_.statementWriteMoves();
  if (done) return;
  ++s.pendingRewinds_;
  try {
    s.locks().undo(s.ctx_.sid, mark, raised);
  } catch (const OraError&) {
    // the lock file cannot be mapped: the entries go with the transaction
  }
}

void ServerSession::StatementWrite::beginWriting(int64_t table, bool readsTable) {
  if (outer) return outer->beginWriting(table, readsTable);
  if (txnStateOfMain(s.db_) == SQLITE_TXN_WRITE) return;
  // a trigger's pending rows would be committed with the read transaction
  if (!s.overlays_.empty()) throw LockConflict{0};
  txn->commit();
  txn.emplace(s.db_, false);
  // Rows newer than the snapshot: a commit marked since, or another
  // autocommit statement still marked writing, whose rows SQLite has
  // committed but whose mark comes only after that commit.
  if (readsTable && s.locks().changedOrWriter(&s.snapshotCommits_, {table}, s.ctx_.sid)) throw LockConflict{0};
}

void ServerSession::StatementWrite::aboutToPut(int64_t table, int64_t first, int64_t last) {
  if (!putsUnsaved || !keptUsable(Kept::UnsavedPuts) || !txn->releaseUnwritten()) return;
  unsaved = {table, first, last, false, 0};
}

bool ServerSession::StatementWrite::aboutToHide(int64_t table) {
  if (!putsUnsaved || !keptUsable(Kept::UnsavedPuts) || !txn->releaseUnwritten()) return false;
  unsaved = {table, 0, -1, false, 0};
  return true;
}

void ServerSession::StatementWrite::hidden(int64_t rid, bool now, bool put) {
  if (!now) return txn->saveAgain();
  if (put) {
    unsaved.first = unsaved.last = rid;
    return;
  }
  unsaved.hid = true;
  unsaved.hidden = rid;
}

void ServerSession::StatementWrite::takeBackPuts() {
  if (done || (unsaved.first > unsaved.last && !unsaved.hid)) return;
  const Overlay* o = s.pendingOverlay(unsaved.table);
  if (!o) return;
  Stmt& unput = overlayStatements(s.db_, *o).unput();
  for (int64_t rid = unsaved.first; rid <= unsaved.last; ++rid) {
    OverlayStatements::Done reset{unput};
    sqlite3_bind_int64(unput.raw(), 1, rid);
    unput.run();
  }
  if (unsaved.hid) {
    Stmt unhide(s.db_, "DELETE FROM " + pendingTable(o->delTable) + " WHERE rid = ?");
    sqlite3_bind_int64(unhide.raw(), 1, unsaved.hidden);
    unhide.run();
  }
  unsaved = {};
}

void ServerSession::StatementWrite::commit() {
  SharedLocks& locks = s.locks();
  if (outermost && !direct) {
    const uint64_t* since = lockedFromStart ? nullptr : &s.snapshotCommits_;
    const std::set<int64_t>& tables = s.statementTables_.ids();
    NoWriterMark& seen = s.noWriterSeen_;
    const NoWriterMark::Now now{locks.writeMoves(), since, s.ctx_.sid, tables};
    if (!seen.fresh(now)) {
      seen.forget();
      uint64_t moves = 0;
      const int found = locks.changedOrWriter(since, tables, s.ctx_.sid, &moves);
      if (found < 0) throw LockConflict{0};
      if (found) throw LockConflict{found, true};
      seen.keep(now, moves);
    }
  }
  // a statement of a PL/SQL block leaves its transaction to the next
  if (tookLookups && s.holding_ && keptUsable(Kept::HeldTransactions)) txn->commitAndHold();
  else txn->commit();
  done = true;
  if (outer) outer->raised.insert(outer->raised.end(), raised.begin(), raised.end());
  // autocommit: its rows are in, and what it took goes (unless a trigger's
  // pending rows, committed at the end of the call, still need theirs)
  if (outermost && direct)
    locks.committed(s.statementWritten_.ids(), s.ctx_.sid, s.overlays_.empty() ? mark : UINT64_MAX);
}

void ServerSession::growSegmentBeside(sqlite3* writer, const std::function<void(sqlite3*)>& grow) {
  WriteTxn txn(writer);
  // under its write lock: the file as the commit finds it
  WalHeader now, after;
  const bool noted = walHeaderNow(db_, now.value);
  if (noted) lookupCache_.ownCommitBegins(db_, now);
  grow(writer);
  txn.commit();
  if (noted && walHeaderNow(db_, after.value)) lookupCache_.ownCommitEnded(after);
}

void ServerSession::noteRaised(int64_t table, int from) {
  if (from >= 0 && statementWrite_) statementWrite_->raised.emplace_back(table, from);
}

}  // namespace tarvik::server

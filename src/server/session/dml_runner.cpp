// Writing a DML statement's rows: row locks, then straight into the table
// (autocommit) or into the transaction's overlay.

#include "server/session/dml_runner.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <optional>
#include <thread>

#include "server/engine/instance.h"
#include "server/engine/recursion_guard.h"
#include "server/engine/sqlite_util.h"
#include "server/session/change_log.h"
#include "server/session/inflight_writes.h"
#include "server/session/overlay_statements.h"
#include "server/session/dml_write.h"
#include "server/session/server_session.h"
#include "server/session/table_locks.h"

namespace tarvik::server {

using namespace dml;

DmlRunner::DmlRunner(ServerSession& s, bool direct)
    : s_(s),
      w_(s),
      db_(s.db()),
      direct_(direct),
      constrained_(w_.constraintsFound() || (w_.constraintsFound() = haveConstraints(s.db()))) {}

std::string DmlRunner::visible(const ObjectInfo& t, const std::string& alias, std::string& rowid) const {
  const StoredRows rows = s_.visibleRows(t);
  rowid = rows.rowid(alias);
  return rows.from(alias);
}

void DmlRunner::apply(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, RowChange::Kind kind, Rows& rows,
                      Rows* images) {
  if (rows.empty()) return;
  RecursionGuard guard(depth_, Recursion::SqlLevel);
  // autocommit: the rows are read and checked; the rest (keys, locks,
  // writes, foreign keys) runs under the write lock, on the newest rows
  // an INSERT's change records need only its rows: made before the write
  // lock (in a transaction they are kept as values until COMMIT)
  std::vector<ChangeRecord> inserted;
  if (kind == RowChange::Kind::Insert && direct_ && changeLogging())
    inserted = ChangeJournal::insertRecords(t, cols, rows);
  if (direct_ && depth_ == 1) w_.statementWrite().beginWriting(t.id, kind != RowChange::Kind::Insert);
  ParentKeys parents = parentKeys(t, cols, kind, rows);
  // a DELETE's cascades write after its own row: its savepoint stays
  if (kind == RowChange::Kind::Delete && !parents.keys.empty() && depth_ == 1 && !direct_)
    w_.statementWrite().putsUnsaved = false;
  claimRemovedParentKeys(parents);
  std::vector<int64_t> rids = write(t, cols, kind, rows, inserted, images);
  // the statement's own rows are kept whole, its cascades' only checked
  if (depth_ == 1) written_ = std::move(rids);
  const std::vector<int64_t>& done = depth_ == 1 ? written_ : rids;
  if (!constrained_) return;
  if (kind == RowChange::Kind::Delete)
    for (size_t i = 0; i < parents.keys.size(); ++i)
      if (parents.keys[i].rule != "NO ACTION" && !parents.removed[i].empty())
        cascade(parents.keys[i], parents.removed[i]);
  if (kind != RowChange::Kind::Delete) checkWritten(t, cols, done);
  checkNoOrphans(parents);
}

std::vector<int64_t> DmlRunner::write(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, RowChange::Kind kind,
                                      Rows& rows, std::vector<ChangeRecord>& inserted, Rows* images) {
  const std::vector<bool> committed = lockRows(t, kind, rows);
  const bool logged = !t.temporary && changeLogging();
  // the change log's images before are those the keys were found in; read
  // here unless they came with the rows (nothing writes the table between:
  // the locks and key claims touch only the lock file)
  std::optional<Rows> read;
  if (logged && kind != RowChange::Kind::Insert && !images) images = &read.emplace(rowImages(s_, t, cols, rows));
  // in a transaction the statement's columns are compared once: what the
  // claims, the unique check and the change log work out from them is kept
  // by their stamp
  const uint64_t columns = direct_ ? 0 : overlayStatements(db_, w_.ensureOverlay(t, cols)).seeColumns(cols);
  if (constrained_) claimKeys(t, cols, kind, rows, images);
  if (!logged) return direct_ ? writeDirect(t, cols, kind, rows) : writeOverlay(t, cols, kind, rows, committed);
  // the change log takes the rows' images before and after (the rows are
  // done with: nothing reads them after their write)
  std::vector<int64_t> rids =
      direct_ ? writeDirect(t, cols, kind, rows) : writeOverlay(t, cols, kind, rows, committed, images);
  ChangeJournal& journal = ChangeJournal::of(s_);
  if (kind == RowChange::Kind::Insert && direct_)
    journal.addInserts(std::move(inserted), t.id, rids);
  else if (kind == RowChange::Kind::Insert)
    journal.addInsertedRows(t, cols, rows, rids, columns);
  else
    journal.addRows(t, cols, kind == RowChange::Kind::Update ? ChangeOp::Update : ChangeOp::Delete, *images, rows,
                    columns);
  return rids;
}

// Row locks of other sessions on the committed rows we change make the
// statement wait; in a transaction, the rows and the table are locked.
// Autocommit, under the write lock by now, takes the table lock only while
// it writes, marked so that a statement in a transaction that read the
// table before waits for it.
std::vector<bool> DmlRunner::lockRows(const ObjectInfo& t, RowChange::Kind kind, const Rows& rows) {
  const int sid = s_.context().sid;
  SharedLocks& locks = w_.locks();
  w_.noteTable(t.id);
  w_.noteWritten(t.id);
  int raisedFrom = -1;
  if (kind == RowChange::Kind::Insert) {
    if (int holder = locks.takeTable(t.id, sid, tablelock::kRowExclusive, raisedFrom, direct_))
      throw LockConflict{holder};
    w_.noteRaised(t.id, raisedFrom);
    return {};
  }
  std::vector<int64_t> rids;
  rids.reserve(rows.size());
  std::vector<bool> committed;
  committed.reserve(rows.size());
  if (direct_) {
    for (const auto& r : rows) rids.push_back(r[0].i);
  } else {
    // Rows of its own pending inserts are no one else's. A row the session
    // sees is one of them only if one of its INSERTs took the row id (the
    // table's committed rows tell then); every other is committed, or a
    // committed row it changed (asked by row id: no key index needed).
    const Overlay* o = s_.pendingOverlay(t.id);
    for (const auto& r : rows) {
      const int64_t rid = r[0].i;
      bool isCommitted = true;
      if (o && o->tookRowid(rid)) {
        Stmt& q = overlayStatements(db_, *o).committed();
        OverlayStatements::Done done{q};
        sqlite3_bind_int64(q.raw(), 1, rid);
        isCommitted = q.step();
      }
      committed.push_back(isCommitted);
      if (isCommitted) rids.push_back(rid);
    }
  }
  // the table's lock and the rows' under one lock of the lock file (the
  // committed rows' test reads none)
  const int holder =
      locks.takeTableAndRows(t.id, sid, tablelock::kRowExclusive, raisedFrom, direct_, rids, !direct_);
  w_.noteRaised(t.id, raisedFrom);
  if (holder) throw LockConflict{holder};
  return committed;
}

namespace {

// "A", "B" / "?, ?" / "A" = ?, "B" = ? over the columns.
struct ColumnLists {
  std::string names, marks, sets;
  explicit ColumnLists(const std::vector<ColumnInfo>& cols) {
    for (size_t k = 0; k < cols.size(); ++k) {
      const std::string name = quoteStore(cols[k].name);
      if (k) {
        names += ", ";
        marks += ", ";
        sets += ", ";
      }
      names += name;
      marks += '?';
      sets += name;
      sets += " = ?";
    }
  }
};

// Each write binds every parameter of its statement before it runs, and
// the rows outlive the runs: their text is bound in place.
void bindRow(Stmt& st, const Row& r, size_t first, size_t count, int firstParam) {
  for (size_t k = 0; k < count; ++k) bindCellInPlace(st.raw(), static_cast<int>(k) + firstParam, r[k + first]);
}

}  // namespace

std::vector<int64_t> DmlRunner::writeDirect(const ObjectInfo& t, const std::vector<ColumnInfo>& cols,
                                            RowChange::Kind kind, const Rows& rows) {
  std::vector<int64_t> written;
  written.reserve(rows.size());
  const ColumnLists lists(cols);
  if (kind == RowChange::Kind::Insert) {
    int64_t rid = allocateRowids(db_, w_.locks(), t, static_cast<int64_t>(rows.size()));
    Stmt ins(db_, "INSERT INTO " + quoteIdent(t.store) + "(rowid, " + lists.names + ") VALUES(?, " + lists.marks + ")");
    for (const auto& r : rows) {
      ins.reset();
      written.push_back(rid);
      sqlite3_bind_int64(ins.raw(), 1, rid++);
      bindRow(ins, r, 0, cols.size(), 2);
      try {
        ins.run();
      } catch (const OraError& e) {
        if (e.code() == 1) waitForInflightKey(t, cols, r, 0);
        throw;
      }
    }
    checkKeysWithNulls(t, cols, rows, 0, written);
  } else if (kind == RowChange::Kind::Update) {
    Stmt up(db_, "UPDATE " + quoteIdent(t.store) + " SET " + lists.sets + " WHERE rowid = ?");
    for (const auto& r : rows) {
      up.reset();
      bindRow(up, r, 1, cols.size(), 1);
      sqlite3_bind_int64(up.raw(), static_cast<int>(cols.size()) + 1, r[0].i);
      try {
        up.run();
      } catch (const OraError& e) {
        if (e.code() == 1) waitForInflightKey(t, cols, r, 1);
        throw;
      }
      written.push_back(r[0].i);
    }
    checkKeysWithNulls(t, cols, rows, 1, written);
  } else {
    Stmt del(db_, "DELETE FROM " + quoteIdent(t.store) + " WHERE rowid = ?");
    for (const auto& r : rows) {
      del.reset();
      sqlite3_bind_int64(del.raw(), 1, r[0].i);
      del.run();
      written.push_back(r[0].i);
    }
  }
  return written;
}

void DmlRunner::waitForInflightKey(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, const Row& row,
                                   size_t first) {
  if (int writer = inflightKeyHolder(db_, w_.locks(), t, cols, row, first, s_.context().sid)) throw LockConflict{writer};
}

namespace {

// A chunk holds the write lock about this long at most, from the moment it
// takes the lock to the end of its commit (it ends at the first batch of
// rows past it), so a writer of other rows waits little.
constexpr auto kChunkTime = std::chrono::milliseconds(20);
// Rows written between two looks at the clock.
constexpr size_t kChunkBatch = 64;
// A thread counted as waiting for the lock that has not asked for this
// long is taken as gone (its process died waiting): a live one asks every
// millisecond, later when its process is slow to run.
constexpr auto kWaiterGone = std::chrono::milliseconds(50);
// The longest a chunked writer lets others go first between two chunks.
constexpr auto kMostLetIn = std::chrono::milliseconds(100);
// The verification runs again without the write lock while parent tables
// get commits during it, this many rounds at most; then under the lock.
constexpr int kVerifyRounds = 3;

int64_t steadyNow() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

// The database's write lock as a chunked writer takes it, one write
// transaction per chunk.
class ChunkLock {
 public:
  ChunkLock(sqlite3* db, SharedLocks& locks, std::optional<WriteTxn>& txn) : db_(db), locks_(locks), txn_(txn) {}
  void begin() {
    txn_.emplace(db_, false);
    lockedAt_ = steadyNow();
  }
  void commit(size_t rows) {
    const int64_t from = steadyNow();
    txn_->commit();
    commitPerRow_ = static_cast<double>(steadyNow() - from) / static_cast<double>(std::max<size_t>(rows, 1));
  }
  // The chunk ends once the lock has been held kChunkTime, counting its
  // commit of `rows` as long as the last one took per row.
  bool timeUp(size_t rows) const {
    const int64_t most = std::chrono::nanoseconds(kChunkTime).count();
    return static_cast<double>(steadyNow() - lockedAt_) + commitPerRow_ * static_cast<double>(rows) >=
           static_cast<double>(most);
  }
  // Everyone who asked for the lock while this one held it goes first: the
  // lock stays free while a thread waits for it (each counts itself in the
  // lock file from its first try until it has the lock), unless none asked
  // for a while (a count a dead process left, forgotten then).
  void letWaitersIn() {
    const int64_t freedAt = steadyNow();
    for (;;) {
      const int64_t asked = locks_.lastLockWait(), now = steadyNow();
      if (asked <= lockedAt_ || locks_.lockWaiters() == 0 ||
          now - freedAt >= std::chrono::nanoseconds(kMostLetIn).count())
        return;
      if (now - asked >= std::chrono::nanoseconds(kWaiterGone).count()) {
        locks_.forgetLockWaiters();
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

 private:
  sqlite3* db_;
  SharedLocks& locks_;
  std::optional<WriteTxn>& txn_;
  int64_t lockedAt_ = 0;
  double commitPerRow_ = 0;
};

// An INSERT's rows written at the row ids reserved for them, chunk by
// chunk, each chunk's change records with it (pending until the statement
// commits).
class ChunkRows {
 public:
  ChunkRows(sqlite3* db, const ObjectInfo& t, const std::vector<ColumnInfo>& cols, const Rows& rows,
            std::vector<ChangeRecord>& records)
      : t_(t), cols_(cols), rows_(rows), records_(records),
        ins_(db, "INSERT INTO " + quoteIdent(t.store) + "(rowid, " + ColumnLists(cols).names + ") VALUES(?, " +
                     ColumnLists(cols).marks + ")") {}

  // The rows from `from` on, up to `per` of them or until the lock's time
  // is up: the end of the chunk.
  size_t write(size_t from, size_t per, int64_t firstRowid, ChangeLogWriter* log, const ChunkLock& lock) {
    if (log) log->nextWrite();
    const size_t n = rows_.size();
    size_t to = from;
    while (to < n && to - from < per) {
      const size_t next = std::min({n, to + kChunkBatch, from + per});
      for (size_t i = to; i < next; ++i) {
        ins_.reset();
        sqlite3_bind_int64(ins_.raw(), 1, firstRowid + static_cast<int64_t>(i));
        bindRow(ins_, rows_[i], 0, cols_.size(), 2);
        ins_.run();
      }
      if (log) logRows(*log, to, next, firstRowid);
      to = next;
      if (lock.timeUp(to - from)) break;
    }
    return to;
  }

 private:
  void logRows(ChangeLogWriter& log, size_t from, size_t to, int64_t firstRowid) {
    for (size_t i = from; i < to; ++i) {
      placeRowid(records_[i], t_.id, firstRowid + static_cast<int64_t>(i));
      log.put(records_[i]);
    }
    log.flush();
  }

  const ObjectInfo& t_;
  const std::vector<ColumnInfo>& cols_;
  const Rows& rows_;
  std::vector<ChangeRecord>& records_;
  Stmt ins_;
};

}  // namespace

bool DmlRunner::insertInChunks(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, const Rows& rows,
                               const std::function<void()>& last) {
  SharedLocks& locks = w_.locks();
  const uint64_t generation = locks.tableGeneration(t.id);
  if (generation % 2) return false;
  RecursionGuard guard(depth_, Recursion::SqlLevel);
  auto& write = w_.statementWrite();
  // made before any write lock, as apply's
  std::vector<ChangeRecord> records;
  if (changeLogging()) records = ChangeJournal::insertRecords(t, cols, rows);
  write.txn->commit();
  const size_t n = rows.size();
  const size_t per = static_cast<size_t>(std::max<int64_t>(chunkRows(), 1));
  InflightRange range{t.id, 0, 0, s_.context().sid, s_.context().serial, static_cast<int64_t>(getpid())};
  std::optional<ChangeLogWriter> log;
  ChunkLock lock(db_, locks, write.txn);
  ChunkRows chunk(db_, t, cols, rows, records);
  // a kill (from another session) ends the statement at the next chunk as a cancel does
  auto checkStop = [&] {
    if (s_.killedInCall()) throw OraError(28, "your session has been killed");
    s_.checkCancel();
  };
  bool bumped = false, inFlight = false;
  try {
    // Another session's pending keys are looked for before the write lock
    // (they are in the lock file; a transaction may claim one any time).
    if (constrained_) claimKeys(t, cols, RowChange::Kind::Insert, rows);
    // the first chunk: the table lock, the row ids and the range
    lock.begin();
    lockRows(t, RowChange::Kind::Insert, rows);
    range.lo = allocateRowids(db_, locks, t, static_cast<int64_t>(n));
    range.hi = range.lo + static_cast<int64_t>(n) - 1;
    // another session began a chunked write since: the statement runs again, in one transaction
    if (!locks.advanceTableGeneration(t.id, generation)) throw LockConflict{0};
    bumped = true;
    insertInflightRange(db_, range);
    if (!records.empty()) log.emplace(db_, s_.context(), ChangeLogWriter::Pending{});
    size_t done = 0;
    int chunks = 0;
    for (;;) {
      const size_t from = done;
      done = chunk.write(done, per, range.lo, log ? &*log : nullptr, lock);
      lock.commit(done - from);
      inFlight = true;
      if (done == n) break;
      if (const ChunkPause* pause = chunkPause()) (*pause)(s_, t, ++chunks);
      checkStop();
      lock.letWaitersIn();
      lock.begin();
    }
    verifyChunked(t, cols, rows, range.lo, last, [&] {
      checkStop();
      lock.letWaitersIn();
      lock.begin();
    });
    // a session killed meanwhile commits nothing
    if (s_.killedInCall()) throw OraError(28, "your session has been killed");
    deleteInflightRange(db_, t.id, range.lo);
    // the changes logged with the chunks are seen from this commit on
    if (log) log->commit();
    write.commit();
  } catch (...) {
    abandonChunks(t, range, log ? log->xsqn() : 0, inFlight, bumped);
    throw;
  }
  locks.bumpTableGeneration(t.id);
  return true;
}

// What must see every row (the CHECK and foreign key verification, the
// space check, which walks the table's pages) runs in a snapshot of its
// own, without the write lock; the space check adds extents in a short
// write transaction of its own. A parent table committed since (a parent
// deleted) makes the verification run again; the last round runs in the
// statement's commit, which `between` begins.
void DmlRunner::verifyChunked(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, const Rows& rows,
                              int64_t firstRowid, const std::function<void()>& last,
                              const std::function<void()>& between) {
  SharedLocks& locks = w_.locks();
  auto& write = w_.statementWrite();
  written_.resize(rows.size());
  std::iota(written_.begin(), written_.end(), firstRowid);
  std::set<int64_t> parents;
  if (constrained_)
    for (const dml::ForeignKey& fk : foreignKeysOf(t, true)) parents.insert(fk.parent.id);
  for (int round = 1;; ++round) {
    const uint64_t verifiedAt = locks.commits();
    write.txn.emplace(db_, true);
    if (constrained_) checkWritten(t, cols, written_);
    if (round == 1) {
      // any later writer of such a key finds these rows in flight and waits
      checkKeysWithNulls(t, cols, rows, 0, written_);
      last();
    }
    write.txn->commit();
    between();
    if (parents.empty() || !locks.changedSince(verifiedAt, parents)) break;
    if (round == kVerifyRounds) {
      checkWritten(t, cols, written_);
      break;
    }
    write.txn.reset();
  }
}

// A chunked INSERT that failed: its chunks go (unless the failure came
// after the statement's commit), with their pending changes.
void DmlRunner::abandonChunks(const ObjectInfo& t, const InflightRange& range, int64_t xsqn, bool inFlight,
                              bool bumped) {
  SharedLocks& locks = w_.locks();
  auto& write = w_.statementWrite();
  // a failure after the statement's commit (the lock file's note of it) takes no row back
  if (write.done) {
    locks.bumpTableGeneration(t.id);
    return;
  }
  write.txn.reset();
  if (inFlight) {
    // The failure was found on the newest rows unless another session
    // committed into the statement's tables before now: a commit from here
    // on (one may be waiting for these rows to go) does not make it a
    // refusal of an old snapshot to run again.
    std::set<int64_t> tables = w_.statementTables();
    tables.insert(t.id);
    write.refusalStands = !locks.changedSince(w_.snapshotCommits(), tables);
    ServerSession::Uninterrupted cleanUp(s_);
    WriteTxn txn(db_);
    removeInflightWrite(db_, t.store, range, xsqn);
    txn.commit();
    if (const ChunkPause* pause = chunkPause()) (*pause)(s_, t, 0);
  }
  if (bumped) locks.bumpTableGeneration(t.id);
  // a kill in this process interrupts the chunk as a cancel
  if (s_.killedInCall()) throw OraError(28, "your session has been killed");
}

namespace {

// Per unique key of the table, per row an UPDATE writes: whether the row
// keeps the key as it was, no part of it NULL, by its image before the
// statement (`before`: row id first, a row gone left out). Before the
// statement the session's rows held no duplicate of such a key (committed
// ones by the table's unique index, its pending ones by their own checks,
// each checked on the newest committed rows; the other sessions kept off
// them by its key claims), so only a row whose key changed can make one.
// `positions` and `kept` are room kept from one statement to the next.
void keysAsTheyWere(const std::vector<std::pair<std::string, std::vector<std::string>>>& keys,
                    const std::vector<ColumnInfo>& cols, const Rows& rows, const Rows& before,
                    std::vector<std::vector<size_t>>& positions, std::vector<std::vector<bool>>& kept) {
  positions.resize(keys.size());
  kept.resize(keys.size());
  for (size_t k = 0; k < keys.size(); ++k) {
    positions[k].clear();
    for (const auto& name : keys[k].second) {
      size_t p = 0;
      while (p < cols.size() && !isStoreIdentOf(name, cols[p].name)) ++p;
      positions[k].push_back(p);
    }
    kept[k].assign(rows.size(), false);
  }
  size_t next = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (next >= before.size() || before[next][0].i != rows[i][0].i) continue;
    const Row& was = before[next++];
    for (size_t k = 0; k < positions.size(); ++k) {
      bool same = true;
      for (size_t p : positions[k])
        same = same && p < cols.size() && p + 1 < rows[i].size() && p + 1 < was.size() &&
               rows[i][p + 1].type != SQLITE_NULL && rows[i][p + 1] == was[p + 1];
      kept[k][i] = same;
    }
  }
}

}  // namespace

// `committed`: per row of an UPDATE or DELETE, whether lockRows found it
// among the committed rows (nothing writes them in between). `before`: an
// UPDATE's row images, when its keys were claimed.
std::vector<int64_t> DmlRunner::writeOverlay(const ObjectInfo& t, const std::vector<ColumnInfo>& cols,
                                             RowChange::Kind kind, const Rows& rows,
                                             const std::vector<bool>& committed, const Rows* before) {
  std::vector<int64_t> written(rows.size());
  Overlay& o = w_.ensureOverlay(t, cols);
  OverlayStatements& kept = overlayStatements(db_, o);
  kept.startStatement();
  auto run = [&](Stmt& st, int64_t rid) {
    OverlayStatements::Done done{st};
    sqlite3_bind_int64(st.raw(), 1, rid);
    st.run();
    return sqlite3_changes(db_) > 0;
  };
  // A committed row changed is hidden by its image, one deleted by its row
  // id. One committed row is written first when the statement's savepoint
  // can go: a row without a pending image before, whose image or row id
  // is then taken back by its row id (takeBackPuts).
  const bool one = kind != RowChange::Kind::Insert && rows.size() == 1 && committed[0] && depth_ == 1;
  if (kind == RowChange::Kind::Delete) {
    // a committed row has a pending image only once changed
    const bool alone = one && !o.committedPut && w_.statementWrite().aboutToHide(t.id);
    for (size_t i = 0; i < rows.size(); ++i) {
      const int64_t rid = written[i] = rows[i][0].i;
      if (committed[i]) {
        kept.hidden.note(db_, o, rid);
        o.committedDeleted = true;
        const bool now = run(kept.hide(), rid);
        if (alone) w_.statementWrite().hidden(rid, now, false);
        if (!o.committedPut) continue;
      }
      run(kept.unput(), rid);
    }
    return written;
  }
  const bool alone = one && kind == RowChange::Kind::Update && w_.statementWrite().aboutToHide(t.id);
  Stmt& put = kept.put(cols, kind == RowChange::Kind::Insert ? OverlayStatements::PutKind::Fresh
                                                             : OverlayStatements::PutKind::Replace);
  int64_t rid = 0;
  if (kind == RowChange::Kind::Insert) {
    const auto n = static_cast<int64_t>(rows.size());
    rid = w_.locks().allocateRowids(t.id, kept.committedMax(), n);
    o.noteInserted(rid, rid + n - 1);
    if (depth_ == 1) w_.statementWrite().aboutToPut(t.id, rid, rid + n - 1);
  }
  const size_t first = kind == RowChange::Kind::Update ? 1 : 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const int64_t id = written[i] = first ? r[0].i : rid++;
    if (first && committed[i]) o.committedPut = true;
    for (Stmt* st = alone ? &kept.put(cols, OverlayStatements::PutKind::IfNone) : &put; st;) {
      {
        OverlayStatements::Done done{*st};
        sqlite3_bind_int64(st->raw(), 1, id);
        bindRow(*st, r, first, cols.size(), 2);
        st->run();
      }
      // one row's first image; else it had one: its savepoint is begun again and the image replaced
      const bool again = st != &put && sqlite3_changes(db_) == 0;
      if (st != &put) w_.statementWrite().hidden(id, !again, true);
      st = again ? &put : nullptr;
    }
    if (first && committed[i]) kept.hidden.note(db_, o, id);
  }
  if (kind == RowChange::Kind::Update && before && constrained_ && !t.temporary) {
    if (!o.pendingKeys) o.pendingKeys = std::make_shared<PendingKeys>(o.uniqueKeys.size());
    PendingKeys& pending = *o.pendingKeys;
    keysAsTheyWere(o.uniqueKeys, cols, rows, *before, pending.positions, pending.asTheyWere);
    w_.checkUnique(t, cols, rows, first, written, &pending.asTheyWere);
  } else {
    w_.checkUnique(t, cols, rows, first, written);
  }
  return written;
}

}  // namespace tarvik::server

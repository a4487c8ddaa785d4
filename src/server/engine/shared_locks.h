#pragma once
// The locks of pending transactions, shared by every process that opens the
// database: a file beside it (<database>-locks) mapped into each process,
// guarded by a process-shared robust mutex in the file. It holds row locks
// (OBJ#, row id -> SID), table locks (SID, OBJ# -> mode), the keys pending
// rows claim (OBJ#, key -> SID) and per table the row ids handed out, the
// last commit that changed its rows and its generation. Taking a lock is a few stores in
// memory: a statement in a transaction writes nothing to the database file
// and never waits for another process's write. SQL reads the file as the
// tables SYS.LOCK$, SYS.KEYLOCK$ and SYS.ROWHWM$.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::server {

// Table lock modes as Oracle numbers them.
namespace tablelock {
constexpr int kRowShare = 2, kRowExclusive = 3, kShare = 4, kShareRowExclusive = 5, kExclusive = 6;
// May a session take `wanted` while another holds `held`?
bool compatible(int held, int wanted);
// The mode a session holds after taking `wanted` on top of `held`.
int combined(int held, int wanted);
}  // namespace tablelock

struct LockRow {
  int sid = 0;
  int64_t objectId = 0;
  std::optional<int64_t> rowid;  // none: the table lock
  int mode = 0;
  int64_t since = 0;  // seconds since the epoch
};

struct KeyClaimRow {
  int sid = 0;
  int64_t objectId = 0;
  std::string cols;
  std::string key;  // cut at the length the file keeps
};

struct HighWaterRow {
  int64_t objectId = 0;
  int64_t highWater = 0;
};

class SharedLocks : public std::enable_shared_from_this<SharedLocks> {
 public:
  // The lock file of the database file `databasePath`, made when missing.
  static std::shared_ptr<SharedLocks> open(const std::string& databasePath);
  // The lock file of an existing database, or null when it has none yet.
  static std::shared_ptr<SharedLocks> find(const std::string& databasePath);
  ~SharedLocks();
  SharedLocks(const SharedLocks&) = delete;
  SharedLocks& operator=(const SharedLocks&) = delete;

  // Where the entries taken from now on begin: undo(sid, mark) drops them.
  uint64_t mark();
  // Drops the session's entries taken after `mark` (a failed statement) and
  // gives back the table lock modes it raised (`raised`: table, mode before).
  void undo(int sid, uint64_t mark, const std::vector<std::pair<int64_t, int>>& raised);
  // Every entry of the session: the end of its transaction, a kill, a dead process.
  void dropAll(int sid);

  // Takes the row locks of `rowids` for `sid` (with `take`; else only
  // looks): the holder of the first one another session holds (those
  // before it are taken), 0 when none.
  int lockRows(int64_t objectId, const std::vector<int64_t>& rowids, int sid, bool take = true);

  // Takes `mode` on the table for `sid` unless another's lock keeps it out
  // (its SID returned); `raisedFrom` gets the mode held before when it was
  // raised, else -1. `writing`: an autocommit statement writes the table
  // itself under the database's write lock until it commits (changedSince).
  int takeTable(int64_t objectId, int sid, int mode, int& raisedFrom, bool writing = false);
  // Both under one lock: the table's, then the rows' (not when the table's
  // is kept out); the holder that keeps one out, else 0.
  int takeTableAndRows(int64_t objectId, int sid, int mode, int& raisedFrom, bool writing,
                       const std::vector<int64_t>& rowids, bool take);
  // Another session holds a lock on the table or its rows.
  bool lockedByOthers(int64_t objectId, int sid);

  // A key of the table's columns `cols`: when `check`, the SID of another
  // session that claims it (nothing taken then); else, when `note`, claimed
  // for `sid`; 0.
  int claimKey(int64_t objectId, std::string_view cols, std::string_view key, int sid, bool check, bool note);

  // Reserves `n` row ids of the table above every id handed out before and
  // above `committedMax` (the highest row id the caller sees committed).
  int64_t allocateRowids(int64_t objectId, int64_t committedMax, int64_t n);
  // The table is gone: its row ids and commits are forgotten.
  void forgetTable(int64_t objectId);

  // A table's generation: odd while a chunked write into it may be in
  // flight (its writer bumps it before its first chunk commits and again
  // after its last one, or after its chunks are gone). It never goes back,
  // so a reader that noted it compares counts to know whether anything
  // changed since. 0 for a table never bumped.
  uint64_t tableGeneration(int64_t objectId);
  // +1; the new value.
  uint64_t bumpTableGeneration(int64_t objectId);
  // +1 when it still stands at `from`: a chunked writer begins only where
  // no other is in flight, checked and moved at once.
  bool advanceTableGeneration(int64_t objectId, uint64_t from);
  // The bumps of all tables so far, read without the mutex: while it
  // stays the same, no table's generation moved.
  uint64_t generationBumps();

  // A connection waiting for the database's write lock notes each time it
  // asks (steady clock, in ns; without the mutex), and its thread counts as
  // a waiter from its first try until endLockWait: a chunked writer lets
  // every waiter in before its next chunk, however slow its process is to
  // ask again.
  void noteLockWait();
  // When a waiting connection last asked; 0 when none ever did.
  int64_t lastLockWait();
  // Threads waiting for the write lock now (a process that died waiting
  // leaves its count: lastLockWait tells such a count apart).
  int lockWaiters();
  // The count is 0 again: what it held has not asked for a long time.
  void forgetLockWaiters();

  // The count of commits so far: taken before a statement's snapshot, it
  // tells whether a table's rows changed since (changedSince).
  uint64_t commits();
  // The tables' rows changed in a commit that has just ended; then the
  // session's entries taken after `mark` go, all under one lock.
  void committed(const std::set<int64_t>& objectIds, int sid, uint64_t mark);
  // Whether a commit that ended after commits() gave `since` changed one of the tables.
  bool changedSince(uint64_t since, const std::set<int64_t>& objectIds);
  // Another session whose autocommit statement writes one of the tables
  // now (takeTable's `writing`): its SID, else 0.
  int writerOf(const std::set<int64_t>& objectIds, int sid);
  // Both, under one lock, as a transaction's statement commits: -1 when
  // `since` is given and changedSince() says so, else writerOf().
  // `movesAt`: writeMoves() as it stood for the answer.
  int changedOrWriter(const uint64_t* since, const std::set<int64_t>& objectIds, int sid,
                      uint64_t* movesAt = nullptr);
  // Moves at every commit that changed a table's rows and whenever an
  // autocommit statement marks a table written; read without the mutex.
  // While it stays, changedOrWriter() for the same question that answered
  // 0 answers 0 again.
  uint64_t writeMoves();

  std::vector<LockRow> locks();
  std::vector<KeyClaimRow> keyClaims();
  std::vector<HighWaterRow> highWaters(std::optional<int64_t> objectId = std::nullopt);

 private:
  friend void endLockWait();
  struct Mapping;
  class Guard;
  explicit SharedLocks(std::unique_ptr<Mapping> m);
  bool changedUnderLock(uint64_t since, const std::set<int64_t>& objectIds);
  int writerUnderLock(const std::set<int64_t>& objectIds, int sid);
  std::unique_ptr<Mapping> map_;
};

// This thread's wait for a write lock is over (it got the lock or gave
// up): its count goes. Cheap when it was not waiting; called after every
// SQLite step.
void endLockWait();

}  // namespace tarvik::server

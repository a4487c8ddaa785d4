#pragma once
// The room a table's segments have left, as the space check (hooks.h) last
// measured it: the statements of one row that follow take their bytes from
// it without the check, while nothing it read can have moved.

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

#include "server/engine/sqlite_util.h"
#include "server/session/kept_store.h"

namespace tarvik::server {

// What the pages of a segment held when last measured plus an upper bound
// of what statements added since; shared by every session of the process.
// One atomic word: a statement's check that needs no count takes no lock.
struct SpaceMeasure {
  static constexpr int64_t kUnmeasured = std::numeric_limits<int64_t>::min();
  std::atomic<int64_t> used{kUnmeasured};

  bool fits(int64_t bytes, int64_t limit) const {
    const int64_t u = used.load(std::memory_order_relaxed);
    return u != kUnmeasured && u + bytes <= limit;
  }
  // Adds a statement's bytes when they keep the total within `limit`.
  bool tryAdd(int64_t bytes, int64_t limit) {
    int64_t u = used.load(std::memory_order_relaxed);
    while (u != kUnmeasured && u + bytes <= limit)
      if (used.compare_exchange_weak(u, u + bytes, std::memory_order_relaxed)) return true;
    return false;
  }
  void set(int64_t bytes) { used.store(bytes, std::memory_order_relaxed); }
};

// Left by a check of one row that needed no count and grew nothing: the
// measures its table's rows add to, each with its segment's size. It holds
// while the connection's data version stays put (every commit to the file
// moves it: a segment grown, a tablespace taken offline, a quota changed)
// and the session has taken no pending row back (SpaceRoomMark).
struct SpaceRoom {
  struct Limit {
    SpaceMeasure* measure = nullptr;
    int64_t bytes = 0;
  };
  int64_t table = 0;  // none while 0
  SpaceRoomMark at;
  std::vector<Limit> limits;

  void forget() {
    table = 0;
    at.forget();
  }

  // Takes a one-row statement's `bytes` when every measure has room for
  // them; else the check runs. One that another session filled in between
  // may keep what was added to the ones before: an upper bound only counts
  // sooner.
  bool take(sqlite3* c, int64_t tableId, int64_t bytes, uint64_t pendingRewinds) {
    if (tableId != table || bytes <= 0) return false;
    for (const Limit& l : limits)
      if (!l.measure->fits(bytes, l.bytes)) return false;
    if (!at.fresh(c, {pendingRewinds}, [c] { return DataVersion{server::dataVersion(c, txnStateOfMain(c))}; }))
      return false;
    for (const Limit& l : limits)
      if (!l.measure->tryAdd(bytes, l.bytes)) return false;
    return true;
  }
};

}  // namespace tarvik::server

#pragma once
// Table locks (LOCK TABLE, and the row-exclusive lock every DML takes on
// its table) in the lock table of the database file, so that sessions of
// other processes see them. Modes as Oracle numbers them: 2 row share,
// 3 row exclusive, 4 share, 5 share row exclusive, 6 exclusive.

#include <sqlite3.h>

#include <cstdint>

namespace tarvik::server::tablelock {

constexpr int kRowShare = 2, kRowExclusive = 3, kShare = 4, kShareRowExclusive = 5, kExclusive = 6;

// May a session take `wanted` while another holds `held`?
bool compatible(int held, int wanted);
// The mode a session holds after taking `wanted` on top of `held`.
int combined(int held, int wanted);
// A session other than `sid` whose lock on the table keeps `wanted` out; 0 when none.
int blocker(sqlite3* db, int64_t objectId, int sid, int wanted);
// Takes `mode` on the table for `sid` (raising what it holds), inside the caller's write transaction.
void take(sqlite3* db, int64_t objectId, int sid, int mode);

// Every lock of `sid`: its table and row locks and the keys of its pending rows.
void dropAll(sqlite3* db, int sid);

}  // namespace tarvik::server::tablelock

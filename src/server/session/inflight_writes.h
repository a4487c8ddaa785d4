#pragma once
// What the writer side of a chunked INSERT shares with the rest of the
// server: removing an unfinished one (its own failure, or the clean-up of a
// dead writer), and telling a unique violation on another writer's in-flight
// rows, which must wait for that writer like a pending key.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/engine/inflight.h"
#include "server/engine/shared_locks.h"
#include "server/engine/sqlite_util.h"
#include "server/session/dml_rows.h"

namespace tarvik::server {

// An unfinished chunked INSERT goes: its rows, the pending changes of its
// transaction `xsqn` in the change log (none for 0) and its range. Inside
// the caller's write transaction.
void removeInflightWrite(sqlite3* db, const std::string& store, const InflightRange& r, int64_t xsqn);

// The chunked INSERTs a dead session (`sid`, `serial`) left unfinished go, in
// one write transaction on `db`; then the generations of their tables move.
void removeDeadWrites(sqlite3* db, SharedLocks& locks, int sid, int serial);

// Other sessions' in-flight ranges of one table, read in the caller's
// transaction (none for a table never written in chunks).
class InflightRows {
 public:
  InflightRows(sqlite3* db, SharedLocks& locks, int64_t obj, int ownSid);
  bool empty() const { return ranges_.empty(); }
  // The SID of the session whose in-flight range holds the row, else 0.
  int writerOf(int64_t rid) const;

 private:
  std::vector<InflightRange> ranges_;
};

// Other sessions' in-flight rows of a child table that refer to a parent
// key: a statement that removes the key waits for their writer, as for a
// child row a transaction holds pending. Read in the caller's transaction.
class InflightChildren {
 public:
  InflightChildren(sqlite3* db, SharedLocks& locks, const ObjectInfo& child, const std::vector<std::string>& childCols,
                   int ownSid);
  // The SID of a writer whose in-flight rows hold `key` (values in the
  // order of the child columns), else 0.
  int writerOf(const dml::Row& key);

 private:
  sqlite3* db_;
  const ObjectInfo& child_;
  const std::vector<std::string>& cols_;
  InflightRows rows_;
  std::optional<Stmt> find_;
};

// Another session whose in-flight rows of `t` hold `row`'s key of one of
// the table's unique indexes (`first`: the position of the row's first
// value): its SID, else 0. Read in the caller's transaction.
int inflightKeyHolder(sqlite3* db, SharedLocks& locks, const ObjectInfo& t, const std::vector<ColumnInfo>& cols,
                      const dml::Row& row, size_t first, int ownSid);

}  // namespace tarvik::server

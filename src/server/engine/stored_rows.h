#pragma once
// What the server's own SQL reads of a stored table: the rows a session may
// see.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::server {

struct Overlay;

// Rows other sessions' chunked writes into a table have committed before
// their statements ended (engine/inflight.h) left out of a read: the
// table's object number and the reading session, whose own rows stay.
struct InflightExclusion {
  int64_t obj = 0;
  int sid = 0;
  int serial = 0;
};

// A stored table a statement reads, as its translation found it: the
// table's generation in the lock file then (and the count of all bumps,
// read before it), and whether the read leaves in-flight rows out.
struct TableRead {
  int64_t obj = 0;
  uint64_t generation = 0;
  uint64_t bumps = 0;
  std::optional<InflightExclusion> exclude;
};

// The rows of a stored table that a session may see, as the server's own
// SQL reads them: the committed rows, or with `overlay` the transaction's
// view of them (its committed rows less those `del` or `ins` holds, plus
// `ins`); `filter`, one partition's condition. Every read of a stored
// table's rows goes through here (only the row-id high-water mark and DDL,
// which holds the table alone, read the SQLite table itself), so what
// hides a row from a session is decided in one place.
struct StoredRows {
  std::string store;
  const Overlay* overlay = nullptr;
  std::string filter;
  std::vector<std::string> orderBy;  // with `overlay`: the order to give the rows
  std::string index;                 // else: the index to read them through
  std::optional<InflightExclusion> inflight;

  // The rows carry their row id as the column "ROWID$", not SQLite's rowid.
  bool rowidColumn() const { return overlay || !filter.empty() || inflight; }
  std::string rowid(const std::string& alias) const { return alias + (rowidColumn() ? ".\"ROWID$\"" : ".rowid"); }
  // A FROM item naming the rows `alias`.
  std::string from(const std::string& alias) const;
  // Whether count() tells: with `overlay`, and no `filter` or `inflight`,
  // which only reading the rows applies.
  bool countable() const { return overlay && filter.empty() && !inflight; }
  // An expression counting the rows with `overlay` (its tables' counts and
  // the committed rows' count, no row read through the union); empty
  // unless countable().
  std::string count() const;
};

}  // namespace tarvik::server

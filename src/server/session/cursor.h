#pragma once
// Cursors the session hands out: a query stepped lazily over SQLite, or
// the result of a statement that returns no rows.

#include <sqlite3.h>

#include <climits>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "server/api.h"
#include "server/engine/stored_rows.h"

namespace tarvik::server {

class ServerSession;

// The value of result column `i` of `st` in the form Value carries for `d`.
Value columnValue(sqlite3_stmt* st, int i, const ColumnDesc& d);

class ServerCursor : public Cursor {
 public:
  // Takes ownership of `st` (already bound); `rowidColumn` >= 0 names the
  // hidden ROWID column.
  ServerCursor(ServerSession* session, sqlite3_stmt* st, std::vector<ColumnDesc> columns, int rowidColumn,
               int64_t rowidObject, std::optional<UpdatableSource> source);
  ~ServerCursor() override;

  StatementKind kind() const override { return StatementKind::Query; }
  const std::vector<ColumnDesc>& columns() const override { return columns_; }
  bool fetch(std::vector<Value>& row) override;
  std::string rowid() const override;
  const std::optional<UpdatableSource>& source() const override { return source_; }
  int64_t rowsAffected() const override { return fetched_; }
  void close() override;

  // Lets go of SQLite before the session writes (a pending read would see
  // its own writes half done). A cursor of a statement inside a call (a
  // block's) is read into memory whole: the block reads it on. A query an
  // earlier call left open is never read through for another call: it is
  // cut as at the end of a transaction.
  void detach();
  // At the end of a transaction, and for a query an earlier call left
  // open: the next rows, up to a few thousand, are read into memory and a
  // larger rest is let go; the fetch after the rows kept fails with
  // ORA-01002.
  void detachOrCut();
  // The session is going away: no more rows.
  void orphan();
  // Still holds its SQLite statement (rows to step, or a first step to come).
  bool holdsStatement() const { return st_ != nullptr; }

  // The query, prepared and bound again from a translation that leaves out
  // the in-flight rows of the tables the session's forced exclusions name.
  using TranslateAgain = std::function<std::pair<sqlite3_stmt*, std::vector<TableRead>>()>;
  // The stored tables the query reads: after its first step they are
  // checked against the snapshot it read (inflight_reads.cpp), and it is
  // translated again and starts over when it read another session's
  // in-flight rows.
  void checkReads(std::vector<TableRead> reads, TranslateAgain again) {
    reads_ = std::move(reads);
    again_ = std::move(again);
  }

 private:
  void release();
  // The row id is kept as a number and spelled only when asked for.
  static constexpr int64_t kNoRow = INT64_MIN;
  bool readRow(std::vector<Value>& row, int64_t& rid);
  // The first step, checked as checkReads says.
  int firstStep();

  ServerSession* session_;
  sqlite3_stmt* st_;
  std::vector<ColumnDesc> columns_;
  int rowidColumn_;
  int64_t rowidObject_;
  std::optional<UpdatableSource> source_;
  std::vector<int> classes_;  // each column's type class, worked out once
  std::deque<std::pair<std::vector<Value>, int64_t>> buffered_;
  std::vector<TableRead> reads_;
  TranslateAgain again_;
  bool stepped_ = false;
  // opened by a statement run inside a call (a PL/SQL block's)
  bool nested_ = false;
  bool cut_ = false;
  int64_t rid_ = kNoRow;
  int64_t fetched_ = 0;
};

// The cursor of a statement run through a database link. Its rows belong
// to the other database, so it names no table to write them back to: a
// local table of the same name must never receive them.
class LinkedCursor : public Cursor {
 public:
  explicit LinkedCursor(std::unique_ptr<Cursor> inner) : inner_(std::move(inner)) {}
  StatementKind kind() const override { return inner_->kind(); }
  const std::vector<ColumnDesc>& columns() const override { return inner_->columns(); }
  bool fetch(std::vector<Value>& row) override { return inner_->fetch(row); }
  std::string rowid() const override { return inner_->rowid(); }
  const std::optional<UpdatableSource>& source() const override { return none_; }
  int64_t rowsAffected() const override { return inner_->rowsAffected(); }
  void close() override { inner_->close(); }

 private:
  std::unique_ptr<Cursor> inner_;
  std::optional<UpdatableSource> none_;
};

// The outcome of a statement without rows; a single-row INSERT also names
// the row it added.
class ResultCursor : public Cursor {
 public:
  ResultCursor(StatementKind kind, int64_t rows, std::string rowid = {})
      : kind_(kind), rows_(rows), rowid_(std::move(rowid)) {}
  // The row an INSERT wrote, by its table's object id and row id: spelt
  // only when asked (a loop's INSERTs seldom ask).
  ResultCursor(StatementKind kind, int64_t rows, int64_t objectId, int64_t row)
      : kind_(kind), rows_(rows), rowidObject_(objectId), row_(row), rowKnown_(true) {}
  StatementKind kind() const override { return kind_; }
  const std::vector<ColumnDesc>& columns() const override { return columns_; }
  bool fetch(std::vector<Value>&) override { return false; }
  std::string rowid() const override;
  const std::optional<UpdatableSource>& source() const override { return source_; }
  int64_t rowsAffected() const override { return rows_; }
  void close() override {}

 private:
  StatementKind kind_;
  int64_t rows_;
  std::string rowid_;
  int64_t rowidObject_ = 0, row_ = 0;
  bool rowKnown_ = false;
  std::vector<ColumnDesc> columns_;
  std::optional<UpdatableSource> source_;
};

}  // namespace tarvik::server

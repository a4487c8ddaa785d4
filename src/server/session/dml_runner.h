#pragma once
// Writes the rows of one DML statement, and the rows its foreign keys
// cascade to, with their row locks; then checks CHECK and foreign-key
// constraints over what the session now sees. Checking after writing lets
// a statement refer to rows it writes itself (a manager inserted with the
// employees). Any failure leaves the statement's transaction to roll back.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/engine/hooks.h"
#include "server/session/dml_rows.h"
#include "server/session/foreign_keys.h"
#include "server/session/session_access.h"

namespace tarvik::server {

class ServerSession;
struct ChangeRecord;
struct InflightRange;


class DmlRunner {
 public:
  // `direct`: write straight into the tables (autocommit), else into the
  // transaction's overlays.
  DmlRunner(ServerSession& s, bool direct);

  // `images`: an UPDATE's or DELETE's rows as they were before it (row id
  // first), one per row in order, when they were read with the rows. The
  // change log takes the rows and images it keeps: rows.size() stays, but
  // a row may be left empty.
  void apply(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, RowChange::Kind kind, dml::Rows& rows,
             dml::Rows* images = nullptr);
  // An autocommit INSERT's checked rows, more than a chunk of them (a table
  // without triggers): written and committed in chunks, each its own short
  // write transaction, so other sessions' writes, logons and logoffs go on
  // between them. The row ids are reserved first and the range is in flight
  // ("SYS.INFLIGHT$", the table's generation odd) until the last chunk's
  // transaction, which runs the foreign-key and CHECK verification and
  // `last` (the space check) over every row and commits the statement.
  // Other sessions see no row before that; a failure at any point deletes
  // every chunk. False, with nothing done, while another session writes
  // the table in chunks: the caller writes the rows in one transaction.
  bool insertInChunks(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, const dml::Rows& rows,
                      const std::function<void()>& last);
  // Row ids the statement itself wrote (not its cascades).
  const std::vector<int64_t>& written() const { return written_; }

 private:
  // insertInChunks' verification of every row written, and its clean-up
  // when it fails.
  void verifyChunked(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, const dml::Rows& rows,
                     int64_t firstRowid, const std::function<void()>& last, const std::function<void()>& between);
  void abandonChunks(const ObjectInfo& t, const InflightRange& range, int64_t xsqn, bool inFlight, bool bumped);
  // Takes the row locks and writes; returns the row ids written. `inserted`:
  // an INSERT's change records, made beforehand (ChangeJournal::insertRecords).
  std::vector<int64_t> write(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, RowChange::Kind kind,
                             dml::Rows& rows, std::vector<ChangeRecord>& inserted, dml::Rows* images);
  // Per row of an UPDATE or DELETE in a transaction: whether it is one of
  // the committed rows (else the transaction's own pending insert).
  std::vector<bool> lockRows(const ObjectInfo& t, RowChange::Kind kind, const dml::Rows& rows);
  std::vector<int64_t> writeDirect(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, RowChange::Kind kind,
                                   const dml::Rows& rows);
  std::vector<int64_t> writeOverlay(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, RowChange::Kind kind,
                                    const dml::Rows& rows, const std::vector<bool>& committed,
                                    const dml::Rows* before = nullptr);
  // The table's rows as the session sees them, as a FROM item; `rowid`
  // receives the expression of their row id.
  std::string visible(const ObjectInfo& t, const std::string& alias, std::string& rowid) const;

  // constraint_checks.cpp
  // The foreign keys whose child (asChild) or parent is the table, read
  // once per statement: its checks, claims and cascades all ask.
  const std::vector<dml::ForeignKey>& foreignKeysOf(const ObjectInfo& t, bool asChild) {
    return *sharedForeignKeys(t, asChild);
  }
  // The same list, shared (a reference valid until the next ask).
  const dml::SharedForeignKeys& sharedForeignKeys(const ObjectInfo& t, bool asChild);
  dml::ParentKeys parentKeys(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, RowChange::Kind kind,
                             const dml::Rows& rows);
  void checkWritten(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, const std::vector<int64_t>& rids);
  void checkNoOrphans(const dml::ParentKeys& parents);
  void cascade(const dml::ForeignKey& fk, const dml::Rows& keys);
  // Keys another transaction holds pending (rows it inserts, or removes
  // while others may refer to them) make the statement wait for it
  // (LockConflict): the unique keys and the parent keys of the rows about
  // to be written, and the parent keys the statement removes. Inside a
  // transaction the statement's own such keys are noted for the others.
  // `images`: the UPDATE's or DELETE's rows as they were (row id first, a
  // row gone left out, as rowImages() reads them), else read here.
  void claimKeys(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, RowChange::Kind kind,
                 const dml::Rows& rows, const dml::Rows* images = nullptr);
  struct ClaimLists;
  void claimLists(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, RowChange::Kind kind, ClaimLists& lists);
  void claimRowKeys(const ObjectInfo& t, RowChange::Kind kind, const dml::Row& r, const dml::Cell* before,
                    const ClaimLists& lists);
  void claimRemovedParentKeys(const dml::ParentKeys& parents);
  void claimKey(int64_t objectId, const std::string& cols, const std::string& key, bool check, bool note);
  // The rows written straight into the table whose key of two or more
  // columns is part NULL: SQLite's unique index takes them as distinct
  // from every row. `first`: the position of a row's first value.
  void checkKeysWithNulls(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, const dml::Rows& rows,
                          size_t first, const std::vector<int64_t>& rids);
  // A unique violation SQLite reported for `row`: a wait for the writer
  // when the key is on another session's in-flight rows.
  void waitForInflightKey(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, const dml::Row& row,
                          size_t first);

  ServerSession& s_;
  ServerSession::RowWriterAccess w_;
  sqlite3* db_;
  bool direct_;
  bool constrained_;
  int depth_ = 0;
  std::vector<int64_t> written_;
  // The foreign keys read in this statement, per table and side; a
  // statement mostly asks of one table, so the first few are kept in place.
  struct KnownForeignKeys {
    int64_t table = 0;
    bool asChild = false;
    dml::SharedForeignKeys keys;
  };
  KnownForeignKeys knownForeignKeys_[2];
  std::vector<KnownForeignKeys> moreForeignKeys_;
};

}  // namespace tarvik::server

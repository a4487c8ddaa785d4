#pragma once
// The change log: what every committed transaction changed, written into
// the log's current group (log_groups.h) inside the COMMIT's own write transaction, so it survives a
// crash exactly as the data does. Each change carries the SQL that redoes
// it and the SQL that undoes it: a transaction's changes as runs of their
// rows' values (images, change_image.h), spelt when the log is read; an
// autocommit INSERT's and DDL's as their texts. The log lives in online
// groups of a fixed size that it switches and reuses (log_groups.h).
//
// A large INSERT written in chunks commits its chunks' changes before its
// statement ends: they are pending (CSCN 0, their transaction listed in
// SYS.REDOTX$ without a COMMIT) and nobody reading the log sees them until
// the statement's last write transaction writes its COMMIT; a statement
// that fails, or a session that dies, leaves them pending until they go.

#include <sqlite3.h>

#include <cstdint>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/engine/catalog.h"
#include "server/engine/sqlite_util.h"
#include "server/session/change_image.h"
#include "server/session/current.h"
#include "server/session/log_groups.h"
#include "server/session/dml_rows.h"
#include "server/session/server_session.h"

namespace tarvik::server {

class ChangeLogWriter;

struct ChangeRecord {
  ChangeOp op = ChangeOp::Insert;
  int64_t objectId = 0;
  std::string owner, name, rowid, redo, undo, time;
};

// Changes a transaction made, kept in the session until COMMIT writes
// them (in its write transaction); ROLLBACK forgets them. A change is kept
// as the row's values, and written so: its redo and undo SQL are spelt
// only when the log is read.
class ChangeJournal : public SessionExtension {
 public:
  explicit ChangeJournal(const SessionContext* ctx) : ctx_(ctx) {}
  static ChangeJournal& of(ServerSession& s);
  static ChangeJournal* find(ServerSession& s);

  bool pending() const override { return !changes_.empty(); }
  // Writes START, the records and COMMIT into the log.
  void apply(sqlite3* db) override;
  void ended(bool) override { clear(); }
  void savepoint(int k) override { savepoints_[k] = changes_.size(); }
  void rollbackTo(int k) override {
    auto it = savepoints_.find(k);
    if (it != savepoints_.end()) truncate(it->second);
  }

  size_t size() const { return changes_.size(); }
  void truncate(size_t n);
  void clear() {
    changes_.clear();
    cells_.clear();
    sources_.clear();
    savepoints_.clear();
  }
  // The rows an UPDATE or DELETE wrote: `before` holds each changed or
  // deleted row's old image (rowid first), `after` each new image (rowid
  // first). The journal takes the rows it keeps: those are left empty.
  // `columns`: the overlay's stamp of `cols` (Overlay::seeColumns), 0 for none.
  void addRows(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, ChangeOp op, dml::Rows& before,
               dml::Rows& after, uint64_t columns = 0);
  // The rows an INSERT wrote (no rowid in them) at `rowids`, taken as
  // addRows takes them.
  void addInsertedRows(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, dml::Rows& rows,
                       const std::vector<int64_t>& rowids, uint64_t columns = 0);
  // The records of the rows an INSERT is about to write (no rowid in them),
  // spelt at once. They need no row ids, so an autocommit INSERT makes them
  // before it takes the database's write lock; addInserts gives them the
  // row ids written.
  static std::vector<ChangeRecord> insertRecords(const ObjectInfo& t, const std::vector<ColumnInfo>& cols,
                                                 const dml::Rows& rows);
  void addInserts(std::vector<ChangeRecord> records, int64_t objectId, const std::vector<int64_t>& rowids);

 private:
  // What a statement's changes share: the table as it was then, and the
  // time it ran (one clock read, the log keeps seconds).
  struct Source {
    std::shared_ptr<const ChangeTable> table;
    std::time_t time = 0;
    uint64_t columns = 0;  // the overlay's stamp of the columns it was made of
  };
  // The kept rows' values, taken from the statements' rows, in blocks
  // that never move: a change's images cost no allocation of their own.
  class Cells {
   public:
    struct Mark {
      size_t blocks = 0, last = 0;
    };
    // The first `n` values of `r`, moved in.
    const dml::Cell* take(dml::Row& r, size_t n);
    Mark mark() const { return {blocks_.size(), blocks_.empty() ? 0 : blocks_.back().size()}; }
    // Drops what was taken since `m`.
    void cut(Mark m);
    void clear() { blocks_.clear(); }

   private:
    // each reserved at its making and never grown past it
    std::vector<std::vector<dml::Cell>> blocks_;
  };
  struct Change {
    ChangeOp op = ChangeOp::Insert;
    uint32_t source = 0;  // in sources_
    int64_t rowid = 0;
    // the row's values in cells_: an INSERT's after (the table's columns,
    // no rowid), a DELETE's before, an UPDATE's both (rowid first)
    const dml::Cell* before = nullptr;
    const dml::Cell* after = nullptr;
    Cells::Mark cells;                    // where cells_ stood before it
    std::unique_ptr<ChangeRecord> spelt;  // made beforehand (insertRecords)
  };
  uint32_t source(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, uint64_t columns);
  Change& add(ChangeOp op, uint32_t source, int64_t rowid);
  // Writes the run of changes from `i` that shares its source and
  // operation as one image; the index past it.
  size_t putRun(ChangeLogWriter& log, size_t i, ImageWriter& image);

  const SessionContext* ctx_;
  // grows by a row at a time to the transaction's size: never moved
  std::deque<Change> changes_;
  Cells cells_;
  // a failed statement's source may stay behind unused until the end
  std::vector<Source> sources_;
  std::map<int, size_t> savepoints_;
};

// A statement's changes leave the journal again when the statement fails.
class JournalMark {
 public:
  explicit JournalMark(ServerSession& s) : journal_(ChangeJournal::of(s)), mark_(journal_.size()) {}
  ~JournalMark() {
    if (!done) journal_.truncate(mark_);
  }
  JournalMark(const JournalMark&) = delete;
  JournalMark& operator=(const JournalMark&) = delete;
  ChangeJournal& journal() { return journal_; }
  bool done = false;

 private:
  ChangeJournal& journal_;
  size_t mark_;
};

// An INSERT's record made beforehand (insertRecords) gets the row id its
// row was written at: in ROW_ID and in its undo's row condition.
void placeRowid(ChangeRecord& r, int64_t objectId, int64_t rowid);

// Writes one transaction's changes into the log, each at the next SCN,
// switching the log when its group is full.
class ChangeLogWriter {
 public:
  // A transaction's changes at once: the SCNs of all of them (START, one
  // per change, COMMIT) follow each other.
  ChangeLogWriter(sqlite3* db, const SessionContext& ctx, int64_t changes);
  // A large INSERT's changes, written with its chunks as pending ones.
  struct Pending {};
  ChangeLogWriter(sqlite3* db, const SessionContext& ctx, Pending);
  ChangeLogWriter(const ChangeLogWriter&) = delete;
  ChangeLogWriter& operator=(const ChangeLogWriter&) = delete;
  // The next change, at the next SCN.
  void put(const ChangeRecord& r);
  // The next `count` changes, of `head`'s table, operation and time, as
  // their image (change_image.h): one row at the first of their SCNs.
  void putImage(const ChangeRecord& head, std::string_view image, int64_t count);
  // Pending: a new write transaction; its changes take their SCNs after
  // those others wrote meanwhile.
  void nextWrite();
  // What was written goes into the group's size: at the end of each write
  // transaction.
  void flush();
  // Pending: the statement's COMMIT, in its last write transaction.
  void commit();
  // The transaction (its START's SCN).
  int64_t xsqn() const { return base_; }

 private:
  void write(const ChangeRecord& r, int64_t commitScn, const std::string_view* image = nullptr, int64_t count = 1);
  // The changes go into the group of `sequence`.
  void writeInto(int64_t sequence);

  sqlite3* db_;
  const SessionContext& ctx_;
  std::optional<Stmt> ins_;  // into the current group's table
  LogPosition log_;
  bool pending_ = false;
  int64_t base_ = 0, next_ = 0, commitScn_ = 0;
  int64_t bytes_ = 0;  // written into log_'s sequence, not yet in its size
};

// The rows of `rows` (row id first) as the session sees them now.
dml::Rows rowImages(ServerSession& s, const ObjectInfo& t, const std::vector<ColumnInfo>& cols, const dml::Rows& rows);

// A DDL statement that ran, as a transaction of its own.
void logDdl(sqlite3* db, const SessionContext& ctx, const std::string& text);
// ALTER SYSTEM SWITCH LOGFILE and ARCHIVE LOG CURRENT: the log switches
// (log_groups.h); then, as at ARCHIVE LOG ALL (`switching` false), every
// sequence awaiting its archive gets it before the statement returns.
void switchLogFile(sqlite3* db, bool switching = true);

// Whether changes go into the log (on unless switched off, which only the
// benchmark of the log's own cost does).
void setChangeLogging(bool on);
bool changeLogging();

// The SCN the next change takes minus one.
int64_t currentScn(sqlite3* db);
// SCN_TO_TIMESTAMP and TIMESTAMP_TO_SCN, mapped through the log.
void registerScnFunctions(sqlite3* db);

}  // namespace tarvik::server

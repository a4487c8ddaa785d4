#pragma once
// What a DML statement's write holds while it runs: its SQLite
// transaction and locks (StatementWrite), and rows read before its steps
// wrote (PresetRows).

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "server/session/dml_rows.h"
#include "server/session/server_session.h"

namespace tarvik::server {

// A DML statement's SQLite transaction and what it takes in the lock
// file, dropped when it fails (statement_write.cpp). `writesTable`: autocommit, which
// writes the table itself; `lockFirst`: holds the database's write lock
// from the start (as does a statement run again, lockedRetry_).
struct ServerSession::StatementWrite {
  StatementWrite(ServerSession& session, bool writesTable, bool lockFirst = false);
  ~StatementWrite();
  StatementWrite(const StatementWrite&) = delete;
  StatementWrite& operator=(const StatementWrite&) = delete;
  // Autocommit: the rows read and checked, the write lock for writing
  // them into `table`; with `readsTable` (UPDATE, DELETE: the rows are the
  // table's own) a commit on the table since the snapshot makes it run again.
  void beginWriting(int64_t table, bool readsTable);
  // LockConflict when the statement must wait or run again.
  void commit();
  // The rows [first, last] of an INSERT into `table` are about to be put,
  // nothing written in the statement before: its savepoint goes when it
  // can (putsUnsaved set), and the rows are taken out by takeBackPuts
  // if the statement fails.
  void aboutToPut(int64_t table, int64_t first, int64_t last);
  // An UPDATE's or DELETE's one committed row of `table` is about to be
  // hidden first, nothing written in the statement before: whether its
  // savepoint went (putsUnsaved set). Then hidden() tells what the first
  // write did: a row hidden now (an UPDATE's image put where it had none,
  // a DELETE's row id) is taken out by row id if the statement fails; a
  // row that had an image, which its put changes, has nothing written
  // yet: the savepoint is begun again.
  bool aboutToHide(int64_t table);
  void hidden(int64_t rid, bool now, bool put);
  void takeBackPuts();
  ServerSession& s;
  StatementWrite* outer;
  const bool direct;
  // The lookups taken over went on in a transaction held from the call's
  // statement before (ReadTxn::Resume).
  bool resumed = false;
  // Goes on in the snapshot of the statement's lookups (snapshotToTake_).
  const bool tookLookups;
  const bool outermost;
  const bool lockedFromStart;
  const uint64_t mark;
  std::vector<std::pair<int64_t, int>> raised;  // table locks raised: table, mode before
  std::optional<WriteTxn> txn;
  bool done = false;
  // The statement's refusal was found on the newest rows and stands (a
  // chunked INSERT's): a commit of another session after it is no reason
  // to run the statement again.
  bool refusalStands = false;
  // A single-row INSERT, UPDATE or DELETE that fires no trigger nor
  // cascade: its put or hide is the last write into SQLite it makes that
  // a failure must undo.
  bool putsUnsaved = false;
  struct UnsavedPuts {
    int64_t table = 0, first = 0, last = -1;
    bool hid = false;  // a committed row deleted: `hidden`
    int64_t hidden = 0;
  } unsaved;
};

struct ServerSession::PresetRows {
  dml::Rows rows;
};

}  // namespace tarvik::server

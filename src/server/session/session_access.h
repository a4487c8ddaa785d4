#pragma once
// What a statement's row writer and a cursor reach in their session, and
// nothing more: the session keeps the rest to itself.

#include <cstdint>
#include <set>
#include <vector>

#include "server/session/dml_write.h"
#include "server/session/server_session.h"

namespace tarvik::server {

// DmlRunner's view: the lock file, the running statement's write, its
// tables and snapshot, the transaction's overlays and their unique check.
class ServerSession::RowWriterAccess {
 public:
  explicit RowWriterAccess(ServerSession& s) : s_(s) {}
  SharedLocks& locks() const { return s_.locks(); }
  // The innermost running statement's write.
  StatementWrite& statementWrite() const { return *s_.statementWrite_; }
  // The running statement locked, claimed keys of or wrote the table.
  void noteTable(int64_t id) const { s_.statementTables_.insert(id); }
  void noteWritten(int64_t id) const { s_.statementWritten_.insert(id); }
  const std::set<int64_t>& statementTables() const { return s_.statementTables_.ids(); }
  // The outermost statement's snapshot: the lock file's commits before it.
  uint64_t& snapshotCommits() const { return s_.snapshotCommits_; }
  void noteRaised(int64_t table, int from) const { s_.noteRaised(table, from); }
  Overlay& ensureOverlay(const ObjectInfo& table, const std::vector<ColumnInfo>& columns) const {
    return s_.ensureOverlay(table, columns);
  }
  void checkUnique(const ObjectInfo& table, const std::vector<ColumnInfo>& cols,
                   const dml::Rows& rows, size_t first, const std::vector<int64_t>& written,
                   const std::vector<std::vector<bool>>* asTheyWere = nullptr) const {
    s_.checkUnique(table, cols, rows, first, written, asTheyWere);
  }
  LookupCache& lookupCache() const { return s_.lookupCache_; }
  // Whether the database has constraints at all, once asked.
  bool& constraintsFound() const { return s_.constraintsFound_; }

 private:
  ServerSession& s_;
};

// ServerCursor's view: its place among the session's cursors, the call it
// runs in, and the tables its reads leave another session's rows out of.
class ServerSession::CursorAccess {
 public:
  explicit CursorAccess(ServerSession& s) : s_(s) {}
  // A fetch is a call of the session's own (its lock, its cancel).
  using Call = CallScope;
  void registerCursor(ServerCursor* c) const { s_.registerCursor(c); }
  void unregisterCursor(ServerCursor* c) const { s_.unregisterCursor(c); }
  // Opened by a statement inside a call (PL/SQL's), not by the call itself.
  bool nested() const { return s_.callDepth_ > 1; }
  bool cancelPending() const { return s_.cancelPending_.load(); }
  std::set<int64_t>& forcedExclusions() const { return s_.forcedExclusions_; }

 private:
  ServerSession& s_;
};

}  // namespace tarvik::server

#pragma once
// What a session's statements learnt from the catalog (objects by name,
// their columns, a table's key order, the translation of a statement run
// again with other values, a table's triggers, foreign keys, CHECK
// constraints and whether it is partitioned), kept from
// one statement to the next
// while the catalog cannot have changed, so a statement asked again (or
// another one over the same names) does not look them up again.
//
// Entries are read and used only inside a statement's lookups transaction
// (or, for what its rows' writing asks, its own transaction), while it
// writes nothing to the database file. At the first use in each such
// transaction the cache reads the database's data version there (it
// moves at every commit to the file, this connection's or any other's, in
// any process) and forgets everything when it moved: a DDL statement
// anywhere, a grant, a new synonym all commit to the file. Changes that
// live only in the session's own databases (its pending rows) leave it.

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/engine/catalog.h"
#include "server/engine/hooks.h"
#include "server/session/foreign_keys.h"
#include "server/session/kept_store.h"
#include "server/sql/translator.h"

namespace tarvik::server {

class LookupCache {
 public:
  // What [schema.]name resolved to: the object (none when nothing had the
  // name) and the link its synonym points over.
  struct Resolution {
    std::optional<ObjectInfo> object;
    std::string link;
  };

  // A statement's lookups begin (or go on after a nested statement's):
  // the next use checks the data version again.
  void lookupsBegin() { state_ = State::Unchecked; }

  // Whether entries may be used and kept now, asked only inside the
  // lookups' own read transaction; the first call after lookupsBegin()
  // reads the data version. Once the transaction wrote to the file, what it
  // reads may yet be rolled back: everything is forgotten, and nothing more
  // is used or kept until the next lookups begin. `mainTxnState`, when
  // known: txnStateOfMain(db) as the caller read it, nothing run
  // on the connection since (the statement's first lookup).
  bool usable(sqlite3* db, int mainTxnState = -1);
  // Whether the entries hold without a read: main has no snapshot open and
  // nothing was committed to it since the version was last read at the
  // start of one (the WAL index's header is as it stood just before). For
  // a statement that the cache answers whole, whose lookups then begin no
  // read; any lookup that reads asks usable() as before.
  bool unchangedSinceRead(sqlite3* db) const;

  const Resolution* resolution(const std::string& schema, const std::vector<std::string>& names) const;
  void keepResolution(const std::string& schema, const std::vector<std::string>& names, Resolution r);
  const std::vector<ColumnInfo>* columns(int64_t objectId) const;
  void keepColumns(int64_t objectId, std::vector<ColumnInfo> columns);
  const ScanOrderInfo* scanOrder(int64_t objectId) const;
  void keepScanOrder(int64_t objectId, ScanOrderInfo order);
  // A statement's translation, by a key that holds everything besides the
  // catalog it depends on (ServerSession::runDml); shared with the
  // statements that run it, so a forgotten one lives on while they run.
  // Forgotten apart from the rest when many (a worksheet's texts of many
  // shapes): one found stays right while the generation holds.
  std::shared_ptr<const sql::DmlPlan> plan(const std::string& key) const;
  void keepPlan(const std::string& key, std::shared_ptr<const sql::DmlPlan> plan);
  // A query's translation, by the same kind of key; fewer are kept (a
  // worksheet's texts come and go), and forgotten apart from the rest.
  std::shared_ptr<const sql::Translation> query(const std::string& key) const;
  void keepQuery(const std::string& key, std::shared_ptr<const sql::Translation> query);

  // Outside the lookups, while a statement reads and writes its rows:
  // whether entries may be used and kept now, inside the statement's own
  // transaction and only while it has written nothing to the file; entries
  // kept at another data version than its snapshot's are forgotten.
  bool usableInStatement(sqlite3* db);
  // A statement's write begins or ends: its checks are its own.
  void statementWriteMoves() { checkedInTransaction_ = false; }
  // Whether the table has enabled triggers for a kind of change.
  const bool* triggers(int64_t table, RowChange::Kind kind) const;
  void keepTriggers(int64_t table, RowChange::Kind kind, bool any);
  // The foreign keys whose child (asChild) or parent the table is; shared
  // with the statements that hold them, so a forgotten list lives on while
  // they run.
  using ForeignKeys = dml::SharedForeignKeys;
  const ForeignKeys* foreignKeys(int64_t table, bool asChild) const;
  void keepForeignKeys(int64_t table, bool asChild, ForeignKeys keys);
  // The table's enabled CHECK constraints: name and condition.
  using Checks = std::vector<std::pair<std::string, std::string>>;
  const Checks* checks(int64_t table) const;
  void keepChecks(int64_t table, Checks checks);
  // Whether the table is partitioned.
  const bool* partitioned(int64_t table) const;
  void keepPartitioned(int64_t table, bool partitioned);

  // The session's own commit through another connection (a segment's
  // growth, ServerSession::growSegmentBeside), which writes nothing the cache
  // keeps: begun under its write lock with the WAL index's header then
  // (`now`, read through `db`, the session's connection), ended with the
  // header right after it. When the session's open snapshot began at `now`
  // and the cache holds there, and nothing but this commit came after it,
  // the cache holds past it: the next lookups that find the file as it
  // left it keep their entries, and their generation.
  void ownCommitBegins(sqlite3* db, const WalHeader& now);
  void ownCommitEnded(const WalHeader& after);

  void clear();
  // Moves at every clear(): what was found in the cache at one generation
  // is still there while the cache is usable at the same one (a plan or a
  // query forgotten apart is still right there).
  CacheGeneration generation() const { return {generation_}; }

 private:
  // Past this many entries the cache starts again: a session that walks a
  // whole large schema keeps no copy of its catalog.
  static constexpr size_t kMostEntries = 4096;
  static constexpr size_t kMostQueries = 256;
  static constexpr size_t kMostPlans = 2048;
  void makeRoom();
  static std::string key(const std::string& schema, const std::vector<std::string>& names);

  enum class State { Off, Unchecked, On };
  State state_ = State::Off;
  // the data version the entries were read at, and the WAL index's
  // header just before the snapshot it was read in began
  LookupsMark read_;
  uint64_t generation_ = 0;
  // the session's own commit past which the entries hold: the data version
  // they were read at, and the header that commit left
  struct OwnCommit {
    bool begun = false, ended = false;
    DataVersion from;
    uint32_t changes = 0;  // the header's count of commits before it
    WalHeader after;
  } own_;
  // Whether a snapshot read at `before` (and found so right after it
  // began) is the one the session's own commit left, the entries held
  // just before it.
  bool pastOwnCommit(sqlite3* db, const WalHeader* before) const;
  // usableInStatement() said yes in the transaction that this count names
  // (transactionMoves), in the running statement's write
  bool checkedInTransaction_ = false;
  uint64_t checkedEnded_ = 0;
  std::map<std::string, Resolution> resolutions_;
  std::map<int64_t, std::vector<ColumnInfo>> columns_;
  std::map<int64_t, ScanOrderInfo> orders_;
  std::map<std::string, std::shared_ptr<const sql::DmlPlan>> plans_;
  std::map<std::string, std::shared_ptr<const sql::Translation>> queries_;
  std::map<std::pair<int64_t, RowChange::Kind>, bool> triggers_;
  std::map<std::pair<int64_t, bool>, ForeignKeys> foreignKeys_;
  std::map<int64_t, Checks> checks_;
  std::map<int64_t, bool> partitioned_;
};

}  // namespace tarvik::server

#pragma once
// The server side of one Oracle session: its SQLite connection, its
// transaction (pending changes kept in private overlay tables until
// COMMIT), its row locks and its entry in the session registry.

#include <sqlite3.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "server/api.h"
#include "server/engine/catalog.h"
#include "server/engine/hooks.h"
#include "server/engine/server_clock.h"
#include "server/engine/shared_locks.h"
#include "server/engine/space_room.h"
#include "server/session/current.h"
#include "server/session/kept_store.h"
#include "server/session/lookup_cache.h"
#include "server/session/row_memory.h"
#include "server/session/row_query_shape.h"
#include "server/session/session_catalog.h"
#include "server/engine/stored_rows.h"
#include "server/sql/ast.h"
#include "server/sql/translator.h"

namespace tarvik::server {

class Instance;
class OverlayStatements;
class PendingKeys;
class ServerCursor;
namespace dml {
struct Cell;
struct ShapeUse;
struct LiteralSample;
struct LearntQuery;
using Row = std::vector<Cell, RowAllocator<Cell>>;
using Rows = std::vector<Row>;
}

// State another part keeps for the life of a session (package variables,
// DBMS_JOB changes waiting for COMMIT); the transaction's end reaches it.
class SessionExtension {
 public:
  virtual ~SessionExtension() = default;
  // Work that COMMIT must write.
  virtual bool pending() const { return false; }
  // Writes it, inside COMMIT's write transaction.
  virtual void apply(sqlite3*) {}
  // After COMMIT (true) or ROLLBACK (false): forget the pending work.
  virtual void ended(bool) {}
  virtual void savepoint(int) {}
  virtual void rollbackTo(int) {}
};

// A key a write claims in the lock file: a unique key of the table, or a
// foreign key of it (the parent's key it refers to, and its own columns as
// other sessions look for them).
struct KeyClaim {
  std::vector<size_t> pos;  // among the statement's columns
  std::string cols;         // unique: the table's key columns; foreign: the parent's
  int64_t parent = 0;       // foreign keys only
  std::string childCols;
};

// A table this transaction has changed: its committed rows less those
// `del` or `ins` holds, plus `ins`, is what the session sees.
struct Overlay {
  int64_t objectId = 0;
  std::string store;     // the SQLite table
  // tables of the pending database (kPendingDb)
  std::string insTable;  // rid + the columns (new and changed rows)
  std::string delTable;  // rid of committed rows deleted
  // The committed rows' condition that leaves out those hidden, on their
  // `rowid`: `deletedTest` (in `delTable`) AND `changedTest` (in
  // `insTable`, where no new row takes a committed row's id).
  std::string deletedTest, changedTest, hiddenTest;
  // Some committed row was changed in the transaction, so may have an
  // image in `insTable` (that its DELETE takes out); some was deleted.
  bool committedPut = false, committedDeleted = false;
  std::vector<ColumnInfo> columns;
  // ", "A", "B": the columns as reads of the overlay list them.
  std::string columnList;
  // The table's unique keys (index name, its SQLite columns); `insTable`
  // has an index on each once anything reads the pending rows (see
  // ServerSession::overlay), so a key is looked up among them without
  // reading them all.
  std::vector<std::pair<std::string, std::vector<std::string>>> uniqueKeys;
  mutable bool keysIndexed = false;
  // The session's overlay moves (overlayMoves_) when the overlay was made
  // and when its keys were last indexed: a failed statement takes back
  // what moved after it began.
  uint64_t madeAt = 0;
  mutable uint64_t indexedAt = 0;
  // Its tables and statements were kept from an earlier transaction
  // (ServerSession::idleOverlays_).
  bool reused = false;
  // The statements its writes run (overlay_statements.h), made at their
  // first use and finalized with it.
  mutable std::shared_ptr<OverlayStatements> statements;
  // The row ids the transaction's INSERTs into the table took (first, last;
  // ascending): the lock file hands them to no one else, so any other row
  // the session sees of the table is a committed one.
  std::vector<std::pair<int64_t, int64_t>> insertedRowids;
  // The unique keys' claims as the columns of the last statement that
  // claimed them place them, kept at the columns' stamp
  // (OverlayStatements::seeColumns): a loop's statements write the same
  // columns.
  std::vector<KeyClaim> uniqueClaims;
  KeyClaimsMark claimsAt;
  // The foreign keys' claims, as the list `claimsForeign` (held, so no
  // other list takes its place) gives them over the same columns.
  dml::SharedForeignKeys claimsForeign;
  std::vector<KeyClaim> foreignClaims;
  // Room for a claim's key, kept from one statement to the next.
  struct ClaimRoom {
    std::vector<const dml::Cell*> now, was;
    std::string newText, oldText;
  } claimRoom;
  // The keys its pending rows may hold (overlay_statements.h), made at the
  // first unique check.
  mutable std::shared_ptr<PendingKeys> pendingKeys;
  bool tookRowid(int64_t rid) const;
  void noteInserted(int64_t first, int64_t last);
};

// The copy of an overlay's table that savepoint `k` keeps, in the same database.
inline std::string savepointCopy(int k, const std::string& table) { return "sp" + std::to_string(k) + "$" + table; }

// Binds a translated statement's parameters ?1..?bindCount to the
// caller's values (ORA-01008 when one is missing).
void bindStatementParams(sqlite3_stmt* st, const std::vector<Param>& params, int bindCount);

class ServerSession : public Session {
 public:
  ServerSession(std::shared_ptr<Instance> instance, sqlite3* db, const UserInfo& user, const ClientInfo& info);
  ~ServerSession() override;

  // Session
  std::unique_ptr<Cursor> execute(std::string_view sql, std::vector<Param>& params) override;
  using Session::execute;
  // Array DML (server/array_dml.h).
  int64_t executeArray(std::string_view sql, std::vector<std::vector<Param>>& sets, size_t& done);
  void setAutoCommit(bool on) override { autoCommit_ = on; }
  bool autoCommit() const override { return autoCommit_; }
  void commit() override;
  void rollback() override;
  bool inTransaction() const override {
    return !overlays_.empty() || lockedForUpdate_ || extensionsPending() || linksPending();
  }
  // How many transactions have ended (COMMIT or ROLLBACK): a FOR UPDATE
  // cursor may not fetch past the end of the transaction that locked it.
  uint64_t transactionsEnded() const { return transactionsEnded_; }
  // Moves whenever pending rows are taken back or leave their overlay (a failed
  // statement, ROLLBACK [TO SAVEPOINT], COMMIT): what was counted of them
  // may no longer hold.
  uint64_t pendingRewinds() const { return pendingRewinds_; }
  // The lock file's count of commits before the running statement's
  // snapshot began (SharedLocks::changedSince).
  uint64_t snapshotCommits() const { return snapshotCommits_; }
  // What the space check left for the next rows of its table.
  SpaceRoom& spaceRoom() { return spaceRoom_; }
  void cancel() override;
  void close() override;
  bool isOpen() const override { return open_; }
  int sid() const override { return ctx_.sid; }
  int serial() const override { return ctx_.serial; }
  int64_t audsid() const override { return ctx_.audsid; }
  std::string userName() const override { return ctx_.user; }
  std::optional<OraError> logonWarning() const { return terms_.warning; }
  // What the logon let the session in with: its warning and time limits.
  void setLogonTerms(LogonTerms terms) { terms_ = std::move(terms); }

  // For the engine's parts and the executors (DDL, PL/SQL, dictionary).
  sqlite3* db() const { return db_; }
  Instance& instance() { return *instance_; }
  SessionContext& context() { return ctx_; }
  Catalog& catalog() { return catalog_; }
  // The lookups' cache while a statement reads and writes its rows, when
  // its answers may be used and kept there (LookupCache::usableInStatement).
  LookupCache* lookupsInStatement() { return lookupCache_.usableInStatement(db_) ? &lookupCache_ : nullptr; }
  // Runs `grow` on `writer`, another connection to the file, in a
  // transaction of its own committed at once: a segment's growth for a
  // statement in a transaction, which holds no write lock. It writes only
  // the dictionary's space tables (extents, segments, free space), none of
  // which the lookups' cache keeps, so what the cache holds outlives it.
  void growSegmentBeside(sqlite3* writer, const std::function<void(sqlite3*)>& grow);
  const std::string& currentSchema() const { return ctx_.currentSchema; }
  // What the binder sees of the session (names, rights, pending changes).
  sql::BinderCatalog& binderCatalog() { return binderCatalog_; }

  // The instance's hand on a transaction a DML statement left held after
  // its call: ended here unless a call of the session runs now (false then,
  // to be asked again). Nothing else of the session may be used meanwhile.
  bool tryEndIdleHold();

  // Runs a statement inside the current call (PL/SQL, DDL executors): no
  // autocommit, no killed check, same transaction.
  std::unique_ptr<Cursor> executeNested(std::string_view sql, std::vector<Param>& params);
  // Commits the pending work: DDL executors rely on the engine having done
  // it before they run.
  void commitWork();
  void rollbackWork();

  // Another session holds uncommitted changes (row locks) on the table.
  bool tableLockedByOthers(int64_t objectId);

  // Name resolution: [schema.]name through private and public synonyms.
  // Throws ORA-00942 when nothing is found (what = "table"), or returns
  // nullopt when `mustExist` is false.
  std::optional<ObjectInfo> resolveObject(const std::vector<std::string>& names, bool mustExist = true,
                                          std::string* link = nullptr);
  // A table's or view's columns, and a table's key order, as the binder
  // asks for them (kept between statements, as resolved names are).
  std::vector<ColumnInfo> objectColumns(int64_t objectId);
  ScanOrderInfo tableScanOrder(const ObjectInfo& table);

  // The table's pending rows, for a read: their keys' indexes are made
  // first. Until then a transaction's INSERTs write no index entries.
  const Overlay* overlay(int64_t objectId) const;
  // The same for the transaction's own writes, which read no key.
  const Overlay* pendingOverlay(int64_t objectId) const;
  // The rows of `t` this session sees (with its pending changes, without
  // other sessions' in-flight rows), read inside a statement's transaction;
  // and the rows committed to it, all of them.
  StoredRows visibleRows(const ObjectInfo& t) { return {t.store, overlay(t.id), {}, {}, {}, inflightNow(t)}; }
  static StoredRows committedRows(const ObjectInfo& t) { return {t.store, nullptr, {}, {}, {}, {}}; }

  // Rows another session's chunked write committed before its statement
  // ended (engine/inflight.h) are left out of what this one reads
  // (inflight_reads.cpp). A translation leaves them out of a table whose
  // generation is odd; once its reads' snapshot began, the tables it read
  // without doing so are checked there.
  TableRead tableRead(const ObjectInfo& t);
  // The exclusion a read inside the running transaction needs now.
  std::optional<InflightExclusion> inflightNow(const ObjectInfo& t);
  // The tables of `reads` that hold another session's in-flight rows in the
  // snapshot just read but were read without leaving them out (those of
  // `tried` aside). `fresh`: the snapshot began after the translation;
  // `held`: it is still open, so it can be asked.
  std::vector<int64_t> missedExclusions(const std::vector<TableRead>& reads, bool fresh, bool held,
                                        const std::set<int64_t>& tried);

  // A global temporary table's rows as this session sees them: the table
  // of its own TEMP database that holds them, made at first use.
  std::string temporaryStore(const ObjectInfo& table);

  // Sequences: NEXTVAL allocates (outside the transaction, as Oracle),
  // CURRVAL reads this session's last value (ORA-08002 before NEXTVAL).
  int64_t nextValue(int64_t sequenceId);
  int64_t currentValue(int64_t sequenceId);
  // NEXTVAL's `occurrence`-th use in `statement`: a row takes a new number
  // when an occurrence already used for the current number comes round
  // again (or the statement changes); the others share it.
  int64_t rowNextValue(int64_t sequenceId, int64_t statement, int occurrence);
  // The number NEXTVAL would hand out next: the first one the instance
  // still holds in its cache, else the dictionary's high-water mark. Then
  // ALTER SEQUENCE makes it the high-water mark and forgets the cache.
  int64_t nextSequenceNumber(int64_t sequenceId, const SequenceInfo& row);
  void forgetSequenceCache(int64_t sequenceId);

  // Savepoints of the transaction.
  void savepoint(const std::string& name);
  void rollbackTo(const std::string& name);

  bool killed() const { return killed_; }
  // Killed by another session while a call runs (a long statement looks
  // between two of its parts): the call fails with ORA-00028, the next one
  // with ORA-01012, when the session ends.
  bool killedInCall();
  // cancel() was called and has not failed a call yet, and a call runs.
  bool cancelRequested() const { return call_.load() != 0 && cancelPending_.load(); }
  // ORA-01013 when a cancel is pending (loops that run no SQL ask).
  void checkCancel();
  // While one lives, a cancel fails no SQLite statement of the session: the
  // clean-up of a statement that failed (for the cancel, maybe) runs whole.
  struct Uninterrupted {
    explicit Uninterrupted(ServerSession& s) : session(s), was(s.uninterrupted_) { s.uninterrupted_ = true; }
    ~Uninterrupted() { session.uninterrupted_ = was; }
    Uninterrupted(const Uninterrupted&) = delete;
    Uninterrupted& operator=(const Uninterrupted&) = delete;
    ServerSession& session;
    const bool was;
  };

  // Publishes the module, action and client info of the context to the
  // registry (DBMS_APPLICATION_INFO).
  void noteApplication();

  // Per-session state of other parts, by key; null when not set yet.
  SessionExtension* extension(std::string_view key) const;
  SessionExtension& setExtension(const std::string& key, std::unique_ptr<SessionExtension> e);

  // The narrow parts of the session its row writer (DmlRunner: the
  // chunked writer, the key claims) and its cursors reach (session_access.h).
  class RowWriterAccess;
  class CursorAccess;

 private:

  // A statement's run: parse (or the kept parse), then the statement's own
  // step (statement_run.cpp).
  std::unique_ptr<Cursor> run(std::string_view sql, std::vector<Param>& params, bool nested);
  struct StatementRun;
  void beginCall(StatementRun& r);
  void parseStatement(StatementRun& r);
  void holdOrEndTransaction(StatementRun& r);
  std::unique_ptr<Cursor> beginLookups(StatementRun& r);
  std::unique_ptr<Cursor> runDmlStatement(StatementRun& r);
  void runBlock(StatementRun& r);
  // `target` (when given) receives what the statement's table resolved to,
  // when it resolved without an error; `localTable` (when given) is set
  // instead when the table is known to be a local table.
  // `mainTxnState`: as for LookupCache::usable, read before the lookups' BEGIN.
  // `noSubqueries`: where the parse found to hold no subquery is noted (its
  // literal shape's), else the session's last (noSubqueries_).
  std::unique_ptr<Cursor> runRemote(const std::shared_ptr<const sql::Statement>& parsed, std::string_view sql,
                                    std::vector<Param>& params,
                                    std::optional<std::optional<ObjectInfo>>* target = nullptr,
                                    bool* localTable = nullptr, int mainTxnState = -1,
                                    std::shared_ptr<const sql::Statement>* noSubqueries = nullptr);
  void lockForUpdate(const sql::Translation& t, const std::vector<Param>& params, int bindCount);
  // `shape`: a query text without binds that may share its translation
  // with texts that differ only in literals (query_shapes.h).
  std::unique_ptr<Cursor> runSelect(const sql::Statement& st, std::string_view sql, std::vector<Param>& params,
                                    dml::ShapeUse* shape = nullptr);
  // The query's translation from what its shape learnt, its text's query
  // into `out`; null when none holds. `key` is the shape's, once made.
  std::shared_ptr<const sql::Translation> learntQuery(std::string_view sql, dml::ShapeUse& use, std::string& key,
                                                      dml::LearntQuery& out);
  // Learns the shape from the text translated whole (`own`: its parse).
  void learnQueryShape(std::string_view sql, std::vector<Param>& params, dml::ShapeUse& use, const std::string& key,
                       const std::shared_ptr<const sql::Statement>& own,
                       const std::shared_ptr<const sql::Translation>& made);
  std::unique_ptr<Cursor> runExplain(const sql::Statement& st, std::string_view sql, std::vector<Param>& params);
  // `commitsBeforeLookups`: the lock file's commit count read before the
  // running lookups began their snapshot, when run() began them.
  // `shape`: a text without binds that may share its translation with
  // texts that differ only in literals (literal_shapes.h).
  int64_t runDml(const sql::Statement& st, std::string_view sql, std::vector<Param>& params,
                 std::optional<uint64_t> commitsBeforeLookups, dml::ShapeUse* shape = nullptr);
  // Whether a statement's translation is kept (by its planKey()): an
  // INSERT ... VALUES with binds, run again with other values.
  static bool keepsPlan(const sql::Statement& st, const std::vector<Param>& params);
  // The key of any text's translation run with these binds.
  std::string planKey(std::string_view sql, const std::vector<Param>& params) const;
  // What a kept translation follows besides its text and the catalog.
  void appendPlanContext(std::string& key) const;
  void appendPlanContext(std::string& key, uint64_t privileges) const;
  // The session's settings a translation follows, in the key's order.
  std::array<const std::string*, 8> planContext() const;
 public:
  // What a kept plan was found by besides its text: the session's context,
  // the privileges' generation and the tables with pending rows.
  struct PlanFoundBy {
    std::array<std::string, 8> context;
    uint64_t privileges = 0;
    std::vector<int64_t> overlays;
  };
 private:
  bool sameFoundBy(const PlanFoundBy& by, uint64_t privileges) const;
  void noteFoundBy(PlanFoundBy& by, uint64_t privileges) const;
  // What the last kept-plan key was made of, and the key: a loop's INSERT
  // asks again with the same at every row.
  struct PlanKeyParam {
    Value::Kind kind;
    OraType type;
    ParamDirection direction;
    std::string stamp;  // a timestamp's text
    bool operator==(const PlanKeyParam&) const = default;
  };
  static PlanKeyParam shapeOf(const Param& p);
  struct PlanKeyMade {
    std::string sql;
    std::vector<PlanKeyParam> params;
    PlanFoundBy foundBy;
    std::string key;  // empty: nothing made yet
    // the DML plan found or kept in the lookups' cache by this key, and the
    // cache's generation then: while it is the same, the cache holds it there
    std::shared_ptr<const sql::DmlPlan> plan;
    PlanMark at;
  };
  mutable PlanKeyMade lastPlanKey_;
  // Whether planKey() would give the last key again.
  bool planKeyAsLast(std::string_view sql, const std::vector<Param>& params) const;
  // A statement's translation: a kept one shared, with the row query a
  // learnt shape wrote for its text, or one of its own.
  struct SharedPlan {
    std::shared_ptr<const sql::DmlPlan> plan;
    std::string select;  // empty: the plan's
  };
  // A translation from what the shape learnt, or the text translated whole
  // (and learnt from).
  SharedPlan translateShape(std::string_view sql, std::vector<Param>& params, dml::ShapeUse& shape);
  std::optional<SharedPlan> learntShapePlan(dml::ShapeUse& use, std::string& key);
  int64_t runMerge(const sql::Statement& st, std::vector<Param>& params);
  int64_t runMultiInsert(const sql::Statement& st, std::vector<Param>& params);
  // Row ids a step of a statement may change (null: all) and those it changed.
  struct DmlRowIds {
    const std::set<int64_t>* only = nullptr;
    std::set<int64_t>* changed = nullptr;
  };
  // The sets of binds of an array INSERT, each read by the plan made for
  // its values' kinds (a bind's type follows its value).
  struct ArraySets {
    const std::vector<std::vector<Param>>* sets = nullptr;
    std::vector<std::string> selects;
    std::vector<size_t> selectOfSet;
  };
  // Rows a statement read before any of its steps wrote (dml_write.h).
  struct PresetRows;
  // What one try of a DML statement writes by (writeDml).
  struct DmlWrite {
    const sql::Statement& st;
    const sql::DmlPlan& plan;
    std::vector<Param>& params;
    bool direct = false;
    const DmlRowIds* ids = nullptr;
    const ArraySets* array = nullptr;
    PresetRows* preset = nullptr;
    const std::string* select = nullptr;  // the row query when it is not the plan's
  };
  int64_t writeDml(const DmlWrite& w);
  struct DmlTry;
  dml::Rows readDmlRows(const DmlTry& t);
  void checkDmlRows(const DmlTry& t, dml::Rows& rows, bool cacheAnswered);
  int64_t writeDmlRows(DmlTry& t, dml::Rows& rows);
  // Every set's row in one statement; nullopt when the statement is no
  // INSERT ... VALUES into a table of this database.
  std::optional<int64_t> runArrayInsert(std::string_view sql, std::vector<std::vector<Param>>& sets);
  // Whether the table's triggers fire on this kind of change (kept while
  // the catalog holds); `keptUsable`: the lookups' cache answered it.
  bool triggersWanted(const TriggerFiring& fire, const ObjectInfo& table, RowChange::Kind kind, bool& keptUsable);
  const std::string* queryWithImages(const sql::DmlPlan& plan, const std::string& select, std::string& own);
  const dml::ParameterizedQuery* learntShape(const std::string& select) const {
    return keptUsable(Kept::LearntRowQuery) && learntRowQuery_.shape && learntRowQuery_.select == select ? &*learntRowQuery_.shape : nullptr;
  }
  // Runs `attempt` again while another session holds a row it needs.
  int64_t retryLockWaits(int64_t tableId, const std::function<int64_t()>& attempt);
  // A DML statement's SQLite transaction and what it takes in the lock
  // file (dml_write.h).
  struct StatementWrite;
  StatementWrite* statementWrite_ = nullptr;  // the innermost running one
  // A statement in a transaction reads and writes its rows in the snapshot
  // its lookups began (one read transaction instead of two): the lookups
  // left open by runDml, and the commit count read before they began; the
  // next outermost StatementWrite takes them over or ends them.
  ReadTxn* snapshotToTake_ = nullptr;
  uint64_t snapshotToTakeCommits_ = 0;
  // The outermost statement's snapshot: the lock file's count of commits
  // before it began, and the tables it locked, claimed keys of or wrote.
  uint64_t snapshotCommits_ = 0;
  // The last statement commit's check of the lock file that found no
  // commit since its snapshot and no writer: a block's next statement asking
  // the same is answered alike while SharedLocks::writeMoves() stays.
  NoWriterMark noWriterSeen_;
  // The statement runs again after its snapshot went stale: this time under
  // the write lock from the start, so it cannot go stale again.
  bool lockedRetry_ = false;
  // Most statements of a block touch the same one table: its set's node is
  // kept from one statement to the next instead of freed and made again
  // (Kept::StatementTables).
  class StatementTables {
   public:
    void reset() { stale_ = true; }
    void insert(int64_t id) {
      if (std::exchange(stale_, false)) {
        if (ids_.size() == 1 && *ids_.begin() == id && keptUsable(Kept::StatementTables)) return;
        ids_.clear();
      }
      ids_.insert(id);
    }
    const std::set<int64_t>& ids() const {
      if (std::exchange(stale_, false)) ids_.clear();
      return ids_;
    }

   private:
    mutable std::set<int64_t> ids_;
    mutable bool stale_ = false;
  };
  StatementTables statementTables_;
  StatementTables statementWritten_;
  // A statement translated again because it read another session's
  // in-flight rows: the tables its translations leave them out of whatever
  // their generation (thrown by writeDml, caught by rerunWithExclusions).
  struct InflightMissed {
    std::vector<int64_t> tables;
  };
  std::set<int64_t> forcedExclusions_;
  template <class Run>
  auto rerunWithExclusions(Run run) {
    struct Restore {
      std::set<int64_t>& forced;
      std::set<int64_t> saved;
      ~Restore() { forced = std::move(saved); }
    } restore{forcedExclusions_, forcedExclusions_};
    for (bool again = false;; again = true) {
      try {
        return run(again);
      } catch (const InflightMissed& m) {
        forcedExclusions_.insert(m.tables.begin(), m.tables.end());
      }
    }
  }
  SharedLocks& locks();
  // The running statement raised its lock on the table from `from` (-1: it did not).
  void noteRaised(int64_t table, int from);
  // A failed statement forgets the overlay tables it created.
  struct OverlayUndo {
    explicit OverlayUndo(ServerSession& s) : session(s), mark(s.overlayMoves_) {}
    ~OverlayUndo();
    ServerSession& session;
    const uint64_t mark;  // overlays made or indexed past it go with a failure
    bool done = false;
  };
  // LOCK TABLE: waits for the sessions whose locks keep the mode out
  // (ORA-00054 at once with NOWAIT); held until the transaction ends.
  void lockTable(const sql::Statement& st);
  void runAlterSession(const sql::Statement& st);
  void runAlterSystem(const sql::Statement& st, sql::TokenizedText statement, std::vector<Param>& params);
  int64_t runDdl(const sql::Statement& st, sql::TokenizedText statement, std::vector<Param>& params);
  void checkAlive();
  // At the start of a call: a session past its profile's CONNECT_TIME
  // (ORA-02399) or idle past its IDLE_TIME (ORA-02396) is ended.
  void checkTimeLimits();
  void noteCall(std::string_view sql, const std::vector<Param>& params);
  // A statement run inside the call (dynamic SQL) set these passwords: the
  // call's kept text and binds lose them.
  void forgetSecrets(const std::vector<std::string>& secrets);
  void detachCursors();
  // At COMMIT and ROLLBACK: a large rest of a result is let go, not read.
  void detachCursorsAtEnd();
  Overlay& ensureOverlay(const ObjectInfo& table, const std::vector<ColumnInfo>& columns);
  // The transaction's end (`keep`: the tables are emptied and kept, with
  // their statements, for the table's next transaction) or the session's.
  void dropOverlays(bool keep);
  bool reuseOverlay(const ObjectInfo& table, const std::vector<ColumnInfo>& columns);
  void dropTables(Overlay& o);
  // Records in the registry the lock this session waits for (0: none).
  void noteWait(int64_t objectId, int holder);
  // One turn of waiting for `holder`'s row lock on `objectId` (lock_wait.cpp):
  // ORA-00060 when the waits form a cycle this session is to break, ORA-00054
  // past the deadline, ORA-01013 on cancel; else a short sleep.
  void waitForRowLock(int64_t objectId, int holder, std::chrono::steady_clock::time_point deadline);
  // Ends the registry's note of a lock wait when the waiting ends.
  struct WaitNote {
    ServerSession& session;
    ~WaitNote();
  };
  // `rows`: the rows written, their cells from `first` on in the order of
  // `cols`, with their row ids `written`. `asTheyWere`: per unique key, per
  // written row, whether the row keeps that key as it was (no duplicate
  // can be its own then).
  void checkUnique(const ObjectInfo& table, const std::vector<ColumnInfo>& cols,
                   const dml::Rows& rows, size_t first, const std::vector<int64_t>& written,
                   const std::vector<std::vector<bool>>* asTheyWere = nullptr);
  void waitForInflightKeys(const ObjectInfo& table, const std::vector<int64_t>& written);
  void releaseLocks();
  // Ends a transaction held between the call's statements (endHeld).
  void endHeldOrRollBack() noexcept;
  // endHeld, resumeHeld; their failure rolls the session's work back.
  void endHeldOrFail();
  bool resumeHeldOrFail(uint64_t& commitsBefore);
  // A PL/SQL block runs, or a top-level DML statement in a transaction: its
  // DML statements may hold their transaction for the next one
  // (ReadTxn::Mark); not within DDL.
  bool holding_ = false;
  // Taken by every call (the outermost CallScope), COMMIT, ROLLBACK and
  // close, and by the instance ending an idle held transaction: the
  // connection is used by one of them at a time. Recursive: a close or
  // COMMIT may come inside a call.
  std::recursive_mutex callMutex_;
  // A held transaction ended outside a call failed to commit and was
  // rolled back: the next call rolls the session's work back and fails.
  std::optional<OraError> heldLost_;
  // A held transaction may outlive the call: no cursor has a statement
  // that the client could reset while the instance ends the transaction.
  bool mayHoldPastCall() const;
  void unregister();
  void tearDown();
  void registerCursor(ServerCursor* c);
  void unregisterCursor(ServerCursor* c);
  bool extensionsPending() const;
  bool linksPending() const;  // work through a database link waits for COMMIT
  // COMMIT empties the session's rows of ON COMMIT DELETE ROWS tables.
  void clearTransactionTemporaries();

  std::shared_ptr<Instance> instance_;
  sqlite3* db_;
  Catalog catalog_;
  SessionContext ctx_;
  SessionCatalog binderCatalog_{*this};
  bool autoCommit_ = true;
  bool open_ = true;
  bool killed_ = false;
  bool killReported_ = false;  // killedInCall
  bool lockedForUpdate_ = false;
  // the dictionary's constraints were found on the connection (they never go)
  bool constraintsFound_ = false;
  uint64_t transactionsEnded_ = 0;
  uint64_t pendingRewinds_ = 0;
  SpaceRoom spaceRoom_;
  // The running call (execute, or a fetch outside one), 0 between calls. A
  // cancel holds until a call fails: the running one, or else the next.
  std::atomic<uint64_t> call_{0};
  std::atomic<bool> cancelPending_{false};
  bool uninterrupted_ = false;  // Uninterrupted
  uint64_t calls_ = 0;
  // The running top-level statement as the registry keeps it.
  std::string callText_;
  uint32_t callHash_ = 0;
  struct CallScope {
    ServerSession& s;
    bool outer;
    int exceptions;
    // a top-level DML statement in a transaction left its transaction held:
    // kept for the next call while the session idles only briefly
    bool keepHold = false;
    explicit CallScope(ServerSession& session);
    ~CallScope();
  };
  static int progress(void* session);
  // The read transaction of the running statement's lookups (run()), if
  // one is open; ended before the statement reads or writes its rows.
  ReadTxn* lookups_ = nullptr;
  // What earlier statements' lookups found, while nothing changed since.
  LookupCache lookupCache_;
  // The remote-name check's last answer for a DML statement's table: these
  // names in this schema resolved to a local table (no view, no synonym
  // over a link, no temporary table) from the lookups' cache at this
  // generation of it. It holds while the cache is usable at the same
  // generation: every commit to the file (DDL, synonyms, grants, another
  // session's or process's work) and a write of the session's own to it
  // clear the cache and move the generation.
  struct LocalTable {
    std::vector<std::string> names;
    std::string schema;
    LocalTableMark at;
  } localTable_;
  bool isKnownLocalTable(const std::vector<std::string>& names, int mainTxnState);
  // The last statement run whose values, SET and WHERE hold no subquery
  // (nothing there can name a link); held, so no other parse takes its place.
  std::shared_ptr<const sql::Statement> noSubqueries_;
  // The last row query a learnt shape wrote, with its parameterized form
  // (read by the statement that runs it, by its text).
  struct LearntRowQuery {
    std::string select;
    std::optional<dml::ParameterizedQuery> shape;
  } learntRowQuery_;
  std::string shapeKey_;  // translateShape()'s key, kept for its buffer
  void setLookups(ReadTxn* txn) {
    // the same lookups going on (a statement's scope over its caller's,
    // nothing run between) keep their check; a nested statement's lookups
    // ending check again
    if (txn && txn == lookups_) return;
    lookups_ = txn;
    lookupCache_.lookupsBegin();
  }
  // The running statement's lookups may use and fill the cache: inside
  // their own read transaction, nothing written since the cache's check.
  bool lookupsCached(int mainTxnState = -1) {
    return lookups_ && lookups_->active() && lookupCache_.usable(db_, mainTxnState);
  }
  std::optional<ObjectInfo> resolveInCatalog(const std::vector<std::string>& names, bool mustExist,
                                             std::string* link);
  // Makes `txn` the running statement's lookups until the scope ends.
  struct LookupsScope {
    ServerSession& s;
    ReadTxn* outer;
    LookupsScope(ServerSession& session, ReadTxn* txn) : s(session), outer(session.lookups_) { s.setLookups(txn); }
    ~LookupsScope() { s.setLookups(outer); }
    LookupsScope(const LookupsScope&) = delete;
    LookupsScope& operator=(const LookupsScope&) = delete;
  };
  void endLookups() {
    if (lookups_) lookups_->end();
  }
  // Translates inside the lookups' read transaction, then ends it. Should
  // a write among the lookups (a unit compiled at its first use) find the
  // snapshot moved on by another connection (ORA-00054 at once), the
  // translation runs again outside it.
  // `keepOpen`: a translation that succeeds leaves the lookups open.
  template <class Translate>
  auto translateInLookups(Translate translate, bool keepOpen = false) {
    try {
      auto out = translate();
      if (!keepOpen) endLookups();
      return out;
    } catch (const OraError& e) {
      const bool retry = e.code() == 54 && lookups_ && lookups_->active();
      endLookups();
      if (!retry) throw;
    }
    return translate();
  }
  bool killNoticeGiven_ = false;
  LogonTerms terms_;
  std::chrono::steady_clock::time_point loggedOn_ = serverSteadyNow();  // the server's clock (server_clock.h)
  std::chrono::steady_clock::time_point lastCall_ = loggedOn_;  // the last call's start or end
  std::map<int64_t, Overlay> overlays_;
  // Overlays of earlier transactions, their tables empty: the statements
  // prepared on them stay prepared (nothing of the pending database's
  // schema changes) while the table's columns and keys hold; the 32 kept
  // last (madeAt: when kept).
  std::map<int64_t, Overlay> idleOverlays_;
  // Counts overlays made and their keys indexed (Overlay::madeAt, indexedAt).
  mutable uint64_t overlayMoves_ = 0;
  // Tables whose pending rows a statement of this session read, and the
  // lookups' cache generation then: while it holds, the table's next
  // overlays index the keys at once (a translation kept in the cache
  // reads them without asking again).
  mutable std::map<int64_t, OverlaysReadMark> overlaysRead_;
  void indexOverlayKeys(const Overlay& o) const;
  std::map<int64_t, int64_t> currval_;
  struct RowNumber {
    int64_t statement = -1;
    int64_t value = 0;
    uint64_t used = 0;
  };
  std::map<int64_t, RowNumber> rowNumbers_;  // by sequence
  std::map<int64_t, std::pair<int64_t, int64_t>> seqCache_;  // next, limit
  std::vector<std::pair<std::string, int>> savepoints_;
  int savepointSeq_ = 0;
  std::map<int, std::set<int64_t>> spTables_;
  std::set<ServerCursor*> cursors_;
  // The row of the last single-row INSERT, spelt only when asked.
  struct InsertedRow {
    int64_t objectId = 0, row = 0;
    bool known = false;
    void clear() { known = false; }
  } lastInsertRowid_;
  int callDepth_ = 0;
  std::map<std::string, std::unique_ptr<Session>> links_;  // sessions opened through database links
  // looked up by name several times at every statement
  std::map<std::string, std::unique_ptr<SessionExtension>, std::less<>> extensions_;
  // the ones found last, by their names in extensions_ (forgotten when one is set or all go)
  mutable std::array<std::pair<std::string_view, SessionExtension*>, 4> recentExtensions_{};
  mutable size_t nextRecentExtension_ = 0;
  struct TemporaryStore {
    std::string store;
    bool deleteOnCommit = true;
    std::vector<std::string> columns;  // declarations the store was made with
    std::vector<std::string> names;
  };
  std::map<int64_t, TemporaryStore> temporaries_;  // by the table's object id
};

// A session of `inst` for `userName`; `trusted` skips the password and
// the logon checks (the engine's own sessions: creation scripts, PL/SQL's
// autonomous transactions).
std::unique_ptr<ServerSession> openSession(const std::shared_ptr<Instance>& inst, const std::string& userName,
                                           const std::string& password, const ClientInfo& info, bool trusted);
// The same for a database link's logon, which presents the verifier its
// dictionary keeps in place of the password.
std::unique_ptr<ServerSession> openLinkSession(const std::shared_ptr<Instance>& inst, const std::string& userName,
                                               const std::string& verifier, const ClientInfo& info, bool trusted);

// Executes the statements of a creation script as SYS, following CONNECT
// lines; returns the errors (statement and ORA- text), the script goes on
// after a failure as SQL*Plus does.
std::vector<std::string> runCreationScript(Instance& instance, const std::string& script);

// Oracle's text forms of ROWIDs: 18 characters carrying the object and row.
std::string formatRowid(int64_t objectId, int64_t row);
std::optional<std::pair<int64_t, int64_t>> parseRowid(const std::string& text);

// Kills a session of any process on the instance's database (ALTER SYSTEM
// KILL SESSION): ORA-00030 for an unknown sid/serial, ORA-00027 for the
// caller's own session.
// Marks the session killed and frees its locks; a session of another
// process that is in a call is only marked (ORA-00031) unless IMMEDIATE.
void killSession(ServerSession& caller, int sid, int serial, bool immediate = false);

// Stable hash of a statement text (HASH_VALUE of V$SQLAREA).
uint32_t sqlHash(std::string_view text);
// The statement with its passwords masked, as the server keeps its text
// (secret_text.cpp).
std::string maskPasswords(std::string_view sql);
// The same into `out`, whose buffer serves from statement to statement.
void maskPasswords(std::string_view sql, std::string& out);
// The passwords a statement gives (IDENTIFIED BY, REPLACE), unquoted.
std::vector<std::string> passwordsIn(std::string_view sql);
// `text` without the given passwords: whole occurrences, and string or
// number literals that are pieces of one.
std::string maskSecrets(std::string_view text, const std::vector<std::string>& secrets);

}  // namespace tarvik::server

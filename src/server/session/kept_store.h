#pragma once
// What a session keeps from one statement to the next only to be fast, and
// what makes each kept thing stale. With the kept state off
// (TARVIK_KEPT_STATE=off, or a case file's "kept off") no entry is made or
// used and each statement takes the plain path, so both roads can be run
// side by side and must agree.
//
// Each entry is asked before the kept thing is made or used. One that no
// token makes stale asks keptUsable(); one that a token makes stale keeps
// a mark (below) and asks it with the tokens as they are now; the mark's
// rule alone says whether it is fresh.
//
// | entry              | what it keeps                                  | key                                      | stale when (mark)                                          | test |
// |--------------------|------------------------------------------------|------------------------------------------|------------------------------------------------------------|------|
// | Parses             | a statement's parse                            | its text (block DML with binds, queries) | never: the parse follows the text alone                    | LookupCache.AQueryAskedAgainTakesEachRunsBinds |
// | LiteralShapes      | a worksheet text's parse and translation       | its text with the literals taken out     | the learnt translation does not fit the literals; its plan | LiteralShapes.DdlAndGrantsEndWhatWasLearnt |
// |                    |                                                |                                          | as Plans                                                   | |
// | QueryShapes        | a query text's parse, translation and prepared | its text with the literals taken out     | the learnt translation does not fit the literals, or the   | QueryShapes.TextsOfASharedShapeAnswerAsTranslatedWhole |
// |                    | statement, its WHERE's literals bound          | (query_shapes.h)                         | text up to them is not the learnt one's; its translation   | QueryShapes.DdlReachesTheNextTextOfALearntShape |
// |                    |                                                |                                          | as Plans                                                   | |
// | LearntRowQuery     | the parameterized row query a shape wrote      | the row query's text                     | never: another shape's takes its place                     | LiteralShapes.ALearntQueryGivesTheParameterizedFormOfTheQueryItWrites |
// | Plans              | a DML translation                              | planKey(): text, binds' kinds, context   | the lookups' cache generation moves, or a read table's     | LookupCache.ADmlTextRunAgainSeesWhatAnotherSessionOrProcessChanged |
// |                    |                                                |                                          | (PlanMark, readsHold)                                      | |
// | Lookups            | names, columns, triggers, keys, plans          | LookupCache's keys                       | the file's data version moves, a write in the lookups      | LookupCache.TheNextStatementSeesWhatAnotherSessionOrProcessChanged |
// |                    |                                                |                                          | (LookupsMark); not by the session's own segment growth     | LookupCache.TheSessionsOwnSegmentGrowthKeepsWhatItLookedUp |
// |                    |                                                |                                          | alone                                                      | |
// | LocalTable         | "these names are a local table"                | names and schema                         | the lookups' cache generation moves (LocalTableMark)       | Links.DmlRunAgainFollowsItsNameToWhereItLeadsNow |
// | NoSubqueries       | "this parse names no subquery"                 | the parse itself                         | never: the parse does not change                           | Links.DmlThroughALinkFollowsTheLocalTransaction |
// | NoWriter           | the lock file's "no commit, no writer" answer  | snapshot, sid and tables                 | SharedLocks::writeMoves() moves (NoWriterMark)             | LockFile.WhatChangesTheCommitCheckMovesItsCount |
// | UnsavedPuts        | a single-row INSERT's, UPDATE's or DELETE's    | the statement                            | the statement ends (its puts and hides are taken back on   | ResumedStatement.ItsSavepointGoesEarlyOnlyWhileNothingWasWritten |
// |                    | savepoint released early                       |                                          | failure)                                                   | OverlayWrites.AFailedStatementOfOneRowLeavesTheRowsAsTheyWere |
// | Extensions         | the last extensions found by name              | their names                              | one is set, or all go                                      | Jobs.PendingJobsMakeATransactionAndVanishWithTheSession |
// | KeyClaims          | the unique keys' claims among the columns      | the table's overlay                      | the columns' stamp moves (KeyClaimsMark)                   | SideBySide.LaterStatementsOfATransactionWaitForPendingKeys |
// | KeyPositions       | the unique keys' places among the columns      | the table's overlay                      | the columns' stamp moves (KeyPositionsMark)                | OverlayWrites.PendingKeysMeetWhereSqliteStoresTheKeysAsEqual |
// | PendingKeys        | "no pending row can hold this key" counts      | the overlay's keys                       | never: counts only grow (a row taken back stays counted,   | OverlayWrites.ARowFoundByAFailedStatementIsHiddenByTheKeyItHasWhenHidden |
// |                    |                                                |                                          | which only makes a check ask); they go with the overlay    | |
// | OverlaysRead       | "its pending rows are read": index at once     | the table                                | the lookups' cache generation moves (OverlaysReadMark)     | OverlayWrites.PendingRowsAreIndexedByTheirKeysOnceAnythingReadsThem |
// | HeldTransactions   | a call's SQLite transaction left open for its  | the connection                           | a commit to the file since its snapshot (the WAL header    | SideBySide.TopLevelStatementsGoOnInAHeldTransactionOnlyWhileNothingCommits |
// |                    | next DML statement (sqlite_util.h)             |                                          | moved: HeldMark), anything else run on it, the call's end  | SideBySide.AnIdleHeldTransactionEndsAndItsRowsStayPending |
// |                    |                                                |                                          | or idling                                                  | |
// | StatementTables    | the set of tables a statement locked, claimed  | the session                              | the next outermost statement begins (one table: its node   | SideBySide.ForeignKeysWaitForTheOtherTransaction |
// |                    | keys of or wrote, its node                     |                                          | stays)                                                     | |
// | PreparedStatements | a connection's prepared statements (128, least | the statement's text                     | never: SQLite prepares one again after a schema change;    | KeptStatements.TextAskedAfterItsStatementWasDroppedOrWhileInUseGetsItsOwn |
// |                    | recently used first out; sqlite_util.h)        |                                          | in use, a second asker gets its own                        | |
// | OverlayStatements  | a table's pending rows' statements and the     | the table's overlay                      | the overlay goes; the committed values: the data version   | kept_off.*, server_cases.*.kept_off |
// |                    | committed rows' highest row id and key values; |                                          | of their read snapshot moves (CommittedValuesMark), or the | OverlayWrites.TheNextTransactionOfATableStartsFromItsCommittedRows |
// |                    | between transactions the overlay's tables,     |                                          | transaction ends; between transactions, the table's        | |
// |                    | emptied, with those statements                 |                                          | columns or unique keys differ, or the session ends         | |
// | SpaceRoom          | the room a table's segments have left for one- | the table                                | its connection, the file's data version or pendingRewinds  | server_cases.storage_space |
// |                    | row statements (engine/space_room.h)           |                                          | moves (SpaceRoomMark); a measure has no room               | |
// | SpaceCounts        | what a session's space checks read: each       | the table; the pending database's and    | the file's data version moves (SpaceSegmentsMark; a        | server_cases.storage_space |
// |                    | table's segments, the pending database's and   | each committed store's segment           | committed store's pages: while no commit since changed its | |
// |                    | the committed stores' page counts              |                                          | table), pendingRewinds moves (SpacePendingMark), another   | |
// |                    | (ddl::SpaceCache)                              |                                          | table is written                                           | |
// | SpaceMeasures      | per segment, its pages when last counted plus  | the database file and segment            | never: an upper bound, set again at each count             | server_cases.storage_space |
// |                    | what statements added since, shared by the     |                                          |                                                            | |
// |                    | process's sessions (engine/space_room.h)       |                                          |                                                            | |
//
// The case files run both ways (tests/server/cases: server_cases and
// server_cases.<file>.kept_off), as do the session's DML, PL/SQL, lock and
// crash tests (kept_off.*).

#include <array>
#include <atomic>
#include <cstdint>
#include <set>
#include <vector>

struct sqlite3;

namespace tarvik::server {

class SharedLocks;
struct TableRead;

enum class Kept {
  Parses,
  LiteralShapes,
  QueryShapes,
  LearntRowQuery,
  Plans,
  Lookups,
  LocalTable,
  NoSubqueries,
  NoWriter,
  UnsavedPuts,
  Extensions,
  KeyClaims,
  KeyPositions,
  PendingKeys,
  OverlaysRead,
  HeldTransactions,
  StatementTables,
  PreparedStatements,
  SpaceRoom,
  SpaceCounts,
  OverlayStatements,
  SpaceMeasures,
};

namespace kept_detail {
// 1 on, 0 off, -1 not read from the environment yet
extern std::atomic<int> gOn;
bool readEnvironment();
}  // namespace kept_detail

// The switch for all of them: on unless TARVIK_KEPT_STATE=off at the first
// ask; a case file's "kept on|off" sets it for its run. Asked many times a
// statement, so inline.
inline bool keptStateOn() {
  const int on = kept_detail::gOn.load(std::memory_order_relaxed);
  return on > 0 || (on < 0 && kept_detail::readEnvironment());
}
// Whether the kept thing may be made or used now. The entries that no
// token makes stale (their key alone finds them, or they live for one
// statement) ask only this.
inline bool keptUsable(Kept) { return keptStateOn(); }
void setKeptStateOn(bool on);
// As the environment sets it.
bool keptStateOnByDefault();

// ---- What makes an entry stale --------------------------------------------
//
// An entry that a token can make stale keeps a mark beside what it keeps:
// what the session knew when it was kept. Before the kept thing is used the
// session asks the mark with what it knows now; the mark alone answers,
// by the rule written here. All of them compare a few integers, inline.

// The rule of most entries: fresh while the kept state is on, the mark was
// set, and what it was kept at is what the session knows now.
template <Kept K, class At>
class KeptMark {
 public:
  bool fresh(const At& now) const { return keptUsable(K) && known_ && at_ == now; }
  void keep(const At& now) {
    at_ = now;
    known_ = true;
  }
  void forget() { known_ = false; }
  // Whether it was kept, and what at.
  bool kept() const { return known_; }
  const At& at() const { return at_; }

 private:
  At at_{};
  bool known_ = false;
};

// The tokens, and what moves each.
//
// LookupCache::generation(): the lookups' cache was cleared. Every commit
// to the database file (DDL, grants, synonyms, another session's or
// process's work) and a write of the session's own among its lookups clear
// it.
struct CacheGeneration {
  uint64_t value = 0;
  bool operator==(const CacheGeneration&) const = default;
};
// OverlayStatements::columnsStamp(): the columns (names, types) a statement
// writes into a table's pending rows differ from the last statement's.
// 0 (no statement's columns seen yet) is never fresh.
struct ColumnsStamp {
  uint64_t value = 0;
  bool operator==(const ColumnsStamp& o) const { return value != 0 && value == o.value; }
};
// The connection's data version: every commit to the file, its own or
// any other connection's, in any process, moves it.
struct DataVersion {
  unsigned value = 0;
  bool operator==(const DataVersion&) const = default;
};
// The WAL index's header (both copies): every commit to the file moves it.
// Read before a snapshot begins, the same header later means no commit
// landed since.
struct WalHeader {
  std::array<uint32_t, 24> value{};
  bool operator==(const WalHeader&) const = default;
};
// ServerSession::pendingRewinds(): pending rows were taken back or left
// their overlay (a failed statement, ROLLBACK [TO SAVEPOINT], COMMIT).
struct PendingRewinds {
  uint64_t value = 0;
  bool operator==(const PendingRewinds&) const = default;
};

// Plans: the DML plan found last (without making its key again), and a
// shape's learnt plan (dml::KeptShapePlan). Stale once the lookups' cache
// generation moves; any kept translation also once a table it read moved
// its generation in the lock file (readsHold).
using PlanMark = KeptMark<Kept::Plans, CacheGeneration>;
// Whether every table a kept translation read has the generation it had
// then (SharedLocks::tableGeneration: a chunked write into it began or
// ended). Its first look is one count of all bumps.
bool readsHold(SharedLocks& locks, const std::vector<TableRead>& reads);

// Lookups (LookupCache): kept at the data version of the snapshot its
// entries were read in. Between snapshots, the WAL index's header as it
// stood just before that snapshot began answers without a read: the same
// header, no commit since. One exception (LookupCache::ownCommitBegins):
// a commit of the session's own segment growth, made through another
// connection from the file its snapshot holds, writes none of the entries;
// the next snapshot that finds the file as that commit left it (the WAL
// index's header before and after it began) keeps them at its version.
class LookupsMark {
 public:
  bool fresh(DataVersion now) const { return keptUsable(Kept::Lookups) && known_ && version_ == now; }
  // `headerNow(std::array<uint32_t, 24>&)`: false when the header cannot be read.
  template <class HeaderNow>
  bool freshWithoutRead(HeaderNow headerNow) const {
    WalHeader now;
    return keptUsable(Kept::Lookups) && known_ && headerKnown_ && headerNow(now.value) && now == header_;
  }
  void keep(DataVersion version) {
    version_ = version;
    known_ = true;
  }
  DataVersion version() const { return version_; }
  // The header before the snapshot the version was read in (null: unknown).
  void keepHeader(const WalHeader* before) {
    headerKnown_ = before != nullptr;
    if (before) header_ = *before;
  }

 private:
  DataVersion version_;
  bool known_ = false;
  WalHeader header_{};
  bool headerKnown_ = false;
};

// LocalTable: "these names in this schema are a local table" (the key),
// stale once the lookups' cache generation moves.
using LocalTableMark = KeptMark<Kept::LocalTable, CacheGeneration>;

// OverlaysRead: per table, "its pending rows were read", stale once the
// lookups' cache generation moves.
using OverlaysReadMark = KeptMark<Kept::OverlaysRead, CacheGeneration>;

// KeyClaims, KeyPositions: worked out from a statement's columns, stale
// once the columns' stamp moves.
using KeyClaimsMark = KeptMark<Kept::KeyClaims, ColumnsStamp>;
using KeyPositionsMark = KeptMark<Kept::KeyPositions, ColumnsStamp>;

// OverlayStatements (overlay_statements.h): a table's pending rows'
// statements live as long as its overlay; with the kept state off they are
// made anew at each outermost statement. The committed rows' highest row id
// and keys' highest values kept among them were read in a read snapshot:
// kept at its data version (a write of main in between forgets them).
using CommittedValuesMark = KeptMark<Kept::OverlayStatements, DataVersion>;

// SpaceCounts (ddl::SpaceCache): the segments read and the committed
// stores' pages, kept at the connection's data version; the pending rows'
// page counts, kept at the session's pendingRewinds. One exception, in the
// space check (SpaceCache::Kept::committedStoresHold): the committed pages
// outlive a data version moved only by the session's own growth of a
// segment, while the lock file shows no commit since to their tables, no
// table generation moved and the schema is the same.
using SpaceSegmentsMark = KeptMark<Kept::SpaceCounts, DataVersion>;
using SpacePendingMark = KeptMark<Kept::SpaceCounts, PendingRewinds>;

// SpaceRoom (engine/space_room.h): kept at its connection, the session's
// pendingRewinds and the connection's data version. The version is read
// only when the rest holds.
class SpaceRoomMark {
 public:
  template <class VersionNow>
  bool fresh(const sqlite3* db, PendingRewinds rewinds, VersionNow versionNow) const {
    return keptUsable(Kept::SpaceRoom) && known_ && db == db_ && rewinds == rewinds_ && versionNow() == version_;
  }
  void keep(const sqlite3* db, PendingRewinds rewinds, DataVersion version) {
    db_ = db;
    rewinds_ = rewinds;
    version_ = version;
    known_ = true;
  }
  void forget() { known_ = false; }

 private:
  const sqlite3* db_ = nullptr;
  PendingRewinds rewinds_;
  DataVersion version_;
  bool known_ = false;
};

// HeldTransactions (sqlite_util.h): the held transaction is gone on with
// while the WAL index's header is as it stood before its snapshot began.
using HeldMark = KeptMark<Kept::HeldTransactions, WalHeader>;

// NoWriter: the lock file's answer "no commit since the snapshot, no
// writer" for a statement's tables. Stale once SharedLocks::writeMoves()
// moves (a commit that changed a table's rows, an autocommit statement
// marking a table written); asked for another snapshot, session or set of
// tables it is no answer.
class NoWriterMark {
 public:
  struct Now {
    uint64_t writeMoves;
    const uint64_t* since;  // null: the statement runs under the write lock
    int sid;
    const std::set<int64_t>& tables;
  };
  bool fresh(const Now& now) const {
    return keptUsable(Kept::NoWriter) && known_ && moves_ == now.writeMoves &&
           sinceGiven_ == (now.since != nullptr) && (!now.since || since_ == *now.since) && sid_ == now.sid &&
           tables_ == now.tables;
  }
  // `moves`: writeMoves() as it stood for the answer.
  void keep(const Now& now, uint64_t moves) {
    moves_ = moves;
    sinceGiven_ = now.since != nullptr;
    since_ = now.since ? *now.since : 0;
    sid_ = now.sid;
    tables_ = now.tables;  // reuses the set's nodes
    known_ = true;
  }
  void forget() { known_ = false; }

 private:
  bool known_ = false;
  uint64_t moves_ = 0;
  bool sinceGiven_ = false;
  uint64_t since_ = 0;
  int sid_ = 0;
  std::set<int64_t> tables_;
};

}  // namespace tarvik::server

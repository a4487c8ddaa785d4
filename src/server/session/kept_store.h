#pragma once
// What a session keeps from one statement to the next only to be fast.
// Each entry below is asked through keptUsable() before the kept thing is
// made or used; with the kept state off (TARVIK_KEPT_STATE=off, or a case
// file's "kept off") every answer is no and each statement takes the plain
// path, so both roads can be run side by side and must agree.
//
// | entry              | what it keeps                                  | key                                      | forgotten when                                             | test |
// |--------------------|------------------------------------------------|------------------------------------------|------------------------------------------------------------|------|
// | Parses             | a statement's parse                            | its text (block DML with binds, queries) | never stale: the parse follows the text alone              | LookupCache.AQueryAskedAgainTakesEachRunsBinds |
// | LiteralShapes      | a worksheet text's parse and translation       | its text with the literals taken out     | the learnt translation does not fit the literals           | LiteralShapes.DdlAndGrantsEndWhatWasLearnt |
// | LearntRowQuery     | the parameterized row query a shape wrote      | the row query's text                     | another shape writes one                                   | LiteralShapes.ALearntQueryGivesTheParameterizedFormOfTheQueryItWrites |
// | Plans              | a DML translation                              | planKey(): text, binds' kinds, context   | the lookups' cache generation moves, or a read table's     | LookupCache.ADmlTextRunAgainSeesWhatAnotherSessionOrProcessChanged |
// | Lookups            | names, columns, triggers, keys, plans          | LookupCache's keys                       | the file's data version moves, a write in the lookups      | LookupCache.TheNextStatementSeesWhatAnotherSessionOrProcessChanged |
// | LocalTable         | "these names are a local table"                | names and schema                         | the lookups' cache generation moves                        | Links.DmlRunAgainFollowsItsNameToWhereItLeadsNow |
// | NoSubqueries       | "this parse names no subquery"                 | the parse itself                         | never stale: the parse does not change                     | Links.DmlThroughALinkFollowsTheLocalTransaction |
// | NoWriter           | the lock file's "no commit, no writer" answer  | snapshot, sid and tables                 | SharedLocks::writeMoves() moves                            | LockFile.WhatChangesTheCommitCheckMovesItsCount |
// | UnsavedPuts        | a single-row INSERT's savepoint released early | the statement                            | the statement ends (its puts are taken back on failure)    | ResumedStatement.ItsSavepointGoesEarlyOnlyWhileNothingWasWritten |
// | Extensions         | the last extensions found by name              | their names                              | one is set, or all go                                      | Jobs.PendingJobsMakeATransactionAndVanishWithTheSession |
// | KeyClaims          | the unique keys' claims among the columns      | OverlayStatements' columns stamp         | the stamp moves                                            | SideBySide.LaterStatementsOfATransactionWaitForPendingKeys |
// | KeyPositions       | the unique keys' places among the columns      | OverlayStatements' columns stamp         | the stamp moves                                            | OverlayWrites.PendingKeysMeetWhereSqliteStoresTheKeysAsEqual |
// | PendingKeys        | "no pending row can hold this key" counts      | the overlay's keys                       | pending rows are taken back (pendingRewinds)               | OverlayWrites.ARowFoundByAFailedStatementIsHiddenByTheKeyItHasWhenHidden |
// | OverlaysRead       | "its pending rows are read": index at once     | the table                                | the lookups' cache generation moves                        | OverlayWrites.PendingRowsAreIndexedByTheirKeysOnceAnythingReadsThem |
// | HeldTransactions   | a call's SQLite transaction left open for its  | the connection                           | a commit to the file since its snapshot (the WAL header    | SideBySide.TopLevelStatementsGoOnInAHeldTransactionOnlyWhileNothingCommits |
// |                    | next DML statement (sqlite_util.h)             |                                          | moved), anything else run on it, the call's end or idling  | SideBySide.AnIdleHeldTransactionEndsAndItsRowsStayPending |
// | StatementTables    | the set of tables a statement locked, claimed  | the session                              | the next outermost statement begins (one table: its node   | SideBySide.ForeignKeysWaitForTheOtherTransaction |
// |                    | keys of or wrote, its node                     |                                          | stays)                                                     | |
// | PreparedStatements | a connection's prepared statements (128, least | the statement's text                     | never stale: SQLite prepares one again after a schema      | KeptStatements.TextAskedAfterItsStatementWasDroppedOrWhileInUseGetsItsOwn |
// |                    | recently used first out; sqlite_util.h)        |                                          | change; in use, a second asker gets its own                | |
// | SpaceRoom          | the room a table's segments have left for one- | the table, the connection                | the file's data version moves, a pending row is taken back | server_cases.storage_space |
// |                    | row statements (engine/space_room.h)           |                                          | (pendingRewinds), a measure has no room                    | |
// | SpaceCounts        | what a session's space checks read: each       | the table; TEMP's and each committed     | the file's data version moves (a committed store's pages:  | server_cases.storage_space |
// |                    | table's segments, TEMP's and the committed     | store's segment                          | while no commit since changed its table), a pending row is | |
// |                    | stores' page counts (ddl::SpaceCache)          |                                          | taken back, another table is written                       | |
//
// The case files run both ways (tests/server/cases: server_cases and
// server_cases.<file>.kept_off), as do the session's DML, PL/SQL, lock and
// crash tests (kept_off.*).

#include <atomic>

namespace tarvik::server {

enum class Kept {
  Parses,
  LiteralShapes,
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
// Whether the kept thing may be made or used now: every entry's one question.
inline bool keptUsable(Kept) { return keptStateOn(); }
void setKeptStateOn(bool on);
// As the environment sets it.
bool keptStateOnByDefault();

}  // namespace tarvik::server

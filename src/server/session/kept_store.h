#pragma once
// What a session keeps from one statement to the next only to be fast.
// Each entry below is asked through keptUsable() before the kept thing is
// used; with the kept state off (TARVIK_KEPT_STATE=off, or a case file's
// "kept off") every answer is no and each statement takes the plain path,
// so both roads can be run side by side and must agree.
//
// | entry            | what it keeps                               | key                                  | forgotten when                                      |
// |------------------|---------------------------------------------|--------------------------------------|-----------------------------------------------------|
// | Parses           | a statement's parse                         | its text (block DML with binds, queries) | never stale: the parse follows the text alone   |
// | LiteralShapes    | a worksheet text's parse and translation    | its text with the literals taken out | the learnt translation does not fit the literals    |
// | LearntRowQuery   | the parameterized row query a shape wrote   | the row query's text                 | another shape writes one                            |
// | Plans            | a DML translation                           | planKey(): text, binds' kinds, context | the lookups' cache generation moves, or a read table's generation |
// | Lookups          | names, columns, triggers, keys, plans       | LookupCache's keys                   | the database file's data version moves, a write in the lookups |
// | LocalTable       | "these names are a local table"             | names and schema                     | the lookups' cache generation moves                 |
// | NoSubqueries     | "this parse names no subquery"              | the parse itself                     | never stale: the parse does not change             |
// | NoWriter         | the lock file's "no commit, no writer" answer | snapshot, sid and tables            | SharedLocks::writeMoves() moves                     |
// | UnsavedPuts      | a single-row INSERT's savepoint released early | the statement                     | the statement ends (its puts are taken back on failure) |
// | Extensions       | the last extensions found by name           | their names                          | one is set, or all go                               |
// | KeyClaims        | the unique keys' claims among the columns   | OverlayStatements' columns stamp     | the stamp moves                                     |
// | KeyPositions     | the unique keys' places among the columns   | OverlayStatements' columns stamp     | the stamp moves                                     |
// | PendingKeys      | "no pending row can hold this key" counts   | the overlay's keys                   | pending rows are taken back (pendingRewinds)        |
// | OverlaysRead     | "its pending rows are read": index at once  | the table                            | the lookups' cache generation moves                 |
//
// The case files run both ways (tests/server/cases: server_cases and
// server_cases.off), as do the session's DML, PL/SQL, lock and crash tests.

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
};

// Whether the kept thing may be used now: every entry's one question.
bool keptUsable(Kept entry);
// The switch for all of them: on unless TARVIK_KEPT_STATE=off at the first
// ask; a case file's "kept on|off" sets it for its run.
bool keptStateOn();
void setKeptStateOn(bool on);
// As the environment sets it.
bool keptStateOnByDefault();

}  // namespace tarvik::server

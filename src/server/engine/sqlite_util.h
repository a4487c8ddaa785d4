#pragma once
// Small RAII helpers over SQLite's C API for the server's own statements.

#include <sqlite3.h>

#include <array>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik::server {

// Quotes a SQLite identifier: "a""b".
std::string quoteIdent(std::string_view name);
// The SQLite spelling of an Oracle name (a table "OWNER.NAME", a column, an
// index). SQLite compares names ignoring case and Oracle does not, so
// "emp_t" and EMP_T must not meet there: a name without lower-case letters
// is spelt as it stands (as every name stored so far), and in any other each
// lower-case letter follows a double quote, a character no Oracle name holds.
std::string storeIdent(std::string_view name);
// stored == storeIdent(name), without spelling it.
bool isStoreIdentOf(std::string_view stored, std::string_view name);
// quoteIdent(storeIdent(name)): a name for the SQLite SQL.
std::string quoteStore(std::string_view name);
// The Oracle name a SQLite spelling stands for (storeIdent undone).
std::string oracleIdent(std::string_view stored);
// Quotes a SQL string literal: 'it''s'.
std::string quoteLiteral(std::string_view text);
// The same at the end of `out`, for a text without a NUL byte.
void appendQuoted(std::string& out, std::string_view text);

// The database of a transaction's pending rows (its overlays and their
// savepoint copies), attached to each connection as it is configured and
// held in memory as TEMP is: a table made or dropped there expires only
// the statements that use it, where one of TEMP expires every statement
// of the connection (a new TEMP table may hide a name of main).
inline constexpr std::string_view kPendingDb = "pending$";
// A table of that database, for the SQLite SQL: "pending$"."name".
std::string pendingTable(std::string_view name);
// Drops a table of that database if it is there. A table a drop leaves
// keeps its connection from being handed on (the pool checks), so the
// result is not an error to show.
void dropPendingTable(sqlite3* db, std::string_view name);
// The rows a statement wrote, for its CHECK and foreign key checks: a
// table of the pending database kept for the session's life.
inline constexpr std::string_view kWrittenRowsTable = "dml$rid";

// Maps a failed SQLite call to OraError. Messages that already carry an
// Oracle error ("ORA-01722: invalid number", set by our SQL functions) keep
// their code; anything else becomes a generic ORA- error, never a bare
// SQLite text.
[[noreturn]] void throwSqlite(sqlite3* db, int rc, std::string_view context = {});
[[noreturn]] void throwOraText(std::string_view text, int fallbackCode);
// Throws Oracle's error for an engine message about a statement's shape
// (nesting, columns, aggregates in the wrong place); returns for others.
void mapShapeError(const std::string& msg);

// Unique indexes of a SQLite table (made by CREATE UNIQUE INDEX): name and
// columns in order. Primary and unique keys are enforced through them; an
// index named "OWNER.NAME" gives ORA-00001 its constraint name.
std::vector<std::pair<std::string, std::vector<std::string>>> uniqueIndexes(sqlite3* db, const std::string& table);
// OWNER.NAME of the unique index over exactly `cols`.
std::string uniqueConstraintName(sqlite3* db, const std::string& table, const std::vector<std::string>& cols);

// A server connection keeps the statements Stmt prepares on it and hands
// them out again for the same text (the catalog's lookups, the engine's own
// bookkeeping): preparing costs more than running most of them, and more the
// more objects the schema holds. A connection keeps none until
// keepStatements(); such a connection is closed with closeConnection().
void keepStatements(sqlite3* db);
void closeConnection(sqlite3* db);
// A statement for `sql`: one of the connection's kept statements when it
// is free, else prepared afresh (and kept when there is room). Give it
// back with releaseStatement, never finalize it.
sqlite3_stmt* prepareStatement(sqlite3* db, std::string_view sql);
void releaseStatement(sqlite3* db, sqlite3_stmt* st);
// True when every statement of the connection is a kept one nobody uses:
// no cursor or caller still holds one of its statements.
bool onlyIdleKeptStatements(sqlite3* db);
// A count on a connection that keeps statements, moved at every commit that
// wrote, every rollback (also SQLite's after an error) and every BEGIN of a
// ReadTxn or WriteTxn: the same count tells the same transaction goes on,
// or none began since. UINT64_MAX for any other connection.
uint64_t transactionMoves(sqlite3* db);

// One prepared statement: finalized on destruction, or reset and given back
// when it came from the connection's kept statements.
class Stmt {
 public:
  Stmt(sqlite3* db, std::string_view sql);
  // A statement of the caller's own, none of the connection's kept ones:
  // held across statements, finalized on destruction.
  struct Own {};
  Stmt(sqlite3* db, std::string_view sql, Own);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  Stmt(Stmt&& o) noexcept : db_(o.db_), st_(o.st_) { o.st_ = nullptr; }

  Stmt& bind(int i, int64_t v);
  Stmt& bind(int i, const std::string& v);
  Stmt& bind(int i, const char* v) { return bind(i, std::string(v)); }
  Stmt& bindNull(int i);
  Stmt& bindOpt(int i, const std::optional<std::string>& v) { return v ? bind(i, *v) : bindNull(i); }
  bool step();  // true while a row is there
  void run() {
    while (step()) {
    }
  }
  void reset();
  int64_t getInt(int c) const { return sqlite3_column_int64(st_, c); }
  std::string getText(int c) const;
  bool isNull(int c) const { return sqlite3_column_type(st_, c) == SQLITE_NULL; }
  sqlite3_stmt* raw() const { return st_; }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
};

void execSql(sqlite3* db, std::string_view sql);

// sqlite3_txn_state(db, "main"), asked many times a statement. By the main
// database's own name pointer, which our SQLite build finds without
// comparing names (the system library compares them, with the same answer).
inline int txnStateOfMain(sqlite3* db) { return sqlite3_txn_state(db, sqlite3_db_name(db, 0)); }

// The database file's data version as the connection sees it now: it moves
// at every commit to the file, by this connection or any other, in any
// process. Outside a transaction it reads the latest commit; inside one,
// the transaction's snapshot (begun by this read when nothing was read yet).
unsigned dataVersion(sqlite3* db);
// The same, given txnStateOfMain(db) as the caller just read it.
unsigned dataVersion(sqlite3* db, int mainTxnState);
// Both headers of main's WAL index as they stand now, read from memory
// without a read transaction: every commit to main, by any connection of
// any process, changes them. False while the connection has not learnt
// where its index is (learnWalIndex).
bool walHeaderNow(sqlite3* db, std::array<uint32_t, 24>& out);
// The header as it stood before the connection's open transaction's
// snapshot began (ReadTxn(db, Mark), held or not); false when none was noted.
bool snapshotHeader(sqlite3* db, std::array<uint32_t, 24>& out);
// Learns where main's WAL index is; asked while main's read transaction
// is open (the index is mapped then).
void learnWalIndex(sqlite3* db);

// A write transaction (BEGIN IMMEDIATE) that rolls back unless committed;
// inside an open transaction a savepoint. `deferred`: BEGIN, which takes the
// database's write lock only at a write to it (a statement that writes
// only TEMP never takes it).
class WriteTxn {
 public:
  explicit WriteTxn(sqlite3* db, bool deferred = false);
  // Goes on with the transaction a ReadTxn handed over (ReadTxn::handOver):
  // it commits or rolls back what that began. `resumed`: a held transaction
  // gone on with (ReadTxn::Resume), which holds the call's statements
  // before: this one's work alone is undone on failure (a savepoint), and
  // the transaction ends with it then.
  struct TakeOver {};
  WriteTxn(sqlite3* db, TakeOver, bool resumed = false);
  ~WriteTxn();
  WriteTxn(const WriteTxn&) = delete;
  WriteTxn& operator=(const WriteTxn&) = delete;
  void commit();
  // Ends the statement's part and leaves the transaction open for the next
  // statement of the call (holdTransaction), or commits it where it cannot
  // be held.
  void commitAndHold();
  // A resumed transaction's statement savepoint released before its first
  // write, when nothing was written under it yet: false, kept, otherwise
  // (or where our SQLite build is not used). Without it a failing
  // statement must take its writes back itself before this ends.
  bool releaseUnwritten();
  // The savepoint released early is begun again: the statement's next
  // writes are undone with it on failure.
  void saveAgain();

 private:
  sqlite3* db_;
  bool nested_;
  bool resumed_ = false;
  bool savepoint_ = false;  // the statement's savepoint is open
  bool done_ = false;
};

// A call's statements (a PL/SQL loop's) go on in one SQLite transaction
// while no commit to the database lands between them: the transaction a
// statement began (ReadTxn with a mark) is held open when the statement
// ends (WriteTxn::commitAndHold), and the next statement goes on in it
// when the WAL shows no commit since its snapshot began (resumeHeld); else
// it is committed and the statement begins afresh. Anything else that
// runs a statement on the connection, begins a transaction or commits
// ends a held transaction first (its work, the call's pending rows in
// TEMP, commits); so does the end of the call (endHeld), unless the
// session keeps it for its next call (ServerSession::CallScope).
//
// Commits an idle held transaction; nothing when there is none.
void endHeld(sqlite3* db);
// Goes on with the idle held transaction when nothing was committed to the
// database since its snapshot began: true, with the lock file's commit
// count read before that snapshot. Else false, the held one committed.
bool resumeHeld(sqlite3* db, uint64_t& commitsBefore);
// The running statement's transaction is a held one gone on with, or one
// that may be held: a full rollback would lose more than the statement.
bool inHeldTransaction(sqlite3* db);
// A held transaction waits for the next statement.
bool heldIdle(sqlite3* db);

// One read transaction over a statement's catalog lookups: each lookup
// would otherwise begin and end a read transaction of its own. Begun only
// when no transaction is open; what runs inside writes nothing to the
// database file (a write would have to upgrade a snapshot another
// connection may have moved past). end() finishes it early.
class ReadTxn {
 public:
  explicit ReadTxn(sqlite3* db);
  // Begun so that it may be held after its statement: the database's
  // last commit is noted before its snapshot begins, with the lock file's
  // count `commitsBefore` read before that.
  struct Mark {
    uint64_t commitsBefore;
  };
  ReadTxn(sqlite3* db, Mark mark);
  // Goes on in the held transaction resumeHeld() took up.
  struct Resume {};
  ReadTxn(sqlite3* db, Resume) : db_(db), active_(true), resumed_(true) {}
  ~ReadTxn() { end(); }
  ReadTxn(const ReadTxn&) = delete;
  ReadTxn& operator=(const ReadTxn&) = delete;
  bool active() const { return active_; }
  void end();
  // The transaction goes on as a WriteTxn's (WriteTxn::TakeOver), its
  // snapshot kept; only while nothing was written in it (in a resumed one:
  // nothing in main; TEMP holds the call's statements before).
  bool handOver();
  bool resumed() const { return resumed_; }

 private:
  sqlite3* db_;
  bool active_ = false;
  bool resumed_ = false;
};

// Current time as 'YYYY-MM-DD HH24:MI:SS' in local time.
std::string nowText();

}  // namespace tarvik::server

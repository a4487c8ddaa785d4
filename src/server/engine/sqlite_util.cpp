#include "server/engine/sqlite_util.h"

#include "server/engine/recursion_guard.h"
#include "server/engine/shared_locks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <ctime>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/api.h"
#include "server/engine/schema_additions.h"
#include "server/engine/seek_high.h"
#include "server/engine/server_clock.h"
#include "server/session/kept_store.h"

namespace tarvik::server {

std::string quoteIdent(std::string_view name) {
  std::string r = "\"";
  for (char c : name) {
    if (c == '"') r += '"';
    r += c;
  }
  r += '"';
  return r;
}

std::string pendingTable(std::string_view name) {
  static const std::string db = quoteIdent(kPendingDb) + ".";
  return db + quoteIdent(name);
}

void dropPendingTable(sqlite3* db, std::string_view name) {
  sqlite3_exec(db, ("DROP TABLE IF EXISTS " + pendingTable(name)).c_str(), nullptr, nullptr, nullptr);
}

std::string storeIdent(std::string_view name) {
  std::string r;
  r.reserve(name.size());
  for (char c : name) {
    if (c >= 'a' && c <= 'z') r += '"';
    r += c;
  }
  return r;
}

bool isStoreIdentOf(std::string_view stored, std::string_view name) {
  size_t i = 0;
  for (char c : name) {
    if (c >= 'a' && c <= 'z' && (i >= stored.size() || stored[i++] != '"')) return false;
    if (i >= stored.size() || stored[i++] != c) return false;
  }
  return i == stored.size();
}

std::string quoteStore(std::string_view name) { return quoteIdent(storeIdent(name)); }

std::string oracleIdent(std::string_view stored) {
  std::string r;
  r.reserve(stored.size());
  for (char c : stored)
    if (c != '"') r += c;
  return r;
}

std::string quoteLiteral(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) {
    // SQLite's SQL ends at a NUL byte: such a text goes as its bytes
    static const char* hex = "0123456789ABCDEF";
    std::string r = "CAST(X'";
    for (unsigned char c : text) {
      r += hex[c >> 4];
      r += hex[c & 15];
    }
    return r + "' AS TEXT)";
  }
  std::string r;
  r.reserve(text.size() + 2);
  appendQuoted(r, text);
  return r;
}

void appendQuoted(std::string& out, std::string_view text) {
  out += '\'';
  // the runs between quotes whole, each quote doubled
  for (size_t from = 0;;) {
    const size_t quote = text.find('\'', from);
    if (quote == std::string_view::npos) {
      out.append(text, from);
      break;
    }
    out.append(text, from, quote + 1 - from);
    out += '\'';
    from = quote + 1;
  }
  out += '\'';
}

// ---- kept statements ------------------------------------------------------

namespace {

// A connection's kept statements, least recently used first. A statement
// in use is never handed out twice: a second user of the same text gets a
// fresh one of its own.
class KeptStatements {
 public:
  ~KeptStatements() {
    for (auto& e : lru_) sqlite3_finalize(e.st);
  }

  sqlite3_stmt* take(std::string_view sql) {
    // a statement's few texts come again at the next (BEGIN, the data
    // version, its row query ...): looked for among the last ones first
    auto found = lru_.end();
    for (const Recent& r : recent_)
      if (r.valid && r.at->sql == sql) {
        found = r.at;
        break;
      }
    if (found == lru_.end()) {
      auto it = index_.find(sql);
      if (it == index_.end()) return nullptr;
      found = it->second;
      recent_[nextRecent_++ % recent_.size()] = {found, true};
    }
    if (found->inUse) return nullptr;
    lru_.splice(lru_.end(), lru_, found);
    found->inUse = true;
    return found->st;
  }

  // Keeps a statement just prepared (and in use); false when the text is
  // kept already or nothing could make room.
  bool keep(std::string_view sql, sqlite3_stmt* st) {
    if (index_.count(sql)) return false;
    while (lru_.size() >= kCapacity) {
      auto victim = std::find_if(lru_.begin(), lru_.end(), [](const Entry& e) { return !e.inUse; });
      if (victim == lru_.end()) return false;
      sqlite3_finalize(victim->st);
      recent_ = {};
      index_.erase(victim->sql);
      lru_.erase(victim);
    }
    lru_.push_back({std::string(sql), st, true});
    index_.emplace(lru_.back().sql, std::prev(lru_.end()));
    return true;
  }

  // Moves at every commit of a write and every rollback of a transaction on
  // the connection (SQLite's hooks, set while statements are kept) and at
  // every BEGIN of a ReadTxn or WriteTxn (a read-only COMMIT calls no hook).
  uint64_t transactionMoves = 0;
  static int ended(void* kept) {
    ++static_cast<KeptStatements*>(kept)->transactionMoves;
    return 0;  // the commit goes on
  }
  static void rolledBack(void* kept) { ended(kept); }

  // The transaction held open between a call's statements (endHeld).
  struct Held {
    // the WAL index's first page as SQLite maps it for the connection (its
    // header and the header's copy), once known; the mapping stays while
    // the connection has the WAL open, that is until it closes
    const volatile uint32_t* walIndex = nullptr;
    bool walAsked = false;
    // both headers as they stood before the transaction's snapshot began
    HeldMark header;
    uint64_t commitsBefore = 0;
    // transactionMoves right after its BEGIN: while the same, it goes on
    uint64_t moves = UINT64_MAX;
    bool marked = false;  // begun by ReadTxn(db, Mark), header noted
    bool idle = false;    // held between two statements
    // a CREATE, DROP or ALTER ran in it: a ROLLBACK TO would then make
    // SQLite forget every schema of the connection and every prepared
    // statement, so it is not held
    bool schemaChanged = false;
  } held;

  bool holdsIdle(sqlite3_stmt* st) const {
    for (const auto& e : lru_)
      if (e.st == st) return !e.inUse;
    return false;
  }

  // False when the statement is none of the kept ones.
  bool giveBack(sqlite3_stmt* st) {
    for (auto it = lru_.rbegin(); it != lru_.rend(); ++it)
      if (it->st == st) {
        it->inUse = false;
        return true;
      }
    return false;
  }

 private:
  static constexpr size_t kCapacity = 128;
  struct Entry {
    std::string sql;
    sqlite3_stmt* st;
    bool inUse;
  };
  std::list<Entry> lru_;
  std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;
  struct Recent {
    std::list<Entry>::iterator at;
    bool valid = false;
  };
  // entries found by their text last (a splice leaves them where they are;
  // forgotten whenever an entry is dropped)
  std::array<Recent, 8> recent_{};
  size_t nextRecent_ = 0;
};

std::mutex gKeptMutex;
std::unordered_map<sqlite3*, std::unique_ptr<KeptStatements>> gKept;
// moves whenever a connection starts or stops keeping statements
std::atomic<uint64_t> gKeptGeneration{0};

// Every statement the server runs asks, many times per DML statement: the
// thread's last answer stands while no connection came or went.
KeptStatements* keptOf(sqlite3* db) {
  thread_local sqlite3* lastDb = nullptr;
  thread_local KeptStatements* lastKept = nullptr;
  thread_local uint64_t lastGeneration = UINT64_MAX;
  const uint64_t generation = gKeptGeneration.load(std::memory_order_acquire);
  if (db == lastDb && generation == lastGeneration) return lastKept;
  std::lock_guard<std::mutex> g(gKeptMutex);
  auto it = gKept.find(db);
  lastDb = db;
  lastKept = it == gKept.end() ? nullptr : it->second.get();
  lastGeneration = gKeptGeneration.load(std::memory_order_relaxed);
  return lastKept;
}

}  // namespace

void keepStatements(sqlite3* db) {
  std::lock_guard<std::mutex> g(gKeptMutex);
  auto& k = gKept[db];
  if (!k) {
    k = std::make_unique<KeptStatements>();
    sqlite3_commit_hook(db, &KeptStatements::ended, k.get());
    sqlite3_rollback_hook(db, &KeptStatements::rolledBack, k.get());
  }
  gKeptGeneration.fetch_add(1, std::memory_order_release);
}

uint64_t transactionMoves(sqlite3* db) {
  const KeptStatements* kept = keptOf(db);
  return kept ? kept->transactionMoves : UINT64_MAX;
}

namespace {

void noteBegin(sqlite3* db) {
  if (KeptStatements* kept = keptOf(db)) ++kept->transactionMoves;
}

}  // namespace

void closeConnection(sqlite3* db) {
  if (!db) return;
  std::unique_ptr<KeptStatements> kept;
  {
    std::lock_guard<std::mutex> g(gKeptMutex);
    auto it = gKept.find(db);
    if (it != gKept.end()) {
      kept = std::move(it->second);
      gKept.erase(it);
      sqlite3_commit_hook(db, nullptr, nullptr);
      sqlite3_rollback_hook(db, nullptr, nullptr);
    }
    gKeptGeneration.fetch_add(1, std::memory_order_release);
  }
  kept.reset();
  schemaConnectionClosed(db);
  sqlite3_close(db);
}

namespace {

// `persistent`: the statement is to be held long.
sqlite3_stmt* prepareFresh(sqlite3* db, std::string_view sql, bool persistent) {
  auto prepare = [&](sqlite3_stmt** st) {
    return persistent ? sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                           st, nullptr)
                      : sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), st, nullptr);
  };
  sqlite3_stmt* st = nullptr;
  int rc = prepare(&st);
  if (rc != SQLITE_OK && isMissingObjectError(sqlite3_errmsg(db)) && reloadSchemaIfStale(db)) {
    sqlite3_finalize(st);
    st = nullptr;
    rc = prepare(&st);
  }
  if (rc != SQLITE_OK) {
    sqlite3_finalize(st);
    throwSqlite(db, rc, sql);
  }
  return st;
}

}  // namespace

sqlite3_stmt* prepareStatement(sqlite3* db, std::string_view sql) {
  KeptStatements* kept = keptOf(db);
  if (kept && kept->held.idle) endHeld(db);
  // with the kept state off each statement is prepared afresh and finalized
  const bool keeps = kept && keptUsable(Kept::PreparedStatements);
  if (keeps)
    if (sqlite3_stmt* st = kept->take(sql)) return st;
  sqlite3_stmt* st = prepareFresh(db, sql, keeps);
  if (keeps && st) kept->keep(sql, st);
  return st;
}

void releaseStatement(sqlite3* db, sqlite3_stmt* st) {
  if (!st) return;
  KeptStatements* kept = keptOf(db);
  if (kept && kept->giveBack(st)) {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return;
  }
  sqlite3_finalize(st);
}

bool onlyIdleKeptStatements(sqlite3* db) {
  KeptStatements* kept = keptOf(db);
  for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st))
    if (!kept || sqlite3_stmt_busy(st) || !kept->holdsIdle(st)) return false;
  return true;
}

Stmt::Stmt(sqlite3* db, std::string_view sql) : db_(db), st_(prepareStatement(db, sql)) {}

Stmt::Stmt(sqlite3* db, std::string_view sql, Own) : db_(db), st_((endHeld(db), prepareFresh(db, sql, true))) {}

Stmt::~Stmt() { releaseStatement(db_, st_); }

Stmt& Stmt::bind(int i, int64_t v) {
  sqlite3_bind_int64(st_, i, v);
  return *this;
}

Stmt& Stmt::bind(int i, const std::string& v) {
  sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  return *this;
}

Stmt& Stmt::bindNull(int i) {
  sqlite3_bind_null(st_, i);
  return *this;
}

bool Stmt::step() {
  int rc = sqlite3_step(st_);
  endLockWait();
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throwSqlite(db_, rc);
}

void Stmt::reset() {
  sqlite3_reset(st_);
  sqlite3_clear_bindings(st_);
}

std::string Stmt::getText(int c) const {
  const unsigned char* t = sqlite3_column_text(st_, c);
  if (!t) return {};
  return std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(st_, c)));
}

namespace {

bool changesSchema(std::string_view sql) {
  size_t i = sql.find_first_not_of(" \t\r\n");
  if (i == std::string_view::npos) return false;
  auto is = [&](std::string_view word) {
    if (sql.size() - i < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k)
      if ((sql[i + k] & ~0x20) != word[k]) return false;
    return true;
  };
  return is("CREATE") || is("DROP") || is("ALTER");
}

}  // namespace

void execSql(sqlite3* db, std::string_view sql) {
  endHeld(db);
  if (changesSchema(sql))
    if (KeptStatements* kept = keptOf(db)) kept->held.schemaChanged = true;
  if (runAsAddition(db, sql)) return;
  std::string s(sql);
  char* err = nullptr;
  int rc = sqlite3_exec(db, s.c_str(), nullptr, nullptr, &err);
  endLockWait();
  if (rc != SQLITE_OK) {
    std::string m = err ? err : "";
    sqlite3_free(err);
    if (m.find("ORA-") != std::string::npos) throwOraText(m, 604);
    throwSqlite(db, rc, s);
  }
}

// ---- transactions ----------------------------------------------------------

namespace {

// Both headers of the WAL index (2 x 48 bytes): a commit rewrites them, the
// copy first; a checkpoint that starts the WAL over changes its salt there.
void readWalHeader(const volatile uint32_t* index, std::array<uint32_t, 24>& out) {
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = __atomic_load_n(const_cast<const uint32_t*>(index + i), __ATOMIC_ACQUIRE);
}

// Asked while main's read transaction is open (the index is mapped then).
const volatile uint32_t* walIndexOf(sqlite3* db, KeptStatements& kept) {
  KeptStatements::Held& h = kept.held;
  if (h.walIndex || h.walAsked) return h.walIndex;
  h.walAsked = true;
  {
    // only a database in WAL mode has an index
    Stmt mode(db, "PRAGMA main.journal_mode");
    if (!mode.step() || mode.getText(0) != "wal") return nullptr;
  }
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db, nullptr, SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods ||
      file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
    return nullptr;
  void volatile* page = nullptr;
  if (file->pMethods->xShmMap(file, 0, 32768, 0, &page) != SQLITE_OK || !page) return nullptr;
  h.walIndex = static_cast<const volatile uint32_t*>(page);
  return h.walIndex;
}

// The open transaction is the one begun with its mark, none ended since.
bool isMarkedTransaction(sqlite3* db, const KeptStatements& kept) {
  return kept.held.marked && kept.held.moves == kept.transactionMoves && !sqlite3_get_autocommit(db);
}

// The held transaction's work (the call's pending rows) commits;
// should that fail it is rolled back, and the error is the caller's.
void commitHeld(sqlite3* db, KeptStatements& kept) {
  try {
    if (!sqlite3_get_autocommit(db)) Stmt(db, "COMMIT").run();
  } catch (const OraError&) {
    kept.held.marked = false;
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  kept.held.marked = false;
}

// Keeps the open transaction idle for the next statement of the call: only
// one begun with its mark whose snapshot main has read and not written.
bool holdTransaction(sqlite3* db) {
  KeptStatements* kept = keptOf(db);
  if (!kept || (!kept->held.marked && (kept->held.walIndex || kept->held.walAsked)) || sqlite3_get_autocommit(db) ||
      txnStateOfMain(db) != SQLITE_TXN_READ)
    return false;
  // known from now on, for the next statement's mark
  if (!walIndexOf(db, *kept) || !isMarkedTransaction(db, *kept) || kept->held.schemaChanged) return false;
  kept->held.idle = true;
  return true;
}

}  // namespace

void endHeld(sqlite3* db) {
  KeptStatements* kept = keptOf(db);
  if (!kept || !kept->held.idle) return;
  kept->held.idle = false;
  commitHeld(db, *kept);
}

bool resumeHeld(sqlite3* db, uint64_t& commitsBefore) {
  KeptStatements* kept = keptOf(db);
  if (!kept || !kept->held.idle) return false;
  KeptStatements::Held& h = kept->held;
  h.idle = false;
  if (isMarkedTransaction(db, *kept) && h.walIndex) {
    WalHeader now;
    readWalHeader(h.walIndex, now.value);
    if (h.header.fresh(now)) {
      commitsBefore = h.commitsBefore;
      return true;
    }
  }
  commitHeld(db, *kept);
  return false;
}

bool heldIdle(sqlite3* db) {
  const KeptStatements* kept = keptOf(db);
  return kept && kept->held.idle;
}

bool inHeldTransaction(sqlite3* db) {
  const KeptStatements* kept = keptOf(db);
  return kept && isMarkedTransaction(db, *kept);
}

// Our SQLite build begins and releases a savepoint inside a transaction
// without a statement to run for it (a PL/SQL block's every statement takes
// one); the system library has no such call and runs the statements.
extern "C" int tarvik_statement_savepoint(sqlite3* db, int op, const char* name) __attribute__((weak));

namespace {

enum class SavepointOp { Begin = 0, Release = 1 };  // SQLite's own numbers
// Our build's: released only when no database began a write under it.
constexpr int kReleaseUnwritten = 3;

void statementSavepoint(sqlite3* db, SavepointOp op) {
  if (tarvik_statement_savepoint) {
    const int rc = tarvik_statement_savepoint(db, static_cast<int>(op), "statement_txn");
    if (rc == SQLITE_OK) return;
    // outside a transaction, or its own savepoint: the statement does more
    if (rc != SQLITE_MISUSE) throwSqlite(db, rc);
  }
  Stmt(db, op == SavepointOp::Begin ? "SAVEPOINT statement_txn" : "RELEASE statement_txn").run();
}

}  // namespace

// Inside another write transaction (a trigger's DML within its statement's)
// the transaction is a savepoint of the outer one.
// Kept statements, as ReadTxn's: every DML statement begins and ends one.
WriteTxn::WriteTxn(sqlite3* db, bool deferred) : db_(db), nested_((endHeld(db), !sqlite3_get_autocommit(db))) {
  Stmt(db, nested_ ? "SAVEPOINT write_txn" : deferred ? "BEGIN" : "BEGIN IMMEDIATE").run();
  if (!nested_) noteBegin(db);
}

WriteTxn::WriteTxn(sqlite3* db, TakeOver, bool resumed)
    : db_(db), nested_(false), resumed_(resumed), savepoint_(resumed) {
  if (resumed_) statementSavepoint(db, SavepointOp::Begin);
}

bool WriteTxn::releaseUnwritten() {
  if (!savepoint_ || !tarvik_statement_savepoint) return false;
  const int rc = tarvik_statement_savepoint(db_, kReleaseUnwritten, "statement_txn");
  if (rc == SQLITE_DONE) return false;
  if (rc != SQLITE_OK) throwSqlite(db_, rc);
  savepoint_ = false;
  return true;
}

void WriteTxn::saveAgain() {
  if (savepoint_ || !resumed_) return;
  statementSavepoint(db_, SavepointOp::Begin);
  savepoint_ = true;
}

WriteTxn::~WriteTxn() {
  if (done_) return;
  if (nested_) {
    sqlite3_exec(db_, "ROLLBACK TO write_txn; RELEASE write_txn", nullptr, nullptr, nullptr);
  } else if (resumed_) {
    // the statements before keep their work; the transaction ends here, so
    // that a statement run again begins as any other (one without its
    // savepoint took its writes back itself)
    if (!sqlite3_get_autocommit(db_))
      sqlite3_exec(db_, savepoint_ ? "ROLLBACK TO statement_txn; RELEASE statement_txn; COMMIT" : "COMMIT", nullptr,
                   nullptr, nullptr);
  } else {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

void WriteTxn::commit() {
  if (savepoint_) statementSavepoint(db_, SavepointOp::Release);
  Stmt(db_, nested_ ? "RELEASE write_txn" : "COMMIT").run();
  done_ = true;
}

void WriteTxn::commitAndHold() {
  if (nested_) return commit();
  if (savepoint_) statementSavepoint(db_, SavepointOp::Release);
  resumed_ = savepoint_ = false;  // what is left to undo is the held transaction's
  if (!holdTransaction(db_)) Stmt(db_, "COMMIT").run();
  done_ = true;
}

unsigned dataVersion(sqlite3* db) { return dataVersion(db, txnStateOfMain(db)); }

unsigned dataVersion(sqlite3* db, int mainTxnState) {
  // the file control answers from the connection's last read, so a read comes first
  if (mainTxnState == SQLITE_TXN_NONE) Stmt(db, "PRAGMA data_version").step();
  unsigned version = 0;
  // no name: the main database, without looking its name up (asked several times a statement)
  const int rc = sqlite3_file_control(db, nullptr, SQLITE_FCNTL_DATA_VERSION, &version);
  if (rc != SQLITE_OK) throwSqlite(db, rc, "data version");
  return version;
}

bool walHeaderNow(sqlite3* db, std::array<uint32_t, 24>& out) {
  const KeptStatements* kept = keptOf(db);
  if (!kept || !kept->held.walIndex) return false;
  readWalHeader(kept->held.walIndex, out);
  return true;
}

bool snapshotHeader(sqlite3* db, std::array<uint32_t, 24>& out) {
  const KeptStatements* kept = keptOf(db);
  if (!kept || !isMarkedTransaction(db, *kept) || !kept->held.header.kept()) return false;
  out = kept->held.header.at().value;
  return true;
}

void learnWalIndex(sqlite3* db) {
  KeptStatements* kept = keptOf(db);
  // once asked, known for good: main's state is not looked up again
  if (!kept || kept->held.walIndex || kept->held.walAsked) return;
  if (txnStateOfMain(db) != SQLITE_TXN_NONE) walIndexOf(db, *kept);
}

ReadTxn::ReadTxn(sqlite3* db) : db_(db) {
  endHeld(db);
  if (!sqlite3_get_autocommit(db)) return;
  Stmt(db, "BEGIN").run();
  noteBegin(db);
  active_ = true;
}

ReadTxn::ReadTxn(sqlite3* db, Mark mark) : db_(db) {
  endHeld(db);
  if (!sqlite3_get_autocommit(db)) return;
  KeptStatements* kept = keptOf(db);
  // noted before the snapshot begins: the same header later means no commit
  // landed since, so none after the snapshot began either (the caller
  // knows main has no read transaction open, which a snapshot would be)
  const bool marked = kept && kept->held.walIndex;
  if (marked) {
    WalHeader before;
    readWalHeader(kept->held.walIndex, before.value);
    kept->held.header.keep(before);
  } else if (kept) {
    kept->held.header.forget();
  }
  Stmt(db, "BEGIN").run();
  noteBegin(db);
  active_ = true;
  if (kept) {
    kept->held.marked = marked;
    kept->held.schemaChanged = false;
    kept->held.moves = kept->transactionMoves;
    kept->held.commitsBefore = mark.commitsBefore;
  }
}

bool ReadTxn::handOver() {
  if (!active_) return false;
  // a lookup that wrote (a temporary table's store made in TEMP) commits
  // first; no name asks main and the connection's own databases apart
  // (TEMP and the pending rows'), without looking their names up. A resumed
  // transaction holds the call's statements before there: only main tells.
  if (resumed_ ? txnStateOfMain(db_) == SQLITE_TXN_WRITE
               : sqlite3_txn_state(db_, nullptr) == SQLITE_TXN_WRITE)
    return false;
  active_ = false;
  return true;
}

// COMMIT, not ROLLBACK: a lookup may have made a table in TEMP (a global
// temporary table's rows) that the session now counts on.
void ReadTxn::end() {
  if (!active_) return;
  active_ = false;
  // a kept statement: COMMIT prepared afresh at every statement's end cost more than its run
  try {
    Stmt(db_, "COMMIT").run();
  } catch (const OraError&) {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

std::string nowText() {
  // every change record of a statement asks: the text changes once a second
  thread_local std::time_t last = -1;
  thread_local std::string text;
  // SYSDATE's and SYSTIMESTAMP's clock: std::time reads a coarser one that
  // lags it by a few milliseconds after each second begins
  const std::time_t t = std::chrono::system_clock::to_time_t(serverNow());
  if (t == last) return text;
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  last = t;
  text = buf;
  return text;
}

}  // namespace tarvik::server

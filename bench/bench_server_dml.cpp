// DML inside an open transaction, as a worksheet runs it: single-row
// INSERTs, UPDATEs and DELETEs by key into a table with a primary key, each
// a new text whose shape changes from one statement to the next (the
// columns named, their order, and the literals' kinds: integers, decimals,
// dates, strings, NULL), so no learnt shape serves them all. Beside each,
// SQLite alone on a copy of the file doing the same work with its best
// API: preparing each same new text, and one prepared statement bound per
// row. The three run in turn, the order rotating each repetition; each
// figure is the median over the repetitions of the mean per statement. The
// counters first_us and last_us are the server's mean cost of the first
// and the last tenth of the statements: equal when the cost stays flat as
// the pending rows grow. BM_DmlAtUsersPace runs one statement at a time
// with a pause after each, long enough for the held SQLite transaction to
// end as it does between a user's statements.
// BM_ServerCommitOfDmlInTransaction times the COMMIT of such a transaction;
// the PL/SQL loop of INSERTs runs beside SQLite's prepared loop, and reads
// beside many pending rows beside SQLite's in its own transaction.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "server/api.h"
#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/session/log_archiver.h"
#include "server/session/server_session.h"

namespace {

using namespace tarvik::server;
using tarvik::bench::BenchHome;
using tarvik::bench::microsecondsSince;

int64_t rows() { return tarvik::bench::size(10000, 50); }
int64_t committed() { return tarvik::bench::size(100000, 50); }

// BENCH.KEYED (ID primary key, NAME, AMOUNT, BORN) holds rows 1..rows()
// committed, BENCH.PENDING (ID primary key, NAME, AMOUNT) rows
// 1..committed(). `raw` is a SQLite connection to a copy of the file,
// configured as the server configures its own.
struct DmlDb {
  BenchHome home;
  std::unique_ptr<Session> bench;
  std::string store;
  std::string pendingStore;
  std::string copy;
  sqlite3* raw = nullptr;
  sqlite3* watch = nullptr;  // the server's file, read-only

  DmlDb() : home("DMLB", script()) {
    bench = home.logon("BENCH", "BENCH");
    auto& s = static_cast<ServerSession&>(*bench);
    store = s.resolveObject({"BENCH", "KEYED"})->store;
    pendingStore = quoteIdent(s.resolveObject({"BENCH", "PENDING"})->store);
    sqlite3* src = nullptr;
    sqlite3_open_v2(s.instance().path().c_str(), &src, SQLITE_OPEN_READONLY, nullptr);
    copy = (home.dir() / "copy.dbf").string();
    sqlite3_open_v2(copy.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_backup* b = sqlite3_backup_init(raw, "main", src, "main");
    sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    sqlite3_close(src);
    configureConnection(raw);
    sqlite3_open_v2(s.instance().path().c_str(), &watch, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_busy_timeout(watch, 1000);
    bench->setAutoCommit(false);
  }
  ~DmlDb() {
    sqlite3_close(watch);
    sqlite3_close(raw);
  }

  // Until no group of the server's log awaits its archive.
  void waitForArchives() const {
    while (logsAwaitArchive(watch)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  static std::string script() {
    return "CREATE USER BENCH IDENTIFIED BY BENCH;\n"
           "GRANT CREATE SESSION, CREATE TABLE, UNLIMITED TABLESPACE TO BENCH;\n"
           "CONNECT BENCH/BENCH\n"
           "CREATE TABLE KEYED (ID NUMBER PRIMARY KEY, NAME VARCHAR2(30), AMOUNT NUMBER(10,2), BORN DATE);\n"
           "INSERT INTO KEYED SELECT LEVEL, 'name ' || LEVEL, MOD(LEVEL, 1000) * 1.25, DATE '2006-01-01' + MOD(LEVEL, 365) "
           "FROM DUAL CONNECT BY LEVEL <= " +
           std::to_string(rows()) +
           ";\n"
           "CREATE TABLE PENDING (ID NUMBER PRIMARY KEY, NAME VARCHAR2(30), AMOUNT NUMBER(10,2));\n"
           "INSERT INTO PENDING SELECT LEVEL, 'name ' || LEVEL, MOD(LEVEL, 1000) * 1.25 FROM DUAL CONNECT BY LEVEL <= " +
           std::to_string(committed()) + ";\nCOMMIT;\n";
  }
};

DmlDb& db() {
  static std::unique_ptr<DmlDb> d;
  if (!d) {
    d = std::make_unique<DmlDb>();
    tarvik::bench::atEnd().push_back([] { d.reset(); });
  }
  d->home.use();
  return *d;
}

enum Kind { Insert, Update, Delete };

// One statement as the server's text and as the same work's SQLite text.
struct Text {
  std::string server;
  std::string sqlite;
};

// A literal as both sides write it.
struct Literal {
  std::string server;
  std::string sqlite;
};

// The literal kinds a column's value takes in turn, picked by `pick`.
Literal nameLiteral(int64_t n, uint64_t pick) {
  switch (pick % 3) {
    case 0: return {"'new " + std::to_string(n) + "'", "'new " + std::to_string(n) + "'"};
    case 1: return {"'O''Brien " + std::to_string(n) + "'", "'O''Brien " + std::to_string(n) + "'"};
    default: return {"NULL", "NULL"};
  }
}
Literal amountLiteral(int64_t n, uint64_t pick) {
  const std::string v = std::to_string(n % 100000);
  switch (pick % 4) {
    case 0: return {v, v};
    case 1: return {v + ".25", v + ".25"};
    case 2: return {"-" + v + ".5", "-" + v + ".5"};
    default: return {"NULL", "NULL"};
  }
}
Literal bornLiteral(int64_t n, uint64_t pick) {
  char day[16];
  std::snprintf(day, sizeof day, "2006-%02d-%02d", static_cast<int>(n % 12) + 1, static_cast<int>(n % 28) + 1);
  switch (pick % 3) {
    case 0: return {std::string("DATE '") + day + "'", std::string("'") + day + " 00:00:00'"};
    case 1: return {std::string("TO_DATE('") + day + " 10:30', 'YYYY-MM-DD HH24:MI')", std::string("'") + day + " 10:30:00'"};
    default: return {"NULL", "NULL"};
  }
}

// A scrambled number per statement, so neighbouring statements differ in
// shape and no short cycle repeats.
uint64_t scramble(int64_t i) {
  uint64_t x = static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull;
  return x ^ (x >> 29);
}

// The i-th statement (0-based) of a transaction of this kind on `table`
// (the server's name) and `store` (SQLite's): inserts take new keys,
// updates and deletes name committed rows.
Text statement(Kind kind, const std::string& table, const std::string& store, int64_t i) {
  const int64_t key = kind == Insert ? rows() + i + 1 : i + 1;
  const std::string n = std::to_string(key);
  const uint64_t r = scramble(i);
  const Literal values[] = {{n, n}, nameLiteral(key, r >> 8), amountLiteral(key, r >> 16), bornLiteral(key, r >> 24)};
  const char* const names[] = {"ID", "NAME", "AMOUNT", "BORN"};
  // the columns in one of their 24 orders
  int order[] = {0, 1, 2, 3};
  for (int k = 3, pick = static_cast<int>(r % 24); k > 0; pick /= k + 1, --k) std::swap(order[k], order[pick % (k + 1)]);
  Text t;
  if (kind == Insert) {
    std::string cols, server, sqlite;
    for (int c : order) {
      const char* sep = cols.empty() ? "" : ", ";
      cols += sep + std::string(names[c]);
      server += sep + values[c].server;
      sqlite += sep + values[c].sqlite;
    }
    t.server = "INSERT INTO " + table + " (" + cols + ") VALUES (" + server + ")";
    t.sqlite = "INSERT INTO " + store + " (" + cols + ") VALUES (" + sqlite + ")";
  } else if (kind == Update) {
    std::string server, sqlite;
    for (int c : order) {
      if (c == 0 || ((r >> (40 + c)) & 1)) continue;
      const char* sep = server.empty() ? "" : ", ";
      const bool add = c == 2 && values[2].server != "NULL" && (r >> 50) & 1;
      server += sep + std::string(names[c]) + " = " + (add ? "AMOUNT + " : "") + values[c].server;
      sqlite += sep + std::string(names[c]) + " = " + (add ? "AMOUNT + " : "") + values[c].sqlite;
    }
    if (server.empty()) server = sqlite = "NAME = 'changed " + n + "'";
    t.server = "UPDATE " + table + " SET " + server + " WHERE ID = " + n;
    t.sqlite = "UPDATE " + store + " SET " + sqlite + " WHERE ID = " + n;
  } else {
    // committed rows hold NAME 'name n' and AMOUNT MOD(n, 1000) * 1.25
    char amount[32];
    std::snprintf(amount, sizeof amount, "%.2f", static_cast<double>(key % 1000) * 1.25);
    std::string also;
    switch (r % 4) {
      case 1: also = " AND NAME = 'name " + n + "'"; break;
      case 2: also = std::string(" AND AMOUNT = ") + amount; break;
      case 3: also = " AND NAME LIKE 'name %'"; break;
      default: break;
    }
    t.server = std::string((r >> 8) & 1 ? "DELETE " : "DELETE FROM ") + table + " WHERE ID = " + n + also;
    t.sqlite = "DELETE FROM " + store + " WHERE ID = " + n + also;
  }
  return t;
}

// SQLite's one prepared statement for a kind, its parameters bound per row.
struct Prepared {
  sqlite3_stmt* st = nullptr;
  Kind kind;
  Prepared(sqlite3* db, Kind k, const std::string& store) : kind(k) {
    const char* sql[] = {"INSERT INTO %s (ID, NAME, AMOUNT, BORN) VALUES (?1, ?2, ?3, ?4)",
                         "UPDATE %s SET AMOUNT = AMOUNT + ?3, NAME = ?2 WHERE ID = ?1", "DELETE FROM %s WHERE ID = ?1"};
    std::string text = sql[k];
    text.replace(text.find("%s"), 2, store);
    sqlite3_prepare_v3(db, text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
  }
  ~Prepared() { sqlite3_finalize(st); }
  bool run(int64_t i) {
    const int64_t key = kind == Insert ? rows() + i + 1 : i + 1;
    const std::string name = "new " + std::to_string(key);
    sqlite3_bind_int64(st, 1, key);
    if (kind != Delete) {
      sqlite3_bind_text(st, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_double(st, 3, static_cast<double>(key % 1000) + 0.25);
    }
    if (kind == Insert) sqlite3_bind_text(st, 4, "2006-01-05 00:00:00", -1, SQLITE_STATIC);
    const bool ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(sqlite3_db_handle(st)) == 1;
    sqlite3_reset(st);
    return ok;
  }
};

bool sqliteText(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  bool ok = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_DONE &&
            sqlite3_changes(db) == 1;
  sqlite3_finalize(st);
  return ok;
}

// Server, SQLite preparing each text, SQLite's prepared statement: each one
// transaction of `rows()` statements, rolled back untimed, in an order that
// rotates each repetition.
void BM_DmlInTransactionBesideSqlite(benchmark::State& state) {
  auto& d = db();
  const Kind kind = Kind(state.range(0));
  const int64_t n = rows(), tenth = std::max<int64_t>(1, n / 10);
  const std::string store = quoteIdent(d.store);
  std::vector<Text> texts;
  for (int64_t i = 0; i < n; ++i) texts.push_back(statement(kind, "KEYED", store, i));
  Prepared prepared(d.raw, kind, store);
  std::vector<double> server, sqliteTexts, sqlitePrepared, first, last;
  int rep = 0;
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) {
      const int side = (rep + k) % 3;
      bool ok = true;
      double firstUs = 0, lastUs = 0;
      if (side != 0) execSql(d.raw, "BEGIN");
      const auto start = std::chrono::steady_clock::now();
      for (int64_t i = 0; i < n && ok; ++i) {
        if (side == 0) {
          const auto one = std::chrono::steady_clock::now();
          ok = d.bench->execute(texts[i].server)->rowsAffected() == 1;
          const double us = tarvik::bench::microsecondsSince(one);
          if (i < tenth) firstUs += us;
          if (i >= n - tenth) lastUs += us;
        } else {
          ok = side == 1 ? sqliteText(d.raw, texts[i].sqlite) : prepared.run(i);
        }
      }
      const double perStatement = tarvik::bench::microsecondsSince(start) / static_cast<double>(n);
      if (side == 0) {
        d.bench->rollback();
        server.push_back(perStatement);
        first.push_back(firstUs / static_cast<double>(tenth));
        last.push_back(lastUs / static_cast<double>(tenth));
      } else {
        execSql(d.raw, "ROLLBACK");
        (side == 1 ? sqliteTexts : sqlitePrepared).push_back(perStatement);
      }
      if (!ok) {
        state.SkipWithError("a row was missing");
        return;
      }
    }
    ++rep;
  }
  using tarvik::bench::median;
  state.counters["server_us"] = median(server);
  state.counters["sqlite_texts_us"] = median(sqliteTexts);
  state.counters["sqlite_prepared_us"] = median(sqlitePrepared);
  state.counters["x_texts"] = median(server) / std::max(1e-9, median(sqliteTexts));
  state.counters["x_prepared"] = median(server) / std::max(1e-9, median(sqlitePrepared));
  state.counters["first_us"] = median(first);
  state.counters["last_us"] = median(last);
  state.SetItemsProcessed(state.iterations() * 3 * n);
}
BENCHMARK(BM_DmlInTransactionBesideSqlite)
    ->ArgName("kind")
    ->Arg(Insert)
    ->Arg(Update)
    ->Arg(Delete)
    ->Iterations(tarvik::bench::iterations(5))
    ->Unit(benchmark::kMillisecond);

// One statement at a time, as a user types them in an open transaction:
// after each, a pause longer than the server keeps its SQLite transaction
// held for the next statement, so each statement begins its own again. The
// server and SQLite (preparing the same text, in its own open transaction)
// alternate statement by statement; the medians of single statements.
void BM_DmlAtUsersPace(benchmark::State& state) {
  auto& d = db();
  const Kind kind = Kind(state.range(0));
  const int64_t n = tarvik::bench::size(200, 10);
  const std::string store = quoteIdent(d.store);
  const auto pause = std::chrono::milliseconds(4 * idleHold().count() + 5);
  std::vector<double> server, sqlite;
  for (auto _ : state) {
    execSql(d.raw, "BEGIN");
    bool ok = true;
    for (int64_t i = 0; i < n && ok; ++i) {
      const Text t = statement(kind, "KEYED", store, i);
      std::this_thread::sleep_for(pause);
      auto start = std::chrono::steady_clock::now();
      ok = d.bench->execute(t.server)->rowsAffected() == 1;
      server.push_back(tarvik::bench::microsecondsSince(start));
      std::this_thread::sleep_for(pause);
      start = std::chrono::steady_clock::now();
      ok = sqliteText(d.raw, t.sqlite) && ok;
      sqlite.push_back(tarvik::bench::microsecondsSince(start));
    }
    d.bench->rollback();
    execSql(d.raw, "ROLLBACK");
    if (!ok) state.SkipWithError("a row was missing");
  }
  using tarvik::bench::median;
  state.counters["server_us"] = median(server);
  state.counters["sqlite_texts_us"] = median(sqlite);
  state.counters["x_texts"] = median(server) / std::max(1e-9, median(sqlite));
}
BENCHMARK(BM_DmlAtUsersPace)->ArgName("kind")->Arg(Insert)->Arg(Update)->Arg(Delete)->Iterations(1)->Unit(benchmark::kMillisecond);

// The COMMIT of such a transaction alone: the pending rows written into
// the table and the change log's records. The statements run untimed, and
// the table is put back untimed after.
void BM_ServerCommitOfDmlInTransaction(benchmark::State& state) {
  auto& d = db();
  const Kind kind = Kind(state.range(0));
  const std::string n = std::to_string(rows());
  for (auto _ : state) {
    state.PauseTiming();
    for (int64_t i = 0; i < rows(); ++i) d.bench->execute(statement(kind, "KEYED", "", i).server);
    state.ResumeTiming();
    d.bench->commit();
    state.PauseTiming();
    // in autocommit: the statement commits itself, the session's COMMIT is the timed one's alone
    d.bench->setAutoCommit(true);
    if (kind == Insert)
      d.bench->execute("DELETE FROM KEYED WHERE ID > " + n);
    else if (kind == Update)
      d.bench->execute("UPDATE KEYED SET NAME = 'name ' || ID, AMOUNT = MOD(ID, 1000) * 1.25, "
                       "BORN = DATE '2006-01-01' + MOD(ID, 365)");
    else
      d.bench->execute("INSERT INTO KEYED SELECT LEVEL, 'name ' || LEVEL, MOD(LEVEL, 1000) * 1.25, "
                       "DATE '2006-01-01' + MOD(LEVEL, 365) FROM DUAL CONNECT BY LEVEL <= " + n);
    d.bench->setAutoCommit(false);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows());
}
BENCHMARK(BM_ServerCommitOfDmlInTransaction)
    ->ArgName("kind")
    ->Arg(Insert)
    ->Arg(Update)
    ->Arg(Delete)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The loop's INSERT is compiled once: on SQLite prepared once, bound and
// stepped per row. The two alternate, the order swapping each repetition;
// page_faults are the server's (each is dear in a virtual machine).
void BM_PlSqlLoopOfInsertsBesideSqlite(benchmark::State& state) {
  auto& d = db();
  const std::string block = "BEGIN FOR i IN " + std::to_string(rows() + 1) + " .. " + std::to_string(2 * rows()) +
                            " LOOP INSERT INTO KEYED (ID, NAME, AMOUNT) VALUES (i, 'new ' || i, 2.5); END LOOP; END;";
  const std::string insert = "INSERT INTO " + quoteIdent(d.store) + " (ID, NAME, AMOUNT) VALUES (?1, 'new ' || ?1, 2.5)";
  std::vector<double> server, sqlite, faults;
  int rep = 0;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      if ((rep + k) % 2 == 0) {
        const double before = tarvik::bench::pageFaults();
        const auto start = std::chrono::steady_clock::now();
        d.bench->execute(block);
        server.push_back(tarvik::bench::microsecondsSince(start) / 1000.0);
        faults.push_back(tarvik::bench::pageFaults() - before);
        d.bench->rollback();
        continue;
      }
      const auto start = std::chrono::steady_clock::now();
      execSql(d.raw, "BEGIN");
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(d.raw, insert.c_str(), -1, &st, nullptr);
      for (int64_t i = rows() + 1; i <= 2 * rows(); ++i) {
        sqlite3_bind_int64(st, 1, i);
        if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError("insert failed");
        sqlite3_reset(st);
      }
      sqlite3_finalize(st);
      sqlite.push_back(tarvik::bench::microsecondsSince(start) / 1000.0);
      execSql(d.raw, "ROLLBACK");
    }
    ++rep;
  }
  using tarvik::bench::median;
  state.counters["server_ms"] = median(server);
  state.counters["sqlite_ms"] = median(sqlite);
  state.counters["x_sqlite"] = median(server) / std::max(1e-9, median(sqlite));
  state.counters["page_faults"] = median(faults);
  state.SetItemsProcessed(state.iterations() * 2 * rows());
}
BENCHMARK(BM_PlSqlLoopOfInsertsBesideSqlite)->Iterations(tarvik::bench::iterations(5))->Unit(benchmark::kMillisecond);

// Reads inside a transaction beside its pending rows: COUNT(*) of a table
// and one pending row by its key (a new text each time) while `pending`
// inserted rows wait for the COMMIT, then the COMMIT itself. Beside each,
// SQLite alone on the copy in its own open transaction doing the same.
// Server and SQLite alternate, the order swapping each repetition; each
// figure is the median over the repetitions (the row by key: over every
// read of every repetition). The COMMIT's log usually fills a group, whose
// archive the instance's thread then writes: its time is `archive_ms`, and
// each side begins only once no archive is under way (the clean-up's
// DELETE switches the log too), so neither times the other's.
struct Figures {
  std::vector<double> fill, count, byKey, commit, archive;
};

int64_t sqliteCount(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  int64_t n = -1;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    n = sqlite3_column_type(st, 0) == SQLITE_NULL ? -1 : sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return n;
}

enum Step { Fill, Commit, CleanUp, Archived };

// One side's run: fill, count, `reads` rows by key, commit, and the wait
// for the archive the COMMIT left under way; then the rows go again,
// untimed, and their archive. False when an answer was wrong.
template <class Exec, class Count>
bool runSide(Figures& f, int64_t pending, const std::string& table, Exec exec, Count count) {
  const int64_t first = committed() + 1, last = committed() + pending;
  auto start = std::chrono::steady_clock::now();
  exec("INSERT INTO " + table + " (ID, NAME, AMOUNT) SELECT ID + " + std::to_string(committed()) +
       ", 'new ' || ID, AMOUNT FROM " + table + " WHERE ID <= " + std::to_string(pending), Fill);
  f.fill.push_back(microsecondsSince(start) / 1000.0);
  start = std::chrono::steady_clock::now();
  bool ok = count("SELECT COUNT(*) FROM " + table) == committed() + pending;
  f.count.push_back(microsecondsSince(start) / 1000.0);
  const int64_t reads = std::min<int64_t>(pending, 100);
  for (int64_t k = 0; k < reads; ++k) {
    const int64_t key = first + (k * 7919) % pending;
    start = std::chrono::steady_clock::now();
    ok = count("SELECT ID FROM " + table + " WHERE ID = " + std::to_string(key)) == key && ok;
    f.byKey.push_back(microsecondsSince(start));
  }
  start = std::chrono::steady_clock::now();
  exec("COMMIT", Commit);
  f.commit.push_back(microsecondsSince(start) / 1000.0);
  start = std::chrono::steady_clock::now();
  exec("", Archived);
  f.archive.push_back(microsecondsSince(start) / 1000.0);
  exec("DELETE FROM " + table + " WHERE ID BETWEEN " + std::to_string(first) + " AND " + std::to_string(last), CleanUp);
  exec("", Archived);
  return ok;
}

void BM_ReadsBesidePendingRows(benchmark::State& state) {
  auto& d = db();
  const int64_t pending = std::min(state.range(0), committed());
  Figures server, sqlite;
  int rep = 0;
  bool ok = true;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      if ((rep + k) % 2 == 0) {
        ok = runSide(server, pending, "PENDING",
                     [&](const std::string& sql, Step step) {
                       if (step == Archived) return d.waitForArchives();
                       if (step == Commit) return d.bench->commit();
                       d.bench->execute(sql);
                       if (step == CleanUp) d.bench->commit();
                     },
                     [&](const std::string& sql) { return tarvik::bench::firstInteger(*d.bench, sql); }) && ok;
      } else {
        ok = runSide(sqlite, pending, d.pendingStore,
                     [&](const std::string& sql, Step step) {
                       if (step == Archived) return;
                       if (step == Fill) execSql(d.raw, "BEGIN");
                       execSql(d.raw, sql);
                     },
                     [&](const std::string& sql) { return sqliteCount(d.raw, sql); }) && ok;
      }
    }
    ++rep;
  }
  if (!ok) state.SkipWithError("a read gave a wrong answer");
  using tarvik::bench::median;
  const auto both = [&](const char* name, const std::vector<double>& a, const std::vector<double>& b) {
    state.counters[std::string(name) + "_server"] = median(a);
    state.counters[std::string(name) + "_sqlite"] = median(b);
    state.counters[std::string("x_") + name] = median(a) / std::max(1e-9, median(b));
  };
  both("fill_ms", server.fill, sqlite.fill);
  both("count_ms", server.count, sqlite.count);
  both("by_key_us", server.byKey, sqlite.byKey);
  both("commit_ms", server.commit, sqlite.commit);
  state.counters["archive_ms_server"] = tarvik::bench::median(server.archive);
  // like with like: SQLite writes the rows at the INSERT and its COMMIT
  // only flushes them, the server writes them (and their log) at the COMMIT
  const auto sums = [](const Figures& f) {
    std::vector<double> out;
    for (size_t i = 0; i < f.fill.size() && i < f.commit.size(); ++i) out.push_back(f.fill[i] + f.commit[i]);
    return out;
  };
  both("fill_commit_ms", sums(server), sums(sqlite));
}
BENCHMARK(BM_ReadsBesidePendingRows)
    ->ArgName("pending")
    ->Arg(tarvik::bench::size(100000, 50))
    ->Iterations(tarvik::bench::iterations(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace

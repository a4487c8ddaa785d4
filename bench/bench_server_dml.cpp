// DML inside an open transaction, as a worksheet runs it: single-row
// INSERTs, UPDATEs and DELETEs by key, each a new text, and a PL/SQL loop
// of INSERTs, into a table with a primary key; beside each, the same work
// on SQLite alone on a copy of the file. Every iteration is one transaction
// of `rows` statements, rolled back untimed. The counters first_us and
// last_us are the mean cost of the first and the last tenth of the
// statements: equal when the cost stays flat as the pending rows grow; the
// loops' page_faults, the faults their timed work took (each is dear in a
// virtual machine). BM_ServerCommitOfDmlInTransaction times the COMMIT of
// such a transaction.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench_support.h"
#include "server/api.h"
#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"

namespace {

using namespace tarvik::server;
using tarvik::bench::BenchHome;

int64_t rows() { return tarvik::bench::size(10000, 50); }

// BENCH.KEYED (ID primary key, NAME, AMOUNT) holds rows 1..rows()
// committed. `raw` is a SQLite connection to a copy of the file, configured
// as the server configures its own.
struct DmlDb {
  BenchHome home;
  std::unique_ptr<Session> bench;
  std::string store;
  std::string copy;
  sqlite3* raw = nullptr;

  DmlDb() : home("DMLB", script()) {
    bench = home.logon("BENCH", "BENCH");
    auto& s = static_cast<ServerSession&>(*bench);
    store = s.resolveObject({"BENCH", "KEYED"})->store;
    sqlite3* src = nullptr;
    sqlite3_open_v2(s.instance().path().c_str(), &src, SQLITE_OPEN_READONLY, nullptr);
    copy = (home.dir() / "copy.dbf").string();
    sqlite3_open_v2(copy.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_backup* b = sqlite3_backup_init(raw, "main", src, "main");
    sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    sqlite3_close(src);
    configureConnection(raw);
    bench->setAutoCommit(false);
  }
  ~DmlDb() { sqlite3_close(raw); }

  static std::string script() {
    return "CREATE USER BENCH IDENTIFIED BY BENCH;\n"
           "GRANT CREATE SESSION, CREATE TABLE, UNLIMITED TABLESPACE TO BENCH;\n"
           "CONNECT BENCH/BENCH\n"
           "CREATE TABLE KEYED (ID NUMBER PRIMARY KEY, NAME VARCHAR2(30), AMOUNT NUMBER(10,2));\n"
           "INSERT INTO KEYED SELECT LEVEL, 'name ' || LEVEL, MOD(LEVEL, 1000) * 1.25 FROM DUAL CONNECT BY LEVEL <= " +
           std::to_string(rows()) + ";\nCOMMIT;\n";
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

// The i-th statement (0-based) of a transaction of this kind, with the
// table's name as given: inserts take new keys, updates and deletes name
// committed rows.
std::string statement(Kind kind, const std::string& table, int64_t i) {
  const std::string n = std::to_string(kind == Insert ? rows() + i + 1 : i + 1);
  switch (kind) {
    case Insert: return "INSERT INTO " + table + " (ID, NAME, AMOUNT) VALUES (" + n + ", 'new " + n + "', 2.5)";
    case Update: return "UPDATE " + table + " SET AMOUNT = AMOUNT + 1, NAME = 'changed " + n + "' WHERE ID = " + n;
    default: return "DELETE FROM " + table + " WHERE ID = " + n;
  }
}

// Runs one transaction of `rows()` statements through `run`, timing each
// statement; the counters say what the first and last tenth cost.
template <class Run>
void timeTransaction(benchmark::State& state, Kind kind, const std::string& table, Run run) {
  using Clock = std::chrono::steady_clock;
  const int64_t n = rows(), tenth = std::max<int64_t>(1, n / 10);
  double first = 0, last = 0;
  for (auto _ : state) {
    for (int64_t i = 0; i < n; ++i) {
      const std::string sql = statement(kind, table, i);
      auto start = Clock::now();
      run(sql);
      double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
      if (i < tenth) first += us;
      if (i >= n - tenth) last += us;
    }
    state.PauseTiming();
    run("");
    state.ResumeTiming();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["first_us"] = first / iterations / static_cast<double>(tenth);
  state.counters["last_us"] = last / iterations / static_cast<double>(tenth);
  state.SetItemsProcessed(state.iterations() * n);
}

void dmlArgs(benchmark::internal::Benchmark* b) {
  b->ArgName("kind")->Arg(Insert)->Arg(Update)->Arg(Delete)->Iterations(1)->Unit(benchmark::kMillisecond);
}

// The empty text ends the transaction.
void BM_ServerDmlInTransaction(benchmark::State& state) {
  auto& d = db();
  timeTransaction(state, Kind(state.range(0)), "KEYED", [&](const std::string& sql) {
    if (sql.empty())
      d.bench->rollback();
    else if (d.bench->execute(sql)->rowsAffected() != 1)
      state.SkipWithError("row missing");
  });
}
BENCHMARK(BM_ServerDmlInTransaction)->Apply(dmlArgs);

// The COMMIT of such a transaction alone: the pending rows written into
// the table and the change log's records. The statements run untimed, and
// the table is put back untimed after.
void BM_ServerCommitOfDmlInTransaction(benchmark::State& state) {
  auto& d = db();
  const Kind kind = Kind(state.range(0));
  const std::string n = std::to_string(rows());
  for (auto _ : state) {
    state.PauseTiming();
    for (int64_t i = 0; i < rows(); ++i) d.bench->execute(statement(kind, "KEYED", i));
    state.ResumeTiming();
    d.bench->commit();
    state.PauseTiming();
    // in autocommit: the statement commits itself, the session's COMMIT is the timed one's alone
    d.bench->setAutoCommit(true);
    if (kind == Insert)
      d.bench->execute("DELETE FROM KEYED WHERE ID > " + n);
    else if (kind == Update)
      d.bench->execute("UPDATE KEYED SET NAME = 'name ' || ID, AMOUNT = MOD(ID, 1000) * 1.25");
    else
      d.bench->execute("INSERT INTO KEYED SELECT LEVEL, 'name ' || LEVEL, MOD(LEVEL, 1000) * 1.25 FROM DUAL "
                       "CONNECT BY LEVEL <= " + n);
    d.bench->setAutoCommit(false);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows());
}
BENCHMARK(BM_ServerCommitOfDmlInTransaction)->Apply(dmlArgs);

// Each statement prepared, stepped and finalized, as a new text would be.
void BM_SqliteDmlInTransaction(benchmark::State& state) {
  auto& d = db();
  execSql(d.raw, "BEGIN");
  timeTransaction(state, Kind(state.range(0)), quoteIdent(d.store), [&](const std::string& sql) {
    if (sql.empty()) {
      execSql(d.raw, "ROLLBACK");
      execSql(d.raw, "BEGIN");
      return;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(d.raw, sql.c_str(), -1, &st, nullptr);
    if (sqlite3_step(st) != SQLITE_DONE || sqlite3_changes(d.raw) != 1) state.SkipWithError("row missing");
    sqlite3_finalize(st);
  });
  execSql(d.raw, "ROLLBACK");
}
BENCHMARK(BM_SqliteDmlInTransaction)->Apply(dmlArgs);

void BM_ServerPlSqlLoopOfInserts(benchmark::State& state) {
  auto& d = db();
  const std::string block = "BEGIN FOR i IN " + std::to_string(rows() + 1) + " .. " + std::to_string(2 * rows()) +
                            " LOOP INSERT INTO KEYED (ID, NAME, AMOUNT) VALUES (i, 'new ' || i, 2.5); END LOOP; END;";
  double faults = 0;
  for (auto _ : state) {
    const double before = tarvik::bench::pageFaults();
    d.bench->execute(block);
    faults += tarvik::bench::pageFaults() - before;
    state.PauseTiming();
    d.bench->rollback();
    state.ResumeTiming();
  }
  state.counters["page_faults"] = faults / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * rows());
}
BENCHMARK(BM_ServerPlSqlLoopOfInserts)->Iterations(1)->Unit(benchmark::kMillisecond);

// The loop's INSERT is compiled once: here prepared once, bound and stepped
// per row.
void BM_SqlitePlSqlLoopOfInserts(benchmark::State& state) {
  auto& d = db();
  double faults = 0;
  for (auto _ : state) {
    const double before = tarvik::bench::pageFaults();
    execSql(d.raw, "BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(d.raw, ("INSERT INTO " + quoteIdent(d.store) + " (ID, NAME, AMOUNT) VALUES (?1, 'new ' || ?1, 2.5)").c_str(),
                       -1, &st, nullptr);
    for (int64_t i = rows() + 1; i <= 2 * rows(); ++i) {
      sqlite3_bind_int64(st, 1, i);
      if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError("insert failed");
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    faults += tarvik::bench::pageFaults() - before;
    state.PauseTiming();
    execSql(d.raw, "ROLLBACK");
    state.ResumeTiming();
  }
  state.counters["page_faults"] = faults / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * rows());
}
BENCHMARK(BM_SqlitePlSqlLoopOfInserts)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// Exact NUMBER arithmetic through the server against SQLite over doubles:
// SUM, AVG and a filter on a computed value over 1,000,000 rows, and the
// same with a division whose quotients need all 40 digits.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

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
using tarvik::bench::drain;

int64_t rows() { return tarvik::bench::size(1000000, 2000); }

// BENCH.DEC1M (ID, QTY NUMBER(5), AMOUNT NUMBER(10,2)) filled through the
// server; `raw` is a plain SQLite connection to the same file, whose
// queries read the stored INTEGERs and REALs as SQLite's own numbers.
struct NumbersDb {
  BenchHome home;
  std::unique_ptr<Session> bench;
  sqlite3* raw = nullptr;
  std::string store;

  NumbersDb() : home("NUMBERS", script()) {
    bench = home.logon("BENCH", "BENCH");
    auto& s = static_cast<ServerSession&>(*bench);
    sqlite3_open_v2(s.instance().path().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    configureConnection(raw);
    store = quoteIdent(s.resolveObject({"BENCH", "DEC1M"})->store);
  }
  ~NumbersDb() { sqlite3_close(raw); }

  static std::string script() {
    return "CREATE USER BENCH IDENTIFIED BY BENCH;\n"
           "GRANT CREATE SESSION, CREATE TABLE, UNLIMITED TABLESPACE TO BENCH;\n"
           "CONNECT BENCH/BENCH\n"
           "CREATE TABLE DEC1M (ID NUMBER, QTY NUMBER(5), AMOUNT NUMBER(10,2));\n"
           "INSERT INTO DEC1M SELECT LEVEL, MOD(LEVEL, 17) + 1, MOD(LEVEL, 100000) * 0.01 FROM DUAL CONNECT BY LEVEL <= " +
           std::to_string(rows()) + ";\nCOMMIT;\n";
  }
};

NumbersDb& db() {
  static NumbersDb d;
  d.home.use();
  return d;
}

void serverQuery(benchmark::State& state, const char* sql) {
  auto& s = *db().bench;
  for (auto _ : state) {
    auto c = s.execute(sql);
    benchmark::DoNotOptimize(drain(*c));
  }
}

// `sql` names the table as T.
void sqliteQuery(benchmark::State& state, const char* sql) {
  auto& d = db();
  std::string text = sql;
  text.replace(text.find(" T"), 2, " " + d.store);
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(d.raw, text.c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_double(st, 0));
    sqlite3_finalize(st);
  }
}

}  // namespace

BENCHMARK_CAPTURE(serverQuery, SumAvgFilterExact,
                  "SELECT SUM(AMOUNT * QTY), AVG(AMOUNT), COUNT(*) FROM DEC1M WHERE AMOUNT * 1.07 > 500")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sqliteQuery, SumAvgFilterDoubles,
                  "SELECT SUM(AMOUNT * QTY), AVG(AMOUNT), COUNT(*) FROM T WHERE AMOUNT * 1.07 > 500")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(serverQuery, SumOfFortyDigitQuotients, "SELECT SUM(AMOUNT / 7) FROM DEC1M")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sqliteQuery, SumOfQuotientsDoubles, "SELECT SUM(AMOUNT / 7) FROM T")->Unit(benchmark::kMillisecond);

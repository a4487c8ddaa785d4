// The server engine against SQLite itself: the fixed cost of a statement,
// a query over 100,000 rows read in the values' own types, parsing and
// translating the browser's table query (as SYS and as an ordinary user),
// and the first 100 rows of tables of 10,000 and 1,000,000 rows.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "bench_support.h"
#include "server/api.h"
#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"
#include "server/sql/parser.h"
#include "server/sql/translator.h"

namespace {

using namespace tarvik::server;
using tarvik::bench::BenchHome;
using tarvik::bench::drain;

const char* kTableQuery =
    "SELECT a.OBJECT_ID as ID, a.OBJECT_NAME as NAME, 1 as CHILD, '_' || decode(b.IOT_TYPE, NULL, "
    "decode(b.CLUSTER_NAME, NULL, decode(b.TEMPORARY, 'Y', 'temporary', decode(b.PARTITIONED, 'YES', 'partition', "
    "decode(c.OWNER, NULL, 'normal', 'external') ) ), 'cluster'), 'iot') || decode(a.STATUS, 'INVALID', '_error', '') "
    "as ICON_TYPE FROM ALL_EXTERNAL_TABLES c, ALL_TABLES b, ALL_OBJECTS a WHERE c.OWNER (+) = a.OWNER AND "
    "c.TABLE_NAME (+) = a.OBJECT_NAME AND b.OWNER (+) = a.OWNER AND b.TABLE_NAME (+) = a.OBJECT_NAME AND "
    "a.OWNER = :P_OWNER AND a.OBJECT_TYPE = :P_TYPE AND a.OBJECT_NAME NOT LIKE 'BIN$%==$%' AND "
    "a.SUBOBJECT_NAME IS NULL ORDER BY 2 ";

int64_t rows100k() { return tarvik::bench::size(100000, 1000); }

// User BENCH owns ROWS100K, ROWS10K and ROWS1M (ID, NAME, AMOUNT), filled
// through the server. `raw` is a plain SQLite connection to the same file,
// configured as the server configures its own.
struct EngineDb {
  BenchHome home;
  std::unique_ptr<Session> sys;
  std::unique_ptr<Session> bench;
  sqlite3* raw = nullptr;

  EngineDb() : home("ENGINE", script()) {
    sys = home.logon("SYS", "CHANGE_ON_INSTALL");
    bench = home.logon("BENCH", "BENCH");
    auto& s = static_cast<ServerSession&>(*bench);
    sqlite3_open_v2(s.instance().path().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    configureConnection(raw);
  }
  ~EngineDb() { sqlite3_close(raw); }

  static std::string script() {
    std::string s =
        "CREATE USER BENCH IDENTIFIED BY BENCH;\n"
        "GRANT CREATE SESSION, CREATE TABLE, UNLIMITED TABLESPACE TO BENCH;\n"
        "CONNECT BENCH/BENCH\n";
    for (auto [name, rows] : {std::pair{"ROWS100K", rows100k()}, std::pair{"ROWS10K", tarvik::bench::size(10000, 200)},
                              std::pair{"ROWS1M", tarvik::bench::size(1000000, 2000)}}) {
      s += std::string("CREATE TABLE ") + name + " (ID NUMBER, NAME VARCHAR2(30), AMOUNT NUMBER(10,2));\n";
      s += std::string("INSERT INTO ") + name + " SELECT LEVEL, 'name ' || LEVEL, MOD(LEVEL, 1000) * 1.25 FROM DUAL " +
           "CONNECT BY LEVEL <= " + std::to_string(rows) + ";\n";
    }
    return s + "COMMIT;\n";
  }
};

EngineDb& db() {
  static EngineDb d;
  d.home.use();
  return d;
}

void BM_ParseDictionaryQuery(benchmark::State& state) {
  for (auto _ : state) {
    sql::Parser p(kTableQuery);
    auto st = p.parseStatement();
    benchmark::DoNotOptimize(st.select.get());
  }
}
BENCHMARK(BM_ParseDictionaryQuery);

// As SYS (every privilege) and as an ordinary user (ALL_ views check what
// the user may see).
void BM_ParseAndTranslateDictionaryQuery(benchmark::State& state) {
  auto& s = static_cast<ServerSession&>(state.range(0) ? *db().bench : *db().sys);
  for (auto _ : state) {
    sql::Parser p(kTableQuery);
    auto st = p.parseStatement();
    sql::Translator tr(s.binderCatalog(), nullptr, st.bindCount);
    tr.setSourceText(kTableQuery);
    auto t = tr.translateQuery(*st.select);
    benchmark::DoNotOptimize(t.sql.data());
  }
}
BENCHMARK(BM_ParseAndTranslateDictionaryQuery)->ArgName("ordinary_user")->Arg(0)->Arg(1);

void BM_ServerSelectOneFromDual(benchmark::State& state) {
  auto& s = *db().bench;
  for (auto _ : state) {
    auto c = s.execute("SELECT 1 FROM DUAL");
    benchmark::DoNotOptimize(drain(*c));
  }
}
BENCHMARK(BM_ServerSelectOneFromDual);

// The same statement on SQLite: prepared, stepped and finalized each time.
void BM_SqliteSelectOneFromDual(benchmark::State& state) {
  sqlite3* raw = db().raw;
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, "SELECT 1 FROM \"SYS.DUAL\"", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
  }
}
BENCHMARK(BM_SqliteSelectOneFromDual);

void BM_ServerQuery100kRows(benchmark::State& state) {
  auto& s = *db().bench;
  int64_t n = 0;
  for (auto _ : state) {
    auto c = s.execute("SELECT ID, NAME, AMOUNT FROM ROWS100K WHERE AMOUNT >= 0");
    n = drain(*c);
  }
  if (n != rows100k()) state.SkipWithError("rows missing");
}
BENCHMARK(BM_ServerQuery100kRows)->Unit(benchmark::kMillisecond);

// The same rows on SQLite, each value read in its stored type.
void BM_SqliteQuery100kRowsNativeTypes(benchmark::State& state) {
  auto& d = db();
  const std::string store = static_cast<ServerSession&>(*d.bench).resolveObject({"BENCH", "ROWS100K"})->store;
  const std::string sql = "SELECT ID, NAME, AMOUNT FROM " + quoteIdent(store) + " WHERE AMOUNT >= 0";
  int64_t n = 0;
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(d.raw, sql.c_str(), -1, &st, nullptr);
    n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int i = 0; i < 3; ++i) {
        switch (sqlite3_column_type(st, i)) {
          case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(st, i)); break;
          case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(st, i)); break;
          default: benchmark::DoNotOptimize(sqlite3_column_text(st, i)); break;
        }
      }
      ++n;
    }
    sqlite3_finalize(st);
  }
  if (n != rows100k()) state.SkipWithError("rows missing");
}
BENCHMARK(BM_SqliteQuery100kRowsNativeTypes)->Unit(benchmark::kMillisecond);

void BM_First100RowsOfTable(benchmark::State& state) {
  auto& s = *db().bench;
  const std::string sql =
      state.range(0) == tarvik::bench::size(10000, 200) ? "SELECT * FROM ROWS10K" : "SELECT * FROM ROWS1M";
  for (auto _ : state) {
    auto c = s.execute(sql);
    std::vector<Value> row;
    for (int i = 0; i < 100 && c->fetch(row); ++i) {
    }
    c->close();
  }
}
BENCHMARK(BM_First100RowsOfTable)
    ->ArgName("rows")
    ->Arg(tarvik::bench::size(10000, 200))
    ->Arg(tarvik::bench::size(1000000, 2000))
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The server engine against SQLite itself: the fixed cost of a statement
// (one text, and new texts each time), a query over 100,000 rows read in
// the values' own types, parsing and translating the browser's table query
// (as SYS and as an ordinary user), and the first 100 rows of tables of
// 10,000 and 1,000,000 rows.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

// A statement's fixed cost: a one-row query of DUAL through the server's
// session, beside SQLite preparing, stepping and finalizing the same query.
// With new_texts each statement is a text not sent before (its number
// changes, and its shape in turn), as a user's worksheet sends them; else
// one text every time. Server and SQLite alternate in batches, the order
// swapping each repetition; the medians of the batches' means.
std::pair<std::string, std::string> dualText(int64_t i, bool newTexts) {
  if (!newTexts) return {"SELECT 1 FROM DUAL", "SELECT 1 FROM \"SYS.DUAL\""};
  const std::string n = std::to_string(i);
  switch (i % 5) {
    case 0: return {"SELECT " + n + " FROM DUAL", "SELECT " + n + " FROM \"SYS.DUAL\""};
    case 1: return {"SELECT '" + n + "' AS V FROM DUAL", "SELECT '" + n + "' AS V FROM \"SYS.DUAL\""};
    case 2: return {"SELECT " + n + ".5 * 2 FROM DUAL", "SELECT " + n + ".5 * 2 FROM \"SYS.DUAL\""};
    case 3: return {"SELECT DUMMY, " + n + " FROM DUAL", "SELECT DUMMY, " + n + " FROM \"SYS.DUAL\""};
    default:
      return {"SELECT " + n + " AS N FROM DUAL WHERE DUMMY = 'X'",
              "SELECT " + n + " AS N FROM \"SYS.DUAL\" WHERE DUMMY = 'X'"};
  }
}

void BM_SelectFromDualBesideSqlite(benchmark::State& state) {
  auto& s = *db().bench;
  sqlite3* raw = db().raw;
  const bool newTexts = state.range(0) != 0;
  const int64_t batch = tarvik::bench::size(2000, 20);
  static int64_t next = 1000000;  // texts never sent before, across the runs
  std::vector<double> server, sqlite;
  int rep = 0;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      std::vector<std::pair<std::string, std::string>> texts;
      for (int64_t i = 0; i < batch; ++i) texts.push_back(dualText(next++, newTexts));
      const auto start = std::chrono::steady_clock::now();
      int64_t rows = 0;
      if ((rep + k) % 2 == 0) {
        for (const auto& t : texts) rows += drain(*s.execute(t.first));
        server.push_back(tarvik::bench::microsecondsSince(start) / static_cast<double>(batch));
      } else {
        for (const auto& t : texts) {
          sqlite3_stmt* st = nullptr;
          sqlite3_prepare_v2(raw, t.second.c_str(), -1, &st, nullptr);
          while (sqlite3_step(st) == SQLITE_ROW) ++rows;
          sqlite3_finalize(st);
        }
        sqlite.push_back(tarvik::bench::microsecondsSince(start) / static_cast<double>(batch));
      }
      if (rows != batch) state.SkipWithError("a row was missing");
    }
    ++rep;
  }
  using tarvik::bench::median;
  state.counters["server_us"] = median(server);
  state.counters["sqlite_us"] = median(sqlite);
  state.counters["x_sqlite"] = median(server) / std::max(1e-9, median(sqlite));
}
BENCHMARK(BM_SelectFromDualBesideSqlite)
    ->ArgName("new_texts")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(tarvik::bench::iterations(7))
    ->Unit(benchmark::kMillisecond);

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

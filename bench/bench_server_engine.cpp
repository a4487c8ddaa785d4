// The server engine: parsing and translating a dictionary query, a query
// over 100,000 rows through the server against raw SQLite, and the first
// 100 rows of a 1,000,000-row table.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "server/api.h"
#include "server/engine/catalog.h"
#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"
#include "server/sql/parser.h"
#include "server/sql/translator.h"

namespace {

using namespace tarvik::server;

const char* kTableQuery =
    "SELECT a.OBJECT_ID as ID, a.OBJECT_NAME as NAME, 1 as CHILD, '_' || decode(b.IOT_TYPE, NULL, "
    "decode(b.CLUSTER_NAME, NULL, decode(b.TEMPORARY, 'Y', 'temporary', decode(b.PARTITIONED, 'YES', 'partition', "
    "decode(c.OWNER, NULL, 'normal', 'external') ) ), 'cluster'), 'iot') || decode(a.STATUS, 'INVALID', '_error', '') "
    "as ICON_TYPE FROM ALL_EXTERNAL_TABLES c, ALL_TABLES b, ALL_OBJECTS a WHERE c.OWNER (+) = a.OWNER AND "
    "c.TABLE_NAME (+) = a.OBJECT_NAME AND b.OWNER (+) = a.OWNER AND b.TABLE_NAME (+) = a.OBJECT_NAME AND "
    "a.OWNER = :P_OWNER AND a.OBJECT_TYPE = :P_TYPE AND a.OBJECT_NAME NOT LIKE 'BIN$%==$%' AND "
    "a.SUBOBJECT_NAME IS NULL ORDER BY 2 ";

// One database for all benchmarks, built on first use.
struct BenchDb {
  std::string dir;
  std::string file;
  std::shared_ptr<Instance> instance;
  std::unique_ptr<Session> session;
  sqlite3* raw = nullptr;

  BenchDb() {
    char tmpl[] = "/tmp/tarvik-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    std::filesystem::path home = std::filesystem::path(dir) / "oracle_home";
    std::filesystem::create_directories(home / "network" / "admin");
    std::ofstream(home / "network" / "admin" / "tnsnames.ora") << "BENCH = (DESCRIPTION = (CONNECT_DATA = (SERVICE_NAME = BENCH)))\n";
    setOracleHome(home.string());
    file = (home / "oradata" / "BENCH" / "bench.dbf").string();
    instance = Instance::openFile(file, "BENCH", true);
    session = logon("BENCH", "SYS", "CHANGE_ON_INSTALL");
    // The dictionary query reads the real ALL_ views; only the data tables are made here.
    for (const char* ddl : {"CREATE TABLE BIG (ID NUMBER, NAME VARCHAR2(30), AMOUNT NUMBER(10,2))",
                            "CREATE TABLE HUGE (ID NUMBER, NAME VARCHAR2(30), AMOUNT NUMBER(10,2))"})
      session->execute(ddl);
    sqlite3_open(file.c_str(), &raw);
    execSql(raw, "PRAGMA journal_mode=WAL");
    fill("SYS.BIG", 100000);
    fill("SYS.HUGE", 1000000);
    execSql(raw, "PRAGMA wal_checkpoint(TRUNCATE)");
  }

  void fill(const std::string& store, int n) {
    execSql(raw, "BEGIN; WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " + std::to_string(n) +
                     ") INSERT INTO " + quoteIdent(store) +
                     "(ID, NAME, AMOUNT) SELECT i, 'name ' || i, (i % 1000) * 1.25 FROM c; COMMIT");
  }

  ~BenchDb() {
    session.reset();
    sqlite3_close(raw);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

BenchDb& db() {
  static BenchDb d;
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

void BM_ParseAndTranslateDictionaryQuery(benchmark::State& state) {
  auto& s = static_cast<ServerSession&>(*db().session);
  for (auto _ : state) {
    sql::Parser p(kTableQuery);
    auto st = p.parseStatement();
    sql::Translator tr(s, nullptr, st.bindCount);
    tr.setSourceText(kTableQuery);
    auto t = tr.translateQuery(*st.select);
    benchmark::DoNotOptimize(t.sql.data());
  }
}
BENCHMARK(BM_ParseAndTranslateDictionaryQuery);

const char* kBigQuery = "SELECT ID, NAME, AMOUNT FROM BIG WHERE AMOUNT >= 0";

void BM_Query100kRowsServer(benchmark::State& state) {
  auto& s = *db().session;
  for (auto _ : state) {
    auto c = s.execute(kBigQuery);
    std::vector<Value> row;
    int64_t n = 0;
    while (c->fetch(row)) ++n;
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_Query100kRowsServer)->Unit(benchmark::kMillisecond);

void BM_Query100kRowsRawSqlite(benchmark::State& state) {
  sqlite3* raw = db().raw;
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, "SELECT ID, NAME, AMOUNT FROM \"SYS.BIG\" WHERE AMOUNT >= 0", -1, &st, nullptr);
    int64_t n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int i = 0; i < 3; ++i) benchmark::DoNotOptimize(sqlite3_column_text(st, i));
      ++n;
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_Query100kRowsRawSqlite)->Unit(benchmark::kMillisecond);

void BM_First100RowsOf1M(benchmark::State& state) {
  auto& s = *db().session;
  for (auto _ : state) {
    auto c = s.execute("SELECT * FROM HUGE");
    std::vector<Value> row;
    for (int i = 0; i < 100 && c->fetch(row); ++i) {
    }
    c->close();
  }
}
BENCHMARK(BM_First100RowsOf1M)->Unit(benchmark::kMillisecond);

}  // namespace

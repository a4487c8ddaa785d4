// The dictionary: ALL_OBJECTS of one schema with 10,000 tables, and the
// browser's table-level query over it (goal: under 50 ms each).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "server/api.h"

namespace {

using namespace tarvik::server;

const char* kBrowserQuery =
    "SELECT a.OBJECT_ID as ID, a.OBJECT_NAME as NAME, 1 as CHILD, '_' || decode(b.IOT_TYPE, NULL, "
    "decode(b.CLUSTER_NAME, NULL, decode(b.TEMPORARY, 'Y', 'temporary', decode(b.PARTITIONED, 'YES', 'partition', "
    "decode(c.OWNER, NULL, 'normal', 'external') ) ), 'cluster'), 'iot') || decode(a.STATUS, 'INVALID', '_error', '') "
    "as ICON_TYPE FROM ALL_EXTERNAL_TABLES c, ALL_TABLES b, ALL_OBJECTS a WHERE c.OWNER (+) = a.OWNER AND "
    "c.TABLE_NAME (+) = a.OBJECT_NAME AND b.OWNER (+) = a.OWNER AND b.TABLE_NAME (+) = a.OBJECT_NAME AND "
    "a.OWNER = :P_OWNER AND a.OBJECT_TYPE = :P_TYPE AND a.OBJECT_NAME NOT LIKE 'BIN$%==$%' AND "
    "a.SUBOBJECT_NAME IS NULL ORDER BY 2 ";

// A database with a schema of 10,000 tables, built on first use.
struct DictionaryDb {
  std::string dir;
  std::unique_ptr<Session> owner;

  DictionaryDb() {
    char tmpl[] = "/tmp/tarvik-bench-dict-XXXXXX";
    dir = mkdtemp(tmpl);
    std::filesystem::path home = std::filesystem::path(dir) / "oracle_home";
    std::filesystem::create_directories(home / "network" / "admin");
    std::filesystem::create_directories(std::filesystem::path(dir) / "scripts");
    std::ofstream(home / "network" / "admin" / "tnsnames.ora") << "DICT = (DESCRIPTION = (CONNECT_DATA = (SERVICE_NAME = DICT)))\n";
    std::ofstream(std::filesystem::path(dir) / "scripts" / "dict.sql")
        << "CREATE USER BENCH IDENTIFIED BY BENCH DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS;\n"
        << "GRANT CREATE SESSION, CREATE TABLE TO BENCH;\n";
    setOracleHome(home.string());
    owner = logon("DICT", "BENCH", "BENCH");
    for (int i = 0; i < 10000; ++i)
      owner->execute("CREATE TABLE T" + std::to_string(i) + " (ID NUMBER PRIMARY KEY, NAME VARCHAR2(30))");
  }

  ~DictionaryDb() {
    owner.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

DictionaryDb& db() {
  static DictionaryDb d;
  return d;
}

int64_t drain(Cursor& c) {
  std::vector<Value> row;
  int64_t n = 0;
  while (c.fetch(row)) ++n;
  return n;
}

void BM_AllObjectsOfSchema(benchmark::State& state) {
  auto& s = *db().owner;
  for (auto _ : state) {
    std::vector<Param> params{{"P_OWNER", Value::text("BENCH")}};
    auto c = s.execute("SELECT OWNER, OBJECT_NAME, OBJECT_TYPE, OBJECT_ID, STATUS FROM ALL_OBJECTS WHERE OWNER = :P_OWNER",
                       params);
    benchmark::DoNotOptimize(drain(*c));
  }
}
BENCHMARK(BM_AllObjectsOfSchema)->Unit(benchmark::kMillisecond);

void BM_BrowserTableLevel(benchmark::State& state) {
  auto& s = *db().owner;
  for (auto _ : state) {
    std::vector<Param> params{{"P_OWNER", Value::text("BENCH")}, {"P_TYPE", Value::text("TABLE")}};
    auto c = s.execute(kBrowserQuery, params);
    benchmark::DoNotOptimize(drain(*c));
  }
}
BENCHMARK(BM_BrowserTableLevel)->Unit(benchmark::kMillisecond);

}  // namespace

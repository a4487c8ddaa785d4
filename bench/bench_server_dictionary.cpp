// The dictionary on one schema of 10,000 tables: the ALL_OBJECTS listing of
// the schema, and the browser's object-level statement for its tables, both
// run through the server as the tool runs them (goal: under 50 ms each).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "mainwin/browser_statements.h"
#include "server/api.h"

namespace {

using namespace tarvik::server;

constexpr int kTables = 10000;

// A database whose user BENCH owns kTables tables, each with a primary key
// (a table and an index object apiece), built once with CREATE TABLE
// statements through the session.
struct DictionaryDb {
  std::string dir;
  std::unique_ptr<Session> owner;

  DictionaryDb() {
    char tmpl[] = "/tmp/tarvik-bench-dict-XXXXXX";
    dir = mkdtemp(tmpl);
    std::filesystem::path home = std::filesystem::path(dir) / "oracle_home";
    std::filesystem::create_directories(home / "network" / "admin");
    std::filesystem::create_directories(std::filesystem::path(dir) / "scripts");
    std::ofstream(home / "network" / "admin" / "tnsnames.ora")
        << "DICT = (DESCRIPTION = (CONNECT_DATA = (SERVICE_NAME = DICT)))\n";
    std::ofstream(std::filesystem::path(dir) / "scripts" / "dict.sql")
        << "CREATE USER BENCH IDENTIFIED BY BENCH DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS;\n"
        << "GRANT CREATE SESSION, CREATE TABLE TO BENCH;\n";
    setOracleHome(home.string());
    owner = logon("DICT", "BENCH", "BENCH");
    for (int i = 1; i <= kTables; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "T%05d", i);
      owner->execute(std::string("CREATE TABLE ") + name + " (ID NUMBER PRIMARY KEY, NAME VARCHAR2(30))");
    }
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
  int64_t rows = 0;
  for (auto _ : state) {
    std::vector<Param> params{{"P_OWNER", Value::text("BENCH")}};
    auto c = s.execute("SELECT * FROM ALL_OBJECTS WHERE OWNER = :P_OWNER", params);
    rows = drain(*c);
  }
  if (rows != 2 * kTables) state.SkipWithError("the listing missed objects");
}
BENCHMARK(BM_AllObjectsOfSchema)->Unit(benchmark::kMillisecond);

void BM_BrowserTableLevel(benchmark::State& state) {
  auto& s = *db().owner;
  const std::string sql =
      tarvik::mainwin::ObjectsStatementFor("TABLE", "ALL_OBJECTS", false, QString()).toStdString();
  int64_t rows = 0;
  for (auto _ : state) {
    std::vector<Param> params{{"P_OWNER", Value::text("BENCH")}, {"P_TYPE", Value::text("TABLE")}};
    auto c = s.execute(sql, params);
    rows = drain(*c);
  }
  if (rows != kTables) state.SkipWithError("the browser statement missed tables");
}
BENCHMARK(BM_BrowserTableLevel)->Unit(benchmark::kMillisecond);

}  // namespace

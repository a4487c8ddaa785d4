// ALTER TABLE ADD and MODIFY on a 1,000,000-row table through the server,
// against SQLite copying the same table (CREATE TABLE ... AS SELECT), the
// cost of a rebuild, and ADD against SQLite's own ADD COLUMN. Goal: every
// form within 3x of the copy.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench_support.h"
#include "server/api.h"
#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"

namespace {

using namespace tarvik::server;

struct AlterDb {
  std::string dir;
  std::string file;
  std::shared_ptr<Instance> instance;
  std::unique_ptr<Session> session;
  sqlite3* raw = nullptr;
  int next = 0;  // names of added columns and sizes of widened ones

  AlterDb() {
    char tmpl[] = "/tmp/tarvik-bench-alter-XXXXXX";
    dir = mkdtemp(tmpl);
    std::filesystem::path home = std::filesystem::path(dir) / "oracle_home";
    std::filesystem::create_directories(home / "network" / "admin");
    std::ofstream(home / "network" / "admin" / "tnsnames.ora")
        << "ALTERS = (DESCRIPTION = (CONNECT_DATA = (SERVICE_NAME = ALTERS)))\n";
    setOracleHome(home.string());
    file = (home / "oradata" / "ALTERS" / "alters.dbf").string();
    instance = Instance::openFile(file, "ALTERS", true);
    session = logon("ALTERS", "SYS", "CHANGE_ON_INSTALL");
    session->execute("CREATE TABLE T (ID NUMBER(10), NAME VARCHAR2(30), AMOUNT NUMBER(10,2), CODE CHAR(4))");
    sqlite3_open(file.c_str(), &raw);
    execSql(raw, "PRAGMA journal_mode=WAL");
    execSql(raw, "BEGIN; WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " +
                     std::to_string(tarvik::bench::size(1000000, 2000)) + ") "
                 "INSERT INTO \"SYS.T\"(ID, NAME, AMOUNT, CODE) SELECT i, 'name ' || i, (i % 1000) * 1.25, "
                 "'C' || (i % 7) || '  ' FROM c; COMMIT");
    execSql(raw, "PRAGMA wal_checkpoint(TRUNCATE)");
  }

  ~AlterDb() {
    session.reset();
    sqlite3_close(raw);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  void run(const std::string& sql) { session->execute(sql); }
};

AlterDb& db() {
  static AlterDb d;
  return d;
}

// What a rebuild would cost: SQLite's own copy of the table.
void BM_SqliteCopyOfTheTable(benchmark::State& state) {
  AlterDb& d = db();
  for (auto _ : state) {
    execSql(d.raw, "CREATE TABLE copy_of_t AS SELECT * FROM \"SYS.T\"");
    state.PauseTiming();
    execSql(d.raw, "DROP TABLE copy_of_t");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SqliteCopyOfTheTable)->Unit(benchmark::kMillisecond)->Iterations(tarvik::bench::iterations(3));

// SQLite's own ADD COLUMN with a default, on a copy of the table: what
// the server's ADD is measured beside.
void BM_SqliteAddColumnWithDefault(benchmark::State& state) {
  AlterDb& d = db();
  execSql(d.raw, "CREATE TABLE add_to_t AS SELECT * FROM \"SYS.T\"");
  int added = 0;
  for (auto _ : state)
    execSql(d.raw, "ALTER TABLE add_to_t ADD COLUMN C" + std::to_string(++added) + " INTEGER DEFAULT 7 NOT NULL");
  execSql(d.raw, "DROP TABLE add_to_t");
}
BENCHMARK(BM_SqliteAddColumnWithDefault)->Unit(benchmark::kMillisecond)->Iterations(tarvik::bench::iterations(3));

// ADD with a default: the rows there take it.
void BM_AlterAddColumnWithDefault(benchmark::State& state) {
  AlterDb& d = db();
  for (auto _ : state)
    d.run("ALTER TABLE T ADD (C" + std::to_string(++d.next) + " number(5) DEFAULT 7 NOT NULL )");
}
BENCHMARK(BM_AlterAddColumnWithDefault)->Unit(benchmark::kMillisecond)->Iterations(tarvik::bench::iterations(3));

// MODIFY widening a column: checked against the rows, nothing rewritten.
void BM_AlterModifyWiden(benchmark::State& state) {
  AlterDb& d = db();
  for (auto _ : state) d.run("ALTER TABLE T MODIFY (NAME varchar2(" + std::to_string(40 + ++d.next) + "))");
}
BENCHMARK(BM_AlterModifyWiden)->Unit(benchmark::kMillisecond)->Iterations(tarvik::bench::iterations(3));

// MODIFY narrowing a column: every value measured.
void BM_AlterModifyNarrow(benchmark::State& state) {
  AlterDb& d = db();
  for (auto _ : state) {
    d.run("ALTER TABLE T MODIFY (NAME varchar2(20))");
    state.PauseTiming();
    d.run("ALTER TABLE T MODIFY (NAME varchar2(30))");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AlterModifyNarrow)->Unit(benchmark::kMillisecond)->Iterations(tarvik::bench::iterations(3));

// MODIFY ... NOT NULL: every row checked.
void BM_AlterModifyNotNull(benchmark::State& state) {
  AlterDb& d = db();
  for (auto _ : state) {
    d.run("ALTER TABLE T MODIFY (AMOUNT number(10,2) NOT NULL)");
    state.PauseTiming();
    d.run("ALTER TABLE T MODIFY (AMOUNT NULL)");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AlterModifyNotNull)->Unit(benchmark::kMillisecond)->Iterations(tarvik::bench::iterations(3));

// MODIFY a CHAR column longer: every value padded, the one rewrite of rows.
void BM_AlterModifyCharLonger(benchmark::State& state) {
  AlterDb& d = db();
  for (auto _ : state) d.run("ALTER TABLE T MODIFY (CODE char(" + std::to_string(4 + ++d.next) + "))");
}
BENCHMARK(BM_AlterModifyCharLonger)->Unit(benchmark::kMillisecond)->Iterations(tarvik::bench::iterations(3));

}  // namespace

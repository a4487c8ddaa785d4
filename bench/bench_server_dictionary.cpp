// The server on schemas of growing size: what a statement, a DDL statement
// and a dictionary lookup of one table cost with 100 and with 20,000 tables
// in the schema (each with a primary key), the storage views over those
// tables' segments, and the listings of a schema of 50,000 objects. Every statement goes through a session as the tool sends
// it; the schemas are built by the server from creation scripts. CREATE and
// DROP TABLE also run at 2,000 tables, beside the same SQLite DDL run on
// SQLite alone: the floor the server's DDL stands on.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "mainwin/browser_statements.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "server/api.h"
#include "server/engine/instance.h"

namespace {

using namespace tarvik::server;
using tarvik::bench::BenchHome;
using tarvik::bench::drain;

// A database whose user BENCH owns `tables` tables T00001.. with primary
// keys, and two sessions of BENCH: one that changes the schema, one that
// only reads.
struct SchemaDb {
  BenchHome home;
  std::unique_ptr<Session> owner;
  std::unique_ptr<Session> reader;

  explicit SchemaDb(int64_t tables)
      : home("SCHEMA" + std::to_string(tables), tarvik::bench::schemaScript(tables, true)) {
    owner = home.logon("BENCH", "BENCH");
    reader = home.logon("BENCH", "BENCH");
  }
  ~SchemaDb() {
    if (raw_) sqlite3_close(raw_);
  }

  // A plain SQLite connection, configured as the server's, to a copy of the
  // database file: its DDL leaves the sessions' schema alone.
  sqlite3* raw() {
    if (raw_) return raw_;
    const std::string copy = (home.dir() / "raw_copy.dbf").string();
    sqlite3* source = nullptr;
    sqlite3_open_v2(home.dataFile().c_str(), &source, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open(copy.c_str(), &raw_);
    sqlite3_backup* b = sqlite3_backup_init(raw_, "main", source, "main");
    if (b) {
      sqlite3_backup_step(b, -1);
      sqlite3_backup_finish(b);
    }
    sqlite3_close(source);
    configureConnection(raw_);
    return raw_;
  }

 private:
  sqlite3* raw_ = nullptr;
};

SchemaDb& schema(int64_t tables) {
  static std::map<int64_t, std::unique_ptr<SchemaDb>> dbs;
  if (dbs.empty()) tarvik::bench::atEnd().push_back([] { dbs.clear(); });
  auto& db = dbs[tables];
  if (!db) db = std::make_unique<SchemaDb>(tables);
  db->home.use();
  return *db;
}

void tableSizes(benchmark::internal::Benchmark* b) {
  b->ArgName("tables")->Arg(tarvik::bench::size(100, 20))->Arg(tarvik::bench::size(20000));
}

void ddlSizes(benchmark::internal::Benchmark* b) {
  b->ArgName("tables")
      ->Arg(tarvik::bench::size(100, 20))
      ->Arg(tarvik::bench::size(2000, 30))
      ->Arg(tarvik::bench::size(20000));
}

void BM_SelectOneFromDual(benchmark::State& state) {
  auto& s = *schema(state.range(0)).reader;
  for (auto _ : state) {
    auto c = s.execute("SELECT 1 FROM DUAL");
    benchmark::DoNotOptimize(drain(*c));
  }
}
BENCHMARK(BM_SelectOneFromDual)->Apply(tableSizes);

// The same statement as a window sends it: through the client layer's
// connection, its value read from the recordset.
void BM_ClientSelectOneFromDual(benchmark::State& state) {
  auto& db = schema(state.range(0));
  tarvik::ado::Connection c;
  c.Open("Provider=OraOLEDB.Oracle;Data Source=" + QString::fromStdString(db.home.service()), "BENCH", "BENCH");
  for (auto _ : state) {
    tarvik::ado::Recordset rs = c.Execute("SELECT 1 FROM DUAL");
    benchmark::DoNotOptimize(rs.Fields(0).Value());
  }
  c.Close();
}
BENCHMARK(BM_ClientSelectOneFromDual)->Apply(tableSizes);

// Its floor: SQLite prepares, steps and finalizes the same query on a copy
// of the file.
void BM_SqliteSelectOneFromDualOfSchema(benchmark::State& state) {
  sqlite3* db = schema(state.range(0)).raw();
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT 1 FROM \"SYS.DUAL\"", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
  }
}
BENCHMARK(BM_SqliteSelectOneFromDualOfSchema)->Apply(tableSizes);

// A new text every time: nothing of an earlier statement is reused.
void BM_SelectNewLiteralFromDual(benchmark::State& state) {
  auto& s = *schema(state.range(0)).reader;
  int64_t i = 0;
  for (auto _ : state) {
    auto c = s.execute("SELECT " + std::to_string(++i) + " FROM DUAL");
    benchmark::DoNotOptimize(drain(*c));
  }
}
BENCHMARK(BM_SelectNewLiteralFromDual)->Apply(tableSizes);

void BM_SelectRowOfTableByKey(benchmark::State& state) {
  auto& s = *schema(state.range(0)).reader;
  int64_t i = 0;
  for (auto _ : state) {
    std::vector<Param> params{{"ID", Value::integer(++i % 100)}};
    auto c = s.execute("SELECT ID, NAME FROM T00001 WHERE ID = :ID", params);
    benchmark::DoNotOptimize(drain(*c));
  }
}
BENCHMARK(BM_SelectRowOfTableByKey)->Apply(tableSizes);

const char* kNewTable = "CREATE TABLE NEW_TABLE (ID NUMBER PRIMARY KEY, NAME VARCHAR2(30))";

void BM_CreateTable(benchmark::State& state) {
  auto& s = *schema(state.range(0)).owner;
  for (auto _ : state) {
    s.execute(kNewTable);
    state.PauseTiming();
    s.execute("DROP TABLE NEW_TABLE PURGE");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CreateTable)->Apply(ddlSizes)->Unit(benchmark::kMillisecond);

// Into the recycle bin, as a user's DROP TABLE goes.
void BM_DropTable(benchmark::State& state) {
  auto& s = *schema(state.range(0)).owner;
  for (auto _ : state) {
    state.PauseTiming();
    s.execute(kNewTable);
    state.ResumeTiming();
    s.execute("DROP TABLE NEW_TABLE");
    state.PauseTiming();
    s.execute("PURGE RECYCLEBIN");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DropTable)->Apply(ddlSizes)->Unit(benchmark::kMillisecond);

// For good: the SQLite table goes too.
void BM_DropTablePurge(benchmark::State& state) {
  auto& s = *schema(state.range(0)).owner;
  for (auto _ : state) {
    state.PauseTiming();
    s.execute(kNewTable);
    state.ResumeTiming();
    s.execute("DROP TABLE NEW_TABLE PURGE");
  }
}
BENCHMARK(BM_DropTablePurge)->Apply(ddlSizes)->Unit(benchmark::kMillisecond);

// The SQLite statements the server runs for kNewTable, in a transaction of
// their own, on SQLite alone (a copy of the same file, the same settings):
// the table and its key's unique index; and the DROP TABLE of a purge. DROP
// into the recycle bin runs no SQLite DDL.
const char* kSqliteCreate =
    "BEGIN IMMEDIATE; CREATE TABLE \"BENCH.NEW_TABLE\"(\"ID\" NUMBER, \"NAME\" TEXT); "
    "CREATE UNIQUE INDEX \"BENCH.SYS_C_NEW\" ON \"BENCH.NEW_TABLE\" (\"ID\"); COMMIT";
const char* kSqliteDrop = "BEGIN IMMEDIATE; DROP TABLE \"BENCH.NEW_TABLE\"; COMMIT";

void runSqlite(benchmark::State& state, sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    state.SkipWithError(err ? err : "SQLite failed");
    sqlite3_free(err);
  }
}

void BM_SqliteCreateTable(benchmark::State& state) {
  sqlite3* db = schema(state.range(0)).raw();
  for (auto _ : state) {
    runSqlite(state, db, kSqliteCreate);
    state.PauseTiming();
    runSqlite(state, db, kSqliteDrop);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SqliteCreateTable)->Apply(ddlSizes)->Unit(benchmark::kMillisecond);

void BM_SqliteDropTable(benchmark::State& state) {
  sqlite3* db = schema(state.range(0)).raw();
  for (auto _ : state) {
    state.PauseTiming();
    runSqlite(state, db, kSqliteCreate);
    state.ResumeTiming();
    runSqlite(state, db, kSqliteDrop);
  }
}
BENCHMARK(BM_SqliteDropTable)->Apply(ddlSizes)->Unit(benchmark::kMillisecond);

// After one session's DDL (CREATE TABLE and DROP TABLE in turn, a new name
// each time, the bin purged at the end), the first statement of another
// session: a query of a table of the same schema, and the editor's column
// lookup.
void firstStatementAfterDdl(benchmark::State& state, const std::string& sql, std::vector<Param> params) {
  auto& db = schema(state.range(0));
  db.reader->execute("SELECT 1 FROM DUAL");  // any schema change of earlier benchmarks is read before timing
  int64_t made = 0;
  bool created = false;
  for (auto _ : state) {
    state.PauseTiming();
    if (!created) ++made;
    db.owner->execute(created ? "DROP TABLE NEW_" + std::to_string(made)
                              : "CREATE TABLE NEW_" + std::to_string(made) + " (ID NUMBER PRIMARY KEY, NAME VARCHAR2(30))");
    created = !created;
    state.ResumeTiming();
    auto c = db.reader->execute(sql, params);
    benchmark::DoNotOptimize(drain(*c));
  }
  if (created) db.owner->execute("DROP TABLE NEW_" + std::to_string(made));
  db.owner->execute("PURGE RECYCLEBIN");
}

// The same after CREATE TABLE alone (a new table each time, dropped at the
// end): the other session keeps the schema it has read. `sql` is given the
// new table's name.
void firstStatementAfterCreate(benchmark::State& state, const std::function<std::string(const std::string&)>& sql,
                               std::vector<Param> params = {}) {
  auto& db = schema(state.range(0));
  db.reader->execute("SELECT 1 FROM DUAL");  // any schema change of earlier benchmarks is read before timing
  int64_t made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string name = "NEW_" + std::to_string(++made);
    db.owner->execute("CREATE TABLE " + name + " (ID NUMBER PRIMARY KEY, NAME VARCHAR2(30))");
    state.ResumeTiming();
    auto c = db.reader->execute(sql(name), params);
    benchmark::DoNotOptimize(drain(*c));
  }
  while (made > 0) db.owner->execute("DROP TABLE NEW_" + std::to_string(made--) + " PURGE");
}

// The editor's lookup of one table's columns.
const char* kColumnsOfTable = "SELECT COLUMN_NAME FROM ALL_TAB_COLUMNS WHERE OWNER = :O AND TABLE_NAME = :T";
std::vector<Param> columnsOfT00001() { return {{"O", Value::text("BENCH")}, {"T", Value::text("T00001")}}; }

void BM_OtherSessionQueryAfterCreateTable(benchmark::State& state) {
  firstStatementAfterCreate(state, [](const std::string&) { return "SELECT COUNT(*) FROM T00001"; });
}
BENCHMARK(BM_OtherSessionQueryAfterCreateTable)
    ->Apply(tableSizes)
    ->Iterations(tarvik::bench::iterations(30))
    ->Unit(benchmark::kMillisecond);

void BM_OtherSessionColumnsAfterCreateTable(benchmark::State& state) {
  firstStatementAfterCreate(state, [](const std::string&) { return kColumnsOfTable; }, columnsOfT00001());
}
BENCHMARK(BM_OtherSessionColumnsAfterCreateTable)
    ->Apply(tableSizes)
    ->Iterations(tarvik::bench::iterations(30))
    ->Unit(benchmark::kMillisecond);

// The other session's first use of the table just made: it reads its schema
// again then.
void BM_OtherSessionQueryOfTheNewTable(benchmark::State& state) {
  firstStatementAfterCreate(state, [](const std::string& table) { return "SELECT COUNT(*) FROM " + table; });
}
BENCHMARK(BM_OtherSessionQueryOfTheNewTable)
    ->Apply(tableSizes)
    ->Iterations(tarvik::bench::iterations(5))
    ->Unit(benchmark::kMillisecond);

void BM_OtherSessionQueryAfterDdl(benchmark::State& state) {
  firstStatementAfterDdl(state, "SELECT COUNT(*) FROM T00001", {});
}
BENCHMARK(BM_OtherSessionQueryAfterDdl)
    ->Apply(tableSizes)
    ->Iterations(tarvik::bench::iterations(30))
    ->Unit(benchmark::kMillisecond);

void BM_OtherSessionColumnsAfterDdl(benchmark::State& state) {
  firstStatementAfterDdl(state, kColumnsOfTable, columnsOfT00001());
}
BENCHMARK(BM_OtherSessionColumnsAfterDdl)
    ->Apply(tableSizes)
    ->Iterations(tarvik::bench::iterations(30))
    ->Unit(benchmark::kMillisecond);

// One table's rows of a dictionary view, as the editors ask for them.
void oneTableOf(benchmark::State& state, const std::string& view, const std::string& ownerColumn) {
  auto& s = *schema(state.range(0)).reader;
  const std::string sql = "SELECT * FROM " + view + " WHERE " + ownerColumn + " = :O AND TABLE_NAME = :T";
  s.execute("SELECT 1 FROM DUAL");  // any schema change of earlier benchmarks is read before timing
  int64_t rows = 0;
  for (auto _ : state) {
    std::vector<Param> params{{"O", Value::text("BENCH")}, {"T", Value::text("T00001")}};
    auto c = s.execute(sql, params);
    rows = drain(*c);
  }
  if (rows == 0) state.SkipWithError("the table has no rows in the view");
}

void BM_AllTabColumnsOfOneTable(benchmark::State& state) { oneTableOf(state, "ALL_TAB_COLUMNS", "OWNER"); }
BENCHMARK(BM_AllTabColumnsOfOneTable)->Apply(tableSizes)->Unit(benchmark::kMicrosecond);

void BM_AllConstraintsOfOneTable(benchmark::State& state) { oneTableOf(state, "ALL_CONSTRAINTS", "OWNER"); }
BENCHMARK(BM_AllConstraintsOfOneTable)->Apply(tableSizes)->Unit(benchmark::kMicrosecond);

void BM_AllIndexesOfOneTable(benchmark::State& state) { oneTableOf(state, "ALL_INDEXES", "TABLE_OWNER"); }
BENCHMARK(BM_AllIndexesOfOneTable)->Apply(tableSizes)->Unit(benchmark::kMicrosecond);

// The storage views over every segment of a schema of 20,000 tables with
// primary keys (40,000 segments), read whole as the space windows read them.
void spaceView(benchmark::State& state, const std::string& sql) {
  auto sys = schema(state.range(0)).home.logon("SYS", "CHANGE_ON_INSTALL");
  int64_t rows = 0;
  for (auto _ : state) {
    auto c = sys->execute(sql);
    rows = drain(*c);
  }
  if (rows == 0) state.SkipWithError("the view has no rows");
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_DbaSegments(benchmark::State& state) { spaceView(state, "SELECT * FROM DBA_SEGMENTS"); }
BENCHMARK(BM_DbaSegments)->ArgName("tables")->Arg(tarvik::bench::size(20000))->Unit(benchmark::kMillisecond);

void BM_DbaFreeSpace(benchmark::State& state) { spaceView(state, "SELECT * FROM DBA_FREE_SPACE"); }
BENCHMARK(BM_DbaFreeSpace)->ArgName("tables")->Arg(tarvik::bench::size(20000))->Unit(benchmark::kMillisecond);

// A schema of 50,000 tables: its ALL_OBJECTS listing and the browser's
// object-level statement for its TABLE folder (every row fetched).
struct ListingDb {
  BenchHome home;
  std::unique_ptr<Session> owner;
  explicit ListingDb(int64_t tables)
      : home("LISTING" + std::to_string(tables), tarvik::bench::schemaScript(tables, false)) {
    owner = home.logon("BENCH", "BENCH");
  }
};

ListingDb& listing(int64_t tables) {
  static std::map<int64_t, std::unique_ptr<ListingDb>> dbs;
  if (dbs.empty()) tarvik::bench::atEnd().push_back([] { dbs.clear(); });
  auto& db = dbs[tables];
  if (!db) db = std::make_unique<ListingDb>(tables);
  db->home.use();
  return *db;
}

void BM_AllObjectsOfSchema(benchmark::State& state) {
  auto& s = *listing(state.range(0)).owner;
  int64_t rows = 0;
  for (auto _ : state) {
    std::vector<Param> params{{"P_OWNER", Value::text("BENCH")}};
    auto c = s.execute("SELECT * FROM ALL_OBJECTS WHERE OWNER = :P_OWNER", params);
    rows = drain(*c);
  }
  if (rows != state.range(0)) state.SkipWithError("the listing missed objects");
}
BENCHMARK(BM_AllObjectsOfSchema)->ArgName("objects")->Arg(tarvik::bench::size(50000))->Unit(benchmark::kMillisecond);

void BM_BrowserTableFolderStatement(benchmark::State& state) {
  auto& s = *listing(state.range(0)).owner;
  const std::string sql =
      tarvik::mainwin::ObjectsStatementFor("TABLE", "ALL_OBJECTS", false, QString()).toStdString();
  int64_t rows = 0;
  for (auto _ : state) {
    std::vector<Param> params{{"P_OWNER", Value::text("BENCH")}, {"P_TYPE", Value::text("TABLE")}};
    auto c = s.execute(sql, params);
    rows = drain(*c);
  }
  if (rows != state.range(0)) state.SkipWithError("the browser statement missed tables");
}
BENCHMARK(BM_BrowserTableFolderStatement)->ArgName("tables")->Arg(tarvik::bench::size(50000))->Unit(benchmark::kMillisecond);

}  // namespace

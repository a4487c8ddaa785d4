// exp and imp of a table of 1,000,000 rows, each beside its yardstick:
// export beside reading the same rows through the client layer, import
// beside an INSERT ... SELECT of the same rows. Bytes are the dump's size.

#include <benchmark/benchmark.h>

#include <QString>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "utilities/exporter.h"

namespace {

using namespace tarvik;

std::string Script(int64_t rows) {
  return "CREATE USER BENCH IDENTIFIED BY BENCH DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS;\n"
         "GRANT CREATE SESSION, CREATE TABLE, UNLIMITED TABLESPACE TO BENCH;\n"
         "CONNECT BENCH/BENCH\n"
         "CREATE TABLE BIG (ID NUMBER(10), NAME VARCHAR2(40), AMOUNT NUMBER(12,2), CREATED DATE);\n"
         "INSERT INTO BIG SELECT LEVEL, 'row number ' || LEVEL, LEVEL / 100, DATE '2006-01-01' + MOD(LEVEL, 365) "
         "FROM DUAL CONNECT BY LEVEL <= " +
         std::to_string(rows) + ";\nCOMMIT;\n";
}

struct ExpImpDb {
  int64_t rows;
  std::unique_ptr<bench::BenchHome> home;
  std::string dump;

  explicit ExpImpDb(int64_t n) : rows(n) {
    home = std::make_unique<bench::BenchHome>("EXPBENCH", Script(n));
    home->logon("BENCH", "BENCH")->close();
    dump = (home->dir() / "big.dmp").string();
  }

  int Run(int (*utility)(int, char**), std::vector<std::string> args) {
    home->use();
    args.insert(args.begin(), "utility");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // The progress lines are not what is measured.
    std::fflush(stdout);
    const int saved = dup(1);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    const int rc = utility(static_cast<int>(argv.size()), argv.data());
    std::fflush(stdout);
    dup2(saved, 1);
    close(devNull);
    close(saved);
    return rc;
  }
  int Export() { return Run(utilities::RunExport, {"USERID=BENCH/BENCH@EXPBENCH", "FILE=" + dump, "TABLES=BIG"}); }
};

ExpImpDb& Db(int64_t rows) {
  static std::unique_ptr<ExpImpDb> db;
  if (!db || db->rows != rows) {
    db = std::make_unique<ExpImpDb>(rows);
    bench::atEnd().push_back([] { db.reset(); });
  }
  return *db;
}

void BM_ExportTable(benchmark::State& state) {
  ExpImpDb& db = Db(state.range(0));
  for (auto _ : state) {
    if (db.Export() != 0) state.SkipWithError("exp failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(db.dump)));
  state.SetItemsProcessed(state.iterations() * db.rows);
}

void BM_ReadTableThroughClient(benchmark::State& state) {
  ExpImpDb& db = Db(state.range(0));
  db.home->use();
  ado::Connection c;
  c.Open("Provider=OraOLEDB.Oracle;Data Source=EXPBENCH", "BENCH", "BENCH");
  for (auto _ : state) {
    ado::Recordset rs = c.Execute("SELECT * FROM BIG");
    int64_t n = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
      for (int i = 0; i < 4; ++i) benchmark::DoNotOptimize(rs.Fields(i).Value());
      ++n;
    }
    if (n != db.rows) state.SkipWithError("row count");
  }
  state.SetItemsProcessed(state.iterations() * db.rows);
}

void BM_ImportTable(benchmark::State& state) {
  ExpImpDb& db = Db(state.range(0));
  if (db.Export() != 0) state.SkipWithError("exp failed");
  auto system = db.home->logon("SYS", "CHANGE_ON_INSTALL");
  system->execute("CREATE USER COPY IDENTIFIED BY COPY QUOTA UNLIMITED ON USERS");
  for (auto _ : state) {
    state.PauseTiming();
    try {
      system->execute("DROP TABLE COPY.BIG PURGE");
    } catch (const std::exception&) {
    }
    state.ResumeTiming();
    if (db.Run(utilities::RunImport, {"USERID=SYS/CHANGE_ON_INSTALL@EXPBENCH", "FILE=" + db.dump,
                                              "FROMUSER=BENCH", "TOUSER=COPY"}) != 0)
      state.SkipWithError("imp failed");
  }
  system->execute("DROP USER COPY CASCADE");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(db.dump)));
  state.SetItemsProcessed(state.iterations() * db.rows);
}

void BM_InsertSelect(benchmark::State& state) {
  ExpImpDb& db = Db(state.range(0));
  auto bench = db.home->logon("BENCH", "BENCH");
  for (auto _ : state) {
    state.PauseTiming();
    try {
      bench->execute("DROP TABLE BIG_COPY PURGE");
    } catch (const std::exception&) {
    }
    bench->execute("CREATE TABLE BIG_COPY (ID NUMBER(10), NAME VARCHAR2(40), AMOUNT NUMBER(12,2), CREATED DATE)");
    state.ResumeTiming();
    bench->execute("INSERT INTO BIG_COPY SELECT * FROM BIG");
    bench->commit();
  }
  state.SetItemsProcessed(state.iterations() * db.rows);
}

const int64_t kRows = bench::size(1000000, 200);

BENCHMARK(BM_ExportTable)->Arg(kRows)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(2));
BENCHMARK(BM_ReadTableThroughClient)->Arg(kRows)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(2));
BENCHMARK(BM_ImportTable)->Arg(kRows)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(2));
BENCHMARK(BM_InsertSelect)->Arg(kRows)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(2));

}  // namespace

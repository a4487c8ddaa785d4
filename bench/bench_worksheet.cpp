// The SQL worksheet paging a large result: the first page of 100 rows from
// 10,000 and from 1,000,000 rows, the next page at row 500,000, resident
// memory while paging through 100 pages, and 50,000 rows fetched page by
// page into the grid. The whole window runs: its own session, the keyset
// recordset and the grid.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "bench_support.h"
#include "core/globals.h"
#include "core/logon.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/message_box.h"
#include "platform/ui/rich_text.h"
#include "worksheets/frm_sql_window.h"

namespace {

using namespace tarvik;

// A database whose user BENCH owns T10K (10,000 rows) and T1M (1,000,000
// rows). The server builds it from its creation script at the first logon;
// the rows are then written straight into its file.
class WorksheetBenchDb {
 public:
  static WorksheetBenchDb& get() {
    static WorksheetBenchDb db;
    return db;
  }
  // Other benchmarks point ORACLE_HOME elsewhere; this one needs its own.
  bool use() const {
    home_.use();
    return ok_;
  }

 private:
  WorksheetBenchDb()
      : home_("WSBENCH",
              "CREATE USER BENCH IDENTIFIED BY BENCH;\n"
              "GRANT CREATE SESSION, CREATE TABLE, UNLIMITED TABLESPACE TO BENCH;\n"
              "CONNECT BENCH/BENCH\n"
              "CREATE TABLE T10K (ID NUMBER, NAME VARCHAR2(30), AMOUNT NUMBER(10,2), BORN DATE);\n"
              "CREATE TABLE T1M (ID NUMBER, NAME VARCHAR2(30), AMOUNT NUMBER(10,2), BORN DATE);\n") {
    core::ProgramFolder = QString::fromStdString(home_.programFolder());
    core::SetRowStateMarkers();
    ui::MsgBoxRecorder boxes;
    if (!core::LogOn("BENCH", "BENCH", "WSBENCH", core::MainConnection)) return;
    sqlite3* raw = nullptr;
    if (sqlite3_open(home_.dataFile().c_str(), &raw) != SQLITE_OK) return;
    ok_ = fill(raw, "BENCH.T10K", bench::size(10000, 1000)) && fill(raw, "BENCH.T1M", bench::size(1000000, 5000)) &&
          sqlite3_exec(raw, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(raw);
  }

  static bool fill(sqlite3* raw, const char* store, int n) {
    const std::string sql = "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " +
                            std::to_string(n) + ") INSERT INTO \"" + store +
                            "\"(ID, NAME, AMOUNT, BORN) SELECT i, 'name ' || i, (i % 1000) * 1.25, "
                            "'2006-01-31 00:00:00' FROM c";
    return sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }

  bench::BenchHome home_;
  bool ok_ = false;
};

// A worksheet of the bench database that has run `sql`; null (and the
// benchmark skipped) when anything went wrong.
std::unique_ptr<worksheets::frmSQLWindow> runWorksheet(benchmark::State& state, const QString& sql) {
  if (!WorksheetBenchDb::get().use()) {
    state.SkipWithError("the benchmark database could not be built");
    return nullptr;
  }
  auto window = std::make_unique<worksheets::frmSQLWindow>();
  window->txtSQL()->setText(sql);
  window->subToolbar(QStringLiteral("execute"));
  if (window->fg()->rows() < 2) {
    state.SkipWithError(window->statusText().toStdString().c_str());
    return nullptr;
  }
  return window;
}

double residentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Heap bytes in use: resident memory alone hides growth that reuses memory
// the database build gave back.
double heapMegabytes() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

// First, while the process has not yet held a larger result.
void BM_WorksheetResidentMemoryOver100Pages(benchmark::State& state) {
  ui::MsgBoxRecorder boxes;
  for (auto _ : state) {
    auto window = runWorksheet(state, QStringLiteral("SELECT * FROM T1M"));
    if (!window) return;
    const double first = residentMegabytes(), firstHeap = heapMegabytes();
    for (int page = 1; page < 100; ++page) window->subToolbar(QStringLiteral("next"));
    const double after = residentMegabytes(), afterHeap = heapMegabytes();
    state.counters["rows"] = window->fg()->rows() - 1;
    state.counters["rss_first_page_MB"] = first;
    state.counters["rss_after_100_pages_MB"] = after;
    state.counters["heap_growth_KB_per_page"] = (afterHeap - firstHeap) * 1024.0 / 99.0;
  }
}
BENCHMARK(BM_WorksheetResidentMemoryOver100Pages)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WorksheetFirstPage(benchmark::State& state) {
  ui::MsgBoxRecorder boxes;
  const QString sql =
      state.range(0) == bench::size(10000, 1000) ? QStringLiteral("SELECT * FROM T10K") : QStringLiteral("SELECT * FROM T1M");
  auto window = runWorksheet(state, sql);
  if (!window) return;
  for (auto _ : state) window->subToolbar(QStringLiteral("execute"));
  if (window->fg()->rows() != 101 || boxes.count() != 0) state.SkipWithError("the first page did not come");
}
BENCHMARK(BM_WorksheetFirstPage)
    ->ArgName("rows")
    ->Arg(bench::size(10000, 1000))
    ->Arg(bench::size(1000000, 5000))
    ->Unit(benchmark::kMillisecond);

void BM_WorksheetNextPageAt500000(benchmark::State& state) {
  ui::MsgBoxRecorder boxes;
  core::FetchPageSize = static_cast<int>(bench::size(500000, 2500));
  auto window = runWorksheet(state, QStringLiteral("SELECT * FROM T1M"));
  core::FetchPageSize = 100;
  if (!window) return;
  for (auto _ : state) window->subToolbar(QStringLiteral("next"));
  state.counters["rows"] = window->fg()->rows() - 1;
  if (boxes.count() != 0) state.SkipWithError("a page failed");
}
BENCHMARK(BM_WorksheetNextPageAt500000)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(200));

void BM_WorksheetFetch50000PageByPage(benchmark::State& state) {
  ui::MsgBoxRecorder boxes;
  auto window = runWorksheet(state, QStringLiteral("SELECT * FROM T1M"));
  if (!window) return;
  for (auto _ : state) {
    window->subToolbar(QStringLiteral("execute"));
    while (window->fg()->rows() - 1 < bench::size(50000, 500)) window->subToolbar(QStringLiteral("next"));
  }
  if (window->fg()->rows() - 1 != bench::size(50000, 500) || boxes.count() != 0)
    state.SkipWithError("the pages did not come");
}
BENCHMARK(BM_WorksheetFetch50000PageByPage)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(3));

}  // namespace

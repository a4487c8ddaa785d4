// The SQL worksheet paging a large result: the first page of 100 rows from
// 10,000 and from 1,000,000 rows, the next page at row 500,000, resident
// memory while paging through 100 pages, 50,000 rows fetched page by page
// into the grid, and beside SQLite reading the same rows into strings: a
// 100,000-row result and "Last" on 1,000,000 rows. The whole window runs:
// its own session, the keyset recordset and the grid.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/globals.h"
#include "core/logon.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/message_box.h"
#include "platform/ui/rich_text.h"
#include "server/api.h"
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
  std::string dataFile() const { return home_.dataFile().string(); }
  const bench::BenchHome& home() const { return home_; }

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


// The baseline: SQLite reading the first `rows` rows of T1M into a list of
// strings per row, every column as text, as a grid would hold them. The
// rows stay in `out` so their memory can be measured.
bool sqliteRowsIntoStrings(const std::string& file, int64_t rows, std::vector<QStringList>& out) {
  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(raw);
    return false;
  }
  // the server's instance in the parent may be checkpointing: wait as the server would
  sqlite3_busy_timeout(raw, 10000);
  const std::string sql = "SELECT ID, NAME, AMOUNT, BORN FROM \"BENCH.T1M\" WHERE ID <= " + std::to_string(rows);
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr);
  while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    QStringList row;
    row.reserve(4);
    for (int k = 0; k < 4; ++k)
      row.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, k)), sqlite3_column_bytes(st, k)));
    out.push_back(std::move(row));
    rc = SQLITE_OK;
  }
  if (rc != SQLITE_DONE) fprintf(stderr, "SQLite reading the rows: %s\n", sqlite3_errmsg(raw));
  sqlite3_finalize(st);
  sqlite3_close(raw);
  return rc == SQLITE_DONE && static_cast<int64_t>(out.size()) == rows;
}

double millisecondsSince(const QElapsedTimer& clock) { return static_cast<double>(clock.nsecsElapsed()) / 1e6; }

// Execute, every row fetched into the grid, the grid painted; beside SQLite
// reading the same rows into strings, alternating in each iteration.
void BM_WorksheetPathBesideSqlite(benchmark::State& state) {
  ui::MsgBoxRecorder boxes;
  const int64_t rows = state.range(0);
  if (!WorksheetBenchDb::get().use()) {
    state.SkipWithError("the benchmark database could not be built");
    return;
  }
  double worksheetMs = 0, sqliteMs = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    auto window = std::make_unique<worksheets::frmSQLWindow>();
    window->txtSQL()->setText(QStringLiteral("SELECT * FROM T1M WHERE ID <= ") + QString::number(rows));
    core::FetchPageSize = static_cast<int>(rows);
    window->subToolbar(QStringLiteral("execute"));
    core::FetchPageSize = 100;
    window->show();
    window->fg()->viewport()->repaint();
    worksheetMs += millisecondsSince(clock);
    const bool filled = window->fg()->rows() - 1 == rows;
    window.reset();
    clock.restart();
    std::vector<QStringList> strings;
    const bool read = sqliteRowsIntoStrings(WorksheetBenchDb::get().dataFile(), rows, strings);
    benchmark::DoNotOptimize(strings.data());
    sqliteMs += millisecondsSince(clock);
    if (!filled || !read || boxes.count() != 0) {
      state.SkipWithError("the rows did not come");
      break;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["worksheet_ms"] = worksheetMs / n;
  state.counters["sqlite_ms"] = sqliteMs / n;
  state.counters["x_sqlite"] = sqliteMs > 0 ? worksheetMs / sqliteMs : 0;
}
BENCHMARK(BM_WorksheetPathBesideSqlite)
    ->ArgName("rows")
    ->Arg(bench::size(100000, 500))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(3));

// "Last" on the whole million, each side in a fresh process of its own,
// timed from the process's start: the tool's worksheet (its logon, the
// query, "Last"), beside SQLite reading the same rows into strings. Each
// child reports its peak resident memory (VmHWM: the heap, the blocks glibc
// maps on its own and the database file mapped in) and the heap in use at
// the end (mallinfo2, for the rows held). The two alternate, the order
// swapping each repetition; the medians.
const char* kLastRows = "TARVIK_BENCH_LAST_ROWS";

std::map<std::string, double> memoryFigures(double ms, double workMs) {
  return {{"ms", ms},
          {"work_ms", workMs},
          {"peak_rss_MB", bench::statusMegabytes("VmHWM")},
          {"rss_file_MB", bench::statusMegabytes("RssFile")},
          {"rss_anon_MB", bench::statusMegabytes("RssAnon")},
          {"heap_MB", heapMegabytes()}};
}

int worksheetLastChild() {
  int argc = 1;
  char name[] = "tarvik_bench";
  char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::filesystem::path home = getenv("TARVIK_BENCH_HOME");
  server::setOracleHome(home.string());
  setenv("ORACLE_HOME", home.c_str(), 1);
  core::ProgramFolder = QString::fromStdString(home.parent_path().string() + "/");
  core::SetRowStateMarkers();
  ui::MsgBoxRecorder boxes;
  QElapsedTimer clock;
  clock.start();
  if (!core::LogOn("BENCH", "BENCH", "WSBENCH", core::MainConnection)) return 1;
  auto window = std::make_unique<worksheets::frmSQLWindow>();
  window->txtSQL()->setText(QStringLiteral("SELECT * FROM T1M"));
  window->subToolbar(QStringLiteral("execute"));
  window->subToolbar(QStringLiteral("last"));
  const double workMs = millisecondsSince(clock);
  const double ms = bench::processStartMs();
  if (window->fg()->rows() - 1 != std::stoll(getenv(kLastRows)) || boxes.count() != 0) return 2;
  bench::writeFigures(memoryFigures(ms, workMs));
  _exit(0);  // the figures are out; tearing the window down is not measured
}
bench::RegisterChildRole worksheetLast("worksheet-last", worksheetLastChild);

int sqliteLastChild() {
  const std::filesystem::path home = getenv("TARVIK_BENCH_HOME");
  QElapsedTimer clock;
  clock.start();
  std::vector<QStringList> strings;
  const int64_t rows = std::stoll(getenv(kLastRows));
  if (!sqliteRowsIntoStrings((home / "oradata" / "WSBENCH" / "wsbench.dbf").string(), rows, strings)) return 1;
  const double workMs = millisecondsSince(clock);
  bench::writeFigures(memoryFigures(bench::processStartMs(), workMs));
  _exit(0);
}
bench::RegisterChildRole sqliteLast("sqlite-last", sqliteLastChild);

void BM_WorksheetLastBesideSqlite(benchmark::State& state) {
  const int64_t rows = state.range(0);
  if (!WorksheetBenchDb::get().use()) {
    state.SkipWithError("the benchmark database could not be built");
    return;
  }
  setenv(kLastRows, std::to_string(rows).c_str(), 1);
  std::map<std::string, std::vector<double>> figures;
  int rep = 0;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      const char* role = (rep + k) % 2 == 0 ? "worksheet-last" : "sqlite-last";
      std::string error;
      const auto got = bench::runChild(role, WorksheetBenchDb::get().home(), error);
      if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
      }
      const std::string side = (rep + k) % 2 == 0 ? "worksheet_" : "sqlite_";
      for (const auto& [key, value] : got) figures[side + key].push_back(value);
    }
    ++rep;
  }
  for (const auto& [key, values] : figures) state.counters[key] = bench::median(values);
  const auto ratio = [&](const std::string& key) {
    const double base = bench::median(figures["sqlite_" + key]);
    state.counters["x_" + key] = base > 0 ? bench::median(figures["worksheet_" + key]) / base : 0;
  };
  ratio("ms");
  ratio("peak_rss_MB");
  ratio("heap_MB");
}
BENCHMARK(BM_WorksheetLastBesideSqlite)
    ->ArgName("rows")
    ->Arg(bench::size(1000000, 5000))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(5));

}  // namespace

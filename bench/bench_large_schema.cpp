// A large schema as a user meets it, each time in a fresh process: the
// logon, the start-up to the main window with its TABLE folder of 50,000
// tables (and, to compare, of 200) open, the first expansion of that
// folder, and a new worksheet (its own session) running its first
// statement. A second process of this program does the work and writes its
// figures to a file; this one starts it, waits and reports them. The
// start-up is timed from before the process is started, so loading the
// program and starting Qt count as a user waits for them. The first
// expansion's floor, SQLite alone reading the same names in a fresh process
// of its own (its schema read first, as the tool's logon reads it), is
// `first_expansion_sqlite_ms`, and that process's whole time from its start
// `sqlite_process_ms`; the two processes alternate. The logon and
// the first expansion also report the process's page faults meanwhile (every
// thread's: the warm-up reading the next connection's schema among them).

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QApplication>
#include <QElapsedTimer>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/startup.h"
#include "bench_support.h"
#include "core/globals.h"
#include "core/logon.h"
#include "mainwin/frm_oracle.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/message_box.h"
#include "platform/ui/rich_text.h"
#include "server/api.h"
#include "server/engine/instance.h"
#include "worksheets/frm_sql_window.h"

namespace {

using namespace tarvik;
using mainwin::KeyClass;
using mainwin::Node;

int64_t tables() { return bench::size(50000, 20); }

// The child's table count: the parent's argument, else the large schema's
// (a child run by hand on a kept 50,000-table database).
int64_t childTables() {
  const char* n = getenv("TARVIK_BENCH_TABLES");
  return n ? std::stoll(n) : tables();
}

double millisecondsSince(const QElapsedTimer& clock) { return static_cast<double>(clock.nsecsElapsed()) / 1e6; }

// SQLite alone on the database file: its schema read, then BENCH's table
// names read in order; the milliseconds of the read, or -1 when it missed
// some of the `count` tables.
double sqliteReadsTheFolder(const std::filesystem::path& file, int64_t count) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return -1;
  }
  server::configureConnection(db);
  sqlite3_exec(db, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
  QElapsedTimer clock;
  clock.start();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT o.\"OBJ#\", o.NAME FROM \"SYS.OBJ$\" o JOIN \"SYS.USER$\" u ON u.\"USER#\" = o.\"OWNER#\" "
                     "WHERE u.NAME = 'BENCH' AND o.TYPE = 'TABLE' AND o.SUBNAME IS NULL ORDER BY o.NAME",
                     -1, &st, nullptr);
  std::vector<std::pair<int64_t, std::string>> names;
  while (sqlite3_step(st) == SQLITE_ROW)
    names.emplace_back(sqlite3_column_int64(st, 0), reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
  sqlite3_finalize(st);
  const double ms = millisecondsSince(clock);
  sqlite3_close(db);
  return static_cast<int64_t>(names.size()) == count ? ms : -1;
}

// SQLite's child: the folder's names read in a fresh process.
int sqliteReadsTheFolderChild() {
  const std::filesystem::path home = getenv("TARVIK_BENCH_HOME");
  const std::string service = getenv("TARVIK_BENCH_SERVICE");
  std::string lower = QString::fromStdString(service).toLower().toStdString();
  const double ms = sqliteReadsTheFolder(home / "oradata" / service / (lower + ".dbf"), childTables());
  if (ms < 0) return 7;
  bench::writeFigures({{"first_expansion_sqlite_ms", ms}, {"sqlite_process_ms", bench::processStartMs()}});
  return 0;
}
bench::RegisterChildRole sqliteFolder("sqlite-reads-the-folder", sqliteReadsTheFolderChild);

// The tool's child. Exit status 0 only when each step did what it should.
int firstUseOfALargeSchema() {
  app::GrowHeapInHugePages();  // as the program's start does
  const std::filesystem::path home = getenv("TARVIK_BENCH_HOME");
  const QString service = QString::fromUtf8(getenv("TARVIK_BENCH_SERVICE"));
  int argc = 1;
  char name[] = "tarvik_bench";
  char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  server::setOracleHome(home.string());
  ui::MsgBoxRecorder boxes;
  std::map<std::string, double> figures;
  const int64_t count = childTables();
  {
    mainwin::frmOracle::logonDialog() = [&](QWidget*) {
      core::ProgramFolder = QString::fromStdString(home.parent_path().string() + "/");
      QElapsedTimer clock;
      const double faults = bench::pageFaults();
      clock.start();
      core::LogOn("BENCH", "BENCH", service, core::MainConnection);
      figures["logon_ms"] = millisecondsSince(clock);
      figures["logon_page_faults"] = bench::pageFaults() - faults;
    };
    auto window = std::make_unique<mainwin::frmOracle>();
    if (!window->Form_Load()) return 1;
    window->show();
    QCoreApplication::processEvents();
    window->Form_Activate();
    Node* user = window->tvwObject()->Find(KeyClass::UserLevel, core::MainDatabaseName + "\\BENCH");
    if (!user) return 2;
    user->setExpanded(true);
    Node* folder = window->tvwObject()->Find(KeyClass::Folder, core::MainDatabaseName + "\\BENCH\\TABLE");
    if (!folder) return 3;
    QElapsedTimer clock;
    const double faults = bench::pageFaults();
    clock.start();
    folder->setExpanded(true);
    QCoreApplication::processEvents();
    window->tvwObject()->viewport()->repaint();
    figures["first_expansion_ms"] = millisecondsSince(clock);
    figures["first_expansion_page_faults"] = bench::pageFaults() - faults;
    figures["startup_to_open_folder_ms"] = bench::processStartMs();
    if (folder->childCount() != count) return 4;

    clock.restart();
    auto worksheet = std::make_unique<worksheets::frmSQLWindow>();
    worksheet->txtSQL()->setText(QStringLiteral("SELECT 1 FROM DUAL"));
    worksheet->subToolbar(QStringLiteral("execute"));
    figures["new_worksheet_ms"] = millisecondsSince(clock);
    if (worksheet->fg()->rows() != 2) return 5;
    worksheet.reset();
    window.reset();
    core::Disconnect();
  }
  if (boxes.count() != 0) return 6;
  bench::writeFigures(figures);
  return 0;
}
bench::RegisterChildRole firstUse("first-use-of-a-large-schema", firstUseOfALargeSchema);

void BM_LargeSchemaInAFreshProcess(benchmark::State& state) {
  bench::BenchHome home("LARGE", bench::schemaScript(state.range(0), false));
  // The server builds the database at its first logon: before the runs.
  try {
    home.logon("BENCH", "BENCH");
  } catch (const server::OraError& e) {
    state.SkipWithError(e.what());
    return;
  }
  std::map<std::string, std::vector<double>> figures;
  setenv("TARVIK_BENCH_TABLES", std::to_string(state.range(0)).c_str(), 1);
  int rep = 0;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      std::string error;
      const auto got = bench::runChild((rep + k) % 2 == 0 ? "first-use-of-a-large-schema" : "sqlite-reads-the-folder",
                                       home, error);
      if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
      }
      for (const auto& [key, value] : got) figures[key].push_back(value);
    }
    ++rep;
  }
  for (const auto& [key, values] : figures) state.counters[key] = bench::median(values);
}
// Fixed iterations: the function builds its database once per size.
BENCHMARK(BM_LargeSchemaInAFreshProcess)
    ->ArgName("tables")
    ->Arg(bench::size(200, 10))
    ->Arg(tables())
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(3));

}  // namespace

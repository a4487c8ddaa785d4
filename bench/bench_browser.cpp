// The object browser: expanding the TABLE folder of a schema of 1,000 to
// 50,000 tables again, from the click to the painted tree (the table
// statement on the server, the tree's delayed layout and its paint
// included). The first expansion in a fresh process is measured by
// bench_large_schema.cpp.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

#include "bench_support.h"
#include "core/globals.h"
#include "core/logon.h"
#include "mainwin/frm_oracle.h"
#include "platform/ui/message_box.h"

namespace {

using namespace tarvik;
using mainwin::BrowserTree;
using mainwin::KeyClass;
using mainwin::Node;

// A database whose user BENCH owns `tables` tables, built by the server
// from its creation script at first logon.
struct BrowserBench {
  bench::BenchHome home;
  std::unique_ptr<mainwin::frmOracle> window;
  Node* folder = nullptr;

  explicit BrowserBench(int64_t tables) : home("BENCH", bench::schemaScript(tables, false)) {
    const QString folderPath = QString::fromStdString(home.programFolder());
    mainwin::frmOracle::logonDialog() = [folderPath](QWidget*) {
      core::ProgramFolder = folderPath;
      core::LogOn("BENCH", "BENCH", "BENCH", core::MainConnection);
    };
    window = std::make_unique<mainwin::frmOracle>();
    if (!window->Form_Load()) return;
    window->show();
    // The window is exposed, so painted, only once its events have run.
    QCoreApplication::processEvents();
    window->Form_Activate();
    Node* user = window->tvwObject()->Find(KeyClass::UserLevel, core::MainDatabaseName + "\\BENCH");
    if (!user) return;
    user->setExpanded(true);
    folder = window->tvwObject()->Find(KeyClass::Folder, core::MainDatabaseName + "\\BENCH\\TABLE");
  }

  ~BrowserBench() {
    window.reset();
    core::Disconnect();
    mainwin::frmOracle::logonDialog() = nullptr;
  }
};

void BM_ExpandAndPaintTableFolder(benchmark::State& state) {
  ui::MsgBoxRecorder boxes;  // a failure must not wait for a click
  // Built here, not as a static, so the window goes before the application.
  BrowserBench bench(state.range(0));
  if (!bench.folder) {
    state.SkipWithError("the benchmark database could not be built");
    return;
  }
  BrowserTree* tree = bench.window->tvwObject();
  for (auto _ : state) {
    state.PauseTiming();
    bench.folder->setExpanded(false);
    bench.window->RemoveChildNodes(bench.folder);
    tree->AddPlaceholder(bench.folder, "Object");
    QCoreApplication::processEvents();
    tree->viewport()->repaint();
    state.ResumeTiming();
    bench.folder->setExpanded(true);
    QCoreApplication::processEvents();
    tree->viewport()->repaint();
    benchmark::DoNotOptimize(bench.folder->childCount());
  }
  if (bench.folder->childCount() != state.range(0)) state.SkipWithError("the folder did not fill");
}
// Fixed iterations: the function runs once, building its database once.
BENCHMARK(BM_ExpandAndPaintTableFolder)
    ->ArgName("tables")
    ->Arg(tarvik::bench::size(1000, 10))
    ->Arg(tarvik::bench::size(10000, 20))
    ->Arg(tarvik::bench::size(50000))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(tarvik::bench::iterations(5));

}  // namespace

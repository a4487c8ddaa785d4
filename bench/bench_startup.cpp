// Start-up: the main window from its load (the logon included, answered
// without the dialog) to its first show with the browser filled.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "app/startup.h"
#include "bench_support.h"
#include "core/globals.h"
#include "core/logon.h"
#include "mainwin/frm_oracle.h"
#include "platform/ui/message_box.h"

namespace {

using namespace tarvik;

void BM_StartupToFilledBrowser(benchmark::State& state) {
  ui::MsgBoxRecorder boxes;  // a failure must not wait for a click
  bench::BenchHome home("STARTUP", bench::schemaScript(bench::size(200, 20), true));
  QTemporaryDir folder;
  const QString programFolder = folder.path() + '/';
  auto saved = mainwin::frmOracle::logonDialog();
  auto logOn = [&] {
    home.use();
    core::ProgramFolder = programFolder;
    return core::LogOn("BENCH", "BENCH", "STARTUP", core::MainConnection);
  };
  // The server builds the database at its first logon: not part of a start.
  if (!logOn()) {
    state.SkipWithError("the benchmark database could not be built");
    return;
  }
  core::Disconnect();
  mainwin::frmOracle::logonDialog() = [&](QWidget*) { logOn(); };
  for (auto _ : state) {
    std::unique_ptr<QWidget> window(app::createStartupWindow());
    if (!window) {
      state.SkipWithError("nobody logged on");
      break;
    }
    window->show();
    QApplication::processEvents();
    state.PauseTiming();
    window.reset();
    core::Disconnect();
    state.ResumeTiming();
  }
  mainwin::frmOracle::logonDialog() = saved;
  if (boxes.count() != 0) state.SkipWithError("the start-up showed a message");
}
BENCHMARK(BM_StartupToFilledBrowser)->Unit(benchmark::kMillisecond);

}  // namespace

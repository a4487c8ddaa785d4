// The object browser: expanding a type folder of 10,000 tables, from the
// click to a filled tree (the table statement on the server included).

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <memory>

#include "core/globals.h"
#include "core/logon.h"
#include "mainwin/frm_oracle.h"
#include "platform/ui/message_box.h"

namespace {

using namespace tarvik;
using mainwin::BrowserTree;
using mainwin::KeyClass;
using mainwin::Node;

// A database whose user BENCH owns 10,000 tables, built by the server from
// its creation script at first logon.
struct BrowserBench {
  QTemporaryDir dir;
  std::unique_ptr<mainwin::frmOracle> window;
  Node* folder = nullptr;

  BrowserBench() {
    const QString home = dir.filePath("oracle_home");
    QDir().mkpath(home + "/network/admin");
    QDir().mkpath(dir.filePath("scripts"));
    QFile tns(home + "/network/admin/tnsnames.ora");
    tns.open(QIODevice::WriteOnly);
    tns.write("BENCH = (DESCRIPTION = (CONNECT_DATA = (SERVICE_NAME = BENCH)))\n");
    tns.close();
    QFile script(dir.filePath("scripts/bench.sql"));
    script.open(QIODevice::WriteOnly);
    QTextStream out(&script);
    out << "CREATE USER BENCH IDENTIFIED BY BENCH;\n"
        << "GRANT CREATE SESSION, CREATE TABLE TO BENCH;\n"
        << "CONNECT BENCH/BENCH\n";
    for (int i = 1; i <= 10000; ++i) out << QString("CREATE TABLE T%1 (ID NUMBER);\n").arg(i, 5, 10, QChar('0'));
    out.flush();
    script.close();
    qputenv("ORACLE_HOME", home.toLocal8Bit());

    const QString folderPath = dir.path() + '/';
    mainwin::frmOracle::logonDialog() = [folderPath](QWidget*) {
      core::ProgramFolder = folderPath;
      core::LogOn("BENCH", "BENCH", "BENCH", core::MainConnection);
    };
    window = std::make_unique<mainwin::frmOracle>();
    if (!window->Form_Load()) return;
    window->show();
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

void BM_ExpandTableFolderOf10000(benchmark::State& state) {
  ui::MsgBoxRecorder boxes;  // a failure must not wait for a click
  // Built here, not as a static, so the window goes before the application.
  BrowserBench bench;
  if (!bench.folder) {
    state.SkipWithError("the benchmark database could not be built");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    bench.folder->setExpanded(false);
    bench.window->RemoveChildNodes(bench.folder);
    bench.window->tvwObject()->AddPlaceholder(bench.folder, "Object");
    state.ResumeTiming();
    bench.folder->setExpanded(true);
    benchmark::DoNotOptimize(bench.folder->childCount());
  }
  if (bench.folder->childCount() != 10000) state.SkipWithError("the folder did not fill");
}
// Fixed iterations: the function runs once, building its database once.
BENCHMARK(BM_ExpandTableFolderOf10000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

// Shared main of the benchmarks: widgets are built offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "bench_support.h"

int main(int argc, char** argv) {
  if (const char* role = getenv("TARVIK_BENCH_CHILD")) {
    auto it = tarvik::bench::childRoles().find(role);
    return it == tarvik::bench::childRoles().end() ? 2 : it->second();
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::benchmark::Initialize(&argc, argv);
  if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ::benchmark::RunSpecifiedBenchmarks();
  for (auto it = tarvik::bench::atEnd().rbegin(); it != tarvik::bench::atEnd().rend(); ++it) (*it)();
  ::benchmark::Shutdown();
  return 0;
}

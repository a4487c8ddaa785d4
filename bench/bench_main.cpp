// Shared main of the benchmarks: widgets are built offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "bench_support.h"
#include "core/globals.h"

namespace {

// Counts the runs that ended in SkipWithError, so a broken benchmark fails
// the smoke run instead of printing a line nobody reads.
class CountingReporter : public ::benchmark::ConsoleReporter {
 public:
  CountingReporter() : ConsoleReporter(OO_Tabular) {}
  int errors = 0;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.error_occurred) ++errors;
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (const char* role = getenv("TARVIK_BENCH_CHILD")) {
    auto it = tarvik::bench::childRoles().find(role);
    return it == tarvik::bench::childRoles().end() ? 2 : it->second();
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::benchmark::Initialize(&argc, argv);
  if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CountingReporter reporter;
  ::benchmark::RunSpecifiedBenchmarks(&reporter);
  for (auto it = tarvik::bench::atEnd().rbegin(); it != tarvik::bench::atEnd().rend(); ++it) (*it)();
  // the tool's main connection, logged on by the benchmarks of its windows, logs off while the server is alive
  tarvik::core::MainConnection.reset();
  ::benchmark::Shutdown();
  if (reporter.errors) fprintf(stderr, "%d benchmark(s) ended in an error\n", reporter.errors);
  return reporter.errors ? 1 : 0;
}

#include <benchmark/benchmark.h>

#include <memory>

#include "app/startup.h"

#include <QWidget>

static void BM_CreateStartupWindow(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<QWidget> w(tarvik::app::createStartupWindow());
    benchmark::DoNotOptimize(w.get());
  }
}
BENCHMARK(BM_CreateStartupWindow);

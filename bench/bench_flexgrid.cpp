// Filling and scrolling a large grid: the worksheets page 10,000 rows into
// one grid, so a fill must stay well under a tenth of a second, and growing
// a grid row by row must stay linear.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

#include "bench_support.h"
#include "platform/ui/flexgrid.h"

namespace {

using tarvik::ui::FlexGrid;
using tarvik::ui::RedrawGuard;

constexpr int kRows = 10000;
constexpr int kCols = 10;

void fill(FlexGrid& grid) {
  RedrawGuard redraw(&grid);
  grid.setRows(1);
  grid.setCols(kCols + 1);
  grid.setRows(kRows + 1);
  for (int r = 1; r <= kRows; ++r) {
    grid.setTextMatrix(r, 0, QStringLiteral(" "));
    for (int c = 1; c <= kCols; ++c) grid.setTextMatrix(r, c, QString::number(r * 100 + c));
  }
}

void BM_FlexGridFill10000x10(benchmark::State& state) {
  FlexGrid grid;
  grid.resize(800, 600);
  grid.show();
  for (auto _ : state) {
    fill(grid);
    QApplication::processEvents();
  }
}
BENCHMARK(BM_FlexGridFill10000x10)->Unit(benchmark::kMillisecond);

void BM_FlexGridFillWithRedrawOn(benchmark::State& state) {
  FlexGrid grid;
  grid.resize(800, 600);
  grid.show();
  for (auto _ : state) {
    grid.setRows(1);
    grid.setCols(kCols + 1);
    grid.setRows(kRows + 1);
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kCols; ++c) grid.setTextMatrix(r, c, QString::number(r * 100 + c));
    QApplication::processEvents();
  }
}
BENCHMARK(BM_FlexGridFillWithRedrawOn)->Unit(benchmark::kMillisecond);

// Editors add rows one by one (EditGridRow).
void BM_FlexGridAddItem2000(benchmark::State& state) {
  FlexGrid grid;
  grid.setCols(kCols + 1);
  grid.show();
  for (auto _ : state) {
    grid.setRows(1);
    for (int r = 0; r < 2000; ++r) grid.addItem(QStringLiteral(" \tname\tvalue"));
    QApplication::processEvents();
  }
}
BENCHMARK(BM_FlexGridAddItem2000)->Unit(benchmark::kMillisecond);

// One step of the scroll bar over a filled grid and the repaint of the rows
// it brings into view.
void BM_FlexGridScrollAndPaint10000Rows(benchmark::State& state) {
  FlexGrid grid;
  grid.resize(800, 600);
  grid.show();
  fill(grid);
  QApplication::processEvents();  // the layout: the scroll range follows the rows
  QScrollBar* bar = grid.verticalScrollBar();
  if (bar->maximum() < 100) {
    state.SkipWithError("the grid has nothing to scroll");
    return;
  }
  int step = 0;
  for (auto _ : state) {
    bar->setValue((++step * 37) % bar->maximum());
    grid.viewport()->repaint();
  }
}
BENCHMARK(BM_FlexGridScrollAndPaint10000Rows)->Unit(benchmark::kMicrosecond);

// The worksheets append fetched rows page by page, one row at a time, to a
// grid that already holds every earlier page.
void BM_FlexGridAppendRowByRow(benchmark::State& state) {
  const int total = static_cast<int>(state.range(0));
  FlexGrid grid;
  grid.resize(800, 600);
  grid.show();
  for (auto _ : state) {
    grid.setRows(1);
    grid.setCols(kCols + 1);
    for (int done = 0; done < total; done += 100) {
      RedrawGuard redraw(&grid);
      for (int n = 0; n < 100; ++n) {
        const int r = grid.rows();
        grid.setRows(r + 1);
        for (int c = 0; c <= kCols; ++c) grid.setTextMatrix(r, c, QString::number(r * 100 + c));
      }
    }
    QApplication::processEvents();
  }
}
BENCHMARK(BM_FlexGridAppendRowByRow)
    ->ArgName("rows")
    ->Arg(tarvik::bench::size(10000, 200))
    ->Arg(tarvik::bench::size(50000, 400))
    ->Unit(benchmark::kMillisecond);

}  // namespace

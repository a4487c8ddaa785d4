// The pivot window: a run over 100,000 rows grouped into a 50 x 50 cross
// table, from the statement to the filled grid (the server's grouping,
// one event pump and one placement per record).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_support.h"
#include "core/globals.h"
#include "core/logon.h"
#include "core/queries.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/message_box.h"
#include "platform/ui/rich_text.h"
#include "worksheets/frm_pivot_window.h"

namespace {

using namespace tarvik;

// A database whose table PIVOT_ROWS holds 100,000 rows: A and B take 50
// values each, V is the value summed.
struct PivotBench {
  bench::BenchHome home{"PIVBENCH",
                        "CREATE USER BENCH IDENTIFIED BY BENCH;\n"
                        "GRANT CREATE SESSION, CREATE TABLE, UNLIMITED TABLESPACE TO BENCH;\n"
                        "CONNECT BENCH/BENCH\n"
                        "CREATE TABLE PIVOT_ROWS (A NUMBER, B NUMBER, V NUMBER);\n"
                        "INSERT INTO PIVOT_ROWS SELECT MOD(LEVEL, 50), MOD(TRUNC(LEVEL / 50), 50), LEVEL FROM DUAL "
                        "CONNECT BY LEVEL <= " +
                            std::to_string(bench::size(100000, 2500)) + ";\n" + "COMMIT;\n"};
  std::unique_ptr<worksheets::frmPivotWindow> window;

  PivotBench() {
    core::ProgramFolder = QString::fromStdString(home.programFolder());
    if (!core::LogOn("BENCH", "BENCH", "PIVBENCH", core::MainConnection)) return;
    if (core::QueryScalar("SELECT COUNT(*) FROM PIVOT_ROWS") != QString::number(tarvik::bench::size(100000, 2500))) return;
    window = std::make_unique<worksheets::frmPivotWindow>();
    window->show();
    window->txtSQL()->setText("SELECT A, B, V FROM PIVOT_ROWS");
    window->DescribePivotQuery();
    if (window->Fields().FieldCount() != 3) {
      window.reset();
      return;
    }
    window->lblBorder_DragDrop(worksheets::PivotRowFields, 1, 10, 10);
    window->lblBorder_DragDrop(worksheets::PivotColumnFields, 2, 10, 10);
    window->lblBorder_DragDrop(worksheets::PivotDataField, 3, 10, 10);
  }

  ~PivotBench() {
    window.reset();
    core::Disconnect();
  }
};

void BM_PivotOf100000RowsInto50x50(benchmark::State& state) {
  ui::MsgBoxRecorder boxes;  // a failure must not wait for a click
  PivotBench bench;
  if (!bench.window) {
    state.SkipWithError("the benchmark database could not be built");
    return;
  }
  for (auto _ : state) bench.window->RunPivot("first");
  const ui::FlexGrid* grid = bench.window->fg();
  if (boxes.count() != 0 || grid->rows() != 51 || grid->cols() != 51)
    state.SkipWithError("the cross table is not 50 x 50");
}
BENCHMARK(BM_PivotOf100000RowsInto50x50)->Unit(benchmark::kMillisecond)->Iterations(tarvik::bench::iterations(5));

}  // namespace

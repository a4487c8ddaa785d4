// The free-space list over a schema of 20,000 tables, and the partition
// list over 200 tables of 100 partitions each, from "refresh" to the
// filled grid.

#include <benchmark/benchmark.h>

#include <QString>
#include <QTextStream>

#include <memory>
#include <string>

#include "bench_support.h"
#include "bench_tool_session.h"
#include "core/globals.h"
#include "core/logon.h"
#include "platform/ado/connection.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/message_box.h"
#include "platform/ui/toolbar.h"
#include "tools/frm_free_space.h"
#include "tools/frm_partition.h"

namespace {

using namespace tarvik;

// BENCH owns `tables` plain tables, and `partitioned` range-partitioned
// tables of `partitions` partitions each with an index on them.
std::string Script(int64_t tables, int64_t partitioned, int64_t partitions) {
  QString text;
  QTextStream out(&text);
  out << "CREATE TABLESPACE BENCH_TS DATAFILE 'bench01.dbf' SIZE 100M AUTOEXTEND ON NEXT 100M MAXSIZE UNLIMITED;\n"
      << "CREATE USER BENCH IDENTIFIED BY BENCH DEFAULT TABLESPACE BENCH_TS QUOTA UNLIMITED ON BENCH_TS;\n"
      << "GRANT CREATE SESSION, CREATE TABLE, SELECT ANY DICTIONARY TO BENCH;\n"
      << "CONNECT BENCH/BENCH\n";
  for (int64_t t = 1; t <= tables; ++t) out << QString("CREATE TABLE T%1 (ID NUMBER, NAME VARCHAR2(30));\n").arg(t);
  for (int64_t t = 1; t <= partitioned; ++t) {
    out << QString("CREATE TABLE P%1 (ID NUMBER, CREATED DATE, REGION VARCHAR2(10))\n"
                   "PARTITION BY RANGE (ID, CREATED) (\n")
               .arg(t);
    for (int64_t p = 1; p <= partitions; ++p)
      out << QString("  PARTITION P%1_%2 VALUES LESS THAN (%3, MAXVALUE)%4\n")
                 .arg(t)
                 .arg(p)
                 .arg(p * 1000)
                 .arg(p < partitions ? "," : "");
    out << ");\n";
  }
  out.flush();
  return text.toStdString();
}

void BM_FreeSpaceList(benchmark::State& state) {
  ui::MsgBoxRecorder boxes;  // a failure must not wait for a click
  const int64_t tables = state.range(0);
  bench::ToolSession bench(Script(tables, 0, 0));
  if (!bench.ready) {
    state.SkipWithError("the benchmark database could not be built");
    return;
  }
  auto window = std::make_unique<tools::frmFreeSpace>();
  for (auto _ : state) {
    window->Toolbar->click("refresh");
    benchmark::DoNotOptimize(window->fgTablespace->rows());
  }
  if (window->fgTablespace->rows() < 2 || boxes.count() != 0) state.SkipWithError("the list stayed empty");
}
BENCHMARK(BM_FreeSpaceList)
    ->ArgName("tables")
    ->Arg(tarvik::bench::size(20000, 100))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(tarvik::bench::iterations(5));

void BM_PartitionList(benchmark::State& state) {
  ui::MsgBoxRecorder boxes;
  const int64_t tables = state.range(0), partitions = state.range(1);
  bench::ToolSession bench(Script(0, tables, partitions));
  if (!bench.ready) {
    state.SkipWithError("the benchmark database could not be built");
    return;
  }
  auto window = std::make_unique<tools::frmPartition>();
  for (auto _ : state) {
    window->Toolbar->click("refresh");
    benchmark::DoNotOptimize(window->fgObject->rows());
  }
  if (window->fgObject->rows() - 1 != tables || boxes.count() != 0)
    state.SkipWithError("the list did not hold every partitioned table");
}
BENCHMARK(BM_PartitionList)
    ->ArgNames({"tables", "partitions"})
    ->Args({tarvik::bench::size(200, 5), tarvik::bench::size(100, 10)})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(tarvik::bench::iterations(5));

}  // namespace

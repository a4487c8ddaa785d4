// The schema tools: Find Source over 2,000 units of 500 lines (1,000,000
// source lines) for a text that a few lines hold, from the refresh to the
// filled grid; and recompiling a list of 500 invalid units.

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
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/toolbar.h"
#include "tools/frm_find_source.h"
#include "tools/recompile.h"

namespace {

using namespace tarvik;

// BENCH owns `units` procedures of `lines` lines each; every hundredth unit
// has one line naming NEEDLE. With `invalid`, a table T and `invalid`
// procedures reading it, left invalid by a change of T.
std::string Script(int64_t units, int64_t lines, int64_t invalid) {
  QString text;
  QTextStream out(&text);
  out << "CREATE USER BENCH IDENTIFIED BY BENCH DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS;\n"
      << "GRANT CREATE SESSION, CREATE TABLE, CREATE PROCEDURE, SELECT ANY DICTIONARY TO BENCH;\n"
      << "CONNECT BENCH/BENCH\n";
  for (int64_t u = 1; u <= units; ++u) {
    out << QString("CREATE OR REPLACE PROCEDURE P%1 IS\n  V NUMBER := 0;\nBEGIN\n").arg(u, 5, 10, QChar('0'));
    for (int64_t l = 4; l < lines; ++l)
      out << (l == 100 && u % 100 == 0 ? QString("  V := V + 1; -- NEEDLE %1\n").arg(u)
                                        : QString("  V := V + %1; -- step of the unit\n").arg(l));
    out << "END;\n/\n";
  }
  if (invalid > 0) {
    out << "CREATE TABLE T (ID NUMBER);\n";
    for (int64_t i = 1; i <= invalid; ++i)
      out << QString("CREATE OR REPLACE PROCEDURE R%1 IS\n  N NUMBER;\nBEGIN\n  SELECT COUNT(*) INTO N FROM T;\nEND;\n/\n")
                 .arg(i, 5, 10, QChar('0'));
  }
  out.flush();
  return text.toStdString();
}

void BM_FindSource(benchmark::State& state) {
  ui::MsgBoxRecorder boxes;  // a failure must not wait for a click
  const int64_t units = state.range(0);
  bench::ToolSession bench(Script(units, 500, 0));
  if (!bench.ready) {
    state.SkipWithError("the benchmark database could not be built");
    return;
  }
  auto window = std::make_unique<tools::frmFindSource>();
  window->txtData->setText("needle");
  for (auto _ : state) {
    window->Toolbar->click("refresh");
    benchmark::DoNotOptimize(window->fgObject->rows());
  }
  if (window->fgObject->rows() - 1 != units / 100 || boxes.count() != 0)
    state.SkipWithError("the search did not find every needle");
}
BENCHMARK(BM_FindSource)
    ->ArgName("units")
    ->Arg(tarvik::bench::size(2000, 100))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(tarvik::bench::iterations(5));

void BM_RecompileInvalidUnits(benchmark::State& state) {
  ui::MsgBoxRecorder boxes;
  const int64_t count = state.range(0);
  bench::ToolSession bench(Script(0, 0, count));
  if (!bench.ready) {
    state.SkipWithError("the benchmark database could not be built");
    return;
  }
  ui::ListView list;
  list.setSmallIcons(&ui::ImageList1());  // as the tool windows bind it
  for (int64_t i = 1; i <= count; ++i) {
    ui::ListItem* item = list.add(QString("K%1").arg(i), QString("BENCH.R%1").arg(i, 5, 10, QChar('0')));
    item->setTag("PROCEDURE");
  }
  int column = 0;
  for (auto _ : state) {
    state.PauseTiming();
    core::MainConnection->Execute(QString("ALTER TABLE T ADD (C%1 NUMBER)").arg(++column));
    state.ResumeTiming();
    tools::RecompileListedObjects(&list);
  }
  for (int i = 1; i <= list.count(); ++i)
    if (list.itemAt(i)->smallIcon() != "procedure") state.SkipWithError("a unit did not compile");
  if (boxes.count() != 0) state.SkipWithError("the recompile reported an error");
}
BENCHMARK(BM_RecompileInvalidUnits)
    ->ArgName("units")
    ->Arg(tarvik::bench::size(500, 20))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(tarvik::bench::iterations(3));

}  // namespace

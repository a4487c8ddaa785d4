// The program editor on a package body of 5,000 lines: opening it from the
// request to a filled window, and apply with the text unchanged (the
// reload only) and changed (compile, then the reload).

#include <benchmark/benchmark.h>

#include <QString>
#include <QTextStream>

#include <memory>
#include <string>

#include "bench_support.h"
#include "bench_tool_session.h"
#include "core/globals.h"
#include "core/logon.h"
#include "editors/program/frm_procedure.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/message_box.h"
#include "platform/ui/rich_text.h"

namespace {

using namespace tarvik;

constexpr int kProcedures = 250;  // 20 lines each

// The package and its body; the body's lines count 5,000 in the full run.
std::string Script() {
  const int procedures = int(bench::size(kProcedures, 5));
  QString text;
  QTextStream out(&text);
  out << "CREATE USER BENCH IDENTIFIED BY BENCH DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS;\n"
      << "GRANT CREATE SESSION, CREATE PROCEDURE TO BENCH;\n"
      << "CONNECT BENCH/BENCH\n"
      << "CREATE OR REPLACE PACKAGE BIG IS\n";
  for (int p = 1; p <= procedures; ++p) out << QString("  PROCEDURE P%1 (N IN NUMBER);\n").arg(p, 3, 10, QChar('0'));
  out << "END BIG;\n/\nCREATE OR REPLACE PACKAGE BODY BIG IS\n";
  for (int p = 1; p <= procedures; ++p) {
    out << QString("  PROCEDURE P%1 (N IN NUMBER) IS\n").arg(p, 3, 10, QChar('0'))
        << "    V NUMBER := 0;\n    W VARCHAR2(100);\n  BEGIN\n";
    for (int l = 0; l < 9; ++l) out << "    V := V + N * " << l << ";\n";
    out << "    IF V > 100 THEN\n      W := 'big';\n    ELSE\n      W := 'small';\n    END IF;\n"
        << "    NULL;\n  END;\n";
  }
  out << "END BIG;\n/\n";
  out.flush();
  return text.toStdString();
}

struct ProgramEditorBench : bench::ToolSession {
  ProgramEditorBench() : ToolSession(Script()) {}

  std::unique_ptr<editors::frmProcedure> Open() const {
    core::EditorRequest request;
    request.RequestDatabase = core::MainDatabaseName;
    request.RequestOwner = "BENCH";
    request.RequestType = "PACKAGE BODY";
    request.RequestName = "BIG";
    request.RequestMode = "edit";
    auto window = std::make_unique<editors::frmProcedure>(request);
    window->ActivateEditorForm();
    return window;
  }
};

bool Filled(const editors::frmProcedure& w) {
  return w.txtSource->text().count(QStringLiteral("\r\n")) + 1 == bench::size(kProcedures, 5) * 20 + 2 &&
         w.fgError->rows() == 0;
}

void BM_OpenProgramEditorOnA5000LineBody(benchmark::State& state) {
  ui::MsgBoxRecorder boxes;  // a failure must not wait for a click
  ProgramEditorBench bench;
  if (!bench.ready) {
    state.SkipWithError("the benchmark database could not be built");
    return;
  }
  bool filled = true;
  for (auto _ : state) {
    auto window = bench.Open();
    filled = filled && Filled(*window);
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
  if (!filled || boxes.count() != 0) state.SkipWithError("the window did not fill as expected");
}
BENCHMARK(BM_OpenProgramEditorOnA5000LineBody)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(10));

// Arg 0: the text unchanged (apply only reloads); 1: a changed comment
// line each time (the body is compiled, then reloaded).
void BM_ApplyA5000LineBody(benchmark::State& state) {
  ui::MsgBoxRecorder boxes;
  ProgramEditorBench bench;
  if (!bench.ready) {
    state.SkipWithError("the benchmark database could not be built");
    return;
  }
  auto window = bench.Open();
  const QString loaded = window->txtSource->text();
  const bool change = state.range(0) != 0;
  int round = 0;
  bool filled = true;
  for (auto _ : state) {
    state.PauseTiming();
    if (change) window->txtSource->setText(loaded + QStringLiteral("\r\n-- round %1").arg(++round));
    state.ResumeTiming();
    window->ApplyChanges();
    filled = filled && window->fgError->rows() == 0 && window->txtChangeCnt->text() == QLatin1String("0");
  }
  if (!filled || boxes.count() != 0) state.SkipWithError("apply did not end as expected");
}
BENCHMARK(BM_ApplyA5000LineBody)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(10));

}  // namespace

// The table editor: opening it on a table of 200 columns, 50 constraints and
// 20 indexes in a schema of 10,000 tables, from the request to a filled
// window.

#include <benchmark/benchmark.h>

#include <QString>
#include <QTextStream>

#include <string>

#include "bench_support.h"
#include "bench_tool_session.h"
#include "core/globals.h"
#include "core/logon.h"
#include "editors/table/frm_table.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/message_box.h"

namespace {

using namespace tarvik;

// The creation script of a database whose user BENCH owns 10,000 small
// tables, a referenced table and BIG: 200 columns; a primary key, 9 unique
// keys, 10 foreign keys and 30 checks; 10 more indexes.
std::string Script() {
  QString text;
  QTextStream out(&text);
  out << "CREATE USER BENCH IDENTIFIED BY BENCH DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS;\n"
      << "GRANT CREATE SESSION, CREATE TABLE TO BENCH;\n"
      << "CONNECT BENCH/BENCH\n";
  for (int64_t i = 1; i <= bench::size(10000); ++i) out << QString("CREATE TABLE T%1 (ID NUMBER);\n").arg(i, 5, 10, QChar('0'));
  out << "CREATE TABLE REFT (ID NUMBER PRIMARY KEY);\n";
  out << "CREATE TABLE BIG (\n";
  for (int c = 1; c <= 200; ++c) out << QString("  C%1 NUMBER(10),\n").arg(c, 3, 10, QChar('0'));
  out << "  CONSTRAINT BIG_PK PRIMARY KEY (C001)";
  for (int k = 1; k <= 9; ++k) out << QString(",\n  CONSTRAINT BIG_UK%1 UNIQUE (C%2)").arg(k).arg(k + 1, 3, 10, QChar('0'));
  for (int k = 1; k <= 10; ++k)
    out << QString(",\n  CONSTRAINT BIG_FK%1 FOREIGN KEY (C%2) REFERENCES REFT (ID)").arg(k).arg(k + 20, 3, 10, QChar('0'));
  for (int k = 1; k <= 30; ++k)
    out << QString(",\n  CONSTRAINT BIG_CK%1 CHECK (C%2 > 0)").arg(k).arg(k + 40, 3, 10, QChar('0'));
  out << "\n);\n";
  for (int i = 1; i <= 10; ++i)
    out << QString("CREATE INDEX BIG_IX%1 ON BIG (C%2, C%3);\n").arg(i).arg(i + 100, 3, 10, QChar('0')).arg(i + 150);
  out.flush();
  return text.toStdString();
}

void BM_OpenTableEditorOnABigTable(benchmark::State& state) {
  ui::MsgBoxRecorder boxes;  // a failure must not wait for a click
  bench::ToolSession bench(Script());
  if (!bench.ready) {
    state.SkipWithError("the benchmark database could not be built");
    return;
  }
  int columns = 0, constraints = 0, indexes = 0;
  for (auto _ : state) {
    core::EditorRequest request;
    request.RequestDatabase = core::MainDatabaseName;
    request.RequestOwner = "BENCH";
    request.RequestType = "TABLE";
    request.RequestName = "BIG";
    request.RequestMode = "edit";
    auto window = std::make_unique<editors::frmTable>(request);
    columns = window->fgCol->rows() - 1;
    constraints = window->fgCon->rows() - 1;
    indexes = window->fgIdx->rows() - 1;
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
  if (columns != 200 || constraints != 50 || indexes != 20 || boxes.count() != 0)
    state.SkipWithError("the window did not fill as expected");
}
BENCHMARK(BM_OpenTableEditorOnABigTable)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(10));

}  // namespace

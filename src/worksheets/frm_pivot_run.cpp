// The pivot window's work on the server: describing the query, and the run
// that fills the cross table record by record.

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <cmath>

#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "platform/ado/errors.h"
#include "platform/ado/recordset.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/ui_services.h"
#include "worksheets/frm_pivot_window.h"

namespace tarvik::worksheets {

namespace {

ado::Connection& mainConnection() {
  if (!core::MainConnection) throw core::RuntimeError(core::ErrObjectNotSet);
  return *core::MainConnection;
}

// The "Oracle Error" box with what the main connection holds, else the
// run-time error of the failure.
void reportDbError(const std::exception& error) {
  if (const auto* ado = dynamic_cast<const ado::AdoError*>(&error)) {
    core::ShowDbError(static_cast<int32_t>(ado->Number()));
  } else if (const auto* runtime = dynamic_cast<const core::RuntimeError*>(&error)) {
    core::ShowDbError(runtime->number());
  } else {
    core::ShowDbError(core::ErrProvider);
  }
}

QString fieldText(ado::Field& field) { return field.IsNull() ? QString() : field.Text(); }

}  // namespace

void frmPivotWindow::closeRecordset() noexcept {
  try {
    if (PivotRecordset && PivotRecordset->State() != ado::adStateClosed) PivotRecordset->Close();
  } catch (const std::exception&) {
    // a broken recordset is let go all the same
  }
  PivotRecordset.reset();
}

void frmPivotWindow::DescribePivotQuery() {
  // a new description would pull the recordset from under the run
  if (running_) return;
  breakRequested_ = false;
  setRunButtons(true, false, false);
  unloadFieldLabels();
  describedQuery_ = txtSQL_->text();
  core::SqlBuffer = QStringLiteral("SELECT * FROM (") + describedQuery_ + QStringLiteral(") WHERE ROWNUM < 1");
  try {
    closeRecordset();
    PivotRecordset = std::make_unique<ado::Recordset>();
    PivotRecordset->Open(core::SqlBuffer, mainConnection());
    if (picData_->isHidden()) {
      const int room = clientHeight() - statusHeight();
      sqlHeight_ = room / 3;
      picData_->show();
      pivotHeight_ = room - sqlHeight_;
      dockBottom();
      picData_Resize();
    }
    fg_->setRows(0);
    fg_->setCols(0);
    const int count = PivotRecordset->Fields().Count();
    for (int k = 0; k < count; ++k) {
      ado::Field& field = PivotRecordset->Fields(k);
      const int n = fields_.AddField();
      createFieldLabel(n, field.Name(), field.Type() == ado::adNumeric || field.Type() == ado::adVarNumeric);
    }
    LayoutPivotFields();
    PivotRecordset->Close();
  } catch (const std::exception& e) {
    reportDbError(e);
  }
}

// A run needs a data field to sum and a column field to spread it over.
bool frmPivotWindow::refuseRun() {
  if (fields_.CountIn(PivotDataField) == 0) {
    core::ShowNoticeBox(QStringLiteral("데이터 항목을 지정하세요!"));
    return true;
  }
  if (fields_.CountIn(PivotColumnFields) == 0) {
    core::ShowNoticeBox(QStringLiteral("컬럼 항목을 지정하세요!"));
    return true;
  }
  return false;
}

void frmPivotWindow::RunPivot(const QString& mode) {
  if (running_) return;
  const bool first = mode == QLatin1String("first");
  if (first && refuseRun()) return;
  if (!first && !(PivotRecordset && PivotRecordset->State() != ado::adStateClosed)) {
    core::ShowPlainBox(QStringLiteral("처음부터 조회하세요!"));
    return;
  }
  setRunButtons(false, false, true);
  running_ = true;
  fg_->setRedraw(false);
  QElapsedTimer clock;
  clock.start();
  QPointer<frmPivotWindow> self(this);
  try {
    if (first) {
      pivotSeconds_ = 0;
      const QStringList rows = fieldNames(PivotRowFields);
      const QStringList columns = fieldNames(PivotColumnFields);
      core::SqlBuffer = BuildPivotStatement(rows, columns, fieldNames(PivotDataField).value(0), describedQuery_);
      fill_.Start(fg_, static_cast<int>(rows.size()), static_cast<int>(columns.size()));
      closeRecordset();
      PivotRecordset = std::make_unique<ado::Recordset>();
      PivotRecordset->Open(core::SqlBuffer, mainConnection(), ado::adOpenKeyset, ado::adLockOptimistic);
    }
    readRecords();
  } catch (const std::exception& e) {
    if (self) failRun(e);
    return;
  }
  if (!self) return;
  pivotSeconds_ += clock.nsecsElapsed() / 1e9;
  endRun();
}

// One event pump per record, so "stop" and the other windows stay usable;
// a stop leaves the current record unplaced for "next".
void frmPivotWindow::readRecords() {
  QPointer<frmPivotWindow> self(this);
  const int R = fill_.RowFieldCount();
  const int C = fill_.ColumnFieldCount();
  QStringList rowValues, columnValues;
  while (!PivotRecordset->Eof()) {
    ui::PumpEvents();
    if (!self || breakRequested_) return;
    ado::Recordset& rs = *PivotRecordset;
    rowValues.clear();
    columnValues.clear();
    for (int k = 0; k < R; ++k) rowValues << fieldText(rs.Fields(k));
    for (int k = 0; k < C; ++k) columnValues << fieldText(rs.Fields(R + k));
    // a group whose data are all null has no sum: its cell stays empty
    fill_.Place(rowValues, columnValues, fieldText(rs.Fields(R + C)));
    rs.MoveNext();
  }
}

void frmPivotWindow::endRun() {
  const bool more = PivotRecordset && !PivotRecordset->Eof();
  QString status = QString::number(fill_.DataRows()) + QStringLiteral(" rows selected in ") +
                   QString::number(std::round(pivotSeconds_ * 100.0) / 100.0, 'g', 15) + QStringLiteral(" seconds");
  if (more) status += QStringLiteral(" (more...)");
  statusBar_->setPanelText(QStringLiteral("msg"), status);
  setRunButtons(true, more, false);
  breakRequested_ = false;
  running_ = false;
  fg_->setRedraw(true);
  if (closeAfterRun_) QTimer::singleShot(0, this, [this] { close(); });
}

void frmPivotWindow::failRun(const std::exception& error) {
  reportDbError(error);
  fg_->setRedraw(true);
  setRunButtons(true, false, false);
  breakRequested_ = false;
  running_ = false;
  if (closeAfterRun_) QTimer::singleShot(0, this, [this] { close(); });
}

}  // namespace tarvik::worksheets

#include "worksheets/frm_sql_window.h"

#include "core/globals.h"
#include "core/messages.h"
#include "core/pending_errors.h"
#include "core/queries.h"
#include "core/runtime_error.h"
#include "editors/framework/editor_request.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/flexgrid.h"
#include "worksheets/frm_sql_window_ms.h"
#include "worksheets/frm_sql_window_oo4o.h"
#include "worksheets/statement_text.h"

namespace tarvik::worksheets {

frmSQLWindow::frmSQLWindow(QWidget* parent) : WorksheetWindow(QStringLiteral("SQL Window"), parent) {}

frmSQLWindow::~frmSQLWindow() { shutDown(); }

QString frmSQLWindow::providerName() const { return QStringLiteral("OraOLEDB.Oracle"); }

QString frmSQLWindow::statementToRun(const QString& text) const { return StatementToRun(text); }

// ---------------------------------------------------------------- session

// Only a connection that opened is kept; a failed open is tried again from
// the start by the next execution. Once open, the session stays for the
// window's life, also when a later step fails.
void frmSQLWindow::openSession() {
  auto opened = std::make_shared<ado::Connection>();
  opened->setConnectionString(QStringLiteral("Provider=") + providerName() + QStringLiteral(";User ID=") +
                              core::CurrentUser + QStringLiteral(";Password=") + core::CurrentPassword +
                              QStringLiteral(";Data Source=") + core::CurrentDataSource +
                              QStringLiteral(";Persist Security Info=True"));
  try {
    // The credentials also go as separate arguments, as the main logon does.
    opened->Open(QString(), core::CurrentUser, core::CurrentPassword);
  } catch (const std::exception&) {
    failedOpen_ = opened;  // its pending errors are what the user is shown
    throw;
  }
  connection_ = opened;
  opened->Execute(QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD HH24:MI:SS'"));
  core::SetModuleAdo(opened.get(), QStringLiteral("Tarvik"), QStringLiteral("SQL Window"));
  opened->BeginTrans();
}

void frmSQLWindow::endTransaction(bool commit) {
  if (commit) {
    connection_->CommitTrans();
  } else {
    connection_->RollbackTrans();
  }
  connection_->BeginTrans();
}

void frmSQLWindow::setSqlTrace(bool on) {
  connection_->Execute(SqlTraceStatement(on));
}

// Uncommitted work is rolled back without a question; nothing here may
// keep the window open.
void frmSQLWindow::closeSession() noexcept {
  releaseResult();
  if (!connection_) return;
  try {
    connection_->RollbackTrans();
  } catch (const std::exception&) {
    // A broken session must not keep the window open.
  }
  try {
    connection_->Close();
  } catch (const std::exception&) {
    // As above.
  }
  connection_.reset();
}

// ---------------------------------------------------------------- result

int frmSQLWindow::openResult(const QString& sql) {
  recordset_ = std::make_unique<ado::Recordset>();
  recordset_->Open(sql, *connection_, ado::adOpenKeyset, ado::adLockBatchOptimistic);
  return recordset_->State() == ado::adStateClosed ? 0 : recordset_->Fields().Count();
}

void frmSQLWindow::releaseResult() noexcept {
  if (!recordset_) return;
  try {
    if (recordset_->State() != ado::adStateClosed) recordset_->Close();
  } catch (const std::exception&) {
    // Closing a result of a broken session: it goes anyway.
  }
  recordset_.reset();
}

// Numbers are number columns; dates, timestamps and raw values never get
// the value button; other fields get it when they may hold more than 100.
ResultColumn frmSQLWindow::resultColumn(int field) {
  ado::Field& f = recordset_->Fields(field);
  ResultColumn column;
  column.name = f.Name();
  switch (f.Type()) {
    case ado::adNumeric:
    case ado::adVarNumeric:
      column.dataType = ui::flexDTDouble;
      break;
    case ado::adDate:
    case ado::adDBTimeStamp:
    case ado::adVarBinary:
      column.dataType = ui::flexDTString;
      break;
    default:
      column.dataType = ui::flexDTString;
      column.cellButton = f.DefinedSize() > 100;
      break;
  }
  return column;
}

bool frmSQLWindow::resultAtEnd() { return !recordset_ || recordset_->Eof(); }

bool frmSQLWindow::resultUpdatable() const { return recordset_ && recordset_->Updatable(); }

int frmSQLWindow::keepRecord() {
  ado::Recordset& rs = *recordset_;
  const int key = rs.Bookmark().toInt();
  rs.MoveNext();
  return key;
}

// Fields are read by position, so two columns of one name keep their own
// values. The grid may ask after the result went: it reads empty.
QString frmSQLWindow::recordText(int key, int field) const {
  if (!recordset_ || field < 0 || field >= recordset_->Fields().Count()) return QString();
  return recordset_->Fields(field).ExactTextAt(key);
}

void frmSQLWindow::reportFailure(const std::exception& error) {
  const QString description = core::ErrorDescription(error);
  setStatus(description);
  const QStringList errors = core::TakePendingErrors(connection_ ? connection_.get() : failedOpen_.get());
  failedOpen_.reset();
  if (errors.isEmpty()) {
    core::ShowErrorBox(description);
  } else {
    for (const QString& text : errors) core::ShowErrorBox(text);
  }
  releaseResult();
}

// ---------------------------------------------------------------- posting

void frmSQLWindow::PostChanges() {
  ui::FlexGrid* grid = fg();
  grid->setRedraw(false);
  try {
    if (grid->isEditing()) grid->finishEditing(true);
    int posted = 0;
    for (int r = 1; r < grid->rows(); ++r) {
      if (rowMarked(r, core::RowStateInserted) || rowMarked(r, core::RowStateChanged) ||
          rowMarked(r, core::RowStateDeleted)) {
        grid->setRow(r);
        writeRow(r);
        ++posted;
      }
    }
    if (posted > 0) {
      // The grid keeps every marker until the whole batch went through.
      recordset_->UpdateBatch();
      ResetPostedRows();
      setButtonEnabled(QStringLiteral("commit"), true);
      setButtonEnabled(QStringLiteral("rollback"), true);
    }
    setButtonEnabled(QStringLiteral("change"), false);
    grid->setRedraw(true);
  } catch (const std::exception& e) {
    grid->setRedraw(true);
    core::ShowPlainBox(core::ErrorDescription(e));
    try {
      if (recordset_) recordset_->CancelBatch();
    } catch (const std::exception&) {
      // The box above says what went wrong.
    }
  }
}

// One marked row into the recordset. Column c holds field c - 3, whatever
// the field names.
void frmSQLWindow::writeRow(int row) {
  if (!recordset_) throw core::RuntimeError(core::ErrObjectNotSet);
  ui::FlexGrid* grid = fg();
  ado::Recordset& rs = *recordset_;
  if (rowMarked(row, core::RowStateInserted)) {
    rs.AddNew();
    for (int c = 3; c < grid->cols(); ++c) {
      grid->setCol(c);
      const QString text = grid->textMatrix(row, c);
      rs.Fields(c - 3).setValue(text.isEmpty() ? QVariant() : QVariant(text));
    }
    grid->setTextMatrix(row, 1, rs.Bookmark().toString());
  } else if (rowMarked(row, core::RowStateChanged)) {
    writeChangedRow(row);
  } else {
    rs.setBookmark(grid->textMatrix(row, 1));
    rs.Delete();
  }
}

// Only the cells whose text differs from the field's present value are
// assigned; an empty cell stores NULL.
void frmSQLWindow::writeChangedRow(int row) {
  ui::FlexGrid* grid = fg();
  ado::Recordset& rs = *recordset_;
  rs.setBookmark(grid->textMatrix(row, 1));
  for (int c = 3; c < grid->cols(); ++c) {
    grid->setCol(c);
    const QString text = grid->textMatrix(row, c);
    ado::Field& field = rs.Fields(c - 3);
    if (text == field.ExactText()) continue;
    field.setValue(text.isEmpty() ? QVariant() : QVariant(text));
  }
}

void RegisterWorksheetWindows() {
  editors::RegisterEditorWindow(QStringLiteral("frmSQLWindow"), [] { return new frmSQLWindow; });
  editors::RegisterEditorWindow(QStringLiteral("frmSQLWindowOO4O"), [] { return new frmSQLWindowOO4O; });
  // No command opens it; only its window class does.
  editors::RegisterEditorWindow(QStringLiteral("frmSQLWindowMS"), [] { return new frmSQLWindowMS; });
}

}  // namespace tarvik::worksheets

#include "worksheets/frm_sql_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "core/activation.h"
#include "core/fonts.h"
#include "core/globals.h"
#include "core/logon.h"
#include "core/mainhooks.h"
#include "core/messages.h"
#include "core/pending_errors.h"
#include "core/queries.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "editors/framework/editor_request.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/common_dialog.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/platform_error.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/twips.h"
#include "platform/ui/ui_services.h"
#include "worksheets/statement_text.h"

namespace tarvik::worksheets {

namespace {

const QString kCaption = QStringLiteral("SQL Window");

// Seconds rounded to 3 decimals in the plain number form ("0.25", "1.5").
QString secondsText(double seconds) {
  return QString::number(std::round(seconds * 1000.0) / 1000.0, 'g', 15);
}

// The save dialog keeps its settings between uses, as one dialog serves
// every worksheet.
ui::CommonDialog& scriptDialog() {
  static ui::CommonDialog dialog;
  return dialog;
}

// A number column for numeric fields; text for everything else (dates,
// raw values and strings keep the server's text form).
int columnDataType(ado::DataTypeEnum type) {
  switch (type) {
    case ado::adNumeric:
    case ado::adVarNumeric:
      return ui::flexDTDouble;
    default:
      return ui::flexDTString;
  }
}

// The worksheet whose state the main window's commands show: the one
// activated last. MDI activates the new child before the old one hears of
// its deactivation, so only the owner may switch the commands off.
QPointer<frmSQLWindow>& commandOwner() {
  static QPointer<frmSQLWindow> owner;
  return owner;
}

}  // namespace

frmSQLWindow::frmSQLWindow(QWidget* parent) : QWidget(parent) {
  setWindowTitle(kCaption);
  txtSQL_ = new ui::RichTextBox;
  txtSQL_->setObjectName(QStringLiteral("txtSQL"));
  fg_ = new ui::FlexGrid;
  fg_->setObjectName(QStringLiteral("fg"));
  split_ = new QSplitter(Qt::Vertical);
  split_->addWidget(txtSQL_);
  split_->addWidget(fg_);
  split_->setStretchFactor(0, 1);
  split_->setStretchFactor(1, 4);
  statusBar_ = new QLabel;
  statusBar_->setObjectName(QStringLiteral("StatusBar"));
  statusBar_->setFrameShape(QFrame::StyledPanel);
  statusBar_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(split_, 1);
  layout->addWidget(statusBar_);

  fg_->setRows(1);
  fg_->setCols(3);
  fg_->setFixedRows(1);
  fg_->setFixedCols(0);
  fg_->setTextMatrix(0, 0, QStringLiteral("Flag"));
  fg_->setTextMatrix(0, 1, QStringLiteral("Bookmark"));
  fg_->setTextMatrix(0, 2, QStringLiteral("No"));
  fg_->setColHidden(0, true);
  fg_->setColHidden(1, true);
  fg_->setColAlignment(2, ui::flexAlignRightCenter);
  fg_->setFixedAlignment(2, ui::flexAlignCenterCenter);
  fg_->setHidden(true);

  ui::Twips::resize(this, 7500, 6180);
  requestedScriptPath_ = core::OpenFilePath;
  core::OpenFilePath.clear();

  installEventFilter(this);
  core::WindowActivation::Steps steps;
  steps.each = [this] {
    active_ = true;
    commandOwner() = this;
    SyncMainCommandState();
  };
  steps.fonts = [this] {
    core::ApplyFontSetting(fg_, core::GridFont);
    core::ApplyFontSetting(txtSQL_, core::EditorFont);
  };
  steps.first = [this] { firstActivate(); };
  activation_ = new core::WindowActivation(this, std::move(steps));
}

frmSQLWindow::~frmSQLWindow() {
  Form_Deactivate();
  closeSession();
}

QString frmSQLWindow::statusText() const { return statusBar_->text(); }

void frmSQLWindow::setStatus(const QString& text) { statusBar_->setText(text); }

void frmSQLWindow::firstActivate() {
  if (!txtSQL_->text().isEmpty()) {
    subToolbar(QStringLiteral("execute"));
  } else if (!requestedScriptPath_.isEmpty()) {
    try {
      txtSQL_->loadFile(requestedScriptPath_);
    } catch (const std::exception& e) {
      core::ShowErrorBox(core::ErrorDescription(e));
    }
  }
}

void frmSQLWindow::Form_Deactivate() {
  if (!active_) return;
  active_ = false;
  SyncMainCommandState();
}

bool frmSQLWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == this) {
    switch (e->type()) {
      case QEvent::WindowDeactivate:
        if (!qobject_cast<QMdiSubWindow*>(parentWidget())) Form_Deactivate();
        break;
      case QEvent::Show:
      case QEvent::ParentChange:
        watchFrame();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, e);
}

// An MDI child is deactivated when its frame loses the active state.
void frmSQLWindow::watchFrame() {
  auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
  if (!frame || frame == frame_) return;
  if (frame_) disconnect(frame_, nullptr, this, nullptr);
  frame_ = frame;
  connect(frame, &QMdiSubWindow::windowStateChanged, this,
          [this](Qt::WindowStates oldState, Qt::WindowStates newState) {
            if ((oldState & Qt::WindowActive) && !(newState & Qt::WindowActive)) Form_Deactivate();
          });
}

// Execute, break, commit, rollback and SQL trace of the main window follow
// the active worksheet; a worksheet that is not active leaves them alone,
// and one that loses the activation switches them off.
void frmSQLWindow::SyncMainCommandState() {
  if (commandOwner() != this) return;
  if (!active_) commandOwner() = nullptr;
  const auto& hooks = core::mainWindowHooks();
  const bool idle = active_ && !executing_;
  const bool running = active_ && executing_;
  const bool session = active_ && connection_ != nullptr;
  auto button = [&hooks](const QString& key, bool on) {
    if (hooks.EnableToolbarButton) hooks.EnableToolbarButton(key, on);
  };
  auto item = [&hooks](int index, bool on) {
    if (hooks.EnableSessionItem) hooks.EnableSessionItem(index, on);
  };
  button(QStringLiteral("execute"), idle);
  item(11, idle);
  button(QStringLiteral("break"), running);
  item(12, running);
  button(QStringLiteral("commit"), session);
  item(13, session);
  button(QStringLiteral("rollback"), session);
  item(14, session);
  item(15, active_);
}

void frmSQLWindow::subToolbar(const QString& key) {
  const QString k = key.toLower();
  if (k == QLatin1String("execute")) {
    ExecuteStatement();
  } else if (k == QLatin1String("break")) {
    breakRequested_ = true;
  } else if (k == QLatin1String("commit")) {
    commitOrRollback(true);
  } else if (k == QLatin1String("rollback")) {
    commitOrRollback(false);
  } else if (k == QLatin1String("trace")) {
    toggleTrace();
  } else if (k == QLatin1String("save")) {
    SaveScriptFile();
  } else if (k == QLatin1String("paste")) {
    pasteClipboard();
  }
}

void frmSQLWindow::openSession(std::shared_ptr<ado::Connection>& opened) {
  // Only a connection that opened is kept; a failed open is tried again
  // from the start by the next execution.
  opened = std::make_shared<ado::Connection>();
  opened->setConnectionString(core::MainConnectionString(core::CurrentUser, core::CurrentPassword,
                                                         core::CurrentDataSource));
  // The credentials also go as separate arguments, as the main logon does.
  opened->Open(QString(), core::CurrentUser, core::CurrentPassword);
  connection_ = opened;
  opened->Execute(QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD HH24:MI:SS'"));
  core::SetModuleAdo(opened.get(), QStringLiteral("Tarvik"), QStringLiteral("SQL Window"));
  opened->BeginTrans();
}

void frmSQLWindow::reportFailure(const std::exception& error, ado::Connection* connection) {
  const QString description = core::ErrorDescription(error);
  setStatus(description);
  const QStringList pending = core::TakePendingErrors(connection);
  if (pending.isEmpty()) {
    core::ShowErrorBox(description);
  } else {
    for (const QString& text : pending) core::ShowErrorBox(text);
  }
}

void frmSQLWindow::showResultGrid(bool on) { fg_->setVisible(on); }

void frmSQLWindow::ExecuteStatement() {
  // A second execute while a page is being fetched would reopen the
  // recordset under the running fetch.
  if (executing_) return;
  QPointer<frmSQLWindow> self(this);
  QElapsedTimer clock;
  clock.start();
  ui::HourglassGuard wait;
  executing_ = true;
  breakRequested_ = false;
  SyncMainCommandState();

  std::shared_ptr<ado::Connection> connection = connection_;
  try {
    if (!connection) {
      openSession(connection);
    } else if (recordset_) {
      if (recordset_->State() != ado::adStateClosed) recordset_->Close();
      recordset_.reset();
    }
    fetchSeconds_ = 0;
    const QString selected = txtSQL_->selText();
    const QString text = selected.isEmpty() ? txtSQL_->text() : selected;
    if (text.isEmpty()) {
      core::ShowNoticeBox(QStringLiteral("Execute SQL is not!"));
    } else {
      recordset_ = std::make_unique<ado::Recordset>();
      recordset_->Open(StatementToRun(text), *connection, ado::adOpenKeyset, ado::adLockBatchOptimistic);
      ado::Recordset& rs = *recordset_;
      const int fieldCount = rs.State() == ado::adStateClosed ? 0 : rs.Fields().Count();
      if (fieldCount == 0) {
        showResultGrid(false);
        fetchSeconds_ += clock.elapsed() / 1000.0;
        setStatus(QStringLiteral("Execute ") + secondsText(fetchSeconds_) + QStringLiteral(" seconds"));
      } else {
        showResultGrid(true);
        {
          ui::RedrawGuard guard(fg_);
          fg_->setCols(3);
          fg_->setRows(1);
          fg_->setCols(3 + fieldCount);
          for (int k = 0; k < fieldCount; ++k) {
            ado::Field& field = rs.Fields(k);
            fg_->setTextMatrix(0, 3 + k, core::ToProperCase(field.Name()));
            fg_->setColDataType(3 + k, columnDataType(field.Type()));
          }
        }
        // One page; events run after it so that "break" and the other
        // commands reach the window while it fetches.
        const int page = core::FetchPageSize > 0 ? core::FetchPageSize : 1;
        {
          ui::RedrawGuard guard(fg_);
          for (int n = 0; n < page && !rs.Eof(); ++n) {
            const int row = fg_->rows();
            fg_->setRows(row + 1);
            fg_->setTextMatrix(row, 0, core::RowStateUnchanged);
            fg_->setTextMatrix(row, 1, rs.Bookmark().toString());
            fg_->setTextMatrix(row, 2, QString::number(row));
            // By position, so two columns of one name keep their own values.
            for (int k = 0; k < fieldCount; ++k) fg_->setTextMatrix(row, 3 + k, rs.Fields(k).Text());
            rs.MoveNext();
          }
        }
        setStatus(QStringLiteral("Executing... (") + QString::number(fg_->rows() - 1) + QChar(')'));
        QCoreApplication::processEvents();
        if (!self) return;
        if (fg_->rows() < 200) fg_->autoSize(0, fg_->cols() - 1);
        fetchSeconds_ += clock.elapsed() / 1000.0;
        QString status = QString::number(fg_->rows() - 1) + QStringLiteral(" rows selected in ") +
                         secondsText(fetchSeconds_) + QStringLiteral(" seconds");
        if (recordset_ && !recordset_->Eof()) status += QStringLiteral(" (more...)");
        setStatus(status);
      }
    }
  } catch (const std::exception& e) {
    reportFailure(e, connection.get());
    if (recordset_) {
      try {
        if (recordset_->State() != ado::adStateClosed) recordset_->Close();
      } catch (const std::exception&) {
        // The failure above is what the user is told.
      }
      recordset_.reset();
    }
    showResultGrid(false);
  }
  executing_ = false;
  breakRequested_ = false;
  SyncMainCommandState();
  if (closeAfterRun_) QTimer::singleShot(0, this, [this] { close(); });
}

// Commit or rollback of the window's transaction, and the next one begun
// at once. Without a session there is nothing to end.
void frmSQLWindow::commitOrRollback(bool commit) {
  if (!connection_) return;
  try {
    if (commit) {
      connection_->CommitTrans();
    } else {
      connection_->RollbackTrans();
    }
    connection_->BeginTrans();
  } catch (const std::exception& e) {
    // The main window's relay drops what a command raises, so the window
    // tells the user itself.
    reportFailure(e, connection_.get());
  }
}

void frmSQLWindow::toggleTrace() {
  std::shared_ptr<ado::Connection> connection = connection_;
  try {
    if (!connection) openSession(connection);
    const bool on = !traceOn_;
    connection->Execute(on ? QStringLiteral("ALTER SESSION SET SQL_TRACE = TRUE")
                           : QStringLiteral("ALTER SESSION SET SQL_TRACE = FALSE"));
    traceOn_ = on;
  } catch (const std::exception& e) {
    reportFailure(e, connection.get());
  }
  SyncMainCommandState();
}

void frmSQLWindow::SaveScriptFile() {
  ui::CommonDialog& dialog = scriptDialog();
  dialog.fileName.clear();
  dialog.defaultExt = QStringLiteral(".sql");
  dialog.filter = QStringLiteral("SQL Script File (*.sql)|*.sql|All Files (*.*)|*.*");
  if (!dialog.showSave(this) || dialog.fileName.isEmpty()) return;
  try {
    txtSQL_->saveFile(dialog.fileName);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
  dialog.defaultExt.clear();
  dialog.filter.clear();
  dialog.fileName.clear();
}

// The text pane takes the focus and gets Ctrl+V, as a typed paste.
void frmSQLWindow::pasteClipboard() {
  txtSQL_->setFocus();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16)));
  QApplication::sendEvent(txtSQL_, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16)));
  QApplication::sendEvent(txtSQL_, &release);
}

void frmSQLWindow::closeEvent(QCloseEvent* e) {
  if (executing_) {
    // The fetch holds the recordset: stop it and close when it returns.
    breakRequested_ = true;
    closeAfterRun_ = true;
    e->ignore();
    return;
  }
  closeSession();
  Form_Deactivate();
  e->accept();
}

// Uncommitted work is rolled back without a question; nothing here may
// keep the window open.
void frmSQLWindow::closeSession() {
  try {
    if (recordset_ && recordset_->State() != ado::adStateClosed) recordset_->Close();
  } catch (const std::exception&) {
    // A broken session must not keep the window open.
  }
  recordset_.reset();
  if (!connection_) return;
  try {
    connection_->RollbackTrans();
  } catch (const std::exception&) {
    // As above.
  }
  try {
    connection_->Close();
  } catch (const std::exception&) {
    // As above.
  }
  connection_.reset();
}

void RegisterWorksheetWindows() {
  editors::RegisterEditorWindow(QStringLiteral("frmSQLWindow"), [] { return new frmSQLWindow; });
}

}  // namespace tarvik::worksheets

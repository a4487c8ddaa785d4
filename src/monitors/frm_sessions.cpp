#include "monitors/frm_sessions.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include <optional>

#include "core/fillers.h"
#include "core/fonts.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/picklists.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "monitors/monitor_sql.h"
#include "platform/ado/command.h"
#include "platform/ado/recordset.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"

namespace tarvik::monitors {

namespace {

const char* const kItems[] = {"Status", "Username", "Osuser", "Machine", "Program", "Module", "Action"};

}  // namespace

frmSessions::frmSessions(QWidget* parent)
    : SessionPanesWindow(QStringLiteral("Session"), QStringLiteral("Session"), true,
                         {{"", 0, ""},
                          {"refresh", ui::tbrDefault, "Refresh"},
                          {"auto", ui::tbrCheck, "Auto refresh"},
                          {"", 0, ""},
                          {"kill", ui::tbrDefault, "Kill session"},
                          {"traceon", ui::tbrDefault, "Trace on"},
                          {"traceoff", ui::tbrDefault, "Trace off"},
                          {"", 0, ""},
                          {"background", ui::tbrCheck, "Include background session"},
                          {"servercursor", ui::tbrCheck, "Include server cursor"},
                          {"sql", ui::tbrCheck, "Show SQL"},
                          {"", 0, ""},
                          {"close", ui::tbrDefault, "Close"}},
                         parent) {
  toolbar_->setButtonVisible(QStringLiteral("kill"),
                             core::HasSessionPrivilege(QStringLiteral("ALTER SYSTEM"), false));
  cboItemBox_ = new QComboBox(this);
  cboItemBox_->setObjectName(QStringLiteral("cboItem"));
  cboItemBox_->setEditable(false);
  cboDataBox_ = new QComboBox(this);
  cboDataBox_->setObjectName(QStringLiteral("cboData"));
  cboDataBox_->setEditable(false);
  ui::Twips::resize(cboItemBox_, 1500, ui::Twips::toTwips(cboItemBox_->sizeHint().height()));
  for (const char* item : kItems) cboItemBox_->addItem(QString::fromUtf8(item));
  cboItemBox_->setCurrentIndex(-1);
  cboItem_ = cboItemBox_;
  cboData_ = cboDataBox_;
  connect(cboItemBox_, &QComboBox::activated, this, [this](int) { cboItem_Click(); });
  connect(cboDataBox_, &QComboBox::activated, this, [this](int) { cboData_Click(); });

  timer_ = new QTimer(this);
  timer_->setInterval(5000);
  connect(timer_, &QTimer::timeout, this, &frmSessions::RefreshSessions);

  connect(fgSession_, &ui::FlexGrid::AfterRowColChange, this,
          [this](int oldRow, int, int newRow, int) { sessionRowChange(oldRow, newRow); });
  connect(fgSession_, &ui::FlexGrid::BeforeMoveColumn, this,
          [this](int col, int* position) { guardSessionMove(col, position); });
}

frmSessions::~frmSessions() = default;

void frmSessions::ApplyFonts() {
  SessionPanesWindow::ApplyFonts();
  core::ApplyFontSetting(txtSQL_, core::EditorFont);
}

void frmSessions::ShowMoveMessage(const QString& text, bool) { core::ShowNoticeBox(text); }

void frmSessions::ButtonClick(const QString& key) {
  if (key == QLatin1String("refresh") || key == QLatin1String("background")) {
    RefreshSessions();
  } else if (key == QLatin1String("auto")) {
    if (toolbar_->buttonValue(key) == 1) timer_->start();
    else timer_->stop();
  } else if (key == QLatin1String("kill")) {
    KillSession();
  } else if (key == QLatin1String("traceon") || key == QLatin1String("traceoff")) {
    TraceSession(key == QLatin1String("traceon"));
  } else if (key == QLatin1String("servercursor")) {
    LoadSessionCursors(fgSession_->row());
  } else if (key == QLatin1String("sql")) {
    LayoutSessionPanes();
    if (toolbar_->buttonValue(key) == 1) LoadBindCapture(fgCursor_->row());
  } else if (key == QLatin1String("close")) {
    close();
  }
}

void frmSessions::RefreshSessions() {
  if (refreshBusy_) return;
  refreshBusy_ = true;
  const QString sql = QStringLiteral("sql");
  if (core::OracleVersion >= 10 && !toolbar_->buttonVisible(sql)) {
    toolbar_->setButtonVisible(sql, true);
  } else if (core::OracleVersion < 10 && toolbar_->buttonVisible(sql)) {
    toolbar_->setButtonValue(sql, 0);
    toolbar_->setButtonVisible(sql, false);
  }
  ado::Recordset rs;
  try {
    const QString key = fgSession_->rows() > 1 && fgSession_->row() > 0 ? fgSession_->textMatrix(fgSession_->row(), 1)
                                                                        : QString();
    core::SqlBuffer = kSessionQuery;
    ado::Command command;
    command.setActiveConnection(core::ConnectionOrMain());
    command.setCommandType(ado::adCmdText);
    auto integer = [&](const char* name, int value) {
      command.Parameters().Append(
          command.CreateParameter(QString::fromLatin1(name), ado::adInteger, ado::adParamInput, 0, value));
    };
    integer("P_BACKGROUND", toolbar_->buttonValue(QStringLiteral("background")) == 1 ? 1 : 0);
    for (const char* item : kItems) {
      const QString name = QStringLiteral("P_") + QString::fromLatin1(item).toUpper();
      const bool active = cboItemBox_->currentText() == QLatin1String(item) && !cboDataBox_->currentText().isEmpty();
      command.Parameters().Append(command.CreateParameter(name, ado::adVarChar, ado::adParamInput, 255,
                                                          active ? cboDataBox_->currentText() : QString()));
      integer((name + QStringLiteral("_ALL")).toLatin1().constData(), active ? 0 : 1);
    }
    command.setCommandText(core::SqlBuffer);
    rs = command.Execute();
    int current = 0;
    {
      ui::RedrawGuard redraw(fgSession_);
      FillRowsByHeader(rs, fgSession_, 1, [&](int row) {
        if (!key.isEmpty() && fgSession_->textMatrix(row, 1) == key) current = row;
      });
      rs.Close();
      if (fgSession_->rows() < 2) {
        LoadSessionCursors(0);
      } else {
        fgSession_->setRow(current > 0 ? current : 1);
      }
    }
    QApplication::processEvents();
    FitColumns(fgSession_);
  } catch (const std::exception& e) {
    core::CloseQuietly(rs);
    core::ShowErrorBox(core::ErrorDescription(e));
  }
  refreshBusy_ = false;
}

void frmSessions::sessionRowChange(int oldRow, int newRow) {
  if (newRow == oldRow || newRow <= 0) return;
  EnableKillFor(newRow);
  LoadSessionCursors(newRow);
}

void frmSessions::guardSessionMove(int col, int* position) {
  if (col <= 3) {
    *position = col;
    core::ShowNoticeBox(QStringLiteral("1~3 번 Column은 고정 Column이므로 이동 할 수 없습니다!"));
  } else if (*position <= 3) {
    *position = 4;
    core::ShowNoticeBox(QStringLiteral("1~3 번 Column으로 이동 할 수 없습니다!"));
  }
}

void frmSessions::cboItem_Click() {
  const QString item = cboItemBox_->currentText();
  if (item.isEmpty()) {
    cboDataBox_->clear();
    return;
  }
  if (item == cboItemBox_->property("Tag").toString()) return;
  cboItemBox_->setProperty("Tag", item);
  cboDataBox_->setProperty("Tag", QString());
  core::SqlBuffer = FilterValuesQuery(item, toolbar_->buttonValue(QStringLiteral("background")) == 1);
  core::FillListFromQuery(core::SqlBuffer, cboDataBox_);
}

void frmSessions::cboData_Click() {
  const QString value = cboDataBox_->currentText();
  if (value.isEmpty() || value == cboDataBox_->property("Tag").toString()) return;
  cboDataBox_->setProperty("Tag", value);
  RefreshSessions();
}

void frmSessions::TraceSession(bool traceOn) {
  const int row = fgSession_->row();
  if (row < 1) return;
  const QString sid = fgSession_->textMatrix(row, 1);
  const QString serial = fgSession_->textMatrix(row, 2);
  if (core::MsgBox(QStringLiteral("Are your sure Trace ") + (traceOn ? QStringLiteral("True") : QStringLiteral("False")) +
                       QStringLiteral(" (") + sid + QStringLiteral(",") + serial + QStringLiteral(") ?"),
                   core::BoxIcon::Question, QStringLiteral("Trace Session"),
                   core::BoxButtons::YesNo) != core::BoxAnswer::Yes)
    return;
  try {
    ado::Command command;
    command.setActiveConnection(core::ConnectionOrMain());
    command.setCommandType(ado::adCmdText);
    command.Parameters().Append(
        command.CreateParameter(QStringLiteral("SID"), ado::adInteger, ado::adParamInput, 0, sid));
    command.Parameters().Append(
        command.CreateParameter(QStringLiteral("Serial"), ado::adInteger, ado::adParamInput, 0, serial));
    command.setCommandText(traceOn
                               ? QStringLiteral("begin SYS.DBMS_SYSTEM.SET_SQL_TRACE_IN_SESSION(:SID, :Serial, TRUE); end;")
                               : QStringLiteral("begin SYS.DBMS_SYSTEM.SET_SQL_TRACE_IN_SESSION(:SID, :Serial, FALSE); end;"));
    command.Execute();
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    return;
  }
  RefreshSessions();
}

void frmSessions::LoadSessionCursors(int sessionRow) {
  const bool sqlDown = toolbar_->buttonValue(QStringLiteral("sql")) == 1;
  if (sessionRow == 0) {
    fgCursor_->setRows(1);
    if (sqlDown) LoadBindCapture(0);
    return;
  }
  ado::Recordset rs;
  try {
    const double remembered = fgCursor_->rows() > 1 && fgCursor_->row() > 0
                                  ? fgCursor_->textMatrix(fgCursor_->row(), 1).toDouble()
                                  : 0;
    core::SqlBuffer = SessionCursorQuery(core::OracleVersion);
    ado::Command command;
    command.setActiveConnection(core::ConnectionOrMain());
    command.setCommandType(ado::adCmdText);
    command.Parameters().Append(
        command.CreateParameter(QStringLiteral("P_EQUAL_SADDR"), ado::adInteger, ado::adParamInput, 0, 0));
    command.Parameters().Append(command.CreateParameter(QStringLiteral("P_SID"), ado::adInteger, ado::adParamInput, 0,
                                                        fgSession_->textMatrix(sessionRow, 1).toLongLong()));
    command.Parameters().Append(command.CreateParameter(
        QStringLiteral("P_SERVER_CURSOR"), ado::adInteger, ado::adParamInput, 0,
        toolbar_->buttonValue(QStringLiteral("servercursor")) == 1 ? 1 : 0));
    command.setCommandText(core::SqlBuffer);
    rs = command.Execute();
    int current = 0;
    {
      ui::RedrawGuard redraw(fgCursor_);
      FillRowsByHeader(rs, fgCursor_, 0, [&](int row) {
        if (fgCursor_->textMatrix(row, 1).toDouble() == remembered) current = row;
        // the session's current statement
        if (fgCursor_->textMatrix(row, 0) == QLatin1String("1"))
          fgCursor_->setCellBackColor(row, 1, row, fgCursor_->cols() - 1, QColor(0xFF, 0xFF, 0x00));
      });
    }
    rs.Close();
    FitColumns(fgCursor_);
    for (int c = 0; c < fgCursor_->cols(); ++c)
      if (fgCursor_->textMatrix(0, c).toUpper() == QLatin1String("SQL_TEXT"))
        fgCursor_->setColComboList(c, QStringLiteral("..."));
    if (fgCursor_->rows() < 2) {
      if (sqlDown) LoadBindCapture(0);
    } else {
      if (current > 0) fgCursor_->setRow(current);
      else if (fgCursor_->row() < 1) fgCursor_->setRow(1);
      if (sqlDown) LoadBindCapture(fgCursor_->row());
    }
  } catch (const std::exception& e) {
    core::CloseQuietly(rs);
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

}  // namespace tarvik::monitors

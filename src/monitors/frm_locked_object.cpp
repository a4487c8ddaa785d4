#include "monitors/frm_locked_object.h"

#include <QTimer>

#include "core/fillers.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/picklists.h"
#include "monitors/monitor_sql.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/toolbar.h"

namespace tarvik::monitors {

frmLockedObject::frmLockedObject(QWidget* parent)
    : SessionPanesWindow(QStringLiteral("Locked Objects"), QStringLiteral("Locked Object"), false,
                         {{"", 0, ""},
                          {"refresh", ui::tbrDefault, "Refresh"},
                          {"auto", ui::tbrCheck, "Auto refresh"},
                          {"", 0, ""},
                          {"kill", ui::tbrDefault, "Kill session"},
                          {"", 0, ""},
                          {"servercursor", ui::tbrCheck, "Include server cursor"},
                          {"sql", ui::tbrCheck, "Show bindcapture"},
                          {"", 0, ""},
                          {"close", ui::tbrDefault, "Close"}},
                         parent) {
  toolbar_->setButtonVisible(QStringLiteral("kill"),
                             core::HasSessionPrivilege(QStringLiteral("ALTER SYSTEM"), false));
  // the tick reloads the lock list, as the session monitor's reloads its list
  timer_ = new QTimer(this);
  timer_->setInterval(5000);
  connect(timer_, &QTimer::timeout, this, &frmLockedObject::RefreshLockedObjects);
  connect(fgSession_, &ui::FlexGrid::AfterRowColChange, this,
          [this](int oldRow, int, int newRow, int) { lockRowChange(oldRow, newRow); });
  connect(fgSession_, &ui::FlexGrid::BeforeMoveColumn, this,
          [this](int col, int* position) { guardLockMove(col, position); });
}

frmLockedObject::~frmLockedObject() = default;

void frmLockedObject::ShowMoveMessage(const QString& text, bool) {
  core::MsgBox(text, core::BoxIcon::Critical, QStringLiteral("경고"));
}

void frmLockedObject::ButtonClick(const QString& key) {
  if (key == QLatin1String("refresh")) {
    RefreshLockedObjects();
  } else if (key == QLatin1String("auto")) {
    if (toolbar_->buttonValue(key) == 1) timer_->start();
    else timer_->stop();
  } else if (key == QLatin1String("kill")) {
    KillSession();
  } else if (key == QLatin1String("servercursor")) {
    LoadLockCursors(fgSession_->row());
  } else if (key == QLatin1String("sql")) {
    LayoutSessionPanes();
    if (toolbar_->buttonValue(key) == 1) LoadBindCapture(fgCursor_->row());
  } else if (key == QLatin1String("close")) {
    close();
  }
}

void frmLockedObject::RefreshLockedObjects() {
  core::SqlBuffer = kLockQuery;
  core::FillGridFromQuery(core::SqlBuffer, fgSession_);
  FitColumns(fgSession_);
  if (fgSession_->rows() < 2) {
    toolbar_->setButtonEnabled(QStringLiteral("kill"), false);
    LoadLockCursors(0);
  } else {
    toolbar_->setButtonEnabled(QStringLiteral("kill"), true);
    fgSession_->setRow(1);
  }
}

void frmLockedObject::lockRowChange(int oldRow, int newRow) {
  if (newRow == oldRow || newRow <= 0) return;
  EnableKillFor(newRow);
  LoadLockCursors(newRow);
}

void frmLockedObject::guardLockMove(int col, int* position) {
  if (col <= 3) {
    *position = col;
    ShowMoveMessage(QStringLiteral("1~3 번은 고정 Column이므로 이동 할 수 없습니다!"), true);
  } else if (*position <= 3) {
    *position = 4;
    ShowMoveMessage(QStringLiteral("1~3 번 Column으로 이동 할 수 없습니다!"), false);
  }
}

void frmLockedObject::LoadLockCursors(int lockRow) {
  const bool dataRow = lockRow >= 1 && lockRow < fgSession_->rows();
  const long long sid = dataRow ? fgSession_->textMatrix(lockRow, 1).toLongLong() : 0;
  core::SqlBuffer = LockCursorQuery(sid);
  core::FillGridFromQuery(core::SqlBuffer, fgCursor_);
  FitColumns(fgCursor_);
  if (fgCursor_->cols() > 0) fgCursor_->setColComboList(fgCursor_->cols() - 1, QStringLiteral("..."));
}

}  // namespace tarvik::monitors

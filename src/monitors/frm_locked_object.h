#pragma once
// The locked-object monitor: the DML locks of user sessions on schema
// objects (DBA_LOCK with SYS.OBJ$, SYS.USER$ and V$SESSION), the open
// cursors of the current row's session, its statement text and binds, and
// kill for the locking session.

#include "monitors/session_panes.h"

class QTimer;

namespace tarvik::monitors {

class frmLockedObject : public SessionPanesWindow {
  Q_OBJECT
 public:
  explicit frmLockedObject(QWidget* parent = nullptr);
  ~frmLockedObject() override;

  QTimer* Timer() const { return timer_; }

  void RefreshLockedObjects();
  void LoadLockCursors(int lockRow);
  void ButtonClick(const QString& key) override;

 protected:
  void Reload() override { RefreshLockedObjects(); }
  void FirstLoad() override { RefreshLockedObjects(); }
  void ShowMoveMessage(const QString& text, bool first) override;

 private:
  void lockRowChange(int oldRow, int newRow);
  void guardLockMove(int col, int* position);

  QTimer* timer_ = nullptr;
};

}  // namespace tarvik::monitors

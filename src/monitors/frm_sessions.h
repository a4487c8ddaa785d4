#pragma once
// The session monitor: the sessions of the database from V$SESSION,
// narrowed by one column and value, refreshed by hand or every 5 seconds,
// with kill and SQL trace for the selected session, and its open cursors,
// statement text and captured binds below.

#include <QString>

#include "monitors/session_panes.h"

class QComboBox;
class QTimer;

namespace tarvik::monitors {

class frmSessions : public SessionPanesWindow {
  Q_OBJECT
 public:
  explicit frmSessions(QWidget* parent = nullptr);
  ~frmSessions() override;

  QComboBox* cboItem() const { return cboItemBox_; }
  QComboBox* cboData() const { return cboDataBox_; }
  QTimer* Timer() const { return timer_; }
  bool RefreshBusy() const { return refreshBusy_; }

  void RefreshSessions();
  void TraceSession(bool traceOn);
  void LoadSessionCursors(int sessionRow);
  void cboItem_Click();
  void cboData_Click();
  void ButtonClick(const QString& key) override;

 protected:
  void Reload() override { RefreshSessions(); }
  void FirstLoad() override { RefreshSessions(); }
  void ApplyFonts() override;
  void ShowMoveMessage(const QString& text, bool first) override;

 private:
  void sessionRowChange(int oldRow, int newRow);
  void guardSessionMove(int col, int* position);

  QComboBox* cboItemBox_ = nullptr;
  QComboBox* cboDataBox_ = nullptr;
  QTimer* timer_ = nullptr;
  bool refreshBusy_ = false;
};

}  // namespace tarvik::monitors

#pragma once
// The session's system privileges and enabled roles: two small lists read
// once when the window opens, in free-standing windows that stay on top.

#include <QWidget>

namespace tarvik::ui {
class FlexGrid;
}

namespace tarvik::tools {

class SessionListWindow : public QWidget {
  Q_OBJECT
 public:
  ui::FlexGrid* fg = nullptr;

 protected:
  SessionListWindow(const QString& caption, const QString& query, const QString& header, QWidget* parent);
  void resizeEvent(QResizeEvent* e) override;
};

class frmSessionPriv : public SessionListWindow {
  Q_OBJECT
 public:
  explicit frmSessionPriv(QWidget* parent = nullptr);
};

class frmSessionRole : public SessionListWindow {
  Q_OBJECT
 public:
  explicit frmSessionRole(QWidget* parent = nullptr);
};

}  // namespace tarvik::tools

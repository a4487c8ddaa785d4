#pragma once
// Find Objects: the objects of every visible owner whose names match a
// LIKE pattern, with an icon by type and status, the object popup on each
// and "apply" recompiling them all.

#include "tools/tool_window_frame.h"

class QPushButton;
class QLabel;

namespace tarvik::ui {
class ListView;
class TextBox;
}  // namespace tarvik::ui

namespace tarvik::tools {

class frmFindObject : public ToolWindowFrame {
  Q_OBJECT
 public:
  explicit frmFindObject(QWidget* parent = nullptr);

  QWidget* fraFind = nullptr;
  QLabel* lblTitle0 = nullptr;
  ui::TextBox* txtObjectName = nullptr;
  QPushButton* cmdPath = nullptr;
  ui::ListView* lvwObject = nullptr;

  // Lists the objects whose names match the pattern as typed.
  void SearchObjects();
  void RefreshToolWindow() override { SearchObjects(); }

 protected:
  void ApplyToolFonts() override;
  void ApplyToolWindow() override;
  int LayoutHeaderRow(int toolbarBottom) override;

 private:
  void lvwObject_MouseDown(int button, int shift, int x, int y);
};

// The search's text: four lines joined by CR LF, one "?" for the pattern.
QString FindObjectQuery();

}  // namespace tarvik::tools

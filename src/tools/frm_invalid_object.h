#pragma once
// Invalid Objects: the invalid objects (synonyms aside) of the logged-on
// user or of every visible owner, the compilation errors of the clicked
// one below the splitter, and "apply" recompiling the list.

#include "tools/tool_window_frame.h"

namespace tarvik::ui {
class FlexGrid;
class ListItem;
class ListView;
class OptionButton;
}  // namespace tarvik::ui

namespace tarvik::tools {

class frmInvalidObject : public ToolWindowFrame {
  Q_OBJECT
 public:
  explicit frmInvalidObject(QWidget* parent = nullptr);

  QWidget* fraRange = nullptr;
  ui::OptionButton* optRange0 = nullptr;  // "My Objects"
  ui::OptionButton* optRange1 = nullptr;  // "All Objects"
  ui::ListView* lvwObject = nullptr;
  ui::FlexGrid* fgError = nullptr;

  void LoadInvalidObjects();
  // The errors of one object, in the order the compiler reported them.
  void ShowCompileErrors(const QString& owner, const QString& name, const QString& type);
  void RefreshToolWindow() override { LoadInvalidObjects(); }

  // What a click on an item does: its errors below.
  void lvwObject_ItemClick(ui::ListItem* item);

 protected:
  void ApplyToolFonts() override;
  void ApplyToolWindow() override;
  int LayoutHeaderRow(int toolbarBottom) override;

 private:
  void lvwObject_MouseDown(int button, int shift, int x, int y);
};

QString InvalidObjectsQuery();
QString CompileErrorsQuery();

}  // namespace tarvik::tools

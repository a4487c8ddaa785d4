#pragma once
// Find Source: every line of stored source in the database that holds a
// text (case ignored, LIKE wildcards kept), and the editor of a found line.

#include "tools/tool_window_frame.h"

namespace tarvik::ui {
class FlexGrid;
class TextBox;
}  // namespace tarvik::ui

namespace tarvik::tools {

class frmFindSource : public ToolWindowFrame {
  Q_OBJECT
 public:
  explicit frmFindSource(QWidget* parent = nullptr);

  ui::TextBox* txtData = nullptr;
  ui::FlexGrid* fgObject = nullptr;

  // Replaces the results by the lines holding the text; an empty text does nothing.
  void SearchSourceText();
  // Opens the object of the current result row in its editor.
  void OpenSourceObject();
  void RefreshToolWindow() override { SearchSourceText(); }
  void LayoutToolPanes() override;

 protected:
  void ApplyToolFonts() override;
  bool DispatchOwnKey(const QString& key) override;
};

// The search: eight lines joined by CR LF, the text bound as :P_TEXT.
QString FindSourceQuery();

}  // namespace tarvik::tools

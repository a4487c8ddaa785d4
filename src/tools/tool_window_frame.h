#pragma once
// The frame the schema and space tool windows share: one instance each,
// opened at 7500 x 6180 twips, first work on the first activation, the
// stored fonts by generation, a toolbar row, and a content frame holding an
// upper pane, an optional splitter and a lower pane.

#include <QString>
#include <QWidget>

#include <cstdint>

namespace tarvik::core {
class WindowActivation;
}
namespace tarvik::ui {
class SplitterBar;
class Toolbar;
}  // namespace tarvik::ui

namespace tarvik::tools {

// The upper pane's share of the content height, bounded so that each pane
// keeps 600 twips; when both cannot, the lower pane keeps its 600. `height`
// is the content frame's inner height in twips (above 120).
double BoundPaneSplitRatio(int height, double ratio);

class ToolWindowFrame : public QWidget {
  Q_OBJECT
 public:
  ~ToolWindowFrame() override;

  ui::Toolbar* Toolbar = nullptr;
  QWidget* fraBorder1 = nullptr;         // the content frame, fraBorder(1)
  ui::SplitterBar* lblLineY = nullptr;   // only in the two-pane windows
  double PaneSplitRatio = 0.85;

  bool FirstActivation() const;
  int32_t AppliedFontGeneration() const;
  // Fonts when they changed; the refresh on the first activation.
  void Form_Activate();
  // The toolbar's keys: "refresh", "apply", "close" and the window's own.
  void DispatchToolKey(const QString& key);
  // A drag of the window's splitter over `target` (y in twips of the target).
  void DragToolSplitter(QWidget* source, QWidget* target, int x, int y);
  // Places the panes in the content frame.
  virtual void LayoutToolPanes();

  // The window's refresh: "refresh" runs it, and the first activation too
  // unless the window does other work then.
  virtual void RefreshToolWindow() = 0;
  virtual void FirstActivationWork() { RefreshToolWindow(); }

 protected:
  ToolWindowFrame(const QString& caption, bool withSplitter, QWidget* parent = nullptr);

  // Called by the window's constructor once its panes exist.
  void SetPanes(QWidget* upper, QWidget* lower = nullptr);
  // The window's own fonts (lists ObjectFont, grids GridFont).
  virtual void ApplyToolFonts() {}
  // "apply": only the windows that recompile have it.
  virtual void ApplyToolWindow() {}
  // Keys beyond refresh/apply/close; false when the key is not the window's.
  virtual bool DispatchOwnKey(const QString& key);
  // Places the header row; returns the top of the content frame (twips).
  virtual int LayoutHeaderRow(int toolbarBottom);
  // The two-pane screen; windows with a one-pane screen hide the lower pane.
  virtual bool ShowsBothPanes() const;

  void resizeEvent(QResizeEvent* e) override;

  QWidget* upperPane_ = nullptr;
  QWidget* lowerPane_ = nullptr;

 private:
  void ResizeToolWindow();

  core::WindowActivation* activation_ = nullptr;
  bool inResize_ = false;
};

}  // namespace tarvik::tools

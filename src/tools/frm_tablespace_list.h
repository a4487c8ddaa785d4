#pragma once
// Tablespace: every tablespace above, the data files of the selected one
// below, a splitter between them, "Refresh" and "Close" at the bottom right.

#include <QWidget>

class QPushButton;

namespace tarvik::ui {
class FlexGrid;
class SplitterBar;
}  // namespace tarvik::ui

namespace tarvik::tools {

// The upper grid's share of the usable height, bounded so that each grid
// keeps 540 twips; when both cannot, the lower one keeps its share.
double BoundTablespaceSplitRatio(int usableHeight, double ratio);

class frmTablespaceList : public QWidget {
  Q_OBJECT
 public:
  explicit frmTablespaceList(QWidget* parent = nullptr);

  ui::FlexGrid* fgTablespace = nullptr;
  ui::SplitterBar* lblLine = nullptr;
  ui::FlexGrid* fgDataFile = nullptr;
  QPushButton* cmdRefresh = nullptr;
  QPushButton* cmdClose = nullptr;
  double PaneSplitRatio = 0.5;

  void LoadTablespaceList();
  void LoadDataFiles(int row);
  void LayoutTablespaceList();
  // A drag of the splitter to y (twips of the window).
  void DragTablespaceSplitter(int y);
  // The grid font, at every activation.
  void Form_Activate();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void GuardColumnMove(ui::FlexGrid* grid, int col, int* position);
  bool inResize_ = false;
};

}  // namespace tarvik::tools

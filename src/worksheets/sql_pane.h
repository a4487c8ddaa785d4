#pragma once
// The SQL text pane that the worksheets and the explain-plan window carry,
// laid out one way: the toolbar at the top, the status bar at the bottom,
// the editor over the result grid with the splitter line between them, and
// the history list over both while it is shown. All in twips.

class QWidget;

namespace tarvik::ui {
class FlexGrid;
class RichTextBox;
class SplitterBar;
class StatusBar;
class Toolbar;
}  // namespace tarvik::ui

namespace tarvik::worksheets {

struct SqlPaneControls {
  QWidget* window = nullptr;
  ui::Toolbar* toolbar = nullptr;
  ui::StatusBar* statusBar = nullptr;
  ui::RichTextBox* editor = nullptr;
  ui::SplitterBar* line = nullptr;
  ui::FlexGrid* grid = nullptr;
  ui::FlexGrid* history = nullptr;
};

// LayoutWorksheet: the ratio snapped so that each pane keeps 600 twips,
// then the controls placed; with the grid hidden the editor takes it all.
void LayoutSqlPane(const SqlPaneControls& pane, double& splitRatio);

// DragPaneSplitter: the pane's own splitter line dragged over `target` at
// `yTwips` (in the target's twips) gives a new ratio and a new layout; any
// other dragged control changes nothing.
void DragSqlPaneSplitter(const SqlPaneControls& pane, QWidget* source, QWidget* target, int yTwips,
                         double& splitRatio);

// The history list shown over the panes (it takes the focus), or the
// editor and the grid shown again.
void ShowSqlHistoryList(const SqlPaneControls& pane, bool shown, double& splitRatio);

}  // namespace tarvik::worksheets

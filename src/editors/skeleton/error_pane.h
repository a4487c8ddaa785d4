#pragma once
// A statement's text over the grid of its compile errors, split by a
// dragged bar, as the view and program editors show them.

class QWidget;

namespace tarvik::ado {
class Recordset;
}
namespace tarvik::ui {
class FlexGrid;
class SplitterBar;
}  // namespace tarvik::ui

namespace tarvik::editors {

// Lays out `page` from `top` down: without error rows the text alone to
// 60 twips above the bottom; with them the text takes `ratio` of the
// height, then the bar and the grid. Each pane keeps about 600 twips,
// `ratio` moving to keep them; a page too low for both gives the grid its
// 600 and leaves `ratio` as it was.
// A failure goes to the error box.
void LayoutErrorSplit(QWidget* page, int top, QWidget* text, ui::SplitterBar* bar, ui::FlexGrid* grid,
                      double& ratio);

// The grid's rows from the compile errors in `rs` (LINE, POSITION, TEXT),
// one row each; the recordset is closed, a failed read first closing it
// and passing its error on.
void FillErrorGrid(ui::FlexGrid* grid, ado::Recordset& rs);

// The ratio for the bar dragged to `y` twips of the page, or `ratio`
// unchanged when the pointer is outside the page.
double DraggedErrorSplit(const QWidget* page, int x, int y, double ratio);

}  // namespace tarvik::editors

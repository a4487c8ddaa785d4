#pragma once
// The arithmetic of a worksheet's layout, in twips: how the SQL pane and
// the result grid share the height between the toolbar and the status
// bar, and where the splitter line puts the boundary.

namespace tarvik::worksheets {

// Each pane keeps at least 600 of the `available` height: a ratio that
// leaves less is moved to 600 / available (or 1 - that) plus 0.00005,
// rounded to 5 decimals; the second rule wins when both apply. With
// nothing available the ratio stays as it is.
double SnapSplitRatio(double ratio, double available);

// The ratio of the splitter line dragged to `y` (the window's own
// coordinates), between the toolbar's bottom and the status bar's top.
// Unbounded (the layout snaps it); the old ratio when there is no room.
double DraggedSplitRatio(double oldRatio, int y, int toolbarBottom, int statusTop);

}  // namespace tarvik::worksheets

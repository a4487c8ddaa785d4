#pragma once
// Pieces the list windows share: their read-only grids, the toolbar with
// the "screen" drop-down, and finding a result column by its header.

#include <QString>

#include <utility>
#include <vector>

class QWidget;

namespace tarvik::ui {
class FlexGrid;
class Toolbar;
}  // namespace tarvik::ui

namespace tarvik::tools {

// A read-only list grid: one fixed header row and marker column, whole
// rows selected, sorting and moving by the header, `frozen` data columns,
// rows of at least 270 twips, columns between 300 and 6000 twips.
ui::FlexGrid* MakeListGrid(QWidget* parent, const char* name, int frozen);

// A gap, "refresh", "coalesce" (disabled), the "screen" drop-down with its
// items (text, key = tag) and Tag, a gap, "close".
void AddScreenToolbar(ui::Toolbar* toolbar, const QString& screen,
                      const std::vector<std::pair<QString, QString>>& items);

// The column whose header reads `header`, wherever the user moved it; -1 when none.
int ColumnByHeader(const ui::FlexGrid* grid, const QString& header);

}  // namespace tarvik::tools

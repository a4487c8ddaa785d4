#include "tools/tool_grids.h"

#include "platform/ui/flexgrid.h"
#include "platform/ui/toolbar.h"

namespace tarvik::tools {

ui::FlexGrid* MakeListGrid(QWidget* parent, const char* name, int frozen) {
  auto* grid = new ui::FlexGrid(parent);
  grid->setObjectName(QLatin1String(name));
  grid->setEditable(ui::flexEDNone);
  grid->setRows(1);
  grid->setFixedRows(1);
  grid->setFixedCols(1);
  grid->setSelectionMode(ui::flexSelectionByRow);
  grid->setRowHeightMin(270);
  grid->setColWidthMin(300);
  grid->setColWidthMax(6000);
  grid->setExtendLastCol(true);
  grid->setAllowUserResizing(true);
  grid->setExplorerBar(ui::flexExSortAndMove);
  grid->setFrozenCols(frozen);
  return grid;
}

void AddScreenToolbar(ui::Toolbar* toolbar, const QString& screen,
                      const std::vector<std::pair<QString, QString>>& items) {
  toolbar->addPlaceholder(QStringLiteral("gap1"), 240);
  toolbar->addButton(QStringLiteral("refresh"), QStringLiteral("refresh"), ui::tbrDefault, QStringLiteral("refresh"));
  toolbar->addButton(QStringLiteral("coalesce"), QStringLiteral("apply"), ui::tbrDefault,
                     QStringLiteral("combines all contiguous free extents"));
  toolbar->setButtonEnabled(QStringLiteral("coalesce"), false);
  toolbar->addButton(QStringLiteral("screen"), QStringLiteral("screen"), ui::tbrDropdown, QStringLiteral("change screen"));
  toolbar->setButtonTag(QStringLiteral("screen"), screen);
  for (const auto& [text, key] : items) toolbar->addButtonMenu(QStringLiteral("screen"), key, text, key);
  toolbar->addPlaceholder(QStringLiteral("gap2"), 240);
  toolbar->addButton(QStringLiteral("close"), QStringLiteral("close"), ui::tbrDefault, QStringLiteral("close"));
}

int ColumnByHeader(const ui::FlexGrid* grid, const QString& header) {
  for (int c = 0; c < grid->cols(); ++c)
    if (grid->textMatrix(0, c) == header) return c;
  return -1;
}

}  // namespace tarvik::tools

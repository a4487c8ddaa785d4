#include "editors/table/table_grids.h"

#include <QGroupBox>

#include "editors/framework/object_grants.h"
#include "editors/table/frm_table.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"

namespace tarvik::editors {

namespace {

struct GridColumn {
  const char* header;
  int width;
  bool check = false;
  bool hidden = false;
};

// Row 0 the header, column 0 the RowState marker (300 twips, no header).
void Design(ui::FlexGrid* grid, std::initializer_list<GridColumn> columns) {
  grid->setRows(1);
  grid->setCols(int(columns.size()) + 1);
  grid->setFixedRows(1);
  grid->setFixedCols(1);
  grid->setColWidth(0, 300);
  int c = 1;
  for (const GridColumn& column : columns) {
    grid->setTextMatrix(0, c, QString::fromUtf8(column.header));
    grid->setColWidth(c, column.width);
    if (column.check) grid->setColDataType(c, ui::flexDTBoolean);
    grid->setColHidden(c, column.hidden);
    ++c;
  }
}

constexpr bool kCheck = true;
constexpr bool kHidden = true;

}  // namespace

void AppendGridRow(ui::FlexGrid* grid, const QStringList& cells) {
  const int row = grid->rows();
  grid->setRows(row + 1);
  for (int c = 0; c < cells.size() && c < grid->cols(); ++c) grid->setTextMatrix(row, c, cells[c]);
}

void SetColumnGridLayout(ui::FlexGrid* grid) {
  Design(grid, {{"Name", 1200}, {"Type", 1200}, {"Null", 450, kCheck}, {"Default", 750}, {"Comments", 1500}});
  grid->setColComboList(kColType, kColumnTypeList);
}

void SetConstraintGridLayout(ui::FlexGrid* grid) {
  Design(grid, {{"Name", 1200},
                {"Type", 900},
                {"Columns", 1200},
                {"Ref owner", 1200},
                {"Ref table", 1200},
                {"Ref columns", 1200},
                {"On Delete", 900},
                {"Condition", 1800},
                {"Enabled", 720, kCheck},
                {"Deferrable", 900, kCheck, kHidden},
                {"Deferred", 900, kCheck, kHidden},
                {"Validate", 945, kCheck, kHidden},
                {"Rely", 615, kCheck, kHidden},
                {"Last change", 2010},
                {"Index name", 960, false, kHidden},
                {"Index row", 960, false, kHidden}});
  grid->setColComboList(kConType, kConstraintTypeList);
  grid->setColComboList(kConColumns, kCellButton);
  grid->setColComboList(kConOnDelete, kDeleteRuleList);
}

void SetReferencingKeyGridLayout(ui::FlexGrid* grid) {
  Design(grid, {{"Owner", 1200},
                {"Name", 1200},
                {"Table", 1200},
                {"Columns", 1200},
                {"RefConstraint", 1200},
                {"On Delete", 900},
                {"Enabled", 750, kCheck},
                {"Deferrable", 900, kCheck, kHidden},
                {"Deferred", 900, kCheck, kHidden},
                {"Vaildate", 750, kCheck, kHidden},
                {"Rely", 495, kCheck, kHidden},
                {"Last change", 2010}});
}

void SetIndexGridLayout(ui::FlexGrid* grid) {
  Design(grid, {{"Owner", 900},
                {"Name", 1200},
                {"Type", 750},
                {"Columns", 1200},
                {"Storage", 3600},
                {"Constraint", 960, false, kHidden},
                {"Tablespace", 960, false, kHidden},
                {"PCT Free", 960, false, kHidden},
                {"Initial Trans", 960, false, kHidden},
                {"Max Trans", 960, false, kHidden},
                {"Initial Extent", 960, false, kHidden},
                {"Next Extent", 960, false, kHidden},
                {"Min Extents", 960, false, kHidden},
                {"Max Extents", 960, false, kHidden},
                {"PCT Increase", 960, false, kHidden}});
  grid->setColComboList(kIdxType, kIndexTypeList);
  grid->setColComboList(kIdxColumns, kCellButton);
  grid->setColComboList(kIdxStorage, kCellButton);
}

void SetPartitionGridLayout(ui::FlexGrid* grid) {
  Design(grid, {{"Name", 1500},
                {"Values", 1500},
                {"Storage", 3000},
                {"Tablespace", 960, false, kHidden},
                {"PCT Free", 960, false, kHidden},
                {"PCT Used", 960, false, kHidden},
                {"Initial Trans", 960, false, kHidden},
                {"Max Trans", 960, false, kHidden},
                {"Initial Extent", 960, false, kHidden},
                {"Next Extent", 960, false, kHidden},
                {"Min Extents", 960, false, kHidden},
                {"Max Extents", 960, false, kHidden},
                {"PCT Increase", 960, false, kHidden}});
  grid->setColComboList(kPartStorage, kCellButton);
  grid->setRows(10);  // as designed: the header and nine empty rows
}

void SetTriggerGridLayout(ui::FlexGrid* grid) {
  Design(grid, {{"Name", 1200},
                {"Type", 1200},
                {"Event", 1155},
                {"Column", 870},
                {"Referencing Names", 3000},
                {"When Clause", 1500},
                {"Status", 960},
                {"Description", 1500},
                {"Action Type", 1050},
                {"Trigger Body", 4500}});
}

void SetTablePrivilegeGridLayout(ui::FlexGrid* grid) {
  SetPrivilegeGridLayout(grid);
  const int widths[] = {300, 1800, 1800, 1890, 990, 900};
  for (int c = 0; c < 6; ++c) grid->setColWidth(c, widths[c]);
  grid->setColHidden(kPrivHierarchy, true);
}

void SetClusterGridLayout(ui::FlexGrid* grid, const QString& header0, const QString& header1) {
  grid->setRows(1);
  grid->setCols(2);
  grid->setFixedRows(1);
  grid->setFixedCols(0);
  grid->setTextMatrix(0, 0, header0);
  grid->setTextMatrix(0, 1, header1);
  grid->setColWidth(0, 1350);
  grid->setColWidth(1, header1 == QLatin1String("Type") ? 1200 : 1350);
}

// ---- the window's grids ----

void frmTable::BuildGrids() {
  const auto grid = [this](const char* name) {
    auto* g = new ui::FlexGrid(this);
    g->setObjectName(QString::fromLatin1(name));
    return g;
  };
  const auto twin = [this](const char* name) {
    auto* t = new ui::FlexGridData(this);
    t->setObjectName(QString::fromLatin1(name));
    return t;
  };
  fgCol = grid("fgCol");
  fgColBack = twin("fgColBack");
  fgCon = grid("fgCon");
  fgConBack = twin("fgConBack");
  fgConRef = grid("fgConRef");
  fgConRefBack = twin("fgConRefBack");
  fgIdx = grid("fgIdx");
  fgIdxBack = twin("fgIdxBack");
  fgPart = grid("fgPart");
  fgPartBack = twin("fgPartBack");
  fgTrigger = grid("fgTrigger");
  fgClusterColumn = grid("fgClusterColumn");
  fgClusterTable = grid("fgClusterTable");
  SetColumnGridLayout(fgCol);
  SetConstraintGridLayout(fgCon);
  SetReferencingKeyGridLayout(fgConRef);
  SetIndexGridLayout(fgIdx);
  SetPartitionGridLayout(fgPart);
  SetTriggerGridLayout(fgTrigger);
  SetClusterGridLayout(fgClusterColumn, QStringLiteral("Column Name"), QStringLiteral("Type"));
  SetClusterGridLayout(fgClusterTable, QStringLiteral("Table Name"), QStringLiteral("Column List"));
}

}  // namespace tarvik::editors

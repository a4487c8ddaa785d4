#pragma once
// The design of the table editor's grids: columns, headers, widths, check
// boxes, hidden columns and the fixed choice lists.

#include <QString>
#include <QStringList>

namespace tarvik::ui {
class FlexGrid;
}

namespace tarvik::editors {

// The privileges a table's grant rows offer.
inline const QString kTablePrivilegeList = QStringLiteral(
    "|Select|Insert|Update|Delete|Alter|Index|Query Rewrite|On Commit Refresh|Debug|Flashback|References|All");
// The data types the Columns grid offers; typed text is taken as well.
inline const QString kColumnTypeList = QStringLiteral("|varchar2()|number|date|clob|blob|long|raw()|long raw|char()");
inline const QString kConstraintTypeList = QStringLiteral("Primary|Unique|Foreign|Check");
inline const QString kDeleteRuleList = QStringLiteral("No Action|Cascade|Set Null");
inline const QString kIndexTypeList = QStringLiteral("Normal|Unique|Bitmap");
// A choice list that gives the current cell a button.
inline const QString kCellButton = QStringLiteral("...");

// Appends a row holding the cells from column 0 on (texts may hold tabs).
void AppendGridRow(ui::FlexGrid* grid, const QStringList& cells);

void SetColumnGridLayout(ui::FlexGrid* grid);
void SetConstraintGridLayout(ui::FlexGrid* grid);
void SetReferencingKeyGridLayout(ui::FlexGrid* grid);
void SetIndexGridLayout(ui::FlexGrid* grid);
void SetPartitionGridLayout(ui::FlexGrid* grid);
void SetTriggerGridLayout(ui::FlexGrid* grid);
void SetTablePrivilegeGridLayout(ui::FlexGrid* grid);
// The two display grids of the cluster frame: no marker column.
void SetClusterGridLayout(ui::FlexGrid* grid, const QString& header0, const QString& header1);

}  // namespace tarvik::editors

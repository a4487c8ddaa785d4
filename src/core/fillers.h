#pragma once
// Fillers of grids, lists and grid-column choice lists from queries, so
// that every grid looks alike: a proper-case header, numbers right and
// texts left, one row per record, the RowState marker in column 0.

#include <QString>

class QComboBox;
class QListWidget;

namespace tarvik::ado {
class Connection;
class Recordset;
}
namespace tarvik::ui {
class FlexGrid;
}

namespace tarvik::core {

// Replaces the items with the first column's values (trailing blanks cut);
// a second column gives each item's data. Silent on failure.
void FillListFromQuery(const QString& sql, QComboBox* list);
void FillListFromQuery(const QString& sql, QListWidget* list);
// Rows from the recordset's current row to its end; with the header the
// columns are laid out first. The recordset stays open at its end.
void FillGridFromRecordset(ado::Recordset& recordset, ui::FlexGrid* grid, bool withHeader);
// The query's result with its header; a null connection means MainConnection.
void FillGridFromQuery(const QString& sql, ui::FlexGrid* grid, ado::Connection* connection = nullptr);
// Appends rows below `startRows` rows; field k goes to column k + colOffset.
void FillGridRowsFromQuery(const QString& sql, ui::FlexGrid* grid, int32_t startRows, int32_t colOffset);
// "|" before every first-column value.
QString RecordsetToComboList(ado::Recordset& recordset);
QString QueryToComboList(const QString& sql);
// Clears the target and copies the source's item texts into it.
void CopyComboItems(QComboBox* source, QComboBox* target);

// Header text, data type and alignment of a result column.
int ColumnDataTypeForAdoType(int adoType);
int ColumnAlignmentForAdoType(int adoType);

}  // namespace tarvik::core

#pragma once
// The pivot's cross table: the grouping statement a run sends, and the
// placing of its records into the grid. The grid has C fixed header rows
// (one per column field) and R fixed header columns (one per row field);
// data rows follow the records' order, data columns the text order of
// their header values as they are found.

#include <QHash>
#include <QString>
#include <QStringList>

namespace tarvik::ui {
class FlexGrid;
}

namespace tarvik::worksheets {

// "   SELECT  " group list ", " "           sum(" data ") " "   FROM   ("
// query ") " "   GROUP BY " group list "   ORDER BY " group list, one line;
// the group list is the row fields, then the column fields, joined by
// ", ". Names that need quotes on the server get them.
QString BuildPivotStatement(const QStringList& rowFields, const QStringList& columnFields, const QString& dataField,
                            const QString& describedQuery);

class PivotFill {
 public:
  // Empties the grid and gives it R header columns and C header rows.
  void Start(ui::FlexGrid* grid, int rowFieldCount, int columnFieldCount);

  // One record: its row values, its column values and its sum (an empty
  // text for a null sum, which leaves the cell empty).
  void Place(const QStringList& rowValues, const QStringList& columnValues, const QString& sum);

  int RowFieldCount() const { return rowFieldCount_; }
  int ColumnFieldCount() const { return columnFieldCount_; }
  int CurrentColumn() const { return currentColumn_; }
  // Data rows filled so far.
  int DataRows() const;

 private:
  int findColumn(const QStringList& columnValues, int start);
  int newColumn(const QStringList& columnValues, int at);
  static QString keyOf(const QStringList& values);

  ui::FlexGrid* grid_ = nullptr;
  int rowFieldCount_ = 0;
  int columnFieldCount_ = 0;
  int currentColumn_ = 0;
  QHash<QString, int> columnOf_;  // header values -> data column
};

}  // namespace tarvik::worksheets

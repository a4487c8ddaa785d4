#include "worksheets/pivot_table.h"

#include "core/texthelpers.h"
#include "platform/ui/flexgrid.h"

namespace tarvik::worksheets {

namespace {

QString groupList(const QStringList& rowFields, const QStringList& columnFields) {
  QString list;
  for (const QString& name : rowFields + columnFields) {
    if (!list.isEmpty()) list += QStringLiteral(", ");
    list += core::QuoteIdent(name);
  }
  return list;
}

}  // namespace

QString BuildPivotStatement(const QStringList& rowFields, const QStringList& columnFields, const QString& dataField,
                            const QString& describedQuery) {
  const QString group = groupList(rowFields, columnFields);
  return QStringLiteral("   SELECT  ") + group + QStringLiteral(", ") + QStringLiteral("           sum(") +
         core::QuoteIdent(dataField) + QStringLiteral(") ") + QStringLiteral("   FROM   (") + describedQuery +
         QStringLiteral(") ") + QStringLiteral("   GROUP BY ") + group + QStringLiteral("   ORDER BY ") + group;
}

void PivotFill::Start(ui::FlexGrid* grid, int rowFieldCount, int columnFieldCount) {
  grid_ = grid;
  rowFieldCount_ = rowFieldCount;
  columnFieldCount_ = columnFieldCount;
  currentColumn_ = rowFieldCount;
  columnOf_.clear();
  grid->setCols(0);
  grid->setRows(0);
  grid->setCols(rowFieldCount);
  grid->setRows(columnFieldCount);
  grid->setFixedCols(rowFieldCount);
  grid->setFixedRows(columnFieldCount);
}

int PivotFill::DataRows() const { return grid_ ? grid_->rows() - columnFieldCount_ : 0; }

QString PivotFill::keyOf(const QStringList& values) { return values.join(QChar(0x1f)); }

void PivotFill::Place(const QStringList& rowValues, const QStringList& columnValues, const QString& sum) {
  ui::FlexGrid& g = *grid_;
  const int R = rowFieldCount_;
  const int C = columnFieldCount_;
  bool newRow = g.rows() <= C;
  for (int k = 0; k < R && !newRow; ++k) newRow = rowValues[k] != g.textMatrix(g.rows() - 1, k);
  int start = currentColumn_;
  if (newRow) {
    const int row = g.rows();
    g.setRows(row + 1);
    for (int k = 0; k < R; ++k) g.setTextMatrix(row, k, rowValues[k]);
    start = R;
  }
  currentColumn_ = findColumn(columnValues, start);
  g.setTextMatrix(g.rows() - 1, currentColumn_, sum);
}

// From `start` on, the first column whose headers are not smaller than the
// record's values (header row by header row, by character code): equal
// headers are the record's column; greater ones get a new column before
// them, as does running past the last column. A record whose column stands
// left of `start` (the server's order differs from the text order) finds it
// there instead of getting a second one.
int PivotFill::findColumn(const QStringList& columnValues, int start) {
  ui::FlexGrid& g = *grid_;
  for (int col = start; col < g.cols(); ++col) {
    int order = 0;
    for (int m = 0; m < columnFieldCount_ && order == 0; ++m)
      order = QString::compare(columnValues[m], g.textMatrix(m, col), Qt::CaseSensitive);
    if (order > 0) continue;
    if (order == 0) return col;
    return newColumn(columnValues, col);
  }
  return newColumn(columnValues, g.cols());
}

int PivotFill::newColumn(const QStringList& columnValues, int at) {
  const QString key = keyOf(columnValues);
  if (auto found = columnOf_.constFind(key); found != columnOf_.constEnd()) return found.value();
  ui::FlexGrid& g = *grid_;
  const int last = g.cols();
  g.setCols(last + 1);
  if (at < last) {
    g.setColPosition(last, at);
    for (auto it = columnOf_.begin(); it != columnOf_.end(); ++it)
      if (it.value() >= at) ++it.value();
  }
  for (int m = 0; m < columnFieldCount_; ++m) g.setTextMatrix(m, at, columnValues[m]);
  columnOf_.insert(key, at);
  return at;
}

}  // namespace tarvik::worksheets

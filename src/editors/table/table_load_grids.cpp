// The load's sections that fill the grids: columns, constraints with their
// column lists, the foreign keys of other tables that reference this one,
// indexes with their columns, the link of each key to its index row, and
// triggers. Column lists come from one extra query per grid, merged in one
// pass over rows sorted like the grid's.

#include "core/fillers.h"
#include "core/globals.h"
#include "core/recordset_helpers.h"
#include "core/texthelpers.h"
#include "editors/table/frm_table.h"
#include "editors/table/table_grids.h"
#include "editors/table/table_queries.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/vb_types.h"

namespace tarvik::editors {

namespace {

// Appends the names of each group of records to the grid row whose key
// cells hold the group's key, in one pass: groups and rows come in the same
// order. `key` gives a record's group key, `rowKey` a row's.
template <typename RecordKey, typename RowKey>
void MergeColumnLists(ado::Recordset& rs, ui::FlexGrid* grid, int listCol, RecordKey key, RowKey rowKey,
                      int nameField) {
  int row = 0;
  QString current;
  QStringList names;
  const auto write = [&] {
    if (current.isEmpty()) return;
    while (row < grid->rows() - 1 && rowKey(row + 1) != current) ++row;
    if (row < grid->rows() - 1) grid->setTextMatrix(++row, listCol, names.join(QChar(',')));
  };
  for (; !rs.Eof(); rs.MoveNext()) {
    const QString k = key(rs);
    if (k.isEmpty()) continue;  // a record passed over
    if (k != current) {
      write();
      current = k;
      names.clear();
    }
    names << core::FieldText(rs.Fields(nameField));
  }
  write();
  rs.Close();
}

void Grey(ui::FlexGrid* grid, int row, int firstCol, int lastCol) {
  grid->setCellBackColor(row, firstCol, row, lastCol, ui::vbColor(ui::vbButtonFace));
}

}  // namespace

void frmTable::LoadColumns() {
  ado::Recordset rs = OpenObjectQuery(TableColumnsQuery(core::GetLinkSuffix(ObjectDatabase())));
  core::FillGridFromRecordset(rs, fgCol, false);
  rs.Close();
  fgCol->autoSize(0, fgCol->cols() - 1);
}

// Every constraint but the NOT NULL ones, which the Columns tab shows as
// its Null box; then the column lists and the cells that do not apply.
void frmTable::LoadConstraints() {
  const QString link = core::GetLinkSuffix(ObjectDatabase());
  ado::Recordset rs = OpenObjectQuery(ConstraintsQuery(link));
  {
    ui::RedrawGuard redraw(fgCon);
    fgCon->setRows(1);
    for (; !rs.Eof(); rs.MoveNext()) {
      if (IsNotNullCondition(core::FieldText(rs.Fields(7)))) continue;
      QStringList cells{core::RowStateUnchanged};
      for (int f = 0; f < 15; ++f) cells << core::FieldText(rs.Fields(f));
      AppendGridRow(fgCon, cells);
    }
  }
  rs.Close();

  rs = core::RunBoundQuery(ConstraintColumnsQuery(link), {{QStringLiteral("P_OWNER"), ObjectOwner()},
                                                          {QStringLiteral("P_NAME"), ObjectName()},
                                                          {QStringLiteral("P_OWNER2"), ObjectOwner()},
                                                          {QStringLiteral("P_NAME2"), ObjectName()}});
  int row = 0;
  QString current;
  QStringList own, referenced;
  const auto write = [&] {
    if (current.isEmpty()) return;
    while (row < fgCon->rows() - 1 && fgCon->textMatrix(row + 1, kConName) != current) ++row;
    if (row >= fgCon->rows() - 1) return;
    ++row;
    fgCon->setTextMatrix(row, kConColumns, own.join(QChar(',')));
    fgCon->setTextMatrix(row, kConRefColumns, referenced.join(QChar(',')));
  };
  for (; !rs.Eof(); rs.MoveNext()) {
    if (IsNotNullCondition(core::FieldText(rs.Fields(5)))) continue;
    const QString name = core::FieldText(rs.Fields(1));
    if (name != current) {
      write();
      current = name;
      own.clear();
      referenced.clear();
    }
    (core::FieldText(rs.Fields(2)) == QLatin1String("0") ? own : referenced) << core::FieldText(rs.Fields(4));
  }
  write();
  rs.Close();

  for (int r = fgCon->rows() - 1; r >= 1; --r) {
    const QString type = fgCon->textMatrix(r, kConType);
    if (type == QLatin1String("Primary") || type == QLatin1String("Unique"))
      Grey(fgCon, r, kConRefOwner, kConCondition);
    else if (type == QLatin1String("Foreign"))
      Grey(fgCon, r, kConCondition, kConCondition);
    else if (type == QLatin1String("Check"))
      Grey(fgCon, r, kConRefOwner, kConOnDelete);
  }
}

void frmTable::LoadReferencingKeys() {
  const QString link = core::GetLinkSuffix(ObjectDatabase());
  fgConRef->setRows(1);
  ado::Recordset rs = OpenObjectQuery(ReferencingKeysQuery(link));
  core::FillGridFromRecordset(rs, fgConRef, false);
  rs.Close();
  rs = OpenObjectQuery(ReferencingKeyColumnsQuery(link));
  MergeColumnLists(
      rs, fgConRef, kRefColumns,
      [](ado::Recordset& r) { return core::FieldText(r.Fields(0)) + QChar('.') + core::FieldText(r.Fields(1)); },
      [this](int r) { return fgConRef->textMatrix(r, kRefOwner) + QChar('.') + fgConRef->textMatrix(r, kRefName); },
      2);
}

void frmTable::LoadIndexes() {
  const QString link = core::GetLinkSuffix(ObjectDatabase());
  const bool scalar = core::OracleVersion >= 10;
  ado::Recordset rs = OpenObjectQuery(IndexesQuery(link, scalar));
  core::FillGridFromRecordset(rs, fgIdx, false);
  rs.Close();
  rs = OpenObjectQuery(IndexColumnsQuery(link, scalar));
  MergeColumnLists(
      rs, fgIdx, kIdxColumns,
      [](ado::Recordset& r) { return core::FieldText(r.Fields(0)) + QChar('.') + core::FieldText(r.Fields(1)); },
      [this](int r) { return fgIdx->textMatrix(r, kIdxOwner) + QChar('.') + fgIdx->textMatrix(r, kIdxName); }, 2);
  for (int r = 1; r < fgIdx->rows(); ++r)
    if (!fgIdx->textMatrix(r, kIdxConstraint).isEmpty()) Grey(fgIdx, r, kIdxOwner, kIdxColumns);
}

// Each key constraint's "Index row": the index row that backs it, when
// the index is the table owner's; "0" otherwise.
void frmTable::LinkConstraintIndexes() {
  for (int r = 1; r < fgCon->rows(); ++r) {
    fgCon->setTextMatrix(r, kConIndexRow, QStringLiteral("0"));
    const QString index = fgCon->textMatrix(r, kConIndexName);
    if (index.isEmpty()) continue;
    for (int i = 1; i < fgIdx->rows(); ++i) {
      if (fgIdx->textMatrix(i, kIdxConstraint) == fgCon->textMatrix(r, kConName) &&
          fgIdx->textMatrix(i, kIdxName) == index && fgIdx->textMatrix(i, kIdxOwner) == cboOwner->text()) {
        fgCon->setTextMatrix(r, kConIndexRow, QString::number(i));
        break;
      }
    }
  }
}

void frmTable::LoadTriggers() {
  ado::Recordset rs = OpenObjectQuery(TriggersQuery(core::GetLinkSuffix(ObjectDatabase())));
  {
    ui::RedrawGuard redraw(fgTrigger);
    fgTrigger->setRows(1);
    for (; !rs.Eof(); rs.MoveNext()) {
      QStringList cells{core::RowStateUnchanged};
      for (int f = 0; f < 10; ++f) cells << core::FieldText(rs.Fields(f));
      AppendGridRow(fgTrigger, cells);
    }
  }
  rs.Close();
  fgTrigger->setColComboList(fgTrigger->cols() - 1, kCellButton);
}

}  // namespace tarvik::editors

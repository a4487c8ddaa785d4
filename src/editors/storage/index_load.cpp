// The index editor's load: the index row (from ALL_INDEXES, else from
// DBA_INDEXES or USER_INDEXES), its columns and its partitions.

#include <algorithm>

#include "core/globals.h"
#include "core/picklists.h"
#include "core/recordset_helpers.h"
#include "core/texthelpers.h"
#include "editors/framework/edit_tracking.h"
#include "editors/storage/frm_index.h"
#include "editors/framework/field_layout.h"
#include "editors/storage/storage_queries.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"

namespace tarvik::editors {

void frmIndex::LoadFields() {
  cboOwner->setText(ObjectOwner());
  txtName->setText(ObjectName());
  const QString link = core::GetLinkSuffix(ObjectDatabase());
  FillIndexRow(link);
  chkUnlimited->setTag(QString::number(chkUnlimited->value()));
  FillIndexColumns(link);
  FillPartitions(link);
  CopyGrid(fgPart, fgPartBack);
}

// ALL_INDEXES shows the indexes of the tables the user may read; another
// user's index may still be in DBA_INDEXES, and the user's own in
// USER_INDEXES. Without a row the fields keep what they hold.
void frmIndex::FillIndexRow(const QString& link) {
  const core::TextBinds both{{QStringLiteral("P_OWNER"), ObjectOwner()}, {QStringLiteral("P_NAME"), ObjectName()}};
  ado::Recordset rs = core::RunBoundQuery(IndexQuery(QStringLiteral("ALL_INDEXES"), link), both);
  if (rs.Eof()) {
    rs.Close();
    if (ObjectOwner() != core::CurrentUser) {
      if (!core::CanSelectFrom(QStringLiteral("DBA_INDEXES") + link, false)) return;
      rs = core::RunBoundQuery(IndexQuery(QStringLiteral("DBA_INDEXES"), link), both);
    } else {
      rs = core::RunBoundQuery(UserIndexQuery(link), {{QStringLiteral("P_NAME"), ObjectName()}});
    }
  }
  if (!rs.Eof()) {
    const auto text = [&rs](const char* column) { return core::FieldText(rs.Fields(QString::fromLatin1(column))); };
    cboTableOwner->setText(text("TABLE_OWNER"));
    SelectListItem(cboObjectType, text("OBJECT_TYPE"));
    cboTableName->setText(text("TABLE_NAME"));
    SelectListItem(cboIndexType, text("INDEX_TYPE"));
    SelectListItem(cboStorageType, text("STORAGE_TYPE"));
    ShowStorageRow(Storage(), text);
  }
  rs.Close();
}

void frmIndex::FillIndexColumns(const QString& link) {
  txtColumn->setText(QString());
  ado::Recordset rs = core::RunBoundQuery(IndexColumnQuery(link), {{QStringLiteral("1"), ObjectOwner()},
                                                                   {QStringLiteral("2"), ObjectName()}});
  QStringList columns;
  for (; !rs.Eof(); rs.MoveNext()) columns << core::FieldText(rs.Fields(0));
  rs.Close();
  // A descending key is kept as an expression over a hidden column: the
  // expression names the column the user indexed.
  const QString desc = QStringLiteral(" DESC");
  if (std::any_of(columns.cbegin(), columns.cend(), [&](const QString& c) { return c.endsWith(desc); })) {
    ado::Recordset ex = core::RunBoundQuery(IndexExpressionQuery(link), {{QStringLiteral("1"), ObjectOwner()},
                                                                         {QStringLiteral("2"), ObjectName()}});
    for (; !ex.Eof(); ex.MoveNext()) {
      const qsizetype at = core::FieldText(ex.Fields(0)).toLongLong() - 1;
      if (at >= 0 && at < columns.size() && columns[at].endsWith(desc))
        columns[at] = IndexExpressionKey(core::FieldText(ex.Fields(1))) + desc;
    }
    ex.Close();
  }
  txtColumn->setText(columns.join(QChar(',')));
}

void frmIndex::FillPartitions(const QString& link) {
  fgPart->setRows(1);
  if (cboStorageType->text() != QLatin1String("PARTITION")) return;
  ado::Recordset rs = core::RunBoundQuery(IndexPartitionQuery(link), {{QStringLiteral("1"), ObjectOwner()},
                                                                      {QStringLiteral("2"), ObjectName()}});
  // Fields 0 to 11 go to columns 1 to 12; "PCT Used" stays empty.
  for (; !rs.Eof(); rs.MoveNext()) {
    const int row = fgPart->rows();
    fgPart->setRows(row + 1);
    fgPart->setTextMatrix(row, 0, core::RowStateUnchanged);
    for (int field = 0; field < 12; ++field) fgPart->setTextMatrix(row, field + 1, core::FieldText(rs.Fields(field)));
  }
  rs.Close();
}

}  // namespace tarvik::editors

// The cluster editor's load: the cluster row, its key columns, its cluster
// index, and the objects stored in it for the Referenced-by list.

#include "core/fillers.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/picklists.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "editors/framework/edit_tracking.h"
#include "editors/storage/frm_cluster.h"
#include "editors/storage/storage_queries.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/list_view.h"

namespace tarvik::editors {

void frmCluster::LoadFields() {
  // The lists come from the logged-on database whatever the window's.
  core::FillUserCombo(cboOwner, QString());
  core::FillTablespaceCombo(cboTablespace, QString(), QString());
  core::CopyComboItems(cboTablespace, cboIdxTablespace);
  cboOwner->setText(ObjectOwner());
  txtName->setText(ObjectName());
  const QString link = core::GetLinkSuffix(ObjectDatabase());
  FillClusterRow(link);
  ado::Recordset rs = OpenObjectQuery(ClusterColumnQuery(link));
  core::FillGridFromRecordset(rs, fgCol, false);
  rs.Close();
  CopyGrid(fgCol, fgBackCol);
  FillClusterIndex(link);
  dropped_ = false;
}

void frmCluster::FillClusterRow(const QString& link) {
  ado::Recordset rs = OpenObjectQuery(ClusterQuery(link));
  const bool found = !rs.Eof();
  const auto text = [&](const char* column) {
    return found ? core::FieldText(rs.Fields(QString::fromLatin1(column))) : QString();
  };
  const bool index = !found || text("CLUSTER_TYPE") == QLatin1String("INDEX");
  chkIndex->setValue(index ? 1 : 0);
  chkHash->setValue(index ? 0 : 1);
  txtHashkeys->setText(text("HASHKEYS"));
  chkSingleTable->setValue(text("SINGLE_TABLE").toInt());
  txtHashFunction->setText(text("FUNCTION"));
  const QString degree = text("DEGREE");
  chkParallel->setValue(found && degree != QLatin1String("1") ? 1 : 0);
  txtParallel->setText(degree == QLatin1String("DEFAULT") || degree == QLatin1String("1") ? QString() : degree);
  chkRowDependencies->setValue(text("DEPENDENCIES").toInt());
  chkCache->setValue(text("CACHE").toInt());
  ShowStorageRow(ClusterStorage(), text);
  txtSize->setText(text("KEY_SIZE"));
  txtPctUsed->setText(text("PCT_USED"));
  rs.Close();
}

// DBA_INDEXES shows the index whoever owns it; USER_INDEXES only the
// user's own.
void frmCluster::FillClusterIndex(const QString& link) {
  const QString view =
      core::CanSelectFrom(QStringLiteral("DBA_INDEXES") + link, false) ? QStringLiteral("DBA_INDEXES") : QStringLiteral("USER_INDEXES");
  ado::Recordset rs = OpenObjectQuery(ClusterIndexQuery(view, link));
  const bool found = !rs.Eof();
  const auto text = [&](const char* column) {
    return found ? core::FieldText(rs.Fields(QString::fromLatin1(column))) : QString();
  };
  txtIdxName->setText(text("INDEX_NAME"));
  ShowStorageRow(IndexStorage(), text);
  rs.Close();
}

void frmCluster::FinishLoad() { txtIdxChangeCnt->setText(QStringLiteral("0")); }

void frmCluster::ReportLoadError(const QString& description) { core::ShowPlainBox(description); }

void frmCluster::FillReferencedBy() { FillReferencedByList(ObjectOwner(), ObjectName(), ObjectDatabase()); }

// The tables stored in the cluster. Without DBA_CLU_COLUMNS only the
// user's own clusters can be read (USER_CLU_COLUMNS has no owner), so
// another owner's cluster lists nothing. Items belong to the database read.
void frmCluster::FillReferencedByList(const QString& owner, const QString& name, const QString& database) {
  lvwRefBy->removeAll();
  const QString base = database.isEmpty() ? core::MainDatabaseName : database;
  const QString link = core::GetLinkSuffix(base);
  QString sql;
  if (core::CanSelectFrom(QStringLiteral("DBA_CLU_COLUMNS") + link, false))
    sql = ClusterTablesDbaQuery(link);
  else if (owner == core::CurrentUser)
    sql = ClusterTablesUserQuery(link);
  else
    return;
  ado::Recordset rs;
  try {
    rs = core::RunBoundQuery(sql, {{QStringLiteral("P_OWNER"), owner}, {QStringLiteral("P_NAME"), name}});
    for (; !rs.Eof(); rs.MoveNext()) {
      const QString type = core::FieldText(rs.Fields(QStringLiteral("TYPE")));
      const bool invalid = core::FieldText(rs.Fields(QStringLiteral("STATUS"))) == QLatin1String("INVALID");
      const QString key = base + QChar('\\') + core::FieldText(rs.Fields(QStringLiteral("OBJECT_ID")));
      if (lvwRefBy->exists(key)) continue;  // an item that cannot be added is left out
      ui::ListItem* item = lvwRefBy->add(key,
                                         core::FieldText(rs.Fields(QStringLiteral("OWNER"))) + QChar('.') +
                                             core::FieldText(rs.Fields(QStringLiteral("NAME"))) + link,
                                         ui::TypeIconKey(type, invalid));
      item->setTag(type);
    }
    rs.Close();
  } catch (const std::exception& e) {
    core::CloseQuietly(rs);
    core::ShowPlainBox(core::ErrorDescription(e));
  }
}

}  // namespace tarvik::editors

// LoadObject: the frame of one load (its order, its end steps and its
// failure path) and the General page's sections: the properties, the
// overflow of an index-organized table, the cluster columns, the partitions
// and the external locations.

#include "core/globals.h"
#include "core/messages.h"
#include "core/picklists.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "editors/framework/dependency_lists.h"
#include "editors/framework/object_grants.h"
#include "editors/framework/storage_fields.h"
#include "editors/table/frm_table.h"
#include "editors/table/table_grids.h"
#include "editors/table/table_queries.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/ui_services.h"

namespace tarvik::editors {

namespace {

QString Text(ado::Recordset& rs, const char* field) { return core::FieldText(rs.Fields(QString::fromLatin1(field))); }

}  // namespace

void frmTable::LoadObject() {
  ui::HourglassGuard hourglass;
  loadInProgress_ = true;
  UpdateApplyButton();
  try {
    FillTableEditorLists();
    cboOwner->setText(ObjectOwner());
    txtName->setText(ObjectName());
    LoadFields();
    LoadColumns();
    LoadConstraints();
    LoadReferencingKeys();
    LoadIndexes();
    LinkConstraintIndexes();
    LoadObjectGrants(fgPriv, ObjectOwner(), ObjectName(), ObjectDatabase());
    ShowReferences(lvwRef, ObjectOwner(), ObjectType(), ObjectName(), ObjectDatabase());
    ShowReferencedBy(lvwRefBy, ObjectOwner(), ObjectType(), ObjectName(), ObjectDatabase());
    LoadTriggers();
  } catch (const std::exception& e) {
    // What was read so far stays on screen; the Tags and twins keep the
    // previous load, so apply stays off until a load succeeds.
    loadInProgress_ = false;
    loadFailed_ = true;
    UpdateApplyButton();
    core::ShowPlainBox(core::ErrorDescription(e));
    return;
  }
  SnapshotLoadedValues();
  Toolbar->setButtonEnabled(QStringLiteral("refresh"), true);
  Toolbar->setButtonEnabled(QStringLiteral("apply"), false);
  if (!cboOwner->locked()) {
    core::SetControlReadOnly(cboOwner, true);
    core::SetControlReadOnly(txtName, true);
  }
  loadInProgress_ = false;
  loadFailed_ = false;
  txtChangeCnt->setText(QStringLiteral("0"));
}

// The properties and the kind's own section.
void frmTable::LoadFields() {
  LoadProperties();
  const QString kind = cboTableType->text();
  if (kind == QLatin1String("Index-Organized"))
    LoadOverflow();
  else if (kind == QLatin1String("Cluster"))
    LoadClusterColumns(clusterOwner_, clusterName_);
  else if (kind == QLatin1String("Partition"))
    LoadPartitions();
  else if (kind == QLatin1String("External"))
    LoadExternalLocations();
}

void frmTable::LoadProperties() {
  const bool compression = core::OracleVersion >= 10;
  ado::Recordset rs =
      OpenObjectQuery(TablePropertiesQuery(core::GetLinkSuffix(ObjectDatabase()), compression));
  if (rs.Eof()) return;
  const QString kind = Text(rs, "TABLE_TYPE");
  cboTableType->setText(kind);
  LoadSegment(rs, compression);
  clusterOwner_ = Text(rs, "CLUSTER_OWNER");
  clusterName_ = Text(rs, "CLUSTER_NAME");
  cboCluster->setText(clusterName_.isEmpty() ? QString() : core::GetOwnerPrefix(clusterOwner_) + clusterName_);
  // One of the two is always selected: a table that does not keep its rows
  // for the session deletes them at commit.
  if (Text(rs, "DURATION") == QLatin1String("SYS$SESSION"))
    optPreserve->setValue(true);
  else
    optDelete->setValue(true);
  txtComment->setText(Text(rs, "COMMENTS"));
  const bool external = kind == QLatin1String("External");
  const auto qualified = [&](const char* owner, const char* name) {
    return external ? Text(rs, owner) + QChar('.') + Text(rs, name) : QString();
  };
  cboType->setText(qualified("TYPE_OWNER", "TYPE_NAME"));
  cboDefaultDirectory->setText(qualified("DEFAULT_DIRECTORY_OWNER", "DEFAULT_DIRECTORY_NAME"));
  txtAccessParameter->setText(external ? Text(rs, "ACCESS_PARAMETERS") : QString());
  txtRejectLimit->setText(external ? Text(rs, "REJECT_LIMIT") : QString());
  if (!external) txtLocation->setText(QString());
  rs.Close();
}

// The storage of the overflow segment, read from the first row.
void frmTable::LoadOverflow() {
  const bool compression = core::OracleVersion >= 10;
  ado::Recordset rs = OpenObjectQuery(OverflowQuery(core::GetLinkSuffix(ObjectDatabase()), compression));
  if (rs.Eof()) return;
  LoadSegment(rs, compression);
  txtPctThreshold->setText(Text(rs, "PCT_THRESHOLD"));
  txtIncluding->setText(Text(rs, "COLUMN_NAME"));
  rs.Close();
}

// What the table's row and its overflow's row both give: the storage,
// the freelists, the buffer pool and the options.
void frmTable::LoadSegment(ado::Recordset& rs, bool compression) {
  ShowStorageRow(BlockFields(*this), [&rs](const char* column) { return Text(rs, column); });
  txtPctUsed->setText(Text(rs, "PCT_USED"));
  txtFreelists->setText(Text(rs, "FREELISTS"));
  txtFreelistGroups->setText(Text(rs, "FREELIST_GROUPS"));
  SetBufferPool(Text(rs, "BUFFER_POOL"));
  if (compression) chkCompress->setValue(Text(rs, "COMPRESSION") == QLatin1String("DISABLED") ? 0 : 1);
  chkLogging->setValue(Text(rs, "LOGGING") == QLatin1String("YES") ? 1 : 0);
  chkCache->setValue(Text(rs, "CACHE").trimmed() == QLatin1String("Y") ? 1 : 0);
}

// The table's cluster columns, then the cluster's own grids. Without the
// DBA_ view only the logged-on user's own tables can be read (the USER_
// view names no owner).
void frmTable::LoadClusterColumns(const QString& clusterOwner, const QString& clusterName) {
  const QString link = core::GetLinkSuffix(ObjectDatabase());
  const QString owner = clusterOwner.isEmpty() ? core::CurrentUser : clusterOwner;
  const bool dba = core::CanSelectFrom(QStringLiteral("DBA_CLU_COLUMNS") + link, false);
  QStringList columns;
  if (dba || ObjectOwner() == core::CurrentUser) {
    core::TextBinds binds{{QStringLiteral("p_cluster_name"), clusterName},
                          {QStringLiteral("p_table_name"), ObjectName()}};
    if (dba) binds.insert(binds.begin(), {QStringLiteral("P_OWNER"), owner});
    ado::Recordset rs = core::RunBoundQuery(ClusterTableColumnsQuery(link, dba), binds);
    for (; !rs.Eof(); rs.MoveNext()) columns << core::FieldText(rs.Fields(0));
    rs.Close();
  }
  txtClusterColumn->setText(columns.join(QChar(',')));
  cboCluster_Click();
}

void frmTable::LoadPartitions() {
  const QString link = core::GetLinkSuffix(ObjectDatabase());
  ado::Recordset rs = OpenObjectQuery(PartitionTypeQuery(link));
  if (!rs.Eof()) cboPartitionType->setText(core::FieldText(rs.Fields(0)));
  rs.Close();
  for (ui::TextBox* box : {txtPartitionColumn, txtSubPartitionColumn}) {
    rs = OpenObjectQuery(PartitionKeyColumnsQuery(link, box == txtSubPartitionColumn));
    QStringList columns;
    for (; !rs.Eof(); rs.MoveNext()) columns << core::FieldText(rs.Fields(0));
    rs.Close();
    box->setText(columns.join(QStringLiteral(", ")));
  }
  rs = OpenObjectQuery(PartitionsQuery(link));
  fgPart->setRows(1);
  while (!rs.Eof()) {
    QStringList cells{core::RowStateUnchanged};
    for (int f = 0; f < rs.Fields().Count(); ++f) cells << core::FieldText(rs.Fields(f));
    AppendGridRow(fgPart, cells);
    rs.MoveNext();
  }
  rs.Close();
}

void frmTable::LoadExternalLocations() {
  ado::Recordset rs = OpenObjectQuery(ExternalLocationsQuery(core::GetLinkSuffix(ObjectDatabase())));
  QStringList lines;
  for (; !rs.Eof(); rs.MoveNext())
    lines << core::FieldText(rs.Fields(0)) + QChar('.') + core::FieldText(rs.Fields(1)) + QStringLiteral(" : '") +
                 core::FieldText(rs.Fields(2)) + QStringLiteral("' ");
  rs.Close();
  txtLocation->setText(lines.join(QStringLiteral("\r\n")));
}

}  // namespace tarvik::editors

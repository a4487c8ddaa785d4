// The cluster editor's statements and apply: CREATE CLUSTER with its key
// columns, the cluster index's CREATE INDEX ... ON CLUSTER, ALTER CLUSTER,
// ALTER INDEX through the index editor's builder, the recreate of either,
// and the CREATE script in the viewer.

#include "core/frmedit.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "editors/framework/edit_tracking.h"
#include "editors/storage/frm_cluster.h"
#include "editors/storage/storage_scripts.h"
#include "editors/storage/storage_queries.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"

namespace tarvik::editors {

namespace {

const QString kCheckTitle = QStringLiteral("확인작업");

// The refusal in the check box; the text stays as it was.
bool Take(const BuiltScript& built, QString& text) {
  if (built.refused()) {
    core::MsgBox(built.refusal, core::BoxIcon::Exclamation, kCheckTitle);
    return false;
  }
  text = built.text;
  return true;
}

}  // namespace

ClusterScriptState frmCluster::ScriptState() {
  if (cboOwner->text().isEmpty()) cboOwner->setText(core::CurrentUser);
  ClusterScriptState s;
  s.owner = FieldOf(cboOwner);
  s.name = FieldOf(txtName);
  for (int row = 1; row < fgCol->rows(); ++row)
    s.keys.append({{fgCol->textMatrix(row, 1), row < fgBackCol->rows() ? fgBackCol->textMatrix(row, 1) : QString(), false},
                   fgCol->textMatrix(row, 2)});
  s.indexed = FieldOf(chkIndex);
  s.singleTable = FieldOf(chkSingleTable);
  s.hashKeys = FieldOf(txtHashkeys);
  s.hashFunction = FieldOf(txtHashFunction);
  s.size = FieldOf(txtSize);
  s.pctUsed = FieldOf(txtPctUsed);
  s.parallel = FieldOf(chkParallel);
  s.degree = FieldOf(txtParallel);
  s.rowDependencies = FieldOf(chkRowDependencies);
  s.cache = FieldOf(chkCache);
  s.storage = StorageStateOf(ClusterStorage());
  s.indexName = FieldOf(txtIdxName);
  s.indexStorage = StorageStateOf(IndexStorage());
  return s;
}

bool frmCluster::BuildCreateStatement(QString& text) {
  try {
    return Take(CreateClusterScript(ScriptState()), text);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    return false;
  }
}

// The index goes into the cluster owner's schema.
bool frmCluster::BuildClusterIndexStatement(QString& text) {
  try {
    return Take(CreateClusterIndexScript(ScriptState()), text);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    return false;
  }
}

bool frmCluster::BuildAlterStatement(QString& text) {
  try {
    text = AlterClusterScript(ScriptState());
    return true;
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    return false;
  }
}

bool frmCluster::BuildAlterIndexText(QString& text) {
  try {
    const ClusterScriptState s = ScriptState();
    text = AlterIndexScript(s.owner, s.indexName, s.indexStorage);
    return true;
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    return false;
  }
}

// ---- apply ----

void frmCluster::ApplyChanges() {
  if (!ClusterExists() || chkRecreate->value() == 1)
    CreateCluster();
  else
    AlterCluster();
}

// A new cluster, or a loaded one dropped and created again with its
// tables; a hash cluster gets no index.
void frmCluster::CreateCluster() {
  QString cluster, index;
  if (!BuildCreateStatement(cluster)) return;
  if (!txtIdxName->text().isEmpty() && chkHash->value() != 1 && !BuildClusterIndexStatement(index)) return;
  ApplyRun run;
  if (ClusterExists()) {
    if (!ConfirmDropOfStoredTables()) return;
    run.statements << QStringLiteral("DROP CLUSTER ") + OwnerPrefix(cboOwner) + ScriptName(txtName) +
                          QStringLiteral(" INCLUDING TABLES CASCADE CONSTRAINTS");
    run.dropAt = 0;
    // Gone now: a failed CREATE is retried without dropping again.
    run.after[0] = [this] {
      dropped_ = true;
      chkRecreate->setValue(0);
    };
  }
  run.createAt = int(run.statements.size());
  run.statements << cluster;
  if (!index.isEmpty()) run.statements << index;
  if (Mode() != EditorMode::New) {
    run.after[int(run.statements.size()) - 1] = [this] {
      dropped_ = false;
      chkRecreate->setValue(0);
      chkIdxRecreate->setValue(0);
    };
  }
  RunApply(run);
}

// ALTER CLUSTER when the cluster's fields counted, then the index: ALTER
// INDEX, or CREATE INDEX when there is none or it is recreated (dropping
// the loaded one first).
void frmCluster::AlterCluster() {
  QString cluster, index;
  if (ChangeCount() > 0 && !BuildAlterStatement(cluster)) return;
  bool dropIndex = false;
  if (ChangeCountOf(txtIdxChangeCnt) > 0 && !txtIdxName->text().isEmpty()) {
    const bool fresh = !IndexLoaded() || chkIdxRecreate->value() == 1;
    if (!(fresh ? BuildClusterIndexStatement(index) : BuildAlterIndexText(index))) return;
    dropIndex = fresh && IndexLoaded();
  }
  ApplyRun run;
  if (!cluster.isEmpty()) run.statements << cluster;
  if (dropIndex) {
    run.dropAt = int(run.statements.size());
    run.statements << QStringLiteral("DROP INDEX ") + OwnerPrefix(cboOwner) + core::QuoteIdent(txtIdxName->tag());
  }
  if (!index.isEmpty()) run.statements << index;
  RunApply(run);
}

void frmCluster::ReportApplyFailure(const QString& description) { core::ShowErrorBox(description); }

bool frmCluster::ConfirmDropOfStoredTables() {
  ado::Recordset rs = core::RunBoundQuery(ClusterStoredTablesQuery(), {{QStringLiteral("1"), ObjectOwner()},
                                                                       {QStringLiteral("2"), ObjectName()}});
  QStringList tables;
  for (; !rs.Eof(); rs.MoveNext()) tables << ObjectOwner() + QChar('.') + core::FieldText(rs.Fields(0));
  rs.Close();
  if (tables.isEmpty()) return true;
  const QString question = QStringLiteral("Cluster를 다시 만들면 저장된 Table도 함께 삭제됩니다.") + kCrLf + kCrLf +
                           tables.join(kCrLf) + kCrLf + kCrLf + QStringLiteral("계속하시겠습니까?");
  return core::MsgBox(question, core::BoxIcon::Question, kCheckTitle, core::BoxButtons::YesNo) ==
         core::BoxAnswer::Yes;
}

// The CREATE script in every mode, in the viewer as it opens.
void frmCluster::ShowCreateScript() {
  QString cluster, index;
  if (!BuildCreateStatement(cluster)) return;
  if (!txtIdxName->text().isEmpty() && !BuildClusterIndexStatement(index)) return;
  core::ValueEditorText = cluster + QStringLiteral(";") + kCrLf;
  if (!index.isEmpty()) core::ValueEditorText += kCrLf + index + QStringLiteral(";");
  core::ShowSharedValueViewer();
}


// CREATE CLUSTER writes the key columns; the index is a statement of its own.
void frmCluster::KeepCreatedBaseline() { KeepGridAsWritten(fgCol, fgBackCol); }

bool frmCluster::WrittenByCreate(const QWidget* field) const { return FieldCounter(field) != txtIdxChangeCnt; }

}  // namespace tarvik::editors

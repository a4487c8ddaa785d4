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
#include "editors/skeleton/recreate_trial.h"
#include "editors/storage/frm_cluster.h"
#include "editors/storage/index_ddl.h"
#include "editors/storage/storage_clauses.h"
#include "editors/storage/storage_queries.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/ui_services.h"

namespace tarvik::editors {

namespace {

const QString kCheckTitle = QStringLiteral("확인작업");
const QString kNoName = QStringLiteral("Cluster Name을 입력하세요!");
const QString kNoColumn = QStringLiteral("Cluster Column을 정확히 입력하세요!");
const QString kNoHashKeys = QStringLiteral("HashKeys를 정확히 입력하세요!");
const QString kNothingToDo = QStringLiteral("처리할 작업이 없습니다!");

bool Refuse(const QString& message) {
  core::MsgBox(message, core::BoxIcon::Exclamation, kCheckTitle);
  return false;
}

// The attribute clauses of a CREATE, each filled one in order.
QStringList FilledClauses(const std::vector<std::pair<const char*, QString>>& clauses) {
  QStringList lines;
  for (const auto& [keyword, value] : clauses)
    if (!value.isEmpty()) lines << ClauseLine(QString::fromLatin1(keyword) + value);
  return lines;
}

}  // namespace

bool frmCluster::BuildCreateStatement(QString& text) {
  try {
    if (cboOwner->text().isEmpty()) cboOwner->setText(core::CurrentUser);
    if (txtName->text().trimmed().isEmpty()) return Refuse(kNoName);
    // Key names as loaded are written as the dictionary needs them.
    QStringList names, types;
    int width = 0;
    for (int row = 1; row < fgCol->rows(); ++row) {
      const QString cell = fgCol->textMatrix(row, 1);
      const QString loaded = row < fgBackCol->rows() ? fgBackCol->textMatrix(row, 1) : QString();
      const QString name = cell.isEmpty() ? cell : NameText(cell, loaded);
      if (!fgCol->textMatrix(row, 2).isEmpty()) width = std::max(width, int(core::ByteLength(name)));
      if (name.isEmpty()) continue;
      names << name;
      types << fgCol->textMatrix(row, 2);
    }
    if (width == 0) return Refuse(kNoColumn);

    QStringList lines{QStringLiteral("CREATE CLUSTER ") + OwnerPrefix(cboOwner) + NameText(txtName),
                      QStringLiteral("   (")};
    for (int i = 0; i < names.size(); ++i)
      lines << QStringLiteral("    ") + core::PadBytes(names[i], int16_t(width)) + QChar(' ') + types[i] +
                   (i + 1 < names.size() ? QStringLiteral(",") : QString());
    lines << QStringLiteral("   )");
    if (chkIndex->value() == 1) {
      lines << ClauseLine(QStringLiteral("INDEX "));
    } else {
      if (txtHashkeys->text().trimmed().isEmpty()) return Refuse(kNoHashKeys);
      if (chkSingleTable->value() == 1) lines << ClauseLine(QStringLiteral("SINGLE TABLE "));
      lines << ClauseLine(QStringLiteral("HASHKEYS ") + txtHashkeys->text() + QChar(' '));
      if (!txtHashFunction->text().isEmpty())
        lines << ClauseLine(QStringLiteral("HASH IS ") + txtHashFunction->text() + QChar(' '));
    }
    lines << FilledClauses({{"TABLESPACE ", cboTablespace->text().isEmpty() ? QString() : NameText(cboTablespace)},
                            {"SIZE ", txtSize->text()},
                            {"PCTFREE ", txtPctFree->text()},
                            {"PCTUSED ", txtPctUsed->text()},
                            {"INITRANS ", txtIniTrans->text()},
                            {"MAXTRANS ", txtMaxTrans->text()}});
    lines << StorageClause(CreateStorageItems(ClusterStorage()));
    if (chkParallel->value() == 1) lines << ClauseLine(QStringLiteral("PARALLEL ") + txtParallel->text());
    if (chkRowDependencies->value() == 1) lines << ClauseLine(QStringLiteral("ROWDEPENDENCIES "));
    if (chkCache->value() == 1) lines << ClauseLine(QStringLiteral("CACHE "));
    text = lines.join(kCrLf);
    return true;
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    return false;
  }
}

// The index goes into the cluster owner's schema.
bool frmCluster::BuildClusterIndexStatement(QString& text) {
  try {
    if (cboOwner->text().isEmpty()) cboOwner->setText(core::CurrentUser);
    if (txtName->text().trimmed().isEmpty()) return Refuse(kNoName);
    const QString prefix = OwnerPrefix(cboOwner);
    QStringList lines{QString(), QStringLiteral("CREATE INDEX ") + prefix + NameText(txtIdxName) + QChar(' '),
                      ClauseLine(QStringLiteral("ON CLUSTER ") + prefix + NameText(txtName) + QChar(' '))};
    lines << FilledClauses(
        {{"TABLESPACE ", cboIdxTablespace->text().isEmpty() ? QString() : NameText(cboIdxTablespace)},
         {"PCTFREE ", txtIdxPctFree->text()},
         {"INITRANS ", txtIdxIniTrans->text()},
         {"MAXTRANS ", txtIdxMaxTrans->text()}});
    lines << StorageClause(CreateStorageItems(IndexStorage()));
    text = lines.join(kCrLf);
    return true;
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    return false;
  }
}

bool frmCluster::BuildAlterStatement(QString& text) {
  try {
    if (cboOwner->text().isEmpty()) cboOwner->setText(core::CurrentUser);
    // An emptied field has no value to set.
    const auto set = [](const auto* field) { return Changed(field) && !field->text().isEmpty(); };
    QStringList clauses;
    if (set(cboTablespace)) clauses << ClauseLine(QStringLiteral("TABLESPACE ") + NameText(cboTablespace));
    const std::pair<const char*, ui::TextBox*> attributes[] = {{"SIZE ", txtSize},         {"PCTFREE ", txtPctFree},
                                                               {"PCTUSED ", txtPctUsed},   {"INITRANS ", txtIniTrans},
                                                               {"MAXTRANS ", txtMaxTrans}};
    for (const auto& [keyword, field] : attributes)
      if (set(field)) clauses << ClauseLine(QString::fromLatin1(keyword) + field->text());

    QStringList items;
    const std::pair<const char*, ui::TextBox*> extents[] = {
        {"INITIAL", txtInitialExtent}, {"NEXT", txtNextExtent}, {"MINEXTENTS", txtMinExtents}};
    for (const auto& [keyword, field] : extents)
      if (set(field)) items << StorageItem(QString::fromLatin1(keyword), field->text());
    if (set(txtMaxExtents))
      items << StorageItem(QStringLiteral("MAXEXTENTS"), txtMaxExtents->text());
    else if (Changed(chkUnlimited) && chkUnlimited->value() == 1)
      items << QStringLiteral("        MAXEXTENTS UNLIMITED");
    if (set(txtPctIncrease)) items << StorageItem(QStringLiteral("PCTINCREASE"), txtPctIncrease->text());
    clauses << StorageClause(items);

    if (chkParallel->value() == 1 && (Changed(txtParallel) || Changed(chkParallel)))
      clauses << ClauseLine(QStringLiteral("PARALLEL ") + txtParallel->text());
    else if (Changed(chkParallel))
      clauses << ClauseLine(QStringLiteral("NOPARALLEL "));
    if (Changed(chkRowDependencies))
      clauses << ClauseLine(chkRowDependencies->value() == 1 ? QStringLiteral("ROWDEPENDENCIES ")
                                                             : QStringLiteral("NOROWDEPENDENCIES "));
    if (Changed(chkCache))
      clauses << ClauseLine(chkCache->value() == 1 ? QStringLiteral("CACHE ") : QStringLiteral("NOCACHE "));

    text = clauses.isEmpty() ? QString()
                             : (QStringList{QStringLiteral("ALTER CLUSTER ") + OwnerPrefix(cboOwner) +
                                            NameText(txtName)} +
                                clauses)
                                   .join(kCrLf);
    return true;
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    return false;
  }
}

bool frmCluster::BuildAlterIndexText(QString& text) {
  return BuildAlterIndexStatement(cboOwner, txtIdxName, IndexStorage(), text);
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
  const bool recreate = ClusterExists();
  try {
    if (recreate && !ConfirmDropOfStoredTables()) return;
    ui::HourglassGuard hourglass;
    bool ran = false;
    if (recreate) {
      const QString drop = QStringLiteral("DROP CLUSTER ") + OwnerPrefix(cboOwner) + NameText(txtName) +
                           QStringLiteral(" INCLUDING TABLES CASCADE CONSTRAINTS");
      TryRecreate(index.isEmpty() ? QStringList{drop, cluster} : QStringList{drop, cluster, index});
      RunStatement(drop, ran);
      // Gone now: a failed CREATE is retried without dropping again.
      dropped_ = true;
      chkRecreate->setValue(0);
    }
    RunStatement(cluster, ran);
    if (!index.isEmpty()) RunStatement(index, ran);
  } catch (const std::exception& e) {
    // The window keeps its edits for the next apply, which passes over
    // what already ran.
    core::ShowErrorBox(core::ErrorDescription(e));
    return;
  }
  if (Mode() == QLatin1String("new")) {
    TakeCreatedObject();
  } else {
    dropped_ = false;
    chkRecreate->setValue(0);
    chkIdxRecreate->setValue(0);
  }
  LoadObject();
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
  if (cluster.isEmpty() && index.isEmpty()) {
    core::ShowNoticeBox(kNothingToDo);
    return;
  }
  QStringList statements;
  if (!cluster.isEmpty()) statements << cluster;
  if (dropIndex)
    statements << QStringLiteral("DROP INDEX ") + OwnerPrefix(cboOwner) + core::QuoteIdent(txtIdxName->tag());
  if (!index.isEmpty()) statements << index;
  bool ran = false;
  try {
    ui::HourglassGuard hourglass;
    if (dropIndex) TryRecreate(statements);
    for (const QString& statement : statements) RunStatement(statement, ran);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    return;
  }
  LoadObject();
}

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

}  // namespace tarvik::editors

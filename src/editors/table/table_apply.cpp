// Apply: the CREATE script for a new or recreated table, else the ALTER
// script, cut into statements and run in order; then the window takes the
// created table and reloads. The builders get the window's state here.

#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "core/typed_text.h"
#include "editors/table/frm_table.h"
#include "editors/framework/edit_tracking.h"
#include "editors/table/table_scripts.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui_services.h"

namespace tarvik::editors {

namespace {


// A field the statements take as SQL text (a size, a number): a typed value
// must end no statement, so the cut at ";" CR LF never runs a part of it.
ScriptField Fragment(const ui::TextBox* box) {
  const QString text = box->text();
  return {text == box->tag() ? text : core::TypedFragment(text), box->tag(), false};
}

// A name field: as loaded or picked from its list, the dictionary's name
// (quoted where it needs); typed, one identifier (else it throws).
ScriptField ScriptedName(const ui::ComboBox* box) {
  return {WrittenName(FieldOf(box)), box->tag().isEmpty() ? QString() : core::QuoteIdent(box->tag()), false};
}

// An object field whose list items read OWNER.NAME (the clusters): as
// loaded or picked, owner and name each as the dictionary spells it
// (quoted where it needs); typed, plain parts joined by dots or one name.
ScriptField ScriptedObject(const ui::ComboBox* box) {
  const auto dictionary = [](const QString& text) {
    const qsizetype dot = text.indexOf(QChar('.'));
    if (text.isEmpty() || dot < 0) return text.isEmpty() ? text : core::QuoteIdent(text);
    return core::QuoteIdent(text.left(dot)) + QChar('.') + core::QuoteIdent(text.mid(dot + 1));
  };
  const ScriptField f = FieldOf(box);
  return {!f.changed() || f.listed ? dictionary(f.text) : core::TypedIdent(f.text, true), dictionary(box->tag()),
          false};
}

// The typed cells the statements take as SQL text (types, defaults,
// conditions, sizes) are checked the same way; names are checked where the
// builders write them.
void CheckTypedCells(const ScriptGrid& grid, std::initializer_list<int> cols,
                     QString (*check)(const QString&) = core::TypedFragment) {
  for (int r = 1; r < grid.rows(); ++r) {
    if (grid.row(r).deleted) continue;
    for (int c : cols)
      if (!(grid.row(r).loaded && !grid.cell(r, c).changed())) check(grid.text(r, c));
  }
}

}  // namespace

// The table as statements name it: as typed for a new table, as loaded
// (quoted where it needs) for an existing one.
QString frmTable::TargetName() const {
  const bool loaded = Mode() != EditorMode::New;
  return loaded ? core::ScriptOwnerPrefix(ObjectOwner(), true) + core::ScriptName(ObjectName(), true)
                : core::ScriptOwnerPrefix(cboOwner->text(), false) + core::ScriptName(txtName->text(), false);
}

TableScriptState frmTable::ScriptState() const {
  TableScriptState s;
  s.target = TargetName();
  s.kind = cboTableType->text();
  s.recreate = chkRecreate->value() != 0 && !DropPending();
  s.oracleVersion = core::OracleVersion;
  s.comment = FieldOf(txtComment);
  s.tablespace = ScriptedName(cboTablespace);
  s.pctFree = Fragment(txtPctFree);
  s.pctUsed = Fragment(txtPctUsed);
  s.iniTrans = Fragment(txtIniTrans);
  s.maxTrans = Fragment(txtMaxTrans);
  s.initialExtent = Fragment(txtInitialExtent);
  s.nextExtent = Fragment(txtNextExtent);
  s.minExtents = Fragment(txtMinExtents);
  s.maxExtents = Fragment(txtMaxExtents);
  s.pctIncrease = Fragment(txtPctIncrease);
  s.freelists = Fragment(txtFreelists);
  s.freelistGroups = Fragment(txtFreelistGroups);
  s.bufferPool = FieldOf(cboBufferPool);
  s.bufferPool.text = core::TypedFragment(s.bufferPool.text);
  s.pctThreshold = Fragment(txtPctThreshold);
  s.including = {txtIncluding->text() == txtIncluding->tag() ? txtIncluding->text() : core::TypedIdent(txtIncluding->text()),
                 txtIncluding->tag()};
  s.cluster = ScriptedObject(cboCluster);
  s.clusterColumns = {txtClusterColumn->text() == txtClusterColumn->tag() ? txtClusterColumn->text()
                                                                          : script::TypedNameList(txtClusterColumn->text()),
                      txtClusterColumn->tag()};
  s.unlimited = chkUnlimited->value();
  s.logging = chkLogging->value();
  s.compress = chkCompress->value();
  s.cache = chkCache->value();
  s.deleteRows = optDelete->value();
  s.columns = ScriptGrid(*fgCol->gridData(), *fgColBack);
  s.constraints = ScriptGrid(*fgCon->gridData(), *fgConBack);
  s.indexes = ScriptGrid(*fgIdx->gridData(), *fgIdxBack);
  s.privileges = ScriptGrid(*fgPriv->gridData(), *fgPrivBack);
  CheckTypedCells(s.columns, {kColType, kColDefault});
  CheckTypedCells(s.constraints, {kConCondition});
  CheckTypedCells(s.indexes, {kIdxPctFree, kIdxIniTrans, kIdxMaxTrans, kIdxInitial, kIdxNext, kIdxMinExtents,
                              kIdxMaxExtents, kIdxPctIncrease});
  CheckTypedCells(s.indexes, {kIdxTablespace}, [](const QString& text) { return core::TypedIdent(text); });
  return s;
}

bool frmTable::BuildCreateStatement(QString& text) {
  return TakeBuilt([&] { return BuildCreateTableScript(ScriptState()); }, text);
}

bool frmTable::BuildAlterStatement(QString& text) {
  return TakeBuilt([&] { return BuildAlterTableScript(ScriptState()); }, text);
}

// Whether a DROP may go ahead: a table that holds rows is only dropped
// after the user said yes.
bool frmTable::ConfirmDropOfData() {
  const QString target = TargetName();
  bool rows = false;
  try {
    ado::Recordset rs = core::MainConnection->Execute(QStringLiteral("SELECT 1 FROM ") + target +
                                                      QStringLiteral(" WHERE ROWNUM = 1"));
    rows = !rs.Eof();
    rs.Close();
  } catch (const std::exception&) {
    return true;  // nothing readable to lose; the DROP reports its own failure
  }
  return !rows || core::MsgBox(QStringLiteral("테이블 ") + target +
                                   QStringLiteral(" 의 데이터가 모두 삭제됩니다. 계속하시겠습니까?"),
                               core::BoxIcon::Question, QStringLiteral("확인작업"),
                               core::BoxButtons::YesNo) == core::BoxAnswer::Yes;
}

// A new table, a recreate (its DROP, when it has not run yet, and the
// CREATE) or a DROP that ran before: the CREATE script; else the ALTER one.
void frmTable::ApplyChanges() {
  const bool creating = ObjectName().isEmpty() || chkRecreate->value() != 0 || DropPending();
  const bool dropping = creating && chkRecreate->value() != 0 && !DropPending();
  QString script;
  if (!(creating ? BuildCreateStatement(script) : BuildAlterStatement(script))) return;
  ApplyRun run{SplitScript(script)};
  if (dropping && !run.statements.isEmpty() && !ConfirmDropOfData()) return;
  // The CREATE TABLE statement is the first, or the second after the DROP.
  if (creating) run.createAt = dropping ? 1 : 0;
  if (dropping) run.dropAt = 0;
  RunApply(run);
}

void frmTable::ReportApplyFailure(const QString& description) { core::ShowErrorBox(description); }

void frmTable::AfterApply() { txtChangeCnt->setText(QStringLiteral("0")); }

// CREATE TABLE writes the columns (their comments come after it) and, in
// an index-organized table, the primary key; the constraints, indexes and
// grants are statements of their own.
void frmTable::KeepCreatedBaseline() {
  for (int r = 1; r < fgCol->rows(); ++r) {
    if (fgCol->rowHidden(r) || fgCol->textMatrix(r, kColName).isEmpty()) continue;
    KeepRowAsWritten(fgCol, fgColBack, r);
    fgColBack->setTextMatrix(r, kColComments, QString());
  }
  if (cboTableType->text() != QLatin1String("Index-Organized")) return;
  for (int r = 1; r < fgCon->rows(); ++r) {
    if (fgCon->textMatrix(r, kConType) != QLatin1String("Primary")) continue;
    KeepRowAsWritten(fgCon, fgConBack, r);
    const int x = int(fgCon->valueMatrix(r, kConIndexRow));
    if (x >= 1 && x < fgIdx->rows()) KeepRowAsWritten(fgIdx, fgIdxBack, x);
    break;
  }
}

bool frmTable::WrittenByCreate(const QWidget* field) const { return field != txtComment; }

}  // namespace tarvik::editors

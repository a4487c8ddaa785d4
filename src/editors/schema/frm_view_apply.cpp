// The view editor's statements and apply. A view is never altered in
// place: a changed query or column name takes the create road (CREATE OR
// REPLACE VIEW, then the comments and the privileges); anything else the
// comment road (the changed comments and the privilege difference).

#include "core/messages.h"
#include "core/runtime_error.h"
#include "core/script_lines.h"
#include "editors/schema/frm_view.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/ui_services.h"

namespace tarvik::editors {

namespace {

using core::kCrLf;
const QString kInstructionTitle = QStringLiteral("작업지시");

}  // namespace

// Plain exclamation boxes: their texts are not centred as a notice's are.
void frmView::ShowCheckBox(const QString& text) { core::MsgBox(text, core::BoxIcon::Exclamation, kInstructionTitle); }

ViewScriptState frmView::ViewState() const {
  ViewScriptState state;
  state.owner = FieldOf(cboOwner);
  state.name = FieldOf(txtName);
  state.query = txtSQL->text();
  state.comment = FieldOf(txtComment);
  state.commentKeyword = CommentKeyword();
  state.isNew = Mode() == EditorMode::New;
  state.columns = ScriptGrid(*fgCol->gridData(), *fgColBack);
  state.privileges = ScriptGrid(*fgPriv->gridData(), *fgPrivBack);
  return state;
}

// ---- the builders ----

bool frmView::BuildCreateStatement(QString& text) {
  ViewScriptState state = ViewState();
  return TakeBuilt(
      [&] {
        if (const QString refusal = ViewCreateRefusal(state); !refusal.isEmpty()) return Refused(refusal);
        // A name that is no identifier is refused before the query runs.
        WrittenObject(state.owner, state.name);
        ProbeQuery(state);
        return CreateViewScript(state);
      },
      text, ShowCheckBox);
}

bool frmView::BuildAlterStatement(QString& text) {
  return TakeBuilt([&] { return AlterViewScript(ViewState()); }, text);
}

// ---- the create road ----

QStringList frmView::CreateRoadStatements(const QString& createStatement) { return {createStatement}; }

bool frmView::CreateRoadScript(QString& script) {
  return TakeBuilt([&] { return ViewCreateRoadScript(ViewState()); }, script);
}

// The comment road while the query and the column names are as loaded;
// else the create road's statements, then the comments and grants.
void frmView::ApplyChanges() {
  ApplyRun run;
  QString script;
  if (txtSQL->text() == txtSQL->tag() && !ViewColumnsRenamed(ViewState())) {
    if (!BuildAlterStatement(script)) return;
  } else {
    QString create;
    if (!BuildCreateStatement(create) || !CreateRoadScript(script)) return;
    run.statements = CreateRoadStatements(create);
    if (run.statements.isEmpty()) return;
    // The road's last statement creates the object; a road of more drops it first.
    run.createAt = int(run.statements.size()) - 1;
    if (run.statements.size() > 1) run.dropAt = 0;
  }
  run.statements += SplitScript(script);
  RunApply(run);
}

void frmView::ReportApplyFailure(const QString& description) { core::ShowErrorBox(description); }

void frmView::ShowCreateScript() {
  try {
    QString create, script;
    if (!BuildCreateStatement(create) || !TakeBuilt([&] { return ViewCommentGrantScript(ViewState()); }, script))
      return;
    ScriptPreview(create + QStringLiteral(";") + kCrLf + kCrLf + script);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}


bool frmView::WrittenByCreate(const QWidget* field) const { return field != txtComment; }

void frmView::KeepCreatedBaseline() {
  for (int r = 1; r < fgCol->rows() && r < fgColBack->rows(); ++r) fgColBack->setTextMatrix(r, 1, fgCol->textMatrix(r, 1));
}

}  // namespace tarvik::editors

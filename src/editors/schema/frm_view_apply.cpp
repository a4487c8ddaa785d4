// The view editor's statements and apply. A view is never altered in
// place: a changed query or column name takes the create road (CREATE OR
// REPLACE VIEW, then the comments and the privileges); anything else the
// comment road (the changed comments and the privilege difference).

#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "core/script_lines.h"
#include "core/texthelpers.h"
#include "core/typed_text.h"
#include "editors/framework/object_grants.h"
#include "editors/skeleton/recreate_trial.h"
#include "editors/schema/frm_view.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/ui_services.h"

namespace tarvik::editors {

namespace {

using core::kCrLf;
const QString kNothingToDo = QStringLiteral("처리할 작업이 없습니다!");
const QString kInstructionTitle = QStringLiteral("작업지시");

}  // namespace

// ---- the checks of the column grid ----

// Plain exclamation boxes: their texts are not centred as a notice's are.
void frmView::ShowCheckBox(const QString& text) { core::MsgBox(text, core::BoxIcon::Exclamation, kInstructionTitle); }

bool frmView::ColumnsRenamed() {
  try {
    for (int r = 1; r < fgCol->rows(); ++r) {
      const QString loaded = r < fgColBack->rows() ? fgColBack->textMatrix(r, 1) : QString();
      if (fgCol->textMatrix(r, 1) != loaded) return true;
    }
    return false;
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    return false;
  }
}

bool frmView::HasDuplicateColumnNames() {
  try {
    for (int r = 1; r < fgCol->rows(); ++r)
      for (int s = r + 1; s < fgCol->rows(); ++s)
        if (fgCol->textMatrix(r, 1) == fgCol->textMatrix(s, 1)) return true;
    return false;
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    return false;
  }
}

bool frmView::CheckCreateFields() {
  if (txtName->text().isEmpty()) {
    ShowCheckBox(QStringLiteral("View Name 을 입력하세요!"));
    return false;
  }
  if (fgCol->rows() <= 1) {
    ShowCheckBox(QStringLiteral("View Select문 검증후 View Column을 확인하세요!"));
    return false;
  }
  if (HasDuplicateColumnNames()) {
    ShowCheckBox(QStringLiteral("View Column 명이 중복됩니다!") + kCrLf + QStringLiteral("View Column을 확인하세요!"));
    return false;
  }
  return true;
}

// ---- names and texts in the statements ----

QString frmView::ColumnName(int row) const {
  const QString name = fgCol->textMatrix(row, 1);
  const bool loaded = row < fgColBack->rows() && fgColBack->textMatrix(row, 1) == name && !name.isEmpty();
  return loaded ? core::QuoteIdent(name) : core::TypedIdent(name);
}

QString frmView::ColumnList() const {
  QStringList names;
  for (int r = 1; r < fgCol->rows(); ++r) names << ColumnName(r);
  return QStringLiteral("(") + names.join(QStringLiteral(", ")) + QStringLiteral(") ");
}

QString frmView::CommentScript(bool changedOnly) const {
  const QString object = ObjectText();
  QString script;
  const QString comment = txtComment->text();
  if (changedOnly ? comment != txtComment->tag() : !comment.isEmpty())
    script += QStringLiteral("COMMENT ON ") + CommentKeyword() + QChar(' ') + object + QStringLiteral(" IS '") +
              core::EscapeLiteral(comment) + QStringLiteral("';") + kCrLf;
  for (int r = 1; r < fgCol->rows(); ++r) {
    const QString text = fgCol->textMatrix(r, 5);
    const QString loaded = r < fgColBack->rows() ? fgColBack->textMatrix(r, 5) : QString();
    if (changedOnly ? text != loaded : !text.isEmpty())
      script += QStringLiteral("COMMENT ON COLUMN ") + object + QChar('.') + ColumnName(r) + QStringLiteral(" IS '") +
                core::EscapeLiteral(text) + QStringLiteral("';") + kCrLf;
  }
  return script;
}

// ---- the builders ----

bool frmView::BuildCreateStatement(QString& text) {
  try {
    if (!CheckCreateFields()) return false;
    text = QStringLiteral("CREATE OR REPLACE VIEW ") + ObjectText() + QChar(' ') + kCrLf;
    if (QueryColumnsDiffer()) text += ColumnList();
    text += QStringLiteral("AS ") + kCrLf + txtSQL->text();
    return true;
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    return false;
  }
}

bool frmView::BuildAlterStatement(QString& text) {
  try {
    QString privileges;
    if (!BuildGrantRevokeScript(fgPriv, fgPrivBack, ObjectText(), privileges, QString())) return false;
    text += CommentScript(true) + privileges;
    return true;
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    return false;
  }
}

bool frmView::BuildCommentGrantScript(QString& text) {
  try {
    QString grants;
    if (!BuildGrantScript(fgPriv, ObjectText(), grants, QString())) return false;
    text += CommentScript(false) + grants;
    return true;
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    return false;
  }
}

// ---- the create road ----

QStringList frmView::CreateRoadStatements(const QString& createStatement) { return {createStatement}; }

// CREATE OR REPLACE VIEW keeps the view's grants and drops its comments:
// the comments are written again, and an existing view's grants change by
// their difference, so a grant deleted in the grid is revoked.
bool frmView::CreateRoadScript(QString& script) {
  if (Mode() == QLatin1String("new")) return BuildCommentGrantScript(script);
  try {
    QString privileges;
    if (!BuildGrantRevokeScript(fgPriv, fgPrivBack, ObjectText(), privileges, QString())) return false;
    script += CommentScript(false) + privileges;
    return true;
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    return false;
  }
}

// The window keeps its edits and mode: the next apply passes over the
// statements that already ran.
void frmView::AfterFailedApply(bool /*ran*/, bool /*created*/) {}

void frmView::ApplyChanges() {
  QString create, script;
  QStringList statements;
  const bool renamed = ColumnsRenamed();
  if (txtSQL->text() == txtSQL->tag() && !renamed) {
    if (!BuildAlterStatement(script)) return;
    if (script.isEmpty()) {
      core::ShowNoticeBox(kNothingToDo);
      return;
    }
  } else {
    if (!BuildCreateStatement(create) || !CreateRoadScript(script)) return;
    statements = CreateRoadStatements(create);
    if (statements.isEmpty()) return;
  }
  bool ran = false;
  int done = 0;
  try {
    ui::HourglassGuard hourglass;
    // A road that drops the object before it creates it again is tried
    // whole first.
    if (statements.size() > 1) TryRecreate(statements + SplitScript(script));
    for (const QString& statement : statements) {
      RunStatement(statement, ran);
      ++done;
    }
    for (const QString& piece : SplitScript(script)) RunStatement(piece, ran);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    AfterFailedApply(ran, done == statements.size());
    return;
  }
  if (!statements.isEmpty() && Mode() == QLatin1String("new")) TakeCreatedObject();
  LoadObject();
}

void frmView::ShowCreateScript() {
  try {
    QString create, script;
    if (!BuildCreateStatement(create) || !BuildCommentGrantScript(script)) return;
    ScriptPreview(create + QStringLiteral(";") + kCrLf + kCrLf + script);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

}  // namespace tarvik::editors

// Apply and the script preview: the editor changes the database only
// through the text its builders generate, and the preview shows the very
// text the builders give apply for a new object.

#include <QPushButton>
#include <QRegularExpression>

#include "core/frmedit.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "core/script_lines.h"
#include "core/sql_scan.h"
#include "core/texthelpers.h"
#include "core/typed_text.h"
#include "editors/framework/node_upkeep.h"
#include "editors/framework/object_grants.h"
#include "editors/skeleton/editor_skeleton.h"
#include "editors/skeleton/recreate_trial.h"
#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/ddl_trial.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui_services.h"

namespace tarvik::editors {

namespace {

const QString kNothingToDo = QStringLiteral("처리할 작업이 없습니다!");

// A typed name in upper case; one the builder will refuse keeps what the
// user typed, so the refusal shows it.
QString PlainUpper(const QString& typed) { return core::TypedNameFault(typed).isEmpty() ? typed.toUpper() : typed; }

}  // namespace

bool EditorSkeleton::PrepareCreateNames(const QString& noNameNotice) {
  const bool creating = mode_ == EditorMode::New;
  if (cboOwner) {
    if (cboOwner->text().isEmpty())
      cboOwner->setText(core::CurrentUser);
    else if (creating)
      cboOwner->setText(PlainUpper(cboOwner->text()));
  }
  if (txtName->text().isEmpty()) {
    core::ShowNoticeBox(noNameNotice);
    return false;
  }
  if (creating) txtName->setText(PlainUpper(txtName->text()));
  return true;
}

// The CREATE statement and the GRANT of every privilege row.
bool EditorSkeleton::CreateScript(QString& ddl, QString& privileges) {
  if (!BuildCreateStatement(ddl)) return false;
  // Taken after the builder, which may have normalised owner and name.
  return !fgPriv || BuildGrantScript(fgPriv, GrantTarget(true), privileges, kind_.objectKeyword);
}

void EditorSkeleton::ShowCreateScript() {
  try {
    QString ddl, privileges;
    if (!CreateScript(ddl, privileges)) return;
    ScriptPreview(ddl + QStringLiteral(";\r\n\r\n") + privileges);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

void EditorSkeleton::ApplyChanges() {
  const bool creating = Mode() == EditorMode::New;
  QString ddl, privileges;
  if (creating) {
    if (!CreateScript(ddl, privileges)) return;
  } else {
    if (!BuildAlterStatement(ddl)) return;
    if (fgPriv && !BuildGrantRevokeScript(fgPriv, fgPrivBack, GrantTarget(false), privileges, kind_.objectKeyword))
      return;
  }
  ApplyRun run;
  if (!ddl.isEmpty()) run.statements = DdlStatements(ddl, creating);
  // The first statement of a create is the CREATE.
  if (creating && !run.statements.isEmpty()) run.createAt = 0;
  run.statements += SplitScript(privileges);
  RunApply(run);
}

void EditorSkeleton::RunApply(const ApplyRun& run) {
  if (run.statements.isEmpty() && !run.then) {
    NothingToApply();
    return;
  }
  bool ran = false;
  const auto runFrom = [&](const QStringList& statements, qsizetype first) {
    ui::HourglassGuard hourglass;
    if (first == 0 && run.dropAt >= 0) TryRecreate(statements);
    for (qsizetype i = first; i < statements.size(); ++i) {
      if (i == run.inOut.at) {
        QString value = run.inOut.value;
        if (RunBoundStatement(statements[i], run.inOut.name, value, ran) && run.inOut.take) run.inOut.take(value);
      } else {
        RunStatement(statements[i], ran);
      }
      if (i == run.dropAt) dropRan_ = true;
      if (i == run.createAt) {
        dropRan_ = false;
        CreateRan();
      }
      if (const auto step = run.after.constFind(int(i)); step != run.after.cend()) (*step)();
    }
  };
  try {
    runFrom(run.statements, 0);
    if (run.then) {
      QStringList more;
      if (!run.then(more)) {
        if (ran) StatementsRan();
        return;
      }
      if (run.statements.isEmpty() && more.isEmpty()) {
        NothingToApply();
        return;
      }
      runFrom(run.statements + more, run.statements.size());
    }
  } catch (const std::exception& e) {
    // The window keeps its edits and mode; what ran is passed over by the
    // next apply.
    ReportApplyFailure(core::ErrorDescription(e));
    if (ran) StatementsRan();
    return;
  }
  // The whole road ran: nothing of it is pending.
  dropRan_ = false;
  if (mode_ == EditorMode::New && run.createAt >= 0) TakeCreatedObject();
  LoadObject();
  AfterApply();
  if (ran) StatementsRan();
}

void EditorSkeleton::ReportApplyFailure(const QString& description) { core::ShowPlainBox(description); }

void EditorSkeleton::ReportNothingToApply() { core::ShowNoticeBox(kNothingToDo); }

void EditorSkeleton::NothingToApply() {
  if (createTaken_)
    LoadObject();
  else
    ReportNothingToApply();
}

void EditorSkeleton::RunStatement(const QString& sql, bool& ran) {
  if (appliedStatements_.contains(sql)) return;
  if (!core::MainConnection) throw core::RuntimeError(core::ErrObjectNotSet);
  core::MainConnection->Execute(sql);
  appliedStatements_ << sql;
  ran = true;
}

bool EditorSkeleton::RunBoundStatement(const QString& sql, const QString& name, QString& value, bool& ran) {
  if (appliedStatements_.contains(sql)) return false;
  if (!core::MainConnection) throw core::RuntimeError(core::ErrObjectNotSet);
  ado::Command command;
  command.setActiveConnection(*core::MainConnection);
  command.setCommandType(ado::adCmdText);
  command.Parameters().Append(command.CreateParameter(name, ado::adVarChar, ado::adParamInputOutput, 255, value));
  command.setCommandText(sql);
  command.Execute();
  value = command.Parameters()[0].Value().toString();
  appliedStatements_ << sql;
  ran = true;
  return true;
}

void TryRecreate(const QStringList& statements) {
  if (!core::MainConnection) throw core::RuntimeError(core::ErrObjectNotSet);
  if (!statements.isEmpty()) ado::TryDdl(*core::MainConnection, statements);
}

void EditorSkeleton::CreateRan() {
  if (mode_ != EditorMode::New || createRan_) return;
  createRan_ = true;
  for (const Field& f : fields_)
    if (WrittenByCreate(f.widget)) SetFieldTag(f.widget, FieldValue(f.widget));
  KeepCreatedBaseline();
  // The object has its name now.
  for (const Field& f : fields_)
    if (f.lock == FieldLock::CreateOnly) core::SetControlReadOnly(f.widget, true);
}

// The window becomes one opened on the object the server now holds, under
// the name the server stored.
void EditorSkeleton::TakeCreatedSchemaObject(bool ownerInCaption) {
  if (cboOwner) {
    owner_ = StoredIdentifier(cboOwner->text());
    ShowStoredName(cboOwner, owner_);
  } else if (txtOwner && !txtOwner->text().isEmpty()) {
    owner_ = txtOwner->text();  // the owner the server decides (SYS for a directory)
  }
  if (owner_.isEmpty()) owner_ = core::CurrentUser;
  name_ = StoredIdentifier(txtName->text());
  ShowStoredName(txtName, name_);
  EnterCreatedMode(ownerInCaption ? owner_ + QChar('.') + name_ + core::GetLinkSuffix(database_) : name_);
  try {
    AddObjectNode(database_, owner_, kind_.objectType, name_, objectId_);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

void EditorSkeleton::EnterCreatedMode(const QString& title) {
  createRan_ = false;
  mode_ = EditorMode::Edit;
  if (!title.isEmpty()) setWindowTitle(kind_.caption + QStringLiteral(" : ") + title);
}

// The name as the server stored it, loaded: the next statement quotes it
// where it must. No edit to count.
void EditorSkeleton::ShowStoredName(QWidget* field, const QString& stored) {
  focusValue_ = stored;
  if (auto* combo = qobject_cast<ui::ComboBox*>(field))
    combo->setText(stored);
  else if (auto* box = qobject_cast<ui::TextBox*>(field))
    box->setText(stored);
  SetFieldTag(field, stored);
}

void EditorSkeleton::TakeCreatedSystemObject(const QString& nodeType) {
  const QString stored = StoredIdentifier(txtName->text());
  ShowStoredName(txtName, stored);
  SetObject(QString(), type_, stored);
  EnterCreatedMode(stored);
  try {
    AddSystemObjectNode(database_, nodeType, stored);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

void EditorSkeleton::TakeCreatedPackageObject(bool keepCaption) {
  // The package stores the name in upper case.
  const QString name = txtName->text().trimmed().toUpper();
  SetObject(owner_, type_, name);
  ShowStoredName(txtName, name);
  EnterCreatedMode(keepCaption ? QString() : name);
  try {
    QString id = objectId_;
    AddObjectNode(database_, owner_, type_, name, id);
    objectId_ = id;
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

// ---- shared pieces ----

void ScriptPreview(const QString& text) {
  core::ValueEditorText = text;
  core::SharedValueViewer()->cmdOK->hide();
  core::ShowSharedValueViewer();
}

QStringList SplitScript(const QString& script) {
  QStringList pieces;
  qsizetype start = 0;
  bool content = false;  // the piece holds more than blanks and comments
  core::SqlScanner scanner(script);
  for (core::SqlStretch s; scanner.Next(s);) {
    switch (s.kind) {
      case core::SqlStretch::Kind::Code:
        if (script[s.start] == QChar(';') && script.mid(s.start + 1, 2) == core::kCrLf) {
          if (content) pieces << script.mid(start, s.start - start);
          content = false;
          start = s.start + 3;  // the line break is blank: it starts no content
        } else if (!script[s.start].isSpace()) {
          content = true;
        }
        break;
      case core::SqlStretch::Kind::Literal:
      case core::SqlStretch::Kind::QuotedName:
        content = true;
        break;
      case core::SqlStretch::Kind::LineComment:
      case core::SqlStretch::Kind::BlockComment:
        break;
    }
  }
  if (content) pieces << script.mid(start);
  return pieces;
}

QString StoredIdentifier(const QString& typed) {
  const QString text = typed.trimmed();
  if (text.size() >= 2 && text.startsWith(QChar('"')) && text.endsWith(QChar('"')))
    return text.mid(1, text.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
  // A dotted name of plain parts (a database link's) as the parts are stored.
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*(\\.[A-Za-z][A-Za-z0-9_$#]*)*$"));
  return plain.match(text).hasMatch() ? text.toUpper() : text;
}

}  // namespace tarvik::editors

#include "editors/program/frm_procedure.h"

#include <QApplication>
#include <QVBoxLayout>

#include "core/activation.h"
#include "core/fonts.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "editors/framework/editor_request.h"
#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/twips.h"
#include "platform/ui/ui_services.h"

namespace tarvik::editors {

namespace {

const QString kCaption = QStringLiteral("Procedure");

}  // namespace

QString ProgramCreateLine(const QString& firstLine, const QString& objectType, const QString& objectOwner,
                          const QString& objectName, const QString& currentUser) {
  const qsizetype n = objectType.size();
  // Blanks go at both ends; the line feed that ends the row stays.
  QString rest = firstLine.mid(n);
  QString lineEnd;
  while (rest.endsWith(QChar('\n')) || rest.endsWith(QChar('\r'))) {
    lineEnd.prepend(rest.back());
    rest.chop(1);
  }
  rest = rest.trimmed() + lineEnd;
  // A source that names its owner already keeps that name alone.
  const QString upper = rest.toUpper();
  const bool qualified = upper.startsWith(objectOwner.toUpper() + QChar('.')) ||
                         upper.startsWith(QChar('"') + objectOwner.toUpper() + QStringLiteral("\"."));
  if (objectOwner != currentUser && !qualified) {
    const QString head = rest.left(objectName.size());
    if (head == objectName.toLower()) {
      rest = objectOwner.toLower() + QChar('.') + rest;
    } else if (head == core::ToProperCase(objectName)) {
      rest = core::ToProperCase(objectOwner) + QChar('.') + rest;
    } else {
      rest = objectOwner + QChar('.') + rest;
    }
  }
  const QString kind = firstLine.left(n);
  QString prefix;
  if (kind == objectType.toLower()) {
    prefix = QStringLiteral("create or replace ");
  } else if (kind == core::ToProperCase(objectType)) {
    prefix = QStringLiteral("Create or Replace ");
  } else {
    prefix = QStringLiteral("CREATE OR REPLACE ");
  }
  return prefix + kind + QChar(' ') + rest;
}

frmProcedure::frmProcedure(QWidget* parent) : QWidget(parent) {
  setWindowTitle(kCaption);
  txtSource_ = new ui::RichTextBox;
  txtSource_->setObjectName(QStringLiteral("txtSource"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(txtSource_);
  ui::Twips::resize(this, 7500, 6180);

  database_ = core::RequestDatabase;
  owner_ = core::RequestOwner;
  type_ = core::RequestType;
  name_ = core::RequestName;
  mode_ = core::RequestMode;
  filePath_ = core::OpenFilePath;
  fileType_ = core::OpenFileType;
  core::RequestDatabase.clear();
  core::RequestOwner.clear();
  core::RequestType.clear();
  core::RequestName.clear();
  core::RequestMode.clear();
  core::OpenFilePath.clear();
  core::OpenFileType = 0;
  const QString iconKey = type_.toLower().replace(QChar(' '), QChar('_'));
  if (ui::ImageList1().has(iconKey)) setWindowIcon(ui::ImageList1().get(iconKey));

  core::WindowActivation::Steps steps;
  steps.fonts = [this] { core::ApplyFontSetting(txtSource_, core::EditorFont); };
  steps.first = [this] { firstActivate(); };
  activation_ = new core::WindowActivation(this, std::move(steps));
}

frmProcedure::~frmProcedure() = default;

// The first activation loads the unit or the file.
void frmProcedure::firstActivate() {
  if (!name_.isEmpty()) {
    setWindowTitle(type_ + QStringLiteral(" : ") + owner_ + QChar('.') + name_ + core::GetLinkSuffix(database_));
    // Changing a stored unit comes with its apply; until then it is shown only.
    core::SetControlReadOnly(txtSource_, true);
    LoadObject();
  } else if (!filePath_.isEmpty()) {
    try {
      txtSource_->loadFile(filePath_);
    } catch (const std::exception& e) {
      core::ShowErrorBox(core::ErrorDescription(e));
    }
  } else {
    setWindowTitle(type_ + QStringLiteral(" : New"));
  }
}

void frmProcedure::LoadObject() {
  ui::HourglassGuard wait;
  try {
    if (!core::MainConnection) throw core::RuntimeError(core::ErrObjectNotSet);
    ado::Command command;
    command.setActiveConnection(*core::MainConnection);
    command.setCommandType(ado::adCmdText);
    command.Parameters().Append(
        command.CreateParameter(QStringLiteral("P_OWNER"), ado::adVarChar, ado::adParamInput, 255, owner_));
    command.Parameters().Append(
        command.CreateParameter(QStringLiteral("P_NAME"), ado::adVarChar, ado::adParamInput, 255, name_));
    command.Parameters().Append(
        command.CreateParameter(QStringLiteral("P_TYPE"), ado::adVarChar, ado::adParamInput, 255, type_));
    const QString crlf = QStringLiteral("\r\n");
    command.setCommandText(QStringLiteral("SELECT TEXT ") + crlf + QStringLiteral("FROM   ALL_SOURCE") +
                           core::GetLinkSuffix(database_) + QStringLiteral(" ") + crlf +
                           QStringLiteral("WHERE  OWNER = :P_OWNER ") + crlf +
                           QStringLiteral("AND    NAME = :P_NAME ") + crlf +
                           QStringLiteral("AND    TYPE = :P_TYPE ") + crlf + QStringLiteral("ORDER BY LINE "));
    ado::Recordset rs = command.Execute();
    QString text;
    bool first = true;
    while (!rs.Eof()) {
      const QString line = rs.Fields(0).Text();
      text += first ? ProgramCreateLine(line, type_, owner_, name_, core::CurrentUser) : line;
      first = false;
      rs.MoveNext();
    }
    rs.Close();
    text.replace(crlf, QStringLiteral("\n"));
    text.replace(QChar('\n'), crlf);
    text.replace(QStringLiteral(" \r\n"), crlf);
    txtSource_->setText(text);
    txtSource_->setTag(txtSource_->text());
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

void RegisterProgramWindows() {
  RegisterEditorWindow(QStringLiteral("frmProcedure"), [] { return new frmProcedure; });
}

}  // namespace tarvik::editors

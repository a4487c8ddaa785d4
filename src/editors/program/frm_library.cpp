#include "editors/program/frm_library.h"

#include "core/messages.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/twips.h"

namespace tarvik::editors {

QString LibraryQuery(const QString& linkSuffix) {
  return QStringLiteral("SELECT  FILE_SPEC \r\n"
                        "FROM    ALL_LIBRARIES") +
         linkSuffix +
         QStringLiteral(" \r\n"
                        "WHERE   OWNER = :P_OWNER \r\n"
                        "AND     LIBRARY_NAME = :P_NAME \r\n");
}

// The caption word is the window's own spelling.
frmLibrary::frmLibrary(const core::EditorRequest& request, QWidget* parent)
    : EditorSkeleton({QStringLiteral("LIBRARY"), QStringLiteral("Livrary"), QStringLiteral("|Execute|All"), QString()},
                     request, parent) {
  QWidget* general = AddPage(QStringLiteral("general"), QStringLiteral("General"));
  AddOwnerAndName(general, 630, 1020, FieldLock::Never, 990);
  txtFileName = new ui::TextBox;
  txtFileName->setObjectName(QStringLiteral("txtFileName"));
  AddTitledField(general, 2, QStringLiteral("File Name"), txtFileName, 1410, 990);
  ui::Twips::resize(txtFileName, 5370, ui::Twips::height(txtFileName));
  AddField(txtFileName, FieldLock::Editable);
  AddPrivilegePage();
  AddReferencePage();
}

void frmLibrary::LoadFields() {
  ado::Recordset rs = OpenObjectQuery(LibraryQuery(core::GetLinkSuffix(ObjectDatabase())));
  if (!rs.Eof()) {
    cboOwner->setText(ObjectOwner());
    txtName->setText(ObjectName());
    txtFileName->setText(core::FieldText(rs.Fields(0)));
  }
  rs.Close();
}

bool frmLibrary::BuildCreateStatement(QString& text) {
  try {
    if (txtName->text().isEmpty()) {
      core::ShowNoticeBox(QStringLiteral("Library Name 을 입력하세요!"));
      return false;
    }
    if (txtFileName->text().isEmpty()) {
      core::ShowNoticeBox(QStringLiteral("Library File Name를 입력하세요!"));
      return false;
    }
    text = QStringLiteral("/* Create or replace Library Script */\r\nCREATE OR REPLACE LIBRARY ") + ObjectText() +
           QStringLiteral(" AS '") + core::EscapeLiteral(txtFileName->text()) + QChar('\'');
    return true;
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    return false;
  }
}

bool frmLibrary::BuildAlterStatement(QString& text) { return ReplaceWhenChanged(text, {txtFileName}); }

}  // namespace tarvik::editors

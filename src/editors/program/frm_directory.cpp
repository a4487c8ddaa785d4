/*
 * Shows one directory object on a data page and turns its fields into a script. The constructor
 * adds the editable path, LoadFields fills the boxes from the one row that DirectoryQuery selects,
 * and both statement builders pass the same ScriptState to their script function through
 * TakeBuilt.
 */
#include "editors/program/frm_directory.h"

#include "core/recordset_helpers.h"
#include "core/texthelpers.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/twips.h"

namespace tarvik::editors {

QString DirectoryQuery(const QString& linkSuffix) {
  // The link suffix is joined into the text because a table reference cannot be a bind variable;
  // owner and name stay bound.
  return QStringLiteral("SELECT  DIRECTORY_PATH \r\n"
                        "FROM    ALL_DIRECTORIES") +
         linkSuffix +
         QStringLiteral(" \r\n"
                        "WHERE   OWNER = :P_OWNER \r\n"
                        "AND     DIRECTORY_NAME = :P_NAME \r\n");
}

frmDirectory::frmDirectory(const core::EditorRequest& request, QWidget* parent)
    : EditorSkeleton({QStringLiteral("DIRECTORY"), QStringLiteral("Directory"), QStringLiteral("|Read|Write|All"),
                      QStringLiteral("DIRECTORY")},
                     request, parent) {
  QWidget* general = AddPage(QStringLiteral("general"), QStringLiteral("General"));
  AddOwnerTextAndName(general, 630, 1020, 990);
  txtPath = new ui::TextBox;
  txtPath->setObjectName(QStringLiteral("txtPath"));
  AddTitledField(general, 2, QStringLiteral("Path"), txtPath, 1410, 990);
  ui::Twips::resize(txtPath, 5370, ui::Twips::height(txtPath));
  AddField(txtPath, FieldLock::Editable);
  AddPrivilegePage();
  AddReferencePage();
}

void frmDirectory::LoadFields() {
  ado::Recordset rs = OpenObjectQuery(DirectoryQuery(core::GetLinkSuffix(ObjectDatabase())));
  // No row is no error here: the boxes keep what they held.
  if (!rs.Eof()) {
    txtOwner->setText(ObjectOwner());
    txtName->setText(ObjectName());
    txtPath->setText(core::FieldText(rs.Fields(0)));
  }
  rs.Close();
  // Set outside the row check, so the tag matches the box even when no row came back.
  txtOwner->setTag(txtOwner->text());
}

DirectoryScriptState frmDirectory::ScriptState() const { return {FieldOf(txtName), FieldOf(txtPath)}; }

bool frmDirectory::BuildCreateStatement(QString& text) {
  return TakeBuilt([&] { return CreateDirectoryScript(ScriptState()); }, text);
}

bool frmDirectory::BuildAlterStatement(QString& text) {
  return TakeBuilt([&] { return AlterDirectoryScript(ScriptState()); }, text);
}

}  // namespace tarvik::editors

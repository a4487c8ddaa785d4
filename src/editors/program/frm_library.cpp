/*
 * Shows one external procedure library and scripts its file name. The constructor lays out owner,
 * name and file, LoadFields fills them from the row that LibraryQuery selects, and the two
 * statement builders pass the same ScriptState to the create or alter script function through
 * TakeBuilt.
 */
#include "editors/program/frm_library.h"

#include "core/recordset_helpers.h"
#include "core/texthelpers.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/twips.h"

namespace tarvik::editors {

// The suffix comes straight after the view name, where a database link belongs; owner and name are
// bound, so they need no quoting.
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
  // When the query finds no row, the fields are left untouched and no error is raised.
  if (!rs.Eof()) {
    cboOwner->setText(ObjectOwner());
    txtName->setText(ObjectName());
    txtFileName->setText(core::FieldText(rs.Fields(0)));
  }
  rs.Close();
}

LibraryScriptState frmLibrary::ScriptState() const {
  // Owner, name and file go in by position, so this order must match the members of
  // LibraryScriptState.
  return {FieldOf(cboOwner), FieldOf(txtName), FieldOf(txtFileName)};
}

bool frmLibrary::BuildCreateStatement(QString& text) {
  return TakeBuilt([&] { return CreateLibraryScript(ScriptState()); }, text);
}

bool frmLibrary::BuildAlterStatement(QString& text) {
  return TakeBuilt([&] { return AlterLibraryScript(ScriptState()); }, text);
}

}  // namespace tarvik::editors

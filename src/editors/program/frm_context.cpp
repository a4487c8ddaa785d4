#include "editors/program/frm_context.h"

#include "core/messages.h"
#include "core/picklists.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/list_view.h"
#include "platform/ui/vb_types.h"

namespace tarvik::editors {

namespace {

const char* const kTypes[] = {"ACCESSED LOCALLY", "ACCESSED GLOBALLY", "INITIALIZED EXTERNALLY",
                              "INITIALIZED GLOBALLY"};

ui::ComboBox* NewCombo(const char* name, int style) {
  auto* box = new ui::ComboBox;
  box->setObjectName(QString::fromLatin1(name));
  box->setStyle(style);
  return box;
}

}  // namespace

QString ContextQuery(const QString& linkSuffix) {
  return QStringLiteral("SELECT SCHEMA, PACKAGE, TYPE \r\n"
                        "FROM   DBA_CONTEXT") +
         linkSuffix +
         QStringLiteral(" \r\n"
                        "WHERE  NAMESPACE = :P_NAMESPACE \r\n");
}

QString ContextReferenceQuery(const QString& linkSuffix) {
  return QStringLiteral("SELECT b.OBJECT_ID, \r\n"
                        "       b.OWNER, \r\n"
                        "       b.OBJECT_NAME as NAME, \r\n"
                        "       b.OBJECT_TYPE as TYPE, \r\n"
                        "       b.STATUS \r\n"
                        "FROM   DBA_OBJECTS") +
         linkSuffix + QStringLiteral(" b, \r\n       DBA_CONTEXT") + linkSuffix +
         QStringLiteral(" a \r\n"
                        "WHERE  b.OWNER = a.SCHEMA \r\n"
                        "AND    b.OBJECT_NAME = a.PACKAGE \r\n"
                        "AND    b.OBJECT_TYPE = 'PACKAGE' \r\n"
                        "AND    a.NAMESPACE = :P_NAME \r\n"
                        "ORDER BY b.OWNER, \r\n"
                        "       b.OBJECT_TYPE, \r\n"
                        "       b.OBJECT_NAME ");
}

frmContext::frmContext(const core::EditorRequest& request, QWidget* parent)
    : EditorSkeleton({QStringLiteral("CONTEXT"), QStringLiteral("Context"), QStringLiteral("|Read|Write|All"),
                      QString(), /*references=*/false},
                     request, parent) {
  QWidget* general = AddPage(QStringLiteral("general"), QStringLiteral("General"));
  AddOwnerTextAndName(general, 630, 1020);
  cboPackageOwner = NewCombo("cboPackageOwner", ui::vbComboDropdown);
  cboPackageName = NewCombo("cboPackageName", ui::vbComboDropdown);
  cboContextType = NewCombo("cboContextType", ui::vbComboList);
  AddTitledField(general, 2, QStringLiteral("Package Owner"), cboPackageOwner, 1410);
  AddTitledField(general, 3, QStringLiteral("Package Name"), cboPackageName, 1800);
  AddTitledField(general, 4, QStringLiteral("Context Type"), cboContextType, 2190);
  // A choice from the owner list refills the packages before it counts.
  AddField(cboPackageOwner, FieldLock::Editable, FieldCount::ByKind);
  connect(cboPackageOwner, &ui::ComboBox::Change, this, [this] { CountFieldChange(cboPackageOwner); });
  connect(cboPackageOwner, &ui::ComboBox::Click, this, &frmContext::PackageOwnerChosen);
  AddField(cboPackageName, FieldLock::Editable);
  AddField(cboContextType, FieldLock::Editable);
  AddPrivilegePage();
  AddReferencePage();
}

void frmContext::FirstActivate() {
  for (const char* type : kTypes) cboContextType->addItem(QString::fromLatin1(type));
  cboContextType->setListIndex(-1);
  core::FillUserCombo(cboPackageOwner, QString());
  EditorSkeleton::FirstActivate();
}

void frmContext::PackageOwnerChosen() {
  try {
    core::FillObjectNameList(cboPackageName, QString(), cboPackageOwner->text(), QStringLiteral("PACKAGE"));
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
  CountFieldChange(cboPackageOwner);
}

void frmContext::LoadFields() {
  ado::Recordset rs = core::RunBoundQuery(ContextQuery(core::GetLinkSuffix(ObjectDatabase())),
                                          {{QStringLiteral("P_NAMESPACE"), ObjectName()}});
  if (!rs.Eof()) {
    txtOwner->setText(ObjectOwner());
    txtName->setText(ObjectName());
    cboPackageOwner->setText(core::FieldText(rs.Fields(0)));
    cboPackageName->setText(core::FieldText(rs.Fields(1)));
    const QString type = core::FieldText(rs.Fields(2));
    int index = -1;
    for (int i = 0; i < cboContextType->listCount(); ++i)
      if (cboContextType->list(i) == type) index = i;
    // A type the list does not hold shows no choice.
    cboContextType->setListIndex(index);
  }
  rs.Close();
  txtOwner->setTag(txtOwner->text());
}

void frmContext::FillReferencesList() {
  FillReferencesFrom(ContextReferenceQuery(core::GetLinkSuffix(ObjectDatabase())),
                     {{QStringLiteral("P_NAME"), ObjectName()}}, ObjectDatabase());
}

ContextScriptState frmContext::ScriptState() const {
  return {FieldOf(txtName), FieldOf(cboPackageOwner), FieldOf(cboPackageName), FieldOf(cboContextType)};
}

bool frmContext::BuildCreateStatement(QString& text) {
  return TakeBuilt([&] { return CreateContextScript(ScriptState()); }, text);
}

bool frmContext::BuildAlterStatement(QString& text) {
  return TakeBuilt([&] { return AlterContextScript(ScriptState()); }, text);
}

}  // namespace tarvik::editors

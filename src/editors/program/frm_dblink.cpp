#include "editors/program/frm_dblink.h"

#include <QGroupBox>
#include <QLabel>
#include <QScopedValueRollback>

#include "core/globals.h"
#include "core/picklists.h"
#include "core/recordset_helpers.h"
#include "core/texthelpers.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/twips.h"

namespace tarvik::editors {

namespace {


ui::TextBox* NewTextBox(const char* name, QWidget* parent) {
  auto* box = new ui::TextBox;
  box->setObjectName(QString::fromLatin1(name));
  box->setParent(parent);
  return box;
}

ui::CheckBox* NewCheck(const char* name, const QString& caption, QWidget* page, int left, int top) {
  auto* box = new ui::CheckBox;
  box->setObjectName(QString::fromLatin1(name));
  box->setParent(page);
  ui::Twips::setGeometry(box, left, top + 60, 195, 195);
  auto* label = new QLabel(caption, page);
  ui::Twips::setGeometry(label, left + 255, top, 1200, 315);
  // As wide as its text: the next check box stands 1200 twips on.
  label->resize(label->sizeHint().width(), label->height());
  return box;
}

// A frame with a user and a password box, captioned "User" and "Password".
QGroupBox* NewCredentials(const QString& caption, QWidget* page, int top, ui::TextBox* user, ui::TextBox* password) {
  auto* frame = new QGroupBox(caption, page);
  ui::Twips::setGeometry(frame, 600, top, 5400, 900);
  int y = 270;
  for (const auto& [title, box] : {std::pair{"User", user}, std::pair{"Password", password}}) {
    auto* label = new QLabel(QString::fromLatin1(title), frame);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui::Twips::setGeometry(label, 0, y, 1590, 315);
    box->setParent(frame);
    ui::Twips::setGeometry(box, 1770, y, 3000, 315);
    y += 300;
  }
  return frame;
}

}  // namespace

QString DBLinkQuery(bool dba, const QString& linkSuffix) {
  return QStringLiteral("SELECT USERNAME, \r\n"
                        "       HOST, \r\n"
                        "       CREATED \r\n") +
         (dba ? QStringLiteral("FROM   DBA_DB_LINKS") : QStringLiteral("FROM   ALL_DB_LINKS")) + linkSuffix +
         QStringLiteral(" \r\n"
                        "WHERE  OWNER = :P_OWNER \r\n"
                        "AND    DB_LINK = :P_NAME ");
}

// The server grants no object privilege on a link: the privilege column
// takes whatever is typed, and the server refuses it.
frmDBLink::frmDBLink(const core::EditorRequest& request, QWidget* parent)
    : EditorSkeleton({QStringLiteral("DATABASE LINK"), QStringLiteral("Database Link"), QStringLiteral("|"), QString()},
                     request, parent) {
  QWidget* general = AddPage(QStringLiteral("general"), QStringLiteral("General"));
  AddOwnerTextAndName(general, 240, 630);
  chkPublic = NewCheck("chkPublic", QStringLiteral("Public"), general, 2370, 1020);
  chkShared = NewCheck("chkShared", QStringLiteral("Shared"), general, 3570, 1020);
  chkCurrentUser = NewCheck("chkCurrentUser", QStringLiteral("Current User"), general, 4770, 1020);
  txtConnectUser = NewTextBox("txtConnectUser", general);
  txtConnectPassword = NewTextBox("txtConnectPassword", general);
  txtAuthUser = NewTextBox("txtAuthUser", general);
  txtAuthPassword = NewTextBox("txtAuthPassword", general);
  fraConnect = NewCredentials(QStringLiteral("Connect"), general, 1380, txtConnectUser, txtConnectPassword);
  fraConnect->setObjectName(QStringLiteral("fraConnect"));
  fraAuthentication =
      NewCredentials(QStringLiteral("Authentication"), general, 2340, txtAuthUser, txtAuthPassword);
  fraAuthentication->setObjectName(QStringLiteral("fraAuthentication"));
  txtConnectString = new ui::TextBox;
  txtConnectString->setObjectName(QStringLiteral("txtConnectString"));
  AddTitledField(general, 2, QStringLiteral("Connect String"), txtConnectString, 3360);
  for (ui::CheckBox* box : {chkPublic, chkShared, chkCurrentUser}) AddField(box, FieldLock::CreateOnly);
  for (ui::TextBox* box : {txtConnectUser, txtConnectPassword, txtAuthUser, txtAuthPassword, txtConnectString})
    AddField(box, FieldLock::CreateOnly);
  // Connected after AddField: each box's own work follows its count.
  connect(chkPublic, &ui::CheckBox::Click, this, &frmDBLink::PublicClicked);
  connect(chkShared, &ui::CheckBox::Click, this, &frmDBLink::SharedClicked);
  connect(chkCurrentUser, &ui::CheckBox::Click, this, &frmDBLink::CurrentUserClicked);
  AddPrivilegePage();
  AddReferencePage();
}

// A new link's boxes count against what they first show, as a loaded link's do.
void frmDBLink::FirstActivate() {
  EditorSkeleton::FirstActivate();
  if (Mode() != EditorMode::New) return;
  for (QWidget* field : std::initializer_list<QWidget*>{chkPublic, chkShared, chkCurrentUser, txtName, txtConnectUser,
                                                        txtConnectPassword, txtAuthUser, txtAuthPassword,
                                                        txtConnectString})
    SetFieldTag(field, FieldValue(field));
}

void frmDBLink::SetCounted(ui::TextBox* box, const QString& text) {
  RememberFieldValue(box);
  box->setText(text);
}

void frmDBLink::PublicClicked() {
  if (loading_) return;
  const QString owner = chkPublic->value() == 1 ? QStringLiteral("PUBLIC") : core::CurrentUser;
  if ((chkPublic->value() == 1) != (txtOwner->text() == QLatin1String("PUBLIC"))) txtOwner->setText(owner);
  // The link a create makes belongs to PUBLIC or to the logged-on user.
  if (Mode() == EditorMode::New) SetObject(txtOwner->text(), ObjectType(), ObjectName());
  RememberFieldValue(chkPublic);
}

void frmDBLink::SharedClicked() {
  if (loading_) return;
  const bool on = chkShared->value() == 1;
  SetCounted(txtAuthUser, on ? txtAuthUser->tag() : QString());
  SetCounted(txtAuthPassword, on ? txtAuthPassword->tag() : QString());
  ApplyEditMode();
  RememberFieldValue(chkShared);
}

void frmDBLink::CurrentUserClicked() {
  if (loading_) return;
  const bool on = chkCurrentUser->value() == 1;
  SetCounted(txtConnectUser, on ? QString() : txtConnectUser->tag());
  SetCounted(txtConnectPassword, on ? QString() : txtConnectPassword->tag());
  ApplyEditMode();
  RememberFieldValue(chkCurrentUser);
}

void frmDBLink::ApplyEditMode() {
  EditorSkeleton::ApplyEditMode();
  const bool creating = Mode() == EditorMode::New;
  const bool connectOpen = creating && chkCurrentUser->value() == 0;
  const bool authOpen = creating && chkShared->value() == 1;
  fraConnect->setEnabled(connectOpen);
  for (ui::TextBox* box : {txtConnectUser, txtConnectPassword}) core::SetControlReadOnly(box, !connectOpen);
  fraAuthentication->setEnabled(authOpen);
  for (ui::TextBox* box : {txtAuthUser, txtAuthPassword}) core::SetControlReadOnly(box, !authOpen);
}

void frmDBLink::LoadFields() {
  QScopedValueRollback<bool> guard(loading_, true);
  const QString suffix = core::GetLinkSuffix(ObjectDatabase());
  const bool dba = core::CanSelectFrom(QStringLiteral("DBA_DB_LINKS") + suffix, false);
  ado::Recordset rs = OpenObjectQuery(DBLinkQuery(dba, suffix));
  if (!rs.Eof()) {
    txtOwner->setText(ObjectOwner());
    txtName->setText(ObjectName());
    txtConnectUser->setText(core::FieldText(rs.Fields(0)));
    txtConnectString->setText(core::FieldText(rs.Fields(1)));
  }
  rs.Close();
  // The dictionary keeps no password and no shared or authentication setting.
  chkPublic->setValue(ObjectOwner() == QLatin1String("PUBLIC") ? 1 : 0);
  txtOwner->setTag(txtOwner->text());
}

DBLinkScriptState frmDBLink::ScriptState() const {
  return {FieldOf(txtName),     FieldOf(txtConnectUser),  FieldOf(txtConnectPassword),
          FieldOf(txtAuthUser), FieldOf(txtAuthPassword), FieldOf(txtConnectString),
          chkPublic->value() == 1, chkShared->value() == 1, chkCurrentUser->value() == 1};
}

bool frmDBLink::BuildCreateStatement(QString& text) {
  return TakeBuilt([&] { return CreateDBLinkScript(ScriptState()); }, text);
}

bool frmDBLink::BuildAlterStatement(QString& text) {
  return TakeBuilt([&] { return AlterDBLinkScript(ScriptState()); }, text);
}

}  // namespace tarvik::editors

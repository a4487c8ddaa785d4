#include "editors/security/frm_profile.h"

#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>

#include "core/globals.h"
#include "core/messages.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "editors/framework/node_upkeep.h"
#include "editors/security/security_windows.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/list_view.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/vb_types.h"

namespace tarvik::editors {

namespace {

namespace tw = ui::Twips;

const QString kCaption = QStringLiteral("Profile");
constexpr int kBoxWidth = 1500;
constexpr int kBoxHeight = 315;
// The password group's captions are shorter: its labels are narrower, so
// both groups fit the page at the window's least width.
constexpr int kResourceLabelWidth = 1950;
constexpr int kPasswordLabelWidth = 1770;
constexpr int kRowStep = 390;
constexpr int kGroupTop = 600;

}  // namespace

QString ProfileLimitsQuery(const QString& linkSuffix) {
  return "SELECT RESOURCE_NAME, LIMIT \r\nFROM   DBA_PROFILES" + linkSuffix + " \r\nWHERE  PROFILE = :P_PROFILE \r\n";
}

QString ProfileUsersQuery(const QString& linkSuffix) {
  return "SELECT USERNAME \r\nFROM   DBA_USERS" + linkSuffix + " \r\nWHERE  PROFILE = :P_PROFILE \r\n";
}

frmProfile::frmProfile(const core::EditorRequest& request, QWidget* parent)
    : EditorSkeleton({QStringLiteral("PROFILE"), kCaption, QString(), QString(), /*references=*/false}, request, parent) {
  setWindowTitle(kCaption);
  QWidget* general = AddPage(QStringLiteral("general"), QStringLiteral("General"));
  txtName = new ui::TextBox;
  txtName->setObjectName(QStringLiteral("txtName"));
  AddTitledField(general, 0, QStringLiteral("Name"), txtName, 120);
  AddField(txtName, FieldLock::CreateOnly);

  fraResource = new QGroupBox(QStringLiteral("Resource limit"), general);
  fraResource->setObjectName(QStringLiteral("fraResource"));
  fraPassword = new QGroupBox(QStringLiteral("Password limit"), general);
  fraPassword->setObjectName(QStringLiteral("fraPassword"));
  int resourceRow = 0, passwordRow = 0;
  for (size_t i = 0; i < kProfileLimits.size(); ++i) {
    const ProfileLimit& limit = kProfileLimits[i];
    QGroupBox* group = limit.password ? fraPassword : fraResource;
    const int top = 300 + kRowStep * (limit.password ? passwordRow++ : resourceRow++);
    auto* label = new QLabel(QString::fromLatin1(limit.label), group);
    label->setObjectName(QStringLiteral("lblLimit%1").arg(i));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const int labelWidth = limit.password ? kPasswordLabelWidth : kResourceLabelWidth;
    tw::setGeometry(label, 60, top, labelWidth, kBoxHeight);
    auto* box = new ui::ComboBox(group);
    box->setObjectName(QString::fromLatin1(limit.box));
    box->setStyle(ui::vbComboDropdown);
    box->addItem(QStringLiteral("DEFAULT"));
    box->addItem(i + 1 == kProfileLimits.size() ? QStringLiteral("NULL") : QStringLiteral("UNLIMITED"));
    box->setCurrentIndex(-1);
    tw::setGeometry(box, 60 + labelWidth + 90, top, kBoxWidth, kBoxHeight);
    Limits[i] = box;
    AddField(box, FieldLock::Editable);
  }
  const int resourceWidth = 60 + kResourceLabelWidth + 90 + kBoxWidth + 90;
  const int passwordWidth = 60 + kPasswordLabelWidth + 90 + kBoxWidth + 90;
  tw::setGeometry(fraResource, 60, kGroupTop, resourceWidth, 300 + kRowStep * resourceRow + 60);
  tw::setGeometry(fraPassword, 60 + resourceWidth + 60, kGroupTop, passwordWidth, 300 + kRowStep * resourceRow + 60);

  QWidget* users = AddPage(QStringLiteral("user"), QStringLiteral("User"));
  lvwUser = new ui::ListView(users);
  lvwUser->setObjectName(QStringLiteral("lvwUser"));
  lvwUser->setSmallIcons(&ui::ImageList1());
  lvwUser->setHeaderHidden(true);
}

ui::ComboBox* frmProfile::Limit(const char* box) const {
  for (size_t i = 0; i < kProfileLimits.size(); ++i)
    if (qstrcmp(kProfileLimits[i].box, box) == 0) return Limits[i];
  return nullptr;
}

ProfileState frmProfile::State() const {
  ProfileState s;
  s.name = SecurityScriptName(txtName);
  for (size_t i = 0; i < kProfileLimits.size(); ++i) {
    s.limits[i] = {Limits[i]->text(), Limits[i]->tag()};
  }
  return s;
}

// ---- the load ----

void frmProfile::FirstActivate() {
  if (!ObjectName().isEmpty()) {
    setWindowTitle(kCaption + QStringLiteral(" : ") + ObjectName() + core::GetLinkSuffix(ObjectDatabase()));
    Toolbar->setButtonEnabled(QStringLiteral("refresh"), true);
    LoadObject();
  } else {
    setWindowTitle(kCaption + QStringLiteral(" : New"));
    ApplyEditMode();
  }
  ShowTabPage();
}

void frmProfile::LoadFields() {
  const QString link = core::GetLinkSuffix(ObjectDatabase());
  const core::TextBinds binds{{QStringLiteral("P_PROFILE"), ObjectName()}};
  ado::Recordset rs = core::RunBoundQuery(ProfileLimitsQuery(link), binds);
  try {
    if (!rs.Eof()) txtName->setText(ObjectName());
    while (!rs.Eof()) {
      const QString resource = core::FieldText(rs.Fields(QStringLiteral("RESOURCE_NAME")));
      for (size_t i = 0; i < kProfileLimits.size(); ++i)
        if (resource == QLatin1String(kProfileLimits[i].resource))
          Limits[i]->setText(core::FieldText(rs.Fields(QStringLiteral("LIMIT"))));
      rs.MoveNext();
    }
  } catch (...) {
    core::CloseQuietly(rs);
    throw;
  }
  rs.Close();

  ado::Recordset users = core::RunBoundQuery(ProfileUsersQuery(link), binds);
  try {
    lvwUser->removeAll();
    while (!users.Eof()) {
      const QString name = core::FieldText(users.Fields(0));
      lvwUser->add(name, name, QStringLiteral("user"))->setTag(QStringLiteral("USER"));
      users.MoveNext();
    }
  } catch (...) {
    core::CloseQuietly(users);
    throw;
  }
  users.Close();
}

void frmProfile::LayoutKindPages() {
  const QWidget* page = lvwUser->parentWidget();
  tw::setGeometry(lvwUser, 60, 60, tw::width(page) - 120, tw::height(page) - 120);
}

// ---- scripts and apply ----

bool frmProfile::BuildCreateStatement(QString& text) {
  return TakeBuilt([&] { return BuildCreateProfileScript(State()); }, text);
}

bool frmProfile::BuildAlterStatement(QString& text) {
  return TakeBuilt([&] { return BuildAlterProfileScript(State()); }, text);
}

void frmProfile::ShowCreateScript() {
  QString text;
  if (BuildCreateStatement(text)) ScriptPreview(text + QStringLiteral(";\r\n"));
}

void frmProfile::TakeCreatedObject() { TakeCreatedSystemObject(QStringLiteral("PROFILE")); }

}  // namespace tarvik::editors

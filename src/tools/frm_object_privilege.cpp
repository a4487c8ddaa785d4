#include "tools/frm_object_privilege.h"

#include <QLabel>
#include <QResizeEvent>

#include "core/fillers.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/picklists.h"
#include "core/runtime_error.h"
#include "core/script_lines.h"
#include "core/texthelpers.h"
#include "editors/framework/edit_tracking.h"
#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/design_size.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/ui_services.h"

namespace tarvik::tools {

namespace {

using core::kCrLf;
const QStringList kAliases = {"SELE", "INSE", "UPDA", "DELE", "EXEC", "DEBU", "ALTE",
                              "REFE", "INDE", "FLAS", "REFR", "REWR", "UNDE"};
// The kinds a user grants on (FUNCTION among them).
const QString kGrantTypes = QStringLiteral(
    "('DIRECTORY', 'FUNCTION', 'INDEXTYPE', 'LIBRARY', 'MATERIALIZED VIEW', 'OPERATOR', 'PACKAGE', "
    "'PROCEDURE', 'SEQUENCE', 'TABLE', 'VIEW')");

// One pivot column per privilege: Grantable, Yes, or a blank for the
// object's other grants.
QString PivotColumns(const QString& prefix, bool aliases) {
  QStringList cols;
  for (int i = 0; i < PrivilegeHeaders().size(); ++i) {
    QString col = QStringLiteral("max(decode(") + prefix + QStringLiteral("PRIVILEGE, '") +
                  PrivilegeHeaders()[i].toUpper() +
                  QStringLiteral("', decode(GRANTABLE, 'YES', 'Grantable', 'Yes'), ' '))");
    if (aliases) col += QStringLiteral(" as ") + kAliases[i];
    cols << QStringLiteral("       ") + col;
  }
  return cols.join(QStringLiteral(",") + kCrLf);
}

ui::FlexGrid* MakeGrid(QWidget* parent, const char* name, const QStringList& ids) {
  auto* grid = new ui::FlexGrid(parent);
  grid->setObjectName(QLatin1String(name));
  const int cols = 1 + int(ids.size()) + int(PrivilegeHeaders().size());
  grid->setCols(cols);
  grid->setRows(1);
  grid->setFixedRows(1);
  grid->setFixedCols(1);
  grid->setColWidth(0, 360);
  for (int i = 0; i < ids.size(); ++i) {
    grid->setTextMatrix(0, i + 1, ids[i]);
    grid->setColWidth(i + 1, 1500);
  }
  for (int i = 0; i < PrivilegeHeaders().size(); ++i) {
    grid->setTextMatrix(0, 1 + int(ids.size()) + i, PrivilegeHeaders()[i]);
    grid->setColWidth(1 + int(ids.size()) + i, 900);
  }
  grid->setFrozenCols(int(ids.size()));
  grid->setColWidthMin(300);
  grid->setAllowUserResizing(true);
  grid->setEditable(ui::flexEDNone);
  return grid;
}

}  // namespace

const QStringList& PrivilegeHeaders() {
  static const QStringList headers = {"Select",     "Insert", "Update",    "Delete",
                                      "Execute",    "Debug",  "Alter",     "References",
                                      "Index",      "Flashback", "On commit refresh", "Query rewrite",
                                      "Under"};
  return headers;
}

QString GrantTabQuery(const QString& currentUser) {
  QStringList select;
  for (const QString& alias : kAliases) select << QStringLiteral("       b.") + alias;
  return QStringLiteral("SELECT /*+ ORDERED */") + kCrLf + QStringLiteral("       a.OWNER,") + kCrLf +
         QStringLiteral("       a.OBJECT_TYPE,") + kCrLf + QStringLiteral("       a.OBJECT_NAME,") + kCrLf +
         select.join(QStringLiteral(",") + kCrLf) + kCrLf +
         QStringLiteral("FROM   (SELECT a.OWNER, a.OBJECT_TYPE, a.OBJECT_NAME") + kCrLf +
         QStringLiteral("        FROM   ALL_OBJECTS a") + kCrLf +
         QStringLiteral("        WHERE  a.OWNER = '") + core::EscapeLiteral(currentUser) + QStringLiteral("'") + kCrLf +
         QStringLiteral("        AND    a.OBJECT_TYPE IN ") + kGrantTypes + kCrLf +
         QStringLiteral("        AND    a.OBJECT_NAME NOT LIKE 'BIN$%==$%'") + kCrLf +
         QStringLiteral("        UNION") + kCrLf +
         QStringLiteral("        SELECT a.OWNER, a.OBJECT_TYPE, a.OBJECT_NAME") + kCrLf +
         QStringLiteral("        FROM   ALL_OBJECTS a, ") + kCrLf +
         QStringLiteral("               ALL_TAB_PRIVS_RECD b") + kCrLf +
         QStringLiteral("        WHERE  a.OWNER = b.OWNER") + kCrLf +
         QStringLiteral("        AND    a.OBJECT_NAME = b.TABLE_NAME") + kCrLf +
         QStringLiteral("        AND    a.OBJECT_NAME NOT LIKE 'BIN$%==$%'") + kCrLf +
         QStringLiteral("        AND    b.GRANTABLE = 'YES'") + kCrLf +
         QStringLiteral("        AND    b.GRANTEE <> 'PUBLIC') a,") + kCrLf +
         QStringLiteral("       (SELECT TABLE_SCHEMA,") + kCrLf + QStringLiteral("               TABLE_NAME,") + kCrLf +
         PivotColumns(QString(), true) + kCrLf + QStringLiteral("        FROM   ALL_TAB_PRIVS") + kCrLf +
         QStringLiteral("        WHERE  GRANTOR = :P_GRANTOR") + kCrLf +
         QStringLiteral("        AND    GRANTEE = :P_GRANTEE") + kCrLf +
         QStringLiteral("        GROUP BY TABLE_SCHEMA, TABLE_NAME) b") + kCrLf +
         QStringLiteral("WHERE  b.TABLE_SCHEMA (+) = a.OWNER") + kCrLf +
         QStringLiteral("AND    b.TABLE_NAME (+) = a.OBJECT_NAME") + kCrLf + QStringLiteral("ORDER BY 1, 2, 3");
}

QString GrantedTabQuery() {
  return QStringLiteral("SELECT a.TABLE_SCHEMA,") + kCrLf + QStringLiteral("       b.OBJECT_TYPE,") + kCrLf +
         QStringLiteral("       a.TABLE_NAME,") + kCrLf + QStringLiteral("       a.GRANTEE,") + kCrLf +
         PivotColumns(QStringLiteral("a."), false) + kCrLf + QStringLiteral("FROM   ALL_TAB_PRIVS a,") + kCrLf +
         QStringLiteral("       ALL_OBJECTS b") + kCrLf + QStringLiteral("WHERE  b.OWNER = a.TABLE_SCHEMA") + kCrLf +
         QStringLiteral("AND    b.OBJECT_NAME = a.TABLE_NAME") + kCrLf +
         QStringLiteral("AND    a.GRANTOR = :P_OWNER") + kCrLf +
         QStringLiteral("AND    a.TABLE_NAME NOT LIKE 'BIN$%==$%'") + kCrLf +
         QStringLiteral("GROUP BY a.TABLE_SCHEMA, b.OBJECT_TYPE, a.TABLE_NAME, a.GRANTEE") + kCrLf +
         QStringLiteral("ORDER BY 1, 2, 3, 5");
}

QString ReceivedTabQuery() {
  return QStringLiteral("SELECT a.OWNER,") + kCrLf + QStringLiteral("       b.OBJECT_TYPE,") + kCrLf +
         QStringLiteral("       a.TABLE_NAME,") + kCrLf + QStringLiteral("       a.GRANTOR,") + kCrLf +
         QStringLiteral("       a.GRANTEE,") + kCrLf + PivotColumns(QStringLiteral("a."), false) + kCrLf +
         QStringLiteral("FROM   ALL_OBJECTS b,") + kCrLf + QStringLiteral("       ALL_TAB_PRIVS_RECD a") + kCrLf +
         QStringLiteral("WHERE  b.OWNER = a.OWNER") + kCrLf + QStringLiteral("AND    b.OBJECT_NAME = a.TABLE_NAME") +
         kCrLf + QStringLiteral("AND    b.OBJECT_TYPE IN ") + kGrantTypes + kCrLf +
         QStringLiteral("AND    (a.GRANTEE <> 'PUBLIC' OR 1 = :P_PUBLIC)") + kCrLf +
         QStringLiteral("AND    a.TABLE_NAME NOT LIKE 'BIN$%==$%'") + kCrLf +
         QStringLiteral("GROUP BY a.OWNER, b.OBJECT_TYPE, a.TABLE_NAME, a.GRANTOR, a.GRANTEE") + kCrLf +
         QStringLiteral("ORDER BY 1, 2, 3, 4");
}

QString GrantStatement(const QString& privilege, const QString& object, const QString& grantee, bool grantOption) {
  QString sql = QStringLiteral("   GRANT ") + privilege + QStringLiteral(" ON ") + object + QStringLiteral(" TO ") + grantee;
  if (grantOption) sql += QStringLiteral(" WITH GRANT OPTION ");
  return sql;
}

QString RevokeStatement(const QString& privilege, const QString& object, const QString& grantee) {
  return QStringLiteral("   REVOKE ") + privilege + QStringLiteral(" ON ") + object + QStringLiteral(" FROM ") + grantee;
}

frmObjectPrivilege::frmObjectPrivilege(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmObjectPrivilege"));
  setWindowTitle(QStringLiteral("Object Privilege"));
  Toolbar = new ui::Toolbar(this);
  Toolbar->addPlaceholder(QStringLiteral("gap1"), 240);
  Toolbar->addButton(QStringLiteral("refresh"), QStringLiteral("refresh"), ui::tbrDefault, QStringLiteral("refresh"));
  Toolbar->addButton(QStringLiteral("apply"), QStringLiteral("apply"), ui::tbrDefault, QStringLiteral("apply"));
  Toolbar->setButtonEnabled(QStringLiteral("apply"), false);
  Toolbar->addPlaceholder(QStringLiteral("gap2"), 240);
  Toolbar->addButton(QStringLiteral("close"), QStringLiteral("close"), ui::tbrDefault, QStringLiteral("close"));
  connect(Toolbar, &ui::Toolbar::ButtonClick, this, &frmObjectPrivilege::DispatchKey);

  fraRange1 = new QWidget(this);
  ui::Twips::resize(fraRange1, 3720, 420);
  auto* lblGrantee = new QLabel(QStringLiteral("Grantee"), fraRange1);
  ui::Twips::setGeometry(lblGrantee, 60, 90, 720, 240);
  cboGrantee = new ui::ComboBox(fraRange1);
  cboGrantee->setObjectName(QStringLiteral("cboGrantee"));
  cboGrantee->setStyle(ui::vbComboList);
  ui::Twips::setGeometry(cboGrantee, 840, 45, 2820, 300);
  fraRange3 = new QWidget(this);
  ui::Twips::resize(fraRange3, 3720, 420);
  chkPublic = new ui::CheckBox(QStringLiteral("Public User "), fraRange3);
  chkPublic->setObjectName(QStringLiteral("chkPublic"));
  ui::Twips::setGeometry(chkPublic, 2100, 90, 1560, 240);
  fraRange3->hide();

  tabObject = new ui::TabStrip(this);
  tabObject->setObjectName(QStringLiteral("tabObject"));
  tabObject->addTab(QStringLiteral("grant"), QStringLiteral("Grant Privilege"));
  tabObject->addTab(QStringLiteral("granted"), QStringLiteral("Granted Privileges"));
  tabObject->addTab(QStringLiteral("received"), QStringLiteral("Received Privileges"));
  for (int i = 1; i <= 3; ++i) {
    fraBorder[i] = new QWidget(this);
    fraBorder[i]->hide();
  }
  const QStringList ids = {"Object Owner", "Object Type", "Object Name"};
  fgPriv = MakeGrid(fraBorder[1], "fgPriv", ids);
  fgBack = new ui::FlexGridData(this);
  fgMade = MakeGrid(fraBorder[2], "fgMade", ids + QStringList{"Grantee"});
  fgRecd = MakeGrid(fraBorder[3], "fgRecd", ids + QStringList{"Grantor", "Grantee"});
  fgPriv->setEditable(ui::flexEDKbd);
  for (int c = 4; c < fgPriv->cols(); ++c) fgPriv->setColComboList(c, QStringLiteral("Yes|Grantable| "));
  // The object of a row is what it was loaded as: only privileges are edited.
  connect(fgPriv, &ui::FlexGrid::BeforeEdit, this, [](int r, int c, bool* cancel) {
    if (r < 1 || c < 4) *cancel = true;
  });
  connect(fgPriv, &ui::FlexGrid::ChangeEdit, this,
          [this] { Toolbar->setButtonEnabled(QStringLiteral("apply"), true); });
  connect(cboGrantee, &ui::ComboBox::Click, this, &frmObjectPrivilege::LoadGrantTab);
  connect(chkPublic, &ui::CheckBox::Click, this, &frmObjectPrivilege::LoadReceivedTab);
  connect(tabObject, &ui::TabStrip::BeforeClick, this, &frmObjectPrivilege::TabBeforeClick);
  connect(tabObject, &ui::TabStrip::Click, this, &frmObjectPrivilege::TabClick);

  ui::Twips::resize(this, 7500, 6180);
  core::FillUserCombo(cboGrantee, QString());
  TabClick();
}

frmObjectPrivilege::~frmObjectPrivilege() = default;

QWidget* frmObjectPrivilege::RangeOf(int tab) const {
  return tab == 1 ? fraRange1 : tab == 3 ? fraRange3 : nullptr;
}

void frmObjectPrivilege::DispatchKey(const QString& key) {
  if (key == QLatin1String("refresh")) {
    tabLoaded_.fill(false);
    LoadPrivilegeTab(tabObject->selectedIndex());
  } else if (key == QLatin1String("apply")) {
    ApplyGrantChanges();
  } else if (key == QLatin1String("close")) {
    ui::FrameOf(this)->close();
  }
}

void frmObjectPrivilege::TabBeforeClick(bool*) {
  const int old = tabObject->selectedIndex();
  if (old < 1) return;
  fraBorder[old]->hide();
  if (QWidget* range = RangeOf(old)) range->hide();
}

void frmObjectPrivilege::TabClick() {
  const int tab = tabObject->selectedIndex();
  if (tab < 1) return;
  if (QWidget* range = RangeOf(tab)) range->show();
  fraBorder[tab]->show();
  fraBorder[tab]->raise();
  if (!tabLoaded_[tab]) LoadPrivilegeTab(tab);
}

void frmObjectPrivilege::LoadPrivilegeTab(int index) {
  if (index == 1)
    LoadGrantTab();
  else if (index == 2)
    LoadGrantedTab();
  else if (index == 3)
    LoadReceivedTab();
  else
    return;
  tabLoaded_[index] = true;
}

void frmObjectPrivilege::LoadGrid(ui::FlexGrid* grid, const QString& sql, int idColumns,
                                  const std::vector<std::pair<QString, QVariant>>& params) {
  ui::HourglassGuard wait;
  if (!core::MainConnection) throw core::RuntimeError(core::ErrObjectNotSet);
  ado::Command command;
  command.setActiveConnection(*core::MainConnection);
  command.setCommandType(ado::adCmdText);
  command.setCommandText(sql);
  for (const auto& [name, value] : params)
    command.Parameters().Append(command.CreateParameter(
        name, value.typeId() == QMetaType::Int ? ado::adInteger : ado::adVarChar, ado::adParamInput, 255, value));
  ado::Recordset rs = command.Execute();
  core::FillGridFromRecordset(rs, grid, false);
  rs.Close();
  grid->autoSize(0, idColumns);
  const QColor grey(0xE0, 0xE0, 0xE0);
  if (grid->rows() > 1) grid->setCellBackColor(1, 1, grid->rows() - 1, idColumns, grey);
}

void frmObjectPrivilege::LoadGrantTab() {
  try {
    LoadGrid(fgPriv, GrantTabQuery(core::CurrentUser), 3,
             {{QStringLiteral("P_GRANTOR"), core::CurrentUser}, {QStringLiteral("P_GRANTEE"), cboGrantee->text()}});
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
  editors::CopyGrid(fgPriv, fgBack);
}

void frmObjectPrivilege::LoadGrantedTab() {
  try {
    LoadGrid(fgMade, GrantedTabQuery(), 4, {{QStringLiteral("P_OWNER"), core::CurrentUser}});
    Toolbar->setButtonEnabled(QStringLiteral("apply"), false);
    Toolbar->setButtonEnabled(QStringLiteral("refresh"), true);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

void frmObjectPrivilege::LoadReceivedTab() {
  try {
    LoadGrid(fgRecd, ReceivedTabQuery(), 5, {{QStringLiteral("P_PUBLIC"), QVariant(chkPublic->value())}});
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

void frmObjectPrivilege::ApplyGrantChanges() {
  if (fgPriv->isEditing()) fgPriv->finishEditing(true);
  const QString grantee = core::QuoteIdent(cboGrantee->text());
  const int last = fgPriv->rows() - 1;
  for (int r = 1; r <= last; ++r) {
    for (int c = 4; c < fgPriv->cols(); ++c) {
      const QString now = fgPriv->textMatrix(r, c).trimmed().toUpper();
      const QString was = r < fgBack->rows() ? fgBack->textMatrix(r, c).trimmed().toUpper() : QString();
      if (now == was) continue;
      const QString privilege = fgPriv->textMatrix(0, c).toUpper();
      // The object as the twin loaded it, quoted where its name needs it.
      const QString object = core::GetOwnerPrefix(fgBack->textMatrix(r, 1)) + core::QuoteIdent(fgBack->textMatrix(r, 3));
      // Each statement that ran is taken into the twin at once, so a retry
      // after a failure runs only what is still missing.
      auto run = [&](const QString& sql, const QString& state) {
        core::MainConnection->Execute(sql);
        fgBack->setTextMatrix(r, c, state);
      };
      try {
        if (!core::MainConnection) throw core::RuntimeError(core::ErrObjectNotSet);
        if (now == QLatin1String("YES")) {
          if (was == QLatin1String("GRANTABLE")) run(RevokeStatement(privilege, object, grantee), QString());
          run(GrantStatement(privilege, object, grantee, false), QStringLiteral("Yes"));
        } else if (now == QLatin1String("GRANTABLE")) {
          run(GrantStatement(privilege, object, grantee, true), QStringLiteral("Grantable"));
        } else {
          run(RevokeStatement(privilege, object, grantee), QString());
        }
      } catch (const std::exception& e) {
        core::ShowPlainBox(core::ErrorDescription(e));
        return;
      }
    }
  }
  LoadGrantTab();
  Toolbar->setButtonEnabled(QStringLiteral("apply"), false);
}

void frmObjectPrivilege::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (ui::FrameOf(this)->isMinimized() || inResize_) return;
  inResize_ = true;
  ui::GrowToDesignSize(this, 7500, 6180);
  const int W = ui::Twips::width(this), H = ui::Twips::height(this);
  ui::Twips::move(Toolbar, 0, 30);
  const int T = 30 + ui::Twips::height(Toolbar) + 30;
  ui::Twips::setGeometry(tabObject, 0, T, W, std::min(360, std::max(0, H - T)));
  for (int i = 1; i <= 3; ++i) {
    const int fw = std::max(0, W - 120), fh = std::max(0, H - (T + 360) - 60);
    ui::Twips::setGeometry(fraBorder[i], 60, T + 360, fw, fh);
  }
  ui::FlexGrid* grids[] = {fgPriv, fgMade, fgRecd};
  for (ui::FlexGrid* grid : grids) {
    QWidget* frame = grid->parentWidget();
    ui::Twips::setGeometry(grid, 60, 60, std::max(0, ui::Twips::width(frame) - 120),
                           std::max(0, ui::Twips::height(frame) - 120));
  }
  for (QWidget* range : {fraRange1, fraRange3}) {
    ui::Twips::move(range, W - ui::Twips::width(fraRange1), 0);
    range->raise();
  }
  inResize_ = false;
}

}  // namespace tarvik::tools

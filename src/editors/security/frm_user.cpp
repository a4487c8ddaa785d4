/*
 * Shows one database user's account, quotas and grants, and builds the script that creates or
 * alters the user. What can be read and changed depends on the access level, which LoadObject
 * works out from the session's privileges and on which ApplyEditMode, the grid handlers and the
 * row buttons rely. The load reads the DBA views where it can, else the user's own views, else
 * just the creation date. It then copies the grids into twins and the fields into Tags, the loaded
 * state that edits are counted against. State combines both sides for the script builders, and
 * Built reports a refused script at the row concerned.
 */
#include "editors/security/frm_user.h"

#include <QLabel>

#include "core/fillers.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/picklists.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "core/typed_text.h"
#include "editors/framework/edit_tracking.h"
#include "editors/framework/node_upkeep.h"
#include "editors/security/security_windows.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/vb_types.h"

namespace tarvik::editors {

namespace {

namespace tw = ui::Twips;

const QString kCaption = QStringLiteral("User");
// The access levels. DBA stands for a session that holds ALTER USER, or CREATE USER for a new
// user; OWNER for the logged-on user's own account without that privilege; USER for somebody
// else's account without it.
const QString kDba = QStringLiteral("DBA");
const QString kOwner = QStringLiteral("OWNER");
const QString kStranger = QStringLiteral("USER");
constexpr int kRightButton = 2;
// The column of the role grid with the default role tick.
constexpr int kDefaultRole = 3;

// The choice lists every user editor shares. They belong to one logon: a
// logon elsewhere reads them again.
struct SharedLists {
  QString logon;
  // An empty list means not read yet. Each is read at the first click that needs it.
  QString tablespaces, roles, systemPrivileges;
};

SharedLists& Lists() {
  static SharedLists lists;
  // Database, user, session and connection together make the key, so a reconnect as the same user
  // also counts as another logon. When the key differs, all three lists are dropped at once.
  const QString logon = core::MainDatabaseName + '|' + core::CurrentUser + '|' +
                        QString::number(core::SessionAudsid) + '|' +
                        QString::number(reinterpret_cast<quintptr>(core::MainConnection.get()));
  if (lists.logon != logon) lists = SharedLists{logon, {}, {}, {}};
  return lists;
}

// Puts nothing between the pieces, so each piece must bring the blanks that keep SQL words apart.
QString Joined(std::initializer_list<QString> pieces) {
  QString text;
  for (const QString& p : pieces) text += p;
  return text;
}

// A record's field as text, "" for NULL.
QString Text(ado::Recordset& rs, const char* name) { return core::FieldText(rs.Fields(QString::fromLatin1(name))); }

}  // namespace

// ---- the queries ----

// Whether the password has expired comes from the account's status: an
// expiry date alone is set for every finite password lifetime.
QString UserAccountQuery(const QString& link, bool own) {
  // Both forms return the same column names, so ReadAccount can read either. USER_USERS has no
  // PROFILE column, hence the literal in its place. An ACCOUNT_STATUS of EXPIRED & LOCKED contains
  // EXPIRED and gives 1, while OPEN gives 0.
  return Joined({"SELECT DEFAULT_TABLESPACE, ", "       TEMPORARY_TABLESPACE, ",
                 own ? QStringLiteral("       '' PROFILE, ") : QStringLiteral("       PROFILE, "),
                 "       decode(instr(ACCOUNT_STATUS, 'EXPIRED'), 0, 0, 1) PASSWORD_EXPIRE, ", "       EXPIRY_DATE, ",
                 "       decode(LOCK_DATE, NULL, 0, 1) ACCOUNT_LOCK, ", "       LOCK_DATE, ", "       EXTERNAL_NAME, ",
                 "       CREATED ", own ? QStringLiteral("FROM   USER_USERS") : QStringLiteral("FROM   DBA_USERS"), link,
                 " ", "WHERE  USERNAME = :P_USERNAME "});
}

QString UserQuotasQuery(const QString& link, bool own) {
  // USER_TS_QUOTAS covers the session's user alone and has no USERNAME column, so this form has no
  // bind and must be run with an empty bind list.
  if (own)
    return Joined({"SELECT TABLESPACE_NAME, ", "       decode(MAX_BYTES, -1, 'UNLIMITED', MAX_BYTES) BYTES ",
                   "FROM   USER_TS_QUOTAS", link, " ", "WHERE  MAX_BYTES <> 0 ", "ORDER BY 1"});
  // A MAX_BYTES of -1 is the dictionary's mark for no limit and is shown as UNLIMITED; other
  // values appear as plain bytes.
  return Joined({"SELECT TABLESPACE_NAME, ", "       decode(MAX_BYTES, -1, 'UNLIMITED', MAX_BYTES) BYTES ",
                 "FROM   DBA_TS_QUOTAS", link, " ", "WHERE  USERNAME = :P_USERNAME ", "ORDER BY 1"});
}

QString UserRolesQuery(const QString& link, bool own) {
  // The two views name the grantee differently: USERNAME in USER_ROLE_PRIVS, GRANTEE in
  // DBA_ROLE_PRIVS.
  return Joined({"SELECT GRANTED_ROLE, ", "       decode(ADMIN_OPTION, 'YES', 1, 0) ADMIN_OPTION, ",
                 "       decode(DEFAULT_ROLE, 'YES', 1, 0) DEFAULT_ROLE ",
                 own ? QStringLiteral("FROM   USER_ROLE_PRIVS") : QStringLiteral("FROM   DBA_ROLE_PRIVS"), link, " ",
                 own ? QStringLiteral("WHERE  USERNAME = :P_USERNAME ") : QStringLiteral("WHERE  GRANTEE = :P_USERNAME "),
                 own ? QStringLiteral("ORDER  BY 1") : QStringLiteral("ORDER BY 1")});
}

QString UserSystemPrivilegesQuery(const QString& link, bool own) {
  // As with the roles, the user's own view calls the grantee USERNAME.
  if (own)
    return Joined({"SELECT PRIVILEGE, ", "       decode(ADMIN_OPTION, 'YES', 1, 0) ADMIN_OPTION ",
                   "FROM   USER_SYS_PRIVS", link, " ", "WHERE  USERNAME = :P_USERNAME ", "ORDER BY 1"});
  return Joined({"SELECT PRIVILEGE, ", "decode(ADMIN_OPTION, 'YES', 1, 0) ADMIN_OPTION ", "FROM DBA_SYS_PRIVS", link, " ",
                 "WHERE GRANTEE = :P_USERNAME ", "ORDER BY 1"});
}

// Only whole objects count: a partition or an index or trigger named like
// the object would list the grant twice.
QString UserObjectGrantsQuery(const QString& link, bool own) {
  const QString select = Joined({"SELECT a.GRANTOR, ", "       a.OWNER, ", "       b.OBJECT_TYPE, ",
                                 "       a.TABLE_NAME, ", "       a.PRIVILEGE, ",
                                 "       decode(a.GRANTABLE, 'YES', 1, 0) GRANTABLE, ",
                                 "       decode(a.HIERARCHY, 'YES', 1, 0) HIERARCHY "});
  // Both views take the link suffix, so that objects and grants are joined within one database.
  const QString from = own ? Joined({"FROM   ALL_OBJECTS", link, " b, USER_TAB_PRIVS", link, " a "})
                           : Joined({"FROM   DBA_OBJECTS", link, " b, ", "       DBA_TAB_PRIVS", link, " a "});
  // The GRANTEE condition matters for the own form too, because USER_TAB_PRIVS also lists grants
  // the user made or that concern the user's objects. The piece after '%BODY' starts with a blank,
  // since Joined adds none.
  return Joined({select, from, "WHERE  a.GRANTEE = :P_USERNAME ", "AND    b.OWNER = a.OWNER ",
                 "AND    b.OBJECT_NAME = a.TABLE_NAME ", "AND    b.OBJECT_TYPE NOT LIKE '%BODY'",
                 " AND    b.SUBOBJECT_NAME IS NULL AND    b.OBJECT_TYPE NOT IN ('INDEX', 'TRIGGER', 'LOB') ",
                 own ? QStringLiteral("ORDER BY 1, 2, 3, 4 ") : QStringLiteral("ORDER BY 1, 2, 3, 4")});
}

// ---- the window ----

frmUser::frmUser(const core::EditorRequest& request, QWidget* parent)
    : GrantGridsEditor({QStringLiteral("USER"), kCaption, QString(), QString(), /*references=*/false}, Shape::User,
                       request, parent) {
  setWindowTitle(kCaption);
  // The edited user travels as the request's owner. Access checks, queries and the caption all use
  // this copy.
  editedUser_ = ObjectOwner();
  BuildGeneralPage(AddPage(QStringLiteral("general"), QStringLiteral(" General ")));
  BuildQuotaPage();
  AddGrantPages(/*rowButtons=*/true);
  // Comes last, because the grids it connects are created by the page builders before it.
  ConnectGrids();
}

void frmUser::BuildGeneralPage(QWidget* general) {
  txtName = new ui::TextBox;
  txtName->setObjectName(QStringLiteral("txtName"));
  txtPassword = new ui::TextBox;
  txtPassword->setObjectName(QStringLiteral("txtPassword"));
  const auto combo = [](const char* name) {
    auto* box = new ui::ComboBox;
    box->setObjectName(QString::fromLatin1(name));
    // This style also accepts typed text, so State must tell listed names from typed ones.
    box->setStyle(ui::vbComboDropdown);
    return box;
  };
  cboDefaultTablespace = combo("cboDefaultTablespace");
  cboTemporaryTablespace = combo("cboTemporaryTablespace");
  cboProfile = combo("cboProfile");
  chkPasswordExpire = new ui::CheckBox;
  chkPasswordExpire->setObjectName(QStringLiteral("chkPasswordExpire"));
  chkAccountLock = new ui::CheckBox;
  chkAccountLock->setObjectName(QStringLiteral("chkAccountLock"));
  AddTitledField(general, 0, QStringLiteral("Name"), txtName, 750);
  AddTitledField(general, 1, QStringLiteral("Password"), txtPassword, 1140);
  AddTitledField(general, 2, QStringLiteral("Default tablespace"), cboDefaultTablespace, 1530);
  AddTitledField(general, 3, QStringLiteral("Temporary tablespace"), cboTemporaryTablespace, 1920);
  AddTitledField(general, 4, QStringLiteral("Profile"), cboProfile, 2310);
  AddTitledField(general, 5, QStringLiteral("Password expire"), chkPasswordExpire, 2790);
  AddTitledField(general, 6, QStringLiteral("Account lock"), chkAccountLock, 3180);
  const auto label = [general](const char* name, int top) {
    auto* l = new QLabel(general);
    l->setObjectName(QString::fromLatin1(name));
    tw::setGeometry(l, 2730, top, 3000, 315);
    return l;
  };
  // The two dates stand at the same height as the tick boxes they explain. These labels are not
  // registered as fields, so they take no part in locking or change counting.
  lblExpiryDate = label("lblExpiryDate", 2790);
  lblLockDate = label("lblLockDate", 3180);
  auto* created = new QLabel(QStringLiteral("Creation date"), general);
  created->setObjectName(QStringLiteral("lblTitle7"));
  created->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  tw::setGeometry(created, 0, 3570, 2190, 315);
  lblCreated = label("lblCreated", 3570);
  AddField(txtName, FieldLock::CreateOnly);
  AddField(txtPassword, FieldLock::Editable);
  for (ui::ComboBox* box : {cboDefaultTablespace, cboTemporaryTablespace, cboProfile})
    AddField(box, FieldLock::Editable);
  AddField(chkPasswordExpire, FieldLock::Editable);
  AddField(chkAccountLock, FieldLock::Editable);
}

void frmUser::BuildQuotaPage() {
  fgQuota = new ui::FlexGrid;
  fgQuota->setObjectName(QStringLiteral("fgQuota"));
  fgQuotaBack = new ui::FlexGridData(this);
  fgQuotaBack->setObjectName(QStringLiteral("fgQuotaBack"));
  fgQuota->setCols(3);
  // The heading in row 0 is the only row until the load; data rows start at 1, with the tablespace
  // in column 1 and the quota in column 2.
  fgQuota->setRows(1);
  fgQuota->setFixedRows(1);
  fgQuota->setFixedCols(1);
  fgQuota->setColWidth(0, 360);
  fgQuota->setTextMatrix(0, 1, QStringLiteral("Tablespace"));
  fgQuota->setColWidth(1, 3000);
  fgQuota->setTextMatrix(0, 2, QStringLiteral("Quota"));
  fgQuota->setColWidth(2, 1800);
  // Gives the twin the same columns and heading before the page is registered with both.
  CopyGrid(fgQuota, fgQuotaBack);
  AddPage(QStringLiteral("quota"), QStringLiteral(" Quotas "), fgQuota, fgQuotaBack);
}

void frmUser::ConnectGrids() {
  // The object grid is left out here and gets only the row menu below.
  for (const auto& grids : {std::pair{fgQuota, fgQuotaBack}, std::pair{fgRole, fgRoleBack},
                            std::pair{fgSystem, fgSystemBack}}) {
    auto* const grid = grids.first;
    auto* const twin = grids.second;
    connect(grid, &ui::FlexGrid::BeforeEdit, this,
            [this, grid](int row, int col, bool* cancel) { GuardUserGridEdit(grid, row, col, cancel); });
    connect(grid, &ui::FlexGrid::AfterEdit, this,
            [this, grid, twin](int row, int col) { CountCellEdit(grid, twin, row, col); });
    connect(grid, &ui::FlexGrid::Click, this, [this, grid] { UserGridClick(grid); });
  }
  // A choice list belongs to the cell it was opened for. Without this reset, the tablespace list
  // would still be set when the quota column is edited.
  connect(fgQuota, &ui::FlexGrid::BeforeRowColChange, this,
          [this](int, int, int, int, bool*) { fgQuota->setComboList(QString()); });
  // Drops the role list when the focus leaves the grid.
  connect(fgRole, &ui::FlexGrid::LostFocus, this, [this] { fgRole->setComboList(QString()); });
  for (const auto& grids : {std::pair{fgQuota, fgQuotaBack}, std::pair{fgRole, fgRoleBack},
                            std::pair{fgSystem, fgSystemBack}, std::pair{fgObject, fgObjectBack}})
    connect(grids.first, &ui::FlexGrid::MouseDown, this, [this, grids](int button, int, int, int) {
      UserGridMouseDown(grids.first, grids.second, button);
    });
  // After the base has shown the page: the row buttons by this window's rule.
  connect(tabObject, &ui::TabStrip::Click, this, &frmUser::UpdateRowButtons);
}

bool frmUser::GridsOpen() const {
  // Nobody edits their own quotas and grants here, not even with ALTER USER. A new user's grids
  // are open without that test.
  return Mode() == EditorMode::New || (Mode() == EditorMode::Edit && accessLevel_ == kDba && editedUser_ != core::CurrentUser);
}

bool frmUser::GridClicksAct() const {
  // Decides whether a click in the quota or role grid may open a cell or switch the delete button.
  return accessLevel_ == kDba && Mode() != EditorMode::View && editedUser_ != core::CurrentUser;
}

UserState frmUser::State() const {
  UserState s;
  s.name = SecurityScriptName(txtName);
  s.password = core::TypedPassword(txtPassword->text());
  // Names from the lists or as loaded are the dictionary's; typed ones are checked.
  const auto name = [](const ui::ComboBox* box) {
    return ScriptField{SecurityNameText(box->text(), box->text() == box->tag() || Listed(box, box->text())),
                       SecurityNameText(box->tag(), true)};
  };
  s.defaultTablespace = name(cboDefaultTablespace);
  s.temporaryTablespace = name(cboTemporaryTablespace);
  s.profile = name(cboProfile);
  // The Tag holds the loaded tick as text, so 1 means ticked and an empty Tag counts as not
  // ticked.
  const auto check = [](const ui::CheckBox* box) { return TickField(box->value() == 1, box->tag().toInt() == 1); };
  s.passwordExpire = check(chkPasswordExpire);
  s.accountLock = check(chkAccountLock);
  const ScriptGrid quotas(*fgQuota->gridData(), *fgQuotaBack);
  // Every data row is passed on, deleted ones with their flag set. Skipping one would shift the
  // numbers, as Built takes script row n for grid row n + 1.
  for (int r = 1; r < quotas.rows(); ++r) {
    const ScriptField tablespace = quotas.cell(r, 1);
    // Rows past the end of the twin have no loaded side. With a twin of 3 rows, rows 1 and 2 have
    // an old name and row 3 gets an empty one.
    const bool loaded = r < fgQuotaBack->rows();
    QuotaRow q;
    // A tablespace name unchanged since the load counts as the dictionary's; a changed or added
    // one goes through the check for typed names.
    q.tablespace = {SecurityNameText(tablespace.text, loaded && !tablespace.changed()),
                    loaded ? SecurityNameText(tablespace.tag, true) : QString()};
    q.quota = quotas.cell(r, 2);
    q.deleted = quotas.row(r).deleted;
    s.quotas.push_back(q);
  }
  s.roles = UserGridRows(fgRole, fgRoleBack, true);
  s.systemPrivileges = UserGridRows(fgSystem, fgSystemBack, false);
  s.objects = ObjectRows();
  return s;
}

// ---- activation ----

void frmUser::Refuse(const QString& text) {
  core::MsgBox(text, core::BoxIcon::Critical, core::AppTitle);
  // Closes the window through the same path as the toolbar button. FirstActivate returns straight
  // after, so no page is shown.
  DispatchToolbarKey(QStringLiteral("close"));
}

void frmUser::FillChoiceLists() {
  core::FillTablespaceCombo(cboDefaultTablespace, QStringLiteral("WORK"), QString());
  core::FillTablespaceCombo(cboTemporaryTablespace, QStringLiteral("TEMP"), QString());
  core::FillListFromQuery(QStringLiteral("SELECT DISTINCT PROFILE FROM DBA_PROFILES ORDER BY 1"), cboProfile);
}

void frmUser::FirstActivate() {
  const QString caption = kCaption + QStringLiteral(" : ") + editedUser_ + core::GetLinkSuffix(ObjectDatabase());
  if (Mode() == EditorMode::New) {
    if (!core::HasSessionPrivilege(QStringLiteral("CREATE USER"), false))
      return Refuse(QStringLiteral("CREATE USER 권한이 없습니다!"));
    // Set by hand, because LoadObject, which otherwise finds the level, does not run for a new
    // user. ApplyEditMode needs it to enable the script button.
    accessLevel_ = kDba;
    setWindowTitle(kCaption + QStringLiteral(" : New"));
    FillChoiceLists();
    ApplyEditMode();
    // The count starts at zero here for the same reason: there is no load to reset it.
    txtChangeCnt->setText(QStringLiteral("0"));
  } else if (Mode() == EditorMode::View) {
    setWindowTitle(caption);
    // Viewing asks for no privilege; LoadObject shows as much as the session may read.
    LoadObject();
  } else {
    setWindowTitle(caption);
    // Editing is open to a session with ALTER USER and to the user's own account. The choice lists
    // are filled only in the first case, because ApplyEditMode locks those boxes for an owner.
    if (core::HasSessionPrivilege(QStringLiteral("ALTER USER"), false)) {
      accessLevel_ = kDba;
      FillChoiceLists();
      LoadObject();
    } else if (editedUser_ == core::CurrentUser) {
      LoadObject();
    } else {
      return Refuse(QStringLiteral("ALTER USER 권한이 없습니다 !"));
    }
  }
  ShowTabPage();
  // Has to follow the load and the page change, since it looks at the access level, the selected
  // page and the current grid row.
  UpdateRowButtons();
}

// ---- the load ----

void frmUser::ReadAccount(const QString& sql, const core::TextBinds& binds) {
  ado::Recordset rs = core::RunBoundQuery(sql, binds);
  try {
    const bool found = !rs.Eof();
    // Without a record every field reads as empty text, which blanks the boxes and gives 0 for
    // both ticks.
    const auto text = [&](const char* name) { return found ? Text(rs, name) : QString(); };
    txtPassword->setText(QString());
    cboDefaultTablespace->setText(text("DEFAULT_TABLESPACE"));
    cboTemporaryTablespace->setText(text("TEMPORARY_TABLESPACE"));
    cboProfile->setText(text("PROFILE"));
    chkPasswordExpire->setValue(text("PASSWORD_EXPIRE").toInt());
    lblExpiryDate->setText(text("EXPIRY_DATE"));
    chkAccountLock->setValue(text("ACCOUNT_LOCK").toInt());
    lblLockDate->setText(text("LOCK_DATE"));
    lblCreated->setText(text("CREATED"));
  } catch (...) {
    core::CloseQuietly(rs);
    throw;
  }
  rs.Close();
  // The values just shown become the Tags that later edits are compared with. A password cannot be
  // read from the dictionary, so its Tag is empty and any text in the box is a new password.
  txtPassword->setTag(QString());
  for (QWidget* field : std::initializer_list<QWidget*>{cboDefaultTablespace, cboTemporaryTablespace, cboProfile,
                                                         chkPasswordExpire, chkAccountLock})
    SetFieldTag(field, FieldValue(field));
}

void frmUser::LoadObject() {
  ui::HourglassGuard hourglass;
  try {
    // Worked out again at each load, as a refresh comes here without passing through
    // FirstActivate. ALTER USER wins over ownership, so a user with that privilege gets DBA on the
    // own account too.
    accessLevel_ = core::HasSessionPrivilege(QStringLiteral("ALTER USER"), false)
                       ? kDba
                       : (editedUser_ != core::CurrentUser ? kStranger : kOwner);
    txtName->setText(editedUser_);
    txtName->setTag(editedUser_);  // a loaded name is quoted in scripts where it must be
    const QString link = core::GetLinkSuffix(ObjectDatabase());
    const core::TextBinds binds{{QStringLiteral("P_USERNAME"), editedUser_}};
    // Tests the view behind the link, because that is the database the queries read.
    if (core::CanSelectFrom(QStringLiteral("DBA_USERS") + link, false)) {
      ReadAccount(UserAccountQuery(link, false), binds);
      FillGrid(fgQuota, UserQuotasQuery(link, false), binds);
      FillGrid(fgRole, UserRolesQuery(link, false), binds);
      FillGrid(fgSystem, UserSystemPrivilegesQuery(link, false), binds);
      FillGrid(fgObject, UserObjectGrantsQuery(link, false), binds);
    } else {
      // USER_USERS holds just the account the session has in that database. Through a link this
      // can be another user than the logged-on one, so the name is looked up and not compared with
      // CurrentUser.
      ado::Recordset probe =
          core::RunBoundQuery("SELECT 1 FROM USER_USERS" + link + " WHERE USERNAME = :P_USERNAME", binds);
      const bool own = !probe.Eof();
      probe.Close();
      if (own) {
        ReadAccount(UserAccountQuery(link, true), binds);
        FillGrid(fgRole, UserRolesQuery(link, true), binds);
        FillGrid(fgSystem, UserSystemPrivilegesQuery(link, true), binds);
        FillGrid(fgObject, UserObjectGrantsQuery(link, true), binds);
        // This query has no placeholder, hence the empty bind list.
        FillGrid(fgQuota, UserQuotasQuery(link, true), {});
      } else {
        // For somebody else's account ALL_USERS still gives the creation date. Everything else is
        // cleared, so that nothing from an earlier load stays on show.
        ado::Recordset rs = core::RunBoundQuery(
            "SELECT CREATED FROM   ALL_USERS" + link + " WHERE  USERNAME = :P_USERNAME ", binds);
        const QString created = rs.Eof() ? QString() : core::FieldText(rs.Fields(0));
        rs.Close();
        lblCreated->setText(created);
        txtPassword->setText(QString());
        for (ui::ComboBox* box : {cboDefaultTablespace, cboTemporaryTablespace, cboProfile}) box->setText(QString());
        chkPasswordExpire->setValue(0);
        chkAccountLock->setValue(0);
        lblExpiryDate->clear();
        lblLockDate->clear();
        // Leaves each grid with its heading row only.
        for (ui::FlexGrid* grid : {fgQuota, fgRole, fgSystem, fgObject}) grid->setRows(1);
      }
    }
    // Cleared before the buttons are set, as UpdateApplyButton refuses while it is true.
    loadFailed_ = false;
    ApplyEditMode();
    // An expired password is cured by a new password and not by clearing the tick. This must
    // follow ApplyEditMode, which sets the lock state of the same box.
    if (chkPasswordExpire->value() == 1) chkPasswordExpire->setEnabled(false);
    // Taken after all grids are filled, so that grid and twin start equal and no row appears as
    // edited.
    CopyGrid(fgQuota, fgQuotaBack);
    CopyGrid(fgRole, fgRoleBack);
    CopyGrid(fgSystem, fgSystemBack);
    CopyGrid(fgObject, fgObjectBack);
    Toolbar->setButtonEnabled(QStringLiteral("refresh"), true);
    // Reset after the boxes are filled, so that nothing counted during the filling remains as a
    // change.
    txtChangeCnt->setText(QStringLiteral("0"));
    Toolbar->setButtonEnabled(QStringLiteral("apply"), false);
    // Comes after ApplyEditMode, so that the name of an existing user is locked in the end
    // whatever the mode allowed.
    core::SetControlReadOnly(txtName, true);
  } catch (const std::exception& e) {
    // Fields half filled over old Tags must not be applied.
    loadFailed_ = true;
    core::ShowErrorBox(core::ErrorDescription(e));
    // With the flag set this switches apply off, whatever the count says.
    UpdateApplyButton();
  }
}

void frmUser::ApplyEditMode() {
  EditorSkeleton::ApplyEditMode();
  // An owner without ALTER USER can still change the password: txtPassword is missing from the
  // list below and keeps the lock the base gave it.
  const bool accountLocked = Mode() == EditorMode::View || (Mode() == EditorMode::Edit && accessLevel_ == kOwner);
  for (QWidget* field : std::initializer_list<QWidget*>{cboDefaultTablespace, cboTemporaryTablespace, cboProfile,
                                                         chkPasswordExpire, chkAccountLock})
    core::SetControlReadOnly(field, accountLocked);
  // The grant grids, the quota grid and the row buttons follow one rule, so a button is not shown
  // for a grid that cannot be edited.
  const bool grids = GridsOpen();
  SetGridsEditable(grids);
  fgQuota->setEditable(grids ? ui::flexEDKbdMouse : ui::flexEDNone);
  fgQuota->setBackColor(ui::vbColor(grids ? ui::vbWindowBackground : ui::vbGrey));
  for (const char* key : {"addseparator", "add", "delete"}) Toolbar->setButtonVisible(QString::fromLatin1(key), grids);
  Toolbar->setButtonEnabled(QStringLiteral("script"), accessLevel_ == kDba);
}

void frmUser::UpdateApplyButton() {
  Toolbar->setButtonEnabled(QStringLiteral("apply"), !loadFailed_ && ChangeCount() != 0);
}

void frmUser::UpdateRowButtons() {
  const int index = tabObject->selectedIndex();
  bool add = false, del = false;
  // Page 1 is the general page, which has no rows. Pages 2 to 5 hold the quotas, roles, system
  // privileges and object grants, so page 4 takes grids[2], the system privileges.
  if (editedUser_ != core::CurrentUser && accessLevel_ == kDba && Mode() != EditorMode::View && index != 1) {
    add = true;
    ui::FlexGrid* grids[] = {fgQuota, fgRole, fgSystem, fgObject};
    if (index >= 2 && index <= 5) {
      ui::FlexGrid* grid = grids[index - 2];
      // Row 0 is the heading. An object grant can be deleted only if the logged-on user granted
      // it, so the button stays off on grants made by others.
      del = grid->row() > 0 &&
            (grid != fgObject || grid->textMatrix(grid->row(), kObjGrantor) == core::CurrentUser);
    }
  }
  Toolbar->setButtonEnabled(QStringLiteral("add"), add);
  Toolbar->setButtonEnabled(QStringLiteral("delete"), del);
}

void frmUser::LayoutKindPages() {
  LayoutGrantPages();
  const QWidget* page = fgQuota->parentWidget();
  // Leaves a margin of 60 twips on every side: a page 6000 wide gives a grid of 5880.
  tw::setGeometry(fgQuota, 60, 60, tw::width(page) - 120, tw::height(page) - 120);
}

// ---- the grids ----

void frmUser::GuardUserGridEdit(ui::FlexGrid* grid, int row, int col, bool* cancel) {
  // In a loaded row the name in column 1 identifies the grant or quota and stays fixed; in an
  // added row it can still be chosen.
  if (row > 0 && !AddedRow(grid, row) && col == 1) {
    *cancel = true;
    return;
  }
  // CountCellEdit compares with this value once the edit has ended.
  RememberCellValue(grid, row, col);
}

void frmUser::UserGridClick(ui::FlexGrid* grid) {
  const int row = grid->row(), col = grid->col();
  // The system privilege grid has its own rules: only column 1 reacts, and the delete button is
  // switched on before the access level is tested. It does not ask AddedRow itself;
  // GuardUserGridEdit cancels edits of loaded names.
  if (grid == fgSystem) {
    grid->setComboList(QString());
    if (col != 1 || row < 1 || editedUser_ == core::CurrentUser) return;
    Toolbar->setButtonEnabled(QStringLiteral("delete"), true);
    if (accessLevel_ != kDba || Mode() == EditorMode::View) return;
    SharedLists& lists = Lists();
    if (lists.systemPrivileges.isEmpty()) lists.systemPrivileges = core::SessionPrivilegeList(QString());
    grid->setComboList(lists.systemPrivileges);
    grid->editCell();
    return;
  }
  if (!GridClicksAct()) return;
  // A click on the heading switches delete off and ends in the return below.
  Toolbar->setButtonEnabled(QStringLiteral("delete"), row > 0);
  if (row < 1) return;
  SharedLists& lists = Lists();
  if (grid == fgQuota) {
    // The tablespace of an added row comes from the list. The quota in column 2 is typed freely,
    // so any list left over is removed before its cell opens.
    if (col == 1 && AddedRow(grid, row)) {
      if (lists.tablespaces.isEmpty()) lists.tablespaces = core::PermanentTablespaceList(QString());
      grid->setComboList(lists.tablespaces);
      grid->editCell();
    } else if (col == 2) {
      grid->setComboList(QString());
      grid->editCell();
    }
  } else if (grid == fgRole && col == 1 && AddedRow(grid, row)) {
    if (lists.roles.isEmpty()) lists.roles = core::RoleList(QString());
    grid->setComboList(lists.roles);
    grid->editCell();
  }
}

void frmUser::UserGridMouseDown(ui::FlexGrid* grid, ui::FlexGridData* twin, int button) {
  if (button != kRightButton || Mode() == EditorMode::View || !Toolbar->buttonEnabled(QStringLiteral("add"))) return;
  // The menu may also delete a row or be dismissed, so comparing the row count is how an added row
  // is recognised.
  const int before = grid->rows();
  ShowGridRowPopupMenu(grid, twin, txtChangeCnt, Toolbar);
  if (grid == fgRole && grid->rows() > before) {
    // A role added starts as a default role, which counts as no change.
    grid->setTextMatrix(grid->rows() - 1, kDefaultRole, QStringLiteral("1"));
    // The twin gets the same tick, so that both sides agree. If the grid grew from 4 to 5 rows,
    // this is row 4 in each.
    twin->setTextMatrix(grid->rows() - 1, kDefaultRole, QStringLiteral("1"));
  }
}

void frmUser::EditPageRows(const QString& key) {
  // Maps pages to grids as UpdateRowButtons does; the general page has no rows and is left alone.
  const int index = tabObject->selectedIndex();
  ui::FlexGrid* grids[] = {fgQuota, fgRole, fgSystem, fgObject};
  ui::FlexGridData* twins[] = {fgQuotaBack, fgRoleBack, fgSystemBack, fgObjectBack};
  if (index < 2 || index > 5) return;
  EditGridRow(key, grids[index - 2], twins[index - 2], txtChangeCnt, Toolbar);
  // Page 3 is the role page. A role added by the toolbar gets the same default tick on both sides
  // as one added by the menu.
  if (index == 3 && key == QLatin1String("add")) {
    fgRole->setTextMatrix(fgRole->rows() - 1, kDefaultRole, QStringLiteral("1"));
    fgRoleBack->setTextMatrix(fgRole->rows() - 1, kDefaultRole, QStringLiteral("1"));
  }
}

// ---- scripts and apply ----

bool frmUser::Built(const BuiltScript& script, QString& text) {
  text = script.text;
  if (!script.refused()) return true;
  // This order follows the script's grid numbers and not the pages: the quotas come last here but
  // first in EditPageRows. Script rows count from 0 without the heading, so script row 0 selects
  // grid row 1. Without a grid or row only the message appears.
  ui::FlexGrid* grids[] = {fgRole, fgSystem, fgObject, fgQuota};
  if (script.grid != kNoGrid && script.row >= 0) grids[script.grid]->setRow(script.row + 1);
  core::MsgBox(script.refusal, core::BoxIcon::Exclamation, core::AppTitle);
  return false;
}

bool frmUser::BuildCreateStatement(QString& text) { return Built(BuildCreateUserScript(State()), text); }

bool frmUser::BuildAlterStatement(QString& text) { return Built(BuildAlterUserScript(State()), text); }

void frmUser::AfterApply() { core::ShowNoticeBox(QStringLiteral("작업내용이 변경되었습니다!")); }

// The user is the window's owner; the name stays empty.
void frmUser::TakeCreatedObject() {
  // From here on the window works with the name as the database stores it, not as it was typed.
  // The name box, the object, the mode change and the tree node all take that form.
  editedUser_ = StoredIdentifier(txtName->text());
  ShowStoredName(txtName, editedUser_);
  SetObject(editedUser_, ObjectType(), QString());
  EnterCreatedMode(editedUser_);
  // The user already exists at this point, so a failure to add the tree node is only reported and
  // the window keeps its new state.
  try {
    AddUserNode(ObjectDatabase(), editedUser_);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

}  // namespace tarvik::editors

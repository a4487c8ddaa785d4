/*
 * Shows one role's identification and its role, system privilege and object grants, and turns the
 * edits into a create or alter script. The load queries fill the fields and three grids, and
 * FinishLoad copies each grid into a twin that holds the loaded state. Edit handlers compare grid
 * with twin to keep the change count, which opens the apply button. State gathers fields, grids
 * and twins for the script builders, and Built either passes the script on or points at the row it
 * was refused for. Roles and system privileges are ticked in a fixed list, while object grants are
 * rows that can be added and deleted.
 */
#include "editors/security/frm_role.h"

#include <QFrame>
#include <QStringList>

#include "core/globals.h"
#include "core/messages.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "core/typed_text.h"
#include "editors/framework/edit_tracking.h"
#include "editors/framework/node_upkeep.h"
#include "editors/security/security_windows.h"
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

const QString kCaption = QStringLiteral("Role");
const QString kByPassword = QStringLiteral("IDENTIFIED BY PASSWORD");
constexpr int kGranted = 2;
constexpr int kAdmin = 3;
constexpr int kRightButton = 2;

// The CR LF between the pieces also separates the SQL words, so a piece without a trailing blank
// still parses.
QString Lines(const QStringList& lines) { return lines.join(QStringLiteral("\r\n")); }

}  // namespace

// ---- the queries ----

QString RoleIdentificationQuery(const QString& linkSuffix) {
  // The suffix must follow the view name directly, because it is what sends the query over a
  // database link.
  return Lines({"SELECT PASSWORD_REQUIRED ", "FROM   DBA_ROLES" + linkSuffix + ' ', "WHERE  ROLE = :P_ROLE "});
}

// A new role has no grants yet, so that form lists every role with zeros and has no P_ROLE to
// bind.
QString RoleGrantsQuery(EditorMode mode) {
  if (mode == EditorMode::New)
    return Lines({"SELECT a.ROLE, ", "       0 GRANTED, ", "       0 ADMIN_OPTION, ", "       0 DEFAULT_ROLE ",
                  "FROM   DBA_ROLES a ", "ORDER BY 1"});
  // Editing needs the roles not granted as well, to tick them. Both conditions then carry (+):
  // without it on GRANTEE, the roles without a grant would drop out of the outer join. Such a role
  // has a NULL GRANTED_ROLE, which decode turns into 0, while a granted one gives 1. View mode
  // joins plainly and lists the granted roles alone.
  const bool all = mode != EditorMode::View;
  return Lines({"SELECT a.ROLE, ", "       decode(b.GRANTED_ROLE, NULL, 0, 1) GRANTED, ",
                "       decode(b.ADMIN_OPTION, 'YES', 1, 0) ADMIN_OPTION, ",
                "       decode(b.DEFAULT_ROLE, 'YES', 1, 0) DEFAULT_ROLE ", "FROM   DBA_ROLE_PRIVS b, ",
                "       DBA_ROLES a ", all ? "WHERE  b.GRANTED_ROLE (+) = a.ROLE " : "WHERE  b.GRANTED_ROLE = a.ROLE ",
                all ? "AND    b.GRANTEE (+) = :P_ROLE " : "AND    b.GRANTEE = :P_ROLE ", "ORDER BY 1"});
}

// Built like RoleGrantsQuery with the same three forms, but without a default column, which system
// privileges do not have.
QString RoleSystemPrivilegesQuery(EditorMode mode) {
  if (mode == EditorMode::New)
    return Lines({"SELECT a.NAME, ", "       0 GRANTED, ", "       0 ADMIN_OPTION ", "FROM   SYSTEM_PRIVILEGE_MAP a ",
                  "ORDER BY 1"});
  const bool all = mode != EditorMode::View;
  return Lines({"SELECT a.NAME, ", "       decode(b.PRIVILEGE, NULL, 0, 1) GRANTED, ",
                "       decode(b.ADMIN_OPTION, 'YES', 1, 0) ADMIN_OPTION ", "FROM   DBA_SYS_PRIVS b, ",
                "       SYSTEM_PRIVILEGE_MAP a ", all ? "WHERE b.PRIVILEGE (+) = a.NAME " : "WHERE b.PRIVILEGE = a.NAME ",
                all ? "AND   b.GRANTEE (+) = :P_ROLE " : "AND   b.GRANTEE = :P_ROLE ", "ORDER BY 1"});
}

// Only whole objects count: a partition or an index or trigger named like
// the object would list the grant twice.
QString RoleObjectGrantsQuery() {
  // The pattern %BODY drops PACKAGE BODY and TYPE BODY, which share owner and name with their
  // specification and would double its grants too.
  return Lines({"SELECT a.GRANTOR, ", "       a.OWNER, ", "       b.OBJECT_TYPE, ", "       a.TABLE_NAME, ",
                "       a.PRIVILEGE, ", "       decode(a.GRANTABLE, 'YES', 1, 0) GRANTABLE, ",
                "       decode(a.HIERARCHY, 'YES', 1, 0) HIERARCHY ", "FROM   DBA_OBJECTS b, ", "       DBA_TAB_PRIVS a ",
                "WHERE  a.GRANTEE = :P_ROLE ", "AND    b.OWNER = a.OWNER ", "AND    b.OBJECT_NAME = a.TABLE_NAME ",
                "AND    b.OBJECT_TYPE NOT LIKE '%BODY'", "AND    b.SUBOBJECT_NAME IS NULL ",
                "AND    b.OBJECT_TYPE NOT IN ('INDEX', 'TRIGGER', 'LOB') ", "ORDER BY 1, 2, 3, 4"});
}

// ---- the window ----

frmRole::frmRole(const core::EditorRequest& request, QWidget* parent)
    : GrantGridsEditor({QStringLiteral("ROLE"), kCaption, QString(), QString(), /*references=*/false}, Shape::Role,
                       request, parent) {
  setWindowTitle(kCaption);
  QWidget* general = AddPage(QStringLiteral("general"), QStringLiteral(" General "));
  txtName = new ui::TextBox;
  txtName->setObjectName(QStringLiteral("txtName"));
  cboIdentifiedType = new ui::ComboBox;
  cboIdentifiedType->setObjectName(QStringLiteral("cboIdentifiedType"));
  cboIdentifiedType->setStyle(ui::vbComboList);
  for (const char* entry : {"NOT IDENTIFIED", "IDENTIFIED BY PASSWORD", "IDENTIFIED EXTERNALLY", "IDENTIFIED GLOBALLY"})
    cboIdentifiedType->addItem(QString::fromLatin1(entry));
  // Nothing is chosen until the load or the user picks an entry.
  cboIdentifiedType->setCurrentIndex(-1);
  txtPassword = new ui::TextBox;
  txtPassword->setObjectName(QStringLiteral("txtPassword"));
  AddTitledField(general, 0, QStringLiteral("Name"), txtName, 240);
  AddTitledField(general, 1, QStringLiteral("Identified Type"), cboIdentifiedType, 630);
  AddTitledField(general, 2, QStringLiteral("Password"), txtPassword, 1020);
  AddField(txtName, FieldLock::CreateOnly);
  // IdentificationChosen, connected below, counts the changes of this box.
  AddField(cboIdentifiedType, FieldLock::Editable, FieldCount::ByKind);
  AddField(txtPassword, FieldLock::Editable);
  connect(cboIdentifiedType, &ui::ComboBox::Click, this, &frmRole::IdentificationChosen);
  // The box opens when IDENTIFIED BY PASSWORD is chosen, see IdentificationChosen and
  // ApplyEditMode.
  core::SetControlReadOnly(txtPassword, true);

  AddGrantPages(/*rowButtons=*/false);

  // The frame is a child of the window and not of a page, so it stays in view whichever tab is
  // open. It is hidden until FirstActivate knows the mode.
  fraRange = new QFrame(this);
  fraRange->setObjectName(QStringLiteral("fraRange"));
  tw::resize(fraRange, 1800, 450);
  chkInclude = new ui::CheckBox(QStringLiteral("Selected Item"), fraRange);
  chkInclude->setObjectName(QStringLiteral("chkInclude"));
  tw::setGeometry(chkInclude, 120, 90, 1620, 270);
  fraRange->hide();
  connect(chkInclude, &ui::CheckBox::Click, this, &frmRole::SelectedItemFilter);

  // The pointers are copied into locals so that each handler keeps its own grid and twin after the
  // loop has moved on.
  for (const auto& grids : {std::pair{fgRole, fgRoleBack}, std::pair{fgSystem, fgSystemBack}}) {
    auto* const grid = grids.first;
    auto* const twin = grids.second;
    connect(grid, &ui::FlexGrid::BeforeEdit, this,
            [this, grid](int row, int col, bool* cancel) { GuardGrantEdit(grid, row, col, cancel); });
    connect(grid, &ui::FlexGrid::AfterEdit, this,
            [this, grid, twin](int row, int col) { CountGrantEdit(grid, twin, row, col); });
  }
  // Only the object grid has a row menu, since the other two list fixed names. The menu follows
  // the add button, so it stays shut where adding is disabled.
  connect(fgObject, &ui::FlexGrid::MouseDown, this, [this](int button, int, int, int) {
    if (button != kRightButton || Mode() == EditorMode::View || !Toolbar->buttonEnabled(QStringLiteral("add"))) return;
    ShowGridRowPopupMenu(fgObject, fgObjectBack, txtChangeCnt, Toolbar);
  });
  // Row 0 is the heading and cannot be deleted.
  connect(fgObject, &ui::FlexGrid::BeforeRowColChange, this, [this](int, int, int newRow, int, bool*) {
    Toolbar->setButtonEnabled(QStringLiteral("delete"), newRow > 0);
  });
}

RoleState frmRole::State() const {
  RoleState s;
  s.name = SecurityScriptName(txtName);
  s.identified = {cboIdentifiedType->text(), cboIdentifiedType->tag()};
  // FinishLoad empties the Tag, so an untouched empty box equals it and is passed on as it stands;
  // other text goes through TypedPassword.
  s.password = {txtPassword->text() == txtPassword->tag() ? txtPassword->text() : core::TypedPassword(txtPassword->text()),
                txtPassword->tag()};
  s.roles = RoleGridEntries(fgRole, fgRoleBack, true);
  s.systemPrivileges = RoleGridEntries(fgSystem, fgSystemBack, false);
  s.objects = ObjectRows();
  return s;
}

bool frmRole::GridClicksAct() const { return Mode() != EditorMode::View; }

// ---- activation and the load ----

void frmRole::FirstActivate() {
  // In View mode the queries return granted rows only, so there is nothing for the filter to hide.
  fraRange->setVisible(Mode() != EditorMode::View);
  if (Mode() != EditorMode::New) {
    setWindowTitle(kCaption + QStringLiteral(" : ") + ObjectName() + core::GetLinkSuffix(ObjectDatabase()));
  } else {
    setWindowTitle(kCaption + QStringLiteral(" : New"));
    Toolbar->setButtonEnabled(QStringLiteral("refresh"), false);
  }
  LoadObject();
  Toolbar->setButtonEnabled(QStringLiteral("apply"), false);
  ShowTabPage();
}

void frmRole::LoadFields() {
  txtName->setText(ObjectName());
  const bool creating = Mode() == EditorMode::New;
  core::TextBinds binds;
  // The queries for a new role contain no :P_ROLE, so their bind list stays empty.
  if (!creating) binds.push_back({QStringLiteral("P_ROLE"), ObjectName()});
  if (!creating) {
    ado::Recordset rs = core::RunBoundQuery(RoleIdentificationQuery(core::GetLinkSuffix(ObjectDatabase())), binds);
    QString required;
    bool found = false;
    // The recordset is closed on the error path too, and the error goes on to the caller.
    try {
      if (!rs.Eof()) {
        found = true;
        required = core::FieldText(rs.Fields(0));
      }
    } catch (...) {
      core::CloseQuietly(rs);
      throw;
    }
    rs.Close();
    // The texts must match the entries added in the constructor, and the second must equal
    // kByPassword, which decides whether the password box opens. EXTERNAL, for example, selects
    // IDENTIFIED EXTERNALLY.
    const std::pair<const char*, const char*> entries[] = {{"NO", "NOT IDENTIFIED"},
                                                           {"YES", "IDENTIFIED BY PASSWORD"},
                                                           {"EXTERNAL", "IDENTIFIED EXTERNALLY"},
                                                           {"GLOBAL", "IDENTIFIED GLOBALLY"}};
    if (found)
      for (const auto& [value, entry] : entries)
        if (required == QLatin1String(value)) cboIdentifiedType->setText(QString::fromLatin1(entry));
  }
  FillGrid(fgRole, RoleGrantsQuery(Mode()), binds);
  FillGrid(fgSystem, RoleSystemPrivilegesQuery(Mode()), binds);
  // One row is the heading alone: a new role holds no object grants.
  if (creating)
    fgObject->setRows(1);
  else
    FillGrid(fgObject, RoleObjectGrantsQuery(), binds);
}

void frmRole::FinishLoad() {
  // A password is never read back: whatever stands in its box is new.
  txtPassword->setTag(QString());
  // The twins are the loaded state that later edits are compared with. In View mode nothing is
  // edited, so no copy is made.
  if (Mode() != EditorMode::View) {
    CopyGrid(fgRole, fgRoleBack);
    CopyGrid(fgSystem, fgSystemBack);
    CopyGrid(fgObject, fgObjectBack);
  }
  Toolbar->setButtonEnabled(QStringLiteral("script"), true);
  Toolbar->setButtonEnabled(QStringLiteral("apply"), false);
  // A refresh fills the grids again, so a filter still ticked has to be applied to the new rows.
  if (chkInclude->value() != 0) SelectedItemFilter();
}

void frmRole::ApplyEditMode() {
  EditorSkeleton::ApplyEditMode();
  // Runs after the base, which knows the password as an ordinary editable field, so that this
  // narrower rule has the last word.
  core::SetControlReadOnly(txtPassword, !(cboIdentifiedType->text() == kByPassword && Mode() != EditorMode::View));
  SetGridsEditable(Mode() != EditorMode::View);
}

void frmRole::UpdateApplyButton() {
  // After a failed load the button stays off whatever the count, as the fields may not show the
  // stored role.
  Toolbar->setButtonEnabled(QStringLiteral("apply"), !LoadFailed() && ChangeCount() != 0);
}

void frmRole::LayoutKindPages() {
  LayoutGrantPages();
  // Puts the frame in the top right corner: in a window 9000 twips wide it starts at 9000 - 1800 =
  // 7200. Raising it keeps it above the tab strip.
  tw::move(fraRange, tw::width(this) - tw::width(fraRange), 0);
  fraRange->raise();
}

// ---- editing ----

void frmRole::IdentificationChosen() {
  CountFieldChange(cboIdentifiedType);
  if (cboIdentifiedType->text() == kByPassword) {
    core::SetControlReadOnly(txtPassword, false);
    return;
  }
  core::SetControlReadOnly(txtPassword, true);
  // A password has no meaning for the other identifications, so it is cleared. Its old value is
  // remembered first, because the Change raised by setText is counted against the remembered
  // value; afterwards the value of this box is remembered again.
  if (!txtPassword->text().isEmpty()) {
    RememberFieldValue(txtPassword);
    txtPassword->setText(QString());  // its own Change counts the return
    RememberFieldValue(cboIdentifiedType);
  }
}

void frmRole::GuardGrantEdit(ui::FlexGrid* grid, int row, int col, bool* cancel) {
  // The heading and the name column cannot be edited. For the tick columns the value before the
  // edit is remembered, which CountCellEdit needs afterwards.
  if (Mode() == EditorMode::View || row < 1 || col <= 1) {
    *cancel = true;
    return;
  }
  RememberCellValue(grid, row, col);
}

// A row never keeps Admin Option without Granted: ticking Admin Option
// ticks Granted, unticking Granted unticks Admin Option.
void frmRole::CountGrantEdit(ui::FlexGrid* grid, ui::FlexGridData* twin, int row, int col) {
  // The user's own edit is counted first, while the remembered value still belongs to its cell.
  CountCellEdit(grid, twin, row, col);
  if (grid->valueMatrix(row, kAdmin) == 0 || grid->valueMatrix(row, kGranted) != 0) return;
  // Only Admin Option 1 with Granted 0 gets this far. If Granted was just unticked, Admin Option
  // is set to 0; if Admin Option was just ticked, Granted is set to 1.
  const int coupled = col == kGranted ? kAdmin : col == kAdmin ? kGranted : 0;
  if (!coupled) return;
  // The coupled cell is counted as an edit of its own: remember its old value, set it, then
  // compare it with the twin. Undoing an earlier change this way counts as a return to the loaded
  // state.
  RememberCellValue(grid, row, coupled);
  grid->setTextMatrix(row, coupled, coupled == kAdmin ? QStringLiteral("0") : QStringLiteral("1"));
  CountChange(txtChangeCnt, QString::number(twin->valueMatrix(row, coupled)),
              QString::number(grid->valueMatrix(row, coupled)));
  // The remembered value goes back to the cell the user edited before the row is marked.
  RememberCellValue(grid, row, col);
  MarkRowState(grid, twin, row, col);
}

void frmRole::SelectedItemFilter() {
  // Rows without a grant are hidden or shown again by the same pass. CountGrantEdit does not call
  // this, so a row unticked under the filter stays visible until the filter next runs.
  const bool hide = chkInclude->value() != 0;
  for (ui::FlexGrid* grid : {fgRole, fgSystem}) {
    const int rows = grid->rows();
    for (int r = 1; r < rows; ++r)
      if (grid->valueMatrix(r, kGranted) == 0) grid->setRowHidden(r, hide);
  }
}

void frmRole::EditPageRows(const QString& key) { EditGridRow(key, fgObject, fgObjectBack, txtChangeCnt, Toolbar); }

// ---- scripts and apply ----

bool frmRole::Built(const BuiltScript& script, QString& text) {
  // The text is handed over even when the script is refused; callers must go by the result.
  text = script.text;
  if (!script.refused()) return true;
  ui::FlexGrid* grids[] = {fgRole, fgSystem, fgObject};
  // The grid number indexes the array, so its order must follow kRoleGrid to kObjectGrid. Script
  // rows count from 0 without the heading: script row 4 is grid row 5. A refusal outside that
  // range moves no selection.
  if (script.grid >= kRoleGrid && script.grid <= kObjectGrid)
    grids[script.grid]->setRow(script.row + 1);
  core::ShowNoticeBox(script.refusal);
  return false;
}

bool frmRole::BuildCreateStatement(QString& text) { return Built(BuildCreateRoleScript(State()), text); }

bool frmRole::BuildAlterStatement(QString& text) { return Built(BuildAlterRoleScript(State()), text); }

void frmRole::TakeCreatedObject() { TakeCreatedSystemObject(QStringLiteral("ROLE")); }

}  // namespace tarvik::editors

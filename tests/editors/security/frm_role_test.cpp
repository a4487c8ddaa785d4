// The role editor on a fresh demo database: the grids of every role and
// privilege with their coupled boxes, the object grants, the scripts
// applied on the server and loaded again.
#include <QFrame>

#include "core/messages.h"
#include "editors/security/frm_role.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/tab_strip.h"
#include "security_fixture.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

class RoleEditorTest : public SecurityEditorTest {
 protected:
  frmRole* Open(const QString& mode, const QString& name, const QString& database = QString()) {
    return OpenEditor<frmRole>("ROLE", mode, QString(), name, database);
  }
  static int RowOf(const ui::FlexGrid* grid, const QString& name) {
    for (int r = 1; r < grid->rows(); ++r)
      if (grid->textMatrix(r, 1) == name) return r;
    ADD_FAILURE() << "no row " << name.toStdString();
    return -1;
  }
  // The user ticks or clears a box of a role or privilege row.
  static void Tick(frmRole* w, ui::FlexGrid* grid, const QString& name, int col, int value) {
    const int row = RowOf(grid, name);
    bool cancel = false;
    emit grid->BeforeEdit(row, col, &cancel);
    ASSERT_FALSE(cancel);
    grid->setTextMatrix(row, col, QString::number(value));
    emit grid->AfterEdit(row, col);
    (void)w;
  }
  static QString Boxes(const ui::FlexGrid* grid, const QString& name) {
    const int row = RowOf(grid, name);
    return grid->textMatrix(row, 2) + grid->textMatrix(row, 3);
  }
  // An object grant typed into a new row.
  static void AddObjectRow(frmRole* w, const QString& owner, const QString& type, const QString& object,
                           const QString& privilege, bool grantable) {
    w->tabObject->select("object");
    w->Toolbar->click("add");
    const int row = w->fgObject->rows() - 1;
    for (const auto& [col, text] : {std::pair{kObjOwner, owner}, std::pair{kObjType, type},
                                    std::pair{kObjName, object}, std::pair{kObjPrivilege, privilege},
                                    std::pair{kObjGrantable, QString(grantable ? "1" : "0")}}) {
      bool cancel = false;
      emit w->fgObject->BeforeEdit(row, col, &cancel);
      ASSERT_FALSE(cancel);
      w->fgObject->setTextMatrix(row, col, text);
      emit w->fgObject->AfterEdit(row, col);
    }
  }
};

TEST_F(RoleEditorTest, EditListsEveryRoleAndPrivilegeAndCouplesTheBoxes) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmRole* w = Open("edit", "APP_ROLE");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Role : APP_ROLE");
  EXPECT_EQ(w->cboIdentifiedType->text(), "IDENTIFIED BY PASSWORD");
  EXPECT_EQ(w->cboIdentifiedType->tag(), "IDENTIFIED BY PASSWORD");
  EXPECT_FALSE(w->txtPassword->isReadOnly());
  EXPECT_TRUE(w->txtName->isReadOnly());
  EXPECT_TRUE(w->fraRange->isVisibleTo(w));
  EXPECT_EQ(Boxes(w->fgRole, "CONNECT"), "00");
  EXPECT_EQ(Boxes(w->fgSystem, "CREATE SESSION"), "10");
  EXPECT_EQ(Boxes(w->fgSystem, "CREATE ANY TABLE"), "11");
  EXPECT_EQ(Boxes(w->fgSystem, "ALTER SYSTEM"), "00");
  EXPECT_EQ(w->fgRole->rows(), w->fgRoleBack->rows());
  EXPECT_EQ(w->ChangeCount(), 0);
  EXPECT_FALSE(Enabled(w, "apply"));

  // Admin Option on a role not granted ticks Granted too: two changes;
  // unticking Granted takes both back.
  Tick(w, w->fgRole, "CONNECT", 3, 1);
  EXPECT_EQ(Boxes(w->fgRole, "CONNECT"), "11");
  EXPECT_EQ(w->ChangeCount(), 2);
  Tick(w, w->fgRole, "CONNECT", 2, 0);
  EXPECT_EQ(Boxes(w->fgRole, "CONNECT"), "00");
  EXPECT_EQ(w->ChangeCount(), 0);
  // Granted without the admin option, untick, then admin again: only the
  // admin box differs from the loaded row.
  Tick(w, w->fgSystem, "CREATE SESSION", 2, 0);
  Tick(w, w->fgSystem, "CREATE SESSION", 3, 1);
  EXPECT_EQ(Boxes(w->fgSystem, "CREATE SESSION"), "11");
  EXPECT_EQ(w->ChangeCount(), 1);
  Tick(w, w->fgSystem, "CREATE SESSION", 3, 0);
  EXPECT_EQ(w->ChangeCount(), 0);
  // The name column never takes an edit.
  bool cancel = false;
  emit w->fgRole->BeforeEdit(RowOf(w->fgRole, "DBA"), 1, &cancel);
  EXPECT_TRUE(cancel);

  // The filter hides what is not granted, until it is unticked.
  w->chkInclude->setValue(1);
  EXPECT_FALSE(w->fgSystem->rowHidden(RowOf(w->fgSystem, "CREATE SESSION")));
  EXPECT_TRUE(w->fgSystem->rowHidden(RowOf(w->fgSystem, "ALTER SYSTEM")));
  EXPECT_TRUE(w->fgRole->rowHidden(RowOf(w->fgRole, "CONNECT")));
  w->chkInclude->setValue(0);
  EXPECT_FALSE(w->fgSystem->rowHidden(RowOf(w->fgSystem, "ALTER SYSTEM")));

  // "add" and "delete" only on the object page.
  w->tabObject->select("system");
  EXPECT_FALSE(Enabled(w, "add"));
  w->tabObject->select("object");
  EXPECT_TRUE(Enabled(w, "add"));
}

TEST_F(RoleEditorTest, AlterGrantsAndRevokesAndTheServerHoldsIt) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmRole* w = Open("edit", "APP_READER");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->cboIdentifiedType->text(), "NOT IDENTIFIED");
  EXPECT_TRUE(w->txtPassword->isReadOnly());
  emit w->cboIdentifiedType->GotFocus();
  w->cboIdentifiedType->setText("IDENTIFIED EXTERNALLY");
  Tick(w, w->fgRole, "CONNECT", 2, 1);
  Tick(w, w->fgRole, "APP_ROLE", 2, 0);
  Tick(w, w->fgSystem, "CREATE TABLE", 3, 1);
  EXPECT_EQ(w->ChangeCount(), 5);
  EXPECT_EQ(AlterText(w), Lines({"/* Alter Role Script */", "ALTER ROLE APP_READER", "   IDENTIFIED EXTERNALLY;", "",
                                 "/* Grant & Revoke Role Privilege Script */", "REVOKE APP_ROLE FROM APP_READER;",
                                 "GRANT CONNECT TO APP_READER;", "",
                                 "/* Grant & Revoke System Privilege Script */",
                                 "GRANT CREATE TABLE TO APP_READER WITH ADMIN OPTION;"}));
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(Value("SELECT PASSWORD_REQUIRED FROM DBA_ROLES WHERE ROLE = 'APP_READER'"), "EXTERNAL");
  EXPECT_EQ(Rows("SELECT GRANTED_ROLE, ADMIN_OPTION FROM DBA_ROLE_PRIVS WHERE GRANTEE = 'APP_READER'"), "CONNECT|NO");
  EXPECT_EQ(Rows("SELECT PRIVILEGE, ADMIN_OPTION FROM DBA_SYS_PRIVS WHERE GRANTEE = 'APP_READER'"),
            "CREATE TABLE|YES");
  EXPECT_EQ(w->cboIdentifiedType->text(), "IDENTIFIED EXTERNALLY");
  EXPECT_EQ(Boxes(w->fgRole, "CONNECT"), "10");
  EXPECT_EQ(Boxes(w->fgSystem, "CREATE TABLE"), "11");
  EXPECT_EQ(w->ChangeCount(), 0);

  // The admin option taken away: a revoke and a plain grant.
  Tick(w, w->fgSystem, "CREATE TABLE", 3, 0);
  EXPECT_EQ(AlterText(w), Lines({"", "/* Grant & Revoke System Privilege Script */",
                                 "REVOKE CREATE TABLE FROM APP_READER;", "GRANT CREATE TABLE TO APP_READER;"}));
}

TEST_F(RoleEditorTest, ObjectGrantsAreAddedOptionChangedAndRevoked) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmRole* w = Open("edit", "APP_ROLE");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->fgObject->rows(), 3);
  int pkg = -1;
  for (int r = 1; r < w->fgObject->rows(); ++r)
    if (w->fgObject->textMatrix(r, kObjName) == "EMP_PKG") pkg = r;
  ASSERT_GT(pkg, 0);
  EXPECT_EQ(w->fgObject->textMatrix(pkg, kObjType), "PACKAGE");
  // A loaded grant keeps its names; its Grantable box changes.
  bool cancel = false;
  emit w->fgObject->BeforeEdit(pkg, kObjPrivilege, &cancel);
  EXPECT_TRUE(cancel);
  cancel = false;
  emit w->fgObject->BeforeEdit(pkg, kObjGrantable, &cancel);
  ASSERT_FALSE(cancel);
  w->fgObject->setTextMatrix(pkg, kObjGrantable, "1");
  emit w->fgObject->AfterEdit(pkg, kObjGrantable);

  AddObjectRow(w, "SCOTT", "TABLE", "EMP", "SELECT", true);
  // A loaded row deleted: its revoke.
  int view = -1;
  for (int r = 1; r < w->fgObject->rows(); ++r)
    if (w->fgObject->textMatrix(r, kObjName) == "EMP_DEPT_V") view = r;
  ASSERT_GT(view, 0);
  w->fgObject->setRow(view);
  emit w->fgObject->Click();
  w->Toolbar->click("delete");
  EXPECT_TRUE(w->fgObject->rowHidden(view));
  EXPECT_EQ(AlterText(w), Lines({"", "/* Grant & Revoke Object Privilege Script */",
                                 "GRANT EXECUTE ON SCOTT.EMP_PKG TO APP_ROLE WITH GRANT OPTION;",
                                 "REVOKE SELECT ON SCOTT.EMP_DEPT_V FROM APP_ROLE;",
                                 "GRANT SELECT ON SCOTT.EMP TO APP_ROLE WITH GRANT OPTION;"}));
  // A role takes no grant option: both boxes back, then apply.
  for (int row : {pkg, w->fgObject->rows() - 1}) {
    emit w->fgObject->BeforeEdit(row, kObjGrantable, &cancel);
    w->fgObject->setTextMatrix(row, kObjGrantable, "0");
    emit w->fgObject->AfterEdit(row, kObjGrantable);
  }
  EXPECT_EQ(AlterText(w), Lines({"", "/* Grant & Revoke Object Privilege Script */",
                                 "REVOKE SELECT ON SCOTT.EMP_DEPT_V FROM APP_ROLE;",
                                 "GRANT SELECT ON SCOTT.EMP TO APP_ROLE;"}));
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(SecurityEditorTest::Rows("SELECT TABLE_NAME, PRIVILEGE, GRANTABLE FROM DBA_TAB_PRIVS WHERE GRANTEE = "
                                     "'APP_ROLE' AND TABLE_NAME IN ('EMP', 'EMP_PKG', 'EMP_DEPT_V') ORDER BY 1"),
            "EMP|SELECT|NO\nEMP_PKG|EXECUTE|NO");
  EXPECT_EQ(w->ChangeCount(), 0);

  // A row with only an owner stops the build and becomes the current row.
  AddObjectRow(w, "SCOTT", "", "", "", false);
  const int partial = w->fgObject->rows() - 1;
  w->fgObject->setRow(1);
  QString text;
  EXPECT_FALSE(w->BuildAlterStatement(text));
  EXPECT_EQ(boxes.last().prompt, core::PadBoxText("Object 권한이 잘못 되어있습니다!"));
  EXPECT_EQ(w->fgObject->row(), partial);
}

TEST_F(RoleEditorTest, NewRoleIsCreatedGrantedAndReloadedUnderItsStoredName) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  mainwin::Node* system = ExpandUser("System Object");
  ASSERT_NE(system, nullptr);
  Expand(system->child(2));
  frmRole* w = Open("new", "");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Role : New");
  EXPECT_FALSE(Enabled(w, "refresh"));
  EXPECT_EQ(w->fgObject->rows(), 1);
  EXPECT_EQ(Boxes(w->fgRole, "CONNECT"), "00");
  EXPECT_TRUE(w->txtPassword->isReadOnly());
  Type(w->txtName, "tmp_role");
  EXPECT_TRUE(Enabled(w, "apply"));
  EXPECT_EQ(CreateText(w), Lines({"/* Create Role Script */", "CREATE ROLE tmp_role", "   NOT IDENTIFIED;"}));

  // A password typed and then taken back by another identification.
  emit w->cboIdentifiedType->GotFocus();
  w->cboIdentifiedType->setText("IDENTIFIED BY PASSWORD");
  EXPECT_FALSE(w->txtPassword->isReadOnly());
  Type(w->txtPassword, "pw1");
  EXPECT_EQ(w->ChangeCount(), 3);
  w->cboIdentifiedType->setText("NOT IDENTIFIED");
  EXPECT_EQ(w->txtPassword->text(), "");
  EXPECT_TRUE(w->txtPassword->isReadOnly());
  EXPECT_EQ(w->ChangeCount(), 2);
  w->cboIdentifiedType->setText("IDENTIFIED BY PASSWORD");
  Type(w->txtPassword, "pw1");
  Tick(w, w->fgRole, "CONNECT", 2, 1);
  Tick(w, w->fgSystem, "CREATE VIEW", 3, 1);
  // The preview shows the password as typed, in an editable viewer.
  bool okShown = false;
  EXPECT_EQ(Script(w, &okShown),
            Lines({"/* Create Role Script */", "CREATE ROLE tmp_role", "   IDENTIFIED BY pw1;", "",
                   "/* Grant Role Privilege Script */", "GRANT CONNECT TO tmp_role;", "",
                   "/* Grant System Privilege Script */", "GRANT CREATE VIEW TO tmp_role WITH ADMIN OPTION;"}));
  EXPECT_TRUE(okShown);

  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->windowTitle(), "Role : TMP_ROLE");
  EXPECT_EQ(w->txtName->text(), "TMP_ROLE");
  EXPECT_EQ(w->cboIdentifiedType->text(), "IDENTIFIED BY PASSWORD");
  EXPECT_EQ(Boxes(w->fgRole, "CONNECT"), "10");
  EXPECT_EQ(Boxes(w->fgSystem, "CREATE VIEW"), "11");
  mainwin::Node* node = Find(mainwin::KeyClass::Object, Root() + "\\ROLE\\TMP_ROLE");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(mainwin::BrowserTree::Image(node), "role");
}

TEST_F(RoleEditorTest, RefusedStatementsStopTheApplyAndTheWindowShowsWhatRan) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  // A name with a quote: the server refuses the CREATE, nothing ran.
  frmRole* w = Open("new", "");
  ASSERT_NE(w, nullptr);
  Type(w->txtName, "BAD'ROLE");
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().title, "작업오류");
  EXPECT_EQ(w->ModeName(), "new");

  // A grant that fails after the CREATE: the role stays created, the
  // window keeps its edits, and the next apply does not create it again.
  boxes.clear();
  frmRole* v = Open("new", "");
  ASSERT_NE(v, nullptr);
  Type(v->txtName, "HALF_ROLE");
  Tick(v, v->fgRole, "CONNECT", 2, 1);
  AddObjectRow(v, "SCOTT", "TABLE", "NO_SUCH_TABLE", "SELECT", false);
  const int count = v->ChangeCount();
  v->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  const QString refused = boxes.last().prompt;
  EXPECT_TRUE(refused.startsWith("ORA-")) << LastBox();
  EXPECT_EQ(v->ModeName(), "new");
  EXPECT_EQ(v->windowTitle(), "Role : New");
  EXPECT_EQ(Value("SELECT count(*) FROM DBA_ROLES WHERE ROLE = 'HALF_ROLE'"), "1");
  EXPECT_EQ(v->fgObject->rows(), 2);
  EXPECT_EQ(v->ChangeCount(), count);
  // The retry fails where the first apply stopped, not on the CREATE.
  boxes.clear();
  v->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, refused);
}

TEST_F(RoleEditorTest, ViewListsOnlyWhatTheRoleHolds) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmRole* w = Open("view", "APP_READER");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->fgRole->rows(), 2);
  EXPECT_EQ(w->fgRole->textMatrix(1, 1), "APP_ROLE");
  EXPECT_EQ(w->fgSystem->rows(), 1);
  EXPECT_FALSE(w->fraRange->isVisibleTo(w));
  EXPECT_FALSE(Visible(w, "apply"));
  EXPECT_TRUE(w->cboIdentifiedType->locked());
  bool cancel = false;
  emit w->fgRole->BeforeEdit(1, 2, &cancel);
  EXPECT_TRUE(cancel);
  EXPECT_EQ(Script(w), Lines({"/* Create Role Script */", "CREATE ROLE APP_READER", "   NOT IDENTIFIED;", "",
                              "/* Grant Role Privilege Script */", "GRANT APP_ROLE TO APP_READER;"}));
}

}  // namespace
}  // namespace tarvik::test

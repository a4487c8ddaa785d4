// Object Privilege: the grantable objects against one grantee, the
// statements a changed cell runs, the twin kept in step statement by
// statement, and the grants made and received.

#include <gtest/gtest.h>

#include "platform/ui/controls.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/tab_strip.h"
#include "tools/frm_object_privilege.h"
#include "tools_fixture.h"

namespace tarvik::test {
namespace {

class ObjectPrivilegeTest : public ToolsTest {
 protected:
  tools::frmObjectPrivilege* Open() {
    window->mnuTools_Click(14);
    return qobject_cast<tools::frmObjectPrivilege*>(ActiveChild());
  }
  static int RowOf(const ui::FlexGrid* grid, const QString& type, const QString& name) {
    for (int r = 1; r < grid->rows(); ++r)
      if (grid->textMatrix(r, 2) == type && grid->textMatrix(r, 3) == name) return r;
    return -1;
  }
  static int Col(const QString& privilege) { return 4 + int(tools::PrivilegeHeaders().indexOf(privilege)); }
  // The user picks a privilege state in a cell.
  static void SetCell(tools::frmObjectPrivilege* w, int row, const QString& privilege, const QString& state) {
    w->fgPriv->setRowCol(row, Col(privilege));
    w->fgPriv->editCell();
    ASSERT_TRUE(w->fgPriv->isEditing());
    w->fgPriv->setEditText(state);
    w->fgPriv->finishEditing(true);
  }
  static QString Grant(const QString& table, const QString& privilege) {
    return Value("SELECT GRANTABLE FROM ALL_TAB_PRIVS WHERE GRANTOR = 'SCOTT' AND GRANTEE = 'HR' AND TABLE_NAME = '" +
                 table + "' AND PRIVILEGE = '" + privilege + "'");
  }
};

TEST_F(ObjectPrivilegeTest, CellsGrantAndRevokeForTheGrantee) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  auto* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Object Privilege");
  EXPECT_TRUE(w->TabLoaded(1));
  const int dept = RowOf(w->fgPriv, "TABLE", "SALGRADE");
  ASSERT_GT(dept, 0);
  EXPECT_GT(RowOf(w->fgPriv, "FUNCTION", "GET_SALARY"), 0);
  EXPECT_EQ(RowOf(w->fgPriv, "PACKAGE BODY", "EMP_PKG"), -1);
  // The object's own columns are not edited.
  w->fgPriv->setRowCol(dept, 3);
  w->fgPriv->editCell();
  EXPECT_FALSE(w->fgPriv->isEditing());

  w->cboGrantee->setText("HR");
  SetCell(w, dept, "Select", "Yes");
  SetCell(w, dept, "Update", "Grantable");
  EXPECT_TRUE(w->Toolbar->buttonEnabled("apply"));
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_FALSE(w->Toolbar->buttonEnabled("apply"));
  EXPECT_EQ(Grant("SALGRADE", "SELECT"), "NO");
  EXPECT_EQ(Grant("SALGRADE", "UPDATE"), "YES");
  EXPECT_EQ(w->fgPriv->textMatrix(dept, Col("Select")), "Yes");
  EXPECT_EQ(w->fgPriv->textMatrix(dept, Col("Update")), "Grantable");
  EXPECT_EQ(w->fgPriv->textMatrix(dept, Col("Delete")), " ");

  // Lowered to Yes (revoke, then grant), and removed.
  SetCell(w, dept, "Update", "Yes");
  SetCell(w, dept, "Select", " ");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(Grant("SALGRADE", "UPDATE"), "NO");
  EXPECT_EQ(Grant("SALGRADE", "SELECT"), "");

  // The grants made, and the ones HR received.
  w->tabObject->select(2);
  int made = -1;
  for (int r = 1; r < w->fgMade->rows(); ++r)
    if (w->fgMade->textMatrix(r, 3) == "SALGRADE") made = r;
  ASSERT_GT(made, 0);
  EXPECT_EQ(w->fgMade->textMatrix(made, 1), "SCOTT");
  EXPECT_EQ(w->fgMade->textMatrix(made, 2), "TABLE");
  EXPECT_EQ(w->fgMade->textMatrix(made, 4), "HR");
  EXPECT_EQ(w->fgMade->textMatrix(made, Col("Update") + 1), "Yes");
  EXPECT_EQ(w->fgMade->textMatrix(made, Col("Select") + 1), " ");
}

TEST_F(ObjectPrivilegeTest, AStatementThatRanIsNotRunAgainAfterAFailure) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Run("GRANT SELECT ON SCOTT.SALGRADE TO HR");
  auto* w = Open();
  ASSERT_NE(w, nullptr);
  w->cboGrantee->setText("HR");
  const int dept = RowOf(w->fgPriv, "TABLE", "SALGRADE"), emp = RowOf(w->fgPriv, "VIEW", "EMP_DEPT_V");
  ASSERT_GT(dept, 0);
  ASSERT_GT(emp, dept);
  SetCell(w, dept, "Select", " ");
  SetCell(w, emp, "Execute", "Yes");  // refused for a view
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_TRUE(boxes.last().prompt.startsWith("ORA-")) << LastBox();
  EXPECT_EQ(Grant("SALGRADE", "SELECT"), "");
  EXPECT_TRUE(w->Toolbar->buttonEnabled("apply"));

  // The user takes the refused cell back: the revoke that ran is not sent again.
  SetCell(w, emp, "Execute", " ");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 1) << LastBox();
  EXPECT_FALSE(w->Toolbar->buttonEnabled("apply"));
}

TEST_F(ObjectPrivilegeTest, ReceivedGrantsShowPublicOnlyWhenAsked) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("HR", "HR"));
  auto* w = Open();
  ASSERT_NE(w, nullptr);
  w->tabObject->select(3);
  auto grantees = [&] {
    QStringList g;
    for (int r = 1; r < w->fgRecd->rows(); ++r) g << w->fgRecd->textMatrix(r, 5);
    return g;
  };
  EXPECT_FALSE(grantees().contains("PUBLIC"));
  w->chkPublic->setValue(1);
  EXPECT_TRUE(grantees().contains("PUBLIC"));
}

TEST(ObjectPrivilegeStatements, Texts) {
  EXPECT_EQ(tools::GrantStatement("SELECT", "SCOTT.\"emp\"", "HR", true),
            "   GRANT SELECT ON SCOTT.\"emp\" TO HR WITH GRANT OPTION ");
  EXPECT_EQ(tools::RevokeStatement("ON COMMIT REFRESH", "MV1", "HR"), "   REVOKE ON COMMIT REFRESH ON MV1 FROM HR");
  EXPECT_TRUE(tools::GrantTabQuery("O'X").contains("WHERE  a.OWNER = 'O''X'"));
}

}  // namespace
}  // namespace tarvik::test

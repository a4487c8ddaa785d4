// The materialized view editor on a main window logged on to a fresh demo
// database.
#include "editors/schema/editor_fixture.h"
#include "editors/schema/frm_mview.h"
#include "platform/ui/list_view.h"
#include "platform/ui/twips.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

const QString kDeptLocText = "SELECT LOC, COUNT(*) DEPT_COUNT\r\n  FROM DEPT\r\n GROUP BY LOC";

class MViewEditorTest : public SchemaEditorTest {
 protected:
  void TearDown() override {
    core::OracleVersion = 10.2;
    EditorTest::TearDown();
  }
  frmMView* Open(const QString& mode, const QString& owner, const QString& name,
                 const QString& database = QString()) {
    return OpenEditor<frmMView>("MATERIALIZED VIEW", mode, owner, name, database);
  }
  static void TypeQuery(frmMView* w, const QString& text) { Type(w->txtSQL, text); }
};

TEST_F(MViewEditorTest, EditLoadsQueryCommentsColumnsAndGrants) {
  // SCOTT may not read SYS.SNAP$: the query comes over a connection of its own.
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmMView* w = Open("edit", "SCOTT", "DEPT_LOC_MV");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_EQ(w->windowTitle(), "Materialized View : SCOTT.DEPT_LOC_MV");
  EXPECT_EQ(w->txtSQL->text(), kDeptLocText);
  EXPECT_EQ(w->txtComment->text(), "Departments by location");
  EXPECT_EQ(Rows(w->fgCol), "LOC|varchar2(13)|1||\nDEPT_COUNT|number|1||Number of departments");
  // The columns keep their design widths.
  EXPECT_EQ(w->fgCol->colWidth(1), 1200);
  EXPECT_EQ(w->fgCol->colWidth(5), 1500);
  EXPECT_EQ(Rows(w->fgPriv), "SCOTT|HR|SELECT|0|0");
  ASSERT_EQ(w->lvwRef->count(), 1);
  EXPECT_EQ(w->lvwRef->itemAt(1)->text(), "SCOTT.DEPT");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  EXPECT_FALSE(w->Toolbar->buttonEnabled("apply"));
  // The pages reach the window's bottom edge.
  w->LayoutEditorForm();
  EXPECT_EQ(ui::Twips::top(w->fraBorder(2)) + ui::Twips::height(w->fraBorder(2)), ui::Twips::height(w));
  EXPECT_EQ(ui::Twips::top(w->fgCol), 450);
  EXPECT_EQ(ui::Twips::top(w->fgPriv), 150);
}

// A catalog reader takes the query from SYS.SNAP$: no second logon is tried.
TEST_F(MViewEditorTest, ACatalogReaderReadsSysSnap) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  core::CurrentPassword = "WRONG";
  frmMView* dba = Open("view", "SCOTT", "DEPT_LOC_MV");
  ASSERT_NE(dba, nullptr);
  EXPECT_EQ(dba->txtSQL->text(), kDeptLocText);
  EXPECT_EQ(boxes.count(), 0);
}

// Created from the window, with a comment and a grant; its rows are there
// at once and again after DBMS_MVIEW.REFRESH.
TEST_F(MViewEditorTest, ANewMaterializedViewIsBuiltAndRefreshed) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  mainwin::Node* folder = ExpandFolder("SCOTT", "MATERIALIZED VIEW");
  ASSERT_NE(folder, nullptr);
  window->mnuNewObject_Click(16);
  auto* w = qobject_cast<frmMView*>(ActiveChild());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Materialized View : New");
  EXPECT_EQ(w->fgCol->rows(), 1);
  EXPECT_TRUE(w->fgError->isHidden());
  Type(w->txtName, "emp_mv");
  TypeQuery(w, "SELECT EMPNO, ENAME FROM EMP WHERE DEPTNO = 10");
  w->Toolbar->click("column");
  Type(w->txtComment, "Scott's; first");
  AddGrant(w, "HR", "Select");
  EXPECT_EQ(Preview(w),
            "CREATE MATERIALIZED VIEW emp_mv \r\nBUILD IMMEDIATE \r\nREFRESH COMPLETE ON DEMAND \r\nAS \r\n"
            "SELECT EMPNO, ENAME FROM EMP WHERE DEPTNO = 10;\r\n\r\n"
            "COMMENT ON MATERIALIZED VIEW emp_mv IS 'Scott''s; first';\r\n"
            "/* Grant & Revoke Privilege */\r\n"
            "GRANT Select ON emp_mv TO HR;\r\n");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  // The window carries the name the server stored.
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->txtName->text(), "EMP_MV");
  EXPECT_EQ(w->windowTitle(), "Materialized View : SCOTT.EMP_MV");
  EXPECT_EQ(w->txtSQL->text(), "SELECT EMPNO, ENAME FROM EMP WHERE DEPTNO = 10");
  EXPECT_EQ(w->txtComment->text(), "Scott's; first");
  EXPECT_EQ(Rows(w->fgPriv), "SCOTT|HR|SELECT|0|0");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  const QString id = Value("SELECT OBJECT_ID FROM USER_OBJECTS WHERE OBJECT_NAME = 'EMP_MV'");
  mainwin::Node* node = Find(mainwin::KeyClass::Object, Root() + "\\" + id);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->parent(), folder);

  const QString rows = "SELECT COUNT(*) FROM EMP_MV";
  const QString base = Value("SELECT COUNT(*) FROM EMP WHERE DEPTNO = 10");
  EXPECT_EQ(Value(rows), base);
  Run("INSERT INTO EMP (EMPNO, ENAME, DEPTNO) VALUES (9001, 'NEWBIE', 10)");
  Run("COMMIT");
  EXPECT_EQ(Value(rows), base);
  Run("BEGIN DBMS_MVIEW.REFRESH('EMP_MV'); END;");
  EXPECT_EQ(Value(rows), QString::number(base.toInt() + 1));
  EXPECT_EQ(Value("SELECT ENAME FROM EMP_MV WHERE EMPNO = 9001"), "NEWBIE");
}

// A new query or new names re-create the object with its BUILD and REFRESH
// clauses, its comments and the grants the grid holds.
TEST_F(MViewEditorTest, ANewQueryRecreatesItWithItsClausesCommentsAndGrants) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Run("CREATE MATERIALIZED VIEW JOB_MV REFRESH FORCE ON COMMIT AS SELECT JOB, COUNT(*) N FROM EMP GROUP BY JOB");
  Run("GRANT SELECT ON JOB_MV TO HR");
  Run("GRANT SELECT ON JOB_MV TO APP_ROLE");
  Run("COMMENT ON COLUMN JOB_MV.N IS 'How many'");
  frmMView* w = Open("edit", "SCOTT", "JOB_MV");
  ASSERT_NE(w, nullptr);
  TypeQuery(w, "SELECT JOB, COUNT(*) N FROM EMP WHERE DEPTNO = 20 GROUP BY JOB");
  w->fgPriv->setRow(1);
  w->tabObject->select("privilege");
  w->Toolbar->click("delete");
  QString text;
  ASSERT_TRUE(w->BuildCreateStatement(text));
  EXPECT_EQ(text,
            "CREATE MATERIALIZED VIEW JOB_MV \r\nBUILD IMMEDIATE \r\nREFRESH FORCE ON COMMIT \r\nAS \r\n"
            "SELECT JOB, COUNT(*) N FROM EMP WHERE DEPTNO = 20 GROUP BY JOB");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(Value("SELECT QUERY || '|' || REFRESH_METHOD || '|' || REFRESH_MODE FROM USER_MVIEWS "
                  "WHERE MVIEW_NAME = 'JOB_MV'"),
            "SELECT JOB, COUNT(*) N FROM EMP WHERE DEPTNO = 20 GROUP BY JOB|FORCE|COMMIT");
  EXPECT_EQ(Value("SELECT SUM(N) FROM JOB_MV"), Value("SELECT COUNT(*) FROM EMP WHERE DEPTNO = 20"));
  EXPECT_EQ(Rows(w->fgPriv), "SCOTT|HR|SELECT|0|0");
  EXPECT_EQ(w->fgCol->textMatrix(2, 5), "How many");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");

  // A query that does not run drops nothing.
  TypeQuery(w, "SELECT NOPE FROM EMP");
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, "ORA-00904: \"NOPE\": invalid identifier");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_MVIEWS WHERE MVIEW_NAME = 'JOB_MV'"), "1");
  // Nor does one whose columns the grid does not name one by one.
  TypeQuery(w, "SELECT JOB FROM EMP");
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 2);
  EXPECT_EQ(boxes.last().prompt, "View Select문 검증후 View Column을 확인하세요!");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_MVIEWS WHERE MVIEW_NAME = 'JOB_MV'"), "1");
}

// A new query the server would refuse to create is tried before the DROP:
// the materialized view stays as it was, the window keeps the new query,
// and the next apply recreates it with its comments and grants.
TEST_F(MViewEditorTest, ARecreateThatCannotBeCreatedDropsNothing) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmMView* w = Open("edit", "SCOTT", "DEPT_LOC_MV");
  ASSERT_NE(w, nullptr);
  const QString rows = Value("SELECT COUNT(*) FROM DEPT_LOC_MV");
  TypeQuery(w, "SELECT LOC, COUNT(*) DEPT_COUNT FROM DEPT WHERE DEPTNO > 10 GROUP BY LOC");
  AsSystem("REVOKE CREATE MATERIALIZED VIEW FROM SCOTT");
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, "ORA-01031: insufficient privileges");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_MVIEWS WHERE MVIEW_NAME = 'DEPT_LOC_MV'"), "1");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM DEPT_LOC_MV"), rows);
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->windowTitle(), "Materialized View : SCOTT.DEPT_LOC_MV");
  EXPECT_EQ(w->txtSQL->text(), "SELECT LOC, COUNT(*) DEPT_COUNT FROM DEPT WHERE DEPTNO > 10 GROUP BY LOC");

  AsSystem("GRANT CREATE MATERIALIZED VIEW TO SCOTT");
  boxes.clear();
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(Value("SELECT COMMENTS FROM USER_MVIEW_COMMENTS WHERE MVIEW_NAME = 'DEPT_LOC_MV'"),
            "Departments by location");
  EXPECT_EQ(Rows(w->fgPriv), "SCOTT|HR|SELECT|0|0");
}

TEST_F(MViewEditorTest, CommentsUseTheirOwnKeyword) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmMView* w = Open("edit", "SCOTT", "DEPT_LOC_MV");
  ASSERT_NE(w, nullptr);
  Type(w->txtComment, "Where's each one;\r\nby city");
  w->fgCol->setTextMatrix(1, 5, "City");
  QString text;
  ASSERT_TRUE(w->BuildAlterStatement(text));
  EXPECT_EQ(text,
            "COMMENT ON MATERIALIZED VIEW DEPT_LOC_MV IS 'Where''s each one;\r\nby city';\r\n"
            "COMMENT ON COLUMN DEPT_LOC_MV.LOC IS 'City';\r\n");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(w->txtComment->text(), "Where's each one;\r\nby city");
  EXPECT_EQ(w->fgCol->textMatrix(1, 5), "City");

  // Below release 10 the comment is neither read nor written with its keyword.
  core::OracleVersion = 9.2;
  frmMView* old = Open("edit", "SCOTT", "DEPT_LOC_MV");
  EXPECT_EQ(old->txtComment->text(), "");
  Type(old->txtComment, "x");
  text.clear();
  ASSERT_TRUE(old->BuildAlterStatement(text));
  EXPECT_EQ(text, "COMMENT ON TABLE DEPT_LOC_MV IS 'x';\r\n");
}

TEST_F(MViewEditorTest, OneThroughALinkIsReadThereAndOpensReadOnly) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmMView* w = Open("edit", "SCOTT", "EMP_MV", "REMOTE");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->ModeName(), "view");
  EXPECT_EQ(w->windowTitle(), "Materialized View : SCOTT.EMP_MV@REMOTE");
  EXPECT_EQ(w->txtSQL->text(), "SELECT EMPNO, ENAME FROM SCOTT.EMP");
  EXPECT_EQ(Rows(w->fgCol), "EMPNO|number(4)|0||\nENAME|varchar2(10)|1||");
  EXPECT_FALSE(w->Toolbar->buttonVisible("apply"));
  EXPECT_EQ(boxes.count(), 0);
}

}  // namespace
}  // namespace tarvik::test

// The view editor on a main window logged on to a fresh demo database.
#include "editors/schema/editor_fixture.h"
#include "editors/schema/frm_view.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/list_view.h"
#include "platform/ui/twips.h"
#include "platform/ui/vb_types.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

class ViewEditorTest : public SchemaEditorTest {
 protected:
  // The request carries the object's key, as the browser's does.
  frmView* Open(const QString& mode, const QString& owner, const QString& name,
                const QString& database = QString()) {
    const QString id = database.isEmpty() ? ObjectId(owner, name, "VIEW") : QString();
    return OpenEditor<frmView>("VIEW", mode, owner, name, database, id);
  }
  static void TypeQuery(frmView* w, const QString& text) { Type(w->txtSQL, text); }
  // Edits a cell of the column grid as the user does.
  static void EditCell(frmView* w, int row, int col, const QString& text) {
    bool cancel = false;
    emit w->fgCol->BeforeEdit(row, col, &cancel);
    ASSERT_FALSE(cancel) << row << "," << col;
    w->fgCol->setTextMatrix(row, col, text);
    emit w->fgCol->AfterEdit(row, col);
  }
};

const QString kEmpDeptText =
    "SELECT E.EMPNO, E.ENAME, E.JOB, D.DNAME, D.LOC\r\n"
    "  FROM SCOTT.EMP E, SCOTT.DEPT D\r\n"
    " WHERE E.DEPTNO = D.DEPTNO";

TEST_F(ViewEditorTest, EditLoadsTextCommentColumnsAndGrants) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  // A user who reads SYS.VIEW$ needs no second connection: a logon that
  // would fail is never tried.
  core::CurrentPassword = "WRONG";
  frmView* w = Open("edit", "SCOTT", "EMP_DEPT_V");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_EQ(w->windowTitle(), "View : SCOTT.EMP_DEPT_V");
  EXPECT_EQ(w->cboOwner->text(), "SCOTT");
  EXPECT_EQ(w->txtName->text(), "EMP_DEPT_V");
  EXPECT_EQ(w->txtSQL->text(), kEmpDeptText);
  EXPECT_EQ(w->txtSQL->tag(), kEmpDeptText);
  EXPECT_EQ(w->txtComment->text(), "Employees with their departments");
  EXPECT_EQ(Rows(w->fgCol),
            "EMPNO|number(4)|0||\nENAME|varchar2(10)|1||\nJOB|varchar2(9)|1||\nDNAME|varchar2(14)|1||\n"
            "LOC|varchar2(13)|1||");
  EXPECT_EQ(w->fgCol->textMatrix(1, 0), core::RowStateUnchanged);
  EXPECT_EQ(w->fgColBack->rows(), w->fgCol->rows());
  EXPECT_EQ(w->fgError->rows(), 0);
  EXPECT_TRUE(w->fgError->isHidden());
  EXPECT_TRUE(w->lblLineY->isHidden());
  EXPECT_EQ(Rows(w->fgPriv), "SCOTT|APP_ROLE|SELECT|0|1");
  EXPECT_EQ(w->lvwRef->count(), 2);
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  EXPECT_FALSE(Enabled(w, "apply"));
  // The load set the text before its Tag: "column" is enabled.
  EXPECT_TRUE(Enabled(w, "column"));
  EXPECT_EQ(w->Toolbar->buttonToolTip("column"), "check column");
  EXPECT_EQ(w->fgPriv->colComboList(3),
            "|Select|Insert|Update|Delete|Merge View|Query Rewrite|On Commit Refresh|Debug|Flashback|References|All");
  EXPECT_TRUE(w->cboOwner->locked());
  EXPECT_FALSE(w->txtSQL->locked());

  // The column list as written: the names of the list, every type form.
  Run("CREATE TABLE SCOTT.TYPES_T (N NUMBER, N10 NUMBER(10), N102 NUMBER(10,2) NOT NULL, D DATE, C CHAR(3))");
  Run("CREATE VIEW SCOTT.TYPES_V (A, B, C, D, E) AS SELECT N, N10, N102, D, C FROM SCOTT.TYPES_T");
  frmView* types = Open("view", "SCOTT", "TYPES_V");
  EXPECT_EQ(Rows(types->fgCol), "A|number|1||\nB|number(10)|1||\nC|number(10,2)|0||\nD|date|1||\nE|char(3)|1||");
  EXPECT_EQ(boxes.count(), 0);
}

// A user who may not read SYS.VIEW$: no message, the text comes over a
// connection of its own; a failure there is the load's failure.
TEST_F(ViewEditorTest, WithoutSysViewTheTextComesOverAPrivateConnection) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmView* w = Open("edit", "SCOTT", "EMP_DEPT_V");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_EQ(w->txtSQL->text(), kEmpDeptText);
  EXPECT_EQ(w->txtComment->text(), "Employees with their departments");
  EXPECT_EQ(ReadQueryOnPrivateConnection(ViewQueryText(""), "SCOTT", "DEPT_SAL_V"),
            "SELECT DEPTNO, SUM(SAL), COUNT(*) FROM SCOTT.EMP GROUP BY DEPTNO");
  EXPECT_EQ(ReadQueryOnPrivateConnection(ViewQueryText(""), "SCOTT", "NO_SUCH_V"), "");

  core::CurrentPassword = "WRONG";
  Type(w->txtComment, "edited");
  w->Toolbar->click("refresh");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().title, "작업오류");
  EXPECT_EQ(boxes.last().prompt, "ORA-01017: invalid username/password; logon denied");
  EXPECT_EQ(w->txtComment->text(), "edited");
  EXPECT_FALSE(Enabled(w, "apply"));
  core::CurrentPassword = "TIGER";
  w->Toolbar->click("refresh");
  EXPECT_EQ(w->txtSQL->text(), kEmpDeptText);
  EXPECT_EQ(w->txtComment->text(), "Employees with their departments");
}

TEST_F(ViewEditorTest, AForceViewShowsItsErrorsUnderTheQuery) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Run("CREATE FORCE VIEW PENDING_V AS\r\nSELECT EMPNO,\r\n       BONUS_PCT\r\n  FROM EMP");
  frmView* w = Open("edit", "SCOTT", "PENDING_V");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_EQ(w->txtSQL->text(), "SELECT EMPNO,\r\n       BONUS_PCT\r\n  FROM EMP");
  ASSERT_EQ(w->fgError->rows(), 1);
  EXPECT_EQ(Rows(w->fgError, 0), "2|8|ORA-00904: \"BONUS_PCT\": invalid identifier");
  EXPECT_FALSE(w->fgError->isHidden());
  EXPECT_FALSE(w->lblLineY->isHidden());
  // The query text takes 0.8 of the page's free height, the errors the rest.
  const int free = ui::Twips::height(w->fraBorder(1)) - 570;
  EXPECT_NEAR(ui::Twips::height(w->txtSQL), free * 0.8 - 60, 30);
  EXPECT_EQ(w->QuerySplitRatio(), 0.8);
  // Dragging the splitter moves the boundary.
  const int h = ui::Twips::height(w->fraBorder(1));
  emit w->lblLineY->DragOver(500, h / 2);
  EXPECT_NEAR(w->QuerySplitRatio(), double(h / 2 - 60) / (h - 120), 1e-9);
  EXPECT_GT(ui::Twips::top(w->fgError), ui::Twips::top(w->lblLineY));

  // Once the view compiles the error pane goes.
  Run("CREATE OR REPLACE VIEW PENDING_V AS SELECT EMPNO FROM EMP");
  w->Toolbar->click("refresh");
  EXPECT_EQ(w->fgError->rows(), 0);
  EXPECT_TRUE(w->fgError->isHidden());
  EXPECT_TRUE(w->lblLineY->isHidden());
}

TEST_F(ViewEditorTest, ColumnTakesTheQuerysColumnNames) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmView* w = Open("edit", "SCOTT", "EMP_DEPT_V");
  ASSERT_NE(w, nullptr);
  // A query that does not parse: the server's message, nothing changes.
  TypeQuery(w, "SELECT EMPNO FROM");
  w->Toolbar->click("column");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().title, "작업오류");
  EXPECT_TRUE(boxes.last().prompt.startsWith("ORA-"));
  EXPECT_EQ(w->fgCol->rows(), 6);
  // Fewer columns drop the surplus rows; the others keep their cells.
  TypeQuery(w, "SELECT EMPNO, ENAME AS WHO FROM EMP");
  w->Toolbar->click("column");
  EXPECT_EQ(Rows(w->fgCol), "EMPNO|number(4)|0||\nWHO|varchar2(10)|1||");
  EXPECT_EQ(w->fgColBack->rows(), 3);
  // More columns add empty rows with their names.
  TypeQuery(w, "SELECT EMPNO, ENAME, SAL, COMM FROM EMP");
  w->Toolbar->click("column");
  EXPECT_EQ(Rows(w->fgCol), "EMPNO|number(4)|0||\nENAME|varchar2(10)|1||\nSAL||||\nCOMM||||");
  EXPECT_EQ(w->fgCol->textMatrix(3, 0), "");
  EXPECT_EQ(boxes.count(), 1);
}

TEST_F(ViewEditorTest, CreateTexts) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  struct Case {
    const char* owner;
    const char* name;
    const char* query;
    const char* rename;  // the first column's new name, or nothing
    const char* text;
  };
  const Case cases[] = {
      {"SCOTT", "V1", "SELECT EMPNO, ENAME FROM EMP", "",
       "CREATE OR REPLACE VIEW V1 \r\nAS \r\nSELECT EMPNO, ENAME FROM EMP"},
      {"HR", "v2", "SELECT 1 ONE FROM DUAL", "", "CREATE OR REPLACE VIEW HR.v2 \r\nAS \r\nSELECT 1 ONE FROM DUAL"},
      // Names that differ from the query's own give the column list.
      {"SCOTT", "V3", "SELECT EMPNO, ENAME\r\n  FROM EMP", "EMP_NO",
       "CREATE OR REPLACE VIEW V3 \r\n(EMP_NO, ENAME) AS \r\nSELECT EMPNO, ENAME\r\n  FROM EMP"},
      {"SCOTT", "V4", "SELECT EMPNO, SAL * 12 FROM EMP", "",
       "CREATE OR REPLACE VIEW V4 \r\nAS \r\nSELECT EMPNO, SAL * 12 FROM EMP"},
  };
  for (const Case& c : cases) {
    frmView* w = Open("new", c.owner, "");
    ASSERT_NE(w, nullptr);
    Type(w->txtName, c.name);
    TypeQuery(w, c.query);
    w->Toolbar->click("column");
    if (*c.rename) w->fgCol->setTextMatrix(1, 1, c.rename);
    EXPECT_EQ(CreateText(w), c.text) << c.name;
  }
  EXPECT_EQ(boxes.count(), 0);

  // The three checks, each a plain exclamation box.
  frmView* w = Open("new", "", "");
  QString text = "untouched";
  EXPECT_FALSE(w->BuildCreateStatement(text));
  Type(w->txtName, "V5");
  EXPECT_FALSE(w->BuildCreateStatement(text));
  TypeQuery(w, "SELECT EMPNO, EMPNO FROM EMP");
  w->Toolbar->click("column");
  EXPECT_FALSE(w->BuildCreateStatement(text));
  EXPECT_EQ(text, "untouched");
  ASSERT_EQ(boxes.count(), 3);
  const QStringList prompts{"View Name 을 입력하세요!", "View Select문 검증후 View Column을 확인하세요!",
                            "View Column 명이 중복됩니다!\r\nView Column을 확인하세요!"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(boxes.calls()[size_t(i)].prompt, prompts[i]);
    EXPECT_EQ(boxes.calls()[size_t(i)].title, "작업지시");
    EXPECT_EQ(boxes.calls()[size_t(i)].icon(), ui::vbExclamation);
  }
}

// Comments with apostrophes and a ";" at a line end go as one statement
// each and read back as typed; only what changed is sent.
TEST_F(ViewEditorTest, TheCommentRoadSendsTheChangedComments) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmView* w = Open("edit", "SCOTT", "EMP_DEPT_V");
  ASSERT_NE(w, nullptr);
  Type(w->txtComment, "Scott's view;\r\nsecond line");
  EXPECT_TRUE(Enabled(w, "apply"));
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  EditCell(w, 2, 5, "the employee's name");
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
  EXPECT_EQ(w->fgCol->textMatrix(2, 0), core::RowStateChanged);
  QString text;
  ASSERT_TRUE(w->BuildAlterStatement(text));
  EXPECT_EQ(text,
            "COMMENT ON TABLE EMP_DEPT_V IS 'Scott''s view;\r\nsecond line';\r\n"
            "COMMENT ON COLUMN EMP_DEPT_V.ENAME IS 'the employee''s name';\r\n");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_EQ(w->txtComment->text(), "Scott's view;\r\nsecond line");
  EXPECT_EQ(w->fgCol->textMatrix(2, 5), "the employee's name");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  EXPECT_FALSE(Enabled(w, "apply"));

  // An emptied comment sends the empty literal.
  Type(w->txtComment, "");
  text.clear();
  ASSERT_TRUE(w->BuildAlterStatement(text));
  EXPECT_EQ(text, "COMMENT ON TABLE EMP_DEPT_V IS '';\r\n");
  w->Toolbar->click("apply");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_TAB_COMMENTS WHERE TABLE_NAME = 'EMP_DEPT_V' AND COMMENTS IS NULL"),
            "1");
  // A comment edited back to its loaded text: nothing to do.
  Type(w->txtComment, "x");
  Type(w->txtComment, "");
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, "        처리할 작업이 없습니다!                  ");
}

// A changed query replaces the view: the comments go again, and the grants
// of an existing view change by their difference (a deleted grant is
// revoked; CREATE OR REPLACE keeps the others).
TEST_F(ViewEditorTest, TheCreateRoadReplacesTheViewAndRevokesDeletedGrants) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Run("GRANT SELECT ON EMP_DEPT_V TO HR");
  Run("COMMENT ON COLUMN EMP_DEPT_V.JOB IS 'Job title'");
  frmView* w = Open("edit", "SCOTT", "EMP_DEPT_V");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(Rows(w->fgPriv), "SCOTT|APP_ROLE|SELECT|0|1\nSCOTT|HR|SELECT|0|0");
  TypeQuery(w, "SELECT E.EMPNO, E.ENAME, E.JOB, D.DNAME, D.LOC FROM EMP E, DEPT D WHERE E.DEPTNO = D.DEPTNO");
  w->fgPriv->setRow(2);
  w->tabObject->select("privilege");
  w->Toolbar->click("delete");
  EXPECT_EQ(w->txtChangeCnt->text(), "2");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(w->txtSQL->text(),
            "SELECT E.EMPNO, E.ENAME, E.JOB, D.DNAME, D.LOC FROM EMP E, DEPT D WHERE E.DEPTNO = D.DEPTNO");
  EXPECT_EQ(Rows(w->fgPriv), "SCOTT|APP_ROLE|SELECT|0|1");
  EXPECT_EQ(w->txtComment->text(), "Employees with their departments");
  EXPECT_EQ(w->fgCol->textMatrix(3, 5), "Job title");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");

  // A renamed column takes the create road with the column list.
  EditCell(w, 1, 1, "EMP_NO");
  QString text;
  ASSERT_TRUE(w->BuildCreateStatement(text));
  EXPECT_TRUE(text.startsWith("CREATE OR REPLACE VIEW EMP_DEPT_V \r\n(EMP_NO, ENAME, JOB, DNAME, LOC) AS \r\n"));
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_EQ(Value("SELECT COLUMN_NAME FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'EMP_DEPT_V' AND COLUMN_ID = 1"),
            "EMP_NO");

  // The server refuses the statement: its message (after the column
  // probe's), nothing else runs, the edits stay.
  TypeQuery(w, "SELECT NOPE FROM EMP");
  Type(w->txtComment, "new comment");
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 2);
  EXPECT_EQ(boxes.last().prompt, "ORA-00904: \"NOPE\": invalid identifier");
  EXPECT_EQ(w->txtSQL->text(), "SELECT NOPE FROM EMP");
  EXPECT_EQ(Value("SELECT COMMENTS FROM USER_TAB_COMMENTS WHERE TABLE_NAME = 'EMP_DEPT_V'"),
            "Employees with their departments");
}

TEST_F(ViewEditorTest, ANewViewIsCreatedWithItsGrantsAndJoinsTheBrowser) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  mainwin::Node* folder = ExpandFolder("SCOTT", "VIEW");
  ASSERT_NE(folder, nullptr);
  window->mnuNewObject_Click(15);
  auto* w = qobject_cast<frmView*>(ActiveChild());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "View : Create View");
  EXPECT_EQ(w->fgCol->rows(), 1);
  EXPECT_TRUE(w->fgError->isHidden());
  EXPECT_FALSE(Enabled(w, "column"));
  Type(w->txtName, "dept_names");
  TypeQuery(w, "SELECT DEPTNO, DNAME FROM DEPT");
  EXPECT_TRUE(Enabled(w, "column"));
  w->Toolbar->click("column");
  EditCell(w, 2, 5, "Name");
  Type(w->txtComment, "Department names");
  AddGrant(w, "HR", "Select");
  EXPECT_EQ(Preview(w),
            "CREATE OR REPLACE VIEW dept_names \r\nAS \r\nSELECT DEPTNO, DNAME FROM DEPT;\r\n\r\n"
            "COMMENT ON TABLE dept_names IS 'Department names';\r\n"
            "COMMENT ON COLUMN dept_names.DNAME IS 'Name';\r\n"
            "/* Grant & Revoke Privilege */\r\n"
            "GRANT Select ON dept_names TO HR;\r\n");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->windowTitle(), "View : SCOTT.DEPT_NAMES");
  EXPECT_EQ(w->txtName->text(), "DEPT_NAMES");
  EXPECT_TRUE(w->txtName->isReadOnly());
  EXPECT_EQ(w->txtSQL->text(), "SELECT DEPTNO, DNAME FROM DEPT");
  EXPECT_EQ(w->txtComment->text(), "Department names");
  EXPECT_EQ(w->fgCol->textMatrix(2, 5), "Name");
  EXPECT_EQ(Rows(w->fgPriv), "SCOTT|HR|SELECT|0|0");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  const QString id = Value("SELECT OBJECT_ID FROM USER_OBJECTS WHERE OBJECT_NAME = 'DEPT_NAMES'");
  EXPECT_EQ(w->ObjectId(), id);
  mainwin::Node* node = Find(mainwin::KeyClass::Object, Root() + "\\" + id);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->parent(), folder);
}

// The view exists once its statement ran: a failed grant after it is
// shown, and the next apply does not create the view again.
TEST_F(ViewEditorTest, AFailedGrantAfterTheCreateIsNotFollowedByASecondCreate) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmView* w = Open("new", "", "");
  ASSERT_NE(w, nullptr);
  Type(w->txtName, "RETRY_V");
  TypeQuery(w, "SELECT DEPTNO FROM DEPT");
  w->Toolbar->click("column");
  AddGrant(w, "NOBODY", "Select");
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, "ORA-01917: user or role 'NOBODY' does not exist");
  // The window keeps its edits and stays new; the retry passes over the
  // CREATE that ran.
  EXPECT_EQ(w->ModeName(), "new");
  EXPECT_EQ(w->windowTitle(), "View : Create View");
  EXPECT_EQ(w->fgPriv->textMatrix(1, 2), "NOBODY");
  bool cancel = false;
  w->GuardPrivilegeEdit(1, 2, &cancel);
  w->fgPriv->setTextMatrix(1, 2, "HR");
  w->CountPrivilegeEdit(1, 2);
  boxes.clear();
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(w->windowTitle(), "View : SCOTT.RETRY_V");
  EXPECT_EQ(Rows(w->fgPriv), "SCOTT|HR|SELECT|0|0");
}

TEST_F(ViewEditorTest, ColumnEditsCountAndViewModeLocksThem) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmView* w = Open("edit", "SCOTT", "EMP_DEPT_V");
  ASSERT_NE(w, nullptr);
  // Only names and comments can be edited.
  for (int col : {2, 3, 4}) {
    bool cancel = false;
    emit w->fgCol->BeforeEdit(1, col, &cancel);
    EXPECT_TRUE(cancel) << col;
  }
  EditCell(w, 1, 1, "NO");
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
  EXPECT_TRUE(Enabled(w, "apply"));
  EditCell(w, 1, 1, "EMPNO");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  EXPECT_EQ(w->fgCol->textMatrix(1, 0), core::RowStateUnchanged);
  // The comment box's F1 opens the value editor under the view's name.
  QString caption;
  NextModal modal([&](QWidget* dialog) {
    caption = dialog->windowTitle();
    qobject_cast<core::frmEdit*>(dialog)->cmdCancel->click();
  });
  int f1 = 112;
  emit w->txtComment->KeyDown(&f1, 0);
  EXPECT_TRUE(modal.fired());
  EXPECT_EQ(caption, "EMP_DEPT_V Table Comment");

  frmView* view = Open("view", "SCOTT", "EMP_DEPT_V");
  bool cancel = false;
  emit view->fgCol->BeforeEdit(1, 1, &cancel);
  EXPECT_TRUE(cancel);
  for (const char* key : {"apply", "column", "add", "delete"}) EXPECT_FALSE(view->Toolbar->buttonVisible(key)) << key;
  for (const ui::FlexGrid* grid : {view->fgCol, view->fgPriv, view->fgError})
    EXPECT_EQ(grid->backColor(), ui::vbColor(ui::vbGrey));
  EXPECT_TRUE(view->txtSQL->locked());
  EXPECT_TRUE(view->txtComment->isReadOnly());
}

TEST_F(ViewEditorTest, AViewThroughALinkIsReadThereAndOpensReadOnly) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmView* w = Open("edit", "SCOTT", "EMP_NAMES", "REMOTE");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->ModeName(), "view");
  EXPECT_EQ(w->windowTitle(), "View : SCOTT.EMP_NAMES@REMOTE");
  EXPECT_EQ(w->txtSQL->text(), "SELECT EMPNO, ENAME FROM SCOTT.EMP");
  EXPECT_EQ(Rows(w->fgCol), "EMPNO|number(4)|0||\nENAME|varchar2(10)|1||");
  EXPECT_EQ(boxes.count(), 0);
}

}  // namespace
}  // namespace tarvik::test

// Table & Column Comments: the two grids, editing only the comments, the
// COMMENT statements with their quoting, the stop at a failed statement,
// and edits kept with the owner they were made for.

#include <gtest/gtest.h>

#include "platform/ui/controls.h"
#include "platform/ui/tab_strip.h"
#include "tools/frm_comments.h"
#include "tools_fixture.h"

namespace tarvik::test {
namespace {

class CommentsTest : public ToolsTest {
 protected:
  tools::frmComments* Open() {
    window->mnuTools_Click(13);
    return qobject_cast<tools::frmComments*>(ActiveChild());
  }
  static int RowOf(const ui::FlexGrid* grid, const QString& first, const QString& second = QString()) {
    for (int r = 1; r < grid->rows(); ++r)
      if (grid->textMatrix(r, 1) == first && (second.isEmpty() || grid->textMatrix(r, 2) == second)) return r;
    return -1;
  }
  // The user types a comment into a cell.
  static void EditComment(ui::FlexGrid* grid, int row, const QString& text) {
    grid->setRowCol(row, 3);
    grid->editCell();
    ASSERT_TRUE(grid->isEditing());
    grid->setEditText(text);
    grid->finishEditing(true);
  }
};

TEST_F(CommentsTest, EditsAreWrittenWithTheirQuotesAndReadBack) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  auto* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Table & Column Comments");
  EXPECT_EQ(w->cboOwner->text(), "SCOTT");
  EXPECT_EQ(w->tabObject->caption(1), " Table Comments ");
  EXPECT_TRUE(w->cboTable->isHidden());
  EXPECT_FALSE(w->Toolbar->buttonEnabled("apply"));
  const int dept = RowOf(w->fgTab, "DEPT");
  ASSERT_GT(dept, 0);
  EXPECT_EQ(w->fgTab->textMatrix(dept, 2), "TABLE");
  EXPECT_EQ(w->fgTab->textMatrix(RowOf(w->fgTab, "EMP_DEPT_V"), 2), "VIEW");
  EXPECT_EQ(w->cboTable->list(0), "[All Tables]");

  // Only the comment column edits.
  w->fgTab->setRowCol(dept, 1);
  w->fgTab->editCell();
  EXPECT_FALSE(w->fgTab->isEditing());

  EditComment(w->fgTab, dept, "Sales' and 'Ops'");
  // 4,000 bytes with apostrophes: the doubled literal is longer, the comment is not.
  const QString full = "O'Brien's " + QString(3990, QChar('x'));
  EditComment(w->fgTab, RowOf(w->fgTab, "EMP_DEPT_V"), full);
  EXPECT_TRUE(w->Toolbar->buttonEnabled("apply"));
  w->tabObject->select(2);
  EXPECT_FALSE(w->cboTable->isHidden());
  w->cboTable->setText("DEPT");
  EditComment(w->fgCol, RowOf(w->fgCol, "DEPT", "LOC"), "");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_FALSE(w->Toolbar->buttonEnabled("apply"));
  EXPECT_EQ(Value("SELECT COMMENTS FROM ALL_TAB_COMMENTS WHERE OWNER = 'SCOTT' AND TABLE_NAME = 'DEPT'"),
            "Sales' and 'Ops'");
  EXPECT_EQ(Value("SELECT COMMENTS FROM ALL_TAB_COMMENTS WHERE OWNER = 'SCOTT' AND TABLE_NAME = 'EMP_DEPT_V'"),
            full);
  EXPECT_EQ(Value("SELECT NVL(COMMENTS, '(none)') FROM ALL_COL_COMMENTS WHERE OWNER = 'SCOTT' AND "
                  "TABLE_NAME = 'DEPT' AND COLUMN_NAME = 'LOC'"),
            "(none)");
  w->Toolbar->click("refresh");
  EXPECT_EQ(w->fgCol->textMatrix(RowOf(w->fgCol, "DEPT", "LOC"), 3), "");
}

TEST_F(CommentsTest, AFailedStatementStopsTheRunAndTheRestIsRetried) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  auto* w = Open();
  ASSERT_NE(w, nullptr);
  const int dept = RowOf(w->fgTab, "DEPT"), emp = RowOf(w->fgTab, "EMP"), sales = RowOf(w->fgTab, "SALES");
  ASSERT_LT(dept, emp);
  ASSERT_LT(emp, sales);
  EditComment(w->fgTab, dept, "first");
  // 4,001 bytes in 1,335 characters: the limit counts bytes.
  EditComment(w->fgTab, emp, QString(1333, QChar(0xAC00)) + "''");
  EditComment(w->fgTab, sales, "third");
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, "ORA-01401: inserted value too large for column");
  EXPECT_EQ(boxes.last().title, "Tarvik");
  EXPECT_EQ(w->fgTab->textMatrix(dept, 0), core::RowStateUnchanged);
  EXPECT_EQ(w->fgTab->textMatrix(emp, 0), core::RowStateChanged);
  EXPECT_EQ(w->fgTab->textMatrix(sales, 0), core::RowStateChanged);
  EXPECT_TRUE(w->Toolbar->buttonEnabled("apply"));
  EXPECT_EQ(Value("SELECT COMMENTS FROM ALL_TAB_COMMENTS WHERE OWNER = 'SCOTT' AND TABLE_NAME = 'DEPT'"), "first");

  EditComment(w->fgTab, emp, "second");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 1);
  EXPECT_EQ(Value("SELECT COMMENTS FROM ALL_TAB_COMMENTS WHERE OWNER = 'SCOTT' AND TABLE_NAME = 'SALES'"), "third");
}

TEST_F(CommentsTest, EditsLeftInTheOtherTabKeepTheirOwner) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  auto* w = Open();
  ASSERT_NE(w, nullptr);
  w->cboOwner->setText("SCOTT");
  w->tabObject->select(2);
  w->cboTable->setText("[All Tables]");
  EditComment(w->fgCol, RowOf(w->fgCol, "DEPT", "DNAME"), "kept for SCOTT");
  w->tabObject->select(1);
  w->cboOwner->setText("HR");
  EXPECT_EQ(RowOf(w->fgTab, "DEPT"), -1);
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(Value("SELECT COMMENTS FROM ALL_COL_COMMENTS WHERE OWNER = 'SCOTT' AND TABLE_NAME = 'DEPT' "
                  "AND COLUMN_NAME = 'DNAME'"),
            "kept for SCOTT");
}

TEST(CommentStatements, NamesQuotedWhereNeededAndTextsDoubled) {
  EXPECT_EQ(tools::TableCommentStatement("SCOTT", "DEPT", "it's"), "COMMENT ON TABLE SCOTT.DEPT IS 'it''s' ");
  EXPECT_EQ(tools::ColumnCommentStatement("SCOTT", "tool_items_lower", "ID", ""),
            "COMMENT ON COLUMN SCOTT.\"tool_items_lower\".ID  IS '' ");
  EXPECT_EQ(tools::TableCommentsQuery("O'NEIL"),
            "SELECT  TABLE_NAME, \r\n        TABLE_TYPE, \r\n        COMMENTS \r\nFROM    ALL_TAB_COMMENTS \r\n"
            "WHERE   OWNER = 'O''NEIL' \r\nAND     TABLE_NAME NOT LIKE 'BIN$%==$%' \r\nORDER BY 1");
}

}  // namespace
}  // namespace tarvik::test

// Edit mode: which cells take edits, the row markers, rows added and
// deleted, the post of one batch by ROWID and what a refused batch leaves.

#include <QPushButton>

#include "core/dialogs/dialog_support.h"
#include "core/frmedit.h"
#include "worksheet_fixture.h"

namespace tarvik::worksheets {
namespace {

class EditingTest : public WorksheetTest {
 protected:
  // DEPT ordered by number, fetched whole, in edit mode.
  std::unique_ptr<frmSQLWindow> EditDept(const QString& sql = QStringLiteral(
                                             "SELECT DEPTNO, DNAME, LOC FROM SCOTT.DEPT ORDER BY DEPTNO")) {
    auto window = Run(sql);
    window->show();
    EXPECT_TRUE(On(*window, "lock")) << window->statusText().toStdString();
    window->Toolbar()->click(QStringLiteral("lock"));
    return window;
  }
  static QString Depts(const QString& where = QString()) {
    return core::JoinQueryColumn(
        QStringLiteral("SELECT DEPTNO || ' ' || DNAME || ' ' || LOC FROM SCOTT.DEPT ") + where +
            QStringLiteral(" ORDER BY DEPTNO"),
        QStringLiteral("|"));
  }
};

TEST_F(EditingTest, OnlyDataCellsOfAWholeResultInEditModeTakeEdits) {
  MainExecute(QStringLiteral("CREATE TABLE SCOTT.NOTES (ID NUMBER, BODY VARCHAR2(4000))"));
  MainExecute(QStringLiteral("INSERT INTO SCOTT.NOTES VALUES (1, 'long text')"));
  MainExecute(QStringLiteral("INSERT INTO SCOTT.NOTES VALUES (2, 'more')"));
  core::FetchPageSize = 1;
  auto window = Run(QStringLiteral("SELECT ID, BODY FROM SCOTT.NOTES ORDER BY ID"));
  window->show();
  EXPECT_FALSE(On(*window, "lock")) << "not before the last page";
  window->subToolbar(QStringLiteral("last"));
  ASSERT_TRUE(On(*window, "lock"));

  struct Case {
    int col;
    bool locked;
    bool edits;
  };
  window->Toolbar()->click(QStringLiteral("lock"));
  EXPECT_EQ(window->Toolbar()->buttonImage("lock"), "unlock");
  EXPECT_TRUE(On(*window, "add") && On(*window, "delete"));
  for (const Case& c : {Case{2, false, false}, Case{3, false, true}, Case{4, false, true}, Case{3, true, false},
                        Case{4, true, true}}) {
    if (c.locked != !window->editMode()) window->Toolbar()->click(QStringLiteral("lock"));
    EXPECT_EQ(Type(*window, 1, c.col, QStringLiteral("9")), c.edits) << c.col << " locked " << c.locked;
  }
  EXPECT_EQ(window->Toolbar()->buttonImage("lock"), "lock");
  EXPECT_FALSE(On(*window, "add") || On(*window, "delete") || On(*window, "change"));
  EXPECT_EQ(Marker(*window, 1), core::RowStateChanged) << "the marker stays when edit mode ends";
}

TEST_F(EditingTest, APostWritesUpdatesInsertsAndDeletesInOneBatchIntoTheTransaction) {
  auto window = EditDept();
  ASSERT_TRUE(Type(*window, 1, 5, QStringLiteral("TALLINN")));
  EXPECT_EQ(Marker(*window, 1), core::RowStateChanged);
  EXPECT_TRUE(On(*window, "change"));
  ASSERT_TRUE(Type(*window, 2, 5, QString()));  // NULL
  ASSERT_TRUE(Type(*window, 3, 4, QStringLiteral("SALES")));  // typed as it was: marked, not written
  window->fg()->setRow(4);
  window->subToolbar(QStringLiteral("delete"));
  EXPECT_TRUE(window->fg()->rowHidden(4));
  EXPECT_EQ(Marker(*window, 4), core::RowStateDeleted);
  window->subToolbar(QStringLiteral("add"));
  window->subToolbar(QStringLiteral("add"));
  EXPECT_EQ(window->fg()->rows(), 7);
  EXPECT_EQ(window->fg()->row(), 3) << "delete moved down to the next visible row; add does not move";
  EXPECT_EQ(Marker(*window, 5), core::RowStateNew);
  ASSERT_TRUE(Type(*window, 5, 3, QStringLiteral("50")));
  ASSERT_TRUE(Type(*window, 5, 4, QStringLiteral("QA")));
  EXPECT_EQ(Marker(*window, 5), core::RowStateInserted);
  window->subToolbar(QStringLiteral("commit"));

  window->subToolbar(QStringLiteral("change"));
  ASSERT_EQ(boxes_->count(), 0) << boxes_->last().prompt.toStdString();
  ui::FlexGrid* fg = window->fg();
  ASSERT_EQ(fg->rows(), 6) << "the deleted row left, the empty added row stays";
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(Marker(*window, r), core::RowStateUnchanged) << r;
  EXPECT_EQ(Marker(*window, 5), core::RowStateNew);
  EXPECT_FALSE(fg->textMatrix(4, 1).isEmpty()) << "the posted row has its bookmark";
  EXPECT_EQ(fg->textMatrix(4, 2), "");
  EXPECT_FALSE(On(*window, "change"));
  EXPECT_TRUE(On(*window, "commit") && On(*window, "rollback"));

  const QString before = QStringLiteral("10 ACCOUNTING NEW YORK|20 RESEARCH DALLAS|30 SALES CHICAGO|40 OPERATIONS BOSTON");
  EXPECT_EQ(Depts(), before) << "nothing is committed by a post";
  window->subToolbar(QStringLiteral("commit"));
  EXPECT_EQ(Depts(), "10 ACCOUNTING TALLINN|20 RESEARCH |30 SALES CHICAGO|50 QA ");
  EXPECT_EQ(Main(QStringLiteral("SELECT COUNT(*) FROM SCOTT.DEPT WHERE LOC IS NULL")), "2");

  // The posted row can be changed again through its bookmark.
  ASSERT_TRUE(Type(*window, 4, 5, QStringLiteral("TARTU")));
  window->subToolbar(QStringLiteral("change"));
  window->close();
  EXPECT_EQ(Main(QStringLiteral("SELECT LOC FROM SCOTT.DEPT WHERE DEPTNO = 50")), "") << "closing rolled it back";
  EXPECT_EQ(boxes_->count(), 0);
}

TEST_F(EditingTest, ARefusedBatchKeepsEveryEditMarkedAndWritesNothing) {
  auto window = EditDept();
  ASSERT_TRUE(Type(*window, 1, 5, QStringLiteral("TALLINN")));
  window->fg()->setRow(4);
  window->subToolbar(QStringLiteral("delete"));
  window->subToolbar(QStringLiteral("add"));
  ASSERT_TRUE(Type(*window, 5, 3, QStringLiteral("30")));  // a number that is taken

  window->subToolbar(QStringLiteral("change"));
  ASSERT_EQ(boxes_->count(), 1);
  EXPECT_EQ(boxes_->last().title, "Tarvik");
  EXPECT_EQ(boxes_->last().icon(), 0);
  EXPECT_TRUE(boxes_->last().prompt.startsWith("ORA-00001: unique constraint (SCOTT.PK_DEPT) violated"))
      << boxes_->last().prompt.toStdString();
  EXPECT_EQ(Marker(*window, 1), core::RowStateChanged);
  EXPECT_EQ(Marker(*window, 4), core::RowStateDeleted);
  EXPECT_TRUE(window->fg()->rowHidden(4));
  EXPECT_EQ(Marker(*window, 5), core::RowStateInserted);
  EXPECT_TRUE(On(*window, "change"));
  EXPECT_EQ(Own(*window, QStringLiteral("SELECT COUNT(*) FROM SCOTT.DEPT WHERE LOC = 'TALLINN' OR DEPTNO = 40")),
            "1")
      << "no row of the batch reached the session";

  // Corrected and posted again: every row goes in once.
  boxes_->clear();
  ASSERT_TRUE(Type(*window, 5, 3, QStringLiteral("60")));
  window->subToolbar(QStringLiteral("change"));
  EXPECT_EQ(boxes_->count(), 0) << boxes_->last().prompt.toStdString();
  window->subToolbar(QStringLiteral("commit"));
  EXPECT_EQ(Depts(), "10 ACCOUNTING TALLINN|20 RESEARCH DALLAS|30 SALES CHICAGO|60  ");
}

// Rows sorted in the grid keep their bookmarks, so edits post into their
// own rows; an edited row shows the texts as typed, also once posted.
TEST_F(EditingTest, SortedRowsPostIntoTheirOwnRowsAndShowWhatWasTyped) {
  MainExecute(QStringLiteral("CREATE TABLE SCOTT.PRICES (ID NUMBER(2), ITEM VARCHAR2(10), PRICE NUMBER(7,2))"));
  MainExecute(QStringLiteral("INSERT INTO SCOTT.PRICES VALUES (1, 'pen', 1.5)"));
  MainExecute(QStringLiteral("INSERT INTO SCOTT.PRICES VALUES (2, 'ink', 12)"));
  MainExecute(QStringLiteral("INSERT INTO SCOTT.PRICES VALUES (3, 'cap', 0.25)"));
  auto window = EditDept(QStringLiteral("SELECT ID, ITEM, PRICE FROM SCOTT.PRICES ORDER BY ID"));
  ui::FlexGrid* fg = window->fg();
  fg->select(1, 5, 3, 5);
  fg->sort(ui::flexSortGenericDescending);
  auto rowTexts = [&](int r) {
    QStringList texts;
    for (int c = 0; c < fg->cols(); ++c) texts << fg->textMatrix(r, c);
    return texts.join(QChar('|'));
  };
  const QString u = core::RowStateUnchanged;
  EXPECT_EQ(rowTexts(1), u + "|2|2|2|ink|12");
  EXPECT_EQ(rowTexts(2), u + "|1|1|1|pen|1.5");
  EXPECT_EQ(rowTexts(3), u + "|3|3|3|cap|0.25");

  ASSERT_TRUE(Type(*window, 1, 4, QStringLiteral("INK")));
  ASSERT_TRUE(Type(*window, 2, 5, QStringLiteral("1.50")));
  const QString c = core::RowStateChanged;
  EXPECT_EQ(rowTexts(1), c + "|2|2|2|INK|12");
  EXPECT_EQ(rowTexts(2), c + "|1|1|1|pen|1.50");
  window->subToolbar(QStringLiteral("change"));
  ASSERT_EQ(boxes_->count(), 0) << boxes_->last().prompt.toStdString();
  EXPECT_EQ(rowTexts(1), u + "|2|2|2|INK|12");
  EXPECT_EQ(rowTexts(2), u + "|1|1|1|pen|1.50");
  EXPECT_EQ(rowTexts(3), u + "|3|3|3|cap|0.25");
  EXPECT_EQ(Own(*window, QStringLiteral("SELECT ITEM FROM SCOTT.PRICES WHERE ID = 2")), "INK");
  EXPECT_EQ(Own(*window, QStringLiteral("SELECT PRICE * 100 FROM SCOTT.PRICES WHERE ID = 1")), "150");
  EXPECT_EQ(Own(*window, QStringLiteral("SELECT ITEM FROM SCOTT.PRICES WHERE ID = 1")), "pen");
}

TEST_F(EditingTest, ARowChangedElsewhereSinceItWasReadIsAConflict) {
  auto window = EditDept();
  MainExecute(QStringLiteral("UPDATE SCOTT.DEPT SET LOC = 'PARIS' WHERE DEPTNO = 10"));
  ASSERT_TRUE(Type(*window, 1, 4, QStringLiteral("FINANCE")));
  window->subToolbar(QStringLiteral("change"));
  ASSERT_EQ(boxes_->count(), 1);
  EXPECT_EQ(boxes_->last().prompt,
            "Row cannot be located for updating. Some values may have been changed since it was last read.");
  EXPECT_EQ(Marker(*window, 1), core::RowStateChanged);
  EXPECT_EQ(Main(QStringLiteral("SELECT DNAME || ' ' || LOC FROM SCOTT.DEPT WHERE DEPTNO = 10")), "ACCOUNTING PARIS");
}

TEST_F(EditingTest, ColumnsOfOneNamePostIntoTheirOwnFields) {
  auto window = EditDept(QStringLiteral("SELECT DEPTNO, DNAME, LOC AS DNAME FROM SCOTT.DEPT ORDER BY DEPTNO"));
  ASSERT_EQ(window->fg()->textMatrix(0, 4), "Dname");
  ASSERT_EQ(window->fg()->textMatrix(0, 5), "Dname");
  EXPECT_EQ(window->fg()->textMatrix(1, 5), "NEW YORK");
  ASSERT_TRUE(Type(*window, 1, 5, QStringLiteral("TALLINN")));
  window->subToolbar(QStringLiteral("change"));
  EXPECT_EQ(boxes_->count(), 0) << boxes_->last().prompt.toStdString();
  EXPECT_EQ(Own(*window, QStringLiteral("SELECT DNAME || ' ' || LOC FROM SCOTT.DEPT WHERE DEPTNO = 10")),
            "ACCOUNTING TALLINN");
}

// Edit mode on a result that cannot be written back is refused when it is
// asked for, in the server's words, so no edit is made only to fail at the
// post.
TEST_F(EditingTest, AJoinedResultIsReadOnly) {
  auto window = Run(
      QStringLiteral("SELECT e.ENAME, d.DNAME FROM SCOTT.EMP e, SCOTT.DEPT d WHERE e.DEPTNO = d.DEPTNO AND "
                     "e.EMPNO = 7369"));
  window->show();
  ASSERT_TRUE(On(*window, "lock")) << window->statusText().toStdString();
  window->Toolbar()->click(QStringLiteral("lock"));
  ASSERT_EQ(boxes_->count(), 1);
  EXPECT_EQ(boxes_->last().title, "작업지시");
  EXPECT_EQ(boxes_->last().prompt, "ORA-01732: data manipulation operation not legal on this view");
  EXPECT_FALSE(window->editMode());
  EXPECT_EQ(window->Toolbar()->buttonImage("lock"), "lock");
  EXPECT_FALSE(On(*window, "add") || On(*window, "delete") || On(*window, "change"));
  EXPECT_FALSE(Type(*window, 1, 3, QStringLiteral("JONES")));
  EXPECT_EQ(Marker(*window, 1), core::RowStateUnchanged);
  EXPECT_EQ(Own(*window, QStringLiteral("SELECT ENAME FROM SCOTT.EMP WHERE EMPNO = 7369")), "SMITH");

  // A grouping says the same; the next single-table result edits as before.
  Execute(*window, QStringLiteral("SELECT DEPTNO, COUNT(*) AS N FROM SCOTT.EMP GROUP BY DEPTNO"));
  window->Toolbar()->click(QStringLiteral("lock"));
  EXPECT_EQ(boxes_->count(), 2);
  EXPECT_FALSE(window->editMode());
  Execute(*window, QStringLiteral("SELECT DEPTNO, DNAME FROM SCOTT.DEPT ORDER BY DEPTNO"));
  window->Toolbar()->click(QStringLiteral("lock"));
  EXPECT_EQ(boxes_->count(), 2);
  EXPECT_TRUE(window->editMode());
  EXPECT_TRUE(Type(*window, 1, 4, QStringLiteral("BOOKS")));
}

TEST_F(EditingTest, DeletingAddedAndFetchedRowsMovesToTheNearestVisibleRow) {
  auto window = EditDept();
  ui::FlexGrid* fg = window->fg();
  window->subToolbar(QStringLiteral("add"));
  fg->setRow(5);
  window->subToolbar(QStringLiteral("delete"));
  EXPECT_EQ(fg->rows(), 5) << "an added row goes at once";
  EXPECT_EQ(fg->row(), 4);
  window->subToolbar(QStringLiteral("delete"));
  EXPECT_EQ(fg->row(), 3) << "the last visible row: the one above";
  fg->setRow(1);
  window->subToolbar(QStringLiteral("delete"));
  EXPECT_EQ(fg->row(), 2);
  for (int r = 2; r <= 3; ++r) window->subToolbar(QStringLiteral("delete"));
  EXPECT_EQ(fg->row(), 3) << "no visible row is left: the current row stays";
  EXPECT_EQ(fg->rows(), 5);
}

TEST_F(EditingTest, TheValueButtonShowsTheCellReadOnlyAndChangesNothing) {
  const QString text = QString(300, QChar('x')) + QStringLiteral(" 끝");
  MainExecute(QStringLiteral("CREATE TABLE SCOTT.NOTES (BODY VARCHAR2(4000))"));
  MainExecute(QStringLiteral("INSERT INTO SCOTT.NOTES VALUES ('") + text + QStringLiteral("')"));
  auto window = Run(QStringLiteral("SELECT BODY FROM SCOTT.NOTES"));
  bool shown = false;
  test::NextModal modal([&](QWidget* w) {
    auto* viewer = qobject_cast<core::frmEdit*>(w);
    ASSERT_NE(viewer, nullptr);
    shown = true;
    EXPECT_TRUE(viewer->cmdOK->isHidden());
    EXPECT_EQ(core::ValueEditorText, text);
    viewer->cmdCancel->click();
  });
  emit window->fg()->CellButtonClick(1, 3);
  EXPECT_TRUE(shown);
  EXPECT_EQ(window->fg()->textMatrix(1, 3), text);
  EXPECT_EQ(Marker(*window, 1), core::RowStateUnchanged);
}

}  // namespace
}  // namespace tarvik::worksheets

#include <QTest>

#include <memory>

#include "server/api.h"
#include "worksheet_fixture.h"
#include "worksheets/frm_explain_plan.h"

namespace tarvik::worksheets {
namespace {

class ExplainPlanTest : public WorksheetTest {
 protected:
  // A window given a statement before its first activation: it explains it then.
  std::unique_ptr<frmExplainPlan> Explain(const QString& sql) {
    auto window = std::make_unique<frmExplainPlan>();
    window->txtSQL()->setText(sql);
    window->show();
    window->Form_Activate();
    return window;
  }
  // The plan grid, row by row: the number, the description and the object,
  // indented by the row's outline level.
  static QStringList Plan(const frmExplainPlan& window) {
    QStringList rows;
    const ui::FlexGrid* g = window.fg();
    for (int r = 1; r < g->rows(); ++r)
      rows << QString(g->rowOutlineLevel(r) * 2, ' ') + g->textMatrix(r, 0) + "|" + g->textMatrix(r, 1) + "|" +
                  g->textMatrix(r, 2) + "|" + g->textMatrix(r, 3) + "|" + g->textMatrix(r, 4);
    return rows;
  }
  static QString Id() { return QString::number(core::SessionAudsid); }
  void DoubleClickHistory(frmExplainPlan& window, int row, int col) {
    ui::FlexGrid* list = window.fgSQL();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                       list->visualRect(list->gridData()->index(row, col)).center());
  }
};

TEST_F(ExplainPlanTest, APlanShowsAsAnOutlineOfOperationsAndLeavesNoRowsBehind) {
  // a plan row of an earlier run under the same id, and one of another id
  MainExecute("INSERT INTO PLAN_TABLE (STATEMENT_ID, ID, OPERATION) VALUES ('" + Id() + "', 0, 'OLD')");
  MainExecute("INSERT INTO PLAN_TABLE (STATEMENT_ID, ID, OPERATION) VALUES ('other', 0, 'KEPT')");
  // work pending on the main connection is committed by the run
  core::MainConnection->BeginTrans();
  MainExecute("INSERT INTO DEPT VALUES (50, 'PLANS', 'SEOUL')");

  auto window = Explain("SELECT e.ENAME, d.DNAME FROM EMP e, DEPT d WHERE e.DEPTNO = d.DEPTNO");
  EXPECT_EQ(boxes_->count(), 0) << boxes_->last().prompt.toStdString();
  EXPECT_EQ(Plan(*window), QStringList({"1|SELECT STATEMENT COST=ALL_ROWS|||",
                                        "  2|NESTED LOOPS |||",
                                        "    3|TABLE ACCESS FULL|SCOTT|TABLE|EMP",
                                        "    4|TABLE ACCESS BY INDEX ROWID|SCOTT|TABLE|DEPT",
                                        "      5|INDEX UNIQUE SCAN|SCOTT|INDEX (UNIQUE)|PK_DEPT"}));
  const ui::FlexGrid* g = window->fg();
  ASSERT_EQ(g->cols(), 10);
  QStringList headers;
  for (int c = 0; c < g->cols(); ++c) headers << g->textMatrix(0, c);
  EXPECT_EQ(headers, QStringList({"", "Description", "Object_owner", "Object_type", "Object_name", "Cost",
                                  "Cardinality", "Cpu_cost", "Io_cost", "Bytes"}));
  EXPECT_EQ(g->colDataType(1), ui::flexDTString);
  EXPECT_EQ(g->colDataType(5), ui::flexDTDouble);
  EXPECT_EQ(g->textMatrix(3, 6), "14");  // EMP's rows
  EXPECT_FALSE(g->isHidden());
  EXPECT_FALSE(window->lblLine()->isHidden());
  EXPECT_TRUE(window->Toolbar()->buttonEnabled("grid"));
  EXPECT_EQ(window->History().count(), 1);

  EXPECT_EQ(Main("SELECT COUNT(*) || ':' || MAX(OPERATION) FROM PLAN_TABLE"), "1:KEPT");
  auto other = server::logon("ORCL", "SCOTT", "TIGER");
  auto seen = other->execute("SELECT DNAME FROM DEPT WHERE DEPTNO = 50");
  std::vector<server::Value> row;
  ASSERT_TRUE(seen->fetch(row));
  EXPECT_EQ(row[0].raw(), "PLANS");
}

TEST_F(ExplainPlanTest, AFailedStatementHidesThePlanAndIsShownInAPlainBox) {
  auto window = Explain("SELECT * FROM EMP WHERE EMPNO = 7839");
  ASSERT_FALSE(window->fg()->isHidden());

  window->txtSQL()->setText("SELECT * FROM NO_SUCH_TABLE");
  window->subToolbar("EXECUTE");
  ASSERT_EQ(boxes_->count(), 1);
  EXPECT_EQ(boxes_->last().prompt, "ORA-00942: table or view does not exist");
  EXPECT_EQ(boxes_->last().title, "Tarvik");
  EXPECT_EQ(boxes_->last().icon(), ui::vbOKOnly);
  EXPECT_TRUE(window->fg()->isHidden());
  EXPECT_TRUE(window->lblLine()->isHidden());
  EXPECT_FALSE(window->Toolbar()->buttonEnabled("grid"));
  EXPECT_EQ(window->History().count(), 1);  // nothing recorded

  // sent as it stands: a closing ";" and an empty text are the server's to refuse
  for (const char* text : {"SELECT * FROM EMP;", ""}) {
    window->txtSQL()->setText(text);
    window->subToolbar("execute");
    EXPECT_TRUE(boxes_->last().prompt.startsWith("ORA-")) << text;
  }
  EXPECT_EQ(boxes_->count(), 3);

  // the next good run shows the grid again
  window->txtSQL()->setText("SELECT * FROM DEPT");
  int f5 = 116;
  emit window->txtSQL()->KeyDown(&f5, 0);
  EXPECT_EQ(boxes_->count(), 3);
  EXPECT_FALSE(window->fg()->isHidden());
  EXPECT_TRUE(window->Toolbar()->buttonEnabled("grid"));
  EXPECT_EQ(Plan(*window),
            QStringList({"1|SELECT STATEMENT COST=ALL_ROWS|||", "  2|TABLE ACCESS FULL|SCOTT|TABLE|DEPT"}));
}

TEST_F(ExplainPlanTest, ASelectionIsExplainedAndTheWholeTextRecorded) {
  auto window = std::make_unique<frmExplainPlan>();
  window->show();
  window->Form_Activate();  // an empty editor explains nothing
  EXPECT_EQ(boxes_->count(), 0);
  const QString text = "SELECT * FROM EMP\r\nSELECT * FROM DEPT";
  window->txtSQL()->setText(text);
  window->txtSQL()->setSelStart(18);
  window->txtSQL()->setSelLength(18);
  window->subToolbar("execute");
  EXPECT_EQ(Plan(*window),
            QStringList({"1|SELECT STATEMENT COST=ALL_ROWS|||", "  2|TABLE ACCESS FULL|SCOTT|TABLE|DEPT"}));
  EXPECT_EQ(window->History().entry(1), text);
  // the main window's relayed commands that are not the window's do nothing
  for (const char* key : {"save", "commit", "rollback", "break", "trace", "paste", ""}) window->subToolbar(key);
  EXPECT_EQ(window->txtSQL()->text(), text);
  EXPECT_EQ(boxes_->count(), 0);
}

TEST_F(ExplainPlanTest, ADoubleClickOnTheHistoryListTakesAnEntry) {
  auto window = Explain("SELECT * FROM EMP");
  window->txtSQL()->setText("SELECT * FROM DEPT");
  window->subToolbar("execute");
  ASSERT_EQ(window->History().count(), 2);
  window->Toolbar()->click("listsql");
  ASSERT_FALSE(window->fgSQL()->isHidden());

  DoubleClickHistory(*window, 1, 0);  // the marker column: the row only
  EXPECT_FALSE(window->fgSQL()->isHidden());
  EXPECT_EQ(window->txtSQL()->text(), "SELECT * FROM DEPT");

  DoubleClickHistory(*window, 1, 1);
  EXPECT_TRUE(window->fgSQL()->isHidden());
  EXPECT_FALSE(window->txtSQL()->isHidden());
  EXPECT_EQ(window->txtSQL()->text(), "SELECT * FROM EMP");
  EXPECT_EQ(window->History().position(), 1);
  EXPECT_FALSE(window->Toolbar()->buttonEnabled("prevsql"));
  EXPECT_TRUE(window->Toolbar()->buttonEnabled("nextsql"));
  EXPECT_EQ(window->Toolbar()->buttonValue("listsql"), 1);
}

}  // namespace
}  // namespace tarvik::worksheets

// The OO4O worksheet: its session (opened again after a kill), the column
// types and placeholders of its results, paging, the row-by-row post, the
// sort by row number, and closing.

#include <QClipboard>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTest>

#include "oo4o_fixture.h"

namespace tarvik::worksheets {
namespace {

const QString kLostNote = QStringLiteral(
    "\r\n\r\nThe session was lost and has been opened again; the work it had not committed was rolled back.");

TEST_F(OO4OWorksheetTest, EachColumnShowsItsTypeCodeAsItsRuleSays) {
  MainExecute(QStringLiteral(
      "UPDATE SCOTT.ALL_TYPES SET RATE = 2.5, STAMP = TO_TIMESTAMP('2006-01-31 10:00:00', 'YYYY-MM-DD HH24:MI:SS'), "
      "STAMP_TZ = TO_TIMESTAMP_TZ('2006-01-31 10:00:00 +02:00', 'YYYY-MM-DD HH24:MI:SS TZH:TZM') WHERE ID = 1"));
  MainExecute(QStringLiteral("CREATE TABLE SCOTT.EDGES (SHORT_TEXT VARCHAR2(100), EDGE VARCHAR2(101))"));
  auto window = Open(QStringLiteral(
      "SELECT a.*, (SELECT MAX(SHORT_TEXT) FROM SCOTT.EDGES) AS SHORT_TEXT, (SELECT MAX(EDGE) FROM SCOTT.EDGES) AS EDGE "
      "FROM SCOTT.ALL_TYPES a WHERE ID = 1"));
  ui::FlexGrid* fg = window->fg();
  ASSERT_EQ(fg->rows(), 2) << window->statusText().toStdString();
  const struct {
    const char* header;
    int type;
    bool button;
    const char* text;
  } cases[] = {
      {"Id", ui::flexDTDouble, false, "1"},
      {"Code", ui::flexDTString, false, "A001"},
      {"Name", ui::flexDTString, false, "First row"},
      {"Local_name", ui::flexDTString, false, "First"},
      {"Qty", ui::flexDTDouble, false, "3"},
      {"Price", ui::flexDTDouble, false, "9.99"},
      {"Ratio", ui::flexDTDouble, false, "0.5"},
      {"Rate", ui::flexDTString, false, "OraIDataType : 101"},
      {"Born", ui::flexDTDate, false, "2006-01-31 00:00:00"},
      {"Stamp", ui::flexDTDate, false, "2006-01-31 10:00:00.000000"},
      {"Stamp_tz", ui::flexDTDate, false, "OraIDataType : 188"},
      {"Duration", ui::flexDTString, false, ""},
      {"Hash", ui::flexDTDouble, false, "00FF10A0"},
      {"Notes", ui::flexDTString, true, "{Long}"},
      {"Row_ref", ui::flexDTString, false, ""},
      {"Doc", ui::flexDTString, true, "{CLOB}"},
      {"Local_doc", ui::flexDTString, true, "{CLOB}"},
      {"Picture", ui::flexDTString, true, "{BLOB}"},
      {"Picture_file", ui::flexDTString, true, "{BFILE}"},
      {"Deptno", ui::flexDTDouble, false, "10"},
      {"Sal", ui::flexDTDouble, false, "1000"},
      {"Comm", ui::flexDTDouble, false, ""},
      {"Short_text", ui::flexDTString, false, ""},
      {"Edge", ui::flexDTString, true, ""},
  };
  ASSERT_EQ(fg->cols(), 3 + static_cast<int>(std::size(cases)));
  for (int k = 0; k < static_cast<int>(std::size(cases)); ++k) {
    const auto& c = cases[k];
    EXPECT_EQ(fg->textMatrix(0, 3 + k), c.header);
    EXPECT_EQ(fg->colDataType(3 + k), c.type) << c.header;
    EXPECT_EQ(fg->colComboList(3 + k), c.button ? "..." : "") << c.header;
    EXPECT_EQ(fg->textMatrix(1, 3 + k), c.text) << c.header;
  }

  Execute(*window, QStringLiteral("SELECT BROCHURE_ID, ATTACHMENTS FROM PM.BROCHURES ORDER BY BROCHURE_ID"));
  ASSERT_EQ(fg->rows(), 4);
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(fg->textMatrix(r, 4), "{Table}") << "null or not";
  EXPECT_EQ(fg->colComboList(4), "...");
  EXPECT_EQ(boxes_->count(), 0);
}

TEST_F(OO4OWorksheetTest, PagesCarryOnAndAnUpdatableResultIsEditableBeforeItsEnd) {
  MainExecute(QStringLiteral("CREATE TABLE SCOTT.MANY (N NUMBER, BODY CLOB)"));
  MainExecute(QStringLiteral("INSERT INTO SCOTT.MANY SELECT LEVEL, 'note ' || LEVEL FROM DUAL CONNECT BY LEVEL <= 150"));
  auto window = Open(QStringLiteral("SELECT N, BODY FROM SCOTT.MANY ORDER BY N"));
  ui::FlexGrid* fg = window->fg();
  const QRegularExpression first(QStringLiteral("^100 rows selected in \\d+(\\.\\d{1,2})? seconds \\(more\\.\\.\\.\\)$"));
  EXPECT_TRUE(first.match(window->statusText()).hasMatch()) << window->statusText().toStdString();
  EXPECT_TRUE(On(*window, "lock")) << "the dynaset is updatable";
  EXPECT_TRUE(On(*window, "next") && On(*window, "last"));

  // The button and a post move the dynaset; the next page still follows
  // row 100, and the row added and posted meanwhile is not fetched again.
  EXPECT_TRUE(ClickButton(*window, 1, 4, [](core::frmEdit& v) { EXPECT_EQ(v.txtEdit->text(), "note 1"); }));
  window->show();
  window->Toolbar()->click(QStringLiteral("lock"));
  ASSERT_TRUE(Type(*window, 2, 3, QStringLiteral("-2")));
  window->subToolbar(QStringLiteral("add"));
  ASSERT_TRUE(Type(*window, 101, 3, QStringLiteral("1000")));
  window->subToolbar(QStringLiteral("change"));
  ASSERT_EQ(boxes_->count(), 0) << boxes_->last().prompt.toStdString();
  window->subToolbar(QStringLiteral("next"));
  ASSERT_EQ(fg->rows(), 152);
  EXPECT_EQ(fg->textMatrix(101, 3), "1000");
  EXPECT_EQ(fg->textMatrix(102, 2), "102");
  EXPECT_EQ(fg->textMatrix(102, 3), "101");
  EXPECT_EQ(fg->textMatrix(151, 3), "150");
  EXPECT_FALSE(On(*window, "next"));
  const QRegularExpression all(QStringLiteral("^151 rows selected in \\d+(\\.\\d{1,2})? seconds$"));
  EXPECT_TRUE(all.match(window->statusText()).hasMatch()) << window->statusText().toStdString();
  // A button on a row of the first page after paging.
  EXPECT_TRUE(ClickButton(*window, 42, 4, [](core::frmEdit& v) { EXPECT_EQ(v.txtEdit->text(), "note 42"); }));

  Execute(*window, QStringLiteral("SELECT LEVEL AS N FROM DUAL CONNECT BY LEVEL <= 3"));
  EXPECT_FALSE(On(*window, "lock")) << "no single table";
  EXPECT_EQ(boxes_->count(), 0);
}

TEST_F(OO4OWorksheetTest, RowsArePostedOneByOneAndAConflictStopsThePostWhereItHappens) {
  MainExecute(QStringLiteral("CREATE TABLE SCOTT.DEPT2 (DEPTNO NUMBER(2), DNAME VARCHAR2(14), LOC VARCHAR2(13))"));
  MainExecute(QStringLiteral("INSERT INTO SCOTT.DEPT2 SELECT * FROM SCOTT.DEPT"));
  std::vector<QString> mainCommands;  // outlives the window, which reports to the hooks as it goes
  auto window = Open(QStringLiteral("SELECT DEPTNO, DNAME, LOC FROM SCOTT.DEPT2 ORDER BY DEPTNO"));
  window->show();
  window->Toolbar()->click(QStringLiteral("lock"));
  ASSERT_TRUE(Type(*window, 1, 5, QStringLiteral("TALLINN")));
  for (int r : {2, 3}) {
    window->fg()->setRow(r);
    window->subToolbar(QStringLiteral("delete"));
  }
  ASSERT_TRUE(Type(*window, 4, 4, QStringLiteral("OPS")));
  ASSERT_TRUE(Type(*window, 4, 5, QString()));
  window->subToolbar(QStringLiteral("add"));
  ASSERT_TRUE(Type(*window, 5, 3, QStringLiteral("50")));
  ASSERT_TRUE(Type(*window, 5, 4, QStringLiteral("QA")));
  window->subToolbar(QStringLiteral("change"));
  ASSERT_EQ(boxes_->count(), 0) << boxes_->last().prompt.toStdString();
  ui::FlexGrid* fg = window->fg();
  ASSERT_EQ(fg->rows(), 4) << "the deleted rows left the grid";
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(Marker(*window, r), core::RowStateUnchanged);
  EXPECT_FALSE(fg->textMatrix(3, 1).isEmpty()) << "the added row has its bookmark";
  EXPECT_EQ(fg->textMatrix(3, 2), "");
  EXPECT_TRUE(On(*window, "commit") && On(*window, "rollback"));
  EXPECT_FALSE(On(*window, "change"));
  const QString all = QStringLiteral("SELECT COUNT(*) FROM SCOTT.DEPT2 WHERE DEPTNO || DNAME || LOC IN "
                                     "('10ACCOUNTINGTALLINN', '40OPS', '50QA')");
  EXPECT_EQ(Own(*window, all), "3");
  EXPECT_EQ(Own(*window, QStringLiteral("SELECT COUNT(*) FROM SCOTT.DEPT2")), "3");
  EXPECT_EQ(Main(QStringLiteral("SELECT COUNT(*) FROM SCOTT.DEPT2")), "4") << "nothing is committed";

  // The added row is changed again through its bookmark.
  ASSERT_TRUE(Type(*window, 3, 5, QStringLiteral("RIGA")));
  window->subToolbar(QStringLiteral("change"));
  EXPECT_EQ(Own(*window, QStringLiteral("SELECT LOC FROM SCOTT.DEPT2 WHERE DEPTNO = 50")), "RIGA");
  window->subToolbar(QStringLiteral("commit"));
  EXPECT_FALSE(On(*window, "commit") || On(*window, "rollback"));

  // Another session changes the third row; the post stops there.
  MainExecute(QStringLiteral("UPDATE SCOTT.DEPT2 SET LOC = 'MOVED' WHERE DEPTNO = 50"));
  core::mainWindowHooks().EnableToolbarButton = [&](const QString& key, bool on) {
    mainCommands.push_back(key + (on ? "+" : "-"));
  };
  core::mainWindowHooks().EnableSessionItem = [&](int index, bool on) {
    mainCommands.push_back(QString::number(index) + (on ? "+" : "-"));
  };
  for (int r = 1; r <= 3; ++r) ASSERT_TRUE(Type(*window, r, 4, QStringLiteral("D") + QString::number(r)));
  window->subToolbar(QStringLiteral("change"));
  ASSERT_EQ(boxes_->count(), 1);
  EXPECT_EQ(boxes_->last().title, "작업오류");
  EXPECT_EQ(boxes_->last().prompt,
            "Row cannot be located for updating. Some values may have been changed since it was last read.");
  EXPECT_EQ(mainCommands, (std::vector<QString>{"commit+", "rollback+", "13+", "14+"}));
  EXPECT_EQ(Marker(*window, 1), core::RowStateUnchanged);
  EXPECT_EQ(Marker(*window, 2), core::RowStateUnchanged);
  EXPECT_EQ(Marker(*window, 3), core::RowStateChanged);
  EXPECT_TRUE(On(*window, "change"));
  EXPECT_EQ(Own(*window, QStringLiteral("SELECT DNAME FROM SCOTT.DEPT2 WHERE DEPTNO = 40")), "D2");

  // Failing at its first row, a post enables nothing of the main window.
  mainCommands.clear();
  window->subToolbar(QStringLiteral("change"));
  EXPECT_EQ(boxes_->count(), 2);
  EXPECT_TRUE(mainCommands.empty());
}

TEST_F(OO4OWorksheetTest, AKilledOrLoggedOffSessionIsOpenedAgainAndTheUserIsTold) {
  auto window = Open(QStringLiteral("INSERT INTO SCOTT.DEPT VALUES (60, 'QA', 'TARTU')"));
  ASSERT_EQ(boxes_->count(), 0) << window->statusText().toStdString();
  KillSession("SQL Window (oo4o)");
  Execute(*window, QStringLiteral("SELECT COUNT(*) AS N FROM SCOTT.DEPT WHERE DEPTNO = 60"));
  ASSERT_EQ(boxes_->count(), 1);
  EXPECT_EQ(boxes_->last().title, "작업지시");
  EXPECT_EQ(boxes_->last().prompt, "ORA-00028: your session has been killed" + kLostNote);
  EXPECT_EQ(window->fg()->textMatrix(1, 3), "0") << "the statement ran on the new session; the insert is gone";
  EXPECT_EQ(DbaScalar("SELECT COUNT(*) FROM V$SESSION WHERE ACTION = 'SQL Window (oo4o)'"), "0")
      << "the session the failed run opened is not named";

  // A call that fails with ORA-01012 leaves it behind; the next run opens
  // and names a new session before it runs.
  const QString audsid = Own(*window, QStringLiteral("SELECT SYS_CONTEXT('USERENV', 'SESSIONID') FROM DUAL"));
  const QString sid = DbaScalar("SELECT SID || ',' || SERIAL# FROM V$SESSION WHERE AUDSID = " + audsid.toStdString());
  Dba().execute("ALTER SYSTEM KILL SESSION '" + sid.toStdString() + "'");
  boxes_->clear();
  window->subToolbar(QStringLiteral("commit"));
  window->subToolbar(QStringLiteral("rollback"));
  ASSERT_EQ(boxes_->count(), 2);
  EXPECT_EQ(boxes_->last().prompt, "ORA-01012: not logged on");
  Execute(*window, QStringLiteral("SELECT 1 AS ONE FROM DUAL"));
  ASSERT_EQ(boxes_->count(), 3);
  EXPECT_EQ(boxes_->last().prompt, "ORA-01012: not logged on" + kLostNote);
  EXPECT_EQ(window->fg()->textMatrix(1, 3), "1");
  EXPECT_EQ(DbaScalar("SELECT COUNT(*) FROM V$SESSION WHERE ACTION = 'SQL Window (oo4o)'"), "1");
}

TEST_F(OO4OWorksheetTest, FailuresEmptyTextAndPasteLeaveTheWindowUsable) {
  auto window = Open(QStringLiteral("SELECT * FROM SCOTT.DEPT"));
  Execute(*window, QStringLiteral("SELECT * FROM SCOTT.NO_SUCH_TABLE"));
  ASSERT_EQ(boxes_->count(), 1) << "the error once";
  EXPECT_EQ(boxes_->last().title, "작업오류");
  EXPECT_EQ(boxes_->last().prompt, "ORA-00942: table or view does not exist");
  EXPECT_EQ(window->statusText(), "ORA-00942: table or view does not exist");
  EXPECT_TRUE(window->fg()->isHidden());
  EXPECT_TRUE(On(*window, "execute"));
  EXPECT_FALSE(On(*window, "break") || On(*window, "grid"));

  Execute(*window, QString());
  EXPECT_EQ(boxes_->count(), 1) << "an empty text shows nothing";
  EXPECT_TRUE(On(*window, "execute"));

  window->txtSQL()->setText(QStringLiteral("SELECT 1 FROM DUAL"));
  QApplication::clipboard()->setText(QStringLiteral("SCOTT.EMP"));
  window->subToolbar(QStringLiteral("paste"));
  EXPECT_EQ(window->txtSQL()->text(), "SELECT 1 FROM DUAL") << "the OO4O worksheet takes no paste";
  window->subToolbar(QStringLiteral("execute"));
  EXPECT_EQ(window->fg()->rows(), 2);
  EXPECT_EQ(boxes_->count(), 1);
}

TEST_F(OO4OWorksheetTest, DoubleClickingTheNumberHeaderSortsTheRowsByNumber) {
  auto window = Open(QStringLiteral("SELECT DEPTNO FROM SCOTT.DEPT ORDER BY DEPTNO"));
  window->resize(800, 600);
  window->show();
  ui::FlexGrid* fg = window->fg();
  auto header = [&](int col) {
    QHeaderView* h = fg->horizontalHeader();
    const QPoint at(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2);
    QTest::mouseDClick(h->viewport(), Qt::LeftButton, {}, at);
  };
  auto numbers = [&] {
    QStringList n;
    for (int r = 1; r < fg->rows(); ++r) n << fg->textMatrix(r, 2) + QChar(':') + fg->textMatrix(r, 3);
    return n.join(QChar(' '));
  };
  header(3);
  EXPECT_EQ(numbers(), "1:10 2:20 3:30 4:40") << "another header changes nothing";
  header(2);
  EXPECT_EQ(numbers(), "1:10 2:20 3:30 4:40");
  header(2);
  EXPECT_EQ(numbers(), "4:40 3:30 2:20 1:10");
  header(2);
  EXPECT_EQ(numbers(), "1:10 2:20 3:30 4:40");
}

TEST_F(OO4OWorksheetTest, ClosingRollsBackWhatWasNotCommitted) {
  auto window = Open(QStringLiteral("UPDATE SCOTT.EMP SET SAL = 0"));
  ASSERT_EQ(boxes_->count(), 0) << window->statusText().toStdString();
  EXPECT_EQ(window->windowTitle(), "SQL Window (OO4O)");
  EXPECT_EQ(DbaScalar("SELECT COUNT(*) FROM V$SESSION WHERE ACTION = 'SQL Window (oo4o)' AND MODULE = 'Tarvik'"), "1");
  EXPECT_TRUE(window->close());
  EXPECT_EQ(Main(QStringLiteral("SELECT COUNT(*) FROM SCOTT.EMP WHERE SAL = 0")), "0");
  EXPECT_EQ(DbaScalar("SELECT COUNT(*) FROM V$SESSION WHERE ACTION = 'SQL Window (oo4o)'"), "0");
  // The rows are free again: another session changes them at once.
  MainExecute(QStringLiteral("UPDATE SCOTT.EMP SET SAL = SAL WHERE EMPNO = 7839"));
  EXPECT_EQ(boxes_->count(), 0);
}

}  // namespace
}  // namespace tarvik::worksheets

// Running statements and paging their results: pages of FetchPageSize,
// the status texts, break, the column set-up, and the run refused while a
// fetch is under way.

#include <QRegularExpression>
#include <QTimer>

#include "worksheet_fixture.h"

namespace tarvik::worksheets {
namespace {

// These tests drive a worksheet window against a database and check what the user would see:
// status text, grid cells, toolbar buttons and message boxes. Run opens a window on a first
// statement, and Execute sends later ones to the same window. Toolbar commands then go through
// subToolbar, and On reads whether a button is enabled. In the grid, row 0 holds the headings and
// the result's fields start at column 3. Statements run through Main and MainExecute use a
// different session from the window's own, so uncommitted work shows in Own but not in Main.
const QString kRows250 = QStringLiteral("SELECT LEVEL AS N, 'row ' || LEVEL AS LABEL FROM DUAL CONNECT BY LEVEL <= 250");

// "<rows> rows selected in <seconds> seconds", optionally " (more...)".
void ExpectSelected(const frmSQLWindow& window, int rows, bool more) {
  const QString status = window.statusText();
  // The anchors make the suffix count: a status ending in "(more...)" fails when more is false.
  // With 100 and true, "100 rows selected in 0.25 seconds (more...)" matches; the fraction may be
  // missing but has at most three digits.
  const QRegularExpression form(QStringLiteral("^%1 rows selected in \\d+(\\.\\d{1,3})? seconds%2$")
                                    .arg(rows)
                                    .arg(more ? QStringLiteral(" \\(more\\.\\.\\.\\)") : QString()));
  EXPECT_TRUE(form.match(status).hasMatch()) << status.toStdString();
  // The heading row adds one, so 250 fetched rows make 251 grid rows.
  EXPECT_EQ(window.fg()->rows(), rows + 1);
}

TEST_F(WorksheetTest, FirstAndNextAppendPagesUntilTheResultEnds) {
  auto window = Run(kRows250);
  ExpectSelected(*window, 100, true);
  EXPECT_TRUE(On(*window, "next") && On(*window, "last") && On(*window, "grid"));
  EXPECT_FALSE(On(*window, "lock")) << "edits wait for the whole result";
  const double firstSeconds = window->FetchSeconds();

  window->subToolbar(QStringLiteral("next"));
  ExpectSelected(*window, 200, true);
  // Equality is allowed because a quick page may add no measurable time.
  EXPECT_GE(window->FetchSeconds(), firstSeconds) << "the pages' times add up";
  // The capital N checks that the command is matched whatever its case.
  window->subToolbar(QStringLiteral("Next"));
  ExpectSelected(*window, 250, false);
  EXPECT_FALSE(On(*window, "next") || On(*window, "last"));
  EXPECT_TRUE(On(*window, "lock"));
  ui::FlexGrid* fg = window->fg();
  // The third page brings only 50 rows, and its last one must carry on from the earlier pages:
  // column 2 has the running number, column 3 the first field.
  EXPECT_EQ(fg->textMatrix(250, 2), "250") << "numbers continue over the pages";
  EXPECT_EQ(fg->textMatrix(250, 3), "250");
  EXPECT_EQ(fg->textMatrix(250, 4), "row 250");
  EXPECT_EQ(fg->textMatrix(250, 0), core::RowStateUnchanged);
  EXPECT_EQ(fg->textMatrix(0, 4), "Label");

  // Nothing is left to page; a page that just holds the result ends it.
  window->subToolbar(QStringLiteral("next"));
  EXPECT_EQ(fg->rows(), 251);
  Execute(*window, QStringLiteral("SELECT LEVEL AS N FROM DUAL CONNECT BY LEVEL <= 100"));
  ExpectSelected(*window, 100, false);
  EXPECT_FALSE(On(*window, "next"));
  EXPECT_EQ(boxes_->count(), 0);
}

TEST_F(WorksheetTest, LastFetchesEveryPageUnlessBreakStopsIt) {
  auto window = Run(kRows250);
  window->subToolbar(QStringLiteral("last"));
  ExpectSelected(*window, 250, false);

  // The page size is set before Execute so that the first page already has 10 rows.
  core::FetchPageSize = 10;
  Execute(*window, kRows250);
  ExpectSelected(*window, 10, true);
  // Break arrives while the second page's events run; the run stops after
  // that page. Another execute meanwhile is refused.
  int pages = 0;
  // The zero timer fires only once events are processed, so the lambda runs inside the "last"
  // command below, between its pages. The checks in it therefore see the window in the middle of a
  // fetch.
  QTimer::singleShot(0, window.get(), [&] {
    ++pages;
    EXPECT_TRUE(window->isExecuting());
    EXPECT_TRUE(On(*window, "break"));
    EXPECT_FALSE(On(*window, "execute") || On(*window, "next") || On(*window, "last"));
    // Had this run been accepted, the heading in column 3 would no longer be "N", which the end of
    // the test checks.
    Execute(*window, QStringLiteral("SELECT 1 FROM DUAL"));
    window->subToolbar(QStringLiteral("break"));
  });
  window->subToolbar(QStringLiteral("last"));
  EXPECT_EQ(pages, 1);
  // The first 10 rows plus the page under way make 20; the remaining 230 stay available to "next".
  ExpectSelected(*window, 20, true);
  EXPECT_TRUE(On(*window, "execute") && On(*window, "next"));
  EXPECT_FALSE(On(*window, "break"));
  EXPECT_EQ(window->fg()->textMatrix(0, 3), "N") << "the refused run left the result alone";
}

TEST_F(WorksheetTest, ColumnsTakeTheirTypeAndTheValueButtonFromTheFields) {
  MainExecute((QStringLiteral(
      "CREATE TABLE SCOTT.WIDE (LONG_TEXT VARCHAR2(4000), SHORT_TEXT VARCHAR2(100), EDGE VARCHAR2(101), "
      "AMOUNT NUMBER(7,2), BORN DATE, HASH RAW(200), DOC CLOB)")));
  MainExecute((QStringLiteral(
      "INSERT INTO SCOTT.WIDE VALUES ('a;b', 'x', NULL, 12.5, TO_DATE('2006-01-31', 'YYYY-MM-DD'), NULL, 'doc')")));
  auto window = Run(QStringLiteral("SELECT * FROM SCOTT.WIDE"));
  ui::FlexGrid* fg = window->fg();
  // Three leading columns and seven fields make 10. The assertion stops the test before cells that
  // may not exist are read.
  ASSERT_EQ(fg->cols(), 10) << window->statusText().toStdString();
  // The button follows the field's declared type and size, not its value: 100 characters give
  // none, 101 give one even though EDGE is null, and the CLOB has one for a mere "doc". RAW(200)
  // has none despite its length. Nulls show as empty text.
  const struct {
    int col;
    const char* header;
    int type;
    bool button;
    const char* value;
  } cases[] = {
      {3, "Long_text", ui::flexDTString, true, "a;b"},  {4, "Short_text", ui::flexDTString, false, "x"},
      {5, "Edge", ui::flexDTString, true, ""},          {6, "Amount", ui::flexDTDouble, false, "12.5"},
      {7, "Born", ui::flexDTString, false, "2006-01-31 00:00:00"},
      {8, "Hash", ui::flexDTString, false, ""},         {9, "Doc", ui::flexDTString, true, "doc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fg->textMatrix(0, c.col), c.header);
    EXPECT_EQ(fg->colDataType(c.col), c.type) << c.header;
    EXPECT_EQ(fg->colComboList(c.col), c.button ? "..." : "") << c.header;
    EXPECT_EQ(fg->textMatrix(1, c.col), c.value) << c.header;
  }
}

// Cells show the server's decimal text: no digit lost to a double, no
// exponent for a small fraction.
TEST_F(WorksheetTest, NumbersShowEveryDigitTheServerGives) {
  MainExecute(QStringLiteral("CREATE TABLE SCOTT.EXACT (N NUMBER(38,19))"));
  MainExecute(QStringLiteral("INSERT INTO SCOTT.EXACT VALUES (1234567890123456789.0123456789012345678)"));
  auto window = Run(QStringLiteral(
      "SELECT N, -N AS NEG, 99999999999999999999999999999999999999 AS WHOLE, 0.00001 AS TINY, -0.5 AS HALF, "
      "1E+100 AS HUGE, 1.25 AS PLAIN FROM SCOTT.EXACT"));
  ui::FlexGrid* fg = window->fg();
  ASSERT_EQ(fg->cols(), 10) << window->statusText().toStdString();
  // The first value fills NUMBER(38,19) with 19 digits on each side of the point, far more than a
  // double can hold. Only the very large 1E+100 keeps its exponent.
  const char* expected[] = {"1234567890123456789.0123456789012345678", "-1234567890123456789.0123456789012345678",
                            "99999999999999999999999999999999999999", "0.00001", "-0.5", "1E+100", "1.25"};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(fg->textMatrix(1, 3 + k), expected[k]) << fg->textMatrix(0, 3 + k).toStdString();
  // The column still counts as numeric although its text is exact.
  EXPECT_EQ(fg->colDataType(3), ui::flexDTDouble);
  EXPECT_EQ(boxes_->count(), 0);
}

TEST_F(WorksheetTest, StatementsWithoutRowsHideTheGridAndOfferCommit) {
  auto window = Run(QStringLiteral("SELECT * FROM SCOTT.DEPT"));
  ASSERT_FALSE(window->fg()->isHidden());
  const QString block = QStringLiteral("begin\r\n  update scott.emp set sal = sal + 1 where deptno = 10;\r\nend;");
  for (const QString& sql : {QStringLiteral("UPDATE SCOTT.EMP SET SAL = SAL + 1 WHERE DEPTNO = 10;"), block}) {
    // On the first pass nothing has been changed yet; on the second this commits the plain UPDATE
    // before the block runs.
    window->subToolbar(QStringLiteral("commit"));
    EXPECT_FALSE(On(*window, "commit") || On(*window, "rollback"));
    Execute(*window, sql);
    EXPECT_TRUE(window->fg()->isHidden());
    EXPECT_TRUE(window->lblLine()->isHidden());
    const QRegularExpression form(QStringLiteral("^Execute \\d+(\\.\\d{1,3})? seconds$"));
    EXPECT_TRUE(form.match(window->statusText()).hasMatch()) << window->statusText().toStdString();
    EXPECT_TRUE(On(*window, "commit") && On(*window, "rollback"));
    EXPECT_FALSE(On(*window, "grid"));
    ASSERT_TRUE(window->WorksheetRecordset());
    if (sql != block) {
      EXPECT_EQ(window->WorksheetRecordset()->RecordsAffected(), 3) << "the three of DEPTNO 10";
    }
  }
  // The salary starts at 5000. The UPDATE makes it 5001 and is committed at the start of the
  // second pass; the block makes it 5002 and stays uncommitted, so the two sessions differ by one.
  EXPECT_EQ(Own(*window, QStringLiteral("SELECT SAL FROM SCOTT.EMP WHERE EMPNO = 7839")), "5002");
  EXPECT_EQ(Main(QStringLiteral("SELECT SAL FROM SCOTT.EMP WHERE EMPNO = 7839")), "5001") << "the block is pending";
  EXPECT_EQ(boxes_->count(), 0);
}

TEST_F(WorksheetTest, AFailureShowsEveryPendingErrorAndTheNextRunWorks) {
  // A good result comes first, so that the hidden grid and the missing recordset below are the
  // failure's doing.
  auto window = Run(QStringLiteral("SELECT * FROM SCOTT.DEPT"));
  Execute(*window, QStringLiteral("SELECT NO_SUCH_COLUMN FROM SCOTT.DEPT"));
  ASSERT_EQ(boxes_->count(), 1);
  EXPECT_EQ(boxes_->last().prompt, window->statusText());
  EXPECT_TRUE(window->statusText().startsWith("ORA-00904")) << window->statusText().toStdString();
  EXPECT_TRUE(window->fg()->isHidden());
  EXPECT_FALSE(window->WorksheetRecordset());
  EXPECT_FALSE(On(*window, "next") || On(*window, "grid") || On(*window, "break"));
  // A click on the status panel shows the whole text.
  boxes_->clear();
  emit window->StatusBar()->PanelDblClick(QStringLiteral("msg"));
  ASSERT_EQ(boxes_->count(), 1);
  EXPECT_EQ(boxes_->last().title, "메세지확인");
  EXPECT_EQ(boxes_->last().icon(), ui::vbInformation);

  boxes_->clear();
  Execute(*window, QStringLiteral("SELECT * FROM SCOTT.DEPT"));
  ExpectSelected(*window, 4, false);
  EXPECT_EQ(boxes_->count(), 0);
}

}  // namespace
}  // namespace tarvik::worksheets

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QFile>
#include <QTimer>

#include <functional>
#include <memory>

#include "core/globals.h"
#include "core/logon.h"
#include "core/mainhooks.h"
#include "platform/ado/recordset.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/message_box.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "support/demo_database.h"
#include "support/program_folder.h"
#include "worksheets/frm_pivot_window.h"

namespace tarvik::worksheets {
namespace {

// The areas' labels in position order, e.g. "bar 1 2 | rows 3 | cols | data 4".
std::string Areas(const PivotFieldState& s) {
  std::string out;
  const char* names[] = {"bar", "rows", "cols", "data"};
  for (int area = 0; area < 4; ++area) {
    out += std::string(area ? " | " : "") + names[area];
    for (int p = 1; p <= s.CountIn(area); ++p) {
      const int field = s.AreaSlots(area, p);
      out += " " + std::to_string(field);
      // each label stands exactly where its own record says
      EXPECT_EQ(s.FieldArea(field), area);
      EXPECT_EQ(s.FieldPosition(field), p);
    }
  }
  return out;
}

PivotFieldState FiveFields() {
  PivotFieldState s;
  for (int i = 0; i < 5; ++i) s.AddField();
  return s;
}

TEST(PivotFields, DropsMoveLabelsBetweenAndWithinAreas) {
  struct Step {
    std::function<void(PivotFieldState&)> drop;
    std::string areas;
  };
  const std::vector<std::pair<const char*, std::vector<Step>>> cases = {
      {"the field bar closes the gap a label leaves",
       {{[](auto& s) { s.DropOnArea(3, PivotRowFields, 1); }, "bar 1 2 4 5 | rows 3 | cols | data"}}},
      {"a second data field sends the first to the end of the field bar, by either drop",
       {{[](auto& s) { s.DropOnArea(1, PivotDataField, 1); }, "bar 2 3 4 5 | rows | cols | data 1"},
        {[](auto& s) { s.DropOnArea(2, PivotDataField, 1); }, "bar 3 4 5 1 | rows | cols | data 2"},
        {[](auto& s) { s.DropOnField(3, 2); }, "bar 4 5 1 2 | rows | cols | data 3"}}},
      {"within an area: between its neighbours nothing moves; before the first, first",
       {{[](auto& s) { s.DropOnArea(3, PivotFieldBar, 3); }, "bar 1 2 3 4 5 | rows | cols | data"},
        {[](auto& s) { s.DropOnArea(3, PivotFieldBar, 4); }, "bar 1 2 3 4 5 | rows | cols | data"},
        {[](auto& s) { s.DropOnArea(3, PivotFieldBar, 1); }, "bar 3 1 2 4 5 | rows | cols | data"},
        {[](auto& s) { s.DropOnArea(3, PivotFieldBar, 6); }, "bar 1 2 4 5 3 | rows | cols | data"}}},
      {"on a label of its own area: before one that stands before it, after one after it",
       {{[](auto& s) { s.DropOnField(4, 2); }, "bar 1 4 2 3 5 | rows | cols | data"},
        {[](auto& s) { s.DropOnField(4, 3); }, "bar 1 2 3 4 5 | rows | cols | data"},
        {[](auto& s) { s.DropOnField(3, 3); }, "bar 1 2 3 4 5 | rows | cols | data"}}},
      {"a label moved into an area and on to another leaves both consistent",
       {{[](auto& s) { s.DropOnArea(1, PivotColumnFields, 1); }, "bar 2 3 4 5 | rows | cols 1 | data"},
        {[](auto& s) { s.DropOnArea(2, PivotColumnFields, 1); }, "bar 3 4 5 | rows | cols 2 1 | data"},
        {[](auto& s) { s.DropOnField(2, 3); }, "bar 2 3 4 5 | rows | cols 1 | data"},
        {[](auto& s) { s.DropOnArea(1, PivotRowFields, 1); }, "bar 2 3 4 5 | rows 1 | cols | data"},
        {[](auto& s) { s.DropOnField(4, 1); }, "bar 2 3 5 | rows 4 1 | cols | data"}}},
  };
  for (const auto& [name, steps] : cases) {
    SCOPED_TRACE(name);
    PivotFieldState s = FiveFields();
    for (const Step& step : steps) {
      step.drop(s);
      EXPECT_EQ(Areas(s), step.areas);
    }
  }
}

TEST(PivotFields, AnInsertionPointIsTheFirstLabelWhoseMiddleIsAtOrBeyondTheDrop) {
  PivotFieldState s = FiveFields();
  auto middle = [](int field) { return field * 100.0; };
  EXPECT_EQ(s.InsertionPoint(PivotFieldBar, 50, middle), 1);
  EXPECT_EQ(s.InsertionPoint(PivotFieldBar, 300, middle), 3);
  EXPECT_EQ(s.InsertionPoint(PivotFieldBar, 301, middle), 4);
  EXPECT_EQ(s.InsertionPoint(PivotFieldBar, 900, middle), 6);
  EXPECT_EQ(s.InsertionPoint(PivotRowFields, 0, middle), 1);
}

TEST(PivotStatement, GroupListStandsThreeTimesAndNamesAreQuotedWhenTheyNeedIt) {
  EXPECT_EQ(BuildPivotStatement({"REGION"}, {"YEAR"}, "AMOUNT", "SELECT * FROM SALES"),
            "   SELECT  REGION, YEAR,            sum(AMOUNT)    FROM   (SELECT * FROM SALES)    GROUP BY REGION, "
            "YEAR   ORDER BY REGION, YEAR");
  EXPECT_EQ(BuildPivotStatement({}, {"dept", "SUM(SAL)"}, "x y", "q"),
            "   SELECT  \"dept\", \"SUM(SAL)\",            sum(\"x y\")    FROM   (q)    GROUP BY \"dept\", "
            "\"SUM(SAL)\"   ORDER BY \"dept\", \"SUM(SAL)\"");
}

class PivotWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db_.isValid()) << db_.error().toStdString();
    core::ProgramFolder = folder_.path();
    ASSERT_TRUE(core::LogOn("SCOTT", "TIGER", "ORCL", core::MainConnection));
    boxes_ = std::make_unique<ui::MsgBoxRecorder>();
    core::mainWindowHooks().EnableToolbarButton = [this](const QString& key, bool on) { commands_[key] = on; };
    core::mainWindowHooks().EnableSessionItem = [this](int item, bool on) {
      commands_[QString::number(item)] = on;
    };
    window_ = std::make_unique<frmPivotWindow>();
    window_->show();
  }
  void TearDown() override {
    window_.reset();
    boxes_.reset();
    core::mainWindowHooks().EnableToolbarButton = nullptr;
    core::mainWindowHooks().EnableSessionItem = nullptr;
    core::OpenFilePath.clear();
    core::Disconnect();
  }

  void Describe(const QString& sql) {
    window_->txtSQL()->setText(sql);
    window_->subToolbar("Execute");
  }
  // Department by job, the sum of salaries.
  void ArrangeDeptByJob(const QString& data = "SAL") {
    Describe("SELECT DEPTNO, JOB, " + data + " FROM EMP");
    window_->lblBorder_DragDrop(PivotRowFields, 1, 100, 100);
    window_->lblBorder_DragDrop(PivotColumnFields, 2, 100, 100);
    window_->lblBorder_DragDrop(PivotDataField, 3, 100, 100);
  }
  // The grid, row by row, cells joined by "|".
  QStringList Grid() const {
    QStringList rows;
    const ui::FlexGrid* g = window_->fg();
    for (int r = 0; r < g->rows(); ++r) {
      QStringList cells;
      for (int c = 0; c < g->cols(); ++c) cells << g->textMatrix(r, c);
      rows << cells.join('|');
    }
    return rows;
  }
  bool Enabled(const char* key) const { return window_->Toolbar()->buttonEnabled(key); }
  // Calls `action` at the n-th event pump from now (the run pumps once
  // before each record).
  void AtPump(int n, std::function<void()> action) {
    QTimer::singleShot(0, window_.get(), [this, n, action] {
      if (n <= 1) action();
      else AtPump(n - 1, action);
    });
  }

  test::DemoDatabase db_;
  test::TempProgramFolder folder_;
  std::unique_ptr<ui::MsgBoxRecorder> boxes_;
  std::unique_ptr<frmPivotWindow> window_;
  QMap<QString, bool> commands_;
};

const QStringList kDeptByJob = {"|ANALYST|CLERK|MANAGER|PRESIDENT|SALESMAN", "10||1300|2450|5000|",
                                "20|6000|1900|2975||", "30||950|2850||5600"};

TEST_F(PivotWindowTest, DescribingListsTheColumnsAsLabelsInTheFieldBar) {
  EXPECT_TRUE(window_->picData()->isHidden());
  Describe("SELECT EMPNO, ENAME, SAL FROM EMP");
  ASSERT_EQ(window_->Fields().FieldCount(), 3);
  EXPECT_EQ(window_->DescribedQuery(), "SELECT EMPNO, ENAME, SAL FROM EMP");
  EXPECT_EQ(window_->lblCol(1)->text(), " EMPNO ");
  EXPECT_EQ(window_->lblCol(2)->text(), " ENAME ");
  // numbers purple, the rest blue, white text
  EXPECT_EQ(window_->lblCol(1)->palette().color(QPalette::Window), QColor(192, 0, 192));
  EXPECT_EQ(window_->lblCol(2)->palette().color(QPalette::Window), QColor(0, 0, 255));
  EXPECT_EQ(window_->lblCol(2)->palette().color(QPalette::WindowText), QColor(Qt::white));
  // side by side, the first 60 twips from the field bar's left and top
  const QLabel* bar = window_->lblBorder(PivotFieldBar);
  EXPECT_EQ(window_->lblCol(1)->pos(), bar->pos() + QPoint(ui::Twips::toPixels(60), ui::Twips::toPixels(60)));
  EXPECT_EQ(window_->lblCol(2)->x(),
            window_->lblCol(1)->x() + window_->lblCol(1)->width() + ui::Twips::toPixels(60));
  EXPECT_EQ(window_->lblCol(2)->y(), window_->lblCol(1)->y());
  // the first description shows the pivot area and gives the SQL pane a third
  EXPECT_FALSE(window_->picData()->isHidden());
  const int room = window_->height() - window_->StatusBar()->height();
  EXPECT_NEAR(window_->txtSQL()->height(), room / 3, 2);

  // a new description starts over in the field bar; F5 describes too
  window_->lblBorder_DragDrop(PivotDataField, 3, 10, 10);
  window_->txtSQL()->setText("SELECT JOB FROM EMP");
  int f5 = 116;
  emit window_->txtSQL()->KeyDown(&f5, 0);
  EXPECT_EQ(window_->Fields().FieldCount(), 1);
  EXPECT_EQ(window_->lblCol(1)->text(), " JOB ");
  EXPECT_EQ(window_->lblCol(2), nullptr);
  EXPECT_EQ(window_->Fields().CountIn(PivotDataField), 0);
  EXPECT_EQ(boxes_->count(), 0);
}

TEST_F(PivotWindowTest, ARefusedQueryIsReportedAndShowsNothing) {
  Describe("SELECT * FROM NO_SUCH_TABLE");
  ASSERT_EQ(boxes_->count(), 1);
  EXPECT_EQ(boxes_->last().title, "Oracle Error");
  EXPECT_EQ(boxes_->last().prompt, "ORA-00942: table or view does not exist\r\n");
  EXPECT_TRUE(window_->picData()->isHidden());
  EXPECT_EQ(window_->Fields().FieldCount(), 0);
  // a closing semicolon is the server's to refuse
  Describe("SELECT * FROM EMP;");
  ASSERT_EQ(boxes_->count(), 2);
  EXPECT_TRUE(boxes_->last().prompt.startsWith("ORA-")) << boxes_->last().prompt.toStdString();
  EXPECT_TRUE(window_->picData()->isHidden());
}

TEST_F(PivotWindowTest, DropsOnTheAreasFollowTheLabelsPlaces) {
  Describe("SELECT DEPTNO, JOB, SAL, ENAME FROM EMP");
  const QLabel* rows = window_->lblBorder(PivotRowFields);
  // the row area lays its labels top to bottom
  window_->lblBorder_DragDrop(PivotRowFields, 2, 10, 10);
  window_->lblBorder_DragDrop(PivotRowFields, 4, 10, 2000);
  EXPECT_EQ(window_->lblCol(2)->pos(), rows->pos() + QPoint(ui::Twips::toPixels(60), ui::Twips::toPixels(60)));
  EXPECT_EQ(window_->lblCol(4)->x(), window_->lblCol(2)->x());
  EXPECT_EQ(window_->lblCol(4)->y(),
            window_->lblCol(2)->y() + window_->lblCol(2)->height() + ui::Twips::toPixels(60));
  // a drop above the first label's middle puts the label first
  window_->lblBorder_DragDrop(PivotRowFields, 4, 10, 0);
  EXPECT_EQ(window_->Fields().AreaSlots(PivotRowFields, 1), 4);
  EXPECT_EQ(window_->Fields().AreaSlots(PivotRowFields, 2), 2);
  EXPECT_EQ(window_->lblCol(1)->pos(), window_->lblBorder(PivotFieldBar)->pos() +
                                           QPoint(ui::Twips::toPixels(60), ui::Twips::toPixels(60)));
}

// Mouse events as the user gives them: press on a control, move with the
// button down, release over another one.
void Drag(QWidget* source, QWidget* target, QPoint at = QPoint(-1, -1)) {
  if (at.x() < 0) at = target->rect().center();
  const QPoint from = source->rect().center();
  const QPoint to = target->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), QPointF(source->mapToGlobal(from)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(source, &press);
  QMouseEvent move(QEvent::MouseMove, QPointF(source->mapFromGlobal(to)), QPointF(to), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(source, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(source->mapFromGlobal(to)), QPointF(to), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(source, &release);
}

TEST_F(PivotWindowTest, LabelsAndTheSplitterAreDraggedWithTheMouse) {
  Describe("SELECT DEPTNO, JOB, SAL FROM EMP");
  Drag(window_->lblCol(3), window_->lblBorder(PivotDataField));
  Drag(window_->lblCol(2), window_->lblBorder(PivotColumnFields));
  Drag(window_->lblCol(1), window_->lblCol(2));
  EXPECT_EQ(Areas(window_->Fields()), "bar | rows | cols 1 2 | data 3");
  // a click without a move drops nothing
  Drag(window_->lblCol(1), window_->lblCol(1));
  EXPECT_EQ(Areas(window_->Fields()), "bar | rows | cols 1 2 | data 3");
  // the splitter follows the pointer over the SQL pane
  const int pivot = window_->picData()->height();
  Drag(window_->lblGide(), window_->txtSQL(), QPoint(5, window_->txtSQL()->height() - ui::Twips::toPixels(600)));
  EXPECT_NEAR(window_->picData()->height(), pivot + ui::Twips::toPixels(600), 2);
}

TEST_F(PivotWindowTest, ARunFillsTheCrossTableOfDepartmentsByJob) {
  ArrangeDeptByJob();
  window_->Toolbar()->click("first");
  EXPECT_EQ(core::SqlBuffer,
            "   SELECT  DEPTNO, JOB,            sum(SAL)    FROM   (SELECT DEPTNO, JOB, SAL FROM EMP)    GROUP BY "
            "DEPTNO, JOB   ORDER BY DEPTNO, JOB");
  EXPECT_EQ(Grid(), kDeptByJob);
  EXPECT_EQ(window_->fg()->fixedRows(), 1);
  EXPECT_EQ(window_->fg()->fixedCols(), 1);
  EXPECT_TRUE(window_->statusText().startsWith("3 rows selected in ")) << window_->statusText().toStdString();
  EXPECT_TRUE(window_->statusText().endsWith(" seconds"));
  EXPECT_TRUE(Enabled("first"));
  EXPECT_FALSE(Enabled("next"));
  EXPECT_FALSE(Enabled("stop"));
  EXPECT_EQ(boxes_->count(), 0);

  // two column fields: two header rows, and the data rows are counted alone
  Describe("SELECT DEPTNO, JOB, MGR, SAL FROM EMP WHERE DEPTNO = 10");
  window_->lblBorder_DragDrop(PivotRowFields, 1, 10, 10);
  window_->lblBorder_DragDrop(PivotColumnFields, 2, 10, 10);
  window_->lblBorder_DragDrop(PivotColumnFields, 3, 10000, 10);
  window_->lblBorder_DragDrop(PivotDataField, 4, 10, 10);
  window_->RunPivot("first");
  EXPECT_EQ(Grid(), QStringList({"|CLERK|MANAGER|PRESIDENT", "|7782|7839|", "10|1300|2450|5000"}));
  EXPECT_TRUE(window_->statusText().startsWith("1 rows selected in "));
}

TEST_F(PivotWindowTest, NamesThatNeedQuotesAndEmptySumsStillGiveATable) {
  // a lower-case name, and groups whose commissions are all null
  Describe("SELECT DEPTNO \"dept\", JOB, COMM FROM EMP");
  window_->lblBorder_DragDrop(PivotRowFields, 1, 10, 10);
  window_->lblBorder_DragDrop(PivotColumnFields, 2, 10, 10);
  window_->lblBorder_DragDrop(PivotDataField, 3, 10, 10);
  window_->RunPivot("first");
  EXPECT_EQ(boxes_->count(), 0) << boxes_->last().prompt.toStdString();
  EXPECT_EQ(Grid(), QStringList({"|ANALYST|CLERK|MANAGER|PRESIDENT|SALESMAN", "10|||||", "20|||||",
                                 "30|||||2200"}));
}

TEST_F(PivotWindowTest, AHeaderValueGetsOneColumnWhateverOrderTheServerSends) {
  // the server sends 9 before 10, the text order puts "10" first
  Describe("SELECT R, C, 1 V FROM (SELECT 1 R, 9 C FROM DUAL UNION ALL SELECT 1, 10 FROM DUAL UNION ALL "
           "SELECT 2, 9 FROM DUAL UNION ALL SELECT 2, 10 FROM DUAL)");
  window_->lblBorder_DragDrop(PivotRowFields, 1, 10, 10);
  window_->lblBorder_DragDrop(PivotColumnFields, 2, 10, 10);
  window_->lblBorder_DragDrop(PivotDataField, 3, 10, 10);
  window_->RunPivot("first");
  EXPECT_EQ(Grid(), QStringList({"|10|9", "1|1|1", "2|1|1"}));
}

TEST_F(PivotWindowTest, StopAndNextGoOnAsIfTheRunHadNotStopped) {
  ArrangeDeptByJob();
  // stop before the fourth record: three are placed
  AtPump(4, [this] { window_->Toolbar()->click("stop"); });
  window_->RunPivot("first");
  EXPECT_EQ(Grid(), QStringList({"|CLERK|MANAGER|PRESIDENT", "10|1300|2450|5000"}));
  EXPECT_TRUE(window_->statusText().endsWith(" seconds (more...)")) << window_->statusText().toStdString();
  EXPECT_TRUE(Enabled("first"));
  EXPECT_TRUE(Enabled("next"));
  EXPECT_FALSE(Enabled("stop"));
  const double stopped = window_->PivotSeconds();

  window_->Toolbar()->click("next");
  EXPECT_EQ(Grid(), kDeptByJob);
  EXPECT_TRUE(window_->statusText().endsWith(" seconds"));
  EXPECT_FALSE(window_->statusText().contains("more"));
  EXPECT_FALSE(Enabled("next"));
  EXPECT_GE(window_->PivotSeconds(), stopped);

  // "first" starts over with an emptied grid
  window_->RunPivot("first");
  EXPECT_EQ(Grid(), kDeptByJob);
  EXPECT_EQ(boxes_->count(), 0);
}

TEST_F(PivotWindowTest, RunsWithoutTheirFieldsOrDuringAnotherWorkAreRefused) {
  Describe("SELECT DEPTNO, JOB, SAL FROM EMP");
  window_->lblBorder_DragDrop(PivotRowFields, 1, 10, 10);
  window_->lblBorder_DragDrop(PivotColumnFields, 2, 10, 10);
  window_->RunPivot("first");
  ASSERT_EQ(boxes_->count(), 1);
  EXPECT_EQ(boxes_->last().title, "작업지시");
  EXPECT_TRUE(boxes_->last().prompt.contains("데이터 항목을 지정하세요!"));
  window_->lblBorder_DragDrop(PivotDataField, 3, 10, 10);
  window_->lblBorder_DragDrop(PivotFieldBar, 2, 10, 10);
  window_->RunPivot("first");
  ASSERT_EQ(boxes_->count(), 2);
  EXPECT_TRUE(boxes_->last().prompt.contains("컬럼 항목을 지정하세요!"));
  EXPECT_EQ(window_->fg()->rows(), 0);
  EXPECT_TRUE(Enabled("first"));

  // "next" with nothing open
  window_->RunPivot("next");
  ASSERT_EQ(boxes_->count(), 3);
  EXPECT_EQ(boxes_->last().prompt, "처음부터 조회하세요!");
  EXPECT_EQ(boxes_->last().title, "Tarvik");
  EXPECT_TRUE(Enabled("first"));

  // a new description during the run is refused; the run ends normally
  window_->lblBorder_DragDrop(PivotColumnFields, 2, 10, 10);
  AtPump(2, [this] { Describe("SELECT 1 X FROM DUAL"); });
  window_->RunPivot("first");
  EXPECT_EQ(Grid(), kDeptByJob);
  EXPECT_EQ(window_->Fields().FieldCount(), 3);
  EXPECT_EQ(boxes_->count(), 3);

  // a run the server refuses gives "first" back at once, the fields stay
  core::MainConnection->Execute("CREATE TABLE PIVOT_GONE (A NUMBER, B NUMBER, C NUMBER)");
  Describe("SELECT A, B, C FROM PIVOT_GONE");
  window_->lblBorder_DragDrop(PivotRowFields, 1, 10, 10);
  window_->lblBorder_DragDrop(PivotColumnFields, 2, 10, 10);
  window_->lblBorder_DragDrop(PivotDataField, 3, 10, 10);
  core::MainConnection->Execute("DROP TABLE PIVOT_GONE");
  window_->RunPivot("first");
  ASSERT_EQ(boxes_->count(), 4);
  EXPECT_EQ(boxes_->last().title, "Oracle Error");
  EXPECT_TRUE(Enabled("first"));
  EXPECT_FALSE(Enabled("next"));
  EXPECT_FALSE(Enabled("stop"));
  EXPECT_EQ(window_->Fields().CountIn(PivotDataField), 1);
}

TEST_F(PivotWindowTest, TheWindowDrivesTheMainCommandsAndKeepsItsPanesApart) {
  window_->Form_Activate();
  EXPECT_TRUE(commands_.value("execute"));
  EXPECT_TRUE(commands_.value("11"));
  EXPECT_FALSE(commands_.value("break", true));
  EXPECT_FALSE(commands_.value("12", true));
  for (const char* key : {"break", "commit", "rollback", "trace", "paste", "", "save"}) window_->subToolbar(key);
  EXPECT_EQ(window_->Fields().FieldCount(), 0);
  EXPECT_TRUE(window_->picData()->isHidden());

  // the splitter: the pivot area keeps 1200 twips, the SQL pane 600
  Describe("SELECT DEPTNO, JOB, SAL FROM EMP");
  window_->lblGide_MouseDown(0);
  window_->SplitterDrop(20000);
  EXPECT_NEAR(ui::Twips::toTwips(window_->picData()->height()), 1200, 15);
  window_->txtSQL_DragOver(10);
  EXPECT_NEAR(ui::Twips::toTwips(window_->txtSQL()->height()), 600, 15);

  window_->close();
  for (const char* key : {"execute", "break", "commit", "rollback", "11", "12", "13", "14", "15"})
    EXPECT_FALSE(commands_.value(key, true)) << key;
}

TEST_F(PivotWindowTest, TakesNoFileFromTheOpenRequest) {
  core::OpenFilePath = folder_.filePath("pivot.sql");
  frmPivotWindow opened;
  opened.Form_Activate();
  EXPECT_EQ(core::OpenFilePath, folder_.filePath("pivot.sql"));
  EXPECT_EQ(opened.txtSQL()->text(), "");
  core::OpenFilePath.clear();
}

}  // namespace
}  // namespace tarvik::worksheets

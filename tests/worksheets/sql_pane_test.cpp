// The SQL text pane: its history, the splitter and layout, and script files.

#include <QFile>

#include "platform/ui/common_dialog.h"
#include "platform/ui/twips.h"
#include "worksheet_fixture.h"
#include "worksheets/worksheet_layout.h"

namespace tarvik::worksheets {
namespace {

TEST(WorksheetLayout, EachPaneKeepsAtLeast600Twips) {
  const struct {
    double ratio, available, snapped;
  } cases[] = {
      {0.2, 2000, 0.30005}, {0.9, 2000, 0.70005}, {0.5, 2000, 0.5},
      {0.2, 1000, 0.40005},  // both rules apply: the second wins
      {0.2, 0, 0.2},         // no room at all: left alone
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(SnapSplitRatio(c.ratio, c.available), c.snapped) << c.ratio;
  EXPECT_DOUBLE_EQ(DraggedSplitRatio(0.2, 1090, 400, 2550), 0.3);
  EXPECT_DOUBLE_EQ(DraggedSplitRatio(0.2, 1090, 400, 500), 0.2) << "no room: the ratio stays";
}

class SqlPaneTest : public WorksheetTest {
 protected:
  static QString Entries(frmSQLWindow& window) {
    SqlHistory& h = window.History();
    QStringList out;
    for (int i = 1; i <= h.count(); ++i) out << h.mark(i) + h.entry(i);
    return out.join('|');
  }
};

TEST_F(SqlPaneTest, RunsRecordDistinctTextsAndPreviousAndNextStepThroughThem) {
  auto window = std::make_unique<frmSQLWindow>();
  window->Form_Activate();
  SqlHistory& h = window->History();
  window->subToolbar(QStringLiteral("prevsql"));  // nothing recorded: nothing happens
  EXPECT_EQ(h.count(), 0);

  Execute(*window, QStringLiteral("SELECT 1 FROM DUAL"));
  EXPECT_EQ(h.position(), 1);
  EXPECT_FALSE(On(*window, "prevsql"));
  EXPECT_TRUE(On(*window, "nextsql") && On(*window, "listsql"));
  Execute(*window, QStringLiteral("SELECT 1 FROM DUAL"));
  Execute(*window, QStringLiteral("select 1 from dual"));
  Execute(*window, QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));  // refused: not recorded
  // Only the selection runs; the whole text is recorded.
  window->txtSQL()->setText(QStringLiteral("SELECT 2 FROM DUAL\r\nSELECT 3 FROM DUAL"));
  window->txtSQL()->setSelStart(0);
  window->txtSQL()->setSelLength(18);
  window->subToolbar(QStringLiteral("execute"));
  EXPECT_EQ(Entries(*window), "SELECT 1 FROM DUAL|select 1 from dual|SELECT 2 FROM DUAL\r\nSELECT 3 FROM DUAL");
  EXPECT_EQ(h.position(), 3);
  EXPECT_TRUE(On(*window, "prevsql"));

  window->subToolbar(QStringLiteral("nextsql"));
  EXPECT_EQ(window->txtSQL()->text(), "") << "past the newest entry the editor is cleared";
  EXPECT_EQ(h.position(), 0);
  EXPECT_FALSE(On(*window, "nextsql"));
  window->subToolbar(QStringLiteral("prevsql"));
  EXPECT_EQ(h.position(), 3) << "an empty editor steps back to the newest entry";
  window->subToolbar(QStringLiteral("prevsql"));
  window->subToolbar(QStringLiteral("prevsql"));
  EXPECT_EQ(window->txtSQL()->text(), "SELECT 1 FROM DUAL");
  EXPECT_FALSE(On(*window, "prevsql"));
  window->subToolbar(QStringLiteral("prevsql"));
  EXPECT_EQ(h.position(), 1) << "nothing before the first entry";
  window->subToolbar(QStringLiteral("nextsql"));
  EXPECT_EQ(window->txtSQL()->text(), "select 1 from dual");
  EXPECT_EQ(boxes_->count(), 1) << "the refused statement's error";
}

TEST_F(SqlPaneTest, TextsStepAwayFromBecomeOnePendingEntry) {
  auto window = std::make_unique<frmSQLWindow>();
  SqlHistory& h = window->History();
  Execute(*window, QStringLiteral("SELECT 1 FROM DUAL"));
  Execute(*window, QStringLiteral("SELECT 2 FROM DUAL"));
  window->subToolbar(QStringLiteral("nextsql"));  // cleared

  window->txtSQL()->setText(QStringLiteral("SELECT 3"));
  window->subToolbar(QStringLiteral("prevsql"));
  EXPECT_EQ(Entries(*window), "SELECT 1 FROM DUAL|SELECT 2 FROM DUAL|*SELECT 3");
  EXPECT_EQ(window->txtSQL()->text(), "SELECT 2 FROM DUAL") << "the entry before the pending one";

  // At the pending entry its text follows the editor before stepping back.
  window->subToolbar(QStringLiteral("nextsql"));
  window->txtSQL()->setText(QStringLiteral("SELECT 33"));
  window->subToolbar(QStringLiteral("prevsql"));
  EXPECT_EQ(Entries(*window), "SELECT 1 FROM DUAL|SELECT 2 FROM DUAL|*SELECT 33");

  // From a cleared editor the pending entry takes the new text and is shown.
  window->subToolbar(QStringLiteral("nextsql"));
  window->subToolbar(QStringLiteral("nextsql"));
  window->txtSQL()->setText(QStringLiteral("SELECT 4 FROM DUAL"));
  window->subToolbar(QStringLiteral("prevsql"));
  EXPECT_EQ(Entries(*window), "SELECT 1 FROM DUAL|SELECT 2 FROM DUAL|*SELECT 4 FROM DUAL");
  EXPECT_EQ(window->txtSQL()->text(), "SELECT 4 FROM DUAL");
  EXPECT_EQ(h.position(), 3);

  // Running it makes it an ordinary entry; a text equal to an entry adds none.
  window->subToolbar(QStringLiteral("execute"));
  EXPECT_EQ(Entries(*window), "SELECT 1 FROM DUAL|SELECT 2 FROM DUAL|SELECT 4 FROM DUAL");
  window->subToolbar(QStringLiteral("nextsql"));
  window->txtSQL()->setText(QStringLiteral("SELECT 2 FROM DUAL"));
  window->subToolbar(QStringLiteral("prevsql"));
  EXPECT_EQ(h.count(), 3);
  EXPECT_EQ(window->txtSQL()->text(), "SELECT 4 FROM DUAL");
  EXPECT_EQ(boxes_->count(), 0);
}

TEST_F(SqlPaneTest, TheListShowsOverThePanesAndEscRestoresThePosition) {
  auto window = Run(QStringLiteral("SELECT 1 FROM DUAL"));
  window->show();
  Execute(*window, QStringLiteral("SELECT 2 FROM DUAL"));
  Execute(*window, QStringLiteral("SELECT 3 FROM DUAL"));
  SqlHistory& h = window->History();
  ui::Toolbar* toolbar = window->Toolbar();

  toolbar->click(QStringLiteral("listsql"));
  EXPECT_TRUE(window->fgSQL()->isVisible());
  EXPECT_FALSE(window->txtSQL()->isVisible() || window->fg()->isVisible());
  EXPECT_EQ(window->fgSQL()->textMatrix(0, 1), "SQL History");
  window->fgSQL()->setRow(1);
  int esc = 27;
  emit window->fgSQL()->KeyPress(&esc);
  EXPECT_EQ(h.position(), 3);
  EXPECT_FALSE(window->fgSQL()->isVisible());
  EXPECT_TRUE(window->txtSQL()->isVisible() && window->fg()->isVisible());
  EXPECT_EQ(toolbar->buttonValue("listsql"), 1) << "Esc leaves the button down";

  toolbar->click(QStringLiteral("listsql"));  // up: nothing to hide
  toolbar->click(QStringLiteral("listsql"));
  window->fgSQL()->setRow(1);
  toolbar->click(QStringLiteral("listsql"));
  EXPECT_EQ(h.position(), 1) << "the row reached stays the position";
  EXPECT_EQ(window->txtSQL()->text(), "SELECT 3 FROM DUAL") << "without loading its text";
  window->subToolbar(QStringLiteral("nextsql"));
  EXPECT_EQ(window->txtSQL()->text(), "SELECT 2 FROM DUAL");
}

TEST_F(SqlPaneTest, TheSplitterMovesTheBoundaryAndEachPaneKeeps600Twips) {
  auto window = Run(QStringLiteral("SELECT * FROM SCOTT.DEPT"));
  window->show();
  window->LayoutWorksheet();
  ui::SplitterBar* line = window->lblLine();
  const int toolbarBottom = ui::Twips::top(window->Toolbar()) + ui::Twips::height(window->Toolbar());
  const int statusTop = ui::Twips::top(window->StatusBar());
  const int room = statusTop - toolbarBottom - 30;

  emit line->DragOver(0, toolbarBottom + 30 + 60 + (statusTop - toolbarBottom - 150) / 2);
  EXPECT_NEAR(window->SplitRatio(), 0.5, 0.01);
  EXPECT_NEAR(ui::Twips::height(window->txtSQL()), room / 2, 30);
  EXPECT_EQ(ui::Twips::top(window->fg()), ui::Twips::top(line) + 60);

  emit line->DragOver(0, toolbarBottom + 40);  // close to the toolbar
  EXPECT_GE(ui::Twips::height(window->txtSQL()), 600 - 15);
  EXPECT_GT(window->SplitRatio(), 0);
  emit line->DragOver(0, statusTop);  // onto the status bar
  EXPECT_LT(window->SplitRatio(), 1);
  EXPECT_GE(ui::Twips::height(window->fg()), 540) << "600 less the splitter line's share";
  const double ratio = window->SplitRatio();
  window->DragPaneSplitter(line, line, 0, 0);  // over itself at 0: nothing
  EXPECT_EQ(window->SplitRatio(), ratio);
}

TEST_F(SqlPaneTest, TheWindowKeepsItsDesignSizeUnlessMaximized) {
  auto window = std::make_unique<frmSQLWindow>();
  window->show();
  EXPECT_EQ(ui::Twips::width(window.get()), 7500);
  window->resize(100, 100);
  EXPECT_EQ(ui::Twips::width(window.get()), 7500);
  EXPECT_EQ(ui::Twips::height(window.get()), 6180);
}

TEST_F(SqlPaneTest, ScriptsOpenAndSaveAsUtf8AndFailuresAreReported) {
  const QString text = QStringLiteral("-- 사원 목록\r\nSELECT ENAME FROM SCOTT.EMP WHERE ENAME = '홍길동'");
  const QString path = folder_.filePath(QStringLiteral("사원.sql"));
  QString answer = path;
  QList<ui::FileDialogCall> asked;
  auto previous = ui::setFileDialogHandler([&](const ui::FileDialogCall& call) {
    asked << call;
    return answer;
  });
  auto window = std::make_unique<frmSQLWindow>();
  window->txtSQL()->setText(text);
  EXPECT_TRUE(On(*window, "save"));
  window->subToolbar(QStringLiteral("save"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text.toUtf8());
  }
  window->txtSQL()->setText(QString());
  EXPECT_FALSE(On(*window, "save"));
  window->subToolbar(QStringLiteral("open"));
  EXPECT_EQ(window->txtSQL()->text(), text);
  EXPECT_TRUE(On(*window, "save"));
  ASSERT_EQ(asked.size(), 2);
  EXPECT_TRUE(asked[0].save);
  EXPECT_FALSE(asked[1].save);
  for (const auto& call : asked) {
    EXPECT_EQ(call.filter, "SQL Script File (*.sql)|*.sql|All Files (*.*)|*.*");
    EXPECT_EQ(call.fileName, "");
  }

  // A file that is not there, and one that cannot be written: the error box;
  // the text stays.
  answer = folder_.filePath(QStringLiteral("missing.sql"));
  window->subToolbar(QStringLiteral("open"));
  answer = folder_.filePath(QStringLiteral("no/such/folder/x.sql"));
  window->subToolbar(QStringLiteral("save"));
  ASSERT_EQ(boxes_->count(), 2);
  EXPECT_EQ(boxes_->calls()[0].title, "작업오류");
  EXPECT_EQ(boxes_->calls()[1].title, "작업오류");
  EXPECT_EQ(window->txtSQL()->text(), text);

  // Cancel changes nothing.
  answer.clear();
  window->subToolbar(QStringLiteral("open"));
  EXPECT_EQ(window->txtSQL()->text(), text);
  EXPECT_EQ(boxes_->count(), 2);
  ui::setFileDialogHandler(previous);
}

}  // namespace
}  // namespace tarvik::worksheets

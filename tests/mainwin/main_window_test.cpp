// Start-up, the browser pane, the right press and shutdown of the main window.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QToolButton>

#include "editors/framework/editor_request.h"
#include "main_window_fixture.h"
#include "platform/ui/twips.h"

using namespace tarvik;
using namespace tarvik::mainwin;

namespace tarvik::test {
namespace {

using BT = BrowserTree;
using ui::Twips::toPixels;

TEST_F(MainWindowTest, NobodyLoggedOnEndsTheLoad) {
  mainwin::frmOracle::logonDialog() = [](QWidget*) {};
  core::CurrentUser.clear();
  window = std::make_unique<frmOracle>();
  EXPECT_FALSE(window->Form_Load());
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(QFile::exists(programFolder.filePath("oracle")));
}

TEST_F(MainWindowTest, LoadSizesTheWindowAndThePane) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  EXPECT_EQ(window->windowTitle(), "Tarvik (SCOTT@ORCL)");
  EXPECT_EQ(window->size(), toPixels(QSize(15360, 11520)));
  EXPECT_EQ(window->BrowserPaneWidth(), 4200);
  EXPECT_EQ(window->picObject()->width(), toPixels(4200));
  EXPECT_EQ(core::FetchPageSize, 100);
  EXPECT_EQ(core::FontGeneration, 1);
  EXPECT_EQ(core::RowStateChanged, QString(QChar(13)));
  EXPECT_EQ(core::RowStateDeleted, QString(QChar(6)));
  EXPECT_FALSE(window->FirstActivation());
  // Larger than the test screen, it is kept where its title and menus show.
  const QRect free = QApplication::primaryScreen()->availableGeometry();
  EXPECT_GE(window->x(), free.left());
  EXPECT_GE(window->y(), free.top());
  // The tree keeps 30 twips left and 90 right of it, 360 below the top.
  EXPECT_EQ(window->tvwObject()->x(), toPixels(30));
  EXPECT_EQ(window->tvwObject()->y(), toPixels(360));
  EXPECT_EQ(window->tvwObject()->width(), toPixels(4200 - 120));
  EXPECT_EQ(window->cmdObjectClose()->text(), QString(QChar(0x00D7)));
}

TEST_F(MainWindowTest, SplitterStopsAtTheMinimumAndFollowsThePointer) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  window->DragBrowserSplitter(window->lblLine(), 100, 0);
  EXPECT_EQ(window->BrowserPaneWidth(), 600);
  window->DragBrowserSplitter(window->lblLine(), 3000, 0);
  EXPECT_EQ(window->BrowserPaneWidth(), 3060);
  // A splitter of another window leaves the pane alone.
  QLabel foreign;
  window->DragBrowserSplitter(&foreign, 5000, 0);
  EXPECT_EQ(window->BrowserPaneWidth(), 3060);
  window->cmdObjectClose_Click();
  EXPECT_TRUE(window->picObject()->isHidden());
  window->ShowBrowserPane();
  EXPECT_EQ(window->BrowserPaneWidth(), 3060);
}

TEST_F(MainWindowTest, ClosingAsksAndNoKeepsEverything) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  boxes.clear();
  auto* child = new QWidget;
  window->mdiArea()->addSubWindow(child)->show();
  boxes.answer(ui::vbNo);
  EXPECT_FALSE(window->close());
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, "Exit Tarvik, are you sure?      ");
  EXPECT_EQ(boxes.last().title, "Tarvik");
  EXPECT_EQ(boxes.last().icon(), ui::vbQuestion);
  EXPECT_EQ(boxes.last().buttons(), ui::vbYesNo);
  EXPECT_EQ(window->mdiArea()->subWindowList().size(), 1);
  EXPECT_TRUE(core::MainConnection != nullptr);

  boxes.answer(ui::vbYes);
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(window->mdiArea()->subWindowList().isEmpty());
  EXPECT_TRUE(core::MainConnection == nullptr);
}

}  // namespace
// A child that, like the editors, grows back to its least size and lays
// its controls out in its resize event.
class SelfLaidOut : public QWidget {
 public:
  explicit SelfLaidOut(QSize least) : least_(least), bar(new QLabel(this)) { resize(least); }
  void resizeEvent(QResizeEvent*) override {
    if (width() < least_.width() || height() < least_.height()) {
      resize(least_.expandedTo(size()));
      return;
    }
    bar->setGeometry(0, 0, width(), 10);
  }
  QSize least_;
  QLabel* bar;
};

// A child opens at the size its load gave it, laid out, inside the
// workspace, and a child that closes itself takes its frame along.
TEST_F(MainWindowTest, ChildWindowsOpenAtTheirSizeAndCloseWithTheirFrame) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  QMdiArea* area = window->mdiArea();
  for (const QSize twips : {QSize(7500, 6180), QSize(9000, 6180)}) {
    auto* child = new SelfLaidOut(toPixels(twips));
    editors::ShowEditorWindow(child);
    QApplication::processEvents();
    auto* frame = qobject_cast<QMdiSubWindow*>(child->parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(child->size(), toPixels(twips));
    EXPECT_EQ(child->bar->width(), child->width());
    EXPECT_EQ(frame->size(), toPixels(twips).grownBy(frame->contentsMargins()));
    EXPECT_TRUE(QRect(QPoint(), area->viewport()->size()).contains(frame->geometry()) ||
                frame->pos() == QPoint(0, 0))
        << "frame at " << frame->x() << "," << frame->y();
    QPointer<QMdiSubWindow> watched(frame);
    child->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
  }
  EXPECT_TRUE(area->subWindowList().isEmpty());
}

}  // namespace tarvik::test

// Start-up, the browser pane, the right press and shutdown of the main window.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QToolButton>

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
}  // namespace tarvik::test

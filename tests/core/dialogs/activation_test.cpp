#include <gtest/gtest.h>

#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringList>

#include "core/activation.h"
#include "core/globals.h"

namespace tarvik::core {
namespace {

// Records the steps a window's activation ran, in order.
WindowActivation* Watch(QWidget* window, QStringList& log, bool firstAtShow = false) {
  WindowActivation::Steps steps;
  steps.each = [&log] { log << "each"; };
  steps.fonts = [&log] { log << "fonts"; };
  steps.first = [&log] { log << "first"; };
  return new WindowActivation(window, std::move(steps), firstAtShow);
}

TEST(WindowActivationTest, FontsRunOnlyAfterTheGenerationMovedAndFirstOnlyOnce) {
  FontGeneration = 1;
  QWidget window;
  QStringList log;
  WindowActivation* activation = Watch(&window, log);
  EXPECT_TRUE(activation->FirstActivation());
  activation->Activate();
  activation->Activate();
  FontGeneration = 2;
  activation->Activate();
  EXPECT_EQ(log, QStringList({"each", "fonts", "first", "each", "each", "fonts"}));
  EXPECT_FALSE(activation->FirstActivation());
  EXPECT_EQ(activation->AppliedFontGeneration(), 2);
}

TEST(WindowActivationTest, AnMdiChildRunsThroughEachFrameItIsGiven) {
  FontGeneration = 1;
  QMdiArea area;
  area.resize(800, 600);
  area.show();
  auto* window = new QWidget;
  QStringList log;
  Watch(window, log);
  QMdiSubWindow* frame = area.addSubWindow(window);
  frame->show();
  area.setActiveSubWindow(frame);
  EXPECT_EQ(log, QStringList({"each", "fonts", "first"}));

  // Moved into a new frame, the window follows that frame's activation.
  QMdiSubWindow* other = area.addSubWindow(new QWidget);
  other->show();
  area.setActiveSubWindow(other);
  frame->setWidget(nullptr);
  delete frame;
  QMdiSubWindow* again = area.addSubWindow(window);
  again->show();
  area.setActiveSubWindow(other);
  log.clear();
  area.setActiveSubWindow(again);
  EXPECT_EQ(log, QStringList({"each"}));
}

TEST(WindowActivationTest, ADialogWatchedAtShowHasItsFirstActivationWhenShown) {
  FontGeneration = 1;
  QDialog atShow;
  QDialog plain;
  QStringList shownLog;
  QStringList plainLog;
  Watch(&atShow, shownLog, true);
  Watch(&plain, plainLog);
  atShow.show();
  plain.show();
  EXPECT_EQ(shownLog, QStringList({"each", "fonts", "first"}));
  atShow.hide();
  atShow.show();  // a later show is no activation
  EXPECT_EQ(shownLog.size(), 3);
}

}  // namespace
}  // namespace tarvik::core

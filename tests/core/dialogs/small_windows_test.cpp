#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>

#include "core/frmabout.h"
#include "core/globals.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/twips.h"

namespace tarvik::core {
namespace {

void clickAt(QWidget* target, QPoint pos) {
  const QPointF local(pos);
  const QPointF global(target->mapToGlobal(pos));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  QCoreApplication::sendEvent(target, &release);
}

TEST(AboutBox, ClosesOnTheBackgroundAndOnAnyKeyButNotOnALine) {
  {
    frmAbout box;
    box.show();
    EXPECT_EQ(box.lblTitle[0]->text(), "Tarvik (Oracle Wayholm)");
    EXPECT_EQ(box.lblTitle[1]->text(), "Version 0.9 Alpha");
    EXPECT_FALSE(box.lblTitle[2]->isVisible());
    EXPECT_FALSE(box.lblTitle[3]->isVisible());
    EXPECT_TRUE(box.Label1->isVisible());
    // A click on a line reaches the window through the label and is ignored.
    clickAt(box.lblTitle[0], QPoint(2, 2));
    EXPECT_TRUE(box.isVisible());
    clickAt(&box, QPoint(box.width() / 2, box.height() / 2));
    EXPECT_FALSE(box.isVisible());
  }
  {
    frmAbout box;
    box.show();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&box, &key);
    EXPECT_FALSE(box.isVisible());
  }
}

TEST(DataWindow, KeepsItsLeastSizeAndFillsItWithItsControls) {
  QMdiArea area;
  area.resize(1200, 900);
  area.show();
  auto* data = new frmDataWindow;
  EXPECT_EQ(data->windowTitle(), "DataWindow");
  EXPECT_FALSE(data->fgData->isVisibleTo(data));
  EXPECT_FALSE(data->txtData->isVisibleTo(data));
  QMdiSubWindow* frame = area.addSubWindow(data);
  frame->show();
  frame->resize(200, 150);
  EXPECT_GE(ui::Twips::width(data), 7500 - 15);
  EXPECT_GE(ui::Twips::height(data), 6180 - 15);
  data->txtData->show();
  frame->showMaximized();
  EXPECT_EQ(data->txtData->geometry(), data->rect());
  EXPECT_EQ(data->fgData->geometry(), data->rect());
}

TEST(DataWindow, NextActivationAppliesChangedGridAndEditorFonts) {
  FontGeneration = 5;
  GridFont = FontSetting{"Grid", "DejaVu Serif", 13, true, false, false, false};
  EditorFont = FontSetting{"Editor", "DejaVu Sans Mono", 15, false, false, false, false};
  QMdiArea area;
  area.resize(1200, 900);
  area.show();
  auto* data = new frmDataWindow;
  QMdiSubWindow* frame = area.addSubWindow(data);
  auto* other = area.addSubWindow(new QWidget);
  frame->show();
  other->show();
  area.setActiveSubWindow(frame);
  EXPECT_EQ(data->AppliedFontGeneration(), 5);
  EXPECT_EQ(data->fgData->font().pointSize(), 13);
  area.setActiveSubWindow(other);
  GridFont.FontSize = 16;
  FontGeneration = 6;
  EXPECT_EQ(data->fgData->font().pointSize(), 13);
  area.setActiveSubWindow(frame);
  EXPECT_EQ(data->fgData->font().pointSize(), 16);
  EXPECT_EQ(data->txtData->font().pointSize(), 15);
}

TEST(DataWindow, IsOneInstanceUntilItCloses) {
  frmDataWindow* first = DataWindow();
  EXPECT_EQ(DataWindow(), first);
  first->show();
  first->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_NE(DataWindow(), nullptr);
  DataWindow()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace tarvik::core

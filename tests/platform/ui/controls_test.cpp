#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

#include "platform/ui/flexgrid.h"
#include "platform/ui/platform_error.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"

namespace tarvik::ui {
namespace {

TEST(RichTextBox, TextUsesCrLfAndCodeSetTextRaisesChange) {
  RichTextBox box;
  int changes = 0;
  QObject::connect(&box, &RichTextBox::Change, [&] { ++changes; });
  box.setText("select 1\r\nfrom dual;\r\n");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(box.text(), "select 1\r\nfrom dual;\r\n");
  EXPECT_EQ(box.toPlainText(), "select 1\nfrom dual;\n");
  box.appendText("-- end");
  EXPECT_TRUE(box.text().endsWith(";\r\n-- end"));
  box.setSelStart(7);
  box.setSelLength(8);
  EXPECT_EQ(box.selText(), "1\r\nfrom d");
  EXPECT_EQ(box.selLength(), 8);
  box.setSelText("2");
  EXPECT_TRUE(box.text().startsWith("select 2ual;"));
}

TEST(RichTextBox, FilesRoundTripAndAFailureIsReported) {
  QTemporaryDir dir;
  RichTextBox box;
  box.setText("한글 script\r\nline 2");
  const QString path = dir.filePath("a.sql");
  box.saveFile(path);
  RichTextBox other;
  other.loadFile(path);
  EXPECT_EQ(other.text(), "한글 script\r\nline 2");
  EXPECT_THROW(other.loadFile(dir.filePath("missing.sql")), PlatformError);
  EXPECT_EQ(other.text(), "한글 script\r\nline 2");
}

TEST(RichTextBox, KeyDownReportsF5AndCanSwallowAKey) {
  RichTextBox box;
  std::vector<int> codes;
  QObject::connect(&box, &RichTextBox::KeyDown, [&](int* code, int) {
    codes.push_back(*code);
    if (*code == 'X') *code = 0;
  });
  QTest::keyClick(&box, Qt::Key_F5);
  QTest::keyClick(&box, Qt::Key_X);
  QTest::keyClick(&box, Qt::Key_Y);
  EXPECT_EQ(codes, (std::vector<int>{116, 'X', 'Y'}));
  EXPECT_EQ(box.text(), "y");
  box.setLocked(true);
  EXPECT_TRUE(box.isReadOnly());
}

TEST(Toolbar, ButtonsByKeyWithCheckValueMenusAndQuietCodeSets) {
  Toolbar bar;
  std::vector<std::string> events;
  QObject::connect(&bar, &Toolbar::ButtonClick, [&](const QString& key) {
    events.push_back(key.toStdString() + "=" + std::to_string(bar.buttonValue(key)));
  });
  QObject::connect(&bar, &Toolbar::ButtonMenuClick, [&](const QString& b, const QString& m) {
    events.push_back(b.toStdString() + "/" + m.toStdString());
  });
  bar.addButton("execute", "execute", tbrDefault, "Execute");
  bar.addButton("trace", "traceon", tbrCheck);
  bar.addSeparatorButton("addseparator");
  bar.addButton("logon", "logon", tbrDropdown);
  bar.addButtonMenu("logon", "L1", "scott@orcl", "1");
  EXPECT_THROW(bar.addButton("execute", "execute"), PlatformError);
  EXPECT_THROW(bar.addButton("x", "no_picture"), PlatformError);
  EXPECT_THROW(bar.setButtonEnabled("missing", false), PlatformError);
  bar.click("trace");
  bar.setButtonValue("trace", 0);  // raises nothing
  bar.click("execute");
  bar.setButtonEnabled("execute", false);
  bar.click("execute");
  bar.action("logon")->menu()->actions().first()->trigger();
  EXPECT_EQ(events, (std::vector<std::string>{"trace=1", "execute=0", "logon/L1"}));
  EXPECT_EQ(bar.buttonMenuTag("logon", "L1"), "1");
  bar.setButtonImage("trace", "traceoff");
  EXPECT_EQ(bar.buttonImage("trace"), "traceoff");
}

TEST(TabStrip, SelectionRaisesBeforeClickWhichMayCancelThenClick) {
  TabStrip tabs;
  tabs.addTab("general", "General ");
  tabs.addTab("priv", "Privileges");
  tabs.addTab("dep", "Dependencies", 2);
  EXPECT_EQ(tabs.keyAt(2), "dep");
  EXPECT_EQ(tabs.caption(1), "General ");
  EXPECT_EQ(tabs.selectedIndex(), 1);
  std::vector<std::string> events;
  bool cancel = false;
  QObject::connect(&tabs, &TabStrip::BeforeClick, [&](bool* c) {
    events.push_back("Before " + std::to_string(tabs.selectedIndex()));
    *c = cancel;
  });
  QObject::connect(&tabs, &TabStrip::Click, [&] { events.push_back("Click " + std::to_string(tabs.selectedIndex())); });
  EXPECT_TRUE(tabs.select("priv"));
  cancel = true;
  EXPECT_FALSE(tabs.select(1));
  EXPECT_EQ(tabs.selectedKey(), "priv");
  EXPECT_TRUE(tabs.select(3));  // the shown tab: nothing happens
  EXPECT_EQ(events, (std::vector<std::string>{"Before 1", "Click 3", "Before 3"}));
  tabs.removeTab("dep");
  EXPECT_THROW(tabs.indexOf("dep"), PlatformError);
}

TEST(StatusBar, PanelsByKeyAndDoubleClick) {
  StatusBar bar;
  bar.addPanel("msg", "", -1, true);
  bar.addPanel("time", "0.1 sec", 1200);
  bar.setPanelText("msg", "ORA-00942: table or view does not exist");
  EXPECT_EQ(bar.panelText("msg"), "ORA-00942: table or view does not exist");
  QString clicked;
  QObject::connect(&bar, &StatusBar::PanelDblClick, [&](const QString& k) { clicked = k; });
  bar.show();
  QTest::mouseDClick(bar.panel("msg"), Qt::LeftButton);
  EXPECT_EQ(clicked, "msg");
  EXPECT_THROW(bar.panelText("none"), PlatformError);
}

// A child window laid out from twips keeps its design sizes, at 96 DPI and
// scaled on a denser screen.
class TwipsLayout : public ::testing::TestWithParam<double> {
 protected:
  void TearDown() override { Twips::setDpiOverride(0); }
};

TEST_P(TwipsLayout, WindowLaysOutAtTheTwipSizesGiven) {
  const double dpi = GetParam();
  Twips::setDpiOverride(dpi);
  QWidget form;
  Twips::resize(&form, 7500, 6180);
  auto* bar = new Toolbar(&form);
  bar->addButton("refresh", "refresh");
  Twips::setGeometry(bar, 0, 0, 7500, 420);
  auto* grid = new FlexGrid(&form);
  grid->setCols(3);
  grid->setColWidth(1, 1800);
  grid->setColWidth(2, 990);
  Twips::setGeometry(grid, 60, 480, 7380, 5640);
  form.show();
  QApplication::processEvents();
  const double px = dpi / 1440.0;
  EXPECT_EQ(form.width(), qRound(7500 * px));
  EXPECT_EQ(form.height(), qRound(6180 * px));
  EXPECT_EQ(grid->geometry(), QRect(qRound(60 * px), qRound(480 * px), qRound(7380 * px), qRound(5640 * px)));
  EXPECT_EQ(grid->columnWidth(1), qRound(1800 * px));
  EXPECT_EQ(grid->columnWidth(2), qRound(990 * px));
  EXPECT_EQ(grid->colWidth(1), 1800);
  EXPECT_EQ(Twips::width(&form), 7500);
  EXPECT_EQ(Twips::top(grid), 480);
  EXPECT_EQ(Twips::height(bar), 420);
}

INSTANTIATE_TEST_SUITE_P(Dpi, TwipsLayout, ::testing::Values(96.0, 144.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return std::to_string(static_cast<int>(info.param));
                         });

TEST(Twips, FifteenToAPixelAtNinetySixDpi) {
  Twips::setDpiOverride(96);
  EXPECT_EQ(Twips::toPixels(15), 1);
  EXPECT_EQ(Twips::toPixels(1440), 96);
  EXPECT_EQ(Twips::toTwips(96), 1440);
  Twips::setDpiOverride(0);
}

}  // namespace
}  // namespace tarvik::ui

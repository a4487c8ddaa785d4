// The monitors' pane layout: sizes and clamped ratios for given window
// sizes, without a window.

#include <gtest/gtest.h>

#include "monitors/session_panes.h"

namespace tarvik::monitors {
namespace {

PaneFrame frame(bool sqlDown, bool bindRows) {
  PaneFrame f;
  f.width = 7380;
  f.height = 5775;
  f.toolbarTop = 30 + 390;
  f.toolbarHeight = 390;
  f.sqlDown = sqlDown;
  f.bindRows = bindRows;
  f.filterBoxes = true;
  return f;
}

TEST(SessionPaneLayout, DesignSizeSplitsTheBandsEvenly) {
  SplitRatios r;
  PanePlaces p = LayoutSessionPanes(frame(false, false), r);
  EXPECT_DOUBLE_EQ(p.fgSession.top, 450);
  EXPECT_DOUBLE_EQ(p.fgSession.height, 2602.5);
  EXPECT_DOUBLE_EQ(p.lblLine.top, 3082.5);
  EXPECT_DOUBLE_EQ(p.fgCursor.top, 3172.5);
  EXPECT_DOUBLE_EQ(p.fgCursor.height, 2602.5);
  EXPECT_DOUBLE_EQ(p.fgCursor.width, 7380);
  EXPECT_FALSE(p.txtSQL.visible);
  EXPECT_FALSE(p.lblLineW.visible);
  EXPECT_DOUBLE_EQ(p.cboItem.left, 4200);
  EXPECT_DOUBLE_EQ(p.cboData.left, 5760);
  EXPECT_DOUBLE_EQ(p.cboData.width, 7380 - 5760);

  p = LayoutSessionPanes(frame(true, false), r);
  EXPECT_DOUBLE_EQ(p.fgCursor.width, 3630);
  EXPECT_DOUBLE_EQ(p.lblLineW.left, 3660);
  EXPECT_DOUBLE_EQ(p.txtSQL.left, 3750);
  EXPECT_DOUBLE_EQ(p.txtSQL.width, 3630);
  EXPECT_DOUBLE_EQ(p.txtSQL.height, p.fgCursor.height);
  EXPECT_FALSE(p.fgBindCapture.visible);
  EXPECT_FALSE(p.lblLineH2.visible);

  p = LayoutSessionPanes(frame(true, true), r);
  EXPECT_DOUBLE_EQ(p.txtSQL.height, 2602.5 * 0.5 - 60);
  EXPECT_DOUBLE_EQ(p.fgBindCapture.top, p.txtSQL.top + p.txtSQL.height + 120);
  EXPECT_DOUBLE_EQ(p.fgBindCapture.height, 5775 - p.txtSQL.top - p.txtSQL.height - 120);
  EXPECT_DOUBLE_EQ(p.lblLineH2.top, p.fgBindCapture.top - 90);
  EXPECT_DOUBLE_EQ(p.lblLineH2.width, 7380 - 3750);
  EXPECT_TRUE(p.lblLineH2.visible);
}

TEST(SessionPaneLayout, RatiosThatStarveASideAreClampedToItsMinimum) {
  const double avail = 5775 - 450 - 120;
  struct Case {
    SplitRatios given;
    SplitRatios expected;
  } cases[] = {
      // list dragged over the toolbar, then to the bottom
      {{0.01, 0.5, 0.5}, {RoundRatio(600 / avail + 0.00005), 0.5, 0.5}},
      {{0.99, 0.5, 0.5}, {RoundRatio(1 - 600 / avail + 0.00005), 0.5, 0.5}},
      // cursor grid dragged to either edge
      {{0.5, 0.0, 0.5}, {0.5, RoundRatio(360 / 7380.0 + 0.00005), 0.5}},
      {{0.5, 1.0, 0.5}, {0.5, 1 - RoundRatio(360 / 7380.0 + 0.00005), 0.5}},
  };
  for (const Case& c : cases) {
    SplitRatios r = c.given;
    LayoutSessionPanes(frame(true, true), r);
    EXPECT_DOUBLE_EQ(r.session, c.expected.session);
    EXPECT_DOUBLE_EQ(r.cursor, c.expected.cursor);
  }
  // the text split keeps 300 twips on each side of the lower band
  SplitRatios r{0.5, 0.5, 0.001};
  PanePlaces p = LayoutSessionPanes(frame(true, true), r);
  const double band = 5775 - (p.fgSession.top + p.fgSession.height + 30) - 120;
  EXPECT_DOUBLE_EQ(r.text, RoundRatio(300 / band + 0.00005));
  EXPECT_GE(band * r.text, 300);
}

}  // namespace
}  // namespace tarvik::monitors

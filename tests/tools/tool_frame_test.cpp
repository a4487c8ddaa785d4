// The frame the tool windows share: the pane bounds, the splitter, the
// size rule, opening once, the refresh on the first activation only, and
// the fonts by generation.

#include <gtest/gtest.h>

#include "core/fonts.h"
#include "platform/ui/controls.h"
#include "platform/ui/twips.h"
#include "tools/frm_find_object.h"
#include "tools/frm_invalid_object.h"
#include "tools/tool_window_frame.h"
#include "tools_fixture.h"

namespace tarvik::test {
namespace {

TEST(PaneSplitRatio, EachPaneKeepsSixHundredTwips) {
  const struct {
    int height;
    double ratio;
    double bounded;
  } cases[] = {
      {6000, 0.85, 0.85},      // both panes fit
      {6000, 0.0, 0.11229},    // dragged to the top: 660 / 5880, rounded up at the fifth decimal
      {6000, 1.0, 0.88781},    // dragged to the bottom
      {1200, 0.85, 0.38894},   // too small for both: the lower pane keeps its 600
      {1200, 0.0, 0.38894},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    EXPECT_NEAR(tools::BoundPaneSplitRatio(c.height, c.ratio), c.bounded, 1e-9);
  }
}

class ToolFrameTest : public ToolsTest {};

TEST_F(ToolFrameTest, SplitterFollowsTheDragWithinTheBounds) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  auto* w = OpenTool<tools::frmInvalidObject>(12);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Invalid Objects");
  EXPECT_DOUBLE_EQ(w->PaneSplitRatio, 0.85);
  const int H = ui::Twips::height(w->fraBorder1);

  // The splitter lands 30 twips above the pointer: its top is the pane's bottom + 30.
  w->DragToolSplitter(w->lblLineY, w->fraBorder1, 0, 2000);
  EXPECT_NEAR(w->PaneSplitRatio, 1940.0 / (H - 120), 1e-9);
  EXPECT_NEAR(ui::Twips::top(w->lblLineY), 1970, 15);
  // Over a pane the position counts from the frame's top.
  const int paneTop = ui::Twips::top(w->fgError);
  w->DragToolSplitter(w->lblLineY, w->fgError, 0, 0);
  EXPECT_NEAR(ui::Twips::top(w->lblLineY), paneTop - 30, 15);

  // To the very top and the very bottom: 600 twips stay.
  w->DragToolSplitter(w->lblLineY, w->fraBorder1, 0, 0);
  EXPECT_NEAR(ui::Twips::height(w->lvwObject), 600, 15);
  w->DragToolSplitter(w->lblLineY, w->fraBorder1, 0, H);
  EXPECT_NEAR(ui::Twips::height(w->fgError), 600, 15);

  // A drag over the toolbar, or of anything but the splitter, changes nothing.
  const double before = w->PaneSplitRatio;
  w->DragToolSplitter(w->lblLineY, w->Toolbar, 0, 100);
  w->DragToolSplitter(w->fgError, w->fraBorder1, 0, 100);
  EXPECT_DOUBLE_EQ(w->PaneSplitRatio, before);
}

TEST_F(ToolFrameTest, OpensOnceAtItsSizeAndRefreshesOnlyOnTheFirstActivation) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  auto* w = OpenTool<tools::frmFindObject>(11);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(ui::Twips::width(w), 7500);
  EXPECT_EQ(ui::Twips::height(w), 6180);
  EXPECT_FALSE(w->FirstActivation());
  // The first search had an empty pattern: nothing listed.
  EXPECT_EQ(w->lvwObject->count(), 0);
  EXPECT_FALSE(w->Toolbar->buttonEnabled("apply"));

  w->txtObjectName->setText("DEPT");
  w->cmdPath->click();
  const QStringList found = Items(w->lvwObject);
  ASSERT_FALSE(found.isEmpty());
  w->txtObjectName->setText("EMP");
  EXPECT_EQ(OpenTool<tools::frmFindObject>(11), w);
  EXPECT_EQ(Items(w->lvwObject), found);

  // Shrunk in its normal state, it snaps back.
  auto* frame = w->parentWidget();
  frame->resize(100, 100);
  EXPECT_EQ(ui::Twips::width(w), 7500);
  EXPECT_EQ(ui::Twips::height(w), 6180);

  // Closed, it starts afresh.
  CloseTool(w);
  auto* again = OpenTool<tools::frmFindObject>(11);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->txtObjectName->text(), "");
  EXPECT_EQ(again->lvwObject->count(), 0);
}

TEST_F(ToolFrameTest, FontsFollowTheSettingsGeneration) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  core::GridFont.FontName = "DejaVu Sans";
  core::GridFont.FontSize = 9;
  core::ObjectFont.FontName = "DejaVu Sans";
  core::ObjectFont.FontSize = 9;
  auto* w = OpenTool<tools::frmInvalidObject>(12);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->AppliedFontGeneration(), core::FontGeneration);
  EXPECT_EQ(w->fgError->font().pointSize(), 9);

  // Changed without a new generation: nothing is applied.
  core::GridFont.FontSize = 14;
  w->Form_Activate();
  EXPECT_EQ(w->fgError->font().pointSize(), 9);
  // The settings dialog's OK moves the generation: the next activation applies.
  ++core::FontGeneration;
  w->Form_Activate();
  EXPECT_EQ(w->fgError->font().pointSize(), 14);
  EXPECT_EQ(w->lvwObject->font().pointSize(), 9);
  EXPECT_EQ(w->AppliedFontGeneration(), core::FontGeneration);
}

}  // namespace
}  // namespace tarvik::test

// The References page's two lists and their splitter, placed for a ratio
// and dragged, on a page of the design size.
#include <gtest/gtest.h>

#include <QLabel>

#include "editors/framework/dependency_panes.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"

using namespace tarvik;
using namespace tarvik::editors;
namespace Twips = tarvik::ui::Twips;

namespace {

class ReferencesPage : public ::testing::Test {
 protected:
  void SetUp() override {
    Twips::setDpiOverride(96);
    Twips::setGeometry(&form, 0, 0, 9000, 6000);
    Twips::setGeometry(&toolbar, 0, 0, 9000, 400);
    Twips::setGeometry(&page, 120, 600, 7050, 4620);
    for (QWidget* caption : {&lblRef, &lblRefBy}) Twips::setGeometry(caption, 0, 0, 1500, 240);
    panes = {&page, &lblRef, &lvwRef, &lblLineX, &lvwRefBy, &lblRefBy};
    form.show();
  }
  void TearDown() override { Twips::setDpiOverride(0); }

  // left, top, width, height in twips.
  static std::vector<int> Box(const QWidget* w) {
    return {Twips::left(w), Twips::top(w), Twips::width(w), Twips::height(w)};
  }

  QWidget form;
  QWidget toolbar{&form};
  QWidget page{&form};
  QLabel lblRef{"References", &page};
  ui::ListView lvwRef{&page};
  QLabel lblLineX{&page};
  ui::ListView lvwRefBy{&page};
  QLabel lblRefBy{"Referenced by", &page};
  DependencyPanes panes;
  ui::MsgBoxRecorder boxes;
};

TEST_F(ReferencesPage, HalfAndHalf) {
  double ratio = 0.5;
  LayoutDependencyPanes(panes, ratio);
  EXPECT_EQ(ratio, 0.5);
  EXPECT_EQ(Box(&lvwRef), std::vector<int>({60, 300, 3420, 4260}));
  EXPECT_EQ(Box(&lblRef), std::vector<int>({60, 60, 3420, 240}));
  EXPECT_EQ(Box(&lblLineX), std::vector<int>({3480, 300, 60, 4260}));
  EXPECT_EQ(Box(&lvwRefBy), std::vector<int>({3540, 300, 3450, 4260}));
  EXPECT_EQ(Box(&lblRefBy), std::vector<int>({3540, 60, 1500, 240}));
  for (QWidget* w : {(QWidget*)&lvwRef, (QWidget*)&lblRef, (QWidget*)&lvwRefBy, (QWidget*)&lblRefBy})
    EXPECT_FALSE(w->isHidden());
}

TEST_F(ReferencesPage, DragsSetTheRatioAndSnapAtTheEdges) {
  double ratio = 0.5;
  LayoutDependencyPanes(panes, ratio);
  DragDependencySplitter(panes, ratio, &lblLineX, &page, 1030, 0);
  EXPECT_DOUBLE_EQ(ratio, 1000.0 / 6930);
  EXPECT_EQ(Twips::left(&lvwRef), 60);

  // Near the left edge: only Referenced by, the splitter at the edge.
  DragDependencySplitter(panes, ratio, &lblLineX, &page, 100, 0);
  EXPECT_EQ(ratio, 0);
  EXPECT_TRUE(lvwRef.isHidden());
  EXPECT_TRUE(lblRef.isHidden());
  EXPECT_EQ(Box(&lblLineX), std::vector<int>({0, 300, 60, 4260}));
  EXPECT_EQ(Box(&lvwRefBy), std::vector<int>({60, 300, 6930, 4260}));

  // Dragged back from there, over the splitter itself: both lists again.
  DragDependencySplitter(panes, ratio, &lblLineX, &lblLineX, 3510, 0);
  EXPECT_DOUBLE_EQ(ratio, 3480.0 / 6930);
  EXPECT_FALSE(lvwRef.isHidden());
  EXPECT_FALSE(lblRef.isHidden());

  // Over a list on the page: its left plus x.
  DragDependencySplitter(panes, ratio, &lblLineX, &lvwRef, 1000, 0);
  EXPECT_DOUBLE_EQ(ratio, 1030.0 / 6930);

  // Near the right edge: only References.
  DragDependencySplitter(panes, ratio, &lblLineX, &page, 6900, 0);
  EXPECT_EQ(ratio, 1);
  EXPECT_TRUE(lvwRefBy.isHidden());
  EXPECT_TRUE(lblRefBy.isHidden());
  EXPECT_EQ(Box(&lvwRef), std::vector<int>({60, 300, 6930, 4260}));
  EXPECT_EQ(Twips::left(&lblLineX), 6990);

  // The form and the controls on it leave everything alone.
  DragDependencySplitter(panes, ratio, &lblLineX, &form, 2000, 0);
  DragDependencySplitter(panes, ratio, &lblLineX, &toolbar, 2000, 0);
  EXPECT_EQ(ratio, 1);
  EXPECT_EQ(Twips::left(&lblLineX), 6990);
}

TEST_F(ReferencesPage, EdgeRatiosAndSmallPages) {
  double ratio = 0;
  LayoutDependencyPanes(panes, ratio);
  EXPECT_TRUE(lvwRef.isHidden());
  EXPECT_EQ(Twips::left(&lblLineX), 0);
  ratio = 1;
  LayoutDependencyPanes(panes, ratio);
  EXPECT_TRUE(lvwRefBy.isHidden());

  // 240 twips or narrower: both tests hold, the ratio ends as 1.
  Twips::resize(&page, 240, 4620);
  ratio = 0.5;
  LayoutDependencyPanes(panes, ratio);
  EXPECT_EQ(ratio, 1);

  // A page of exactly 120 twips and one lower than the lists need: no
  // division by zero, no negative sizes, no error box.
  Twips::resize(&page, 120, 200);
  DragDependencySplitter(panes, ratio, &lblLineX, &page, 60, 0);
  EXPECT_EQ(ratio, 1);
  EXPECT_EQ(Twips::height(&lvwRef), 0);
  EXPECT_EQ(Twips::width(&lvwRef), 0);
  EXPECT_EQ(boxes.count(), 0);
}

}  // namespace

// The Refresh items of the user and type-folder popups: a level that
// gained objects, or invalid ones, shows them after its Refresh.
#include "core/frmproperty.h"
#include "main_window_fixture.h"
#include "stand_in_windows.h"

using namespace tarvik;
using namespace tarvik::mainwin;

namespace tarvik::test {
namespace {

using BT = BrowserTree;

TEST_F(MainWindowTest, UserRefreshAddsThePlaceholderAndTheErrorIcon) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  Expand(Find(KeyClass::Root, Root()));
  Node* zed = Find(KeyClass::UserLevel, Root() + "\\ZED");
  ASSERT_NE(zed, nullptr);
  ASSERT_EQ(zed->childCount(), 0);  // owned nothing at load
  EXPECT_EQ(BT::Image(zed), "user");

  core::MainConnection->Execute("CREATE FORCE VIEW ZED.LOST_V AS SELECT ID FROM ZED.NOWHERE");
  Choose(zed, "Refresh");
  zed = Find(KeyClass::UserLevel, Root() + "\\ZED");
  ASSERT_NE(zed, nullptr);
  EXPECT_EQ(BT::Image(zed), "user_error");
  ASSERT_EQ(zed->childCount(), 1);
  EXPECT_EQ(BT::Tag(zed->child(0)), "X");
  EXPECT_EQ(zed->child(0)->text(0), "Object Type");
  EXPECT_FALSE(zed->isExpanded());
  Expand(zed);
  Node* views = Child(zed, "View");
  ASSERT_NE(views, nullptr);
  EXPECT_EQ(BT::Image(views), "object_type_error");

  // Once the view is fixed, Refresh of the loaded user reads it back valid.
  core::MainConnection->Execute("ALTER USER ZED QUOTA 1M ON USERS");
  core::MainConnection->Execute("CREATE TABLE ZED.NOWHERE (ID NUMBER)");
  core::MainConnection->Execute("ALTER VIEW ZED.LOST_V COMPILE");
  Choose(zed, "Refresh");
  zed = Find(KeyClass::UserLevel, Root() + "\\ZED");
  EXPECT_EQ(BT::Image(zed), "user");
  EXPECT_TRUE(zed->isExpanded());
  EXPECT_EQ(ChildTexts(zed), QStringList({"Table", "View"}));
}

TEST_F(MainWindowTest, FolderRefreshReadsTheObjectsAndTheFolderIconAgain) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Node* scott = ExpandUser("SCOTT");
  Node* views = Expand(Child(scott, "View"));
  ASSERT_NE(views, nullptr);
  EXPECT_EQ(BT::Image(views), "object_type");

  core::MainConnection->Execute("CREATE FORCE VIEW LOST_V AS SELECT ID FROM NOWHERE");
  Choose(views, "Refresh");
  views = Find(KeyClass::Folder, Root() + "\\SCOTT\\VIEW");
  ASSERT_NE(views, nullptr);
  EXPECT_EQ(BT::Image(views), "object_type_error");
  EXPECT_TRUE(views->isExpanded());
  ASSERT_NE(Child(views, "LOST_V"), nullptr);
  EXPECT_EQ(BT::Image(Child(views, "LOST_V")), "view_error");

  // A folder read empty loads its objects again, with its icon.
  core::MainConnection->Execute("DROP VIEW LOST_V");
  for (Node* view = BT::FirstChild(views); view; view = BT::FirstChild(views))
    window->tvwObject()->Remove(view);
  Choose(views, "Refresh");
  views = Find(KeyClass::Folder, Root() + "\\SCOTT\\VIEW");
  EXPECT_EQ(BT::Image(views), "object_type");
  EXPECT_EQ(Child(views, "LOST_V"), nullptr);
  EXPECT_GT(views->childCount(), 0);
}

// A recycle-bin entry's Information sheet opens over the main window (give
// or take its frame), not at the corner of the screen.
TEST_F(MainWindowTest, ThePropertySheetOpensOverTheMainWindow) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  core::frmProperty* sheet = core::frmProperty::Instance(window.get());
  sheet->show();
  const QPoint offset = sheet->frameGeometry().center() - window->frameGeometry().center();
  EXPECT_LE(offset.manhattanLength(), 40) << offset.x() << "," << offset.y();
  sheet->close();
}

// The database popup and the DBA menu show the one information window.
TEST_F(StandInTest, DbInformationIsOneWindowFromThePopupAndTheMenu) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Register("frmDBInformation");
  Node* root = Find(KeyClass::Root, Root());
  Choose(root, "DB Information");
  Choose(root, "DB Information");
  window->mnuDBA_Click(41);
  ASSERT_EQ(Created("frmDBInformation").size(), 1);
  EXPECT_EQ(ActiveChild(), Created("frmDBInformation")[0]);
}

}  // namespace
}  // namespace tarvik::test

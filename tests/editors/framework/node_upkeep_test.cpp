// Browser node upkeep on the real browser tree of a main window logged on
// to a fresh demo database: nodes added after a create where their folder
// is loaded, removed after a drop, and the status pictures on three levels.
#include "qstring_printer.h"
#include "editors/framework/node_upkeep.h"
#include "mainwin/main_window_fixture.h"

using namespace tarvik;
using namespace tarvik::mainwin;

namespace tarvik::test {
namespace {

class NodeUpkeepTest : public MainWindowTest {
 protected:
  static QString IdOf(const QString& owner, const QString& name, const QString& type) {
    return Value("SELECT OBJECT_ID FROM DBA_OBJECTS WHERE OWNER = '" + owner + "' AND OBJECT_NAME = '" + name +
                 "' AND OBJECT_TYPE = '" + type + "'");
  }
  Node* User(const QString& user) const { return Find(KeyClass::UserLevel, Root() + "\\" + user); }
  Node* Folder(const QString& user, const QString& type) const {
    return Find(KeyClass::Folder, Root() + "\\" + user + "\\" + type);
  }
};

TEST_F(NodeUpkeepTest, NewObjectsJoinLoadedFoldersOnly) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  Expand(Find(KeyClass::Root, Root()));

  // ADAMS is expanded and has no Sequence folder yet: one is added, with
  // the new node under it, selected.
  Node* adams = Expand(User("ADAMS"));
  ASSERT_NE(adams, nullptr);
  ASSERT_EQ(Folder("ADAMS", "SEQUENCE"), nullptr);
  Run("CREATE SEQUENCE ADAMS.S1");
  QString id;
  editors::AddObjectNode("", "ADAMS", "SEQUENCE", "S1", id);
  EXPECT_EQ(id, IdOf("ADAMS", "S1", "SEQUENCE"));
  Node* folder = Folder("ADAMS", "SEQUENCE");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->text(0), "Sequence");
  EXPECT_EQ(BrowserTree::Tag(folder), "T");
  EXPECT_EQ(BrowserTree::Image(folder), "object_type");
  Node* node = Find(KeyClass::Object, Root() + "\\" + id);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->parent(), folder);
  EXPECT_EQ(node->text(0), "S1");
  EXPECT_EQ(BrowserTree::Tag(node), "O");
  EXPECT_EQ(BrowserTree::Image(node), "sequence");
  EXPECT_EQ(tree()->currentItem(), node);
  EXPECT_TRUE(node->isSelected());

  // HR was never expanded: the id is still looked up, no node is added.
  Run("CREATE TABLE HR.T1 (A NUMBER)");
  id.clear();
  const int nodes = tree()->Count();
  editors::AddObjectNode(Root(), "HR", "TABLE", "T1", id);
  EXPECT_EQ(id, IdOf("HR", "T1", "TABLE"));
  EXPECT_EQ(tree()->Count(), nodes);

  // SCOTT is expanded but his Table folder is not: it loads the table later.
  Expand(User("SCOTT"));
  Node* tables = Folder("SCOTT", "TABLE");
  ASSERT_NE(tables, nullptr);
  ASSERT_EQ(tables->childCount(), 1);
  Run("CREATE TABLE SCOTT.T2 (A NUMBER)");
  id.clear();
  editors::AddObjectNode(Root(), "SCOTT", "TABLE", "T2", id);
  EXPECT_EQ(BrowserTree::Tag(BrowserTree::FirstChild(tables)), "X");
  EXPECT_EQ(tables->childCount(), 1);
  Expand(tables);
  EXPECT_NE(Child(tables, "T2"), nullptr);
}

TEST_F(NodeUpkeepTest, KeysOfJobsLinksAndObjectsNotFound) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Node* scott = Expand(User("SCOTT"));
  ASSERT_NE(scott, nullptr);

  Expand(Folder("SCOTT", "JOB QUEUE"));
  QString job = "81";
  editors::AddObjectNode(Root(), "SCOTT", "JOB QUEUE", "81", job);
  EXPECT_EQ(job, "81");
  Node* jobNode = Find(KeyClass::Object, Root() + "\\J81");
  ASSERT_NE(jobNode, nullptr);
  EXPECT_EQ(BrowserTree::Image(jobNode), "job_queue");

  // A link's key is owner and name; the OBJECT_ID found is handed back.
  Expand(Folder("SCOTT", "DATABASE LINK"));
  Run("CREATE DATABASE LINK SALES CONNECT TO SCOTT IDENTIFIED BY TIGER USING 'ORCL'");
  QString linkId;
  editors::AddObjectNode(Root(), "SCOTT", "DATABASE LINK", "SALES", linkId);
  EXPECT_EQ(linkId, Value("SELECT OBJECT_ID FROM USER_OBJECTS WHERE OBJECT_NAME = 'SALES' "
                          "AND OBJECT_TYPE = 'DATABASE LINK'"));
  EXPECT_FALSE(linkId.isEmpty());
  Node* link = Find(KeyClass::Object, Root() + "\\SCOTT\\SALES");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(BrowserTree::Image(link), "database_link");

  // No row for the name as passed: the id stays empty, the key is the
  // database and a backslash.
  Expand(Folder("SCOTT", "VIEW"));
  QString none;
  editors::AddObjectNode(Root(), "SCOTT", "VIEW", "lower_case_v", none);
  EXPECT_EQ(none, "");
  ASSERT_NE(Find(KeyClass::Object, Root() + "\\"), nullptr);

  // Without owner and object id the database root itself goes.
  editors::RemoveObjectNode(Root(), "", "", "");
  EXPECT_EQ(Find(KeyClass::Root, Root()), nullptr);
}

TEST_F(NodeUpkeepTest, StatusPicturesFollowARepairedBody) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Node* scott = Expand(User("SCOTT"));
  Node* bodies = Expand(Folder("SCOTT", "PACKAGE BODY"));
  ASSERT_NE(bodies, nullptr);
  Node* broken = Child(bodies, "BROKEN_PKG");
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(BrowserTree::Image(broken), "package_body_error");
  EXPECT_EQ(BrowserTree::Image(bodies), "object_type_error");
  EXPECT_EQ(BrowserTree::Image(scott), "user_error");

  Run("CREATE OR REPLACE PACKAGE BODY BROKEN_PKG AS\n  PROCEDURE RUN IS\n  BEGIN\n    NULL;\n  END RUN;\n"
      "END BROKEN_PKG;");
  core::EditorRequest request;
  request.RequestDatabase = Root();
  request.RequestOwner = "SCOTT";
  request.RequestType = "PACKAGE BODY";
  request.RequestName = "BROKEN_PKG";
  request.RequestObjectId = BrowserTree::Key(broken).mid(Root().size() + 1);
  editors::RefreshObjectStatusIcons(request);
  EXPECT_EQ(BrowserTree::Image(broken), "package_body");
  EXPECT_EQ(BrowserTree::Image(bodies), "object_type");
  EXPECT_EQ(BrowserTree::Image(scott), "user");
  EXPECT_EQ(boxes.count(), 0);

  // With the name emptied (after a drop) only the owner and folder are read.
  Run("CREATE OR REPLACE FORCE VIEW BAD_V AS SELECT * FROM NO_SUCH_TABLE");
  BrowserTree::SetImage(broken, "package_body_error");
  request.RequestType = "VIEW";
  request.RequestName.clear();
  editors::RefreshObjectStatusIcons(request);
  EXPECT_EQ(BrowserTree::Image(scott), "user_error");
  EXPECT_EQ(BrowserTree::Image(broken), "package_body_error");
}

}  // namespace
}  // namespace tarvik::test

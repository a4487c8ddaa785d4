// The browser's levels as a plain user and as a DBA see them on the demo
// database: keys, Tags, pictures and placeholders.
#include "main_window_fixture.h"

using namespace tarvik;
using namespace tarvik::mainwin;

namespace tarvik::test {
namespace {

using BT = BrowserTree;

// The control alone: keys are unique within their class, a level added as
// a batch keeps its order and what it held when an add failed.
TEST(BrowserTreeControl, KeysBatchesAndPlaceholders) {
  BrowserTree tree;
  Node* root = tree.Add(nullptr, BT::Relation::Child, "DB", "DB", "D", "db");
  Node* user = tree.Add(root, BT::Relation::Child, "DB\\TABLESPACE", "TABLESPACE", "U", "user");
  Node* system = tree.Add(root, BT::Relation::Child, "DB\\System Object", "System Object", "SU");
  tree.AddPlaceholder(user, "Object Type");
  EXPECT_THROW(tree.AddPlaceholder(user, "Object Type"), TreeKeyError);
  EXPECT_THROW(tree.Add(root, BT::Relation::Child, "DB\\TABLESPACE", "X", "RU"), TreeKeyError);
  // Another level's node with the same key, and its placeholder with the same key too.
  Node* folder = tree.Add(system, BT::Relation::Child, "DB\\TABLESPACE", "Tablespace", "ST");
  tree.AddPlaceholder(folder, "Object Type");
  EXPECT_EQ(BT::Key(BT::FirstChild(folder)), "XDB\\TABLESPACE");
  EXPECT_EQ(tree.Find(KeyClass::UserLevel, "DB\\TABLESPACE"), user);
  EXPECT_EQ(tree.Find(KeyClass::Folder, "DB\\TABLESPACE"), folder);
  EXPECT_EQ(BT::Image(user), "user");
  EXPECT_EQ(BT::Image(system), "");
  EXPECT_EQ(tree.Count(), 6);

  tree.Remove(BT::FirstChild(user));
  {
    BT::Batch batch(tree, user);
    BT::Pictures pictures("table");
    Node* b = batch.Add("DB\\2", "B", "O");
    pictures.Set(b, "_normal");
    tree.AddPlaceholder(b, "Object");
    pictures.Set(batch.Add("DB\\1", "A", "O"), "_nothing");
    EXPECT_EQ(user->childCount(), 0);
    EXPECT_THROW(batch.Add("DB\\2", "C", "O"), TreeKeyError);
  }
  ASSERT_EQ(user->childCount(), 2);
  EXPECT_EQ(user->child(0)->text(0), "B");
  EXPECT_EQ(BT::Image(user->child(0)), "table_normal");
  EXPECT_FALSE(user->child(0)->icon(0).isNull());
  EXPECT_EQ(BT::Key(BT::FirstChild(user->child(0))), "XDB\\2");
  EXPECT_EQ(user->child(1)->text(0), "A");
  EXPECT_EQ(BT::Image(user->child(1)), "");
  EXPECT_TRUE(user->child(1)->icon(0).isNull());
  EXPECT_EQ(tree.Find(KeyClass::Object, "DB\\1"), user->child(1));
  EXPECT_EQ(tree.Count(), 8);
  tree.Remove(user);
  EXPECT_EQ(tree.Find(KeyClass::Object, "DB\\2"), nullptr);
  EXPECT_EQ(tree.Count(), 4);
}

// A batch's placeholder is made only when the node's children are first
// asked for; until then the node has the expand arrow, and the tree counts,
// finds, refuses a second and removes it as a made one.
TEST(BrowserTreeControl, BatchPlaceholdersAreMadeWhenAskedFor) {
  BrowserTree tree;
  Node* root = tree.Add(nullptr, BT::Relation::Child, "DB", "DB", "D", "db");
  Node* folder = tree.Add(root, BT::Relation::Child, "DB\\SCOTT\\TABLE", "Table", "T");
  {
    BT::Batch batch(tree, folder);
    batch.AddPlaceholder(batch.Add("DB\\1", "A", "O"), "Object");
    batch.AddPlaceholder(batch.Add("DB\\2", "B", "O"), "Object");
    batch.Add("DB\\3", "C", "O");
    batch.AddPlaceholder(batch.Add("DB\\4", "D", "O"), "Object");
  }
  ASSERT_EQ(folder->childCount(), 4);
  Node* a = folder->child(0);
  Node* b = folder->child(1);
  Node* c = folder->child(2);
  EXPECT_EQ(tree.Count(), 9);
  EXPECT_EQ(a->childCount(), 0);
  EXPECT_EQ(a->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  EXPECT_EQ(c->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
  EXPECT_THROW(tree.AddPlaceholder(a, "Object"), TreeKeyError);
  EXPECT_EQ(BT::FirstChild(c), nullptr);

  Node* placeholder = tree.Find(KeyClass::Placeholder, "XDB\\1");
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(BT::FirstChild(a), placeholder);
  EXPECT_EQ(a->childCount(), 1);
  EXPECT_EQ(BT::Key(placeholder), "XDB\\1");
  EXPECT_EQ(BT::Tag(placeholder), "X");
  EXPECT_EQ(placeholder->text(0), "Object");
  EXPECT_EQ(a->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
  EXPECT_EQ(tree.Count(), 9);

  tree.RemoveChildren(b);
  EXPECT_EQ(BT::FirstChild(b), nullptr);
  EXPECT_EQ(b->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
  EXPECT_EQ(tree.Count(), 8);
  tree.Remove(folder);
  EXPECT_EQ(tree.Count(), 1);
}

TEST_F(MainWindowTest, PlainUserSeesHisTreeLoadedLevelByLevel) {
  ASSERT_TRUE(db.isValid()) << db.error().toStdString();
  REQUIRE_BROWSER_VIEWS();
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  EXPECT_EQ(window->windowTitle(), "Tarvik (SCOTT@ORCL)");
  EXPECT_EQ(core::ObjectsViewName, "ALL_OBJECTS");

  Node* root = Find(KeyClass::Root, Root());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(BT::Tag(root), "D");
  EXPECT_TRUE(root->isExpanded());
  // The logged-on user comes first, whatever sorts before him.
  ASSERT_GT(root->childCount(), 3);
  Node* scott = root->child(0);
  EXPECT_EQ(BT::Key(scott), Root() + "\\SCOTT");
  EXPECT_EQ(BT::Tag(scott), "U");
  EXPECT_EQ(BT::Image(scott), "user_error");  // BROKEN_PKG's body is invalid
  EXPECT_EQ(BT::Tag(BT::FirstChild(scott)), "X");
  EXPECT_EQ(BT::Key(BT::FirstChild(scott)), "X" + Root() + "\\SCOTT");

  // Without DBA_RECYCLEBIN the bin is read from USER_RECYCLEBIN.
  Node* bin = Find(KeyClass::UserLevel, Root() + "\\Recycle Bin");
  ASSERT_NE(bin, nullptr);
  EXPECT_EQ(BT::Tag(bin), "RU");
  Node* system = Find(KeyClass::UserLevel, Root() + "\\System Object");
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(BT::Tag(system), "SU");
  EXPECT_EQ(root->indexOfChild(bin), root->childCount() - 1);
  EXPECT_EQ(root->indexOfChild(system), root->childCount() - 2);

  // A user who owns nothing SCOTT can see has no expand button.
  Node* zed = Find(KeyClass::UserLevel, Root() + "\\ZED");
  ASSERT_NE(zed, nullptr);
  EXPECT_EQ(zed->childCount(), 0);

  // Type folders, in the order of their type names.
  Expand(scott);
  const QStringList folders = ChildTexts(scott);
  EXPECT_TRUE(folders.contains("Table")) << folders.join(",").toStdString();
  EXPECT_TRUE(folders.contains("Package Body"));
  EXPECT_TRUE(folders.contains("Job Queue"));
  EXPECT_LT(folders.indexOf("Index"), folders.indexOf("Table"));
  Node* body = Child(scott, "Package Body");
  EXPECT_EQ(BT::Key(body), Root() + "\\SCOTT\\PACKAGE BODY");
  EXPECT_EQ(BT::Tag(body), "T");
  EXPECT_EQ(BT::Image(body), "object_type_error");
  EXPECT_EQ(BT::Image(Child(scott, "Sequence")), "object_type");

  // Tables: every one has a column level; the picture shows its kind.
  Node* tables = Expand(Child(scott, "Table"));
  ASSERT_NE(tables, nullptr);
  const std::pair<const char*, const char*> kinds[] = {
      {"EMP", "table_normal"},         {"SALES", "table_partition"},
      {"EMP_SKILLS", "table_iot"},     {"CLU_EMP", "table_cluster"},
      {"TMP_TX_WORK", "table_temporary"}, {"EMP_EXTERNAL", "table_external"}};
  for (const auto& [name, image] : kinds) {
    Node* t = Child(tables, name);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_EQ(BT::Image(t), image) << name;
    EXPECT_EQ(BT::Tag(t), "O");
    EXPECT_EQ(BT::Tag(BT::FirstChild(t)), "X") << name;
  }
  // Objects come by name; keys are the database and the OBJECT_ID.
  QStringList names = ChildTexts(tables);
  QStringList sorted = names;
  sorted.sort();
  EXPECT_EQ(names, sorted);
  Node* emp = Child(tables, "EMP");
  EXPECT_TRUE(BT::Key(emp).startsWith(Root() + "\\"));
  bool numeric = false;
  BT::Key(emp).mid(Root().size() + 1).toLongLong(&numeric);
  EXPECT_TRUE(numeric) << BT::Key(emp).toStdString();

  // Columns with their pictures by data type, in column order.
  Expand(emp);
  ASSERT_GT(emp->childCount(), 2);
  EXPECT_EQ(emp->child(0)->text(0), "EMPNO");
  EXPECT_EQ(BT::Key(emp->child(0)), BT::Key(emp) + "\\EMPNO");
  EXPECT_EQ(BT::Tag(emp->child(0)), "C");
  EXPECT_EQ(BT::Image(emp->child(0)), "column_number");
  EXPECT_EQ(BT::Image(Child(emp, "ENAME")), "column_char");
  EXPECT_EQ(BT::Image(Child(emp, "HIREDATE")), "column_date");

  // Package subprograms, keyed by name and overload.
  Node* package = Expand(Child(Expand(Child(scott, "Package")), "EMP_PKG"));
  ASSERT_NE(package, nullptr);
  ASSERT_GT(package->childCount(), 0);
  for (int i = 0; i < package->childCount(); ++i) {
    Node* sub = package->child(i);
    EXPECT_EQ(BT::Tag(sub), "CP");
    EXPECT_TRUE(BT::Key(sub).startsWith(BT::Key(package) + "\\" + sub->text(0) + "\\"));
    EXPECT_TRUE(BT::Image(sub) == "package_procedure" || BT::Image(sub) == "package_function");
  }
  Node* broken = Child(Expand(Child(scott, "Package Body")), "BROKEN_PKG");
  ASSERT_NE(broken, nullptr) << ChildTexts(Child(scott, "Package Body")).join(",").toStdString();
  EXPECT_EQ(BT::Image(broken), "package_body_error");

  // DBMS_JOB jobs: "J" and the job number, no children.
  Node* jobs = Expand(Child(scott, "Job Queue"));
  ASSERT_NE(jobs, nullptr);
  ASSERT_GT(jobs->childCount(), 0);
  EXPECT_TRUE(jobs->child(0)->text(0).startsWith("Job #"));
  EXPECT_TRUE(BT::Key(jobs->child(0)).startsWith(Root() + "\\J"));
  EXPECT_EQ(BT::Image(jobs->child(0)), "job_queue");

  EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.last().prompt.toStdString() : "");
}

TEST_F(MainWindowTest, ExpandingTwiceReadsNothingNew) {
  ASSERT_TRUE(db.isValid());
  REQUIRE_BROWSER_VIEWS();
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Node* scott = ExpandUser("SCOTT");
  ASSERT_NE(scott, nullptr);
  const QStringList first = ChildKeys(scott);
  scott->setExpanded(false);
  Expand(scott);
  EXPECT_EQ(ChildKeys(scott), first);
  // A loaded level is reloaded only through Refresh: ResetNode brings back
  // the placeholder at the same place.
  Node* root = scott->parent();
  const int at = root->indexOfChild(scott);
  window->ResetNode(scott);
  Node* fresh = Find(KeyClass::UserLevel, Root() + "\\SCOTT");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(root->indexOfChild(fresh), at);
  EXPECT_EQ(BT::Tag(BT::FirstChild(fresh)), "X");
  EXPECT_EQ(BT::FirstChild(fresh)->text(0), "Child");
  Expand(fresh);
  EXPECT_EQ(ChildKeys(fresh), first);
}

TEST_F(MainWindowTest, DbaSeesEveryUserAndTheSystemObjects) {
  ASSERT_TRUE(db.isValid());
  REQUIRE_BROWSER_VIEWS();
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  EXPECT_EQ(core::ObjectsViewName, "DBA_OBJECTS");
  Node* root = Find(KeyClass::Root, Root());
  ASSERT_NE(root, nullptr);
  ASSERT_GT(root->childCount(), 3);
  EXPECT_EQ(root->child(0)->text(0), "SYSTEM");
  EXPECT_EQ(BT::Tag(Find(KeyClass::UserLevel, Root() + "\\Recycle Bin")), "RD");

  // ADAMS owns only an invalid view.
  Node* adams = Find(KeyClass::UserLevel, Root() + "\\ADAMS");
  ASSERT_NE(adams, nullptr);
  EXPECT_EQ(BT::Image(adams), "user_error");
  Expand(adams);
  Node* views = Child(adams, "View");
  ASSERT_NE(views, nullptr);
  EXPECT_EQ(BT::Image(views), "object_type_error");
  Expand(views);
  ASSERT_NE(Child(views, "SCRATCH_V"), nullptr);
  EXPECT_EQ(BT::Image(Child(views, "SCRATCH_V")), "view_error");

  // System Object: three folders keyed by the database's text.
  Node* system = ExpandUser("System Object");
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(ChildTexts(system), QStringList({"Tablespace", "Profile", "Role"}));
  EXPECT_EQ(ChildKeys(system),
            QStringList({Root() + "\\TABLESPACE", Root() + "\\PROFILE", Root() + "\\ROLE"}));
  Node* tablespaces = Expand(system->child(0));
  Node* users = Child(tablespaces, "USERS");
  ASSERT_NE(users, nullptr);
  EXPECT_EQ(BT::Tag(users), "SO");
  EXPECT_EQ(BT::Key(users), Root() + "\\TABLESPACE\\USERS");
  EXPECT_EQ(BT::Image(users), "tablespace");
  Node* roles = Expand(system->child(2));
  EXPECT_NE(Child(roles, "DBA"), nullptr);
  EXPECT_EQ(BT::Image(Child(roles, "DBA")), "role");

  // The recycle bin lists what can be undropped, owner first.
  Node* bin = ExpandUser("Recycle Bin");
  ASSERT_NE(Child(bin, "HR.OLD_PROJECTS"), nullptr) << ChildTexts(bin).join(",").toStdString();
  EXPECT_EQ(BT::Tag(Child(bin, "HR.OLD_PROJECTS")), "RO");
  EXPECT_EQ(BT::Image(Child(bin, "HR.OLD_PROJECTS")), "table");
  EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.last().prompt.toStdString() : "");
}

TEST_F(MainWindowTest, PlainUserGetsTheNoticeForProfilesAndFallsBackForTablespaces) {
  ASSERT_TRUE(db.isValid());
  REQUIRE_BROWSER_VIEWS();
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Node* system = ExpandUser("System Object");
  ASSERT_NE(system, nullptr);
  ASSERT_EQ(system->childCount(), 3);
  boxes.clear();
  Node* tablespaces = Expand(system->child(0));
  EXPECT_GT(tablespaces->childCount(), 0);  // USER_TABLESPACES
  Node* profiles = Expand(system->child(1));
  EXPECT_EQ(profiles->childCount(), 0);
  // The probe's own notice, and no error box after it.
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_NE(boxes.last().title, "작업오류");
}

TEST_F(MainWindowTest, UserNamedLikeASystemFolderStillLoads) {
  ASSERT_TRUE(db.isValid());
  REQUIRE_BROWSER_VIEWS();
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  // He owns a table, so he and the Tablespace folder both get a
  // placeholder keyed "X" and the same key.
  core::MainConnection->Execute("CREATE USER TABLESPACE IDENTIFIED BY X QUOTA UNLIMITED ON USERS");
  core::MainConnection->Execute("CREATE TABLE TABLESPACE.T (X NUMBER) TABLESPACE USERS");
  Node* root = Find(KeyClass::Root, Root());
  ASSERT_NE(root, nullptr);
  boxes.clear();
  window->RemoveChildNodes(root);
  window->LoadUsers(root);
  Node* user = Find(KeyClass::UserLevel, Root() + "\\TABLESPACE");
  ASSERT_NE(user, nullptr);
  ASSERT_EQ(user->childCount(), 1);
  Node* system = ExpandUser("System Object");
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(ChildTexts(system), QStringList({"Tablespace", "Profile", "Role"}));
  Node* folder = Find(KeyClass::Folder, Root() + "\\TABLESPACE");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(BT::Key(BT::FirstChild(folder)), "X" + Root() + "\\TABLESPACE");
  EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.last().prompt.toStdString() : "");
  // Each still loads its own level.
  EXPECT_EQ(ChildTexts(Expand(user)), QStringList({"Table"}));
  EXPECT_GT(Expand(folder)->childCount(), 0);
  EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.last().prompt.toStdString() : "");
}

TEST_F(MainWindowTest, DatabaseLinksGetRootsOfTheirOwn) {
  ASSERT_TRUE(db.isValid());
  REQUIRE_BROWSER_VIEWS();
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Node* remote = Find(KeyClass::Root, "REMOTE");
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(remote->text(0), "Remote");
  EXPECT_EQ(BT::Tag(remote), "D");
  EXPECT_EQ(BT::Image(remote), "db");
  EXPECT_FALSE(remote->isExpanded());
  EXPECT_EQ(BT::FirstChild(remote)->text(0), "User");
  Expand(remote);
  // On a link root the users come in name order only.
  QStringList users;
  for (int i = 0; i < remote->childCount(); ++i)
    if (BT::Tag(remote->child(i)) == "U" && remote->child(i)->childCount() == 0)
      users << remote->child(i)->text(0);
  QStringList sorted = users;
  sorted.sort();
  EXPECT_EQ(users, sorted);
  EXPECT_GT(remote->childCount(), 0) << (boxes.count() ? boxes.last().prompt.toStdString() : "");
}

}  // namespace
}  // namespace tarvik::test

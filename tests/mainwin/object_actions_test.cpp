// Drop and Recompile from the browser's object popup on the demo database.
#include "core/globals.h"
#include "main_window_fixture.h"
#include "mainwin/object_actions.h"

using namespace tarvik;
using namespace tarvik::mainwin;

namespace tarvik::test {
namespace {

class ObjectActionsTest : public MainWindowTest {};

TEST_F(ObjectActionsTest, DropAsksRemovesTheNodeOrItsFolderAndChecksThePrivilege) {
  ASSERT_TRUE(db.isValid());
  REQUIRE_BROWSER_VIEWS();
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Node* scott = ExpandUser("SCOTT");
  ASSERT_NE(scott, nullptr);
  Node* sequences = Expand(Child(scott, "Sequence"));
  ASSERT_NE(Child(sequences, "DESC_SEQ"), nullptr);
  const QString count = "SELECT COUNT(*) FROM USER_SEQUENCES WHERE SEQUENCE_NAME = 'DESC_SEQ'";

  // No: nothing runs, nothing changes.
  boxes.answer(ui::vbNo);
  Choose(Child(sequences, "DESC_SEQ"), "Drop");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, "Drop sequence \"DESC_SEQ\".     \r\nAre you sure?");
  EXPECT_EQ(Value(count), "1");
  EXPECT_NE(Child(sequences, "DESC_SEQ"), nullptr);

  // Yes: one of several goes, the folder stays.
  boxes.clear();
  boxes.answer(ui::vbYes);
  Choose(Child(sequences, "DESC_SEQ"), "Drop");
  ASSERT_EQ(boxes.count(), 1) << boxes.last().prompt.toStdString();
  EXPECT_EQ(Value(count), "0");
  EXPECT_EQ(Child(sequences, "DESC_SEQ"), nullptr);
  EXPECT_NE(Child(sequences, "EMP_SEQ"), nullptr);
  EXPECT_EQ(window->Request().RequestName, "");

  // The only object of its folder takes the folder with it.
  Node* typeBodies = Expand(Child(scott, "Type Body"));
  ASSERT_NE(typeBodies, nullptr);
  ASSERT_EQ(typeBodies->childCount(), 1);
  boxes.clear();
  boxes.answer(ui::vbYes);
  Choose(typeBodies->child(0), "Drop");
  ASSERT_EQ(boxes.count(), 1) << boxes.last().prompt.toStdString();
  EXPECT_EQ(Child(scott, "Type Body"), nullptr);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_OBJECTS WHERE OBJECT_TYPE = 'TYPE BODY'"), "0");

  // Another owner's object without DROP ANY SYNONYM: "privilege", nothing run.
  Node* pub = ExpandUser("PUBLIC");
  ASSERT_NE(pub, nullptr);
  Node* synonyms = Expand(Child(pub, "Synonym"));
  ASSERT_NE(synonyms, nullptr);
  ASSERT_NE(Child(synonyms, "EMP"), nullptr);
  boxes.clear();
  Choose(Child(synonyms, "EMP"), "Drop");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, "privilege");
  EXPECT_EQ(boxes.last().title, "Tarvik");
  EXPECT_NE(Child(synonyms, "EMP"), nullptr);
}

// A DBA drops what belongs to others: the probe asks for the privilege that
// exists (DROP ANY PROCEDURE, DROP TABLESPACE), not "DROP ANY <type>".
TEST_F(ObjectActionsTest, ADbaDropsAnotherUsersPackageAndAnEmptyTablespace) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  core::MainConnection->Execute("CREATE TABLESPACE TS_SPARE DATAFILE 'ts_spare01.dbf' SIZE 5M");
  Node* scott = ExpandUser("SCOTT");
  ASSERT_NE(scott, nullptr);
  Node* packages = Expand(Child(scott, "Package"));
  ASSERT_NE(packages, nullptr);
  ASSERT_NE(Child(packages, "EMP_PKG"), nullptr);
  boxes.answer(ui::vbYes);
  Choose(Child(packages, "EMP_PKG"), "Drop");
  ASSERT_EQ(boxes.count(), 1) << boxes.last().prompt.toStdString();
  EXPECT_EQ(boxes.last().prompt, "Drop package \"SCOTT.EMP_PKG\".     \r\nAre you sure?");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM ALL_OBJECTS WHERE OWNER = 'SCOTT' AND OBJECT_NAME = 'EMP_PKG'"), "0");
  EXPECT_EQ(Child(packages, "EMP_PKG"), nullptr);

  Node* system = ExpandUser("System Object");
  ASSERT_NE(system, nullptr);
  Node* tablespaces = Expand(Child(system, "Tablespace"));
  ASSERT_NE(tablespaces, nullptr);
  ASSERT_NE(Child(tablespaces, "TS_SPARE"), nullptr);
  boxes.clear();
  boxes.answer(ui::vbYes);
  Choose(Child(tablespaces, "TS_SPARE"), "Drop");
  ASSERT_EQ(boxes.count(), 1) << boxes.last().prompt.toStdString();
  EXPECT_EQ(Value("SELECT COUNT(*) FROM DBA_TABLESPACES WHERE TABLESPACE_NAME = 'TS_SPARE'"), "0");
  EXPECT_EQ(Child(tablespaces, "TS_SPARE"), nullptr);
  EXPECT_NE(Child(tablespaces, "USERS"), nullptr);
}

// DBMS_JOB jobs have no DROP statement: the browser removes them through
// the package, and they leave the job views.
TEST_F(ObjectActionsTest, AJobQueueEntryIsRemovedThroughDbmsJob) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  const QString first = Value("SELECT MIN(JOB) FROM USER_JOBS");
  ASSERT_FALSE(first.isEmpty());
  Node* scott = ExpandUser("SCOTT");
  Node* jobs = Expand(Child(scott, "Job Queue"));
  ASSERT_NE(jobs, nullptr);
  ASSERT_EQ(jobs->childCount(), 2);
  boxes.answer(ui::vbYes);
  Choose(Child(jobs, "Job #" + first), "Drop");
  ASSERT_EQ(boxes.count(), 1) << boxes.last().prompt.toStdString();
  EXPECT_EQ(boxes.last().prompt, "Drop job queue \"Job #" + first + "\".     \r\nAre you sure?");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_JOBS WHERE JOB = " + first), "0");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM ALL_JOBS WHERE JOB = " + first), "0");
  EXPECT_EQ(Child(jobs, "Job #" + first), nullptr);
  EXPECT_EQ(jobs->childCount(), 1);
}

TEST_F(ObjectActionsTest, RecompileBringsTheIconsToTheDictionaryStatus) {
  ASSERT_TRUE(db.isValid());
  REQUIRE_BROWSER_VIEWS();
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Node* scott = ExpandUser("SCOTT");
  Node* bodies = Expand(Child(scott, "Package Body"));
  ASSERT_NE(bodies, nullptr);
  Node* broken = Child(bodies, "BROKEN_PKG");
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(BrowserTree::Image(broken), "package_body_error");
  Choose(broken, "Recompile");
  EXPECT_EQ(BrowserTree::Image(Child(bodies, "BROKEN_PKG")), "package_body_error");
  EXPECT_EQ(BrowserTree::Image(bodies), "object_type_error");
  EXPECT_EQ(BrowserTree::Image(scott), "user_error");

  Node* views = Expand(Child(scott, "View"));
  Node* view = Child(views, "EMP_DEPT_V");
  ASSERT_NE(view, nullptr);
  // Mark it invalid in the tree; the recompile reads the real status back.
  BrowserTree::SetImage(view, "view_error");
  Choose(view, "Recompile");
  EXPECT_EQ(BrowserTree::Image(Child(views, "EMP_DEPT_V")), "view");
  EXPECT_EQ(BrowserTree::Image(views), "object_type");
}

TEST_F(ObjectActionsTest, UserDropRefusesSelfAndSysAndDropsWithCascade) {
  ASSERT_TRUE(db.isValid());
  REQUIRE_BROWSER_VIEWS();
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  Node* root = Expand(Find(KeyClass::Root, Root()));
  ASSERT_NE(root, nullptr);
  for (const QString user : {"SYSTEM", "SYS"}) {
    Node* node = Find(KeyClass::UserLevel, Root() + "\\" + user);
    ASSERT_NE(node, nullptr);
    boxes.clear();
    Choose(node, "Drop");
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().prompt.contains(QStringLiteral("삭제할 수 없습니다!")));
  }
  Node* zed = Find(KeyClass::UserLevel, Root() + "\\ZED");
  ASSERT_NE(zed, nullptr);
  boxes.clear();
  boxes.answer(ui::vbYes);
  Choose(zed, "Drop");
  ASSERT_EQ(boxes.count(), 1) << boxes.last().prompt.toStdString();
  EXPECT_TRUE(boxes.last().prompt.startsWith(QStringLiteral("ZED DB User를 삭제하겠습니까?")));
  EXPECT_EQ(Find(KeyClass::UserLevel, Root() + "\\ZED"), nullptr);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM ALL_USERS WHERE USERNAME = 'ZED'"), "0");
}

TEST(RecycleBinStatements, EntryNamesAreQuotedAndInformationUsesLiterals) {
  EXPECT_EQ(RecycleBinEntryName("SCOTT.EMP"), "SCOTT.EMP");
  EXPECT_EQ(RecycleBinEntryName("SCOTT.my tab"), "SCOTT.\"my tab\"");
  EXPECT_EQ(RecycleBinInformationQuery("SCOTT.EMP", "SCOTT", ""),
            "SELECT * \r\nFROM   USER_RECYCLEBIN \r\nWHERE  ORIGINAL_NAME = 'EMP' ");
  EXPECT_EQ(RecycleBinInformationQuery("HR.O'X", "SCOTT", "@SALES"),
            "SELECT * \r\nFROM   DBA_RECYCLEBIN@SALES \r\nWHERE  OWNER = 'HR' \r\n"
            "AND    ORIGINAL_NAME = 'O''X' ");
}

}  // namespace
}  // namespace tarvik::test

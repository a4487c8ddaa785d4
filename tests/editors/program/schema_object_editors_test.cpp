// The directory, library and context editors on a fresh demo database:
// each object kind loads, builds its one CREATE OR REPLACE statement,
// applies it with its grants and reloads what the server stored.
#include "editors/program/frm_context.h"
#include "editors/program/frm_dblink.h"
#include "editors/program/frm_directory.h"
#include "editors/program/frm_library.h"
#include "editors/program/frm_procedure.h"
#include "editors/program/frm_queue.h"
#include "editors/editor_fixture.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/list_view.h"
#include "platform/ui/tab_strip.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

// Covers what the program editors have in common: a window opens as new, edit or view, turns its
// fields into a statement, and after apply reloads from the server into edit mode. CreateText and
// AlterText give the statement alone, while Preview adds the closing semicolon and the grant
// statements. The change count and the loaded values tie these together, since an unchanged object
// must give an empty alter text. Most tests log on as SYSTEM, which makes the difference between
// objects of SYS and the user's own visible in the scripts.
class SchemaObjectEditorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    RegisterProgramWindows();
  }
};

// On the Privileges page "delete" follows the grid's current row: on for
// a grant row, off for the header, however the row was reached.
TEST_F(SchemaObjectEditorTest, PrivilegeDeleteFollowsTheCurrentRow) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  // The windows are handled through their common base, EditorSkeleton, because the toolbar, the
  // tabs and the grant grid tested here belong to all six kinds.
  for (const char* type : {"DATABASE LINK", "QUEUE", "CONTEXT", "LIBRARY", "DIRECTORY", "PROCEDURE"}) {
    SCOPED_TRACE(type);
    auto* w = OpenEditor<EditorSkeleton>(type, "new", "", "");
    ASSERT_NE(w, nullptr);
    w->tabObject->select("privilege");
    w->Toolbar->click("add");
    w->Toolbar->click("add");
    // Row 0 is the heading, so two added grants fill rows 1 and 2, and the last one added is
    // current.
    EXPECT_EQ(w->fgPriv->row(), 2);
    EXPECT_TRUE(Enabled(w, "delete"));
    w->fgPriv->setRow(0);
    EXPECT_FALSE(Enabled(w, "delete"));
    w->fgPriv->setRow(1);
    EXPECT_TRUE(Enabled(w, "delete"));
    // Another page shown: its keys are not the grid's (the stored program's
    // act on the grid whichever page is shown).
    if (QString(type) == "PROCEDURE") continue;
    w->tabObject->select(1);
    // Moving to a grant row while another page is shown must not switch the delete key on for that
    // page.
    w->fgPriv->setRow(2);
    EXPECT_FALSE(Enabled(w, "delete"));
  }
}

TEST_F(SchemaObjectEditorTest, NewDirectoryIsCreatedWithItsGrantAndReloaded) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  auto* w = OpenEditor<frmDirectory>("DIRECTORY", "new", "", "");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Directory : New");
  // Directories belong to SYS whoever creates them, so the owner is fixed even though SYSTEM is
  // logged on.
  EXPECT_EQ(w->txtOwner->text(), "SYS");
  EXPECT_TRUE(w->txtOwner->isReadOnly());
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  EXPECT_FALSE(Enabled(w, "apply"));
  Type(w->txtName, "NEW_DIR");
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
  EXPECT_TRUE(Enabled(w, "apply"));

  // The path goes between apostrophes with its own apostrophes doubled.
  Type(w->txtPath, "/u01/app/it's");
  EXPECT_EQ(CreateText(w), "/* Create or replace Directory Script */\r\n"
                           "CREATE OR REPLACE DIRECTORY NEW_DIR AS '/u01/app/it''s'");
  AddGrant(w, "SCOTT", "Read");
  // A grant on a directory needs the words ON DIRECTORY before the name. The privilege is written
  // as chosen, "Read", and comes back from the server as READ.
  EXPECT_EQ(Preview(w), "/* Create or replace Directory Script */\r\n"
                        "CREATE OR REPLACE DIRECTORY NEW_DIR AS '/u01/app/it''s';\r\n\r\n"
                        "/* Grant & Revoke Privilege */\r\nGRANT Read ON DIRECTORY NEW_DIR TO SCOTT;\r\n");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->txtPath->text(), "/u01/app/it's");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  EXPECT_TRUE(w->txtName->isReadOnly());
  // Besides the grant to SCOTT there are two rows for SYSTEM: the server gives a directory's
  // creator READ and WRITE by itself, here with a 1 in the fourth column.
  EXPECT_EQ(Rows(w->fgPriv), "SYS|SCOTT|READ|0|0\nSYS|SYSTEM|READ|1|0\nSYS|SYSTEM|WRITE|1|0");
  EXPECT_EQ(Value("SELECT DIRECTORY_PATH FROM ALL_DIRECTORIES WHERE DIRECTORY_NAME = 'NEW_DIR'"), "/u01/app/it's");

  // A new path runs the statement again; the grants stay.
  Type(w->txtPath, "/u02");
  EXPECT_EQ(AlterText(w), "/* Create or replace Directory Script */\r\nCREATE OR REPLACE DIRECTORY NEW_DIR AS '/u02'");
  // Typing the loaded path again takes the change back: the field is compared with its loaded
  // value, so the count returns to 0 and no statement is built.
  Type(w->txtPath, "/u01/app/it's");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  EXPECT_EQ(AlterText(w), "");
  Type(w->txtPath, "/u02");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(w->txtPath->text(), "/u02");
  // CREATE OR REPLACE keeps the grants of an existing directory, so all three rows must still be
  // there without being granted again.
  EXPECT_EQ(Rows(w->fgPriv), "SYS|SCOTT|READ|0|0\nSYS|SYSTEM|READ|1|0\nSYS|SYSTEM|WRITE|1|0");
}

TEST_F(SchemaObjectEditorTest, DirectoryInViewModeIsLockedAndScriptsItsGrants) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  auto* w = OpenEditor<frmDirectory>("DIRECTORY", "view", "SYS", "DATA_DIR");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Directory : SYS.DATA_DIR");
  EXPECT_EQ(w->txtPath->text(), "data");
  EXPECT_TRUE(w->txtPath->isReadOnly());
  EXPECT_FALSE(Visible(w, "apply"));
  // The script can be read in view mode too. It writes one GRANT for each pair of privilege and
  // user, so SCOTT's READ and WRITE are separate statements.
  EXPECT_EQ(Preview(w), "/* Create or replace Directory Script */\r\n"
                        "CREATE OR REPLACE DIRECTORY DATA_DIR AS 'data';\r\n\r\n"
                        "/* Grant & Revoke Privilege */\r\n"
                        "GRANT READ ON DIRECTORY DATA_DIR TO HR;\r\n"
                        "GRANT READ ON DIRECTORY DATA_DIR TO SCOTT;\r\n"
                        "GRANT WRITE ON DIRECTORY DATA_DIR TO SCOTT;\r\n");
  // The name is emptied by the test to show that the script key makes the same check of required
  // fields as apply.
  Type(w->txtName, "");
  w->Toolbar->click("script");
  ASSERT_EQ(boxes.count(), 1);
  // The notice has 23 characters, so it gets (30 - 23) / 2 = 3 blanks in front and 3 + 10 = 13
  // behind.
  EXPECT_EQ(boxes.last().prompt, "   Directory Name 을 입력하세요!             ");
}

TEST_F(SchemaObjectEditorTest, NewLibraryOfSysCountsItsOwnerAndTakesTheStoredName) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  auto* w = OpenEditor<frmLibrary>("LIBRARY", "new", "", "");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Livrary : New");
  EXPECT_EQ(w->cboOwner->text(), "SYS");
  EXPECT_TRUE(w->cboOwner->locked());
  // The preset owner SYS already counts as one change, yet apply stays off until a name is typed,
  // so the count alone does not switch the key on.
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
  EXPECT_FALSE(Enabled(w, "apply"));
  Type(w->txtName, "mylib");
  EXPECT_TRUE(Enabled(w, "apply"));
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  // The name is present, so the check gets as far as the missing file name and stops there.
  EXPECT_EQ(boxes.last().prompt, "  Library File Name를 입력하세요!            ");
  // The notice is dropped from the record so that the later check for no boxes speaks of the
  // second apply alone.
  boxes.clear();

  Type(w->txtFileName, "C:\\lib\\my.dll");
  // Typed names go as typed; the owner is written unless it is the user.
  EXPECT_EQ(CreateText(w), "/* Create or replace Library Script */\r\n"
                           "CREATE OR REPLACE LIBRARY SYS.mylib AS 'C:\\lib\\my.dll'");
  AddGrant(w, "SCOTT", "Execute");
  // The grant must name the library with the same owner as the statement does; without SYS the
  // name would be looked up in the schema of SYSTEM.
  EXPECT_EQ(Preview(w), "/* Create or replace Library Script */\r\n"
                        "CREATE OR REPLACE LIBRARY SYS.mylib AS 'C:\\lib\\my.dll';\r\n\r\n"
                        "/* Grant & Revoke Privilege */\r\nGRANT Execute ON SYS.mylib TO SCOTT;\r\n");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  // The server stored MYLIB: the window reloads it under that name.
  EXPECT_EQ(w->ModeName(), "edit");
  // The typed mylib was not quoted, so the reload has to look for the upper-case name; a search
  // for the name as typed would not match the stored one.
  EXPECT_EQ(w->ObjectName(), "MYLIB");
  EXPECT_EQ(w->txtName->text(), "MYLIB");
  EXPECT_EQ(w->txtFileName->text(), "C:\\lib\\my.dll");
  EXPECT_EQ(Rows(w->fgPriv), "SYS|SCOTT|EXECUTE|0|0");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
}

TEST_F(SchemaObjectEditorTest, LibraryIsRepointedWithoutTouchingItsGrants) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  auto* w = OpenEditor<frmLibrary>("LIBRARY", "edit", "SYSTEM", "EXT_LIB");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Livrary : SYSTEM.EXT_LIB");
  EXPECT_EQ(w->txtFileName->text(), "/opt/ext/libext.so");
  EXPECT_EQ(Rows(w->fgPriv), "SYSTEM|SCOTT|EXECUTE|0|0");
  EXPECT_TRUE(w->cboOwner->locked());
  Type(w->txtFileName, "/opt/ext/lib'v2.so");
  // The library belongs to the logged-on user, so the owner is left out here, while the library of
  // SYS in the test above is written with it.
  EXPECT_EQ(AlterText(w), "/* Create or replace Library Script */\r\n"
                          "CREATE OR REPLACE LIBRARY EXT_LIB AS '/opt/ext/lib''v2.so'");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(w->txtFileName->text(), "/opt/ext/lib'v2.so");
  // The grant is the one loaded at the start: replacing the library leaves it in place, and the
  // alter text has no grant in it.
  EXPECT_EQ(Rows(w->fgPriv), "SYSTEM|SCOTT|EXECUTE|0|0");
}

TEST_F(SchemaObjectEditorTest, ContextLoadsItsPackageAndIsRecreatedWithAnotherType) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  auto* w = OpenEditor<frmContext>("CONTEXT", "edit", "SYS", "APP_CTX");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Context : SYS.APP_CTX");
  EXPECT_EQ(w->txtOwner->text(), "SYS");
  EXPECT_EQ(w->cboPackageOwner->text(), "SCOTT");
  EXPECT_EQ(w->cboPackageName->text(), "APP_CTX_PKG");
  EXPECT_EQ(w->cboContextType->text(), "ACCESSED LOCALLY");
  // The package behind the context is listed as a reference. Items are numbered from 1, and an
  // item's key is the root key, a backslash and the package's object id.
  ASSERT_EQ(w->lvwRef->count(), 1);
  EXPECT_EQ(w->lvwRef->itemAt(1)->text(), "SCOTT.APP_CTX_PKG");
  EXPECT_EQ(w->lvwRef->itemAt(1)->key(), Root() + "\\" + ObjectId("SCOTT", "APP_CTX_PKG", "PACKAGE"));
  EXPECT_EQ(w->lvwRef->itemAt(1)->tag(), "PACKAGE");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");

  // The focus signal is sent by hand before the text is set, in the order in which a user's own
  // edit would arrive.
  emit w->cboContextType->GotFocus();
  w->cboContextType->setText("ACCESSED GLOBALLY");
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
  // The name and the package are repeated although just the type changed, because a context is
  // changed by creating it again as a whole.
  EXPECT_EQ(AlterText(w), "/* Create or replace Context Script */\r\n"
                          "CREATE OR REPLACE CONTEXT APP_CTX USING SCOTT.APP_CTX_PKG ACCESSED GLOBALLY");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(w->cboContextType->text(), "ACCESSED GLOBALLY");
  EXPECT_EQ(Value("SELECT TYPE FROM DBA_CONTEXT WHERE NAMESPACE = 'APP_CTX'"), "ACCESSED GLOBALLY");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
}

TEST_F(SchemaObjectEditorTest, NewContextChecksItsFieldsAndListsTheOwnersPackages) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  auto* w = OpenEditor<frmContext>("CONTEXT", "new", "", "");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Context : New");
  EXPECT_EQ(w->txtOwner->text(), "SYS");
  EXPECT_EQ(w->cboContextType->text(), "");
  Type(w->txtName, "NEW_CTX");
  QString text;
  // A missing field makes the builder return false after showing its notice. The name is filled,
  // so the package owner is the first field found empty.
  EXPECT_FALSE(w->BuildCreateStatement(text));
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, "   Package Owner 를 선택하세요!!             ");

  // A choice from the owner list brings that owner's packages.
  emit w->cboPackageOwner->GotFocus();
  w->cboPackageOwner->setListIndex(w->cboPackageOwner->findText("SCOTT"));
  bool listed = false;
  // The loop looks through the whole list, since the package's place among SCOTT's packages does
  // not matter.
  for (int i = 0; i < w->cboPackageName->listCount(); ++i) listed |= w->cboPackageName->list(i) == "APP_CTX_PKG";
  EXPECT_TRUE(listed);
  // The name and the package owner make 2; filling the package list does not count as a change.
  EXPECT_EQ(w->txtChangeCnt->text(), "2");
  Type(w->cboPackageName, "APP_CTX_PKG");
  // No type, as ACCESSED LOCALLY, adds no clause.
  EXPECT_EQ(CreateText(w), "/* Create or replace Context Script */\r\n"
                           "CREATE OR REPLACE CONTEXT NEW_CTX USING SCOTT.APP_CTX_PKG");
  w->Toolbar->click("apply");
  // The one box is the earlier notice about the package owner, which is still in the record, so
  // apply itself added none.
  EXPECT_EQ(boxes.count(), 1) << LastBox();
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->cboPackageName->text(), "APP_CTX_PKG");
  EXPECT_EQ(w->lvwRef->count(), 1);
}

TEST_F(SchemaObjectEditorTest, ContextOfAUserWithoutTheDbaViewShowsTheError) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  auto* w = OpenEditor<frmContext>("CONTEXT", "view", "SYS", "APP_CTX");
  ASSERT_NE(w, nullptr);
  // More boxes may follow the first error, so at least one is required and the first alone is
  // examined.
  ASSERT_GE(boxes.count(), 1);
  EXPECT_EQ(boxes.calls().front().prompt, "ORA-00942: table or view does not exist");
  EXPECT_EQ(boxes.calls().front().title, "작업오류");
  // The window still opens, but the failed query leaves its package field empty.
  EXPECT_EQ(w->cboPackageName->text(), "");
}

}  // namespace
}  // namespace tarvik::test

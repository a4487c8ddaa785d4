// The synonym editor on a main window logged on to a fresh demo database.
#include <QLabel>
#include <QScopedValueRollback>

#include "core/runtime_error.h"
#include "editors/schema/editor_fixture.h"
#include "editors/schema/frm_synonym.h"
#include "platform/ui/list_view.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

class SynonymEditorTest : public SchemaEditorTest {
 protected:
  frmSynonym* Open(const QString& mode, const QString& owner, const QString& name,
                   const QString& database = QString()) {
    return OpenEditor<frmSynonym>("SYNONYM", mode, owner, name, database);
  }
  using EditorTest::Type;
  // The user enters a box, types and leaves it.
  static void Type(ui::ComboBox* box, const QString& text) {
    emit box->GotFocus();
    box->setText(text);
    emit box->LostFocus();
  }
  static QString Count(const frmSynonym* w) { return w->txtChangeCnt->text(); }
  static QString Target(const frmSynonym* w) {
    return QStringList{w->cboObjectDBLink->text(), w->cboObjectOwner->text(), w->cboObjectType->text(),
                       w->cboObjectName->text()}
        .join('|');
  }
  static QStringList Items(const ui::ListView* list) {
    QStringList items;
    for (int i = 1; i <= list->count(); ++i)
      items << list->itemAt(i)->key() + '|' + list->itemAt(i)->text() + '|' + list->itemAt(i)->tag() + '|' +
                   list->itemAt(i)->smallIcon();
    return items;
  }
};

TEST_F(SynonymEditorTest, EditLoadsTheSynonymAndItsTarget) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmSynonym* w = Open("edit", "SCOTT", "EMPLOYEES");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Synonym : SCOTT.EMPLOYEES");
  EXPECT_EQ(w->cboOwner->text(), "SCOTT");
  EXPECT_EQ(w->txtName->text(), "EMPLOYEES");
  EXPECT_EQ(w->chkPublic->value(), 0);
  EXPECT_EQ(Target(w), "|SCOTT|TABLE|EMP");
  EXPECT_EQ(w->ObjectId(), ObjectId("SCOTT", "EMPLOYEES", "SYNONYM"));
  EXPECT_EQ(w->lblCreatedTime->text().size(), 19);
  EXPECT_EQ(w->lblLastDDLTime->text().size(), 19);
  // The target's lists are those of its owner and type.
  EXPECT_GE(w->cboObjectOwner->findText("HR"), 0);
  EXPECT_GE(w->cboObjectType->findText("VIEW"), 0);
  EXPECT_GE(w->cboObjectName->findText("DEPT"), 0);
  EXPECT_EQ(Items(w->lvwRef),
            QStringList({Root() + "\\" + ObjectId("SCOTT", "EMP", "TABLE") + "|SCOTT.EMP|TABLE|table"}));
  EXPECT_EQ(Count(w), "0");
  EXPECT_FALSE(Enabled(w, "apply"));
  EXPECT_TRUE(w->Toolbar->buttonVisible("apply"));
  EXPECT_FALSE(w->Toolbar->buttonVisible("add"));
  EXPECT_FALSE(w->Toolbar->buttonVisible("delete"));
  EXPECT_TRUE(w->cboOwner->locked());
  EXPECT_TRUE(w->txtName->isReadOnly());
  EXPECT_FALSE(w->chkPublic->isEnabled());
  EXPECT_FALSE(w->cboObjectOwner->locked());
  EXPECT_EQ(boxes.count(), 0);

  // A public synonym; a target through a link, read and keyed there.
  frmSynonym* pub = Open("edit", "PUBLIC", "EMP");
  EXPECT_EQ(pub->chkPublic->value(), 1);
  EXPECT_EQ(pub->cboOwner->text(), "PUBLIC");
  EXPECT_EQ(Target(pub), "|SCOTT|TABLE|EMP");
  frmSynonym* remote = Open("edit", "SCOTT", "REMOTE_EMP");
  // Written without an owner: neither its type nor its reference is guessed.
  EXPECT_EQ(Target(remote), "REMOTE|||EMP");
  ASSERT_EQ(remote->lvwRef->count(), 0);
  remote->cboObjectOwner->setText("SCOTT");
  remote->cboObjectType->setText("TABLE");
  remote->FillReferencesList();
  ASSERT_EQ(remote->lvwRef->count(), 1);
  EXPECT_TRUE(remote->lvwRef->itemAt(1)->key().startsWith("REMOTE\\"));
  EXPECT_EQ(remote->lvwRef->itemAt(1)->text(), "SCOTT.EMP@REMOTE");
  // A target that does not exist: no type, nothing referenced.
  frmSynonym* nothing = Open("edit", "SCOTT", "NOTHING_SYN");
  EXPECT_EQ(Target(nothing), "|SCOTT||NO_SUCH_TABLE");
  EXPECT_EQ(nothing->lvwRef->count(), 0);
  EXPECT_EQ(boxes.count(), 0);
}

// A public database link and a public synonym may share a name: the load
// takes the synonym's own row.
TEST_F(SynonymEditorTest, TheLoadJoinsOnTheSynonymsOwnType) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  core::MainConnection->Execute("CREATE PUBLIC SYNONYM LOOPBACK FOR SCOTT.DEPT");
  ASSERT_EQ(Value("SELECT COUNT(*) FROM ALL_OBJECTS WHERE OWNER = 'PUBLIC' AND OBJECT_NAME = 'LOOPBACK'"), "2");
  frmSynonym* w = Open("edit", "PUBLIC", "LOOPBACK");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->ObjectId(), ObjectId("PUBLIC", "LOOPBACK", "SYNONYM"));
  EXPECT_EQ(Target(w), "|SCOTT|TABLE|DEPT");
}

TEST_F(SynonymEditorTest, StatementsForTheFields) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  struct Case {
    const char* owner;
    int isPublic;
    const char* name;
    const char* link;
    const char* targetOwner;
    const char* target;
    const char* apply;
    const char* preview;
  };
  const Case cases[] = {
      {"SCOTT", 0, "EMP", "", "HR", "EMPLOYEES", "CREATE OR REPLACE SYNONYM EMP FOR HR.EMPLOYEES",
       "CREATE SYNONYM SCOTT.EMP FOR HR.EMPLOYEES"},
      {"HR", 0, "DEPT", "", "SCOTT", "DEPT", "CREATE OR REPLACE SYNONYM HR.DEPT FOR DEPT",
       "CREATE SYNONYM HR.DEPT FOR DEPT"},
      {"", 1, "EMP_ALL", "", "HR", "JOBS", "CREATE OR REPLACE PUBLIC SYNONYM EMP_ALL FOR HR.JOBS",
       "CREATE PUBLIC SYNONYM EMP_ALL FOR HR.JOBS"},
      // A target of the logged-on user goes without an owner.
      {"HR", 0, "EMP", "", "SCOTT", "EMP", "CREATE OR REPLACE SYNONYM HR.EMP FOR EMP",
       "CREATE SYNONYM HR.EMP FOR EMP"},
      // Typed names go as typed; the link box is upper-cased when left.
      {"scott", 0, "my_emp", "remote", "", "emp", "CREATE OR REPLACE SYNONYM scott.my_emp FOR emp@REMOTE",
       "CREATE SYNONYM scott.my_emp FOR emp@REMOTE"},
      // An empty owner is the logged-on user's.
      {"", 0, "S1", "", "HR", "JOBS", "CREATE OR REPLACE SYNONYM S1 FOR HR.JOBS",
       "CREATE SYNONYM SCOTT.S1 FOR HR.JOBS"},
  };
  for (const Case& c : cases) {
    frmSynonym* w = Open("new", "", "");
    ASSERT_NE(w, nullptr);
    Tick(w->chkPublic, c.isPublic);
    if (!c.isPublic) Type(w->cboOwner, c.owner);
    Type(w->txtName, c.name);
    Type(w->cboObjectDBLink, c.link);
    Type(w->cboObjectOwner, c.targetOwner);
    emit w->cboObjectName->GotFocus();
    w->cboObjectName->setText(c.target);
    EXPECT_EQ(w->ReplaceStatement(), c.apply) << c.name;
    EXPECT_EQ(w->PreviewStatement(), c.preview) << c.name;
  }

  // The preview: the one line in the value viewer.
  frmSynonym* w = Open("edit", "PUBLIC", "DEPT");
  const QString shown = Preview(w);
  EXPECT_EQ(shown, "CREATE PUBLIC SYNONYM DEPT FOR DEPT");
  EXPECT_EQ(boxes.count(), 0);
}

// A name stored in lower case is quoted when the synonym is replaced, so
// the statement reaches that synonym and no other.
TEST_F(SynonymEditorTest, ALoadedLowerCaseNameIsQuoted) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  core::MainConnection->Execute("CREATE SYNONYM \"emp_lc\" FOR \"lower_seq\"");
  frmSynonym* w = Open("edit", "SCOTT", "emp_lc");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Target(w), "|SCOTT|SEQUENCE|lower_seq");
  EXPECT_EQ(w->ReplaceStatement(), "CREATE OR REPLACE SYNONYM \"emp_lc\" FOR \"lower_seq\"");
  Type(w->cboObjectType, "TABLE");
  emit w->cboObjectName->GotFocus();
  w->cboObjectName->setText("DEPT");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_EQ(Value("SELECT TABLE_NAME FROM USER_SYNONYMS WHERE SYNONYM_NAME = 'emp_lc'"), "DEPT");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_SYNONYMS WHERE SYNONYM_NAME = 'EMP_LC'"), "0");
}

TEST_F(SynonymEditorTest, TheTargetBoxesRefillOneAnother) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmSynonym* w = Open("edit", "SCOTT", "EMPLOYEES");
  ASSERT_NE(w, nullptr);
  // The type keeps the name; the name is counted as typed, in its case.
  Type(w->cboObjectType, "view");
  EXPECT_EQ(Target(w), "|SCOTT|VIEW|EMP");
  EXPECT_GE(w->cboObjectName->findText("EMP_DEPT_V"), 0);
  EXPECT_LT(w->cboObjectName->findText("DEPT"), 0);
  EXPECT_EQ(Count(w), "1");
  emit w->cboObjectName->GotFocus();
  w->cboObjectName->setText("emp_dept_v");
  EXPECT_EQ(w->cboObjectName->text(), "emp_dept_v");
  EXPECT_EQ(Count(w), "2");
  // The owner empties type and name and lists its types.
  Type(w->cboObjectOwner, "public");
  EXPECT_EQ(Target(w), "|PUBLIC||");
  EXPECT_GE(w->cboObjectType->findText("SYNONYM"), 0);
  EXPECT_LT(w->cboObjectType->findText("SEQUENCE"), 0);
  EXPECT_EQ(Count(w), "3");
  // Back to the loaded values, one box at a time: the count follows.
  Type(w->cboObjectOwner, "SCOTT");
  Type(w->cboObjectType, "TABLE");
  emit w->cboObjectName->GotFocus();
  w->cboObjectName->setText("EMP");
  EXPECT_EQ(Count(w), "0");
  EXPECT_FALSE(Enabled(w, "apply"));
  // The link empties owner, type and name and lists the link's users.
  Type(w->cboObjectDBLink, "remote");
  EXPECT_EQ(Target(w), "REMOTE|||");
  EXPECT_GE(w->cboObjectOwner->findText("SCOTT"), 0);
  EXPECT_LT(w->cboObjectOwner->findText("HR"), 0);
  EXPECT_EQ(Count(w), "4");
  EXPECT_TRUE(Enabled(w, "apply"));
  // Refresh discards it all.
  w->Toolbar->click("refresh");
  EXPECT_EQ(Target(w), "|SCOTT|TABLE|EMP");
  EXPECT_EQ(Count(w), "0");
  EXPECT_EQ(boxes.count(), 0);
}

TEST_F(SynonymEditorTest, ANewSynonymCountsItsPresetOwnerAndPublicFillsTheOwner) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmSynonym* w = Open("new", "HR", "");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Synonym : New");
  EXPECT_EQ(w->cboOwner->text(), "HR");
  EXPECT_EQ(Count(w), "1");
  EXPECT_TRUE(Enabled(w, "apply"));
  EXPECT_FALSE(Enabled(w, "refresh"));
  EXPECT_EQ(w->lblCreatedTime->text(), "");
  EXPECT_GE(w->cboObjectOwner->findText("SCOTT"), 0);

  frmSynonym* bare = Open("new", "", "");
  EXPECT_EQ(bare->cboOwner->text(), "");
  EXPECT_EQ(Count(bare), "0");
  EXPECT_FALSE(Enabled(bare, "apply"));
  // The box of a new synonym has no loaded value: only the owner counts.
  Tick(bare->chkPublic, 1);
  EXPECT_EQ(bare->cboOwner->text(), "PUBLIC");
  EXPECT_EQ(Count(bare), "1");
  EXPECT_TRUE(Enabled(bare, "apply"));
  Tick(bare->chkPublic, 0);
  EXPECT_EQ(bare->cboOwner->text(), "");
  EXPECT_EQ(Count(bare), "0");
}

TEST_F(SynonymEditorTest, CreatingAPublicSynonymAddsItToThePublicFolder) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  mainwin::Node* pub = ExpandUser("PUBLIC");
  ASSERT_NE(pub, nullptr);
  mainwin::Node* folder = Expand(Child(pub, "Synonym"));
  ASSERT_NE(folder, nullptr);

  window->mnuNewObject_Click(19);
  auto* w = qobject_cast<frmSynonym*>(ActiveChild());
  ASSERT_NE(w, nullptr);
  Tick(w->chkPublic, 1);
  Type(w->txtName, "all_depts");
  Type(w->cboObjectOwner, "SCOTT");
  emit w->cboObjectName->GotFocus();
  w->cboObjectName->setText("NOT_CREATED_YET");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->windowTitle(), "Synonym : PUBLIC.ALL_DEPTS");
  EXPECT_EQ(w->txtName->text(), "ALL_DEPTS");
  EXPECT_EQ(w->chkPublic->value(), 1);
  EXPECT_FALSE(w->chkPublic->isEnabled());
  EXPECT_EQ(Target(w), "|SCOTT||NOT_CREATED_YET");
  EXPECT_EQ(Count(w), "0");
  const QString id = ObjectId("PUBLIC", "ALL_DEPTS", "SYNONYM");
  EXPECT_EQ(w->ObjectId(), id);
  mainwin::Node* node = Find(mainwin::KeyClass::Object, Root() + "\\" + id);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->parent(), folder);
  EXPECT_EQ(node->text(0), "ALL_DEPTS");
}

// Replacing an existing synonym gives its browser node the plain picture;
// a refused statement changes nothing.
TEST_F(SynonymEditorTest, ReplacingResetsTheNodesPictureAndAFailureKeepsTheWindow) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  mainwin::Node* folder = ExpandFolder("SCOTT", "SYNONYM");
  ASSERT_NE(folder, nullptr);
  mainwin::Node* node = Child(folder, "NOTHING_SYN");
  ASSERT_NE(node, nullptr);
  mainwin::BrowserTree::SetImage(node, "synonym_error");
  Choose(node, "Edit");
  auto* w = qobject_cast<frmSynonym*>(ActiveChild());
  ASSERT_NE(w, nullptr);
  Type(w->cboObjectType, "TABLE");
  emit w->cboObjectName->GotFocus();
  w->cboObjectName->setText("DEPT");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_EQ(mainwin::BrowserTree::Image(node), "synonym");
  EXPECT_EQ(Value("SELECT TABLE_NAME FROM USER_SYNONYMS WHERE SYNONYM_NAME = 'NOTHING_SYN'"), "DEPT");
  EXPECT_EQ(Count(w), "0");

  // The server refuses a synonym for itself: the error box, the edits stay.
  Type(w->cboObjectOwner, "");
  emit w->cboObjectName->GotFocus();
  w->cboObjectName->setText("NOTHING_SYN");
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().title, "작업오류");
  EXPECT_EQ(boxes.last().prompt, "ORA-01471: cannot create a synonym with same name as object");
  EXPECT_EQ(w->cboObjectName->text(), "NOTHING_SYN");
  EXPECT_EQ(w->ModeName(), "edit");
}

TEST_F(SynonymEditorTest, ViewLocksEverything) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmSynonym* w = Open("view", "SCOTT", "EMPLOYEES");
  ASSERT_NE(w, nullptr);
  for (ui::ComboBox* box : {w->cboOwner, w->cboObjectDBLink, w->cboObjectOwner, w->cboObjectType, w->cboObjectName})
    EXPECT_TRUE(box->locked()) << box->objectName().toStdString();
  EXPECT_FALSE(w->chkPublic->isEnabled());
  EXPECT_EQ(w->cboObjectOwner->count(), 0);  // no list is filled in "view"
  EXPECT_TRUE(w->Toolbar->buttonVisible("apply"));
  EXPECT_FALSE(Enabled(w, "apply"));
  // The grants are only shown.
  EXPECT_EQ(w->fgPriv->editable(), ui::flexEDNone);

  // Objects behind a link open read-only, whatever mode was asked.
  frmSynonym* remote = Open("edit", "PUBLIC", "EMP", "REMOTE");
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(remote->ModeName(), "view");
  EXPECT_EQ(remote->windowTitle(), "Synonym : PUBLIC.EMP@REMOTE");
  EXPECT_EQ(Target(remote), "|SCOTT|TABLE|EMP");
  ASSERT_EQ(remote->lvwRef->count(), 1);
  EXPECT_TRUE(remote->lvwRef->itemAt(1)->key().startsWith("REMOTE\\"));
  EXPECT_EQ(boxes.count(), 0);
}

}  // namespace
}  // namespace tarvik::test

// The sequence editor on a main window logged on to a fresh demo database,
// opened as the browser and the main menu open it.
#include <QAbstractItemView>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include "editor_fixture.h"
#include "editors/framework/object_popup.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/list_view.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/twips.h"
#include "platform/ui/vb_types.h"
#include "support/qt_warnings.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

class SequenceEditorTest : public SchemaEditorTest {
 protected:
  frmSequence* Open(const QString& mode, const QString& owner, const QString& name,
                    const QString& database = QString()) {
    return OpenEditor<frmSequence>("SEQUENCE", mode, owner, name, database);
  }
};

TEST_F(SequenceEditorTest, EditLoadsEveryFieldAndCountsNothing) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmSequence* w = Open("edit", "SCOTT", "ORDER_SEQ");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Sequence : SCOTT.ORDER_SEQ");
  EXPECT_EQ(w->cboOwner->text(), "SCOTT");
  EXPECT_EQ(w->txtName->text(), "ORDER_SEQ");
  EXPECT_EQ(w->txtLast_Number->text(), "1");
  EXPECT_EQ(w->txtIncrement_By->text(), "10");
  EXPECT_EQ(w->txtMin_Value->text(), "1");
  EXPECT_EQ(w->txtMax_Value->text(), "1000");
  EXPECT_EQ(w->txtCache_Size->text(), "5");
  EXPECT_EQ(w->chkCycle_Flag->value(), 1);
  EXPECT_EQ(w->chkOrder_Flag->value(), 1);
  EXPECT_EQ(w->txtMax_Value->tag(), "1000");
  EXPECT_EQ(w->chkCycle_Flag->tag(), "1");
  EXPECT_EQ(w->lblTitle(2)->text(), "Last number");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  EXPECT_FALSE(Enabled(w, "apply"));
  EXPECT_TRUE(Enabled(w, "refresh"));
  EXPECT_TRUE(w->txtName->isReadOnly());
  EXPECT_TRUE(w->txtLast_Number->isReadOnly());
  EXPECT_FALSE(w->txtMax_Value->isReadOnly());
  EXPECT_EQ(boxes.count(), 0);

  // The server's defaults come back as 10g reports them.
  frmSequence* plain = Open("edit", "SCOTT", "EMP_SEQ");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->txtMax_Value->text(), "999999999999999999999999999");
  EXPECT_EQ(plain->txtCache_Size->text(), "0");
  EXPECT_EQ(plain->chkCycle_Flag->value(), 0);
}

TEST_F(SequenceEditorTest, PrivilegesAndDependantsOfASequence) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmSequence* w = Open("edit", "SCOTT", "INVOICE_SEQ");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Rows(w->fgPriv), "SCOTT|HR|SELECT|1|0\nSCOTT|PUBLIC|ALTER|0|0");
  EXPECT_EQ(w->fgPrivBack->rows(), w->fgPriv->rows());
  EXPECT_EQ(w->lvwRef->count(), 0);
  ASSERT_EQ(w->lvwRefBy->count(), 1);
  EXPECT_EQ(w->lvwRefBy->itemAt(1)->text(), "SCOTT.INVOICE_NO");
  EXPECT_EQ(w->lvwRefBy->itemAt(1)->tag(), "SYNONYM");
  // The owner is not among the grantees; PUBLIC comes last.
  const QString grantees = w->fgPriv->colComboList(2);
  EXPECT_FALSE(grantees.split('|').contains("SCOTT"));
  EXPECT_TRUE(grantees.endsWith("|PUBLIC"));
  EXPECT_EQ(w->fgPriv->colComboList(3), "|Select|Alter|All");

  // Only the Grantable box of a loaded row can change, and it counts.
  bool cancel = false;
  w->GuardPrivilegeEdit(1, 2, &cancel);
  EXPECT_TRUE(cancel);
  cancel = false;
  w->GuardPrivilegeEdit(2, 4, &cancel);
  ASSERT_FALSE(cancel);
  w->fgPriv->setTextMatrix(2, 4, "1");
  w->CountPrivilegeEdit(2, 4);
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
  EXPECT_TRUE(Enabled(w, "apply"));
  w->GuardPrivilegeEdit(2, 4, &cancel);
  w->fgPriv->setTextMatrix(2, 4, "0");
  w->CountPrivilegeEdit(2, 4);
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
}

// The user clicks the cells of an added privilege row: each list opens at
// the click, a choice writes the cell and counts, and Qt has nothing to say.
TEST_F(SequenceEditorTest, ClickingTheCellsOfAnAddedGrantOpensTheirLists) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmSequence* w = Open("edit", "SCOTT", "INVOICE_SEQ");
  ASSERT_NE(w, nullptr);
  QtWarnings warnings;
  ui::FlexGrid* grid = w->fgPriv;
  w->tabObject->select("privilege");
  w->Toolbar->click("add");
  ASSERT_EQ(grid->rows(), 4);
  auto click = [grid](int row, int col) {
    const QPoint at = grid->visualRect(grid->gridData()->index(row, col)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return grid->viewport()->findChild<QComboBox*>("flexGridEditor");
  };
  auto choose = [](QComboBox* list, const QString& item) {
    const int index = list->findText(item);
    ASSERT_GE(index, 0) << item.toStdString();
    list->setCurrentIndex(index);
    list->hidePopup();
    emit list->activated(index);
    QCoreApplication::processEvents();
  };

  QComboBox* grantees = click(3, 2);
  ASSERT_NE(grantees, nullptr);
  EXPECT_TRUE(grantees->view()->isVisible());
  EXPECT_EQ(grantees->itemText(grantees->count() - 1), "PUBLIC");
  choose(grantees, "HR");
  QComboBox* privileges = click(3, 3);
  ASSERT_NE(privileges, nullptr);
  EXPECT_TRUE(privileges->view()->isVisible());
  EXPECT_EQ(privileges->count(), 3);
  choose(privileges, "Alter");
  EXPECT_FALSE(grid->isEditing());
  EXPECT_EQ(Rows(grid), "SCOTT|HR|SELECT|1|0\nSCOTT|PUBLIC|ALTER|0|0\n|HR|Alter||");
  EXPECT_TRUE(Enabled(w, "apply"));

  // The grantee of a loaded grant names what its REVOKE takes back: no list.
  EXPECT_EQ(click(1, 2), nullptr);
  EXPECT_FALSE(grid->isEditing());
  EXPECT_TRUE(warnings.all().isEmpty()) << warnings.text();
  EXPECT_EQ(boxes.count(), 0);
}

TEST_F(SequenceEditorTest, CountFollowsFieldsAwayFromTheirLoadedValues) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmSequence* w = Open("edit", "SCOTT", "EMP_SEQ");
  ASSERT_NE(w, nullptr);
  Type(w->txtIncrement_By, "10");
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
  EXPECT_TRUE(Enabled(w, "apply"));
  Type(w->txtIncrement_By, "1");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  EXPECT_FALSE(Enabled(w, "apply"));

  Type(w->txtIncrement_By, "2");
  Type(w->txtMax_Value, "500");
  EXPECT_EQ(w->txtChangeCnt->text(), "2");
  Type(w->txtMax_Value, "999999999999999999999999999");
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
  Type(w->txtIncrement_By, "1");

  Tick(w->chkCycle_Flag, 1);
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
  Tick(w->chkCycle_Flag, 0);
  EXPECT_EQ(w->txtChangeCnt->text(), "0");

  // Typing several characters counts once; a refresh starts over.
  emit w->txtCache_Size->GotFocus();
  for (const char* text : {"2", "20", "200"}) w->txtCache_Size->setText(text);
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
  w->Toolbar->click("refresh");
  EXPECT_EQ(w->txtCache_Size->text(), "0");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
}

TEST_F(SequenceEditorTest, CreateTexts) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  struct Case {
    const char* owner;
    const char* name;
    const char* start;
    const char* increment;
    const char* max;
    const char* min;
    const char* cache;
    int cycle, order;
    const char* text;
  };
  const Case cases[] = {
      // Only a name: the comment, eight blanks and CREATE on one line.
      {"SCOTT", "SEQ1", "", "", "", "", "", 0, 0, "/* Create Sequence Script */        CREATE SEQUENCE SEQ1 \r\n"},
      // Another owner's sequence; typed lower case is upper-cased.
      {"hr", "seq1", "1", "1", "", "", "", 1, 0,
       "/* Create Sequence Script */        CREATE SEQUENCE HR.SEQ1 \r\n"
       "       START WITH 1 \r\n"
       "       INCREMENT BY 1 \r\n"
       "       CYCLE \r\n"},
      // An empty owner is the logged-on user; every clause in its order.
      {"", "S2", "5", "-1", "10", "-100", "4", 1, 1,
       "/* Create Sequence Script */        CREATE SEQUENCE S2 \r\n"
       "       START WITH 5 \r\n"
       "       INCREMENT BY -1 \r\n"
       "       MAXVALUE 10 \r\n"
       "       MINVALUE -100 \r\n"
       "       CACHE 4 \r\n"
       "       CYCLE \r\n"
       "       ORDER \r\n"},
  };
  for (const Case& c : cases) {
    frmSequence* w = Open("new", "", "");
    ASSERT_NE(w, nullptr);
    w->cboOwner->setText(c.owner);
    Type(w->txtName, c.name);
    Type(w->txtLast_Number, c.start);
    Type(w->txtIncrement_By, c.increment);
    Type(w->txtMax_Value, c.max);
    Type(w->txtMin_Value, c.min);
    Type(w->txtCache_Size, c.cache);
    Tick(w->chkCycle_Flag, c.cycle);
    Tick(w->chkOrder_Flag, c.order);
    EXPECT_EQ(CreateText(w), c.text) << c.name;
    EXPECT_EQ(w->txtName->text(), QString(c.name).toUpper());
    EXPECT_EQ(w->cboOwner->text(), *c.owner ? QString(c.owner).toUpper() : QString("SCOTT"));
  }
  EXPECT_EQ(boxes.count(), 0);

  // Without a name nothing is built; the owner was filled on the way.
  frmSequence* w = Open("new", "", "");
  w->cboOwner->setText("");
  QString text = "untouched";
  EXPECT_FALSE(w->BuildCreateStatement(text));
  EXPECT_EQ(text, "untouched");
  EXPECT_EQ(w->cboOwner->text(), "SCOTT");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, "    Sequence Name 을 입력하세요!              ");
  EXPECT_EQ(boxes.last().title, "작업지시");
}

TEST_F(SequenceEditorTest, AlterTexts) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  struct Case {
    const char* field;
    const char* value;
    const char* clauses;
  };
  const Case cases[] = {
      {"txtMax_Value", "", "       NOMAXVALUE \r\n"},
      {"txtMax_Value", "500", "       MAXVALUE 500 \r\n"},
      {"txtMin_Value", "", "       NOMINVALUE \r\n"},
      {"txtMin_Value", "0", "       MINVALUE 0 \r\n"},
      {"txtCache_Size", "", "       NOCACHE \r\n"},
      {"txtCache_Size", "20", "       CACHE 20 \r\n"},
      {"txtIncrement_By", "3", "       INCREMENT BY 3 \r\n"},
      {"chkCycle_Flag", "0", "       NOCYCLE \r\n"},
      {"chkOrder_Flag", "0", "       NOORDER \r\n"},
  };
  for (const Case& c : cases) {
    frmSequence* w = Open("edit", "SCOTT", "ORDER_SEQ");
    ASSERT_NE(w, nullptr);
    SetField(w, c.field, c.value);
    EXPECT_EQ(AlterText(w), QString("/* Alter Sequence Script */\r\nALTER SEQUENCE ORDER_SEQ \r\n") + c.clauses)
        << c.field << "=" << c.value;
  }

  // Several changes come in the clause order; the start never takes part.
  frmSequence* w = Open("edit", "SCOTT", "ORDER_SEQ");
  Tick(w->chkOrder_Flag, 0);
  Type(w->txtCache_Size, "");
  Type(w->txtIncrement_By, "1");
  Type(w->txtMax_Value, "2000");
  EXPECT_EQ(AlterText(w),
            "/* Alter Sequence Script */\r\nALTER SEQUENCE ORDER_SEQ \r\n"
            "       INCREMENT BY 1 \r\n"
            "       MAXVALUE 2000 \r\n"
            "       NOCACHE \r\n"
            "       NOORDER \r\n");

  // A name stored in lower case is quoted, so the ALTER reaches it.
  frmSequence* lower = Open("edit", "SCOTT", "lower_seq");
  ASSERT_NE(lower, nullptr);
  Type(lower->txtIncrement_By, "7");
  EXPECT_EQ(AlterText(lower),
            "/* Alter Sequence Script */\r\nALTER SEQUENCE \"lower_seq\" \r\n       INCREMENT BY 7 \r\n");
  lower->Toolbar->click("apply");
  EXPECT_EQ(Value("SELECT INCREMENT_BY FROM USER_SEQUENCES WHERE SEQUENCE_NAME = 'lower_seq'"), "7");
  EXPECT_EQ(boxes.count(), 0);
}

TEST_F(SequenceEditorTest, NothingToApplyWhenOnlyTheIncrementWasEmptied) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmSequence* w = Open("edit", "SCOTT", "ORDER_SEQ");
  Type(w->txtIncrement_By, "");
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
  EXPECT_EQ(AlterText(w), "");
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, "        처리할 작업이 없습니다!                  ");
  EXPECT_EQ(boxes.last().title, "작업지시");
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
}

TEST_F(SequenceEditorTest, ViewLocksEveryField) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmSequence* w = Open("view", "SCOTT", "INVOICE_SEQ");
  ASSERT_NE(w, nullptr);
  for (ui::TextBox* box : {w->txtName, w->txtLast_Number, w->txtIncrement_By, w->txtMin_Value, w->txtMax_Value,
                           w->txtCache_Size})
    EXPECT_TRUE(box->isReadOnly()) << box->objectName().toStdString();
  EXPECT_TRUE(w->cboOwner->locked());
  EXPECT_FALSE(w->chkCycle_Flag->isEnabled());
  EXPECT_FALSE(w->chkOrder_Flag->isEnabled());
  EXPECT_EQ(w->fgPriv->backColor(), ui::vbColor(ui::vbGrey));
  for (const char* key : {"apply", "addseparator", "add", "delete"}) EXPECT_FALSE(Visible(w, key)) << key;
  EXPECT_TRUE(Visible(w, "script"));
  bool cancel = false;
  w->GuardPrivilegeEdit(1, 4, &cancel);
  EXPECT_TRUE(cancel);
  w->tabObject->select("privilege");
  EXPECT_FALSE(Enabled(w, "add"));
}

TEST_F(SequenceEditorTest, CreateWithAGrantBecomesEditAndJoinsTheBrowser) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  mainwin::Node* folder = ExpandFolder("SCOTT", "SEQUENCE");
  ASSERT_NE(folder, nullptr) << "SCOTT's Sequence folder";

  // From the main menu's New list: the logged-on user is preset and counts.
  window->mnuNewObject_Click(18);
  auto* w = qobject_cast<frmSequence*>(ActiveChild());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Sequence : New");
  EXPECT_EQ(w->cboOwner->text(), "SCOTT");
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
  EXPECT_EQ(w->fgPriv->rows(), 1);
  EXPECT_EQ(w->lblTitle(2)->text(), "Start with");
  EXPECT_FALSE(Enabled(w, "refresh"));
  EXPECT_FALSE(Enabled(w, "apply"));
  Type(w->txtName, "new_seq");
  EXPECT_TRUE(Enabled(w, "apply"));
  Type(w->txtLast_Number, "5");
  AddGrant(w, "PUBLIC", "Select");

  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->windowTitle(), "Sequence : SCOTT.NEW_SEQ");
  EXPECT_EQ(w->txtName->text(), "NEW_SEQ");
  EXPECT_EQ(w->txtLast_Number->text(), "5");
  EXPECT_EQ(w->lblTitle(2)->text(), "Last number");
  EXPECT_TRUE(w->txtName->isReadOnly());
  EXPECT_TRUE(w->cboOwner->locked());
  EXPECT_TRUE(Enabled(w, "refresh"));
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  EXPECT_EQ(Rows(w->fgPriv), "SCOTT|PUBLIC|SELECT|0|0");
  EXPECT_EQ(Value("SELECT PRIVILEGE FROM USER_TAB_PRIVS WHERE TABLE_NAME = 'NEW_SEQ' AND GRANTEE = 'PUBLIC'"),
            "SELECT");
  // The node went into the expanded folder.
  const QString id = Value("SELECT OBJECT_ID FROM USER_OBJECTS WHERE OBJECT_NAME = 'NEW_SEQ'");
  mainwin::Node* node = Find(mainwin::KeyClass::Object, Root() + "\\" + id);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->parent(), folder);
  EXPECT_EQ(node->text(0), "NEW_SEQ");
}

TEST_F(SequenceEditorTest, AFailedGrantAfterTheCreateIsRetriedWithoutCreatingAgain) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmSequence* w = Open("new", "SCOTT", "");
  ASSERT_NE(w, nullptr);
  Type(w->txtName, "RETRY_SEQ");
  AddGrant(w, "NOBODY", "Select");
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, "ORA-01917: user or role 'NOBODY' does not exist");
  EXPECT_EQ(boxes.last().title, "Tarvik");
  EXPECT_EQ(boxes.last().icon(), 0);
  // The sequence exists; the window keeps its edits and stays new.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_SEQUENCES WHERE SEQUENCE_NAME = 'RETRY_SEQ'"), "1");
  EXPECT_EQ(w->ModeName(), "new");
  EXPECT_EQ(w->windowTitle(), "Sequence : New");
  EXPECT_EQ(w->fgPriv->textMatrix(1, 2), "NOBODY");
  EXPECT_NE(w->txtChangeCnt->text(), "0");

  // The retry passes over the CREATE that ran.
  bool cancel = false;
  w->GuardPrivilegeEdit(1, 2, &cancel);
  w->fgPriv->setTextMatrix(1, 2, "HR");
  w->CountPrivilegeEdit(1, 2);
  boxes.clear();
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->windowTitle(), "Sequence : SCOTT.RETRY_SEQ");
  EXPECT_EQ(Rows(w->fgPriv), "SCOTT|HR|SELECT|0|0");
}

TEST_F(SequenceEditorTest, RevokesADeletedGrant) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmSequence* w = Open("edit", "SCOTT", "INVOICE_SEQ");
  // "delete" follows the current row as the page is shown.
  w->fgPriv->setRow(2);
  w->tabObject->select("privilege");
  ASSERT_TRUE(Enabled(w, "delete"));
  w->Toolbar->click("delete");
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
  EXPECT_TRUE(w->fgPriv->rowHidden(2));
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_EQ(Rows(w->fgPriv), "SCOTT|HR|SELECT|1|0");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_TAB_PRIVS WHERE TABLE_NAME = 'INVOICE_SEQ' AND GRANTEE = 'PUBLIC'"),
            "0");
}

TEST_F(SequenceEditorTest, ScriptShowsTheCreateFormWithItsGrants) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmSequence* w = Open("edit", "SCOTT", "INVOICE_SEQ");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Preview(w),
            "/* Create Sequence Script */        CREATE SEQUENCE INVOICE_SEQ \r\n"
            "       START WITH 100 \r\n"
            "       INCREMENT BY 5 \r\n"
            "       MAXVALUE 100000 \r\n"
            "       MINVALUE 1 \r\n"
            "       CACHE 10 \r\n"
            "       ORDER \r\n"
            ";\r\n\r\n"
            "/* Grant & Revoke Privilege */\r\n"
            "GRANT SELECT ON INVOICE_SEQ TO HR WITH GRANT OPTION;\r\n"
            "GRANT ALTER ON INVOICE_SEQ TO PUBLIC;\r\n");
}

TEST_F(SequenceEditorTest, ASequenceThroughALinkOpensReadOnly) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmSequence* w = Open("edit", "SCOTT", "REMOTE_SEQ", "REMOTE");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->ModeName(), "view");
  EXPECT_EQ(w->windowTitle(), "Sequence : SCOTT.REMOTE_SEQ@REMOTE");
  EXPECT_EQ(w->txtLast_Number->text(), "42");
  EXPECT_EQ(w->txtIncrement_By->text(), "2");
  EXPECT_FALSE(Visible(w, "apply"));
  EXPECT_EQ(boxes.count(), 0);
}

TEST_F(SequenceEditorTest, TheBrowsersEditOpensTheSequenceUnderItsNode) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  mainwin::Node* folder = ExpandFolder("SCOTT", "SEQUENCE");
  ASSERT_NE(folder, nullptr);
  mainwin::Node* node = Child(folder, "ORDER_SEQ");
  ASSERT_NE(node, nullptr);
  Choose(node, "Edit");
  auto* w = qobject_cast<frmSequence*>(ActiveChild());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->windowTitle(), "Sequence : SCOTT.ORDER_SEQ");
  EXPECT_EQ(w->txtIncrement_By->text(), "10");
}

TEST_F(SequenceEditorTest, ANewSequenceOfAGivenOwner) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmSequence* w = Open("new", "HR", "");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->cboOwner->text(), "HR");
  EXPECT_EQ(w->cboOwner->tag(), "HR");
  const QStringList grantees = w->fgPriv->colComboList(2).split('|');
  EXPECT_FALSE(grantees.contains("HR"));
  EXPECT_TRUE(grantees.contains("SCOTT"));
}

// A quoted name is created as typed (upper-cased) and the window then
// carries the name the server stored.
TEST_F(SequenceEditorTest, AQuotedNameIsReloadedAsStored) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmSequence* w = Open("new", "", "");
  ASSERT_NE(w, nullptr);
  Type(w->txtName, "\"bill no\"");
  Type(w->txtIncrement_By, "2");
  EXPECT_EQ(CreateText(w), "/* Create Sequence Script */        CREATE SEQUENCE \"BILL NO\" \r\n"
                           "       INCREMENT BY 2 \r\n");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_EQ(w->ObjectName(), "BILL NO");
  EXPECT_EQ(w->windowTitle(), "Sequence : SCOTT.BILL NO");
  EXPECT_EQ(w->txtName->text(), "BILL NO");
  EXPECT_EQ(w->txtIncrement_By->text(), "2");
  Type(w->txtCache_Size, "5");
  EXPECT_EQ(AlterText(w), "/* Alter Sequence Script */\r\nALTER SEQUENCE \"BILL NO\" \r\n       CACHE 5 \r\n");
}

TEST_F(SequenceEditorTest, RightPressOnADependantShowsItsObjectMenu) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmSequence* w = Open("edit", "SCOTT", "INVOICE_SEQ");
  ASSERT_NE(w, nullptr);
  w->tabObject->select("reference");
  ui::ListItem* item = w->lvwRefBy->itemAt(1);
  ASSERT_NE(item, nullptr);
  const QPoint at = ui::Twips::toTwips(w->lvwRefBy->visualItemRect(item).center());
  std::vector<QString> offered;
  core::popupHook() = [&](const std::vector<std::pair<int, QString>>& items) {
    for (const auto& entry : items) offered.push_back(entry.second);
    return 0;
  };
  // Beside the items nothing happens.
  w->ShowReferenceMenu(w->lvwRefBy, 2, 0, at.x(), at.y() + 3000);
  EXPECT_TRUE(offered.empty());
  w->ShowReferenceMenu(w->lvwRefBy, 2, 0, at.x(), at.y());
  EXPECT_EQ(w->lvwRefBy->selectedItem(), item);
  // The object popup of the item's synonym.
  EXPECT_EQ(offered, std::vector<QString>({"New", "View", "Rename", "Drop"}));
  EXPECT_EQ(editors::RequestFromItem(*item).RequestName, "INVOICE_NO");
}

// Fields half loaded over old Tags are never applied: "apply" waits for a
// load that succeeds.
TEST_F(SequenceEditorTest, AFailedLoadKeepsApplyDisabled) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmSequence* w = Open("edit", "SCOTT", "ORDER_SEQ");
  ASSERT_NE(w, nullptr);
  Type(w->txtCache_Size, "7");
  ASSERT_TRUE(Enabled(w, "apply"));
  const auto connection = core::MainConnection;
  core::MainConnection.reset();
  w->Toolbar->click("refresh");
  core::MainConnection = connection;
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().title, "작업오류");
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
  EXPECT_FALSE(Enabled(w, "apply"));
  Type(w->txtCache_Size, "8");
  EXPECT_FALSE(Enabled(w, "apply"));
  w->Toolbar->click("refresh");
  EXPECT_EQ(w->txtCache_Size->text(), "5");
  Type(w->txtCache_Size, "9");
  EXPECT_TRUE(Enabled(w, "apply"));
}

}  // namespace
}  // namespace tarvik::test

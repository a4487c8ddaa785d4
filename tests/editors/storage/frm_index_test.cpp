// The index editor on a fresh demo database: each kind of demo index
// loaded, the storage-type switch, Unlimited, the CREATE and ALTER INDEX
// texts, apply and reload, and the DBA_/USER_ fallbacks of the load.
#include <QFrame>

#include "storage_editor_fixture.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

// Drives the index editor window against the demo database and compares its field texts, tags,
// locks, tabs and generated SQL with literal expectations. Start logs a user on and has to succeed
// before OpenIndex can show a window in edit, view or new mode. From there a test changes fields,
// then either reads the statement through AlterText, CreateText or Script without running it, or
// clicks apply and checks what the window reloads. The fixture's boxes record the messages shown,
// so a count of zero stands for a run without a notice or a database error. Fields gives the tests
// one line per window to compare.
class IndexEditorTest : public StorageEditorTest {
 protected:
  // The General page as one line: what is indexed, then the storage.
  static QString Fields(const frmIndex* w) {
    // The order of these sixteen values is fixed by the literals in the tests below, so adding or
    // moving one means changing them all. A bar separates them because the column list has commas
    // of its own. The ending "1||1|" reads: Min Extents 1, Max Extents empty, Unlimited ticked,
    // Pct Increase empty.
    return QStringList{w->cboTableOwner->text(),   w->cboObjectType->text(),  w->cboTableName->text(),
                       w->cboIndexType->text(),    w->cboStorageType->text(), w->txtColumn->text(),
                       w->cboTablespace->text(),   w->txtPctFree->text(),     w->txtIniTrans->text(),
                       w->txtMaxTrans->text(),     w->txtInitialExtent->text(), w->txtNextExtent->text(),
                       w->txtMinExtents->text(),   w->txtMaxExtents->text(),
                       QString::number(w->chkUnlimited->value()), w->txtPctIncrease->text()}
        .join('|');
  }
};

TEST_F(IndexEditorTest, LoadsEachKindOfDemoIndex) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  // Each pair is an index name and its expected Fields line. A cluster's index gives the cluster
  // in the table name place, and the index on an expression shows the system's hidden column name,
  // not the expression.
  const std::pair<const char*, const char*> cases[] = {
      {"EMP_DEPTNO_IX", "SCOTT|TABLE|EMP|NORMAL|NORMAL|DEPTNO|USERS|10|2|255|64K|1M|1||1|"},
      {"EMP_NAME_JOB_IX", "SCOTT|TABLE|EMP|NORMAL|NORMAL|ENAME,JOB DESC|USERS|20|4|255|64K|128K|1||1|0"},
      {"EMP_UPPER_NAME_IX", "SCOTT|TABLE|EMP|NORMAL|NORMAL|SYS_NC00010$|USERS|10|2|255|64K|1M|1||1|"},
      {"EMP_JOB_BIX", "SCOTT|TABLE|EMP|BITMAP|NORMAL|JOB|USERS|10|2|255|64K|1M|1||1|"},
      {"ALL_TYPES_CODE_UX", "SCOTT|TABLE|ALL_TYPES|UNIQUE|NORMAL|CODE,DEPTNO|USERS|10|2|255|64K|1M|1||1|"},
      {"PK_EMP", "SCOTT|TABLE|EMP|PRIMARY|NORMAL|EMPNO|USERS|10|2|255|64K|1M|1||1|"},
      {"EMP_SKILLS_PK", "SCOTT|TABLE|EMP_SKILLS|IOT - TOP|NORMAL|EMPNO,SKILL|USERS|10|2|255|64K|1M|1||1|"},
      {"EMP_DEPT_CLU_IX", "SCOTT|CLUSTER|EMP_DEPT_CLU|NORMAL|NORMAL|DEPTNO|USERS|10|2|255|64K|1M|1||1|"},
      // A partitioned index keeps its attributes with its partitions.
      {"SALES_DATE_IX", "SCOTT|TABLE|SALES|NORMAL|PARTITION|SALE_DATE|||||||||0|"},
  };
  // The windows stay open side by side while the loop goes on, so a load must not depend on what
  // an earlier window left behind.
  for (const auto& [name, fields] : cases) {
    frmIndex* w = OpenIndex("edit", "SCOTT", name);
    ASSERT_NE(w, nullptr) << name;
    EXPECT_EQ(w->windowTitle(), QString("Index : SCOTT.") + name);
    EXPECT_EQ(Fields(w), fields) << name;
    EXPECT_EQ(w->cboOwner->text() + "." + w->txtName->text(), QString("SCOTT.") + name);
    // Filling the fields during a load must not count as editing, or apply would be enabled on an
    // index nobody has touched.
    EXPECT_EQ(w->txtChangeCnt->text(), "0") << name;
    EXPECT_FALSE(Enabled(w, "apply")) << name;
    // Every field keeps what it loaded; Unlimited as "1".
    EXPECT_EQ(w->txtColumn->tag(), w->txtColumn->text());
    // The tag holds the loaded value that later edits are compared with, so it has to equal the
    // text right after the load.
    EXPECT_EQ(w->cboIndexType->tag(), w->cboIndexType->text());
    // SALES_DATE_IX is the one partitioned index in the table: it gets the second tab and loses
    // the storage frame, because its storage belongs to the partitions.
    const bool partitioned = QString(name) == "SALES_DATE_IX";
    EXPECT_EQ(w->chkUnlimited->tag(), partitioned ? "0" : "1");
    EXPECT_EQ(w->tabObject->count(), partitioned ? 2 : 1) << name;
    EXPECT_EQ(w->fraStorage->isHidden(), partitioned) << name;
  }
  EXPECT_EQ(boxes.count(), 0);
}

TEST_F(IndexEditorTest, PartitionsOfALocalIndex) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmIndex* w = OpenIndex("edit", "SCOTT", "SALES_DATE_IX");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Tabs(w->tabObject), QStringList({"general=General", "partition=Partition "}));
  // A NULL PCT_INCREASE leaves two blanks before the bracket.
  EXPECT_EQ(Rows(w->fgPart),
            "SALES_2005|TO_DATE('2006-01-01', 'YYYY-MM-DD')|tablespace USERS pctfree 10 initrans 2 maxtrans 255 "
            "storage ( initial 64K next 1M minextents 1 maxextents unlimited  )|USERS|10|2|255|64K|1M|1|unlimited||\n"
            "SALES_2006|TO_DATE('2007-01-01', 'YYYY-MM-DD')|tablespace TS_DATA pctfree 10 initrans 2 maxtrans 255 "
            "storage ( initial 64K next 1M minextents 1 maxextents unlimited  )|TS_DATA|10|2|255|64K|1M|1|unlimited||\n"
            "SALES_MAX|MAXVALUE|tablespace TS_DATA pctfree 10 initrans 2 maxtrans 255 "
            "storage ( initial 64K next 1M minextents 1 maxextents unlimited  )|TS_DATA|10|2|255|64K|1M|1|unlimited||");
  // One heading row and three partitions make four rows, and the second grid must have as many as
  // the visible one.
  EXPECT_EQ(w->fgPartBack->rows(), 4);
  // Column 0 carries the state of the row, and a loaded row starts as unchanged.
  EXPECT_EQ(w->fgPart->textMatrix(1, 0), core::RowStateUnchanged);
  // Columns 4 to 13 hold one by one the values that column 3 shows as a single storage text, from
  // the tablespace in 4 to Max Extents in 11, so they are kept out of sight.
  for (int c = 4; c <= 13; ++c) EXPECT_TRUE(w->fgPart->colHidden(c)) << c;

  // Loaded cells refuse editing; an added row takes Values and Storage.
  w->tabObject->select("partition");
  EXPECT_TRUE(Enabled(w, "add"));
  // Row 0 is the heading. With the cursor there, delete must still be disabled when the Partition
  // page comes back, since there is no partition to delete.
  w->fgPart->setRow(0);
  w->tabObject->select("general");
  // Add and delete work on the partition grid, so they go off while the General page is in front.
  EXPECT_FALSE(Enabled(w, "add"));
  EXPECT_FALSE(Enabled(w, "delete"));
  w->tabObject->select("partition");
  EXPECT_FALSE(Enabled(w, "delete"));
  TypeCell(w->fgPart, 1, 2, "X");
  EXPECT_EQ(w->fgPart->textMatrix(1, 2), "TO_DATE('2006-01-01', 'YYYY-MM-DD')");
  w->Toolbar->click("add");
  // The name is typed as well to show that it is refused: column 1 of the added row is still empty
  // below, while columns 2 and 3 may be filled.
  TypeCell(w->fgPart, 4, 1, "P_NEW");
  TypeCell(w->fgPart, 4, 2, "MAXVALUE");
  TypeCell(w->fgPart, 4, 3, "tablespace USERS");
  EXPECT_EQ(w->fgPart->textMatrix(4, 1), "");
  EXPECT_EQ(w->txtChangeCnt->text(), "2");
  EXPECT_TRUE(Enabled(w, "apply"));
  // Deleting a loaded row hides it and counts one.
  w->fgPart->setRow(2);
  // The row is hidden and not removed, so the rows after it keep their numbers.
  w->Toolbar->click("delete");
  EXPECT_TRUE(w->fgPart->rowHidden(2));
  EXPECT_EQ(w->txtChangeCnt->text(), "3");
  // No statement covers the grid: apply has nothing to run.
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  // The notice says that there is no work to process. Its blanks are part of the compared prompt.
  EXPECT_EQ(boxes.last().prompt, "        처리할 작업이 없습니다!                  ");
}

TEST_F(IndexEditorTest, ANewIndexWindow) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  // Entry 12 of the New menu has to bring up an index window. The cast gives null if the active
  // child is another kind of window.
  window->mnuNewObject_Click(12);
  auto* w = qobject_cast<frmIndex*>(ActiveChild());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Index : New");
  EXPECT_EQ(w->cboOwner->text(), "SCOTT");
  EXPECT_EQ(w->cboOwner->tag(), "SCOTT");
  EXPECT_TRUE(w->cboOwner->listCount() > 0);
  // Nothing is filled in but the Unlimited box, which reads 0 when it is not ticked.
  EXPECT_EQ(Fields(w), "||||||||||||||0|");
  // An index of -1 means that no entry of the list is chosen, so the user has to pick each type.
  for (ui::ComboBox* list : {w->cboObjectType, w->cboIndexType, w->cboStorageType})
    EXPECT_EQ(list->listIndex(), -1) << list->objectName().toStdString();
  EXPECT_FALSE(w->fraStorage->isHidden());
  // Both pages are there until a storage type is chosen, and so is the storage frame.
  EXPECT_EQ(Tabs(w->tabObject), QStringList({"general=General", "partition=Partition "}));
  EXPECT_TRUE(Visible(w, "apply"));
  EXPECT_FALSE(Enabled(w, "apply"));
  EXPECT_FALSE(Enabled(w, "refresh"));
  EXPECT_FALSE(Visible(w, "ddl"));
  for (QWidget* field : std::initializer_list<QWidget*>{w->cboOwner, w->txtName, w->cboTableName, w->cboIndexType,
                                                        w->txtColumn, w->cboTablespace, w->txtMinExtents})
    EXPECT_FALSE(Locked(field)) << field->objectName().toStdString();

  // The preset owner counted; the name enables apply, and clearing it again disables it.
  const int preset = w->txtChangeCnt->text().toInt();
  Type(w->txtName, "X");
  EXPECT_EQ(w->txtChangeCnt->text().toInt(), preset + 1);
  EXPECT_TRUE(Enabled(w, "apply"));
  Type(w->txtName, "");
  EXPECT_FALSE(Enabled(w, "apply"));
  // The fixed lists count like any field.
  emit w->cboIndexType->GotFocus();
  w->cboIndexType->setText("UNIQUE");
  EXPECT_EQ(w->txtChangeCnt->text().toInt(), preset + 1);
  emit w->cboObjectType->GotFocus();
  w->cboObjectType->setText("TABLE");
  EXPECT_EQ(w->txtChangeCnt->text().toInt(), preset + 2);
}

TEST_F(IndexEditorTest, TheStorageTypeShowsTheFrameOrThePartitionTab) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmIndex* w = OpenIndex("new", "", "");
  ASSERT_NE(w, nullptr);
  const QStringList both{"general=General", "partition=Partition "};
  const QStringList general{"general=General"};
  // A tab put back by the switch has no blank after its caption, unlike the one the window opens
  // with. The two lists therefore tell a tab that stayed from one that was removed and added
  // again.
  const QStringList added{"general=General", "partition=Partition"};
  struct Step {
    const char* type;
    bool frameShown;
    QStringList tabs;
  };
  // The first step keeps the original tab, the second removes it and the third adds a new one. The
  // repeated PARTITION must not add a second tab, and the repeated TEMPORARY must cope with a tab
  // that is already gone. TEMPORARY hides the frame too, and NORMAL at the end brings it back.
  const Step steps[] = {{"PARTITION", false, both},  {"NORMAL", true, general},    {"PARTITION", false, added},
                        {"PARTITION", false, added}, {"TEMPORARY", false, general}, {"TEMPORARY", false, general},
                        {"NORMAL", true, general}};
  for (const Step& s : steps) {
    Type(w->cboStorageType, s.type);
    EXPECT_EQ(!w->fraStorage->isHidden(), s.frameShown) << s.type;
    EXPECT_EQ(Tabs(w->tabObject), s.tabs) << s.type;
  }
  // The Partition page shown when its tab goes leaves the General page in front.
  Type(w->cboStorageType, "PARTITION");
  // The page about to lose its tab is brought to the front first. Without a move to General, the
  // window would be left showing a page that no tab leads to.
  w->tabObject->select("partition");
  Type(w->cboStorageType, "NORMAL");
  EXPECT_EQ(w->tabObject->selectedKey(), "general");
  // Frame 1 belongs to the General page and frame 2 to the Partition page, so the frames must
  // change along with the selected tab.
  EXPECT_FALSE(w->fraBorder(1)->isHidden());
  EXPECT_TRUE(w->fraBorder(2)->isHidden());
}

TEST_F(IndexEditorTest, ModesLockTheirFields) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmIndex* edit = OpenIndex("edit", "SCOTT", "EMP_NAME_JOB_IX");
  ASSERT_NE(edit, nullptr);
  // These say which index it is, or are set when it is created, such as the tablespace, INITIAL
  // and MINEXTENTS. The fields left open below are the ones the ALTER INDEX text can carry.
  for (QWidget* field : std::initializer_list<QWidget*>{
           edit->cboOwner, edit->txtName, edit->cboTableOwner, edit->cboTableName, edit->cboObjectType,
           edit->cboIndexType, edit->cboStorageType, edit->txtColumn, edit->cboTablespace, edit->txtInitialExtent,
           edit->txtMinExtents})
    EXPECT_TRUE(Locked(field)) << field->objectName().toStdString();
  for (QWidget* field : std::initializer_list<QWidget*>{edit->txtPctFree, edit->txtIniTrans, edit->txtMaxTrans,
                                                        edit->txtNextExtent, edit->txtMaxExtents,
                                                        edit->chkUnlimited, edit->txtPctIncrease})
    EXPECT_FALSE(Locked(field)) << field->objectName().toStdString();
  // Loaded with Unlimited, Max Extents is empty yet editable.
  EXPECT_EQ(edit->txtMaxExtents->text(), "");
  EXPECT_EQ(edit->fgPart->backColor(), ui::vbColor(ui::vbWindowBackground));
  // In edit mode the column button must do nothing that ends in a message, as the column list is
  // locked.
  edit->Toolbar->click("column");
  EXPECT_EQ(boxes.count(), 0);

  frmIndex* view = OpenIndex("view", "SCOTT", "SALES_DATE_IX");
  ASSERT_NE(view, nullptr);
  for (QWidget* field : std::initializer_list<QWidget*>{view->txtPctFree, view->txtNextExtent, view->txtMaxExtents,
                                                        view->chkUnlimited, view->txtPctIncrease})
    EXPECT_TRUE(Locked(field)) << field->objectName().toStdString();
  EXPECT_EQ(view->fgPart->backColor(), ui::vbColor(ui::vbGrey));
  for (const char* key : {"apply", "add", "delete"}) EXPECT_FALSE(Visible(view, key)) << key;
  // The flag starts as false, so a true afterwards can only have been set by the handler of
  // BeforeEdit.
  bool cancel = false;
  emit view->fgPart->BeforeEdit(1, 2, &cancel);
  EXPECT_TRUE(cancel);
  std::vector<QString> offered;
  // The hook stands in for the popup menu and collects the captions it is given. If the list is
  // still empty after the mouse press, a view window offered no entries on its grid.
  core::popupHook() = [&](const std::vector<std::pair<int, QString>>& items) {
    for (const auto& entry : items) offered.push_back(entry.second);
    return 0;
  };
  emit view->fgPart->MouseDown(2, 0, 100, 100);
  EXPECT_TRUE(offered.empty());
}

TEST_F(IndexEditorTest, UnlimitedEmptiesAndLocksMaxExtents) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  // The demo index loads as Unlimited, so it first gets a real limit. This has to happen before
  // the window opens, because the window compares with the values it loaded.
  AsSystem("ALTER INDEX SCOTT.EMP_DEPTNO_IX STORAGE (MAXEXTENTS 121)");
  frmIndex* w = OpenIndex("edit", "SCOTT", "EMP_DEPTNO_IX");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->txtMaxExtents->text(), "121");
  EXPECT_EQ(w->chkUnlimited->tag(), "0");
  emit w->txtPctFree->GotFocus();
  w->chkUnlimited->setValue(1);
  // Ticking Unlimited also empties Max Extents, yet the two together count as one change and give
  // one MAXEXTENTS line.
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
  EXPECT_EQ(w->txtMaxExtents->text(), "");
  EXPECT_TRUE(Locked(w->txtMaxExtents));
  EXPECT_EQ(AlterText(w), "ALTER INDEX EMP_DEPTNO_IX\r\n    STORAGE \r\n       ( \r\n        MAXEXTENTS UNLIMITED\r\n       )");
  w->chkUnlimited->setValue(0);
  EXPECT_FALSE(Locked(w->txtMaxExtents));
  // The old limit of 121 does not come back when the box is cleared. The user has to type a number
  // again.
  EXPECT_EQ(w->txtMaxExtents->text(), "");

  // Unchecking alone counts nothing: apply waits for a number.
  frmIndex* u = OpenIndex("edit", "SCOTT", "EMP_NAME_JOB_IX");
  ASSERT_NE(u, nullptr);
  u->chkUnlimited->setValue(0);
  EXPECT_EQ(u->txtChangeCnt->text(), "0");
  EXPECT_FALSE(Enabled(u, "apply"));
  // Nothing between the brackets is left out with the clause.
  EXPECT_EQ(AlterText(u), "");
  Type(u->txtMaxExtents, "200");
  EXPECT_TRUE(Enabled(u, "apply"));
  EXPECT_EQ(AlterText(u), "ALTER INDEX EMP_NAME_JOB_IX\r\n    STORAGE \r\n       ( \r\n        MAXEXTENTS 200\r\n       )");
}

TEST_F(IndexEditorTest, CreateTexts) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  struct Case {
    const char* owner;
    const char* name;
    const char* tableOwner;
    const char* objectType;
    const char* table;
    const char* indexType;
    const char* columns;
    const char* storageType;
    const char* tablespace;
    const char* pctFree;
    const char* initial;
    const char* maxExtents;
    int unlimited;
    const char* text;
  };
  // UNIQUE and BITMAP appear as words in the statement, while PRIMARY and NORMAL both give a plain
  // CREATE INDEX. An owner is written when it differs from the logged-on SCOTT. The table owner is
  // compared as typed, so a lower-case "scott" does not match and ON scott.emp keeps its owner.
  const Case cases[] = {
      // Another user's index, with the storage of a unique index.
      {"HR", "ORD_IX", "HR", "TABLE", "ORDERS", "UNIQUE", "CUST_ID,ORD_DATE DESC", "NORMAL", "USERS", "10", "64K",
       "", 1,
       "CREATE UNIQUE INDEX HR.ORD_IX\r\n    ON HR.ORDERS (CUST_ID,ORD_DATE DESC)\r\n    TABLESPACE USERS\r\n"
       "    PCTFREE 10\r\n    STORAGE \r\n       ( \r\n        INITIAL 64K\r\n        MAXEXTENTS UNLIMITED\r\n"
       "       )"},
      // The user's own on the user's own table: no owner on either line.
      {"SCOTT", "EMP_X", "SCOTT", "TABLE", "EMP", "BITMAP", "JOB", "", "", "", "", "", 0,
       "CREATE BITMAP INDEX EMP_X\r\n    ON EMP (JOB)"},
      {"SCOTT", "EMP_X", "SCOTT", "TABLE", "EMP", "PRIMARY", "EMPNO", "", "", "", "", "", 0,
       "CREATE INDEX EMP_X\r\n    ON EMP (EMPNO)"},
      // Unlimited alone writes a storage clause.
      {"SCOTT", "EMP_X", "SCOTT", "TABLE", "EMP", "NORMAL", "ENAME", "NORMAL", "", "", "", "", 1,
       "CREATE INDEX EMP_X\r\n    ON EMP (ENAME)\r\n    STORAGE \r\n       ( \r\n        MAXEXTENTS UNLIMITED\r\n"
       "       )"},
      {"SCOTT", "EMP_X", "SCOTT", "TABLE", "EMP", "NORMAL", "ENAME", "NORMAL", "", "", "", "50", 0,
       "CREATE INDEX EMP_X\r\n    ON EMP (ENAME)\r\n    STORAGE \r\n       ( \r\n        MAXEXTENTS 50\r\n       )"},
      // A cluster's index: no columns, storage whatever the storage type.
      {"SCOTT", "CLU_X", "SCOTT", "CLUSTER", "EMP_DEPT_CLU", "NORMAL", "DEPTNO", "TEMPORARY", "USERS", "", "", "",
       0, "CREATE INDEX CLU_X\r\n    ON CLUSTER EMP_DEPT_CLU\r\n    TABLESPACE USERS"},
      // A temporary table's index ends after its ON line.
      {"SCOTT", "TMP_X", "SCOTT", "TABLE", "TMP_TX_WORK", "NORMAL", "ID", "TEMPORARY", "USERS", "5", "64K", "", 1,
       "CREATE INDEX TMP_X\r\n    ON TMP_TX_WORK (ID)"},
      // Owner and name turn upper case; the table and columns stay as typed.
      {"hr", "ord_ix", "scott", "TABLE", "emp", "NORMAL", "ename", "", "", "", "", "", 0,
       "CREATE INDEX HR.ORD_IX\r\n    ON scott.emp (ename)"},
      // An empty owner is the logged-on user.
      {"", "EMP_X", "", "TABLE", "EMP", "NORMAL", "ENAME", "", "", "", "", "", 0,
       "CREATE INDEX EMP_X\r\n    ON EMP (ENAME)"},
  };
  for (const Case& c : cases) {
    frmIndex* w = OpenIndex("new", "", "");
    ASSERT_NE(w, nullptr);
    Type(w->cboOwner, c.owner);
    Type(w->txtName, c.name);
    Type(w->cboTableOwner, c.tableOwner);
    Type(w->cboObjectType, c.objectType);
    Type(w->cboTableName, c.table);
    Type(w->cboIndexType, c.indexType);
    Type(w->txtColumn, c.columns);
    // An empty storage type is not typed at all, so the list stays without a choice as in a new
    // window. The other fields are typed even when their text is empty, which also clears the
    // preset owner.
    if (*c.storageType) Type(w->cboStorageType, c.storageType);
    Type(w->cboTablespace, c.tablespace);
    Type(w->txtPctFree, c.pctFree);
    Type(w->txtInitialExtent, c.initial);
    Type(w->txtMaxExtents, c.maxExtents);
    // The box comes after Max Extents because ticking it empties and locks that field.
    w->chkUnlimited->setValue(c.unlimited);
    EXPECT_EQ(CreateText(w), c.text) << c.name << " " << c.indexType;
  }
  frmIndex* w = OpenIndex("new", "", "");
  Type(w->txtName, "lower_x");
  // A new window presets the owner, so it is emptied here to show the fallback to the logged-on
  // user.
  Type(w->cboOwner, "");
  // Building the text also writes back to the window: the owner is filled in and the name turns
  // upper case. The result is dropped, as the two fields are what is checked.
  CreateText(w);
  EXPECT_EQ(w->cboOwner->text(), "SCOTT");
  EXPECT_EQ(w->txtName->text(), "LOWER_X");
  EXPECT_EQ(boxes.count(), 0);
}

TEST_F(IndexEditorTest, CreateRefusals) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  struct Case {
    const char* name;
    const char* indexType;
    const char* storageType;
    const char* notice;
  };
  // The notices ask for an index name, send the user to the table for its script, and say that the
  // partition index script is still being developed.
  const Case cases[] = {
      {"", "NORMAL", "NORMAL", "Index Name 을 입력하세요!"},
      {"X", "IOT - TOP", "NORMAL", "Table 에서 Script를 보세요!"},
      {"X", "NORMAL", "PARTITION", "Partition Index Script 개발중..."},
  };
  for (const Case& c : cases) {
    // Clearing the messages for each case lets the count of 1 below prove that this case raised
    // exactly one notice.
    boxes.clear();
    frmIndex* w = OpenIndex("new", "", "");
    ASSERT_NE(w, nullptr);
    Type(w->txtName, c.name);
    Type(w->cboObjectType, "TABLE");
    Type(w->cboIndexType, c.indexType);
    Type(w->cboStorageType, c.storageType);
    // The text starts with a marker, so the check after the call shows that a refused build leaves
    // the caller's string alone.
    QString text = "untouched";
    EXPECT_FALSE(w->BuildCreateStatement(text));
    EXPECT_EQ(text, "untouched");
    ASSERT_EQ(boxes.count(), 1) << c.notice;
    EXPECT_EQ(boxes.last().prompt, core::PadBoxText(c.notice));
    EXPECT_EQ(boxes.last().title, "작업지시");
  }
  // The script key of an index-organized table's index shows the notice only.
  boxes.clear();
  frmIndex* iot = OpenIndex("edit", "SCOTT", "EMP_SKILLS_PK");
  ASSERT_NE(iot, nullptr);
  // This is what the fixture's Script returns when no script window came up.
  EXPECT_EQ(Script(iot), "(no viewer)");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, core::PadBoxText("Table 에서 Script를 보세요!"));
}

TEST_F(IndexEditorTest, AlterTexts) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  struct Case {
    const char* field;
    const char* value;
    const char* clauses;
  };
  // EMP_NAME_JOB_IX: PCTFREE 20, INITRANS 4, MAXTRANS 255, NEXT 128K, Unlimited, PCTINCREASE 0.
  const Case cases[] = {
      // Free space takes a rebuild, which comes first.
      {"txtPctFree", "30", "\r\n    REBUILD\r\n    PCTFREE 30"},
      {"txtIniTrans", "8", "\r\n    INITRANS 8"},
      {"txtMaxTrans", "100", "\r\n    MAXTRANS 100"},
      {"txtNextExtent", "1M", "\r\n    STORAGE \r\n       ( \r\n        NEXT 1M\r\n       )"},
      {"txtPctIncrease", "50", "\r\n    STORAGE \r\n       ( \r\n        PCTINCREASE 50\r\n       )"},
      // An emptied field has nothing to set.
      {"txtPctFree", "", ""},
  };
  // Each case opens its own window, so an edit from one case does not slip into the statement of
  // the next. Nothing is applied, so they all start from the same stored values.
  for (const Case& c : cases) {
    frmIndex* w = OpenIndex("edit", "SCOTT", "EMP_NAME_JOB_IX");
    ASSERT_NE(w, nullptr);
    SetField(w, c.field, c.value);
    // An empty clause list stands for no statement at all, not for a bare ALTER INDEX line that
    // would change nothing.
    EXPECT_EQ(AlterText(w), *c.clauses ? QString("ALTER INDEX EMP_NAME_JOB_IX") + c.clauses : QString())
        << c.field << "=" << c.value;
  }
  // Several changes in the clause order.
  frmIndex* w = OpenIndex("edit", "SCOTT", "EMP_NAME_JOB_IX");
  // The fields are typed in the reverse of the clause order, so the expected text shows that the
  // order comes from the builder and not from the typing. INITRANS was not touched and is left
  // out.
  Type(w->txtPctIncrease, "10");
  Type(w->txtNextExtent, "256K");
  Type(w->txtMaxTrans, "200");
  Type(w->txtPctFree, "25");
  EXPECT_EQ(AlterText(w),
            "ALTER INDEX EMP_NAME_JOB_IX\r\n    REBUILD\r\n    PCTFREE 25\r\n    MAXTRANS 200\r\n    STORAGE \r\n"
            "       ( \r\n        NEXT 256K\r\n        PCTINCREASE 10\r\n       )");
}

// A name the dictionary keeps in lower case is quoted, so the statements
// reach it.
TEST_F(IndexEditorTest, ALowerCaseNameIsQuoted) {
  // The quotes make Oracle keep the name in lower case. Without quotes it would be stored as
  // DEPT_LOC and the case under test would not arise.
  AsSystem("CREATE INDEX SCOTT.\"dept_loc\" ON SCOTT.DEPT (LOC)");
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmIndex* w = OpenIndex("edit", "SCOTT", "dept_loc");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->txtColumn->text(), "LOC");
  Type(w->txtMaxTrans, "99");
  EXPECT_EQ(AlterText(w), "ALTER INDEX \"dept_loc\"\r\n    MAXTRANS 99");
  // Applying runs the statement for real. An unquoted dept_loc would be looked up as DEPT_LOC and
  // refused, which would show as a message.
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_EQ(w->txtMaxTrans->text(), "99");
  // Only the first two lines are compared, as the storage lines are covered elsewhere. A loaded
  // name keeps its case and gets quotes, whereas a name typed in a new window turns upper case.
  EXPECT_EQ(CreateText(w).section("\r\n", 0, 1), "CREATE INDEX \"dept_loc\"\r\n    ON DEPT (LOC)");
}

TEST_F(IndexEditorTest, AnotherUsersIndexIsAlteredUnderItsOwner) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmIndex* w = OpenIndex("edit", "SCOTT", "EMP_JOB_BIX");
  ASSERT_NE(w, nullptr);
  Type(w->txtIniTrans, "3");
  // The logged-on user is SYSTEM, so the index needs its owner in front. Without it the statement
  // would look for the index in SYSTEM's own schema.
  EXPECT_EQ(AlterText(w), "ALTER INDEX SCOTT.EMP_JOB_BIX\r\n    INITRANS 3");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_EQ(w->txtIniTrans->text(), "3");
}

TEST_F(IndexEditorTest, ApplyAltersAndReloads) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmIndex* w = OpenIndex("edit", "SCOTT", "EMP_NAME_JOB_IX");
  ASSERT_NE(w, nullptr);
  Type(w->txtPctFree, "30");
  Type(w->txtNextExtent, "256K");
  // The box has to be cleared first, since Max Extents is locked while it is ticked. Clearing it
  // counts nothing, so the three changes are Pct Free, Next Extent and Max Extents.
  Tick(w->chkUnlimited, 0);
  Type(w->txtMaxExtents, "300");
  EXPECT_EQ(w->txtChangeCnt->text(), "3");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_EQ(Fields(w), "SCOTT|TABLE|EMP|NORMAL|NORMAL|ENAME,JOB DESC|USERS|30|4|255|64K|256K|1|300|0|0");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  // The reload makes the new values the ones that later edits are compared with.
  EXPECT_EQ(w->txtPctFree->tag(), "30");
  EXPECT_EQ(w->chkUnlimited->tag(), "0");
  EXPECT_FALSE(Enabled(w, "apply"));
  // The dictionary is asked as well, so the check does not rest on the window alone. NEXT_EXTENT
  // is in bytes there: 256K is 256 * 1024 = 262144.
  EXPECT_EQ(Value("SELECT PCT_FREE || ',' || NEXT_EXTENT || ',' || MAX_EXTENTS FROM USER_INDEXES "
                  "WHERE INDEX_NAME = 'EMP_NAME_JOB_IX'"),
            "30,262144,300");

  // A refused statement keeps the edits and the count.
  Type(w->txtIniTrans, "abc");
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().title, "Tarvik");
  EXPECT_EQ(boxes.last().icon(), 0);
  EXPECT_EQ(w->txtIniTrans->text(), "abc");
  EXPECT_EQ(w->txtChangeCnt->text(), "1");

  // A refresh starts over.
  w->Toolbar->click("refresh");
  EXPECT_EQ(w->txtIniTrans->text(), "4");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
}

TEST_F(IndexEditorTest, CreateBecomesEditAndJoinsTheBrowser) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  // The folder is opened before the index exists, so its node can only appear there if the apply
  // adds it.
  mainwin::Node* folder = ExpandFolder("SCOTT", "INDEX");
  ASSERT_NE(folder, nullptr) << "SCOTT's Index folder";
  frmIndex* w = OpenIndex("new", "SCOTT", "");
  ASSERT_NE(w, nullptr);
  Type(w->txtName, "dept_dname_ix");
  Type(w->cboObjectType, "TABLE");
  Type(w->cboTableName, "DEPT");
  Type(w->cboIndexType, "UNIQUE");
  Type(w->txtColumn, "DNAME");
  Type(w->cboStorageType, "NORMAL");
  Type(w->cboTablespace, "USERS");
  Type(w->txtPctFree, "15");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->windowTitle(), "Index : SCOTT.DEPT_DNAME_IX");
  // Initrans, Maxtrans and the extents were not typed. They come from the reload, which shows what
  // the database chose, next to the typed Pct Free of 15.
  EXPECT_EQ(Fields(w), "SCOTT|TABLE|DEPT|UNIQUE|NORMAL|DNAME|USERS|15|2|255|64K|1M|1||1|");
  EXPECT_TRUE(Locked(w->txtName));
  EXPECT_TRUE(Enabled(w, "refresh"));
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  // The browser keys its nodes by object number, which is known only once the index has been
  // created, so it is looked up here.
  const QString id = Value("SELECT OBJECT_ID FROM USER_OBJECTS WHERE OBJECT_NAME = 'DEPT_DNAME_IX'");
  mainwin::Node* node = Find(mainwin::KeyClass::Object, Root() + "\\" + id);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->parent(), folder);
  // The next apply alters.
  Type(w->txtIniTrans, "5");
  EXPECT_EQ(AlterText(w), "ALTER INDEX DEPT_DNAME_IX\r\n    INITRANS 5");
}

// An index of a temporary table has no tablespace: its storage type reads
// TEMPORARY, with neither the storage frame nor partitions.
TEST_F(IndexEditorTest, AnIndexOfATemporaryTable) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmIndex* w = OpenIndex("new", "", "");
  ASSERT_NE(w, nullptr);
  Type(w->txtName, "TMP_TX_TEXT_IX");
  Type(w->cboObjectType, "TABLE");
  Type(w->cboTableName, "TMP_TX_WORK");
  Type(w->cboIndexType, "NORMAL");
  Type(w->txtColumn, "TEXT");
  Type(w->cboStorageType, "TEMPORARY");
  // A tablespace is typed on purpose: the statement for a temporary table's index leaves it out,
  // and after the reload the field is empty.
  Type(w->cboTablespace, "USERS");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_EQ(Fields(w), "SCOTT|TABLE|TMP_TX_WORK|NORMAL|TEMPORARY|TEXT||10|2|255|64K|1M|1||1|");
  EXPECT_TRUE(w->fraStorage->isHidden());
  EXPECT_EQ(Tabs(w->tabObject), QStringList({"general=General"}));
  // Only the heading row is left, so no partitions were loaded.
  EXPECT_EQ(w->fgPart->rows(), 1);
}

TEST_F(IndexEditorTest, ScriptShowsTheCreateTextAlone) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmIndex* w = OpenIndex("edit", "SCOTT", "EMP_NAME_JOB_IX");
  ASSERT_NE(w, nullptr);
  // The stored value is 20. The script is built from the fields on screen, so it shows the 30 that
  // has not been applied.
  Type(w->txtPctFree, "30");
  // Starting from true makes the final check meaningful, as Script has to set it to false.
  bool okShown = true;
  EXPECT_EQ(Script(w, &okShown),
            "CREATE INDEX EMP_NAME_JOB_IX\r\n    ON EMP (ENAME,JOB DESC)\r\n    TABLESPACE USERS\r\n    PCTFREE 30\r\n"
            "    INITRANS 4\r\n    MAXTRANS 255\r\n    STORAGE \r\n       ( \r\n        INITIAL 64K\r\n"
            "        NEXT 128K\r\n        MINEXTENTS 1\r\n        MAXEXTENTS UNLIMITED\r\n        PCTINCREASE 0\r\n"
            "       )");
  EXPECT_FALSE(okShown);
}

// ALL_INDEXES shows only the indexes of tables the user may read: another
// user's index comes from DBA_INDEXES when the user can read it (the table
// itself, its columns and partitions stay out of sight in ALL_ views).
TEST_F(IndexEditorTest, AnotherUsersIndexThroughDbaIndexes) {
  ASSERT_TRUE(Start("HR", "HR"));
  // This checks the ground of the test: if HR could see the index in ALL_INDEXES, the load would
  // succeed without its fallback and prove nothing about it.
  ASSERT_EQ(Value("SELECT COUNT(*) FROM ALL_INDEXES WHERE OWNER = 'SCOTT' AND INDEX_NAME = 'SALES_DATE_IX'"), "0");
  frmIndex* w = OpenIndex("edit", "SCOTT", "SALES_DATE_IX");
  ASSERT_NE(w, nullptr);
  // The object type and the column list are empty, while the table name, index type and storage
  // type could still be read.
  EXPECT_EQ(Fields(w), "SCOTT||SALES|NORMAL|PARTITION||||||||||0|");
  EXPECT_EQ(w->cboObjectType->listIndex(), -1);
  EXPECT_EQ(boxes.count(), 0);
}

TEST_F(IndexEditorTest, WithoutDbaIndexesAnotherUsersIndexStaysEmpty) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  // SCOTT finds no row for HR's index, which must not raise an error. The window opens with the
  // requested name, the other General fields blank and no changes counted.
  frmIndex* none = OpenIndex("edit", "HR", "EMP_NAME_IX");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(Fields(none), "||||||||||||||0|");
  EXPECT_EQ(none->txtName->text(), "EMP_NAME_IX");
  EXPECT_EQ(none->txtChangeCnt->text(), "0");
  EXPECT_EQ(boxes.count(), 0);
}

// A view of the user's own named ALL_INDEXES hides the dictionary's: the
// user's index then comes from USER_INDEXES.
TEST_F(IndexEditorTest, TheUsersOwnIndexThroughUserIndexes) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  // Oracle looks for a name in the user's own schema before it follows a public synonym, so this
  // view is found first. WHERE 1 = 0 keeps the columns but returns no rows, which makes the first
  // query succeed and find nothing.
  core::MainConnection->Execute("CREATE VIEW ALL_INDEXES AS SELECT * FROM SYS.ALL_INDEXES WHERE 1 = 0");
  frmIndex* w = OpenIndex("edit", "SCOTT", "PK_EMP");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Fields(w), "SCOTT|TABLE|EMP|PRIMARY|NORMAL|EMPNO|USERS|10|2|255|64K|1M|1||1|");
  frmIndex* part = OpenIndex("edit", "SCOTT", "SALES_REGION_IX");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->txtColumn->text(), "REGION");
  // One heading row and two partitions: the partitions must be found on this path too.
  EXPECT_EQ(part->fgPart->rows(), 3);
  EXPECT_EQ(boxes.count(), 0);
}

TEST_F(IndexEditorTest, AnIndexThroughALinkOpensReadOnly) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  // The last argument names the database link. Edit mode is asked for, but the window must turn
  // itself into a view while still loading its data over the link.
  frmIndex* w = OpenIndex("edit", "SCOTT", "PK_EMP", "REMOTE");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->ModeName(), "view");
  EXPECT_EQ(w->windowTitle(), "Index : SCOTT.PK_EMP@REMOTE");
  EXPECT_EQ(w->txtColumn->text(), "EMPNO");
  EXPECT_EQ(w->cboIndexType->text(), "PRIMARY");
  EXPECT_FALSE(Visible(w, "apply"));
  EXPECT_EQ(boxes.count(), 0);
}

TEST_F(IndexEditorTest, TheBrowsersEditOpensTheIndex) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  mainwin::Node* folder = ExpandFolder("SCOTT", "INDEX");
  ASSERT_NE(folder, nullptr);
  mainwin::Node* node = Child(folder, "EMP_JOB_BIX");
  ASSERT_NE(node, nullptr);
  Choose(node, "Edit");
  // The menu entry returns no window, so the active child is taken as the one it opened.
  auto* w = qobject_cast<frmIndex*>(ActiveChild());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Index : SCOTT.EMP_JOB_BIX");
  EXPECT_EQ(w->cboIndexType->text(), "BITMAP");
}

}  // namespace
}  // namespace tarvik::test

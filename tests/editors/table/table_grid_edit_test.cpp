// Editing the table editor's grids as the user does: which cells open, the
// count and the row markers after each edit and its undo, the link between
// a key constraint and its index row, the pickers and the storage dialog.

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <functional>

#include "core/dialogs/dialog_support.h"
#include "core/frmcolselect.h"
#include "core/frmedit.h"
#include "core/frmmenu.h"
#include "core/messages.h"
#include "editors/table/frm_storage.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/tab_strip.h"
#include "table_fixture.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

const QString kNew = "";
const QString kInserted = QString(QChar(10));
const QString kChanged = QString(QChar(13));
const QString kDeleted = QString(QChar(6));

class TableGridEditTest : public TableEditorTest {
 protected:
  // Picks the columns in the picker the next modal call opens.
  static NextModal Pick(const QStringList& names, QStringList* offered = nullptr) {
    return NextModal([=](QWidget* modal) {
      auto* picker = qobject_cast<core::frmColSelect*>(modal);
      ASSERT_NE(picker, nullptr);
      if (offered) {
        offered->clear();
        for (int i = 0; i < picker->lstColumn[0]->count(); ++i) *offered << picker->lstColumn[0]->item(i)->text();
      }
      for (const QString& name : names) {
        const auto found = picker->lstColumn[0]->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        picker->lstColumn[0]->setCurrentItem(found.first());
        picker->cmdMove[0]->click();
      }
      picker->cmdOKCancel[0]->click();
    });
  }
  static QString Count(const frmTable* w) { return w->txtChangeCnt->text(); }
  static QString Row(const ui::FlexGrid* grid, int row, int lastCol) {
    QStringList cells;
    for (int c = 1; c <= lastCol; ++c) cells << grid->textMatrix(row, c);
    return cells.join('|');
  }
};

// Every cell of a column row opens outside "view"; edits count once per
// cell away from its loaded value and the marker follows the whole row.
TEST_F(TableGridEditTest, ColumnEditsCountAndMarkEachRow) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("edit", "SCOTT", "EMP");
  ASSERT_NE(w, nullptr);
  w->tabObject->select("column");
  struct Step {
    const char* what;
    std::function<bool()> act;
    int row;
    const char* cells;  // columns 1 to 5 of the row
    QString marker;
    const char* count;
  };
  ui::FlexGrid* g = w->fgCol;
  const Step steps[] = {
      {"type", [&] { return Edit(g, 2, kColType, "varchar2(20)"); }, 2, "ENAME|varchar2(20)|1||", kChanged, "1"},
      {"type again", [&] { return Edit(g, 2, kColType, "varchar2(30)"); }, 2, "ENAME|varchar2(30)|1||", kChanged, "1"},
      {"type back", [&] { return Edit(g, 2, kColType, "varchar2(10)"); }, 2, "ENAME|varchar2(10)|1||", " ", "0"},
      {"null off", [&] { return Toggle(g, 3, kColNull); }, 3, "JOB|varchar2(9)|0||", kChanged, "1"},
      {"default", [&] { return Edit(g, 3, kColDefault, "'CLERK'"); }, 3, "JOB|varchar2(9)|0|'CLERK'|", kChanged, "2"},
      {"null on", [&] { return Toggle(g, 3, kColNull); }, 3, "JOB|varchar2(9)|1|'CLERK'|", kChanged, "1"},
      {"rename", [&] { return Edit(g, 4, kColName, "BOSS"); }, 4, "BOSS|number(4)|1||EMPNO of the manager", kChanged, "2"},
      // A deleted loaded row takes back its edits and counts once.
      {"delete", [&] { g->setRow(4); w->Toolbar->click("delete"); return true; }, 4,
       "BOSS|number(4)|1||EMPNO of the manager", kDeleted, "2"},
      {"add", [&] { w->Toolbar->click("add"); return true; }, 9, "||||", kNew, "2"},
      {"fill", [&] { return Edit(g, 9, kColName, "BONUS"); }, 9, "BONUS||||", kInserted, "3"},
      {"empty", [&] { return Edit(g, 9, kColName, ""); }, 9, "||||", kNew, "2"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_TRUE(s.act());
    EXPECT_EQ(Row(g, s.row, kColComments), s.cells);
    EXPECT_EQ(g->textMatrix(s.row, 0), s.marker);
    EXPECT_EQ(Count(w), s.count);
  }
  EXPECT_TRUE(g->rowHidden(4));
  // An added row leaves both grids, its edits taken back.
  Edit(g, 9, kColType, "date");
  EXPECT_EQ(Count(w), "3");
  g->setRow(9);
  w->Toolbar->click("delete");
  EXPECT_EQ(g->rows(), 9);
  EXPECT_EQ(w->fgColBack->rows(), 9);
  EXPECT_EQ(Count(w), "2");

  frmTable* view = Open("view", "SCOTT", "EMP");
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(Edit(view->fgCol, 1, kColName, "X"));
  EXPECT_FALSE(Toggle(view->fgCol, 2, kColNull));
}

// A loaded constraint can be renamed and switched on or off, nothing more;
// an added one opens the cells of its type.
TEST_F(TableGridEditTest, ConstraintCellsOpenByTypeAndRow) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("edit", "SCOTT", "ALL_TYPES");
  ASSERT_NE(w, nullptr);
  w->tabObject->select("constraint");
  w->Toolbar->click("add");
  const int added = w->fgCon->rows() - 1;
  // Which of the columns 1 to 9 open, per row: loaded primary, foreign and
  // check rows, then the added row as each type.
  const auto open = [&](int row) {
    QString cols;
    for (int c = 1; c <= kConEnabled; ++c) {
      bool cancel = false;
      w->fgCon_BeforeEdit(row, c, &cancel);
      cols += cancel ? '.' : 'x';
    }
    return cols;
  };
  EXPECT_EQ(open(1), "x.......x");
  EXPECT_EQ(open(3), "x.......x");
  EXPECT_EQ(open(4), "x.......x");
  const struct {
    const char* type;
    const char* cols;
  } types[] = {{"Foreign", "xxxxxxx.x"}, {"Check", "xxx....xx"}, {"Primary", "xxx.....x"}, {"Unique", "xxx.....x"}};
  for (const auto& t : types) {
    w->fgCon->setTextMatrix(added, kConType, t.type);
    EXPECT_EQ(open(added), t.cols) << t.type;
  }
  bool cancel = false;
  w->fgCon_BeforeEdit(added, kConLastChange, &cancel);
  EXPECT_TRUE(cancel);

  // Renaming the primary key renames its index row at once; only the
  // constraint's cell counts.
  EXPECT_TRUE(Edit(w->fgCon, 1, kConName, "ALL_TYPES_KEY"));
  EXPECT_EQ(w->fgIdx->textMatrix(1, kIdxName), "ALL_TYPES_KEY");
  EXPECT_EQ(w->fgIdx->textMatrix(1, 0), " ");
  EXPECT_EQ(Count(w), "1");
  EXPECT_TRUE(Toggle(w->fgCon, 4, kConEnabled));  // ALL_TYPES_CODE_CK was disabled
  EXPECT_EQ(w->fgCon->textMatrix(4, kConEnabled), "1");
  EXPECT_EQ(Count(w), "2");
  EXPECT_TRUE(Toggle(w->fgCon, 4, kConEnabled));
  EXPECT_EQ(Count(w), "1");
}

// Choosing a key type adds its index row, a unique index on the key's
// columns; choosing another type removes it and renumbers the links.
TEST_F(TableGridEditTest, KeyConstraintKeepsItsIndexRowLinked) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("edit", "SCOTT", "ALL_TYPES");
  ASSERT_NE(w, nullptr);
  w->tabObject->select("constraint");
  ASSERT_EQ(w->fgIdx->rows(), 4);  // three loaded indexes
  w->Toolbar->click("add");
  w->Toolbar->click("add");
  const int first = w->fgCon->rows() - 2, second = first + 1;
  ASSERT_TRUE(Edit(w->fgCon, first, kConName, "AT_KEY1"));
  w->fgCon->setTextMatrix(first, kConColumns, "QTY");
  w->fgConBack->setTextMatrix(first, kConColumns, "QTY");
  ASSERT_TRUE(Edit(w->fgCon, first, kConType, "Primary"));
  EXPECT_EQ(Row(w->fgIdx, 4, kIdxConstraint), QString("SCOTT|AT_KEY1|Unique|QTY||%1").arg(first));
  EXPECT_EQ(w->fgIdx->textMatrix(4, 0), kNew);
  EXPECT_EQ(w->fgIdxBack->rows(), 5);
  EXPECT_EQ(w->fgIdxBack->textMatrix(4, kIdxName), "");
  EXPECT_EQ(w->fgCon->textMatrix(first, kConIndexRow), "4");
  // Switching between the two key types adds no second index row.
  ASSERT_TRUE(Edit(w->fgCon, first, kConType, "Unique"));
  EXPECT_EQ(w->fgIdx->rows(), 5);
  ASSERT_TRUE(Edit(w->fgCon, second, kConType, "Unique"));
  EXPECT_EQ(w->fgCon->textMatrix(second, kConIndexRow), "5");
  EXPECT_EQ(w->fgIdx->textMatrix(5, kIdxConstraint), QString::number(second));
  // Later edits of the key's name and columns follow into its index row.
  ASSERT_TRUE(Edit(w->fgCon, second, kConName, "AT_KEY2"));
  EXPECT_EQ(w->fgIdx->textMatrix(5, kIdxName), "AT_KEY2");

  // The first key becomes a foreign key: its index row goes, the second
  // key's link moves up.
  const QString before = Count(w);
  ASSERT_TRUE(Edit(w->fgCon, first, kConType, "Foreign"));
  EXPECT_EQ(w->fgIdx->rows(), 5);
  EXPECT_EQ(w->fgIdxBack->rows(), 5);
  EXPECT_EQ(w->fgCon->textMatrix(first, kConIndexRow), "0");
  EXPECT_EQ(w->fgCon->textMatrix(second, kConIndexRow), "4");
  EXPECT_EQ(w->fgIdx->textMatrix(4, kIdxName), "AT_KEY2");
  EXPECT_EQ(Count(w), before);  // the type cell was already counted

  // A foreign key turned check loses its reference; emptied cells count back.
  ASSERT_TRUE(Edit(w->fgCon, first, kConRefOwner, "SCOTT"));
  ASSERT_TRUE(Edit(w->fgCon, first, kConRefTable, "DEPT"));
  ASSERT_TRUE(Edit(w->fgCon, first, kConRefColumns, "DEPTNO"));
  const QString withReference = Count(w);
  ASSERT_TRUE(Edit(w->fgCon, first, kConRefTable, ""));
  EXPECT_EQ(w->fgCon->textMatrix(first, kConRefColumns), "");
  EXPECT_EQ(Count(w).toInt(), withReference.toInt() - 2);
  ASSERT_TRUE(Edit(w->fgCon, first, kConType, "Check"));
  EXPECT_EQ(Row(w->fgCon, first, kConCondition), "AT_KEY1|Check|QTY|||||");
  bool cancel = false;
  w->fgCon_BeforeEdit(first, kConRefOwner, &cancel);
  EXPECT_TRUE(cancel);

  // Deleting the added key deletes its index row too; the rows below move
  // up and their links with them.
  w->fgCon->setRow(second);
  w->Toolbar->click("delete");
  EXPECT_EQ(w->fgIdx->rows(), 4);
  EXPECT_EQ(w->fgCon->rows(), second);

  // A loaded key goes hidden with its loaded index row; nothing renumbers.
  w->fgCon->setRow(1);
  w->Toolbar->click("delete");
  EXPECT_TRUE(w->fgCon->rowHidden(1));
  EXPECT_TRUE(w->fgIdx->rowHidden(1));
  EXPECT_EQ(w->fgIdx->textMatrix(1, 0), kDeleted);
  EXPECT_EQ(w->fgCon->textMatrix(2, kConIndexRow), "2");
}

// Deleting an added key removes it and its index row; the rows below both
// move up and every link follows.
TEST_F(TableGridEditTest, DeletingAnAddedKeyRenumbersBothLinks) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("edit", "SCOTT", "EMP");
  ASSERT_NE(w, nullptr);
  w->tabObject->select("constraint");
  w->Toolbar->click("add");
  w->Toolbar->click("add");
  const int a = w->fgCon->rows() - 2, b = a + 1;  // index rows 6 and 7
  ASSERT_TRUE(Edit(w->fgCon, a, kConType, "Primary"));
  ASSERT_TRUE(Edit(w->fgCon, b, kConType, "Unique"));
  ASSERT_EQ(w->fgCon->textMatrix(b, kConIndexRow), "7");
  const QString count = Count(w);
  w->fgCon->setRow(a);
  w->Toolbar->click("delete");
  EXPECT_EQ(w->fgCon->rows(), b);
  EXPECT_EQ(w->fgIdx->rows(), 7);
  EXPECT_EQ(w->fgIdxBack->rows(), 7);
  EXPECT_EQ(w->fgCon->textMatrix(a, kConIndexRow), "6");
  EXPECT_EQ(w->fgIdx->textMatrix(6, kIdxConstraint), QString::number(a));
  EXPECT_EQ(Count(w).toInt(), count.toInt() - 1);  // the deleted row's type
}

// Links are numbers: with ten index rows and more, 10 is above 9.
TEST_F(TableGridEditTest, LinksCompareAsNumbers) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("edit", "SCOTT", "EMP");
  ASSERT_NE(w, nullptr);
  w->tabObject->select("index");
  while (w->fgIdx->rows() < 9) w->Toolbar->click("add");  // rows 1 to 8
  w->tabObject->select("constraint");
  w->Toolbar->click("add");
  w->Toolbar->click("add");
  const int a = w->fgCon->rows() - 2, b = a + 1;
  ASSERT_TRUE(Edit(w->fgCon, a, kConType, "Unique"));  // index row 9
  ASSERT_TRUE(Edit(w->fgCon, b, kConType, "Unique"));  // index row 10
  ASSERT_EQ(w->fgCon->textMatrix(b, kConIndexRow), "10");
  ASSERT_TRUE(Edit(w->fgCon, a, kConType, "Check"));
  EXPECT_EQ(w->fgCon->textMatrix(b, kConIndexRow), "9");
  EXPECT_EQ(w->fgIdx->textMatrix(9, kIdxConstraint), QString::number(b));
}

// The "Ref table" cell of an added foreign key offers the tables of its
// "Ref owner", read once per owner, on the logged-on database.
TEST_F(TableGridEditTest, ReferencedTablesAreListedPerOwner) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("edit", "SCOTT", "EMP");
  ASSERT_NE(w, nullptr);
  w->tabObject->select("constraint");
  w->Toolbar->click("add");
  const int row = w->fgCon->rows() - 1;
  ASSERT_TRUE(Edit(w->fgCon, row, kConType, "Foreign"));
  ASSERT_TRUE(Edit(w->fgCon, row, kConRefOwner, "SCOTT"));
  w->fgCon->setRowCol(row, kConRefTable);
  QStringList tables;
  ado::Recordset rs = core::MainConnection->Execute("SELECT TABLE_NAME FROM ALL_TABLES WHERE OWNER = 'SCOTT'");
  for (; !rs.Eof(); rs.MoveNext()) tables << "|" + rs.Fields(0).Value().toString();
  EXPECT_EQ(w->fgCon->comboList(), tables.join(""));
  core::SqlBuffer.clear();
  w->fgCon->setRowCol(row, kConRefColumns);
  EXPECT_EQ(w->fgCon->comboList(), "");
  w->fgCon->setRowCol(row, kConRefTable);
  EXPECT_EQ(core::SqlBuffer, "");  // the same owner is not read again
  EXPECT_NE(w->fgCon->comboList(), "");
  // An owner with an apostrophe is read as text, not as SQL.
  ASSERT_TRUE(Edit(w->fgCon, row, kConRefOwner, "O'X"));
  w->fgCon->setRowCol(row, kConRefTable);
  EXPECT_EQ(core::SqlBuffer, "   SELECT  TABLE_NAME    FROM    ALL_TABLES    WHERE   OWNER       = 'O''X' ");
  EXPECT_EQ(w->fgCon->comboList(), "");
  EXPECT_EQ(boxes.count(), 0);
}

// The pickers offer the table's columns but the deleted ones; a new choice
// is an edit of the cell.
TEST_F(TableGridEditTest, ColumnPickersLeaveDeletedColumnsOut) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("edit", "SCOTT", "DEPT");
  ASSERT_NE(w, nullptr);
  w->tabObject->select("column");
  w->fgCol->setRow(3);
  w->Toolbar->click("delete");  // LOC
  EXPECT_EQ(Count(w), "1");
  w->tabObject->select("constraint");
  w->Toolbar->click("add");
  const int row = w->fgCon->rows() - 1;
  ASSERT_TRUE(Edit(w->fgCon, row, kConType, "Unique"));
  QStringList offered;
  {
    auto pick = Pick({"DNAME", "DEPTNO"}, &offered);
    ASSERT_TRUE(PressButton(w->fgCon, row, kConColumns));
    EXPECT_TRUE(pick.fired());
  }
  EXPECT_EQ(offered, QStringList({"DEPTNO", "DNAME"}));
  EXPECT_EQ(w->fgCon->textMatrix(row, kConColumns), "DNAME, DEPTNO");
  EXPECT_EQ(w->fgIdx->textMatrix(2, kIdxColumns), "DNAME, DEPTNO");  // its index row follows
  EXPECT_EQ(Count(w), "3");  // the deletion, the type, the columns
  // A loaded constraint's columns show no button.
  EXPECT_FALSE(PressButton(w->fgCon, 1, kConColumns));

  w->tabObject->select("index");
  w->Toolbar->click("add");
  const int index = w->fgIdx->rows() - 1;
  {
    auto pick = Pick({"DNAME"});
    ASSERT_TRUE(PressButton(w->fgIdx, index, kIdxColumns));
  }
  EXPECT_EQ(w->fgIdx->textMatrix(index, kIdxColumns), "DNAME");
  EXPECT_EQ(w->fgIdx->textMatrix(index, 0), kInserted);
  EXPECT_EQ(Count(w), "4");
}

TEST_F(TableGridEditTest, ReferencingKeyFlagsTickWithoutCounting) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("edit", "SCOTT", "DEPT");
  ASSERT_NE(w, nullptr);
  w->tabObject->select("constraint");
  EXPECT_FALSE(Edit(w->fgConRef, 1, kRefName, "X"));
  EXPECT_TRUE(Toggle(w->fgConRef, 1, kRefEnabled));
  EXPECT_EQ(w->fgConRef->textMatrix(1, kRefEnabled), "0");
  EXPECT_EQ(Count(w), "0");
}

// A loaded index keeps owner, type and columns; the index row of a new key
// keeps its name (the key's) but takes an owner, type and columns.
TEST_F(TableGridEditTest, IndexCellsOpenByRow) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("edit", "SCOTT", "EMP");
  ASSERT_NE(w, nullptr);
  w->tabObject->select("constraint");
  w->Toolbar->click("add");
  ASSERT_TRUE(Edit(w->fgCon, w->fgCon->rows() - 1, kConType, "Unique"));
  w->tabObject->select("index");
  w->Toolbar->click("add");
  const auto open = [&](int row) {
    QString cols;
    for (int c = 1; c <= kIdxStorage; ++c) {
      bool cancel = false;
      w->fgIdx_BeforeEdit(row, c, &cancel);
      cols += cancel ? '.' : 'x';
    }
    return cols;
  };
  EXPECT_EQ(open(1), ".x..x");  // loaded, backs PK_EMP
  EXPECT_EQ(open(2), ".x..x");  // loaded
  EXPECT_EQ(open(6), "x.xxx");  // the new key's
  EXPECT_EQ(open(7), "xxxxx");  // added
  // The new key's index row goes with its key only.
  w->fgIdx->setRow(6);
  EXPECT_FALSE(Enabled(w, "delete"));
  ASSERT_TRUE(Edit(w->fgIdx, 7, kIdxName, "EMP_HIRE_IX"));
  EXPECT_EQ(w->fgIdx->textMatrix(7, 0), kInserted);
  EXPECT_EQ(Count(w), "2");

  frmTable* view = Open("view", "SCOTT", "EMP");
  ASSERT_NE(view, nullptr);
  bool cancel = false;
  view->fgIdx_BeforeEdit(2, kIdxName, &cancel);
  EXPECT_TRUE(cancel);
}

// The storage dialog by its mode: what it locks and how it closes.
TEST_F(TableGridEditTest, StorageDialogLocksByItsMode) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  const QString values[] = {"", "USERS", "10", "40", "2", "255", "64K", "1M", "1", "100", "0"};
  const struct {
    const char* mode;
    const char* editable;  // tablespace, free, used, ini, max, initial, next, min, maxext, unlimited, increase
    bool ok;
  } modes[] = {{"IV", "...........", false}, {"TV", "...........", false}, {"IE", ".x.xx.x.xxx", true},
               {"TE", ".xxxx.x.xxx", true},  {"IN", "xx.xxxxxxxx", true},  {"TN", "xxxxxxxxxxx", true}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.mode);
    for (int i = 1; i <= 10; ++i) StorageSlots[i] = values[i];
    StorageMode = m.mode;
    StorageDatabase = Root();
    frmStorage dialog;
    QString editable;
    editable += dialog.cboTablespace->locked() ? '.' : 'x';
    for (ui::TextBox* box : {dialog.txtPctFree, dialog.txtPctUsed, dialog.txtIniTrans, dialog.txtMaxTrans,
                             dialog.txtInitialExtent, dialog.txtNextExtent, dialog.txtMinExtents,
                             dialog.txtMaxExtents})
      editable += box->isReadOnly() ? '.' : 'x';
    editable += dialog.chkUnlimited->isEnabled() ? 'x' : '.';
    editable += dialog.txtPctIncrease->isReadOnly() ? '.' : 'x';
    EXPECT_EQ(editable, m.editable);
    EXPECT_EQ(dialog.cmdOK->isHidden(), !m.ok);
    EXPECT_EQ(dialog.cmdCancel->text(), m.ok ? "Cancel" : "OK");
    EXPECT_FALSE(dialog.cmdOK->isEnabled());
    EXPECT_EQ(dialog.txtChangeCnt->text(), "0");
  }

  // OK opens only while a field differs from what was handed in.
  for (int i = 1; i <= 10; ++i) StorageSlots[i] = values[i];
  StorageSlots[9] = "unlimited";
  StorageMode = "TN";
  frmStorage dialog;
  EXPECT_EQ(dialog.chkUnlimited->value(), 1);
  EXPECT_EQ(dialog.txtMaxExtents->text(), "unlimited");
  EXPECT_TRUE(dialog.txtMaxExtents->isReadOnly());
  EXPECT_FALSE(dialog.cmdOK->isEnabled());
  Type(dialog.txtNextExtent, "2M");
  EXPECT_TRUE(dialog.cmdOK->isEnabled());
  Type(dialog.txtNextExtent, "1M");
  EXPECT_FALSE(dialog.cmdOK->isEnabled());
  // Clearing Unlimited leaves "unlimited" in Max Extents, which OK writes.
  dialog.chkUnlimited->setValue(0);
  EXPECT_FALSE(dialog.txtMaxExtents->isReadOnly());
  Type(dialog.txtPctIncrease, "5");
  core::ValueEditorAccepted = false;
  dialog.cmdOK->click();
  EXPECT_TRUE(core::ValueEditorAccepted);
  EXPECT_EQ(core::ColumnPickSelected,
            "tablespace USERS pctfree 10 pctused 40 initrans 2 maxtrans 255 storage ( initial 64K next 1M "
            "minextents 1 maxextents unlimited pctincrease 5 )");
  EXPECT_EQ(StorageSlots[9], "unlimited");
  EXPECT_EQ(StorageSlots[10], "5");
}

TEST_F(TableGridEditTest, StorageSummaries) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  const struct {
    const char* values[11];
    int unlimited;
    const char* summary;
  } cases[] = {
      {{"", "USERS", "10", "", "2", "", "64K", "1M", "", "", ""}, 1,
       "tablespace USERS pctfree 10 initrans 2 storage ( initial 64K next 1M maxextents unlimited )"},
      {{"", "USERS", "10", "", "", "", "", "", "", "", ""}, 0, "tablespace USERS pctfree 10 "},
      {{"", "", "", "", "", "", "", "", "", "", ""}, 0, ""},
      {{"", "", "", "", "", "", "", "", "", "200", ""}, 0, "storage ( maxextents 200 )"},
  };
  for (const auto& c : cases) {
    for (int i = 1; i <= 10; ++i) StorageSlots[i] = c.values[i];
    StorageMode = "TN";
    frmStorage dialog;
    dialog.chkUnlimited->setValue(c.unlimited);
    EXPECT_EQ(dialog.StorageSummary(), c.summary);
  }
}

// The index storage dialog from the grid: IE for a loaded index, counted
// per changed value; back to the loaded values, back to the loaded text.
TEST_F(TableGridEditTest, IndexStorageFromTheGrid) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("edit", "SCOTT", "EMP");
  ASSERT_NE(w, nullptr);
  w->tabObject->select("index");
  const QString loaded = w->fgIdx->textMatrix(4, kIdxStorage);
  StorageSlots[3] = "99";  // a pctused left by an earlier use is not the index's
  QString mode, pctUsed;
  const auto change = [&](const QString& next) {
    return NextModal([&, next](QWidget* modal) {
      auto* dialog = qobject_cast<frmStorage*>(modal);
      ASSERT_NE(dialog, nullptr);
      mode = StorageMode;
      pctUsed = dialog->txtPctUsed->text();
      Type(dialog->txtNextExtent, next);
      dialog->cmdOK->click();
    });
  };
  {
    auto dialog = change("256K");
    ASSERT_TRUE(PressButton(w->fgIdx, 4, kIdxStorage));  // EMP_NAME_JOB_IX
  }
  EXPECT_EQ(mode, "IE");
  EXPECT_EQ(pctUsed, "");
  EXPECT_EQ(w->fgIdx->textMatrix(4, kIdxNext), "256K");
  EXPECT_EQ(w->fgIdx->textMatrix(4, kIdxStorage),
            "tablespace USERS pctfree 20 initrans 4 maxtrans 255 storage ( initial 64K next 256K minextents 1 "
            "maxextents unlimited pctincrease 0 )");
  EXPECT_EQ(w->fgIdx->textMatrix(4, 0), kChanged);
  EXPECT_EQ(Count(w), "1");
  {
    auto dialog = change("128K");
    ASSERT_TRUE(PressButton(w->fgIdx, 4, kIdxStorage));
  }
  EXPECT_EQ(w->fgIdx->textMatrix(4, kIdxStorage), loaded);
  EXPECT_EQ(w->fgIdx->textMatrix(4, 0), " ");
  EXPECT_EQ(Count(w), "0");

  // A partitioned index is edited in the index editor.
  frmTable* sales = Open("edit", "SCOTT", "SALES");
  ASSERT_NE(sales, nullptr);
  sales->tabObject->select("index");
  ASSERT_TRUE(PressButton(sales->fgIdx, 2, kIdxStorage));
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().title, "작업지시");
  EXPECT_EQ(boxes.last().prompt, core::PadBoxText("INDEX 화면에서 처리하세요!"));

  // In "view" the dialog shows the values without OK and gives nothing back.
  frmTable* view = Open("view", "SCOTT", "EMP");
  ASSERT_NE(view, nullptr);
  view->tabObject->select("index");
  {
    NextModal look([&](QWidget* modal) {
      auto* dialog = qobject_cast<frmStorage*>(modal);
      ASSERT_NE(dialog, nullptr);
      mode = StorageMode;
      EXPECT_TRUE(dialog->cmdOK->isHidden());
      dialog->cmdCancel->click();
    });
    ASSERT_TRUE(PressButton(view->fgIdx, 4, kIdxStorage));
  }
  EXPECT_EQ(mode, "IV");
  EXPECT_EQ(view->fgIdx->textMatrix(4, kIdxStorage), loaded);
}

// A new table's partition rows: every cell of an added row opens, and a
// storage change counts the summary and the value.
TEST_F(TableGridEditTest, PartitionStorageCountsSummaryAndValue) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("new", "SCOTT", "");
  ASSERT_NE(w, nullptr);
  w->cboTableType->setText("Partition");
  w->tabObject->select("partition");
  ASSERT_TRUE(Edit(w->fgPart, 1, kPartName, "P1"));
  EXPECT_EQ(Count(w), "2");
  QString mode;
  {
    NextModal set([&](QWidget* modal) {
      auto* dialog = qobject_cast<frmStorage*>(modal);
      ASSERT_NE(dialog, nullptr);
      mode = StorageMode;
      Type(dialog->txtPctFree, "5");
      dialog->cmdOK->click();
    });
    ASSERT_TRUE(PressButton(w->fgPart, 1, kPartStorage));
  }
  EXPECT_EQ(mode, "TN");
  EXPECT_EQ(w->fgPart->textMatrix(1, kPartStorage), "pctfree 5 ");
  EXPECT_EQ(w->fgPart->textMatrix(1, kPartFirstSlot + 1), "5");
  EXPECT_EQ(Count(w), "4");

  // An existing table's partitions are only shown.
  frmTable* sales = Open("edit", "SCOTT", "SALES");
  ASSERT_NE(sales, nullptr);
  sales->tabObject->select("partition");
  EXPECT_FALSE(Edit(sales->fgPart, 1, kPartName, "X"));
  {
    NextModal look([&](QWidget* modal) {
      mode = StorageMode;
      qobject_cast<frmStorage*>(modal)->cmdCancel->click();
    });
    ASSERT_TRUE(PressButton(sales->fgPart, 1, kPartStorage));
  }
  EXPECT_EQ(mode, "TV");
}

// A grant added in the window can always be taken out again; a loaded one
// only by its grantor.
TEST_F(TableGridEditTest, PrivilegeRowsGoByTheirGrantor) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmTable* w = Open("edit", "SCOTT", "DEPT");
  ASSERT_NE(w, nullptr);
  w->tabObject->select("privilege");
  w->fgPriv->setRow(1);
  EXPECT_FALSE(Enabled(w, "delete"));  // granted by SCOTT
  w->Toolbar->click("add");
  const int added = w->fgPriv->rows() - 1;
  ASSERT_TRUE(Edit(w->fgPriv, added, 2, "ADAMS"));
  EXPECT_FALSE(Enabled(w, "delete"));  // no grantor yet
  core::popupHook() = [](const std::vector<std::pair<int, QString>>& items) {
    for (const auto& [index, text] : items)
      if (text == "Remove item") return index;
    return 0;
  };
  w->fgPriv->showCell(added, 2);
  QTest::mousePress(w->fgPriv->viewport(), Qt::RightButton, {},
                    w->fgPriv->visualRect(w->fgPriv->gridData()->index(added, 2)).center());
  core::popupHook() = nullptr;
  EXPECT_EQ(w->fgPriv->rows(), added);
  EXPECT_EQ(Count(w), "0");
}

TEST_F(TableGridEditTest, TriggerBodyOpensReadOnly) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("edit", "SCOTT", "DEPT");
  ASSERT_NE(w, nullptr);
  w->tabObject->select("trigger");
  EXPECT_FALSE(Edit(w->fgTrigger, 1, kTrgName, "X"));
  QString shown;
  bool okHidden = false;
  {
    NextModal look([&](QWidget* modal) {
      auto* viewer = qobject_cast<core::frmEdit*>(modal);
      ASSERT_NE(viewer, nullptr);
      shown = viewer->txtEdit->text();
      okHidden = viewer->cmdOK->isHidden();
      viewer->cmdCancel->click();
    });
    ASSERT_TRUE(PressButton(w->fgTrigger, 1, kTrgBody));
  }
  EXPECT_EQ(shown, "BEGIN\r\n  :NEW.LOC := UPPER(:NEW.LOC);\r\nEND;");
  EXPECT_TRUE(okHidden);
  EXPECT_EQ(Count(w), "0");
}

}  // namespace
}  // namespace tarvik::test

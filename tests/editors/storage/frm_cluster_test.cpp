// The cluster editor on a fresh demo database: both demo clusters loaded,
// the Index/Hash pair, the lock classes and Recreate boxes, the two
// counters, the key grid, the CREATE and ALTER texts, apply on each path,
// and the DBA_/USER_ fallbacks of the load.
#include <QGroupBox>
#include <QTest>

#include "storage_editor_fixture.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

class ClusterEditorTest : public StorageEditorTest {
 protected:
  // The General page's fields in one line: kind, hash, properties, storage.
  static QString General(const frmCluster* w) {
    return QStringList{QString::number(w->chkIndex->value()), QString::number(w->chkHash->value()),
                       w->txtHashkeys->text(),     QString::number(w->chkSingleTable->value()),
                       w->txtHashFunction->text(), QString::number(w->chkParallel->value()),
                       w->txtParallel->text(),     QString::number(w->chkRowDependencies->value()),
                       QString::number(w->chkCache->value()), w->cboTablespace->text(),
                       w->txtSize->text(),         w->txtPctFree->text(), w->txtPctUsed->text(),
                       w->txtIniTrans->text(),     w->txtMaxTrans->text(), w->txtInitialExtent->text(),
                       w->txtNextExtent->text(),   w->txtMinExtents->text(), w->txtMaxExtents->text(),
                       QString::number(w->chkUnlimited->value()), w->txtPctIncrease->text()}
        .join('|');
  }
  static QString IndexPage(const frmCluster* w) {
    return QStringList{w->txtIdxName->text(),       w->cboIdxTablespace->text(), w->txtIdxPctFree->text(),
                       w->txtIdxIniTrans->text(),   w->txtIdxMaxTrans->text(),   w->txtIdxInitialExtent->text(),
                       w->txtIdxNextExtent->text(), w->txtIdxMinExtents->text(), w->txtIdxMaxExtents->text(),
                       QString::number(w->chkIdxUnlimited->value()), w->txtIdxPctIncrease->text()}
        .join('|');
  }
  static QString Items(const ui::ListView* list) {
    QStringList items;
    for (int i = 1; i <= list->count(); ++i)
      items << list->itemAt(i)->text() + " (" + list->itemAt(i)->tag() + ")";
    return items.join(", ");
  }
  static QString Counters(const frmCluster* w) { return w->txtChangeCnt->text() + "/" + w->txtIdxChangeCnt->text(); }
  // The key rows of a new cluster, typed into the grid.
  static void TypeKeys(frmCluster* w, const QStringList& rows) {
    w->fgCol->setRows(1 + int(rows.size()));
    w->fgBackCol->setRows(w->fgCol->rows());
    for (int r = 0; r < rows.size(); ++r) {
      const QStringList cells = rows[r].split('|');
      TypeCell(w->fgCol, r + 1, 1, cells.value(0));
      TypeCell(w->fgCol, r + 1, 2, cells.value(1));
    }
  }
  // Chooses a caption of the key grid's menu, pressed over a row.
  void PressOnKeyGrid(frmCluster* w, int row, const QString& caption, std::vector<QString>* offered = nullptr) {
    core::popupHook() = [=](const std::vector<std::pair<int, QString>>& items) {
      for (const auto& [index, text] : items) {
        if (offered) offered->push_back(text);
        if (text == caption) return index;
      }
      return 0;
    };
    const QRect cell = w->fgCol->visualRect(w->fgCol->model()->index(row, 1));
    const QPoint at = row == 0 ? QPoint(cell.center().x(), 2) : cell.center();
    QTest::mouseClick(w->fgCol->viewport(), Qt::RightButton, {}, row == 0 ? QPoint(at.x(), -5) : at);
  }
};

TEST_F(ClusterEditorTest, LoadsTheIndexCluster) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmCluster* w = OpenCluster("edit", "SCOTT", "EMP_DEPT_CLU");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Cluster : SCOTT.EMP_DEPT_CLU");
  EXPECT_EQ(Tabs(w->tabObject), QStringList({"general= General ", "index= Index ", "reference= References "}));
  EXPECT_EQ(General(w), "1|0||0||0||0|0|USERS|512|10|40|2|255|64K|1M|1||1|");
  EXPECT_EQ(Rows(w->fgCol), "DEPTNO|number(2)");
  EXPECT_EQ(w->fgCol->textMatrix(1, 0), core::RowStateUnchanged);
  EXPECT_EQ(w->fgBackCol->rows(), 2);
  // SCOTT reads the index from USER_INDEXES and the tables from USER_CLU_COLUMNS.
  EXPECT_EQ(IndexPage(w), "EMP_DEPT_CLU_IX|USERS|10|2|255|64K|1M|1||1|");
  EXPECT_EQ(Items(w->lvwRefBy), "SCOTT.CLU_DEPT (TABLE), SCOTT.CLU_EMP (TABLE)");
  const QString id = Value("SELECT OBJECT_ID FROM USER_OBJECTS WHERE OBJECT_NAME = 'CLU_DEPT'");
  EXPECT_EQ(w->lvwRefBy->itemAt(1)->key(), Root() + "\\" + id);
  EXPECT_EQ(Counters(w), "0/0");
  EXPECT_EQ(w->txtIdxName->tag(), "EMP_DEPT_CLU_IX");
  EXPECT_EQ(w->chkUnlimited->tag(), "1");
  EXPECT_EQ(w->cboIdxTablespace->listCount(), w->cboTablespace->listCount());
  EXPECT_TRUE(w->fraClusterIndex->isEnabled());
  EXPECT_FALSE(Enabled(w, "apply"));
  EXPECT_FALSE(Visible(w, "ddl"));
  EXPECT_FALSE(w->fraRecreate->isHidden());
  EXPECT_EQ(boxes.count(), 0);

  // A second refresh changes nothing.
  w->Toolbar->click("refresh");
  w->Toolbar->click("refresh");
  EXPECT_EQ(General(w), "1|0||0||0||0|0|USERS|512|10|40|2|255|64K|1M|1||1|");
  EXPECT_EQ(IndexPage(w), "EMP_DEPT_CLU_IX|USERS|10|2|255|64K|1M|1||1|");
  EXPECT_EQ(Rows(w->fgCol), "DEPTNO|number(2)");
  EXPECT_EQ(w->lvwRefBy->count(), 2);
  EXPECT_EQ(Counters(w), "0/0");
}

TEST_F(ClusterEditorTest, LoadsTheHashCluster) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmCluster* w = OpenCluster("view", "SCOTT", "ORDER_HASH_CLU");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(General(w), "0|1|1000|1|COLUMN|0||0|0|USERS|256|10|40|2|255|64K|1M|1||1|");
  EXPECT_EQ(Rows(w->fgCol), "ORDER_ID|number(10)");
  EXPECT_EQ(IndexPage(w), "|||||||||0|");
  EXPECT_FALSE(w->fraClusterIndex->isEnabled());
  EXPECT_FALSE(Visible(w, "apply"));
  EXPECT_TRUE(w->fraRecreate->isHidden());
  EXPECT_TRUE(w->fraIdxRecreate->isHidden());
  EXPECT_EQ(w->lvwRefBy->palette().color(QPalette::Base), ui::vbColor(ui::vbGrey));
  for (QWidget* field : std::initializer_list<QWidget*>{w->txtSize, w->chkCache, w->chkParallel, w->txtIdxPctFree,
                                                        w->txtHashkeys})
    EXPECT_TRUE(Locked(field)) << field->objectName().toStdString();
  EXPECT_FALSE(w->ColumnGridEditable());
  EXPECT_EQ(Counters(w), "0/0");
}

// DBA_ views answer for whoever owns the cluster.
TEST_F(ClusterEditorTest, ADbaReadsTheIndexAndTablesFromDbaViews) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmCluster* w = OpenCluster("edit", "SCOTT", "EMP_DEPT_CLU");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(IndexPage(w), "EMP_DEPT_CLU_IX|USERS|10|2|255|64K|1M|1||1|");
  EXPECT_EQ(Items(w->lvwRefBy), "SCOTT.CLU_DEPT (TABLE), SCOTT.CLU_EMP (TABLE)");
  EXPECT_EQ(boxes.count(), 0);
}

// USER_CLU_COLUMNS knows only the user's own clusters: another owner's
// cluster of the same name must not list that owner's tables named like
// the user's.
TEST_F(ClusterEditorTest, AnotherOwnersClusterListsNoneOfTheUsersTables) {
  AsSystem("CREATE CLUSTER HR.EMP_DEPT_CLU (DEPTNO NUMBER(2))");
  AsSystem("CREATE TABLE HR.CLU_DEPT (DEPTNO NUMBER(2))");
  AsSystem("GRANT SELECT ON HR.CLU_DEPT TO SCOTT");
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmCluster* w = OpenCluster("edit", "HR", "EMP_DEPT_CLU");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->lvwRefBy->count(), 0);
  EXPECT_EQ(boxes.count(), 0);
}

// Every view is read through the link, and the stored tables belong to
// the linked database; the owner list still comes from the local one.
TEST_F(ClusterEditorTest, AClusterThroughALinkOpensReadOnly) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmCluster* w = OpenCluster("edit", "SCOTT", "REMOTE_CLU", "REMOTE");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->ModeName(), "view");
  EXPECT_EQ(w->windowTitle(), "Cluster : SCOTT.REMOTE_CLU@REMOTE");
  EXPECT_EQ(General(w), "1|0||0||0||0|0|USERS|300|10|40|2|255|64K|1M|1||1|");
  EXPECT_EQ(Rows(w->fgCol), "DEPTNO|number(2)");
  EXPECT_EQ(w->txtIdxName->text(), "REMOTE_CLU_IX");
  ASSERT_EQ(w->lvwRefBy->count(), 1);
  EXPECT_EQ(w->lvwRefBy->itemAt(1)->text(), "SCOTT.REMOTE_CLU_DEPT@REMOTE");
  EXPECT_TRUE(w->lvwRefBy->itemAt(1)->key().startsWith("REMOTE\\"));
  EXPECT_TRUE(w->cboOwner->listCount() > 2);
  EXPECT_EQ(boxes.count(), 0);
}

// A load that fails reports in a plain box and leaves apply off until a
// load succeeds.
TEST_F(ClusterEditorTest, AFailedLoadIsReportedOnce) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmCluster* w = OpenCluster("edit", "SCOTT", "EMP_DEPT_CLU");
  ASSERT_NE(w, nullptr);
  Type(w->txtSize, "900");
  const auto connection = core::MainConnection;
  core::MainConnection.reset();
  w->Toolbar->click("refresh");
  core::MainConnection = connection;
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().title, "Tarvik");
  EXPECT_EQ(boxes.last().icon(), 0);
  EXPECT_FALSE(Enabled(w, "apply"));
  w->Toolbar->click("refresh");
  EXPECT_EQ(w->txtSize->text(), "512");
  Type(w->txtSize, "900");
  EXPECT_TRUE(Enabled(w, "apply"));
}

TEST_F(ClusterEditorTest, ADroppedClusterShowsTheDefaults) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmCluster* w = OpenCluster("edit", "SCOTT", "NO_SUCH_CLU");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(General(w), "1|0||0||0||0|0|||||||||||0|");
  EXPECT_EQ(w->fgCol->rows(), 1);
  EXPECT_EQ(IndexPage(w), "|||||||||0|");
  EXPECT_EQ(Counters(w), "0/0");
  EXPECT_EQ(boxes.count(), 0);
}

TEST_F(ClusterEditorTest, ANewClusterWindow) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  window->mnuNewObject_Click(17);
  auto* w = qobject_cast<frmCluster*>(ActiveChild());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Cluster : New");
  EXPECT_EQ(w->cboOwner->text(), "SCOTT");
  EXPECT_EQ(w->chkIndex->value(), 1);
  EXPECT_EQ(w->chkHash->value(), 0);
  for (QWidget* field : std::initializer_list<QWidget*>{w->txtHashkeys, w->chkSingleTable, w->txtHashFunction,
                                                        w->txtParallel})
    EXPECT_TRUE(Locked(field)) << field->objectName().toStdString();
  for (QWidget* field : std::initializer_list<QWidget*>{w->txtName, w->chkIndex, w->cboTablespace, w->txtIdxName,
                                                        w->txtIdxMinExtents})
    EXPECT_FALSE(Locked(field)) << field->objectName().toStdString();
  EXPECT_TRUE(w->ColumnGridEditable());
  EXPECT_EQ(w->fgCol->rows(), 2);
  EXPECT_EQ(w->fgCol->textMatrix(1, 0), core::RowStateNew);
  EXPECT_TRUE(w->fraRecreate->isHidden());
  EXPECT_TRUE(w->fraIdxRecreate->isHidden());
  EXPECT_FALSE(Enabled(w, "refresh"));
  EXPECT_TRUE(Visible(w, "apply"));
  EXPECT_FALSE(Enabled(w, "apply"));
  EXPECT_EQ(w->chkIndex->tag(), "1");
  EXPECT_EQ(Counters(w), "0/0");
  EXPECT_TRUE(w->cboTablespace->listCount() > 0);

  Type(w->txtName, "C1");
  EXPECT_EQ(Counters(w), "1/0");
  EXPECT_TRUE(Enabled(w, "apply"));
  Type(w->txtName, "");
  EXPECT_FALSE(Enabled(w, "apply"));
  // Either counter enables apply, but only with an owner and a name.
  Type(w->txtIdxName, "C1_IX");
  EXPECT_EQ(Counters(w), "0/1");
  EXPECT_FALSE(Enabled(w, "apply"));
  Type(w->txtName, "C1");
  EXPECT_TRUE(Enabled(w, "apply"));
  Type(w->cboOwner, "");
  EXPECT_FALSE(Enabled(w, "apply"));

  // A new cluster opened from a user's folder belongs to that user.
  frmCluster* hr = OpenCluster("new", "HR", "");
  ASSERT_NE(hr, nullptr);
  EXPECT_EQ(hr->cboOwner->text(), "HR");
}

TEST_F(ClusterEditorTest, IndexAndHashAreAPair) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  for (const char* mode : {"new", "edit"}) {
    frmCluster* w = *mode == 'n' ? OpenCluster("new", "", "") : OpenCluster("edit", "SCOTT", "EMP_DEPT_CLU");
    ASSERT_NE(w, nullptr);
    if (*mode == 'e') Tick(w->chkRecreate, 1);
    Tick(w->chkHash, 1);
    EXPECT_EQ(w->chkIndex->value(), 0) << mode;
    EXPECT_FALSE(w->fraClusterIndex->isEnabled()) << mode;
    for (QWidget* field : std::initializer_list<QWidget*>{w->txtHashkeys, w->chkSingleTable, w->txtHashFunction})
      EXPECT_FALSE(Locked(field)) << mode << " " << field->objectName().toStdString();
    EXPECT_EQ(w->txtChangeCnt->text(), "1") << mode;
    // Back by the other box.
    Tick(w->chkIndex, 1);
    EXPECT_EQ(w->chkHash->value(), 0) << mode;
    EXPECT_TRUE(w->fraClusterIndex->isEnabled()) << mode;
    EXPECT_TRUE(Locked(w->txtHashkeys)) << mode;
    EXPECT_EQ(w->txtChangeCnt->text(), "0") << mode;
  }
  // Parallel unlocks its degree; cleared, it locks it and keeps the text.
  frmCluster* w = OpenCluster("new", "", "");
  Tick(w->chkParallel, 1);
  EXPECT_FALSE(Locked(w->txtParallel));
  Type(w->txtParallel, "4");
  Tick(w->chkParallel, 0);
  EXPECT_TRUE(Locked(w->txtParallel));
  EXPECT_EQ(w->txtParallel->text(), "4");
  // Unlimited only counts.
  Type(w->txtMaxExtents, "20");
  Tick(w->chkUnlimited, 1);
  EXPECT_EQ(w->txtMaxExtents->text(), "20");
  EXPECT_FALSE(Locked(w->txtMaxExtents));
}

TEST_F(ClusterEditorTest, RecreateBoxesUnlockTheCreateOnlyFields) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmCluster* w = OpenCluster("edit", "SCOTT", "EMP_DEPT_CLU");
  ASSERT_NE(w, nullptr);
  const std::initializer_list<QWidget*> createOnly{w->chkIndex, w->chkHash, w->chkRowDependencies, w->cboTablespace,
                                                   w->txtInitialExtent, w->txtMinExtents};
  const std::initializer_list<QWidget*> indexCreateOnly{w->txtIdxName, w->cboIdxTablespace, w->txtIdxInitialExtent,
                                                        w->txtIdxMinExtents};
  for (QWidget* field : std::initializer_list<QWidget*>{w->cboOwner, w->txtName, w->txtHashkeys, w->chkSingleTable})
    EXPECT_TRUE(Locked(field)) << field->objectName().toStdString();
  for (QWidget* field : createOnly) EXPECT_TRUE(Locked(field)) << field->objectName().toStdString();
  for (QWidget* field : indexCreateOnly) EXPECT_TRUE(Locked(field)) << field->objectName().toStdString();
  for (QWidget* field : std::initializer_list<QWidget*>{w->txtSize, w->txtPctFree, w->txtPctUsed, w->txtIniTrans,
                                                        w->txtMaxTrans, w->txtNextExtent, w->txtMaxExtents,
                                                        w->chkUnlimited, w->txtPctIncrease, w->chkParallel,
                                                        w->chkCache, w->txtIdxPctFree, w->chkIdxUnlimited})
    EXPECT_FALSE(Locked(field)) << field->objectName().toStdString();
  EXPECT_TRUE(Locked(w->txtParallel));
  EXPECT_FALSE(w->ColumnGridEditable());

  Tick(w->chkIdxRecreate, 1);
  for (QWidget* field : indexCreateOnly) EXPECT_FALSE(Locked(field)) << field->objectName().toStdString();
  Tick(w->chkRecreate, 1);
  EXPECT_EQ(Counters(w), "0/0");
  for (QWidget* field : createOnly) EXPECT_FALSE(Locked(field)) << field->objectName().toStdString();
  // An index cluster keeps its hash fields locked until Hash is clicked.
  EXPECT_TRUE(Locked(w->txtHashkeys));
  EXPECT_TRUE(w->ColumnGridEditable());
  EXPECT_FALSE(w->fraIdxRecreate->isEnabled());
  EXPECT_EQ(w->chkIdxRecreate->value(), 1);
  Tick(w->chkRecreate, 0);
  for (QWidget* field : createOnly) EXPECT_TRUE(Locked(field)) << field->objectName().toStdString();
  EXPECT_TRUE(w->fraIdxRecreate->isEnabled());
  EXPECT_FALSE(w->ColumnGridEditable());

  // A hash cluster under Recreate opens its hash fields; a cluster
  // without an index has its index name open.
  frmCluster* hash = OpenCluster("edit", "SCOTT", "ORDER_HASH_CLU");
  ASSERT_NE(hash, nullptr);
  for (QWidget* field : indexCreateOnly) EXPECT_FALSE(Locked(field)) << field->objectName().toStdString();
  Tick(hash->chkRecreate, 1);
  for (QWidget* field : std::initializer_list<QWidget*>{hash->txtHashkeys, hash->chkSingleTable, hash->txtHashFunction})
    EXPECT_FALSE(Locked(field)) << field->objectName().toStdString();
}

TEST_F(ClusterEditorTest, EachPageCountsOnItsOwnCounter) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmCluster* w = OpenCluster("edit", "SCOTT", "EMP_DEPT_CLU");
  ASSERT_NE(w, nullptr);
  Type(w->txtIdxPctFree, "20");
  EXPECT_EQ(Counters(w), "0/1");
  EXPECT_TRUE(Enabled(w, "apply"));
  Tick(w->chkIdxUnlimited, 0);
  EXPECT_EQ(Counters(w), "0/2");
  Type(w->txtPctUsed, "50");
  Tick(w->chkCache, 1);
  EXPECT_EQ(Counters(w), "2/2");
  Type(w->txtIdxPctFree, "10");
  Tick(w->chkIdxUnlimited, 1);
  Type(w->txtPctUsed, "40");
  Tick(w->chkCache, 0);
  EXPECT_EQ(Counters(w), "0/0");
  EXPECT_FALSE(Enabled(w, "apply"));
  // Only the index's changes make ALTER INDEX; the cluster's maximum does
  // not reach it.
  Tick(w->chkUnlimited, 0);
  Type(w->txtMaxExtents, "50");
  QString text;
  ASSERT_TRUE(w->BuildAlterIndexText(text));
  EXPECT_EQ(text, "");
  Type(w->txtIdxNextExtent, "2M");
  ASSERT_TRUE(w->BuildAlterIndexText(text));
  EXPECT_EQ(text, "ALTER INDEX EMP_DEPT_CLU_IX\r\n    STORAGE \r\n       ( \r\n        NEXT 2M\r\n       )");
}

TEST_F(ClusterEditorTest, TheKeyGridCountsItsCellsAndRows) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmCluster* w = OpenCluster("edit", "SCOTT", "EMP_DEPT_CLU");
  ASSERT_NE(w, nullptr);
  // Fixed: no cell opens, no menu.
  w->fgCol->setRowCol(1, 1);
  EXPECT_FALSE(w->fgCol->isEditing());
  std::vector<QString> offered;
  PressOnKeyGrid(w, 1, "", &offered);
  EXPECT_TRUE(offered.empty());

  Tick(w->chkRecreate, 1);
  w->fgCol->setRowCol(1, 2);
  EXPECT_TRUE(w->fgCol->isEditing());
  w->fgCol->finishEditing(false);
  TypeCell(w->fgCol, 1, 1, "DEPT_NO");
  EXPECT_EQ(Counters(w), "1/0");
  TypeCell(w->fgCol, 1, 1, "DEPTNO");
  EXPECT_EQ(Counters(w), "0/0");

  // "Add item" counts nothing; filling the row counts its two cells.
  PressOnKeyGrid(w, 1, "Add item");
  EXPECT_EQ(w->fgCol->rows(), 3);
  EXPECT_EQ(w->fgBackCol->rows(), 3);
  EXPECT_EQ(Counters(w), "0/0");
  TypeCell(w->fgCol, 2, 1, "REGION");
  TypeCell(w->fgCol, 2, 2, "varchar2(10)");
  EXPECT_EQ(Counters(w), "2/0");
  // Removing it takes its two edits back and counts the removal.
  PressOnKeyGrid(w, 2, "Remove item");
  EXPECT_EQ(w->fgCol->rows(), 2);
  EXPECT_EQ(Counters(w), "1/0");
  // A loaded row removed unchanged counts one more, for good.
  PressOnKeyGrid(w, 1, "Remove item");
  EXPECT_EQ(w->fgCol->rows(), 1);
  EXPECT_EQ(w->fgBackCol->rows(), 1);
  EXPECT_EQ(Counters(w), "2/0");
  // Over the header only "Add item" is offered.
  offered.clear();
  PressOnKeyGrid(w, 0, "", &offered);
  EXPECT_EQ(offered, std::vector<QString>({"Add item"}));
}

TEST_F(ClusterEditorTest, CreateTexts) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmCluster* w = OpenCluster("new", "", "");
  ASSERT_NE(w, nullptr);
  Type(w->txtName, "C1");
  // Names lined up to the widest key in bytes; no comma after the last.
  TypeKeys(w, {"ID|number", "NAME_KEY|varchar2(10)"});
  EXPECT_EQ(CreateText(w), "CREATE CLUSTER C1\r\n   (\r\n    ID       number,\r\n    NAME_KEY varchar2(10)\r\n   )\r\n"
                           "    INDEX ");
  // A name without a type still makes a line; a type without a name none.
  TypeKeys(w, {"|number", "KEY_A|date", "LONGER_KEY|"});
  EXPECT_EQ(CreateText(w), "CREATE CLUSTER C1\r\n   (\r\n    KEY_A date,\r\n    LONGE \r\n   )\r\n    INDEX ");
  // Double-byte names count two bytes a character.
  TypeKeys(w, {"번호|number", "ID|number"});
  EXPECT_EQ(CreateText(w), "CREATE CLUSTER C1\r\n   (\r\n    번호 number,\r\n    ID   number\r\n   )\r\n    INDEX ");

  // A hash cluster with every clause.
  TypeKeys(w, {"ORDER_ID|number(10)"});
  Type(w->cboOwner, "HR");
  Tick(w->chkHash, 1);
  Type(w->txtHashkeys, "100");
  Tick(w->chkSingleTable, 1);
  Type(w->txtHashFunction, "ORDER_ID");
  Type(w->cboTablespace, "USERS");
  Type(w->txtSize, "512");
  Type(w->txtPctFree, "10");
  Type(w->txtPctUsed, "40");
  Type(w->txtIniTrans, "2");
  Type(w->txtMaxTrans, "255");
  Type(w->txtInitialExtent, "64K");
  Type(w->txtNextExtent, "1M");
  Type(w->txtMinExtents, "1");
  Type(w->txtMaxExtents, "99");
  Tick(w->chkUnlimited, 1);
  Type(w->txtPctIncrease, "0");
  Tick(w->chkParallel, 1);
  Tick(w->chkRowDependencies, 1);
  Tick(w->chkCache, 1);
  EXPECT_EQ(CreateText(w),
            "CREATE CLUSTER HR.C1\r\n   (\r\n    ORDER_ID number(10)\r\n   )\r\n    SINGLE TABLE \r\n"
            "    HASHKEYS 100 \r\n    HASH IS ORDER_ID \r\n    TABLESPACE USERS\r\n    SIZE 512\r\n    PCTFREE 10\r\n"
            "    PCTUSED 40\r\n    INITRANS 2\r\n    MAXTRANS 255\r\n    STORAGE \r\n       ( \r\n"
            "        INITIAL 64K\r\n        NEXT 1M\r\n        MINEXTENTS 1\r\n        MAXEXTENTS 99\r\n"
            "        PCTINCREASE 0\r\n       )\r\n    PARALLEL \r\n    ROWDEPENDENCIES \r\n    CACHE ");
  Type(w->txtMaxExtents, "");
  Type(w->txtIdxName, "C1_IX");
  Type(w->cboIdxTablespace, "USERS");
  Type(w->txtIdxNextExtent, "128K");
  QString index;
  ASSERT_TRUE(w->BuildClusterIndexStatement(index));
  EXPECT_EQ(index, "\r\nCREATE INDEX HR.C1_IX \r\n    ON CLUSTER HR.C1 \r\n    TABLESPACE USERS\r\n    STORAGE \r\n"
                   "       ( \r\n        NEXT 128K\r\n       )");
  // The script shows an index for a hash cluster, which apply would not create.
  bool okShown = false;
  EXPECT_EQ(Script(w, &okShown),
            "CREATE CLUSTER HR.C1\r\n   (\r\n    ORDER_ID number(10)\r\n   )\r\n    SINGLE TABLE \r\n"
            "    HASHKEYS 100 \r\n    HASH IS ORDER_ID \r\n    TABLESPACE USERS\r\n    SIZE 512\r\n    PCTFREE 10\r\n"
            "    PCTUSED 40\r\n    INITRANS 2\r\n    MAXTRANS 255\r\n    STORAGE \r\n       ( \r\n"
            "        INITIAL 64K\r\n        NEXT 1M\r\n        MINEXTENTS 1\r\n        MAXEXTENTS UNLIMITED\r\n"
            "        PCTINCREASE 0\r\n       )\r\n    PARALLEL \r\n    ROWDEPENDENCIES \r\n    CACHE ;\r\n"
            "\r\n" + index + ";");
  EXPECT_TRUE(okShown);
  EXPECT_EQ(boxes.count(), 0);
}

TEST_F(ClusterEditorTest, CreateRefusals) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  struct Case {
    const char* name;
    QStringList keys;
    bool hash;
    const char* message;
  };
  const Case cases[] = {
      {"  ", {"ID|number"}, false, "Cluster Name을 입력하세요!"},
      {"C1", {"ID|", "|number"}, false, "Cluster Column을 정확히 입력하세요!"},
      {"C1", {"ID|number"}, true, "HashKeys를 정확히 입력하세요!"},
  };
  for (const Case& c : cases) {
    boxes.clear();
    frmCluster* w = OpenCluster("new", "", "");
    ASSERT_NE(w, nullptr);
    Type(w->txtName, c.name);
    TypeKeys(w, c.keys);
    if (c.hash) Tick(w->chkHash, 1);
    QString text = "untouched";
    EXPECT_FALSE(w->BuildCreateStatement(text));
    EXPECT_EQ(text, "untouched");
    ASSERT_EQ(boxes.count(), 1) << c.message;
    EXPECT_EQ(boxes.last().prompt, c.message);
    EXPECT_EQ(boxes.last().title, "확인작업");
  }
}

TEST_F(ClusterEditorTest, AlterTexts) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  struct Case {
    const char* field;
    const char* value;
    const char* clauses;
  };
  // EMP_DEPT_CLU: SIZE 512, PCTFREE 10, PCTUSED 40, INITRANS 2, MAXTRANS 255,
  // NEXT 1M, Unlimited, no parallel, no cache.
  const Case cases[] = {
      {"txtSize", "1024", "\r\n    SIZE 1024"},
      {"txtPctFree", "20", "\r\n    PCTFREE 20"},
      {"txtPctUsed", "60", "\r\n    PCTUSED 60"},
      {"txtIniTrans", "4", "\r\n    INITRANS 4"},
      {"txtMaxTrans", "100", "\r\n    MAXTRANS 100"},
      {"txtNextExtent", "2M", "\r\n    STORAGE \r\n       ( \r\n        NEXT 2M\r\n       )"},
      {"txtMaxExtents", "300", "\r\n    STORAGE \r\n       ( \r\n        MAXEXTENTS 300\r\n       )"},
      {"txtPctIncrease", "5", "\r\n    STORAGE \r\n       ( \r\n        PCTINCREASE 5\r\n       )"},
      {"chkCache", "1", "\r\n    CACHE "},
      {"chkParallel", "1", "\r\n    PARALLEL "},
      // Unlimited only switched off has nothing to write.
      {"chkUnlimited", "0", ""},
      {"txtSize", "", ""},
  };
  for (const Case& c : cases) {
    frmCluster* w = OpenCluster("edit", "SCOTT", "EMP_DEPT_CLU");
    ASSERT_NE(w, nullptr);
    SetField(w, c.field, c.value);
    EXPECT_EQ(AlterText(w), *c.clauses ? QString("ALTER CLUSTER EMP_DEPT_CLU") + c.clauses : QString())
        << c.field << "=" << c.value;
  }
  // Parallel with a degree, switched off again, the other flags.
  frmCluster* w = OpenCluster("edit", "SCOTT", "EMP_DEPT_CLU");
  Tick(w->chkParallel, 1);
  Type(w->txtParallel, "4");
  Tick(w->chkCache, 1);
  Tick(w->chkRecreate, 1);
  Tick(w->chkRowDependencies, 1);
  Tick(w->chkRecreate, 0);
  Type(w->txtPctFree, "15");
  EXPECT_EQ(AlterText(w), "ALTER CLUSTER EMP_DEPT_CLU\r\n    PCTFREE 15\r\n    PARALLEL 4\r\n    ROWDEPENDENCIES \r\n"
                          "    CACHE ");
  AsSystem("ALTER CLUSTER SCOTT.EMP_DEPT_CLU PARALLEL 4 CACHE");
  frmCluster* p = OpenCluster("edit", "SCOTT", "EMP_DEPT_CLU");
  EXPECT_EQ(p->chkParallel->value(), 1);
  EXPECT_EQ(p->txtParallel->text(), "4");
  Tick(p->chkParallel, 0);
  Tick(p->chkCache, 0);
  EXPECT_EQ(AlterText(p), "ALTER CLUSTER EMP_DEPT_CLU\r\n    NOPARALLEL \r\n    NOCACHE ");
}

TEST_F(ClusterEditorTest, ANewClusterWithItsIndexIsCreated) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  mainwin::Node* folder = ExpandFolder("SCOTT", "CLUSTER");
  ASSERT_NE(folder, nullptr) << "SCOTT's Cluster folder";
  frmCluster* w = OpenCluster("new", "", "");
  ASSERT_NE(w, nullptr);
  Type(w->txtName, "region_clu");
  TypeKeys(w, {"REGION|varchar2(10)", "YEAR|number(4)"});
  Type(w->txtSize, "600");
  Type(w->cboTablespace, "USERS");
  Tick(w->chkCache, 1);
  Type(w->txtIdxName, "region_clu_ix");
  Type(w->txtIdxPctFree, "5");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->windowTitle(), "Cluster : SCOTT.REGION_CLU");
  EXPECT_EQ(w->txtName->text(), "REGION_CLU");
  EXPECT_EQ(General(w), "1|0||0||0||0|1|USERS|600|10|40|2|255|64K|1M|1||1|");
  EXPECT_EQ(Rows(w->fgCol), "REGION|varchar2(10)\nYEAR|number(4)");
  EXPECT_EQ(IndexPage(w), "REGION_CLU_IX|USERS|5|2|255|64K|1M|1||1|");
  EXPECT_EQ(Counters(w), "0/0");
  EXPECT_FALSE(w->ColumnGridEditable());
  EXPECT_TRUE(Locked(w->txtIdxName));
  EXPECT_FALSE(w->fraRecreate->isHidden());
  const QString id = Value("SELECT OBJECT_ID FROM USER_OBJECTS WHERE OBJECT_NAME = 'REGION_CLU'");
  mainwin::Node* node = Find(mainwin::KeyClass::Object, Root() + "\\" + id);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->parent(), folder);
}

TEST_F(ClusterEditorTest, AlterRunsTheClusterAndIndexStatementsAndReloads) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmCluster* w = OpenCluster("edit", "SCOTT", "EMP_DEPT_CLU");
  ASSERT_NE(w, nullptr);
  Type(w->txtSize, "1024");
  Tick(w->chkCache, 1);
  Type(w->txtIdxIniTrans, "6");
  Type(w->txtIdxPctFree, "25");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_EQ(General(w), "1|0||0||0||0|1|USERS|1024|10|40|2|255|64K|1M|1||1|");
  EXPECT_EQ(IndexPage(w), "EMP_DEPT_CLU_IX|USERS|25|6|255|64K|1M|1||1|");
  EXPECT_EQ(Counters(w), "0/0");
  EXPECT_EQ(Value("SELECT KEY_SIZE || CACHE FROM USER_CLUSTERS WHERE CLUSTER_NAME = 'EMP_DEPT_CLU'"), "1024Y");

  // Nothing to write: a notice, nothing run.
  Tick(w->chkUnlimited, 0);
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, "        처리할 작업이 없습니다!                  ");

  // A refused statement: the error box, the edits kept for a retry.
  boxes.clear();
  Type(w->txtPctUsed, "x");
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().title, "작업오류");
  EXPECT_EQ(w->txtPctUsed->text(), "x");
  EXPECT_EQ(Counters(w), "2/0");
}

TEST_F(ClusterEditorTest, AnIndexIsAddedToAClusterWithoutOne) {
  AsSystem("CREATE CLUSTER SCOTT.NOIX_CLU (K NUMBER(5)) SIZE 100");
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmCluster* w = OpenCluster("edit", "SCOTT", "NOIX_CLU");
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(Locked(w->txtIdxName));
  Type(w->txtIdxName, "NOIX_CLU_IX");
  Type(w->txtIdxInitialExtent, "128K");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_EQ(IndexPage(w), "NOIX_CLU_IX|USERS|10|2|255|128K|1M|1||1|");
  EXPECT_TRUE(Locked(w->txtIdxName));
}

TEST_F(ClusterEditorTest, RecreateIndexDropsTheLoadedIndexOnlyForANewOne) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmCluster* w = OpenCluster("edit", "SCOTT", "EMP_DEPT_CLU");
  ASSERT_NE(w, nullptr);
  Tick(w->chkIdxRecreate, 1);
  // Only a cluster field changed: the index stays.
  Type(w->txtPctFree, "11");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_EQ(w->txtIdxName->text(), "EMP_DEPT_CLU_IX");
  EXPECT_EQ(w->chkIdxRecreate->value(), 1);
  // A new name: the loaded index goes, the new one comes.
  Type(w->txtIdxName, "EMP_DEPT_CLU_IX2");
  Type(w->txtIdxMinExtents, "2");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_EQ(IndexPage(w), "EMP_DEPT_CLU_IX2|USERS|10|2|255|64K|1M|2||1|");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_INDEXES WHERE INDEX_NAME = 'EMP_DEPT_CLU_IX'"), "0");
}

TEST_F(ClusterEditorTest, RecreateAsksBeforeItDropsTheStoredTables) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmCluster* w = OpenCluster("edit", "SCOTT", "EMP_DEPT_CLU");
  ASSERT_NE(w, nullptr);
  Tick(w->chkRecreate, 1);
  Type(w->txtSize, "700");
  Type(w->txtInitialExtent, "128K");
  const QString question = "Cluster를 다시 만들면 저장된 Table도 함께 삭제됩니다.\r\n\r\nSCOTT.CLU_DEPT\r\nSCOTT.CLU_EMP\r\n\r\n"
                           "계속하시겠습니까?";
  // No: nothing runs.
  boxes.answer(ui::vbNo);
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, question);
  EXPECT_EQ(boxes.last().title, "확인작업");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_TABLES WHERE CLUSTER_NAME = 'EMP_DEPT_CLU'"), "2");
  EXPECT_EQ(w->chkRecreate->value(), 1);
  // Yes: dropped with its tables and created again with its index.
  boxes.clear();
  boxes.answer(ui::vbYes);
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_TABLES WHERE CLUSTER_NAME = 'EMP_DEPT_CLU'"), "0");
  EXPECT_EQ(General(w), "1|0||0||0||0|0|USERS|700|10|40|2|255|128K|1M|1||1|");
  EXPECT_EQ(IndexPage(w), "EMP_DEPT_CLU_IX|USERS|10|2|255|64K|1M|1||1|");
  EXPECT_EQ(w->chkRecreate->value(), 0);
  EXPECT_EQ(w->chkIdxRecreate->value(), 0);
  EXPECT_EQ(w->lvwRefBy->count(), 0);
  EXPECT_EQ(Counters(w), "0/0");
}

// Key columns of RAW, NVARCHAR2 and NCHAR load with their sizes, so a
// recreate writes the cluster that was loaded.
TEST_F(ClusterEditorTest, KeysKeepTheirSizesThroughARecreate) {
  AsSystem("CREATE CLUSTER SCOTT.SIZED_CLU (K RAW(16), N NVARCHAR2(10), C NCHAR(3)) SIZE 100");
  AsSystem("CREATE INDEX SCOTT.SIZED_CLU_IX ON CLUSTER SCOTT.SIZED_CLU");
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmCluster* w = OpenCluster("edit", "SCOTT", "SIZED_CLU");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Rows(w->fgCol), "K|raw(16)\nN|nvarchar2(10)\nC|nchar(3)");
  Tick(w->chkRecreate, 1);
  Type(w->txtSize, "200");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(Value("SELECT KEY_SIZE FROM USER_CLUSTERS WHERE CLUSTER_NAME = 'SIZED_CLU'"), "200");
  EXPECT_EQ(Rows(w->fgCol), "K|raw(16)\nN|nvarchar2(10)\nC|nchar(3)");
  EXPECT_EQ(Counters(w), "0/0");
}

// A recreate whose CREATE the server would refuse is tried before the
// DROP: the cluster keeps its tables and their rows, the window its edits
// and its Recreate box, and the next apply recreates it.
TEST_F(ClusterEditorTest, ARecreateWhoseCreateCannotRunDropsNothing) {
  AsSystem("INSERT INTO SCOTT.CLU_EMP SELECT EMPNO, ENAME, DEPTNO FROM SCOTT.EMP");
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmCluster* w = OpenCluster("edit", "SCOTT", "EMP_DEPT_CLU");
  ASSERT_NE(w, nullptr);
  Tick(w->chkRecreate, 1);
  Type(w->cboTablespace, "NO_SUCH_TS");
  boxes.answer(ui::vbYes);
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 2) << LastBox();
  EXPECT_EQ(boxes.last().title, "작업오류");
  EXPECT_EQ(boxes.last().prompt, "ORA-00959: tablespace 'NO_SUCH_TS' does not exist");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_TABLES WHERE CLUSTER_NAME = 'EMP_DEPT_CLU'"), "2");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CLU_EMP"), "14");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_INDEXES WHERE INDEX_NAME = 'EMP_DEPT_CLU_IX'"), "1");
  EXPECT_EQ(w->chkRecreate->value(), 1);
  EXPECT_EQ(w->cboTablespace->text(), "NO_SUCH_TS");

  // The refused index of a recreated index is tried as well.
  Type(w->cboTablespace, "USERS");
  Tick(w->chkRecreate, 0);
  Tick(w->chkIdxRecreate, 1);
  Type(w->txtIdxName, "EMP_DEPT_CLU_IX2");
  Type(w->cboIdxTablespace, "NO_SUCH_TS");
  boxes.clear();
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, "ORA-00959: tablespace 'NO_SUCH_TS' does not exist");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_INDEXES WHERE INDEX_NAME = 'EMP_DEPT_CLU_IX'"), "1");

  Type(w->cboIdxTablespace, "USERS");
  Tick(w->chkIdxRecreate, 0);
  Type(w->txtIdxName, "EMP_DEPT_CLU_IX");
  Tick(w->chkRecreate, 1);
  Type(w->txtPctFree, "15");
  boxes.clear();
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1) << LastBox();
  EXPECT_EQ(boxes.last().title, "확인작업");
  EXPECT_EQ(Value("SELECT PCT_FREE FROM USER_CLUSTERS WHERE CLUSTER_NAME = 'EMP_DEPT_CLU'"), "15");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_TABLES WHERE CLUSTER_NAME = 'EMP_DEPT_CLU'"), "0");
  EXPECT_EQ(Counters(w), "0/0");
}

}  // namespace
}  // namespace tarvik::test

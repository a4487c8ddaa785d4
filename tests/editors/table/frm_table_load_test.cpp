// The table editor's window and its load: every kind of demo table as the
// dictionary reports it, the locks of each mode, a new table, the kind
// switch, a failed load and the views the load falls back on.

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QMdiSubWindow>

#include "core/dialogs/dialog_support.h"
#include "core/frmedit.h"
#include "core/globals.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/twips.h"
#include "platform/ui/vb_types.h"
#include "server/api.h"
#include "table_fixture.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

// The constraint grid without its date of last change.
QString Constraints(const frmTable* w) {
  QStringList rows;
  for (int r = 1; r < w->fgCon->rows(); ++r) {
    QStringList cells;
    for (int c = 1; c < w->fgCon->cols(); ++c)
      cells << (c == kConLastChange ? QString("*") : w->fgCon->textMatrix(r, c));
    rows << cells.join('|');
  }
  return rows.join('\n');
}

// The storage text of every index row, then its other cells but the
// hidden slots.
QString Indexes(const frmTable* w) { return TableEditorTest::Rows(w->fgIdx, kIdxConstraint); }

constexpr const char* kUsers64K = "tablespace USERS pctfree 10 initrans 2 maxtrans 255 "
                                  "storage ( initial 64K next 1M minextents 1 maxextents unlimited  )";

TEST_F(TableEditorTest, EveryKindLoadsAsTheDictionaryReportsIt) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  struct Case {
    const char* table;
    const char* kind;
    const char* frame;
    int tabs;
    const char* storage;  // the storage and option fields (Storage())
    const char* kindFields;
    const char* columns;
    const char* constraints;
    QString indexes;
  };
  const QString pk = QString("SCOTT|PK_EMP|Unique|EMPNO|") + kUsers64K + "|PK_EMP";
  const Case cases[] = {
      {"EMP", "Normal", "fraPhysical", 7, "USERS|10|40|1|255|64K|1M|1||1||1|1|DEFAULT|1|0|0", "",
       "EMPNO|number(4)|0||\nENAME|varchar2(10)|1||\nJOB|varchar2(9)|1||\nMGR|number(4)|1||EMPNO of the manager\n"
       "HIREDATE|date|1||\nSAL|number(7,2)|1||Monthly salary\nCOMM|number(7,2)|1||\nDEPTNO|number(2)|1||",
       "PK_EMP|Primary|EMPNO||||||1|0|0|1|0|*|PK_EMP|1\n"
       "FK_DEPTNO|Foreign|DEPTNO|SCOTT|DEPT|DEPTNO|No Action||1|0|0|1|0|*||0",
       pk + "\nSCOTT|EMP_DEPTNO_IX|Normal|DEPTNO|" + kUsers64K + "|\nSCOTT|EMP_JOB_BIX|Bitmap|JOB|" + kUsers64K +
           "|\nSCOTT|EMP_NAME_JOB_IX|Normal|ENAME,SYS_NC00009$|tablespace USERS pctfree 20 initrans 4 maxtrans 255 storage ( "
           "initial 64K next 128K minextents 1 maxextents unlimited pctincrease 0 )|\n"
           "SCOTT|EMP_UPPER_NAME_IX|Normal|SYS_NC00010$|" +
           kUsers64K + "|"},
      // Sizes of NVARCHAR2 and RAW columns are kept; NOT NULL checks stay
      // off the grid, a check that merely mentions IS NOT NULL stays on it.
      {"ALL_TYPES", "Normal", "fraPhysical", 7, "USERS|10|40|1|255|64K|1M|1||1|0|1|1|DEFAULT|1|0|0", "",
       "ID|number(10)|0||\nCODE|char(4)|0|'NEW'|\nNAME|varchar2(40)|1||\nLOCAL_NAME|nvarchar2(40)|1||\n"
       "QTY|number|1|0|\nPRICE|number(9,2)|1||Unit price\nRATIO|float|1||\nRATE|binary_double|1||\n"
       "BORN|date|1|SYSDATE|\nSTAMP|timestamp(6)|1||\nSTAMP_TZ|timestamp(6) with time zone|1||\n"
       "DURATION|interval day(3) to second(0)|1||\nHASH|raw(16)|1||\nNOTES|long|1||\nROW_REF|rowid|1||\n"
       "DOC|clob|1||\nLOCAL_DOC|nclob|1||\nPICTURE|blob|1||\nPICTURE_FILE|bfile|1||\nDEPTNO|number(2)|1||\n"
       "SAL|number(7,2)|1||\nCOMM|number(7,2)|1||",
       "ALL_TYPES_PK|Primary|ID||||||1|0|0|1|0|*|ALL_TYPES_PK|1\n"
       "ALL_TYPES_NAME_UK|Unique|NAME||||||1|0|0|1|0|*|ALL_TYPES_NAME_UK|2\n"
       "ALL_TYPES_DEPT_FK|Foreign|DEPTNO|SCOTT|DEPT|DEPTNO|Set Null||1|0|0|1|0|*||0\n"
       "ALL_TYPES_CODE_CK|Check|CODE|||||CODE <> 'XXXX'|0|0|0|0|0|*||0\n"
       "ALL_TYPES_PAY_CK|Check|SAL,COMM|||||SAL > 0 OR COMM IS NOT NULL|1|0|0|1|0|*||0\n"
       "ALL_TYPES_QTY_CK|Check|QTY|||||QTY < 1000000|1|1|1|1|0|*||0\n"
       "SYS_C005002|Check|PRICE|||||PRICE >= 0|1|0|0|1|0|*||0",
       QString("SCOTT|ALL_TYPES_PK|Unique|ID|") + kUsers64K + "|ALL_TYPES_PK\nSCOTT|ALL_TYPES_NAME_UK|Unique|NAME|" +
           kUsers64K + "|ALL_TYPES_NAME_UK\nSCOTT|ALL_TYPES_CODE_UX|Unique|CODE,DEPTNO|" + kUsers64K + "|"},
      {"EMP_SKILLS", "Index-Organized", "fraPhysical", 7, "USERS|10|40|1|255|64K|1M|1||1||1|1|DEFAULT|1|0|0",
       "threshold 20|including LEVEL_NO",
       "EMPNO|number(4)|0||\nSKILL|varchar2(30)|0||\nLEVEL_NO|number(1)|1||\nREMARKS|varchar2(400)|1||",
       "EMP_SKILLS_PK|Primary|EMPNO,SKILL||||||1|0|0|1|0|*|EMP_SKILLS_PK|1",
       QString("SCOTT|EMP_SKILLS_PK|Unique|EMPNO,SKILL|") + kUsers64K + "|EMP_SKILLS_PK"},
      // A clustered table reports its cluster's storage.
      {"CLU_EMP", "Cluster", "fraCluster", 7, "USERS|10|40|2|255|64K|1M|1||1||1|1|DEFAULT|1|0|0",
       "cluster EMP_DEPT_CLU|columns DEPTNO|key DEPTNO|number(2)|tables CLU_DEPT|\nCLU_EMP|",
       "EMPNO|number(4)|0||\nENAME|varchar2(10)|1||\nDEPTNO|number(2)|1||",
       "SYS_C005014|Primary|EMPNO||||||1|0|0|1|0|*|SYS_C005014|1",
       QString("SCOTT|SYS_C005014|Unique|EMPNO|") + kUsers64K + "|SYS_C005014"},
      // Temporary, partitioned and external tables have no segment of their own.
      {"TMP_SESSION_WORK", "Temporary", "fraTemporary", 7, "|10|40|1|255|||||0||||DEFAULT|0|0|0",
       "delete False|preserve True", "ID|number|1||\nTEXT|varchar2(100)|1||", "", ""},
      {"TMP_TX_WORK", "Temporary", "fraTemporary", 7, "|10|40|1|255|||||0||||DEFAULT|0|0|0",
       "delete True|preserve False", "ID|number|1||\nTEXT|varchar2(100)|1||", "", ""},
      {"SALES_COMPOSITE", "Partition", "fraPartition", 8, "|||||||||0|||||0|1|0",
       "RANGE|SALE_DATE|SALE_ID|SC_2005|TO_DATE('2006-01-01', 'YYYY-MM-DD')|tablespace USERS pctfree 10 pctused "
       "40 initrans 1 maxtrans 255 storage ( initial 64K next 1M minextents 1 maxextents unlimited  )|USERS|10|40|"
       "1|255|64K|1M|1|unlimited|\nSC_MAX|MAXVALUE|tablespace USERS pctfree 10 pctused 40 initrans 1 maxtrans 255 "
       "storage ( initial 64K next 1M minextents 1 maxextents unlimited  )|USERS|10|40|1|255|64K|1M|1|unlimited|",
       "SALE_ID|number(10)|1||\nSALE_DATE|date|1||\nAMOUNT|number(12,2)|1||", "", ""},
      {"EMP_EXTERNAL", "External", "fraExternal", 7, "|0|0|0|0|||||0|||||0|1|0",
       "SYS.ORACLE_LOADER|SYS.DATA_DIR|RECORDS DELIMITED BY NEWLINE FIELDS TERMINATED BY ','|UNLIMITED|"
       "SYS.DATA_DIR : 'emp.csv' ",
       "EMPNO|number(4)|1||\nENAME|varchar2(10)|1||", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    frmTable* w = Open("edit", "SCOTT", c.table);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QString("Table : SCOTT.") + c.table);
    EXPECT_EQ(w->cboOwner->text(), "SCOTT");
    EXPECT_EQ(w->txtName->text(), c.table);
    EXPECT_EQ(w->cboTableType->text(), c.kind);
    EXPECT_EQ(ShownFrame(w), c.frame);
    EXPECT_EQ(w->tabObject->count(), c.tabs);
    EXPECT_EQ(Storage(w), c.storage);
    QString kindFields;
    const QString kind = c.kind;
    if (kind == "Index-Organized")
      kindFields = "threshold " + w->txtPctThreshold->text() + "|including " + w->txtIncluding->text();
    else if (kind == "Cluster")
      kindFields = "cluster " + w->cboCluster->text() + "|columns " + w->txtClusterColumn->text() + "|key " +
                   Rows(w->fgClusterColumn) + "|tables " + Rows(w->fgClusterTable);
    else if (kind == "Temporary")
      kindFields = QString("delete ") + (w->optDelete->value() ? "True" : "False") + "|preserve " +
                   (w->optPreserve->value() ? "True" : "False");
    else if (kind == "Partition")
      kindFields = QStringList{w->cboPartitionType->text(), w->txtPartitionColumn->text(),
                               w->txtSubPartitionColumn->text(), Rows(w->fgPart)}
                       .join('|');
    else if (kind == "External")
      kindFields = QStringList{w->cboType->text(), w->cboDefaultDirectory->text(), w->txtAccessParameter->text(),
                               w->txtRejectLimit->text(), w->txtLocation->text()}
                       .join('|');
    EXPECT_EQ(kindFields, c.kindFields);
    EXPECT_EQ(Rows(w->fgCol), c.columns);
    EXPECT_EQ(Constraints(w), c.constraints);
    EXPECT_EQ(Indexes(w), c.indexes);
    // Every loaded row is marked unchanged, the twins hold the load, and the
    // count ends at 0 whatever the load's own settings moved.
    for (const ui::FlexGrid* grid : {w->fgCol, w->fgCon, w->fgIdx}) {
      EXPECT_EQ(Markers(grid), QStringList(grid->rows() - 1, " ").join('|')) << grid->objectName().toStdString();
    }
    EXPECT_EQ(w->fgColBack->rows(), w->fgCol->rows());
    EXPECT_EQ(w->fgConBack->textMatrix(w->fgCon->rows() - 1, kConName),
              w->fgCon->textMatrix(w->fgCon->rows() - 1, kConName));
    EXPECT_EQ(w->txtChangeCnt->text(), "0");
    EXPECT_FALSE(Enabled(w, "apply"));
    EXPECT_TRUE(Enabled(w, "refresh"));
    EXPECT_FALSE(w->LoadInProgress());
  }
  EXPECT_EQ(boxes.count(), 0);
}

// The cells that do not apply to a constraint's type and the columns of an
// index that backs a constraint are painted in the button face.
TEST_F(TableEditorTest, InapplicableCellsAreGreyed) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("edit", "SCOTT", "ALL_TYPES");
  ASSERT_NE(w, nullptr);
  const QColor face = ui::vbColor(ui::vbButtonFace);
  const auto greyed = [&](const ui::FlexGrid* grid, int row) {
    QString cols;
    for (int c = 1; c <= 8; ++c) cols += grid->cellBackColor(row, c) == face ? 'x' : '.';
    return cols;
  };
  EXPECT_EQ(greyed(w->fgCon, 1), "...xxxxx");  // primary
  EXPECT_EQ(greyed(w->fgCon, 3), ".......x");  // foreign
  EXPECT_EQ(greyed(w->fgCon, 4), "...xxxx.");  // check
  EXPECT_EQ(greyed(w->fgIdx, 1), "xxxx....");  // backs the primary key
  EXPECT_EQ(greyed(w->fgIdx, 3), "........");
}

TEST_F(TableEditorTest, ReferencingKeysTriggersPrivilegesAndDependencies) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("view", "SCOTT", "DEPT");
  ASSERT_NE(w, nullptr);
  QStringList refs;
  for (int r = 1; r < w->fgConRef->rows(); ++r) {
    QStringList cells;
    for (int c = 1; c < kRefLastChange; ++c) cells << w->fgConRef->textMatrix(r, c);
    refs << cells.join('|');
  }
  EXPECT_EQ(refs.join('\n'), "SCOTT|ALL_TYPES_DEPT_FK|ALL_TYPES|DEPTNO|PK_DEPT|Set Null|1|0|0|1|0\n"
                             "SCOTT|FK_DEPTNO|EMP|DEPTNO|PK_DEPT|No Action|1|0|0|1|0");
  EXPECT_EQ(Rows(w->fgTrigger),
            "DEPT_LOC_UPPER|BEFORE EACH ROW|INSERT||REFERENCING NEW AS NEW OLD AS OLD||DISABLED|"
            "SCOTT.DEPT_LOC_UPPER\n  BEFORE INSERT ON SCOTT.DEPT\n  FOR EACH ROW\n|PL/SQL|BEGIN\n"
            "  :NEW.LOC := UPPER(:NEW.LOC);\nEND;");
  EXPECT_EQ(w->fgTrigger->colComboList(kTrgBody), "...");
  EXPECT_EQ(Rows(w->fgPriv), "SCOTT|HR|SELECT|0|0\nSCOTT|HR|INSERT|0|0\nSCOTT|HR|UPDATE|0|0\n"
                             "SCOTT|HR|REFERENCES|0|0\nSCOTT|PUBLIC|SELECT|0|0");
  QStringList dependants;
  for (int i = 1; i <= w->lvwRefBy->count(); ++i) dependants << w->lvwRefBy->itemAt(i)->text();
  EXPECT_TRUE(dependants.contains("SCOTT.EMP_DEPT_V")) << dependants.join(',').toStdString();

  // A table that its foreign keys make depend on others lists them.
  frmTable* emp = Open("view", "SCOTT", "EMP");
  ASSERT_NE(emp, nullptr);
  QStringList references;
  for (int i = 1; i <= emp->lvwRef->count(); ++i) references << emp->lvwRef->itemAt(i)->text();
  EXPECT_EQ(references, QStringList{"SCOTT.DEPT"});
  EXPECT_EQ(boxes.count(), 0);
}

TEST_F(TableEditorTest, ViewModeLocksEveryFieldAndHidesTheChangeKeys) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("view", "SCOTT", "ALL_TYPES");
  ASSERT_NE(w, nullptr);
  w->ActivateEditorForm();
  for (ui::TextBox* box : {w->txtName, w->txtComment, w->txtPctFree, w->txtPctUsed, w->txtIniTrans, w->txtMaxTrans,
                           w->txtInitialExtent, w->txtNextExtent, w->txtMinExtents, w->txtMaxExtents,
                           w->txtPctIncrease, w->txtFreelists, w->txtFreelistGroups, w->txtIncluding,
                           w->txtPctThreshold, w->txtClusterColumn, w->txtPartitionColumn, w->txtRejectLimit})
    EXPECT_TRUE(box->isReadOnly()) << box->objectName().toStdString();
  for (ui::ComboBox* combo : {w->cboOwner, w->cboTableType, w->cboTablespace, w->cboBufferPool, w->cboCluster,
                              w->cboPartitionType, w->cboType, w->cboDefaultDirectory})
    EXPECT_TRUE(combo->locked()) << combo->objectName().toStdString();
  for (QWidget* box : std::initializer_list<QWidget*>{w->chkLogging, w->chkCompress, w->chkCache, w->chkUnlimited,
                                                      w->optDelete, w->optPreserve})
    EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
  EXPECT_TRUE(w->txtAccessParameter->isReadOnly());
  EXPECT_TRUE(w->fraRecreate->isHidden());
  for (const char* key : {"apply", "addseparator", "add", "delete"}) EXPECT_FALSE(Visible(w, key)) << key;
  EXPECT_TRUE(Enabled(w, "refresh"));
  EXPECT_FALSE(Visible(w, "ddl"));
  for (const ui::FlexGrid* grid : {w->fgCol, w->fgCon, w->fgIdx, w->fgPriv, w->fgTrigger})
    EXPECT_EQ(grid->backColor(), ui::vbColor(ui::vbGrey)) << grid->objectName().toStdString();
  // The viewers of the external fields work in every mode and give nothing back.
  EXPECT_TRUE(w->cmdAccessParameter->isEnabled());
}

// In mode "edit" what only a CREATE can set is locked until "Recreate
// table" is ticked; what the ALTER script has no statement for stays
// locked unless the table is recreated.
TEST_F(TableEditorTest, EditModeLocksWhatOnlyACreateCanSet) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("edit", "SCOTT", "EMP");
  ASSERT_NE(w, nullptr);
  w->ActivateEditorForm();
  const auto editable = [&] {
    QStringList names;
    for (QWidget* field : std::initializer_list<QWidget*>{
             w->cboOwner, w->txtName, w->cboTableType, w->txtComment, w->cboTablespace, w->txtPctFree,
             w->txtInitialExtent, w->txtMinExtents, w->txtNextExtent, w->txtMaxExtents, w->chkUnlimited,
             w->txtFreelists, w->cboBufferPool, w->chkLogging, w->chkCompress, w->cboCluster, w->txtIncluding}) {
      bool locked = !field->isEnabled();
      if (auto* text = qobject_cast<ui::TextBox*>(field)) locked = text->isReadOnly();
      if (auto* combo = qobject_cast<ui::ComboBox*>(field)) locked = combo->locked();
      if (!locked) names << field->objectName();
    }
    return names.join(',');
  };
  EXPECT_FALSE(w->fraRecreate->isHidden());
  // Unlimited is ticked, so Max Extents stays locked.
  EXPECT_EQ(editable(), "txtComment,txtPctFree,txtNextExtent,chkUnlimited");
  w->chkRecreate->setValue(1);
  EXPECT_EQ(editable(),
            "txtComment,cboTablespace,txtPctFree,txtInitialExtent,txtMinExtents,txtNextExtent,chkUnlimited,"
            "txtFreelists,cboBufferPool,chkLogging,chkCompress,cboCluster,txtIncluding");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");  // the tick itself counts nothing
  Tick(w->chkUnlimited, 0);
  EXPECT_FALSE(w->txtMaxExtents->isReadOnly());
  EXPECT_EQ(w->txtMaxExtents->text(), "");
  Tick(w->chkUnlimited, 1);
  EXPECT_TRUE(w->txtMaxExtents->isReadOnly());

  // Below release 10 Compress never unlocks.
  core::OracleVersion = 9.2;
  w->ApplyEditMode();
  EXPECT_FALSE(w->chkCompress->isEnabled());

  // A kind without an ALTER for its storage keeps it locked.
  core::OracleVersion = savedVersion_;
  frmTable* iot = Open("edit", "SCOTT", "EMP_SKILLS");
  ASSERT_NE(iot, nullptr);
  EXPECT_TRUE(iot->txtPctFree->isReadOnly());
  EXPECT_FALSE(iot->txtComment->isReadOnly());
  frmTable* ext = Open("edit", "SCOTT", "EMP_EXTERNAL");
  ASSERT_NE(ext, nullptr);
  EXPECT_TRUE(ext->txtRejectLimit->isReadOnly());
  EXPECT_TRUE(ext->cboType->locked());
}

TEST_F(TableEditorTest, NewTableStartsEmptyWithLoggingCounted) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("new", "SCOTT", "");
  ASSERT_NE(w, nullptr);
  w->ActivateEditorForm();
  EXPECT_EQ(w->windowTitle(), "Table : New");
  EXPECT_EQ(w->cboOwner->text(), "SCOTT");
  EXPECT_EQ(w->txtName->text(), "");
  EXPECT_EQ(w->cboTableType->text(), "");
  EXPECT_EQ(ShownFrame(w), "");
  EXPECT_EQ(w->tabObject->count(), 7);
  EXPECT_EQ(w->fgCol->rows(), 2);
  EXPECT_EQ(Rows(w->fgCol), "||||");
  EXPECT_EQ(w->fgColBack->rows(), 2);
  EXPECT_EQ(w->chkLogging->value(), 1);
  EXPECT_EQ(w->chkLogging->tag(), "1");
  EXPECT_TRUE(w->optDelete->value());
  // Checking Logging ran before the snapshot and counted like a click.
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
  EXPECT_TRUE(Enabled(w, "apply"));
  EXPECT_FALSE(Enabled(w, "refresh"));
  EXPECT_TRUE(w->fraRecreate->isHidden());
  EXPECT_FALSE(w->txtName->isReadOnly());
  EXPECT_FALSE(w->cboTableType->locked());
  EXPECT_FALSE(w->cboTablespace->locked());
  // The lists hold the main database's users, tablespaces and clusters,
  // and filling them chose none.
  EXPECT_GT(w->cboOwner->listCount(), 3);
  EXPECT_GT(w->cboTablespace->listCount(), 1);
  EXPECT_EQ(w->cboTablespace->text(), "");
  EXPECT_EQ(w->cboCluster->text(), "");
  EXPECT_EQ(Rows(w->fgClusterColumn), "");
  EXPECT_TRUE(w->OwnerChoiceList().endsWith("|PUBLIC"));
  EXPECT_EQ(w->fgCon->colComboList(kConRefOwner), w->OwnerChoiceList());
  EXPECT_EQ(w->fgIdx->colComboList(kIdxOwner), w->OwnerChoiceList());
  EXPECT_EQ(boxes.count(), 0);
}

TEST_F(TableEditorTest, KindSwitchShowsItsFrameAndThePartitionTab) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("new", "SCOTT", "");
  ASSERT_NE(w, nullptr);
  const int overflowTop = ui::Twips::top(w->fraOverflow);
  const struct {
    const char* kind;
    const char* frame;
    int tabs;
  } steps[] = {{"Partition", "fraPartition", 8}, {"Partition", "fraPartition", 8}, {"Normal", "fraPhysical", 7},
               {"Index-Organized", "fraPhysical", 7}, {"Cluster", "fraCluster", 7}, {"Partition", "fraPartition", 8},
               {"Temporary", "fraTemporary", 7}, {"External", "fraExternal", 7}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.kind);
    w->cboTableType->setText(step.kind);
    EXPECT_EQ(ShownFrame(w), step.frame);
    EXPECT_EQ(w->tabObject->count(), step.tabs);
    if (step.tabs == 8) {
      EXPECT_EQ(w->tabObject->keyAt(8), "partition");
      EXPECT_EQ(w->tabObject->caption(8), "Partition");
    }
    if (QString(step.kind) == "Normal") {
      EXPECT_TRUE(w->fraOverflow->isHidden());
      EXPECT_EQ(ui::Twips::top(w->fraStorage), overflowTop + 240);
    }
    if (QString(step.kind) == "Index-Organized") {
      EXPECT_FALSE(w->fraOverflow->isHidden());
      EXPECT_EQ(ui::Twips::top(w->fraStorage), overflowTop + ui::Twips::height(w->fraOverflow));
    }
  }
  EXPECT_EQ(w->txtChangeCnt->text(), "1");  // the switch counts nothing

  // Leaving Partition while its page is shown shows the page of the tab
  // the strip moves to.
  w->cboTableType->setText("Partition");
  w->tabObject->select("partition");
  w->cboTableType->setText("Normal");
  ASSERT_EQ(w->tabObject->count(), 7);
  EXPECT_TRUE(w->fraBorder(w->tabObject->selectedIndex())->isVisible());
  EXPECT_FALSE(w->fraBorder(8)->isVisible());
}

// A load that fails shows its error in a plain box and keeps what it read;
// apply stays off until a load succeeds, since Tags and twins belong to the
// previous load.
TEST_F(TableEditorTest, FailedLoadKeepsItsStateAndApplyOff) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* lost = Open("view", "SCOTT", "EMP", "NOWHERE");
  ASSERT_NE(lost, nullptr);
  // The grantee list reports its own failure; the load's is a plain box.
  const QString unreachable = "ORA-12514: TNS:listener does not currently know of service requested in connect descriptor";
  ASSERT_EQ(boxes.count(), 2);
  EXPECT_EQ(boxes.calls()[0].title, "작업오류");
  EXPECT_EQ(boxes.calls()[0].prompt, unreachable);
  EXPECT_EQ(boxes.last().title, "Tarvik");
  EXPECT_EQ(boxes.last().icon(), 0);
  EXPECT_EQ(boxes.last().prompt, unreachable);
  EXPECT_EQ(lost->windowTitle(), "Table : SCOTT.EMP@NOWHERE");
  EXPECT_FALSE(lost->LoadInProgress());

  frmTable* w = Open("edit", "SCOTT", "EMP");
  ASSERT_NE(w, nullptr);
  Type(w->txtComment, "Staff");
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
  EXPECT_TRUE(Enabled(w, "apply"));
  // The session ends under the window: the refresh fails at its first query.
  auto system = server::logon("ORCL", "SYSTEM", "MANAGER");
  std::vector<server::Param> none;
  auto found = system->execute(
      "SELECT SID || ',' || SERIAL# FROM V$SESSION WHERE AUDSID = " + std::to_string(core::SessionAudsid), none);
  std::vector<server::Value> row;
  ASSERT_TRUE(found->fetch(row));
  found->close();
  system->execute("ALTER SYSTEM KILL SESSION '" + row[0].raw() + "'", none);
  boxes.clear();
  w->Toolbar->click("refresh");
  // The grantee list's own error box, then the load's plain one.
  ASSERT_EQ(boxes.count(), 2);
  EXPECT_EQ(boxes.calls()[0].title, "작업오류");
  EXPECT_EQ(boxes.calls()[0].prompt, "ORA-01012: not logged on");
  EXPECT_EQ(boxes.last().title, "Tarvik");
  EXPECT_EQ(boxes.last().prompt, "ORA-01012: not logged on");
  EXPECT_EQ(w->txtComment->text(), "Staff");
  EXPECT_EQ(w->txtComment->tag(), "Employees of the company");
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
  EXPECT_FALSE(Enabled(w, "apply"));
  EXPECT_FALSE(w->LoadInProgress());
  system->close();
}

// The cluster columns come from DBA_CLU_COLUMNS when it can be read, from
// USER_CLU_COLUMNS for the user's own tables, and not at all otherwise; the
// cluster's tables list their columns only from the DBA_ view.
TEST_F(TableEditorTest, ClusterViewsFallBackByWhatTheUserCanRead) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmTable* dba = Open("view", "SCOTT", "CLU_EMP");
  ASSERT_NE(dba, nullptr);
  EXPECT_EQ(dba->cboCluster->text(), "SCOTT.EMP_DEPT_CLU");
  EXPECT_EQ(dba->txtClusterColumn->text(), "DEPTNO");
  EXPECT_EQ(Rows(dba->fgClusterTable), "CLU_DEPT|DEPTNO\nCLU_EMP|DEPTNO");
  EXPECT_EQ(Rows(dba->fgPriv), "");
  window.reset();
  core::Disconnect();

  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Value("GRANT SELECT ON CLU_EMP TO ADAMS");
  frmTable* own = Open("view", "SCOTT", "CLU_EMP");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->cboCluster->text(), "EMP_DEPT_CLU");
  EXPECT_EQ(own->txtClusterColumn->text(), "DEPTNO");
  EXPECT_EQ(Rows(own->fgClusterColumn), "DEPTNO|number(2)");
  EXPECT_EQ(Rows(own->fgClusterTable), "CLU_DEPT|\nCLU_EMP|");
  EXPECT_EQ(Rows(own->fgPriv), "SCOTT|ADAMS|SELECT|0|0");
  window.reset();
  core::Disconnect();

  ASSERT_TRUE(Start("ADAMS", "ADAMS"));
  frmTable* other = Open("view", "SCOTT", "CLU_EMP");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->cboCluster->text(), "SCOTT.EMP_DEPT_CLU");
  EXPECT_EQ(other->txtClusterColumn->text(), "");
  EXPECT_EQ(boxes.count(), 0);
}

// Below release 10 the compression is neither read nor editable, and the
// index queries take their rule-hinted form with the same rows.
TEST_F(TableEditorTest, OracleVersionSwitchesTheQueries) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* current = Open("view", "SCOTT", "EMP");
  ASSERT_NE(current, nullptr);
  const QString indexes = Indexes(current);
  core::OracleVersion = 9.2;
  frmTable* old = Open("view", "SCOTT", "EMP");
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(Indexes(old), indexes);
  EXPECT_EQ(Constraints(old), Constraints(current));
  EXPECT_EQ(old->chkCompress->value(), 0);
  EXPECT_EQ(boxes.count(), 0);
}

// A table behind a database link is read through the link and never
// changed: the window opens in "view" whatever was asked.
TEST_F(TableEditorTest, LinkedTableLoadsThroughItsLinkReadOnly) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("edit", "SCOTT", "EMP", "REMOTE");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Table : SCOTT.EMP@REMOTE");
  EXPECT_EQ(w->ModeName(), "view");
  EXPECT_FALSE(Visible(w, "apply"));
  EXPECT_EQ(w->cboTableType->text(), "Normal");
  EXPECT_EQ(Rows(w->fgCol, 2), "EMPNO|number(4)\nENAME|varchar2(10)\nJOB|varchar2(9)\nMGR|number(4)\n"
                               "HIREDATE|date\nSAL|number(7,2)\nCOMM|number(7,2)\nDEPTNO|number(2)");
  EXPECT_EQ(w->txtComment->text(), "");  // the local EMP has a comment, the remote one none
  EXPECT_EQ(boxes.count(), 0);
}

// F1 in the comment opens it in the value editor; OK writes it back as an edit.
TEST_F(TableEditorTest, CommentOpensInTheValueEditor) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("edit", "SCOTT", "EMP");
  ASSERT_NE(w, nullptr);
  QString caption;
  {
    NextModal edit([&](QWidget* modal) {
      auto* editor = qobject_cast<core::frmEdit*>(modal);
      ASSERT_NE(editor, nullptr);
      caption = editor->windowTitle();
      editor->txtEdit->setText("Staff of the company");
      editor->cmdOK->click();
    });
    emit w->txtComment->GotFocus();
    int key = 112;
    emit w->txtComment->KeyDown(&key, 0);
  }
  EXPECT_EQ(caption, "EMP Table Comment");
  EXPECT_EQ(w->txtComment->text(), "Staff of the company");
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
}

TEST_F(TableEditorTest, LoadLeavesTheClipboardAlone) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  QApplication::clipboard()->setText("the user's text");
  frmTable* w = Open("edit", "SCOTT", "EMP");
  ASSERT_NE(w, nullptr);
  w->Toolbar->click("refresh");
  EXPECT_EQ(QApplication::clipboard()->text(), "the user's text");
}

}  // namespace
}  // namespace tarvik::test

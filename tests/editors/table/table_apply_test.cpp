// Creating tables of each kind from a new window, recreating one, and what
// apply does when a statement fails, when nothing is to be done and when a
// DROP would take rows with it; the preview shows what apply runs; a table
// of 100,000 rows keeps them through every ALTER the builders write.

#include <QPushButton>

#include "core/dialogs/dialog_support.h"
#include "core/frmedit.h"
#include "core/messages.h"
#include "platform/ui/message_box.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/tab_strip.h"
#include "table_fixture.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

class TableApplyTest : public TableEditorTest {
 protected:
  // A new table's column row: the first is there already.
  static void Column(frmTable* w, const QString& name, const QString& type, bool nullable,
                     const QString& def = QString(), const QString& comment = QString()) {
    int row = 1;
    if (!w->fgCol->textMatrix(1, kColName).isEmpty()) {
      w->tabObject->select("column");
      w->Toolbar->click("add");
      row = w->fgCol->rows() - 1;
    }
    Edit(w->fgCol, row, kColName, name);
    Edit(w->fgCol, row, kColType, type);
    if (nullable) Toggle(w->fgCol, row, kColNull);
    if (!def.isEmpty()) Edit(w->fgCol, row, kColDefault, def);
    if (!comment.isEmpty()) Edit(w->fgCol, row, kColComments, comment);
  }
  frmTable* NewTable(const QString& name, const QString& kind) {
    frmTable* w = Open("new", "SCOTT", "");
    EXPECT_NE(w, nullptr);
    Type(w->txtName, name);
    if (!kind.isEmpty()) w->cboTableType->setText(kind);
    return w;
  }
  // Applies and expects no box.
  void Apply(frmTable* w) {
    boxes.clear();
    w->Toolbar->click("apply");
    for (const auto& b : boxes.calls()) ADD_FAILURE() << b.title.toStdString() << ": " << b.prompt.toStdString();
  }
};

TEST_F(TableApplyTest, NewNormalTableIsCreatedAndTheWindowEditsIt) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = NewTable("NT1", "Normal");
  Type(w->txtComment, "It's new");
  Column(w, "ID", "number(10)", false);
  Column(w, "NAME", "varchar2(30)", true, "'x'", "The name");
  w->cboTablespace->setText("USERS");
  Type(w->txtPctFree, "15");
  Type(w->txtInitialExtent, "128K");
  Type(w->txtNextExtent, "1M");
  Tick(w->chkUnlimited, 1);
  Type(w->txtFreelists, "2");
  w->cboBufferPool->setText("KEEP");
  Tick(w->chkCache, 1);
  const int key = AddRow(w, "constraint", w->fgCon, {{kConName, "NT1_PK"}, {kConColumns, "ID"}, {kConType, "Primary"}});
  w->fgIdx->setTextMatrix(int(w->fgCon->valueMatrix(key, kConIndexRow)), kIdxTablespace, "USERS");
  AddRow(w, "constraint", w->fgCon,
         {{kConName, "NT1_CK"}, {kConColumns, "ID"}, {kConType, "Check"}, {kConCondition, "ID > 0"}, {kConEnabled, "0"}});
  AddRow(w, "index", w->fgIdx,
         {{kIdxOwner, "SCOTT"}, {kIdxName, "NT1_NAME_IX"}, {kIdxType, "Normal"}, {kIdxColumns, "NAME"}});
  AddRow(w, "privilege", w->fgPriv, {{2, "HR"}, {3, "SELECT"}});
  EXPECT_EQ(CreateText(w),
            "/* Create Table */\r\nCREATE TABLE NT1\r\n   (\r\n    ID   number(10) not null,\r\n"
            "    NAME varchar2(30) default 'x'\r\n   )\r\n    TABLESPACE USERS\r\n    PCTFREE 15\r\n    LOGGING\r\n"
            "    NOCOMPRESS\r\n    CACHE\r\n    STORAGE \r\n       ( \r\n        INITIAL 128K\r\n        NEXT 1M\r\n"
            "        MAXEXTENTS UNLIMITED\r\n        FREELISTS 2\r\n        BUFFER_POOL KEEP\r\n       );\r\n\r\n"
            "/* Table & Column Comments */\r\nCOMMENT ON TABLE NT1 IS 'It''s new';\r\n"
            "COMMENT ON COLUMN NT1.NAME IS 'The name';\r\n\r\n"
            "ALTER TABLE NT1\r\n    ADD constraint NT1_PK PRIMARY KEY (ID)\r\n    USING INDEX\r\n    TABLESPACE  USERS;\r\n\r\n"
            "ALTER TABLE  NT1\r\n    ADD CONSTRAINT NT1_CK CHECK (ID > 0)\r\n    DISABLE;\r\n\r\n"
            "CREATE INDEX NT1_NAME_IX\r\n    ON NT1(NAME);\r\n\r\n"
            "/* Grant & Revoke Privilege */\r\nGRANT SELECT ON NT1 TO HR;\r\n");
  Apply(w);
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->windowTitle(), "Table : SCOTT.NT1");
  EXPECT_EQ(w->ObjectName(), "NT1");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  EXPECT_TRUE(w->txtName->isReadOnly());
  EXPECT_FALSE(w->fraRecreate->isHidden());
  EXPECT_EQ(w->cboTableType->text(), "Normal");
  // What was not given comes back as the server's default.
  EXPECT_EQ(Storage(w), "USERS|15|40|1|255|128K|1M|1||1||2|1|KEEP|1|0|1");
  EXPECT_EQ(Rows(w->fgCol), "ID|number(10)|0||\nNAME|varchar2(30)|1|'x'|The name");
  EXPECT_EQ(Rows(w->fgIdx, kIdxColumns), "SCOTT|NT1_PK|Unique|ID\nSCOTT|NT1_NAME_IX|Normal|NAME");
  EXPECT_EQ(Rows(w->fgPriv), "SCOTT|HR|SELECT|0|0");
  EXPECT_EQ(w->txtComment->text(), "It's new");

  // The next apply alters the table it created.
  Type(w->txtComment, "Created here");
  QString alter;
  ASSERT_TRUE(w->BuildAlterStatement(alter));
  EXPECT_EQ(alter, "\r\n/* Table & Column Comments */\r\nCOMMENT ON TABLE NT1 IS 'Created here';\r\n");
  Apply(w);
}

TEST_F(TableApplyTest, EachKindCreates) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* temp = NewTable("TT1", "Temporary");
  Column(temp, "ID", "number", true);
  temp->optPreserve->setValue(true);
  Type(temp->txtPctFree, "20");  // no physical attribute for a temporary table
  EXPECT_EQ(CreateText(temp), "/* Create Table */\r\nCREATE GLOBAL TEMPORARY TABLE TT1\r\n   (\r\n    ID number\r\n   )\r\n"
                          "    ON COMMIT PRESERVE ROWS;\r\n\r\n");
  Apply(temp);
  EXPECT_EQ(temp->cboTableType->text(), "Temporary");
  EXPECT_TRUE(temp->optPreserve->value());

  frmTable* iot = NewTable("IOT1", "Index-Organized");
  Column(iot, "ID", "number", false);
  Column(iot, "NAME", "varchar2(30)", true);
  Column(iot, "NOTES", "varchar2(400)", true);
  AddRow(iot, "constraint", iot->fgCon, {{kConName, "IOT1_PK"}, {kConColumns, "ID"}, {kConType, "Primary"}});
  Type(iot->txtPctThreshold, "30");
  Type(iot->txtIncluding, "NAME");
  iot->cboTablespace->setText("USERS");
  Type(iot->txtPctFree, "20");
  EXPECT_EQ(CreateText(iot), "/* Create Table */\r\nCREATE TABLE IOT1\r\n   (\r\n    ID    number not null,\r\n"
                         "    NAME  varchar2(30),\r\n    NOTES varchar2(400),\r\n    PRIMARY KEY(ID)\r\n   )\r\n"
                         "    ORGANIZATION INDEX \r\n    PCTTHRESHOLD 30\r\n    INCLUDING NAME\r\n    OVERFLOW \r\n"
                         "        TABLESPACE USERS\r\n        PCTFREE 20\r\n        LOGGING\r\n        NOCOMPRESS\r\n"
                         "        NOCACHE;\r\n\r\n");
  Apply(iot);
  EXPECT_EQ(iot->cboTableType->text(), "Index-Organized");
  EXPECT_EQ(iot->txtPctThreshold->text(), "30");
  EXPECT_EQ(iot->txtIncluding->text(), "NAME");
  // The key written into the column list takes a name of the server's.
  ASSERT_EQ(iot->fgCon->rows(), 2);
  EXPECT_EQ(iot->fgCon->textMatrix(1, kConType) + "|" + iot->fgCon->textMatrix(1, kConColumns), "Primary|ID");

  frmTable* clustered = NewTable("CT1", "Cluster");
  Column(clustered, "DEPTNO", "number(2)", true);
  Column(clustered, "REGION", "varchar2(10)", true);
  clustered->cboCluster->setText("ED_CLUSTER");
  Type(clustered->txtClusterColumn, "DEPTNO, REGION");
  EXPECT_EQ(CreateText(clustered), "/* Create Table */\r\nCREATE TABLE CT1\r\n   (\r\n    DEPTNO number(2),\r\n"
                               "    REGION varchar2(10)\r\n   )\r\n    CLUSTER ED_CLUSTER (DEPTNO, REGION);\r\n\r\n");
  Apply(clustered);
  EXPECT_EQ(clustered->cboCluster->text(), "ED_CLUSTER");
  EXPECT_EQ(clustered->txtClusterColumn->text(), "DEPTNO,REGION");
  QStringList tables = Rows(clustered->fgClusterTable).split('\n');
  tables.sort();
  EXPECT_EQ(tables, QStringList({"CT1|", "ED_CLU_DEPT|", "ED_CLU_EMP|"}));

  // Picked from the list, the cluster is named by its owner and its name.
  frmTable* picked = NewTable("CT2", "Cluster");
  Column(picked, "DEPTNO", "number(2)", true);
  Column(picked, "REGION", "varchar2(10)", true);
  QStringList clusters;
  for (int i = 0; i < picked->cboCluster->listCount(); ++i) clusters << picked->cboCluster->list(i);
  ASSERT_TRUE(clusters.contains("SCOTT.ED_CLUSTER")) << clusters.join(',').toStdString();
  picked->cboCluster->setText("SCOTT.ED_CLUSTER");
  Type(picked->txtClusterColumn, "DEPTNO, REGION");
  EXPECT_EQ(CreateText(picked), "/* Create Table */\r\nCREATE TABLE CT2\r\n   (\r\n    DEPTNO number(2),\r\n"
                            "    REGION varchar2(10)\r\n   )\r\n    CLUSTER SCOTT.ED_CLUSTER (DEPTNO, REGION);\r\n\r\n");
  Apply(picked);
  EXPECT_EQ(Value("SELECT CLUSTER_NAME FROM USER_TABLES WHERE TABLE_NAME = 'CT2'"), "ED_CLUSTER");
  EXPECT_EQ(picked->ModeName(), "edit");
}

// What the CREATE builder refuses, each with its notice, in script order.
TEST_F(TableApplyTest, CreateRefusesAnIncompleteDefinition) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  const struct {
    const char* kind;
    std::function<void(frmTable*)> edit;
    const char* notice;
  } cases[] = {
      {"Normal", [](frmTable* w) { Edit(w->fgCol, 1, kColName, "ID"); }, "Column 정의에 문제가 있습니다!"},
      {"", [](frmTable* w) { Column(w, "ID", "number", true); }, "Storate 정의에 문제가 있습니다!"},
      {"Partition", [](frmTable* w) { Column(w, "ID", "number", true); }, "개발 중 입니다!"},
      {"External", [](frmTable* w) { Column(w, "ID", "number", true); }, "개발 중 입니다!"},
      {"Cluster", [](frmTable* w) { Column(w, "ID", "number", true); }, "Cluster  정의에 문제가 있습니다!"},
      {"Index-Organized", [](frmTable* w) { Column(w, "ID", "number", true); },
       "Index-Organized Table은 Primary Key가 필수입니다!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    frmTable* w = NewTable("BAD", c.kind);
    c.edit(w);
    boxes.clear();
    QString text;
    EXPECT_FALSE(w->BuildCreateStatement(text));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "작업지시");
    EXPECT_EQ(boxes.last().prompt, core::PadBoxText(c.notice));
    // Apply runs nothing then.
    boxes.clear();
    w->Toolbar->click("apply");
    EXPECT_EQ(w->ModeName(), "new");
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME = 'BAD'"), "0");
}

// A recreate asks before its DROP takes rows, and a recreate whose CREATE
// the server would refuse drops nothing: the table keeps its rows and the
// window its edits.
TEST_F(TableApplyTest, RecreateAsksForTheRowsAndDropsNothingWhenTheCreateCannotRun) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("edit", "SCOTT", "SALGRADE");
  ASSERT_NE(w, nullptr);
  Tick(w->chkRecreate, 1);
  Type(w->txtPctFree, "30");
  const QString question = "테이블 SALGRADE 의 데이터가 모두 삭제됩니다. 계속하시겠습니까?";
  boxes.answer(ui::vbNo);
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().title, "확인작업");
  EXPECT_EQ(boxes.last().icon(), ui::vbQuestion);
  EXPECT_EQ(boxes.last().prompt, question);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SALGRADE"), "5");
  EXPECT_EQ(w->txtChangeCnt->text(), "1");

  // A type the server refuses: tried before the DROP, so nothing runs.
  Edit(w->fgCol, 1, kColType, "numbr");
  boxes.clear();
  boxes.answer(ui::vbYes);
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 2);
  EXPECT_EQ(boxes.last().title, "작업오류");
  EXPECT_EQ(boxes.last().prompt, "ORA-00902: invalid datatype");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SALGRADE"), "5");
  EXPECT_EQ(Value("SELECT PCT_FREE FROM USER_TABLES WHERE TABLE_NAME = 'SALGRADE'"), "10");
  EXPECT_EQ(w->chkRecreate->value(), 1);
  EXPECT_EQ(w->fgCol->textMatrix(1, kColType), "numbr");
  QString script;
  ASSERT_TRUE(w->BuildCreateStatement(script));
  EXPECT_TRUE(script.startsWith("DROP TABLE SALGRADE;\r\n\r\n/* Create Table */\r\nCREATE TABLE SALGRADE\r\n"))
      << script.toStdString();

  Edit(w->fgCol, 1, kColType, "number");
  boxes.clear();
  boxes.answer(ui::vbYes);
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1) << LastBox();
  EXPECT_EQ(boxes.last().prompt, question);
  EXPECT_EQ(Value("SELECT PCT_FREE FROM USER_TABLES WHERE TABLE_NAME = 'SALGRADE'"), "30");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SALGRADE"), "0");
  EXPECT_EQ(Rows(w->fgCol, kColType), "GRADE|number\nLOSAL|number\nHISAL|number");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
}

// A failing statement stops the run; what ran before it stays done, the
// window keeps every edit, its count and its mode, and the next apply
// passes over the statements that already ran.
TEST_F(TableApplyTest, AFailedApplyKeepsTheEditsAndTheRetryPassesOverWhatRan) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("edit", "SCOTT", "ED_DEPT");
  ASSERT_NE(w, nullptr);
  AddRow(w, "column", w->fgCol, {{kColName, "LOC"}, {kColType, "varchar2(13)"}, {kColNull, "1"}});
  AddRow(w, "constraint", w->fgCon, {{kConName, "ED_DEPT_CK"}, {kConType, "Check"}, {kConCondition, "NOPE > 0"}});
  const QString count = w->txtChangeCnt->text();
  boxes.clear();
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().title, "작업오류");
  EXPECT_EQ(boxes.last().prompt, "ORA-00904: \"NOPE\": invalid identifier");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'ED_DEPT' AND COLUMN_NAME = 'LOC'"), "1");
  EXPECT_EQ(Rows(w->fgCol, kColType), "DEPTNO|number(2)\nDNAME|varchar2(14)\nLOC|varchar2(13)");
  EXPECT_EQ(Rows(w->fgCon, kConType), "ED_DEPT_PK|Primary\nED_DEPT_CK|Check");
  EXPECT_EQ(w->txtChangeCnt->text(), count);
  EXPECT_TRUE(w->Toolbar->buttonEnabled("apply"));

  Edit(w->fgCon, 2, kConCondition, "DEPTNO > 0");
  Apply(w);
  EXPECT_EQ(Value("SELECT SEARCH_CONDITION FROM USER_CONSTRAINTS WHERE CONSTRAINT_NAME = 'ED_DEPT_CK'"), "DEPTNO > 0");
  EXPECT_EQ(Rows(w->fgCon, kConType), "ED_DEPT_PK|Primary\nED_DEPT_CK|Check");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");

  // A new table whose CREATE ran and whose next statement failed stays new;
  // the retry does not create it again.
  frmTable* n = Open("new", "SCOTT", "");
  ASSERT_NE(n, nullptr);
  Type(n->txtName, "NT2");
  n->cboTableType->setText("Normal");
  Edit(n->fgCol, 1, kColName, "ID");
  Edit(n->fgCol, 1, kColType, "number");
  n->tabObject->select("column");
  n->Toolbar->click("add");
  Edit(n->fgCol, 2, kColComments, "a comment without its column");
  boxes.clear();
  n->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().title, "작업오류");
  EXPECT_EQ(n->ModeName(), "new");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME = 'NT2'"), "1");
  EXPECT_EQ(n->fgCol->textMatrix(2, kColComments), "a comment without its column");

  Edit(n->fgCol, 2, kColComments, "");
  Apply(n);
  EXPECT_EQ(n->ModeName(), "edit");
  EXPECT_EQ(n->windowTitle(), "Table : SCOTT.NT2");
  EXPECT_EQ(Rows(n->fgCol, kColType), "ID|number");
  EXPECT_EQ(n->txtChangeCnt->text(), "0");
}

// A change that writes no statement has nothing to apply.
TEST_F(TableApplyTest, NothingToApply) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("edit", "SCOTT", "ED_NORMAL");
  ASSERT_NE(w, nullptr);
  Tick(w->chkUnlimited, 1);  // MAXEXTENTS 500 emptied
  Tick(w->chkUnlimited, 0);  // and left empty
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
  boxes.clear();
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, core::PadBoxText("처리할 작업이 없습니다!"));
  EXPECT_EQ(Value("SELECT MAX_EXTENTS FROM USER_TABLES WHERE TABLE_NAME = 'ED_NORMAL'"), "500");
}

// The script key shows exactly what apply would run.
TEST_F(TableApplyTest, PreviewShowsWhatApplyRuns) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("edit", "SCOTT", "ED_DEPT");
  ASSERT_NE(w, nullptr);
  const auto preview = [&] {
    QString shown;
    NextModal look([&](QWidget* modal) {
      auto* viewer = qobject_cast<core::frmEdit*>(modal);
      ASSERT_NE(viewer, nullptr);
      EXPECT_TRUE(viewer->cmdOK->isHidden());
      shown = viewer->txtEdit->text();
      viewer->cmdCancel->click();
    });
    w->Toolbar->click("script");
    return shown;
  };
  QString create;
  ASSERT_TRUE(w->BuildCreateStatement(create));
  EXPECT_EQ(preview(), create);  // no change yet
  Type(w->txtComment, "Departments");
  QString alter;
  ASSERT_TRUE(w->BuildAlterStatement(alter));
  EXPECT_EQ(alter, "\r\n/* Table & Column Comments */\r\nCOMMENT ON TABLE ED_DEPT IS 'Departments';\r\n");
  EXPECT_EQ(preview(), alter);
  Tick(w->chkRecreate, 1);
  const QString recreate = preview();
  EXPECT_TRUE(recreate.startsWith("DROP TABLE ED_DEPT;\r\n\r\n/* Create Table */\r\n")) << recreate.toStdString();
}

// Every ALTER the builders write keeps the rows of a table of 100,000.
TEST_F(TableApplyTest, ALargeTableKeepsItsRowsThroughEveryAlter) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Value("CREATE TABLE BIG (ID NUMBER(10) NOT NULL, NAME VARCHAR2(30), AMOUNT NUMBER(9,2), BORN DATE, "
        "CONSTRAINT BIG_PK PRIMARY KEY (ID))");
  Value("INSERT INTO BIG SELECT LEVEL, 'name ' || LEVEL, MOD(LEVEL, 1000) / 4, DATE '2006-01-01' + MOD(LEVEL, 365) "
        "FROM DUAL CONNECT BY LEVEL <= 100000");
  Value("COMMIT");
  const auto fingerprint = [&](const QString& name, const QString& amount) {
    return Value("SELECT COUNT(*) || ':' || SUM(ID) || ':' || SUM(LENGTH(" + name + ")) || ':' || SUM(" + amount +
                 ") || ':' || SUM(BORN - DATE '2006-01-01') FROM BIG");
  };
  const QString before = fingerprint("NAME", "AMOUNT");
  ASSERT_TRUE(before.startsWith("100000:5000050000:")) << before.toStdString();
  const struct {
    const char* what;
    std::function<void(frmTable*)> edit;
    const char* name;
    const char* amount;
  } steps[] = {
      {"add a column", [](frmTable* w) {
         AddRow(w, "column", w->fgCol, {{kColName, "NOTE"}, {kColType, "varchar2(20)"}, {kColDefault, "'none'"}});
       }, "NAME", "AMOUNT"},
      {"widen and rename", [](frmTable* w) {
         Edit(w->fgCol, 2, kColName, "FULL_NAME");
         Edit(w->fgCol, 2, kColType, "varchar2(60)");
         Edit(w->fgCol, 3, kColType, "number(12,2)");
       }, "FULL_NAME", "AMOUNT"},
      {"not null, then a comment", [](frmTable* w) {
         Toggle(w->fgCol, 2, kColNull);
         Edit(w->fgCol, 3, kColComments, "money");
       }, "FULL_NAME", "AMOUNT"},
      {"constraints", [](frmTable* w) {
         AddRow(w, "constraint", w->fgCon,
                {{kConName, "BIG_AMOUNT_CK"}, {kConType, "Check"}, {kConCondition, "AMOUNT >= 0"}});
         AddRow(w, "constraint", w->fgCon,
                {{kConName, "BIG_NAME_UK"}, {kConColumns, "FULL_NAME"}, {kConType, "Unique"}});
         Edit(w->fgCon, 1, kConName, "BIG_KEY");
       }, "FULL_NAME", "AMOUNT"},
      {"disable, drop, storage, index", [](frmTable* w) {
         Toggle(w->fgCon, 2, kConEnabled);
         w->tabObject->select("constraint");
         w->fgCon->setRow(3);
         w->Toolbar->click("delete");
         Type(w->txtPctFree, "25");
         Type(w->txtNextExtent, "2M");
         AddRow(w, "index", w->fgIdx,
                {{kIdxOwner, "SCOTT"}, {kIdxName, "BIG_BORN_IX"}, {kIdxType, "Normal"}, {kIdxColumns, "BORN"}});
       }, "FULL_NAME", "AMOUNT"},
      {"drop a column", [](frmTable* w) {
         w->tabObject->select("column");
         w->fgCol->setRow(5);
         w->Toolbar->click("delete");
       }, "FULL_NAME", "AMOUNT"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    frmTable* w = Open("edit", "SCOTT", "BIG");
    ASSERT_NE(w, nullptr);
    step.edit(w);
    Apply(w);
    EXPECT_EQ(w->txtChangeCnt->text(), "0");
    EXPECT_EQ(fingerprint(step.name, step.amount), before);
  }
}

}  // namespace
}  // namespace tarvik::test

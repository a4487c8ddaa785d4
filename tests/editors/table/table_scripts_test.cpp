// The table editor's ALTER and CREATE scripts for a table of edits, each
// compared whole, then applied on the server and reloaded into the window,
// which must show what the user had entered.

#include <functional>

#include "core/messages.h"
#include "platform/ui/tab_strip.h"
#include "table_fixture.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

// Fixture for tests that drive the editor window and check it from both ends. RunCases opens a
// window for each case, makes the edit, compares the script, and hands over to ApplyAndReload,
// which takes a picture of the window before the apply and another after it. The database carries
// over from one case to the next, so a list of cases is a sequence: a later case may undo or build
// on an earlier one, and reordering the list changes the expected scripts.
class TableScriptTest : public TableEditorTest {
 protected:
  // The rows the user sees (deleted ones left out), cells 1 to `last`
  // (check boxes by their value), in name order: a reload orders them.
  static QStringList Visible(const ui::FlexGrid* grid, int last) {
    QStringList rows;
    // Row 0 is passed over here and in RowOf: entries count from 1, so the literal row numbers in
    // the cases do too.
    for (int r = 1; r < grid->rows(); ++r) {
      if (grid->rowHidden(r)) continue;
      QStringList cells;
      // Cell 0 and the cells after `last` take no part, so a difference there needs a check of its
      // own.
      for (int c = 1; c <= last; ++c)
        cells << (grid->colDataType(c) == ui::flexDTBoolean ? QString::number(grid->valueMatrix(r, c))
                                                            : grid->textMatrix(r, c));
      rows << cells.join('|');
    }
    // The joined text is what gets sorted, so cell 1 decides and later cells break ties. Both
    // pictures go through the same sort, which makes the order of entry irrelevant.
    rows.sort();
    return rows;
  }
  // The row whose cell holds the text.
  static int RowOf(const ui::FlexGrid* grid, int col, const QString& text) {
    // The first exact match wins, and hidden rows are searched too, unlike in Visible.
    for (int r = 1; r < grid->rows(); ++r)
      if (grid->textMatrix(r, col) == text) return r;
    // ADD_FAILURE is used because the fatal ASSERT macros need a function returning void. The test
    // therefore goes on with row 0 after a miss, and later failures in the same case may just
    // follow from this one.
    ADD_FAILURE() << "no row " << text.toStdString();
    return 0;
  }
  // A copy of the window's content by value, so it outlives the reload that refills the grids.
  // ApplyAndReload compares the members separately so that a failure names the part that differs.
  struct Shown {
    QStringList columns, constraints, indexes;
    QString storage, comment;
    bool operator==(const Shown&) const = default;
  };
  static Shown What(const frmTable* w) {
    // The values are matched to the members of Shown by position. The column passed to Visible is
    // the last one compared in that grid: index attributes outside that range, for example, are
    // checked by hand at the end of ConstraintChanges.
    return {Visible(w->fgCol, kColComments), Visible(w->fgCon, kConEnabled), Visible(w->fgIdx, kIdxColumns),
            Storage(w), w->txtComment->text()};
  }
  // Applies as the user does and expects the reload to show what was
  // entered, with nothing left to apply. A renamed or dropped column
  // changes the constraints and indexes over it too: `grids` false leaves
  // those two grids out of the comparison.
  void ApplyAndReload(frmTable* w, bool grids = true) {
    // Must be taken before the click: the apply reloads this same window and overwrites what was
    // entered.
    const Shown entered = What(w);
    // Drops boxes raised while editing, so the loop below reports those of the apply alone.
    boxes.clear();
    w->Toolbar->click("apply");
    // A box during the apply means that something was refused. Its title and prompt go into the
    // failure, since the comparisons below would show just the consequences.
    for (const auto& b : boxes.calls()) ADD_FAILURE() << b.title.toStdString() << ": " << b.prompt.toStdString();
    const Shown loaded = What(w);
    EXPECT_EQ(loaded.columns, entered.columns);
    if (grids) {
      EXPECT_EQ(loaded.constraints, entered.constraints);
      EXPECT_EQ(loaded.indexes, entered.indexes);
    }
    EXPECT_EQ(loaded.storage, entered.storage);
    EXPECT_EQ(loaded.comment, entered.comment);
    EXPECT_EQ(w->txtChangeCnt->text(), "0");
    // One blank marker is expected per column row. A grid with rows() of 4 has three of them, so
    // the text is three blanks joined by two bars.
    EXPECT_EQ(Markers(w->fgCol), QStringList(w->fgCol->rows() - 1, " ").join('|'));
  }
  // The name goes into the statement unquoted, so this suits plain upper-case names and not one
  // like "mixed" below.
  int RowCount(const QString& table) { return Value("SELECT COUNT(*) FROM " + table).toInt(); }
  // The cases fill this by position, so the order of the members matters. `grids` comes last with
  // a default, which lets most cases leave it out.
  struct AlterCase {
    const char* what;
    std::function<void(frmTable*)> edit;
    const char* script;
    bool grids = true;  // the constraints and indexes reload as entered
  };
  // Each case on a window freshly opened on ED_NORMAL: the edit, its
  // script, the apply and the reload; the table's rows stay.
  void RunCases(std::initializer_list<AlterCase> cases) {
    // A failed EXPECT does not stop the loop. The next case then starts from whatever the failed
    // one left on the server, so the first failure reported is the one to look at.
    for (const AlterCase& c : cases) {
      // Adds the case's name to failures raised inside the helpers, whose own line numbers are the
      // same for all cases.
      SCOPED_TRACE(c.what);
      frmTable* w = Open("edit", "SCOTT", "ED_NORMAL");
      // Leaves RunCases but not the test that called it; statements after the call still run.
      ASSERT_NE(w, nullptr);
      c.edit(w);
      // Read before the apply, because the reload afterwards leaves no pending change to build a
      // script from.
      EXPECT_EQ(AlterText(w), c.script);
      ApplyAndReload(w, c.grids);
      // The changes must alter the table in place. A script that dropped and recreated it would
      // lose the two rows.
      EXPECT_EQ(RowCount("ED_NORMAL"), 2);
    }
  }
};

// Each column change alone, applied in turn: the script, then the reload.
TEST_F(TableScriptTest, ColumnChanges) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  // Columns are addressed by row number: 3 is NAME, 4 AMOUNT, 5 DEPTNO, 6 BORN. The numbers hold
  // from case to case because the server appends added columns at the end, and the one drop comes
  // last.
  RunCases({
      {"add",
       [](frmTable* w) {
         // With kColNull not given the column is written NOT NULL. The default is then needed for
         // the apply: Oracle refuses to add a mandatory column without one to a table that has
         // rows.
         AddRow(w, "column", w->fgCol, {{kColName, "SCORE"}, {kColType, "number(5)"}, {kColDefault, "0"}});
       },
       "/* Alter Columns */\r\nALTER TABLE ED_NORMAL ADD (SCORE number(5) DEFAULT 0 NOT NULL );\r\n"},
      {"rename and widen",
       [](frmTable* w) {
         // Two edits of one row give two statements. The rename comes first, so the MODIFY must
         // already use FULL_NAME; the other way round the server would not know the name.
         Edit(w->fgCol, 3, kColName, "FULL_NAME");
         Edit(w->fgCol, 3, kColType, "varchar2(60)");
       },
       "/* Alter Columns */\r\nALTER TABLE ED_NORMAL RENAME COLUMN NAME TO FULL_NAME;\r\n"
       "ALTER TABLE ED_NORMAL MODIFY (FULL_NAME varchar2(60));\r\n",
       false},
      {"not null", [](frmTable* w) { Toggle(w->fgCol, 5, kColNull); },
       "/* Alter Columns */\r\nALTER TABLE ED_NORMAL MODIFY (DEPTNO number(2) NOT NULL);\r\n"},
      {"nullable again", [](frmTable* w) { Toggle(w->fgCol, 5, kColNull); },
       "/* Alter Columns */\r\nALTER TABLE ED_NORMAL MODIFY (DEPTNO number(2) NULL);\r\n"},
      {"default set", [](frmTable* w) { Edit(w->fgCol, 6, kColDefault, "SYSDATE"); },
       "/* Alter Columns */\r\nALTER TABLE ED_NORMAL MODIFY (BORN date DEFAULT SYSDATE);\r\n"},
      {"comment only", [](frmTable* w) { Edit(w->fgCol, 4, kColComments, "Amount in euros"); },
       "/* Alter Columns */\r\nALTER TABLE ED_NORMAL MODIFY (AMOUNT number(9,2));\r\n\r\n"
       "/* Table & Column Comments */\r\nCOMMENT ON COLUMN ED_NORMAL.AMOUNT IS 'Amount in euros';\r\n"},
      {"comment on an added column",
       [](frmTable* w) {
         // Setting kColNull to 1 is what keeps NOT NULL out, compared with SCORE above. The
         // apostrophe is doubled inside the literal, so It's becomes 'It''s', and the comment
         // follows in its own section, once the column exists.
         AddRow(w, "column", w->fgCol,
                {{kColName, "NOTE"}, {kColType, "varchar2(20)"}, {kColNull, "1"}, {kColComments, "It's free"}});
       },
       "/* Alter Columns */\r\nALTER TABLE ED_NORMAL ADD (NOTE varchar2(20));\r\n\r\n"
       "/* Table & Column Comments */\r\nCOMMENT ON COLUMN ED_NORMAL.NOTE IS 'It''s free';\r\n"},
      {"drop, under its loaded name",
       [](frmTable* w) {
         // The new name never reaches the server, so the drop has to use BORN; DROP COLUMN BIRTH
         // would fail. No rename is written for a row that is deleted.
         Edit(w->fgCol, 6, kColName, "BIRTH");
         // The tab and the grid's current row are set before the click, since they tell the button
         // which entry is meant.
         w->tabObject->select("column");
         w->fgCol->setRow(6);
         w->Toolbar->click("delete");
       },
       "/* Alter Columns */\r\nALTER TABLE ED_NORMAL DROP COLUMN BORN;\r\n", false},
  });
  // An emptied default is set to NULL, which the dictionary then shows.
  frmTable* w = Open("edit", "SCOTT", "ED_NORMAL");
  // Done outside RunCases because ApplyAndReload would fail here: the cell is entered empty but
  // comes back as NULL.
  ASSERT_NE(w, nullptr);
  Edit(w->fgCol, 2, kColDefault, "");
  EXPECT_EQ(AlterText(w), "/* Alter Columns */\r\nALTER TABLE ED_NORMAL MODIFY (CODE varchar2(10) DEFAULT NULL);\r\n");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0);
  // A default concerns later inserts. The rows already there must keep their codes.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM ED_NORMAL WHERE CODE IS NULL"), "0");
  // DATA_DEFAULT holds the text of the expression, so the expected value is the four letters NULL
  // and not a missing value.
  EXPECT_EQ(Value("SELECT DATA_DEFAULT FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'ED_NORMAL' AND COLUMN_NAME = 'CODE'"),
            "NULL");
}

TEST_F(TableScriptTest, ConstraintChanges) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  RunCases({
      {"unique key with its index's storage",
       [](frmTable* w) {
         // The key gets a row of its own in the index grid, and the key's kConIndexRow cell holds
         // that row's number. Attributes set there come out in the key's USING INDEX clause and
         // not as a separate CREATE INDEX. Attributes left blank are not written: STORAGE holds
         // NEXT alone.
         const int row = AddRow(w, "constraint", w->fgCon,
                                {{kConName, "ED_NORMAL_AMOUNT_UK"}, {kConColumns, "AMOUNT"}, {kConType, "Unique"}});
         const int index = int(w->fgCon->valueMatrix(row, kConIndexRow));
         w->fgIdx->setTextMatrix(index, kIdxTablespace, "USERS");
         w->fgIdx->setTextMatrix(index, kIdxPctFree, "5");
         w->fgIdx->setTextMatrix(index, kIdxNext, "1M");
       },
       "/* Alter Constraints */\r\nALTER TABLE ED_NORMAL\r\n    ADD constraint ED_NORMAL_AMOUNT_UK UNIQUE (AMOUNT)\r\n"
       "    USING INDEX\r\n    TABLESPACE  USERS\r\n    PCTFREE 5\r\n    STORAGE \r\n       (\r\n        NEXT 1M\r\n"
       "       );\r\n\r\n"},
      {"disabled foreign key with its delete rule",
       [](frmTable* w) {
         // ED_DEPT belongs to the session's user, so it is written without its owner. The 0 in
         // kConEnabled becomes DISABLE, and a disabled key is not checked against the rows already
         // in the table, so the IDs need no match in ED_DEPT.
         AddRow(w, "constraint", w->fgCon,
                {{kConName, "ED_NORMAL_ID_FK"}, {kConType, "Foreign"}, {kConColumns, "ID"},
                 {kConRefOwner, "SCOTT"}, {kConRefTable, "ED_DEPT"}, {kConRefColumns, "DEPTNO"},
                 {kConOnDelete, "Set Null"}, {kConEnabled, "0"}});
       },
       "/* Alter Constraints */\r\nALTER TABLE ED_NORMAL\r\n    ADD CONSTRAINT ED_NORMAL_ID_FK foreign key (ID)\r\n"
       "    REFERENCES ED_DEPT (DEPTNO)\r\n    ON DELETE set null\r\n    DISABLE;\r\n\r\n"},
      {"check",
       [](frmTable* w) {
         // The condition alone reaches the script; the columns cell does not show in it. The row
         // is left enabled, which writes no keyword.
         AddRow(w, "constraint", w->fgCon,
                {{kConName, "ED_NORMAL_ID_CK"}, {kConType, "Check"}, {kConColumns, "ID"}, {kConCondition, "ID > 0"}});
       },
       "/* Alter Constraints */\r\nALTER TABLE  ED_NORMAL\r\n    ADD CONSTRAINT ED_NORMAL_ID_CK CHECK (ID > 0);\r\n\r\n"},
      {"rename and disable",
       [](frmTable* w) {
         // The row number is kept because the old name can no longer be found after the first
         // edit. As with columns, the rename is written first and the DISABLE uses the new name.
         const int row = RowOf(w->fgCon, kConName, "ED_NORMAL_AMOUNT_CK");
         Edit(w->fgCon, row, kConName, "ED_NORMAL_AMT_CK");
         Toggle(w->fgCon, row, kConEnabled);
       },
       "/* Alter Constraints */\r\nALTER TABLE ED_NORMAL RENAME CONSTRAINT ED_NORMAL_AMOUNT_CK TO ED_NORMAL_AMT_CK;\r\n"
       "ALTER TABLE ED_NORMAL MODIFY CONSTRAINT ED_NORMAL_AMT_CK DISABLE;\r\n"},
      {"enable", [](frmTable* w) { Toggle(w->fgCon, RowOf(w->fgCon, kConName, "ED_NORMAL_NAME_CK"), kConEnabled); },
       "/* Alter Constraints */\r\nALTER TABLE ED_NORMAL MODIFY CONSTRAINT ED_NORMAL_NAME_CK ENABLE;\r\n"},
      {"drop",
       [](frmTable* w) {
         w->tabObject->select("constraint");
         // Drops the foreign key added two cases up from the check, so this case depends on that
         // one having been applied.
         w->fgCon->setRow(RowOf(w->fgCon, kConName, "ED_NORMAL_ID_FK"));
         w->Toolbar->click("delete");
       },
       "/* Alter Constraints */\r\nALTER TABLE ED_NORMAL DROP CONSTRAINT ED_NORMAL_ID_FK;\r\n"},
  });
  // The new unique key's index row came back under the key's name, with
  // the storage the script gave it.
  frmTable* w = Open("edit", "SCOTT", "ED_NORMAL");
  ASSERT_NE(w, nullptr);
  // Looked up again by name: the number from the case above belonged to another window and may
  // differ after a load.
  const int index = RowOf(w->fgIdx, kIdxName, "ED_NORMAL_AMOUNT_UK");
  EXPECT_EQ(w->fgIdx->textMatrix(index, kIdxConstraint), "ED_NORMAL_AMOUNT_UK");
  EXPECT_EQ(w->fgIdx->textMatrix(index, kIdxPctFree), "5");
  EXPECT_EQ(w->fgIdx->textMatrix(index, kIdxNext), "1M");
  // The link runs both ways: the index row names its constraint, and the constraint row holds the
  // number of the index row.
  EXPECT_EQ(w->fgCon->textMatrix(RowOf(w->fgCon, kConName, "ED_NORMAL_AMOUNT_UK"), kConIndexRow),
            QString::number(index));
  EXPECT_EQ(RowCount("ED_NORMAL"), 2);
}

TEST_F(TableScriptTest, StorageCommentAndIndexChanges) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  RunCases({
      {"physical attributes",
       [](frmTable* w) {
         // The check box stands for the keyword: ticked, it writes MAXEXTENTS UNLIMITED without a
         // number.
         Type(w->txtPctFree, "20");
         Type(w->txtPctUsed, "40");
         Type(w->txtNextExtent, "1M");
         Tick(w->chkUnlimited, 1);
       },
       "\r\n/* Alter Table Storage */\r\nALTER TABLE ED_NORMAL\r\n    PCTFREE     20\r\n    PCTUSED     40\r\n"
       "    STORAGE \r\n       (\r\n        NEXT        1M\r\n        MAXEXTENTS  UNLIMITED\r\n       );\r\n"},
      {"a maximum again",
       [](frmTable* w) {
         // The values applied by the case before are now the loaded ones, so PCTFREE, PCTUSED and
         // NEXT do not appear again. The script holds the changed attributes alone.
         Tick(w->chkUnlimited, 0);
         Type(w->txtMaxExtents, "250");
         Type(w->txtIniTrans, "3");
       },
       "\r\n/* Alter Table Storage */\r\nALTER TABLE ED_NORMAL\r\n    INITRANS    3\r\n    STORAGE \r\n       (\r\n"
       "        MAXEXTENTS  250\r\n       );\r\n"},
      {"table comment", [](frmTable* w) { Type(w->txtComment, "Every attribute, written out"); },
       "\r\n/* Table & Column Comments */\r\nCOMMENT ON TABLE ED_NORMAL IS 'Every attribute, written out';\r\n"},
      {"indexes added",
       [](frmTable* w) {
         // Type Normal adds no word to CREATE INDEX, while Bitmap below writes bitmap. The typed
         // "unlimited" is passed on in its own lower case.
         const int row = AddRow(w, "index", w->fgIdx,
                                {{kIdxOwner, "SCOTT"}, {kIdxName, "ED_NORMAL_BORN_IX"}, {kIdxType, "Normal"},
                                 {kIdxColumns, "BORN"}});
         w->fgIdx->setTextMatrix(row, kIdxTablespace, "USERS");
         w->fgIdx->setTextMatrix(row, kIdxMaxExtents, "unlimited");
         // No attributes are set here, so the statement ends right after the column list.
         AddRow(w, "index", w->fgIdx,
                {{kIdxOwner, "SCOTT"}, {kIdxName, "ED_NORMAL_AMOUNT_BIX"}, {kIdxType, "Bitmap"}, {kIdxColumns, "AMOUNT"}});
       },
       "\r\n/* Create Indexes */\r\nCREATE INDEX ED_NORMAL_BORN_IX\r\n    ON ED_NORMAL(BORN)\r\n    TABLESPACE USERS\r\n"
       "    STORAGE \r\n       (\r\n        MAXEXTENTS unlimited\r\n       );\r\n\r\n"
       "CREATE bitmap INDEX ED_NORMAL_AMOUNT_BIX\r\n    ON ED_NORMAL(AMOUNT);\r\n\r\n"},
      {"index renamed and rebuilt",
       [](frmTable* w) {
         // Again the row number is taken before the name changes. The rename precedes the rebuild,
         // which addresses the index by its new name; a changed PCTFREE is what calls for a
         // REBUILD in Oracle.
         const int row = RowOf(w->fgIdx, kIdxName, "ED_NORMAL_NAME_IX");
         Edit(w->fgIdx, row, kIdxName, "ED_NORMAL_NAME2_IX");
         w->fgIdx->setTextMatrix(row, kIdxPctFree, "25");
         w->fgIdx->setTextMatrix(row, kIdxNext, "256K");
       },
       "\r\n/* Create Indexes */\r\nALTER INDEX ED_NORMAL_NAME_IX RENAME TO ED_NORMAL_NAME2_IX;\r\n"
       "ALTER INDEX ED_NORMAL_NAME2_IX\r\n    REBUILD\r\n    PCTFREE 25\r\n    STORAGE \r\n       (\r\n"
       "        NEXT 256K\r\n       );\r\n\r\n"},
      {"index dropped, a key's index left to its key",
       [](frmTable* w) {
         w->tabObject->select("index");
         // This index comes from the "indexes added" case. The second one enforces a unique key,
         // and Oracle refuses to drop such an index by itself, so the script must hold a single
         // DROP.
         w->fgIdx->setRow(RowOf(w->fgIdx, kIdxName, "ED_NORMAL_BORN_IX"));
         w->Toolbar->click("delete");
         w->fgIdx->setRow(RowOf(w->fgIdx, kIdxName, "ED_NORMAL_CODE_UK"));
         w->Toolbar->click("delete");  // refused: the index goes with its key
       },
       "\r\n/* Create Indexes */\r\nDROP INDEX ED_NORMAL_BORN_IX;\r\n"},
      {"grant", [](frmTable* w) { AddRow(w, "privilege", w->fgPriv, {{2, "ADAMS"}, {3, "SELECT"}}); },
       "/* Grant & Revoke Privilege */\r\nGRANT SELECT ON ED_NORMAL TO ADAMS;\r\n"},
  });
}

// An added constraint of no type, and an index-organized table without its
// key, stop the builder with a notice.
TEST_F(TableScriptTest, AlterRefusesAnIncompleteDefinition) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("edit", "SCOTT", "ED_NORMAL");
  ASSERT_NE(w, nullptr);
  // The name alone is filled in, so the builder cannot tell which kind of clause to write.
  AddRow(w, "constraint", w->fgCon, {{kConName, "X_CK"}});
  QString text;
  EXPECT_FALSE(w->BuildAlterStatement(text));
  // Fatal, because last() below needs a recorded box.
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().title, "작업지시");
  EXPECT_EQ(boxes.last().prompt, core::PadBoxText("Error of Constraint define!"));

  frmTable* iot = Open("edit", "SCOTT", "ED_IOT");
  ASSERT_NE(iot, nullptr);
  Type(iot->txtComment, "keyless");
  iot->tabObject->select("constraint");
  // Row 1 holds the table's primary key. An index-organized table keeps its rows in that key's
  // index and cannot exist without it.
  iot->fgCon->setRow(1);
  iot->Toolbar->click("delete");
  // Forgets the first window's notice and whatever the delete raised, so the count of 1 belongs to
  // the builder.
  boxes.clear();
  EXPECT_FALSE(iot->BuildAlterStatement(text));
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, "Index-Organized Table은 Primary Key가 필수입니다!");
}

// Names read from the dictionary are written as the server needs them; a
// comment with a statement's end inside its quotes stays one statement.
TEST_F(TableScriptTest, LoadedNamesAreQuotedAndLiteralsStayWhole) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  // Quoted names keep their lower case and the blank in the dictionary, so they are valid in a
  // statement just when quoted again.
  Value("CREATE TABLE \"mixed\" (\"lower col\" NUMBER, ID NUMBER)");
  // The window takes the name as the dictionary holds it, without quotes.
  frmTable* w = Open("edit", "SCOTT", "mixed");
  ASSERT_NE(w, nullptr);
  // The two sides of the rename differ: the loaded name is put in quotes, the typed one is written
  // as entered.
  Edit(w->fgCol, 1, kColName, "UPPER_COL");
  // The text has a semicolon followed by a line end, the very sequence that closes a statement in
  // these scripts. Splitting there would send the server an unclosed literal.
  w->txtComment->setText("first;\r\nsecond");  // as the value editor gives it back
  EXPECT_EQ(AlterText(w), "/* Alter Columns */\r\nALTER TABLE \"mixed\" RENAME COLUMN \"lower col\" TO UPPER_COL;\r\n"
                      "ALTER TABLE \"mixed\" MODIFY (UPPER_COL number);\r\n\r\n/* Table & Column Comments */\r\n"
                      "COMMENT ON TABLE \"mixed\" IS 'first;\r\nsecond';\r\n");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0);
  // The comment must arrive unchanged, including its CR LF.
  EXPECT_EQ(Value("SELECT COMMENTS FROM USER_TAB_COMMENTS WHERE TABLE_NAME = 'mixed'"), "first;\r\nsecond");
  EXPECT_EQ(Rows(w->fgCol, kColName), "UPPER_COL\nID");

  // A key whose index row the load could not match writes its USING INDEX
  // without attributes.
  frmTable* dept = Open("edit", "SCOTT", "ED_DEPT");
  ASSERT_NE(dept, nullptr);
  // Row 0 is no entry, so 0 means that the key has no index row.
  dept->fgCon->setTextMatrix(1, kConIndexRow, "0");
  // Puts the DROP TABLE in front of the script. The script is just built and compared here, never
  // applied, so ED_DEPT stays.
  Tick(dept->chkRecreate, 1);
  QString script;
  ASSERT_TRUE(dept->BuildCreateStatement(script));
  // The table's own storage is written in full, while the key ends at USING INDEX, with no
  // attributes taken from a wrong row. Column names are padded to the longest: DNAME gets one
  // blank more than DEPTNO.
  EXPECT_EQ(script, "DROP TABLE ED_DEPT;\r\n\r\n/* Create Table */\r\nCREATE TABLE ED_DEPT\r\n   (\r\n"
                    "    DEPTNO number(2) not null,\r\n    DNAME  varchar2(14)\r\n   )\r\n    TABLESPACE USERS\r\n"
                    "    PCTFREE 10\r\n    PCTUSED 40\r\n    INITRANS 1\r\n    MAXTRANS 255\r\n    LOGGING\r\n"
                    "    NOCOMPRESS\r\n    NOCACHE\r\n    STORAGE \r\n       ( \r\n        INITIAL 64K\r\n"
                    "        NEXT 1M\r\n        MINEXTENTS 1\r\n        MAXEXTENTS UNLIMITED\r\n        FREELISTS 1\r\n"
                    "        FREELIST GROUPS 1\r\n        BUFFER_POOL DEFAULT\r\n       );\r\n\r\n"
                    "ALTER TABLE ED_DEPT\r\n    ADD constraint ED_DEPT_PK PRIMARY KEY (DEPTNO)\r\n    USING INDEX;\r\n\r\n");
}

}  // namespace
}  // namespace tarvik::test

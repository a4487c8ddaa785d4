// The tablespace editor on a fresh demo database: every demo tablespace
// loaded with its files and free extents, the locks by mode, type and
// extent management, the check-box pairs' counting, the CREATE and ALTER
// texts, and apply with reload on the server.
#include "core/messages.h"
#include "editors/editor_window_fixture.h"
#include "editors/space/frm_tablespace.h"
#include "mainwin/browser_nodes.h"
#include "mainwin/browser_tree.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/tab_strip.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

const QString kNoName = QStringLiteral("Tablespace Name 을 입력하세요!");

class TablespaceEditorTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    RegisterSpaceWindows();
    ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  }

  frmTablespace* Open(const QString& mode, const QString& name, const QString& database = QString()) {
    auto* w = OpenEditor<frmTablespace>("TABLESPACE", mode, QString(), name, database);
    EXPECT_NE(w, nullptr);
    return w;
  }

  // The General page as one line: type, the twelve boxes, then the texts.
  static QString Fields(const frmTablespace* w) {
    QStringList boxes;
    for (const ui::CheckBox* box : {w->chkBigFile, w->chkDictionary, w->chkLocal, w->chkAutoallocate, w->chkUniform,
                                    w->chkSegmentSpace, w->chkRetention, w->chkLogging, w->chkOnline,
                                    w->chkForceLogging, w->chkFlashback, w->chkCompress})
      boxes << QString::number(box->value());
    return QStringList{w->cboType->text(),          boxes.join(QString()),      w->txtBlockSize->text(),
                       w->txtMinExtent->text(),     w->txtInitialExtent->text(), w->txtNextExtent->text(),
                       w->txtMinExtents->text(),    w->txtMaxExtents->text(),   w->txtPctIncrease->text(),
                       w->txtTablespaceGroup->text()}
        .join('|');
  }
  // Visible data rows from column 1 to `last`, joined by "|".
  static QString Rows(const ui::FlexGrid* grid, int last) {
    QStringList rows;
    for (int r = 1; r < grid->rows(); ++r) {
      if (grid->rowHidden(r)) continue;
      QStringList cells;
      for (int c = 1; c <= last; ++c) cells << grid->textMatrix(r, c);
      rows << cells.join('|');
    }
    return rows.join('\n');
  }
  static bool Locked(const QWidget* field) {
    if (auto* text = qobject_cast<const ui::TextBox*>(field)) return text->isReadOnly();
    if (auto* combo = qobject_cast<const ui::ComboBox*>(field)) return combo->locked();
    return !field->isEnabled();
  }
  // The names of the fields open for input, in the window's order.
  static QString OpenFields(const frmTablespace* w) {
    QStringList open;
    for (const QWidget* f : std::initializer_list<const QWidget*>{
             w->txtName, w->cboType, w->txtTablespaceGroup, w->chkBigFile, w->chkDictionary, w->chkLocal,
             w->chkAutoallocate, w->chkUniform, w->txtUniformSize, w->chkSegmentSpace, w->chkRetention,
             w->chkLogging, w->chkOnline, w->chkForceLogging, w->chkFlashback, w->txtMinExtent, w->txtBlockSize,
             w->chkCompress, w->txtInitialExtent, w->txtNextExtent, w->txtMinExtents, w->txtMaxExtents,
             w->txtPctIncrease})
      if (!Locked(f)) open << f->objectName();
    return open.join(' ');
  }
  // The user types into a data-file cell (a check-box cell takes "1" or "0").
  static void TypeCell(frmTablespace* w, int row, int col, const QString& text) {
    bool cancel = false;
    w->GuardDataFileEdit(row, col, &cancel);
    ASSERT_FALSE(cancel) << row << "," << col;
    w->fgDataFile->setTextMatrix(row, col, text);
    w->CountDataFileEdit(row, col);
  }
  static int AddRow(frmTablespace* w) {
    w->tabObject->select("datafile");
    w->Toolbar->click("add");
    return w->fgDataFile->rows() - 1;
  }
  // Fills a new window for CREATE.
  static void NewTablespace(frmTablespace* w, const QString& name, const QString& type) {
    Type(w->txtName, name);
    Type(w->cboType, type);
  }
  // The text the script preview shows; the viewer's OK button is hidden.
  static QString Preview(frmTablespace* w) {
    bool okShown = true;
    const QString shown = Script(w, &okShown);
    EXPECT_FALSE(okShown);
    return shown;
  }
  QString Apply(frmTablespace* w) {
    boxes.clear();
    w->Toolbar->click("apply");
    return boxes.count() ? boxes.last().prompt : QString();
  }
};

TEST_F(TablespaceEditorTest, LoadsEveryDemoTablespace) {
  struct Case {
    const char* name;
    const char* fields;
    const char* files;  // columns 1-7
  };
  const Case cases[] = {
      {"SYSTEM", "PERMANENT|001100011010|8K|64K|64K||1|unlimited||", "system01.dbf|480M|1|10M|unlimited|2|1"},
      {"SYSAUX", "PERMANENT|001101011010|8K|64K|64K||1|unlimited||", "sysaux01.dbf|240M|1|10M|unlimited|1|1"},
      {"UNDOTBS1", "UNDO|001100011010|8K|64K|64K||1|unlimited||", "undotbs01.dbf|25M|1|5M|unlimited|1|1"},
      // the temp file is in DBA_TEMP_FILES, which the editor does not read
      {"TEMP", "TEMPORARY|001010001010|8K|1M|1M||1|||TEMP_GRP", ""},
      {"USERS", "PERMANENT|001101011010|8K|64K|64K||1|unlimited||", "users01.dbf|5M|1|1280K|unlimited|1|1"},
      {"TS_DATA", "PERMANENT|001011011010|8K|1M|1M|1M|1|unlimited||",
       "ts_data01.dbf|20M|0|0|0|1|1\nts_data02.dbf|10M|1|10M|unlimited|1|1"},
      {"TS_IDX", "PERMANENT|001100011010|8K|64K|64K||1|unlimited||", "ts_idx01.dbf|10M|0|0|0|1|1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* w = Open("edit", c.name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QString("Tablespace : ") + c.name);
    EXPECT_EQ(w->txtName->text(), c.name);
    EXPECT_EQ(Fields(w), c.fields);
    EXPECT_EQ(Rows(w->fgDataFile, 7), c.files);
    EXPECT_EQ(w->ChangeCount(), 0);
    EXPECT_FALSE(Enabled(w, "apply"));
    EXPECT_EQ(boxes.count(), 0) << LastBox();
    // the free extents are the free space the file statistics sum up
    double total = 0;
    for (int r = 1; r < w->fgFreeSpace->rows(); ++r) total += w->fgFreeSpace->textMatrix(r, 2).toDouble();
    const QString sum = Value(QString("SELECT nvl(sum(BYTES), 0) FROM DBA_FREE_SPACE WHERE TABLESPACE_NAME = '") +
                              c.name + "'");
    EXPECT_EQ(total, sum.toDouble());
    w->close();
  }
}

// Size texts come from the server's own ||, precedence and number formats.
TEST_F(TablespaceEditorTest, SizeTextsOfFilesAndFreeSpace) {
  Run("CREATE TABLESPACE SIZES DATAFILE 'sizes01.dbf' SIZE 1600K AUTOEXTEND ON NEXT 1536K MAXSIZE 2000000 "
      "EXTENT MANAGEMENT LOCAL UNIFORM SIZE 1536K");
  auto* w = Open("edit", "SIZES");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Fields(w), "PERMANENT|001010011010|8K|1536K|1536K|1536K|1|unlimited||");
  // 1600K less the header: one free extent of 1.5M
  EXPECT_EQ(Rows(w->fgDataFile, 13), "sizes01.dbf|1600K|1|1536K|2000000|1|1|4|1|1.5M|1.5M|1.5M|1.5M");
  EXPECT_EQ(w->fgFreeSpace->rows(), 2);
  EXPECT_EQ(w->fgFreeSpace->textMatrix(1, 1), "sizes01.dbf");
  EXPECT_EQ(w->fgFreeSpace->textMatrix(1, 2), "1572864");
  // a file filled by a segment has no free extent: 100 used, the rest empty
  Run("CREATE TABLE SIZES_T (A NUMBER) TABLESPACE SIZES");
  w->Toolbar->click("refresh");
  EXPECT_EQ(Rows(w->fgDataFile, 13), "sizes01.dbf|1600K|1|1536K|2000000|1|1|100|||||");
  EXPECT_EQ(w->fgFreeSpace->rows(), 1);
}

TEST_F(TablespaceEditorTest, ANewWindowAndTheLocksOfEachType) {
  auto* w = Open("new", QString());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Tablespace : New");
  EXPECT_EQ(w->cboType->listIndex(), -1);
  EXPECT_EQ(OpenFields(w), "txtName cboType chkBigFile chkDictionary chkLocal txtBlockSize");
  EXPECT_FALSE(Enabled(w, "refresh"));
  EXPECT_TRUE(Visible(w, "apply"));
  EXPECT_FALSE(Enabled(w, "apply"));
  EXPECT_FALSE(Enabled(w, "add"));
  EXPECT_EQ(w->fgDataFile->rows(), 1);
  EXPECT_EQ(w->fgFreeSpace->rows(), 1);
  w->tabObject->select("datafile");
  EXPECT_TRUE(Enabled(w, "add"));
  EXPECT_FALSE(Enabled(w, "delete"));
  w->tabObject->select("general");

  const std::pair<const char*, const char*> types[] = {
      {"PERMANENT", "txtName cboType chkBigFile chkDictionary chkLocal chkSegmentSpace chkLogging chkOnline "
                    "chkForceLogging chkFlashback txtMinExtent txtBlockSize chkCompress txtInitialExtent "
                    "txtNextExtent txtMinExtents txtMaxExtents txtPctIncrease"},
      {"TEMPORARY", "txtName cboType txtTablespaceGroup chkBigFile chkDictionary chkLocal txtBlockSize"},
      {"UNDO", "txtName cboType chkBigFile chkDictionary chkLocal chkRetention txtBlockSize"},
  };
  for (const auto& [type, open] : types) {
    SCOPED_TRACE(type);
    Type(w->cboType, type);
    EXPECT_EQ(OpenFields(w), open);
  }
  // with changes counted but no name, apply stays disabled
  EXPECT_EQ(w->ChangeCount(), 1);
  EXPECT_FALSE(Enabled(w, "apply"));
  Type(w->txtName, "X");
  EXPECT_TRUE(Enabled(w, "apply"));
}

TEST_F(TablespaceEditorTest, ModesLockTheirFields) {
  auto* view = Open("view", "USERS");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(OpenFields(view), "");
  EXPECT_FALSE(Visible(view, "apply"));
  EXPECT_FALSE(Visible(view, "add"));
  EXPECT_FALSE(Visible(view, "delete"));
  EXPECT_TRUE(Enabled(view, "refresh"));
  bool cancel = false;
  view->GuardDataFileEdit(1, 1, &cancel);
  EXPECT_TRUE(cancel);
  // locally managed and permanent: only the five option boxes
  auto* edit = Open("edit", "USERS");
  EXPECT_EQ(OpenFields(edit), "chkLogging chkOnline chkForceLogging chkFlashback chkCompress");
  auto* temp = Open("edit", "TEMP");
  EXPECT_EQ(OpenFields(temp), "");
  // columns 1 to 6 of a data row are editable, the others never
  for (int col = 0; col < 14; ++col) {
    cancel = false;
    edit->GuardDataFileEdit(1, col, &cancel);
    EXPECT_EQ(cancel, col < 1 || col > 6) << col;
  }
  cancel = false;
  edit->GuardDataFileEdit(0, 1, &cancel);
  EXPECT_TRUE(cancel);
  // a tablespace through a link is shown only, and its caption says where
  auto* remote = Open("edit", "USERS", "REMOTE");
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(remote->ModeName(), "view");
  EXPECT_EQ(remote->windowTitle(), "Tablespace : USERS@REMOTE");
  // the link is SCOTT's, not SYSTEM's: the load's error box
  EXPECT_TRUE(boxes.last().prompt.contains("ORA-02019")) << LastBox();
  EXPECT_EQ(Rows(remote->fgDataFile, 2), "");
}

TEST_F(TablespaceEditorTest, TheExtentManagementPairsCountTheirChanges) {
  auto* w = Open("new", QString());
  ASSERT_NE(w, nullptr);
  Tick(w->chkLocal, 1);
  EXPECT_EQ(w->chkDictionary->value(), 0);
  EXPECT_EQ(w->ChangeCount(), 1);
  EXPECT_FALSE(Locked(w->chkAutoallocate));
  EXPECT_FALSE(Locked(w->chkUniform));
  EXPECT_EQ(w->chkAutoallocate->value() + w->chkUniform->value(), 0);
  Tick(w->chkUniform, 1);
  EXPECT_FALSE(Locked(w->txtUniformSize));
  Type(w->txtUniformSize, "1M");
  EXPECT_EQ(w->ChangeCount(), 3);
  // Autoallocate unticks Uniform and empties and locks the size: each counted
  Tick(w->chkAutoallocate, 1);
  EXPECT_EQ(w->chkUniform->value(), 0);
  EXPECT_EQ(w->txtUniformSize->text(), "");
  EXPECT_TRUE(Locked(w->txtUniformSize));
  EXPECT_EQ(w->ChangeCount(), 2);  // Local and Autoallocate differ from their loaded values
  // unticking the ticked box of a pair ticks its partner
  Tick(w->chkAutoallocate, 0);
  EXPECT_EQ(w->chkUniform->value(), 1);
  EXPECT_EQ(w->ChangeCount(), 2);
  // Dictionary unticks Local and the allocation box, and locks the pair
  Tick(w->chkDictionary, 1);
  EXPECT_EQ(w->chkLocal->value(), 0);
  EXPECT_EQ(w->chkUniform->value(), 0);
  EXPECT_TRUE(Locked(w->chkAutoallocate));
  EXPECT_TRUE(Locked(w->chkUniform));
  EXPECT_EQ(w->ChangeCount(), 1);
  Tick(w->chkDictionary, 0);
  EXPECT_EQ(w->chkLocal->value(), 1);
  // a box ticked and cleared again leaves the count as it was
  const int before = w->ChangeCount();
  Tick(w->chkBigFile, 1);
  Tick(w->chkBigFile, 0);
  EXPECT_EQ(w->ChangeCount(), before);
}

TEST_F(TablespaceEditorTest, CreateScriptsOfTheThreeKinds) {
  auto* w = Open("new", QString());
  ASSERT_NE(w, nullptr);
  NewTablespace(w, "TS_APP", "PERMANENT");
  for (auto* box : {w->chkLogging, w->chkOnline, w->chkLocal, w->chkUniform, w->chkSegmentSpace, w->chkFlashback})
    Tick(box, 1);
  Type(w->txtUniformSize, "1M");
  int row = AddRow(w);
  TypeCell(w, row, 1, "D:\\ORADATA\\TS_APP01.DBF");
  TypeCell(w, row, 2, "100M");
  TypeCell(w, row, 3, "1");
  TypeCell(w, row, 4, "10M");
  TypeCell(w, row, 5, "2G");
  row = AddRow(w);
  TypeCell(w, row, 1, "D:\\ORADATA\\TS_APP02.DBF");
  TypeCell(w, row, 2, "50M");
  TypeCell(w, row, 4, "5M");  // Next without auto-extension writes nothing
  const QString script =
      "/* Create Tablespace Script */\r\n"
      "CREATE TABLESPACE TS_APP\r\n"
      "    DATAFILE 'D:\\ORADATA\\TS_APP01.DBF' SIZE 100M\r\n"
      "        AUTOEXTEND ON NEXT 10M MAXSIZE 2G,\r\n"
      "             'D:\\ORADATA\\TS_APP02.DBF' SIZE 50M\r\n"
      "    LOGGING\r\n"
      "    ONLINE\r\n"
      "    EXTENT MANAGEMENT LOCAL UNIFORM SIZE 1M\r\n"
      "    SEGMENT SPACE MANAGEMENT AUTO\r\n"
      "    FLASHBACK ON";
  EXPECT_EQ(CreateText(w), script);
  EXPECT_EQ(Preview(w), script + ";\r\n");
  EXPECT_EQ(Apply(w), "");
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->windowTitle(), "Tablespace : TS_APP");
  EXPECT_EQ(Rows(w->fgDataFile, 7), "D:\\ORADATA\\TS_APP01.DBF|100M|1|10M|2048M|1|1\nD:\\ORADATA\\TS_APP02.DBF|50M|0|0|0|1|1");
  EXPECT_EQ(Fields(w), "PERMANENT|001011011010|8K|1M|1M|1M|1|unlimited||");
  EXPECT_EQ(w->ChangeCount(), 0);
  EXPECT_EQ(AlterText(w), "");

  // a temporary tablespace typed in lower case: CREATE as typed, the window under the stored name
  auto* t = Open("new", QString());
  NewTablespace(t, " ts_tmp ", "TEMPORARY");
  Tick(t->chkBigFile, 1);
  Tick(t->chkLocal, 1);
  Tick(t->chkUniform, 1);
  Type(t->txtUniformSize, "1M");
  Type(t->txtTablespaceGroup, "TEMP_GROUP");
  row = AddRow(t);
  TypeCell(t, row, 1, "ts_tmp01.dbf");
  TypeCell(t, row, 2, "200M");
  TypeCell(t, row, 3, "1");
  TypeCell(t, row, 4, "20M");
  EXPECT_EQ(CreateText(t), "/* Create Tablespace Script */\r\n"
                           "CREATE BIGFILE TEMPORARY TABLESPACE  ts_tmp \r\n"
                           "\r\n"
                           "    TEMPFILE 'ts_tmp01.dbf' SIZE 200M AUTOEXTEND ON NEXT 20M\r\n"
                           "    TABLESPACE GROUP TEMP_GROUP\r\n"
                           "    EXTENT MANAGEMENT LOCAL UNIFORM SIZE 1M");
  EXPECT_EQ(Apply(t), "");
  EXPECT_EQ(t->windowTitle(), "Tablespace : TS_TMP");
  EXPECT_EQ(Fields(t), "TEMPORARY|101010001010|8K|1M|1M|1M|1|||TEMP_GROUP");
  EXPECT_EQ(Value("SELECT FILE_NAME || ' ' || BYTES FROM DBA_TEMP_FILES WHERE TABLESPACE_NAME = 'TS_TMP'"),
            "ts_tmp01.dbf 209715200");

  // undo, without files: the name line still ends the line
  auto* u = Open("new", QString());
  NewTablespace(u, "TS_UNDO2", "UNDO");
  Tick(u->chkLocal, 1);
  Tick(u->chkAutoallocate, 1);
  Tick(u->chkRetention, 1);
  EXPECT_EQ(CreateText(u), "/* Create Tablespace Script */\r\n"
                           "CREATE UNDO TABLESPACE TS_UNDO2\r\n"
                           "\r\n"
                           "    EXTENT MANAGEMENT LOCAL AUTOALLOCATE\r\n"
                           "    RETENTION GUARANTEE");
  row = AddRow(u);
  TypeCell(u, row, 1, "undo2.dbf");
  TypeCell(u, row, 2, "10M");
  EXPECT_EQ(Apply(u), "");
  EXPECT_EQ(Fields(u), "UNDO|001100111010|8K|64K|64K||1|unlimited||");
}

TEST_F(TablespaceEditorTest, DictionaryManagementAndTheValidationNotices) {
  auto* w = Open("new", QString());
  ASSERT_NE(w, nullptr);
  const auto notice = [&] {
    boxes.clear();
    QString text;
    EXPECT_FALSE(w->BuildCreateStatement(text));
    return boxes.count() ? boxes.last().prompt.trimmed() : QString();
  };
  EXPECT_EQ(notice(), kNoName);
  Type(w->txtName, "TS_DICT");
  EXPECT_EQ(notice(), "Tablespace Type 를 선택하세요!!");
  Type(w->cboType, "PERMANENT");
  EXPECT_EQ(notice(), "Extent management (Dictionary/Local) 를 선택하세요!!");
  Tick(w->chkLocal, 1);
  EXPECT_EQ(notice(), "Local extent management (Autoallocate/Uniform) 를 선택하세요!!");
  Tick(w->chkDictionary, 1);
  const int row = AddRow(w);
  TypeCell(w, row, 2, "10M");
  EXPECT_EQ(notice(), "DataFile Name(경로포함)을 입력하세요!");
  TypeCell(w, row, 1, "dict01.dbf");
  Tick(w->chkCompress, 1);
  EXPECT_EQ(CreateText(w), "/* Create Tablespace Script */\r\n"
                           "CREATE TABLESPACE TS_DICT\r\n"
                           "    DATAFILE 'dict01.dbf' SIZE 10M\r\n"
                           "    OFFLINE\r\n"
                           "    EXTENT MANAGEMENT DICTIONARY\r\n"
                           "    DEFAULT COMPRESS");
  Type(w->txtMinExtent, "64K");
  Type(w->txtNextExtent, "128K");
  Tick(w->chkCompress, 0);
  EXPECT_TRUE(CreateText(w).endsWith("    MINIMUM EXTENT 64K\r\n    DEFAULT STORAGE( NEXT 128K )"));
  // the server's SYSTEM tablespace is locally managed: it refuses, and the window stays new
  EXPECT_EQ(Apply(w), "ORA-12913: Cannot create dictionary managed tablespace");
  EXPECT_EQ(w->ModeName(), "new");
  EXPECT_EQ(w->windowTitle(), "Tablespace : New");
}

TEST_F(TablespaceEditorTest, AlterScriptInGridOrderAppliedAndReloaded) {
  auto* w = Open("edit", "TS_DATA");
  ASSERT_NE(w, nullptr);
  const int row = AddRow(w);
  EXPECT_EQ(AlterText(w), "");  // an added row never edited writes nothing
  TypeCell(w, row, 1, "ts_data03.dbf");
  TypeCell(w, row, 2, "100M");
  TypeCell(w, row, 3, "1");
  TypeCell(w, row, 4, "10M");
  TypeCell(w, 1, 2, "200M");
  TypeCell(w, 2, 3, "0");
  Tick(w->chkLogging, 0);
  Tick(w->chkOnline, 0);
  const QString script = "/* Alter Tablespace Script */\r\n"
                         "ALTER DATABASE DATAFILE 'ts_data01.dbf' RESIZE 200M;\r\n"
                         "ALTER DATABASE DATAFILE 'ts_data02.dbf' AUTOEXTEND OFF;\r\n"
                         "ALTER TABLESPACE TS_DATA ADD DATAFILE 'ts_data03.dbf' SIZE 100M AUTOEXTEND ON NEXT 10M;\r\n"
                         "ALTER TABLESPACE TS_DATA NOLOGGING;\r\n"
                         "ALTER TABLESPACE TS_DATA OFFLINE;\r\n";
  EXPECT_EQ(AlterText(w), script);
  EXPECT_EQ(w->ChangeCount(), 8);
  // the preview shows the CREATE form of the fields, not the ALTER
  EXPECT_TRUE(Preview(w).startsWith("/* Create Tablespace Script */\r\nCREATE TABLESPACE TS_DATA\r\n"));
  EXPECT_EQ(Apply(w), "");
  EXPECT_EQ(Rows(w->fgDataFile, 7), "ts_data01.dbf|200M|0|0|0|1|1\nts_data02.dbf|10M|0|0|0|1|1\n"
                                    "ts_data03.dbf|100M|1|10M|unlimited|1|1");
  EXPECT_EQ(Fields(w), "PERMANENT|001011000010|8K|1M|1M|1M|1|unlimited||");
  EXPECT_EQ(Value("SELECT STATUS || ' ' || LOGGING FROM DBA_TABLESPACES WHERE TABLESPACE_NAME = 'TS_DATA'"),
            "OFFLINE NOLOGGING");
  EXPECT_EQ(w->ChangeCount(), 0);
  boxes.clear();
  w->ApplyChanges();
  EXPECT_EQ(boxes.last().prompt.trimmed(), "처리할 작업이 없습니다!");
}

TEST_F(TablespaceEditorTest, FileChangesNameTheFileTheServerHas) {
  Run("CREATE TABLESPACE FILES DATAFILE 'files01.dbf' SIZE 2M, 'files02.dbf' SIZE 2M, 'files03.dbf' SIZE 2M "
      "AUTOEXTEND ON NEXT 1M MAXSIZE 8M");
  auto* w = Open("edit", "FILES");
  ASSERT_NE(w, nullptr);
  // a file given a new name and size: the rename first, then the new name resized
  TypeCell(w, 1, 1, "files01b.dbf");
  TypeCell(w, 1, 2, "4M");
  // a file switched to auto-extension without Next or Max: AUTOEXTEND ON alone
  TypeCell(w, 2, 3, "1");
  // only Max changed while it extends: MAXSIZE alone
  TypeCell(w, 3, 5, "16M");
  EXPECT_EQ(AlterText(w), "/* Alter Tablespace Script */\r\n"
                          "ALTER DATABASE RENAME FILE 'files01.dbf' TO 'files01b.dbf';\r\n"
                          "ALTER DATABASE DATAFILE 'files01b.dbf' RESIZE 4M;\r\n"
                          "ALTER DATABASE DATAFILE 'files02.dbf' AUTOEXTEND ON;\r\n"
                          "ALTER DATABASE DATAFILE 'files03.dbf' AUTOEXTEND ON MAXSIZE 16M;\r\n");
  // the server moves a file only while it is offline: the first statement fails, nothing ran
  EXPECT_TRUE(Apply(w).startsWith("ORA-01511: error in renaming log/data files"));
  EXPECT_EQ(w->ChangeCount(), 4);
  // a deleted row is dropped by the name it was loaded with, not by an edited one
  w->tabObject->select("datafile");
  w->Toolbar->click("refresh");
  TypeCell(w, 3, 1, "typed-over.dbf");
  w->fgDataFile->setRow(3);
  w->Toolbar->click("delete");
  EXPECT_EQ(AlterText(w), "/* Alter Tablespace Script */\r\n"
                          "ALTER TABLESPACE FILES DROP DATAFILE 'files03.dbf';\r\n");
  EXPECT_EQ(Apply(w), "");
  EXPECT_EQ(Rows(w->fgDataFile, 1), "files01.dbf\nfiles02.dbf");
}

// A failing statement stops the script; what ran before it stays done, the
// window keeps its edits, and the retry passes over what ran.
TEST_F(TablespaceEditorTest, AFailingStatementStopsTheScript) {
  auto* w = Open("edit", "TS_IDX");
  ASSERT_NE(w, nullptr);
  int row = AddRow(w);
  TypeCell(w, row, 1, "ts_idx02.dbf");
  TypeCell(w, row, 2, "5M");
  row = AddRow(w);
  TypeCell(w, row, 1, "ts_data01.dbf");  // already a file of TS_DATA
  TypeCell(w, row, 2, "5M");
  row = AddRow(w);
  TypeCell(w, row, 1, "ts_idx03.dbf");
  TypeCell(w, row, 2, "5M");
  EXPECT_EQ(Apply(w), "ORA-01119: error in creating database file 'ts_data01.dbf'");
  EXPECT_EQ(boxes.last().title, "Tarvik");
  EXPECT_EQ(Rows(w->fgDataFile, 1), "ts_idx01.dbf\nts_idx02.dbf\nts_data01.dbf\nts_idx03.dbf");
  EXPECT_NE(w->ChangeCount(), 0);
  TypeCell(w, row - 1, 1, "ts_idx04.dbf");
  EXPECT_EQ(Apply(w), "");
  EXPECT_EQ(Rows(w->fgDataFile, 1), "ts_idx01.dbf\nts_idx02.dbf\nts_idx04.dbf\nts_idx03.dbf");
  EXPECT_EQ(w->ChangeCount(), 0);
}

TEST_F(TablespaceEditorTest, OptionsGroupAndRetentionStatements) {
  Run("CREATE UNDO TABLESPACE UNDO2 DATAFILE 'undo2.dbf' SIZE 5M RETENTION GUARANTEE");
  auto* undo = Open("edit", "UNDO2");
  ASSERT_NE(undo, nullptr);
  // the boxes the type locks still write their statement when changed from code
  Tick(undo->chkRetention, 0);
  EXPECT_EQ(AlterText(undo), "/* Alter Tablespace Script */\r\nALTER TABLESPACE UNDO2 RETENTION NOGUARANTEE;\r\n");
  EXPECT_EQ(Apply(undo), "");
  EXPECT_EQ(undo->chkRetention->value(), 0);

  auto* temp = Open("edit", "TEMP");
  Type(temp->txtTablespaceGroup, "");
  EXPECT_EQ(AlterText(temp), "/* Alter Tablespace Script */\r\nALTER TABLESPACE TEMP TABLESPACE GROUP '';\r\n");
  EXPECT_EQ(Apply(temp), "");
  EXPECT_EQ(Value("SELECT count(*) FROM DBA_TABLESPACE_GROUPS"), "0");

  auto* users = Open("edit", "USERS");
  Tick(users->chkForceLogging, 1);
  Tick(users->chkFlashback, 0);
  Tick(users->chkCompress, 1);
  // the default storage is written for dictionary management only
  Type(users->txtNextExtent, "2M");
  EXPECT_EQ(AlterText(users), "/* Alter Tablespace Script */\r\n"
                              "ALTER TABLESPACE USERS FORCE LOGGING;\r\n"
                              "ALTER TABLESPACE USERS FLASHBACK OFF;\r\n");
  EXPECT_EQ(Apply(users), "");
  EXPECT_EQ(Fields(users), "PERMANENT|001101011100|8K|64K|64K||1|unlimited||");
}

TEST_F(TablespaceEditorTest, ANewTablespaceJoinsALoadedBrowserFolder) {
  REQUIRE_BROWSER_VIEWS();
  mainwin::Node* root = Find(mainwin::KeyClass::Root, Root());
  ASSERT_NE(root, nullptr);
  tree()->expandItem(root);
  mainwin::Node* system = nullptr;
  for (int i = 0; i < root->childCount(); ++i)
    if (auto* child = static_cast<mainwin::Node*>(root->child(i)); mainwin::BrowserTree::Tag(child) == mainwin::kTagSystemObject)
      system = child;
  ASSERT_NE(system, nullptr);
  tree()->expandItem(system);
  mainwin::Node* folder = Find(mainwin::KeyClass::Folder, Root() + "\\TABLESPACE");
  ASSERT_NE(folder, nullptr);
  tree()->expandItem(folder);
  auto* w = Open("new", QString());
  NewTablespace(w, "TS_NODE", "PERMANENT");
  Tick(w->chkLocal, 1);
  Tick(w->chkAutoallocate, 1);
  const int row = AddRow(w);
  TypeCell(w, row, 1, "node01.dbf");
  TypeCell(w, row, 2, "1M");
  EXPECT_EQ(Apply(w), "");
  mainwin::Node* node = Find(mainwin::KeyClass::Object, Root() + "\\TABLESPACE\\TS_NODE");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->text(0), "TS_NODE");
  EXPECT_TRUE(node->isSelected());
}

}  // namespace
}  // namespace tarvik::test

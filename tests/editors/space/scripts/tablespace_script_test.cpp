// The tablespace's CREATE and ALTER from plain state, without a window.

#include <gtest/gtest.h>

#include "editors/framework/qstring_printer.h"
#include "editors/space/tablespace_script.h"

namespace tarvik::editors {
namespace {

// An undo tablespace, locally managed and autoallocated, with its
// retention guaranteed; every other box clear.
TablespaceState NewUndo() {
  TablespaceState s;
  s.name = {"TS_UNDO2", ""};
  s.type = {"UNDO", ""};
  for (ScriptField* box : {&s.bigFile, &s.dictionary, &s.uniform, &s.segmentSpace, &s.logging, &s.online,
                           &s.forceLogging, &s.flashback, &s.compress})
    *box = {"0", "0"};
  s.local = s.autoallocate = s.retention = {"1", "0"};
  return s;
}

TEST(TablespaceScripts, CreateOfAnUndoTablespace) {
  const BuiltScript built = BuildCreateTablespaceScript(NewUndo());
  EXPECT_FALSE(built.refused());
  EXPECT_EQ(built.text,
            "/* Create Tablespace Script */\r\n"
            "CREATE UNDO TABLESPACE TS_UNDO2\r\n"
            "\r\n"
            "    EXTENT MANAGEMENT LOCAL AUTOALLOCATE\r\n"
            "    RETENTION GUARANTEE");
}

TEST(TablespaceScripts, TheFirstMissingChoiceRefusesBoth) {
  struct Case {
    void (*spoil)(TablespaceState&);
    const char* refusal;
  };
  const Case cases[] = {
      {[](TablespaceState& s) { s.name.text.clear(); }, "Tablespace Name 을 입력하세요!"},
      {[](TablespaceState& s) { s.type.text.clear(); }, "Tablespace Type 를 선택하세요!!"},
      {[](TablespaceState& s) { s.local.text = "0"; }, "Extent management (Dictionary/Local) 를 선택하세요!!"},
      {[](TablespaceState& s) { s.autoallocate.text = "0"; },
       "Local extent management (Autoallocate/Uniform) 를 선택하세요!!"},
  };
  for (const Case& c : cases) {
    TablespaceState s = NewUndo();
    c.spoil(s);
    for (const BuiltScript& built : {BuildCreateTablespaceScript(s), BuildAlterTablespaceScript(s)}) {
      EXPECT_TRUE(built.refused());
      EXPECT_EQ(built.refusal, QString::fromUtf8(c.refusal));
      EXPECT_EQ(built.text, "");
    }
  }
}

TEST(TablespaceScripts, AlterWritesTheSwitchesThatChanged) {
  TablespaceState s = NewUndo();
  s.name.tag = s.name.text;
  s.type.tag = s.type.text;
  s.local.tag = s.autoallocate.tag = s.retention.tag = "1";
  EXPECT_EQ(BuildAlterTablespaceScript(s).text, "");
  s.retention.text = "0";
  EXPECT_EQ(BuildAlterTablespaceScript(s).text,
            "/* Alter Tablespace Script */\r\nALTER TABLESPACE TS_UNDO2 RETENTION NOGUARANTEE;\r\n");
  s.tablespaceGroup.tag = "TEMP_GROUP";
  EXPECT_EQ(BuildAlterTablespaceScript(s).text,
            "/* Alter Tablespace Script */\r\n"
            "ALTER TABLESPACE TS_UNDO2 TABLESPACE GROUP '';\r\n"
            "ALTER TABLESPACE TS_UNDO2 RETENTION NOGUARANTEE;\r\n");
}

// An added file, a changed one (each cell against its loaded value) and a
// deleted one, which is dropped by its loaded name.
TEST(TablespaceScripts, AlterWritesEachDataFileRowsChanges) {
  TablespaceState s = NewUndo();
  s.name.tag = s.name.text;
  s.type.tag = s.type.text;
  s.local.tag = s.autoallocate.tag = s.retention.tag = "1";
  DataFileRow added{QString(QChar(10)), {"/u02/undo2b.dbf", ""}, {"10M", ""}, {"1M", ""}, {"", ""}, {"1", "0"},
                    {"1", "0"}};
  DataFileRow changed{QString(QChar(13)), {"/u01/new.dbf", "/u01/o'ld.dbf"}, {"20M", "10M"}, {"2M", ""},
                      {"", "4G"}, {"1", "0"}, {"0", "1"}};
  DataFileRow deleted{QString(QChar(6)), {"typed.dbf", "/u01/gone.dbf"}, {"", ""}, {"", ""}, {"", ""}, {"0", "0"},
                      {"1", "1"}};
  DataFileRow unchanged{QString(" "), {"/u01/same.dbf", "/u01/same.dbf"}, {"5M", "5M"}, {"", ""}, {"", ""},
                        {"0", "0"}, {"1", "1"}};
  s.files = {added, changed, deleted, unchanged};
  EXPECT_EQ(BuildAlterTablespaceScript(s).text,
            "/* Alter Tablespace Script */\r\n"
            "ALTER TABLESPACE TS_UNDO2 ADD DATAFILE '/u02/undo2b.dbf' SIZE 10M AUTOEXTEND ON NEXT 1M;\r\n"
            "ALTER DATABASE RENAME FILE '/u01/o''ld.dbf' TO '/u01/new.dbf';\r\n"
            "ALTER DATABASE DATAFILE '/u01/new.dbf' RESIZE 20M;\r\n"
            "ALTER DATABASE DATAFILE '/u01/new.dbf' AUTOEXTEND ON NEXT 2M;\r\n"
            "ALTER DATABASE DATAFILE '/u01/new.dbf' OFFLINE;\r\n"
            "ALTER TABLESPACE TS_UNDO2 DROP DATAFILE '/u01/gone.dbf';\r\n");
}

}  // namespace
}  // namespace tarvik::editors

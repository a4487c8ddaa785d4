// The table's CREATE and ALTER scripts from plain state: grids and their
// twins filled as a load and the user's edits leave them, each script
// compared whole, and the notices that refuse one.
#include <gtest/gtest.h>

#include <utility>

#include "core/globals.h"
#include "editors/framework/object_grants.h"
#include "editors/framework/qstring_printer.h"
#include "editors/table/frm_table.h"
#include "editors/table/table_scripts.h"
#include "platform/ui/flexgrid_data.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace {

using Cells = std::initializer_list<std::pair<int, const char*>>;

ScriptField Same(const char* text) { return {text, text}; }

// The state of a table window: four grids with their twins, one header row
// each, as the window holds them.
struct Table {
  ui::FlexGridData col, colBack, con, conBack, idx, idxBack, priv, privBack;
  TableScriptState s;

  Table(const char* target, const char* kind) {
    core::SetRowStateMarkers();
    const std::pair<ui::FlexGridData*, int> shapes[] = {{&col, kColComments + 1},   {&colBack, kColComments + 1},
                                                        {&con, kConIndexRow + 1},   {&conBack, kConIndexRow + 1},
                                                        {&idx, kIdxPctIncrease + 1}, {&idxBack, kIdxPctIncrease + 1},
                                                        {&priv, kPrivHierarchy + 1}, {&privBack, kPrivHierarchy + 1}};
    for (const auto& [grid, cols] : shapes) {
      grid->setCols(cols);
      grid->setRows(1);
    }
    s.target = target;
    s.kind = kind;
    s.oracleVersion = 10;
  }
  // The state the builders read: each grid beside its twin.
  const TableScriptState& State() {
    s.columns = ScriptGrid(col, colBack);
    s.constraints = ScriptGrid(con, conBack);
    s.indexes = ScriptGrid(idx, idxBack);
    s.privileges = ScriptGrid(priv, privBack);
    return s;
  }

  // A row as the load leaves it: the grid and its twin alike, unchanged.
  static int Loaded(ui::FlexGridData& grid, ui::FlexGridData& twin, Cells cells) {
    const int r = Added(grid, twin, cells);
    for (const auto& [c, text] : cells) twin.setTextMatrix(r, c, QString::fromUtf8(text));
    grid.setTextMatrix(r, 0, core::RowStateUnchanged);
    twin.setTextMatrix(r, 0, core::RowStateUnchanged);
    return r;
  }
  // A row the user added: an empty row in the twin.
  static int Added(ui::FlexGridData& grid, ui::FlexGridData& twin, Cells cells) {
    const int r = grid.rows();
    grid.setRows(r + 1);
    twin.setRows(r + 1);
    grid.setTextMatrix(r, 0, core::RowStateInserted);
    for (const auto& [c, text] : cells) grid.setTextMatrix(r, c, QString::fromUtf8(text));
    return r;
  }
  static void Change(ui::FlexGridData& grid, int r, Cells cells) {
    grid.setTextMatrix(r, 0, core::RowStateChanged);
    for (const auto& [c, text] : cells) grid.setTextMatrix(r, c, QString::fromUtf8(text));
  }
  static void Delete(ui::FlexGridData& grid, int r) {
    grid.setTextMatrix(r, 0, core::RowStateDeleted);
    grid.setRowHidden(r, true);
  }
};

// A loaded Normal table T(ID key, NAME) with its key's index and one grant.
void Load(Table& t) {
  for (ScriptField* f : {&t.s.comment, &t.s.pctFree, &t.s.maxExtents}) *f = Same("");
  Table::Loaded(t.col, t.colBack, {{kColName, "ID"}, {kColType, "number"}, {kColNull, "0"}});
  Table::Loaded(t.col, t.colBack, {{kColName, "NAME"}, {kColType, "varchar2(10)"}, {kColNull, "1"}, {kColDefault, "'x'"}});
  Table::Loaded(t.con, t.conBack,
                {{kConName, "T_PK"}, {kConType, "Primary"}, {kConColumns, "ID"}, {kConEnabled, "1"}, {kConIndexRow, "1"}});
  Table::Loaded(t.idx, t.idxBack,
                {{kIdxOwner, "HR"}, {kIdxName, "T_PK"}, {kIdxType, "Normal"}, {kIdxColumns, "ID"}, {kIdxConstraint, "T_PK"},
                 {kIdxPctFree, "10"}});
  Table::Loaded(t.priv, t.privBack, {{kPrivGrantee, "HR"}, {kPrivPrivilege, "Select"}, {kPrivGrantable, "0"}});
}

}  // namespace

// A temporary table recreated: the columns padded to the longest name
// (a deleted row counts, a blank one is left out), the comments, an
// unnamed check and a disabled foreign key, an index of no constraint and
// the grants; a privilege row with a grantee alone is a notice beside it.
TEST(TableScripts, CreateWritesEachPartInItsOrder) {
  Table t("SCOTT.T", "Temporary");
  t.s.recreate = true;
  t.s.deleteRows = false;
  t.s.comment = {"it's", ""};
  Table::Added(t.col, t.colBack, {{kColName, "ID"}, {kColType, "number"}, {kColNull, "0"}, {kColComments, "key"}});
  Table::Added(t.col, t.colBack, {{kColName, "LONG_NAME"}, {kColType, "varchar2(10)"}, {kColNull, "1"}, {kColDefault, "'a'\n"}});
  Table::Delete(t.col, Table::Added(t.col, t.colBack, {{kColName, "GONE_COLUMN"}, {kColType, "date"}}));
  Table::Added(t.col, t.colBack, {});
  Table::Added(t.con, t.conBack, {{kConType, "Check"}, {kConCondition, "ID > 0"}, {kConEnabled, "1"}});
  Table::Added(t.con, t.conBack,
               {{kConName, "T_FK"}, {kConType, "Foreign"}, {kConColumns, "ID"}, {kConRefOwner, "HR"},
                {kConRefTable, "DEPT"}, {kConRefColumns, "DEPTNO"}, {kConOnDelete, "Cascade"}, {kConEnabled, "0"}});
  Table::Added(t.idx, t.idxBack,
               {{kIdxName, "T_IX"}, {kIdxType, "Unique"}, {kIdxColumns, "LONG_NAME"}, {kIdxTablespace, "USERS"},
                {kIdxPctFree, "5"}});
  Table::Added(t.priv, t.privBack, {{kPrivGrantee, "HR"}, {kPrivPrivilege, "Select"}});
  Table::Added(t.priv, t.privBack, {{kPrivGrantee, "SCOTT"}});
  const BuiltScript b = BuildCreateTableScript(t.State());
  EXPECT_FALSE(b.refused());
  EXPECT_EQ(b.notices, QStringList{"권한설정에 문제가 있습니다. 확인하세요!"});
  EXPECT_EQ(b.text,
            "DROP TABLE SCOTT.T;\r\n\r\n"
            "/* Create Table */\r\n"
            "CREATE GLOBAL TEMPORARY TABLE SCOTT.T\r\n"
            "   (\r\n"
            "    ID          number not null,\r\n"
            "    LONG_NAME   varchar2(10) default 'a'\r\n"
            "   )\r\n"
            "    ON COMMIT PRESERVE ROWS;\r\n"
            "\r\n/* Table & Column Comments */\r\n"
            "COMMENT ON TABLE SCOTT.T IS 'it''s';\r\n"
            "COMMENT ON COLUMN SCOTT.T.ID IS 'key';\r\n"
            "\r\nALTER TABLE  SCOTT.T\r\n"
            "    ADD  CHECK (ID > 0);\r\n"
            "\r\nALTER TABLE SCOTT.T\r\n"
            "    ADD CONSTRAINT T_FK foreign key (ID)\r\n"
            "    REFERENCES HR.DEPT (DEPTNO)\r\n"
            "    ON DELETE cascade\r\n"
            "    DISABLE;\r\n"
            "\r\nCREATE unique INDEX T_IX\r\n"
            "    ON SCOTT.T(LONG_NAME)\r\n"
            "    TABLESPACE USERS\r\n"
            "    PCTFREE 5;\r\n"
            "\r\n/* Grant & Revoke Privilege */\r\n"
            "GRANT Select ON SCOTT.T TO HR;\r\n");
}

// Each edit of a loaded table gives its section alone; no edit gives nothing.
TEST(TableScripts, AlterWritesTheSectionOfEachEdit) {
  struct Case {
    const char* what;
    void (*edit)(Table&);
    const char* script;
  };
  const Case cases[] = {
      {"nothing", [](Table&) {}, ""},
      {"a column added",
       [](Table& t) {
         Table::Added(t.col, t.colBack,
                      {{kColName, "NOTE"}, {kColType, "varchar2(100)"}, {kColNull, "0"}, {kColDefault, "'-'"}});
       },
       "/* Alter Columns */\r\nALTER TABLE T ADD (NOTE varchar2(100) DEFAULT '-' NOT NULL );\r\n"},
      {"a column renamed, its default emptied, made not null",
       [](Table& t) { Table::Change(t.col, 2, {{kColName, "LABEL"}, {kColDefault, ""}, {kColNull, "0"}}); },
       "/* Alter Columns */\r\n"
       "ALTER TABLE T RENAME COLUMN NAME TO LABEL;\r\n"
       "ALTER TABLE T MODIFY (LABEL varchar2(10) DEFAULT NULL NOT NULL);\r\n"},
      {"a column dropped", [](Table& t) { Table::Delete(t.col, 2); },
       "/* Alter Columns */\r\nALTER TABLE T DROP COLUMN NAME;\r\n"},
      {"the key disabled", [](Table& t) { Table::Change(t.con, 1, {{kConEnabled, "0"}}); },
       "/* Alter Constraints */\r\nALTER TABLE T MODIFY CONSTRAINT T_PK DISABLE;\r\n"},
      {"storage: a new PCTFREE, the maximum cleared to unlimited",
       [](Table& t) {
         t.s.pctFree = {"20", "10"};
         t.s.maxExtents = {"", "100"};
         t.s.unlimited = 1;
       },
       "\r\n/* Alter Table Storage */\r\nALTER TABLE T\r\n"
       "    PCTFREE     20\r\n"
       "    STORAGE \r\n"
       "       (\r\n"
       "        MAXEXTENTS  UNLIMITED\r\n"
       "       );\r\n"},
      {"the table's comment", [](Table& t) { t.s.comment = {"new", ""}; },
       "\r\n/* Table & Column Comments */\r\nCOMMENT ON TABLE T IS 'new';\r\n"},
      {"the key's index renamed and given a new PCTFREE",
       [](Table& t) { Table::Change(t.idx, 1, {{kIdxName, "T_PK2"}, {kIdxPctFree, "15"}}); },
       "\r\n/* Create Indexes */\r\n"
       "ALTER INDEX HR.T_PK RENAME TO T_PK2;\r\n"
       "ALTER INDEX HR.T_PK2\r\n"
       "    REBUILD\r\n"
       "    PCTFREE 15;\r\n\r\n"},
      {"a grant deleted", [](Table& t) { Table::Delete(t.priv, 1); },
       "/* Grant & Revoke Privilege */\r\nREVOKE Select ON T FROM HR;\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Table t("T", "Normal");
    Load(t);
    c.edit(t);
    const BuiltScript b = BuildAlterTableScript(t.State());
    EXPECT_FALSE(b.refused());
    EXPECT_EQ(b.text, QString::fromUtf8(c.script));
  }
}

TEST(TableScripts, IncompleteDefinitionsAreRefused) {
  struct Case {
    const char* what;
    void (*edit)(Table&);
    bool create;
    const char* notice;
  };
  const Case cases[] = {
      {"an index-organized table whose key names another index",
       [](Table& t) {
         t.s.kind = "Index-Organized";
         t.idx.setTextMatrix(1, kIdxName, "OTHER_IX");
       },
       true, "Index-Organized Table은 Primary Key가 필수입니다!"},
      {"an index-organized table whose key was deleted",
       [](Table& t) {
         t.s.kind = "Index-Organized";
         Table::Delete(t.con, 1);
       },
       false, "Index-Organized Table은 Primary Key가 필수입니다!"},
      {"a constraint added without a type",
       [](Table& t) { Table::Added(t.con, t.conBack, {{kConName, "X_CK"}}); }, false, "Error of Constraint define!"},
      {"a privilege without a grantee",
       [](Table& t) { Table::Added(t.priv, t.privBack, {{kPrivPrivilege, "Insert"}}); }, false,
       "Object 권한설정에 문제가 있습니다. 확인하세요!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Table t("T", "Normal");
    Load(t);
    c.edit(t);
    const BuiltScript b = c.create ? BuildCreateTableScript(t.State()) : BuildAlterTableScript(t.State());
    EXPECT_EQ(b.refusal, QString::fromUtf8(c.notice));
    EXPECT_EQ(b.text, "");
  }
}

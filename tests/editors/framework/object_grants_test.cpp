// The privilege grid: the GRANT and REVOKE scripts built from a grid and
// its twin, and the grants loaded from and written back to the demo
// database.
#include "qstring_printer.h"
#include <gtest/gtest.h>

#include <vector>

#include "core/globals.h"
#include "core/logon.h"
#include "core/messages.h"
#include "editors/framework/edit_tracking.h"
#include "editors/framework/object_grants.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/message_box.h"
#include "demo_session.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace {

const QString kHeader = "/* Grant & Revoke Privilege */\r\n";
// Notices under 30 characters are centred.
const QString kHalfRow = core::PadBoxText("Object 권한설정에 문제가 있습니다. 확인하세요!");
const QString kLeftOut = core::PadBoxText("권한설정에 문제가 있습니다. 확인하세요!");

// Grantee, privilege, Grantable, Hierarchy of one row.
using Row = QStringList;

class GrantScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    core::SetRowStateMarkers();
    SetPrivilegeGridLayout(&grid);
  }
  // Loaded rows, copied to the twin as a load does.
  void Load(const std::vector<Row>& rows) {
    grid.setRows(1);
    for (const Row& row : rows) {
      const int r = grid.rows();
      grid.setRows(r + 1);
      grid.setTextMatrix(r, kPrivMarker, core::RowStateUnchanged);
      grid.setTextMatrix(r, kPrivGrantor, "SCOTT");
      for (int c = 0; c < 4; ++c) grid.setTextMatrix(r, kPrivGrantee + c, row[c]);
    }
    CopyGrid(&grid, &twin);
  }
  // A row the user adds and fills.
  void Add(const Row& row) {
    grid.setRow(grid.rows() - 1);
    EditGridRow("add", &grid, &twin, &count);
    for (int c = 0; c < 4; ++c) grid.setTextMatrix(grid.rows() - 1, kPrivGrantee + c, row[c]);
  }
  void Delete(int row) {
    grid.setRow(row);
    EditGridRow("delete", &grid, &twin, &count);
  }
  QString Revokes(const QString& keyword = QString()) {
    QString script = "not touched";
    EXPECT_TRUE(BuildGrantRevokeScript(&grid, &twin, "SCOTT.T", script, keyword));
    return script;
  }
  QString Grants(const QString& keyword = QString()) {
    QString script = "not touched";
    EXPECT_TRUE(BuildGrantScript(&grid, "SCOTT.T", script, keyword));
    return script;
  }

  ui::FlexGrid grid;
  ui::FlexGridData twin;
  ui::TextBox count;
  ui::MsgBoxRecorder boxes;
};

TEST_F(GrantScripts, NothingLoadedNothingToRun) {
  Load({});
  EXPECT_EQ(Revokes(), "");
  EXPECT_EQ(Grants(), "");
  Load({{"HR", "SELECT", "1", "0"}});
  EXPECT_EQ(Revokes(), "");
  EXPECT_EQ(boxes.count(), 0);
}

TEST_F(GrantScripts, NewRowsDeletedRowsAndChangedOptions) {
  Load({{"HR", "SELECT", "1", "1"}, {"APP_ROLE", "SELECT", "0", "0"}, {"PUBLIC", "UPDATE", "0", "0"},
        {"ZED", "INSERT", "0", "0"}});
  grid.setTextMatrix(1, kPrivGrantable, "0");   // both ticked, Grantable cleared
  grid.setTextMatrix(2, kPrivGrantable, "-1");  // -1 against 0: added only
  Delete(3);
  grid.setTextMatrix(4, kPrivHierarchy, "1");   // added
  Add({"HR", "Delete", "1", "0"});
  EXPECT_EQ(Revokes(), kHeader +
                           "REVOKE SELECT ON SCOTT.T FROM HR;\r\n"
                           "GRANT SELECT ON SCOTT.T TO HR WITH HIERARCHY OPTION;\r\n"
                           "GRANT SELECT ON SCOTT.T TO APP_ROLE WITH GRANT OPTION;\r\n"
                           "REVOKE UPDATE ON SCOTT.T FROM PUBLIC;\r\n"
                           "GRANT INSERT ON SCOTT.T TO ZED WITH HIERARCHY OPTION;\r\n"
                           "GRANT Delete ON SCOTT.T TO HR WITH GRANT OPTION;\r\n");
  EXPECT_EQ(boxes.count(), 0);
}

TEST_F(GrantScripts, AnOptionSwappedForTheOther) {
  Load({{"HR", "SELECT", "1", "0"}});
  grid.setTextMatrix(1, kPrivGrantable, "0");
  grid.setTextMatrix(1, kPrivHierarchy, "1");
  EXPECT_EQ(Revokes(), kHeader +
                           "REVOKE SELECT ON SCOTT.T FROM HR;\r\n"
                           "GRANT SELECT ON SCOTT.T TO HR WITH HIERARCHY OPTION;\r\n");
  // An option read as -1 against a loaded 1 counts as added, never removed.
  grid.setTextMatrix(1, kPrivGrantable, "-1");
  grid.setTextMatrix(1, kPrivHierarchy, "0");
  EXPECT_EQ(Revokes(), kHeader + "GRANT SELECT ON SCOTT.T TO HR WITH GRANT OPTION;\r\n");
}

TEST_F(GrantScripts, TheKeywordStandsBeforeTheNameInEveryStatement) {
  Load({{"HR", "READ", "0", "0"}, {"SCOTT", "WRITE", "1", "0"}});
  Delete(1);
  grid.setTextMatrix(2, kPrivGrantable, "0");
  Add({"PUBLIC", "READ", "0", "0"});
  QString script;
  ASSERT_TRUE(BuildGrantRevokeScript(&grid, &twin, "DATA_DIR", script, "DIRECTORY"));
  EXPECT_EQ(script, kHeader +
                        "REVOKE READ ON DIRECTORY DATA_DIR FROM HR;\r\n"
                        "REVOKE WRITE ON DIRECTORY DATA_DIR FROM SCOTT;\r\n"
                        "GRANT WRITE ON DIRECTORY DATA_DIR TO SCOTT;\r\n"
                        "GRANT READ ON DIRECTORY DATA_DIR TO PUBLIC;\r\n");
}

// Loaded rows are named by what was loaded: cells of a loaded row that were
// edited before the row was deleted or its options changed do not redirect
// the REVOKE to another grantee or privilege.
TEST_F(GrantScripts, RevokesNameTheLoadedGrant) {
  Load({{"HR", "SELECT", "1", "0"}, {"app role", "UPDATE", "0", "0"}, {"PUBLIC", "INSERT", "1", "0"}});
  grid.setTextMatrix(1, kPrivGrantee, "ZED");
  grid.setTextMatrix(1, kPrivPrivilege, "DELETE");
  grid.setTextMatrix(1, kPrivGrantable, "0");
  Delete(2);
  grid.setTextMatrix(3, kPrivGrantee, "ZED");
  Delete(3);
  EXPECT_EQ(Revokes(), kHeader +
                           "REVOKE SELECT ON SCOTT.T FROM HR;\r\n"
                           "GRANT SELECT ON SCOTT.T TO HR;\r\n"
                           "REVOKE UPDATE ON SCOTT.T FROM \"app role\";\r\n"
                           "REVOKE INSERT ON SCOTT.T FROM PUBLIC;\r\n");
}

TEST_F(GrantScripts, DeletingEveryRowRevokesEachInOrder) {
  Load({{"HR", "SELECT", "1", "0"}, {"PUBLIC", "SELECT", "0", "0"}, {"APP_ROLE", "EXECUTE", "0", "0"}});
  for (int r = 1; r <= 3; ++r) Delete(r);
  EXPECT_EQ(Revokes(), kHeader +
                           "REVOKE SELECT ON SCOTT.T FROM HR;\r\n"
                           "REVOKE SELECT ON SCOTT.T FROM PUBLIC;\r\n"
                           "REVOKE EXECUTE ON SCOTT.T FROM APP_ROLE;\r\n");
}

TEST_F(GrantScripts, HalfFilledRowsStopTheApplyButNotTheCreate) {
  Load({{"HR", "SELECT", "0", "0"}});
  Delete(1);
  Add({"PUBLIC", "", "0", "0"});
  Add({"ZED", "SELECT", "0", "0"});
  QString script;
  EXPECT_FALSE(BuildGrantRevokeScript(&grid, &twin, "SCOTT.T", script, ""));
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, kHalfRow);
  EXPECT_EQ(boxes.last().title, "작업지시");
  // Refused: no statement of it is handed back, the REVOKE before it neither.
  EXPECT_EQ(script, "");

  // A new object's grants leave such rows out, each with its notice; a
  // deleted row, its grantee filled, brings one too.
  boxes.clear();
  Add({"", "INSERT", "0", "0"});
  Add({"HR", "SELECT", "1", "1"});
  EXPECT_EQ(Grants(), kHeader +
                          "GRANT SELECT ON SCOTT.T TO ZED;\r\n"
                          "GRANT SELECT ON SCOTT.T TO HR WITH GRANT OPTION WITH HIERARCHY OPTION;\r\n");
  ASSERT_EQ(boxes.count(), 3);
  for (const auto& box : boxes.calls()) EXPECT_EQ(box.prompt, kLeftOut);
}

// The grants of the demo database, loaded, edited and written back.
class GrantsOnTheServer : public test::DemoSession {
 protected:
  void SetUp() override {
    DemoSession::SetUp();
    core::SetRowStateMarkers();
    SetPrivilegeGridLayout(&grid);
  }
  // Marker, grantor, grantee, privilege and the two boxes of every data
  // row, sorted: grants of one grantee and grantor come in no fixed order.
  QStringList Rows() const {
    QStringList rows;
    for (int r = 1; r < grid.rows(); ++r) {
      QStringList cells;
      for (int c = 0; c <= kPrivHierarchy; ++c) cells << grid.textMatrix(r, c);
      rows << cells.join('|');
    }
    rows.sort();
    return rows;
  }
  int RowOf(const QString& grantee, const QString& privilege) const {
    for (int r = 1; r < grid.rows(); ++r)
      if (grid.textMatrix(r, kPrivGrantee) == grantee && grid.textMatrix(r, kPrivPrivilege) == privilege) return r;
    ADD_FAILURE() << "no grant of " << privilege.toStdString() << " to " << grantee.toStdString();
    return 0;
  }
  void Load(const QString& owner, const QString& name) {
    LoadObjectGrants(&grid, owner, name, core::MainDatabaseName);
    CopyGrid(&grid, &twin);
  }
  // Runs the script as an editor does: cut at ";" and CR LF, piece by piece.
  static void Run(const QString& script) {
    for (const QString& piece : script.split(";\r\n", Qt::SkipEmptyParts)) core::MainConnection->Execute(piece);
  }

  ui::FlexGrid grid;
  ui::FlexGridData twin;
  ui::TextBox count;
};

TEST_F(GrantsOnTheServer, TheDbaAndTheOwnerReadTheSameGrants) {
  const QStringList emp{" |SCOTT|HR|SELECT|1|0"};
  const QStringList view{" |SCOTT|APP_ROLE|SELECT|0|1"};
  LogOn("SYSTEM", "MANAGER");
  Load("SCOTT", "EMP");
  EXPECT_EQ(Rows(), emp);
  Load("SCOTT", "EMP_DEPT_V");
  EXPECT_EQ(Rows(), view);
  Load("SCOTT", "DEPT");
  EXPECT_EQ(Rows(), QStringList({" |SCOTT|HR|INSERT|0|0", " |SCOTT|HR|REFERENCES|0|0", " |SCOTT|HR|SELECT|0|0",
                                 " |SCOTT|HR|UPDATE|0|0", " |SCOTT|PUBLIC|SELECT|0|0"}));
  Load("SCOTT", "BONUS");
  EXPECT_EQ(grid.rows(), 1);

  // SCOTT cannot read DBA_TAB_PRIVS: his own view lists the same rows.
  LogOn("SCOTT", "TIGER");
  Load("SCOTT", "EMP");
  EXPECT_EQ(Rows(), emp);
  Load("SCOTT", "EMP_DEPT_V");
  EXPECT_EQ(Rows(), view);
  EXPECT_EQ(boxes.count(), 0);
}

TEST_F(GrantsOnTheServer, ScriptsRunAndReadBack) {
  LogOn("SCOTT", "TIGER");
  Load("SCOTT", "DEPT");
  ASSERT_EQ(grid.rows(), 6);
  grid.setRow(RowOf("PUBLIC", "SELECT"));
  EditGridRow("delete", &grid, &twin, &count);
  EditGridRow("add", &grid, &twin, &count);
  grid.setTextMatrix(6, kPrivGrantee, "APP_ROLE");
  grid.setTextMatrix(6, kPrivPrivilege, "Select");
  grid.setTextMatrix(6, kPrivHierarchy, "1");
  grid.setTextMatrix(6, kPrivGrantable, "1");
  QString script;
  ASSERT_TRUE(BuildGrantRevokeScript(&grid, &twin, "DEPT", script, ""));
  EXPECT_EQ(script, kHeader +
                        "REVOKE SELECT ON DEPT FROM PUBLIC;\r\n"
                        "GRANT Select ON DEPT TO APP_ROLE WITH HIERARCHY OPTION WITH GRANT OPTION;\r\n");
  Run(script);
  Load("SCOTT", "DEPT");
  EXPECT_EQ(Rows(), QStringList({" |SCOTT|APP_ROLE|SELECT|1|1", " |SCOTT|HR|INSERT|0|0",
                                 " |SCOTT|HR|REFERENCES|0|0", " |SCOTT|HR|SELECT|0|0", " |SCOTT|HR|UPDATE|0|0"}));

  // An option taken away: revoked, then granted again without it.
  Load("SCOTT", "EMP");
  grid.setTextMatrix(1, kPrivGrantable, "0");
  ASSERT_TRUE(BuildGrantRevokeScript(&grid, &twin, "EMP", script, ""));
  EXPECT_EQ(script, kHeader + "REVOKE SELECT ON EMP FROM HR;\r\nGRANT SELECT ON EMP TO HR;\r\n");
  Run(script);
  Load("SCOTT", "EMP");
  EXPECT_EQ(Rows(), QStringList({" |SCOTT|HR|SELECT|0|0"}));

  // The other order of the options, as a new object's grants write it.
  Run("GRANT SELECT ON SALGRADE TO HR WITH GRANT OPTION WITH HIERARCHY OPTION");
  Load("SCOTT", "SALGRADE");
  EXPECT_EQ(Rows(), QStringList({" |SCOTT|HR|SELECT|1|1"}));
  EXPECT_EQ(boxes.count(), 0);
}

}  // namespace

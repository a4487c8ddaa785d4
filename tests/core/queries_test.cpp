#include <gtest/gtest.h>

#include <QComboBox>

#include "core/fillers.h"
#include "core/globals.h"
#include "core/logon.h"
#include "core/messages.h"
#include "core/picklists.h"
#include "core/queries.h"
#include "main_connection.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/message_box.h"
#include "support/demo_database.h"

namespace tarvik::core {
namespace {

// A table of three rows (A, NULL, C) for the helpers to read.
class QueryHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db_.isValid()) << db_.error().toStdString();
    test::OpenMainConnection("SCOTT", "TIGER");
    SetRowStateMarkers();
    MainConnection->Execute("CREATE TABLE QH_T (ID NUMBER, OBJECT_NAME VARCHAR2(30), CREATED DATE)");
    MainConnection->Execute("INSERT INTO QH_T VALUES (1, 'A', DATE '2024-01-02')");
    MainConnection->Execute("INSERT INTO QH_T VALUES (2, NULL, NULL)");
    MainConnection->Execute("INSERT INTO QH_T VALUES (3, 'C', NULL)");
  }
  void TearDown() override { Disconnect(); }

  test::DemoDatabase db_;
  ui::MsgBoxRecorder boxes_;
};

TEST_F(QueryHelpers, QueryScalarFallsBackToEmptyText) {
  EXPECT_EQ(QueryScalar("SELECT OBJECT_NAME FROM QH_T WHERE ID = 1"), "A");
  EXPECT_EQ(QueryScalar("SELECT OBJECT_NAME FROM QH_T WHERE ID = 9"), "");
  EXPECT_EQ(QueryScalar("SELECT OBJECT_NAME FROM QH_T WHERE ID = 2"), "");
  EXPECT_EQ(boxes_.count(), 0);
  EXPECT_EQ(QueryScalar("SELECT X FROM NO_SUCH_TABLE"), "");
  ASSERT_EQ(boxes_.count(), 1);
  EXPECT_EQ(boxes_.last().title, QStringLiteral("작업오류"));
  EXPECT_EQ(boxes_.last().prompt, "ORA-00942: table or view does not exist");
  EXPECT_EQ(QueryScalarOO4O("SELECT 1 FROM DUAL", nullptr), "");
  EXPECT_EQ(boxes_.count(), 1);
}

TEST_F(QueryHelpers, JoinQueryColumnSkipsLeadingEmptyValues) {
  EXPECT_EQ(JoinQueryColumn("SELECT OBJECT_NAME FROM QH_T ORDER BY ID", ","), "A,,C");
  EXPECT_EQ(JoinQueryColumn("SELECT OBJECT_NAME FROM QH_T WHERE ID > 1 ORDER BY ID", ","), "C");
  EXPECT_EQ(JoinQueryColumn("SELECT OBJECT_NAME FROM QH_T ORDER BY ID", ""), "AC");
  EXPECT_EQ(JoinQueryColumn("SELECT OBJECT_NAME FROM QH_T WHERE ID = 9", ","), "");
  EXPECT_EQ(boxes_.count(), 0);
}

TEST_F(QueryHelpers, QueryToArrayFillsFromOne) {
  QueryTable table;
  ASSERT_EQ(QueryToArray("SELECT ID, OBJECT_NAME, CREATED FROM QH_T WHERE ID < 3 ORDER BY ID", table,
                         MainConnection.get()),
            2);
  ASSERT_EQ(table.size(), 3u);
  ASSERT_EQ(table[1].size(), 4u);
  EXPECT_EQ(table[1][1], "1");
  EXPECT_EQ(table[1][2], "A");
  EXPECT_EQ(table[1][3], "2024-01-02 00:00:00");
  EXPECT_EQ(table[2][2], "");
  EXPECT_TRUE(table[0][1].isEmpty() && table[1][0].isEmpty());
  QueryTable untouched{{"x"}};
  EXPECT_EQ(QueryToArray("SELECT ID FROM QH_T WHERE ID = 9", untouched, MainConnection.get()), 0);
  EXPECT_EQ(untouched[0][0], "x");
  EXPECT_EQ(QueryToArray("SELECT NOPE FROM QH_T", untouched, MainConnection.get()), -1);
  ASSERT_EQ(boxes_.count(), 1);
  EXPECT_EQ(boxes_.last().title, "Tarvik");
  EXPECT_EQ(boxes_.last().icon(), ui::vbCritical);
}

TEST_F(QueryHelpers, SetModuleOnAClosedConnectionReportsAndGoesOn) {
  ado::Connection closed;
  SetModuleAdo(&closed, "Tarvik", "Main");
  ASSERT_EQ(boxes_.count(), 1);
  EXPECT_EQ(boxes_.last().title, QStringLiteral("작업오류"));
}

TEST_F(QueryHelpers, DbErrorListsAndClearsThePendingErrors) {
  try {
    MainConnection->Execute("SELECT NOPE FROM QH_T");
  } catch (const std::exception&) {
  }
  ASSERT_GT(MainConnection->Errors().Count(), 0);
  const QString first = MainConnection->Errors()[0].Description();
  ShowDbError(0);
  ASSERT_EQ(boxes_.count(), 1);
  EXPECT_EQ(boxes_.last().title, "Oracle Error");
  EXPECT_EQ(boxes_.last().icon(), ui::vbCritical);
  EXPECT_EQ(boxes_.last().prompt, first + "\r\n");
  ShowDbError(0);  // cleared: nothing more to show
  EXPECT_EQ(boxes_.count(), 1);
  MainConnection->Errors().Append(ado::Error(1, "line one\nline two\n"));
  MainConnection->Errors().Append(ado::Error(2, "second"));
  ShowDbError(5);
  EXPECT_EQ(boxes_.last().prompt, "line one\r\nline two\r\n\r\nsecond\r\n");
}

TEST_F(QueryHelpers, GridFilledWithHeaderTypesAndMarkers) {
  ui::FlexGrid grid;
  FillGridFromQuery("SELECT ID, OBJECT_NAME, CREATED FROM QH_T ORDER BY ID", &grid);
  EXPECT_EQ(boxes_.count(), 0);
  ASSERT_EQ(grid.rows(), 4);
  ASSERT_EQ(grid.cols(), 4);
  EXPECT_EQ(grid.textMatrix(0, 1), "Id");
  EXPECT_EQ(grid.textMatrix(0, 2), "Object_name");
  EXPECT_EQ(grid.colAlignment(1), ui::flexAlignRightCenter);
  EXPECT_EQ(grid.colDataType(1), ui::flexDTDouble);
  EXPECT_EQ(grid.colAlignment(3), ui::flexAlignLeftCenter);
  EXPECT_EQ(grid.textMatrix(1, 0), " ");
  EXPECT_EQ(grid.textMatrix(2, 2), "");
  EXPECT_TRUE(grid.redraw());

  FillGridFromQuery("SELECT ID FROM QH_T WHERE ID = 9", &grid);
  EXPECT_EQ(grid.rows(), 1);
  EXPECT_EQ(grid.cols(), 2);
}

TEST_F(QueryHelpers, GridRowsAppendedWithOffsetAndNumberText) {
  MainConnection->Execute("INSERT INTO QH_T VALUES (0.50, 'E', NULL)");
  ui::FlexGrid grid;
  grid.setCols(4);
  grid.setRows(3);
  grid.setTextMatrix(1, 1, "kept");
  grid.setTextMatrix(2, 1, "dropped");
  FillGridRowsFromQuery("SELECT ID, OBJECT_NAME, CREATED, ID, ID FROM QH_T WHERE ID < 1", &grid, 2, 1);
  ASSERT_EQ(grid.rows(), 3);
  EXPECT_EQ(grid.textMatrix(1, 1), "kept");
  EXPECT_EQ(grid.textMatrix(2, 0), " ");
  EXPECT_EQ(grid.textMatrix(2, 1), "0.5");
  EXPECT_EQ(grid.textMatrix(2, 2), "E");
  EXPECT_EQ(grid.textMatrix(2, 3), "");
  EXPECT_EQ(boxes_.count(), 0);
}

TEST_F(QueryHelpers, ListsAndChoiceLists) {
  QComboBox combo;
  combo.addItem("old");
  FillListFromQuery("SELECT OBJECT_NAME || '  ', 7 FROM QH_T WHERE ID = 1", &combo);
  ASSERT_EQ(combo.count(), 1);
  EXPECT_EQ(combo.itemText(0), "A");
  EXPECT_EQ(combo.itemData(0).toLongLong(), 7);
  FillListFromQuery("SELECT NOPE FROM QH_T", &combo);
  EXPECT_EQ(combo.count(), 1);  // kept, silently
  EXPECT_EQ(boxes_.count(), 0);
  EXPECT_EQ(QueryToComboList("SELECT OBJECT_NAME FROM QH_T WHERE ID > 1 ORDER BY ID"), "||C");
  QComboBox empty, target;
  target.addItem("x");
  CopyComboItems(&empty, &target);
  EXPECT_EQ(target.count(), 0);
}

TEST_F(QueryHelpers, GranteeListsEndWithPublic) {
  ASSERT_TRUE(CanSelectFrom("ALL_USERS", false));
  const QString all = GranteeList(MainDatabaseName);
  EXPECT_TRUE(all.endsWith("|PUBLIC"));
  EXPECT_TRUE(all.contains("|SCOTT|"));
  const QString except = GranteeListExcept("SCOTT", MainDatabaseName);
  EXPECT_FALSE(except.contains("|SCOTT|"));
  EXPECT_TRUE(except.endsWith("|PUBLIC"));
}

}  // namespace
}  // namespace tarvik::core

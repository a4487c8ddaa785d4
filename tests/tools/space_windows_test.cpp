// Free Space and Tablespace: the figures checked against the server's own
// views, the detail screens, the tablespace list with its data files and
// the guard on the first column.

#include <gtest/gtest.h>

#include "platform/ui/controls.h"
#include "tools/frm_free_space.h"
#include "tools/frm_tablespace_list.h"
#include "tools/tool_grids.h"
#include "tools_fixture.h"

namespace tarvik::test {
namespace {

class SpaceWindowsTest : public ToolsTest {
 protected:
  static int RowOf(const ui::FlexGrid* grid, int col, const QString& text) {
    for (int r = 1; r < grid->rows(); ++r)
      if (grid->textMatrix(r, col) == text) return r;
    return -1;
  }
  static QString Cell(const ui::FlexGrid* grid, int row, const char* header) {
    const int c = tools::ColumnByHeader(grid, header);
    return c < 0 ? QString("(no column)") : grid->textMatrix(row, c);
  }
};

TEST_F(SpaceWindowsTest, FreeSpaceAddsUpWithSegmentsAndFiles) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  window->mnuDBA_Click(4);
  auto* w = qobject_cast<tools::frmFreeSpace*>(ActiveChild());
  ASSERT_NE(w, nullptr);
  w->Form_Activate();
  EXPECT_EQ(w->windowTitle(), "Free Space");
  EXPECT_EQ(w->DetailScreen(), "tablespace");
  EXPECT_TRUE(w->fgFreeSpace->isHidden());
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(Rows(w->fgTablespace, 0, 0).first(),
            "|Tablespace|Files|Total|Free|Free%|Avg|Max|Min|Count|Block_size|Initial_extent|Next_extent|"
            "Min_extents|Max_extents|Pct_increase|Min_extlen|Status|Contents|Logging|Force_logging|"
            "Extent_management|Allocation_type|Plugged_in|Segment_space_management|Def_tab_compression|"
            "Retention|Bigfile");
  EXPECT_EQ(w->fgTablespace->rows() - 1, Value("SELECT COUNT(*) FROM DBA_TABLESPACES").toInt());
  // Every figure of a tablespace as the server's own views give it, and
  // the free space is what the files hold beyond their headers and segments.
  for (const char* ts : {"USERS", "TS_DATA", "SYSTEM"}) {
    SCOPED_TRACE(ts);
    const int row = RowOf(w->fgTablespace, 1, ts);
    ASSERT_GT(row, 0);
    const QString where = QString(" WHERE TABLESPACE_NAME = '%1'").arg(ts);
    const qint64 total = Value("SELECT SUM(BYTES) FROM DBA_DATA_FILES" + where).toLongLong();
    const qint64 user = Value("SELECT SUM(USER_BYTES) FROM DBA_DATA_FILES" + where).toLongLong();
    const qint64 used = Value("SELECT NVL(SUM(BYTES), 0) FROM DBA_SEGMENTS" + where).toLongLong();
    EXPECT_EQ(Cell(w->fgTablespace, row, "Files"), Value("SELECT COUNT(*) FROM DBA_DATA_FILES" + where));
    EXPECT_EQ(Cell(w->fgTablespace, row, "Total").toLongLong(), total);
    EXPECT_EQ(Cell(w->fgTablespace, row, "Free").toLongLong(), user - used);
    EXPECT_EQ(Cell(w->fgTablespace, row, "Free%"),
              QString::number(qRound64(double(user - used) / double(total) * 100)));
    EXPECT_EQ(Cell(w->fgTablespace, row, "Avg") + "|" + Cell(w->fgTablespace, row, "Max") + "|" +
                  Cell(w->fgTablespace, row, "Min") + "|" + Cell(w->fgTablespace, row, "Count"),
              Value("SELECT ROUND(AVG(BYTES)) || '|' || MAX(BYTES) || '|' || MIN(BYTES) || '|' || COUNT(*) "
                    "FROM DBA_FREE_SPACE" + where));
    EXPECT_EQ(Cell(w->fgTablespace, row, "Block_size"), "8192");
  }
  const int users = RowOf(w->fgTablespace, 1, "USERS");
  EXPECT_EQ(Cell(w->fgTablespace, users, "Contents"), "PERMANENT");
  // The sizes show with thousands separators, whatever lands there.
  // Files to Min show with thousands separators (a 0 shows blank); Count as it is.
  EXPECT_EQ(w->fgTablespace->colFormat(2) + "|" + w->fgTablespace->colFormat(8) + "|" +
                w->fgTablespace->colFormat(9),
            "#,###|#,###|");
  // Version 10.2 shows the tablespace's own DEF_TAB_COMPRESSION.
  EXPECT_EQ(Cell(w->fgTablespace, users, "Def_tab_compression"), "DISABLED");
  // A temporary tablespace has no data files: FILES, TOTAL and FREE% stay empty.
  const int temp = RowOf(w->fgTablespace, 1, "TEMP");
  EXPECT_EQ(Cell(w->fgTablespace, temp, "Files") + "|" + Cell(w->fgTablespace, temp, "Total") + "|" +
                Cell(w->fgTablespace, temp, "Free%"),
            "||");
  // Selecting rows in the list-only screen loads nothing.
  w->fgTablespace->setRow(temp);
  EXPECT_EQ(w->fgFreeSpace->rows(), 1);

  // The segment screen of the current row, two columns frozen.
  w->fgTablespace->setRow(users);
  w->ChooseDetailScreen("segment");
  EXPECT_FALSE(w->fgFreeSpace->isHidden());
  EXPECT_EQ(w->fgFreeSpace->frozenCols(), 2);
  EXPECT_EQ(Rows(w->fgFreeSpace, 1, 0).first(), "Owner|Segment_name|Segment_type|Parition_number|Bytes");
  EXPECT_EQ(w->fgFreeSpace->rows() - 1,
            Value("SELECT COUNT(*) FROM (SELECT DISTINCT OWNER, SEGMENT_NAME, SEGMENT_TYPE FROM DBA_SEGMENTS "
                  "WHERE TABLESPACE_NAME = 'USERS')")
                .toInt());
  const int hash = RowOf(w->fgFreeSpace, 2, "SALES_HASH");
  ASSERT_GT(hash, 0);
  EXPECT_EQ(Cell(w->fgFreeSpace, hash, "Segment_type"), "TABLE PARTITION");
  EXPECT_EQ(Cell(w->fgFreeSpace, hash, "Parition_number"), "4");
  EXPECT_EQ(Cell(w->fgFreeSpace, hash, "Bytes"),
            Value("SELECT SUM(BYTES) FROM DBA_SEGMENTS WHERE OWNER = 'SCOTT' AND SEGMENT_NAME = 'SALES_HASH'"));
  EXPECT_EQ(Cell(w->fgFreeSpace, RowOf(w->fgFreeSpace, 2, "SALES"), "Parition_number"), "1");
  EXPECT_EQ(Cell(w->fgFreeSpace, RowOf(w->fgFreeSpace, 2, "DEPT"), "Parition_number"), "");
  // The same screen again loads nothing.
  w->fgFreeSpace->setRows(1);
  w->ChooseDetailScreen("segment");
  EXPECT_EQ(w->fgFreeSpace->rows(), 1);
  w->ChooseDetailScreen("tablespace");
  w->ChooseDetailScreen("segment");
  EXPECT_GT(w->fgFreeSpace->rows(), 1);

  // Data files: RELATIVE_FNO twice, the free space per file.
  w->ChooseDetailScreen("datafile");
  EXPECT_EQ(Rows(w->fgFreeSpace, 1, 0).first(),
            "File_name|Blocks|Total|Free|Status|Relative_fno|Autoextensible|Maxbytes|Maxblocks|Increment_by|"
            "User_bytes|User_blocks|Online_status|Relative_fno");
  EXPECT_EQ(w->fgFreeSpace->frozenCols(), 1);
  // Moving to another row loads its files, each with its own free space.
  w->fgTablespace->setRow(RowOf(w->fgTablespace, 1, "TS_DATA"));
  ASSERT_EQ(w->fgFreeSpace->rows() - 1, 2);
  for (int r = 1; r <= 2; ++r) {
    const QString file = Cell(w->fgFreeSpace, r, "File_name");
    EXPECT_EQ(Cell(w->fgFreeSpace, r, "Free"),
              Value("SELECT SUM(f.BYTES) FROM DBA_FREE_SPACE f, DBA_DATA_FILES d WHERE d.FILE_ID = f.FILE_ID "
                    "AND d.FILE_NAME = '" + file + "'"));
  }

  w->ChooseDetailScreen("fragmentation");
  EXPECT_EQ(Rows(w->fgFreeSpace, 1, 0).first(), "File_name|Block_id|Bytes|Blocks|Relative_fno");
  EXPECT_EQ(w->fgFreeSpace->rows() - 1,
            Value("SELECT COUNT(*) FROM DBA_FREE_SPACE WHERE TABLESPACE_NAME = 'TS_DATA'").toInt());

  // A 10.0 server has none of the last three columns.
  core::OracleVersion = 10;
  w->Toolbar->click("refresh");
  EXPECT_EQ(Cell(w->fgTablespace, RowOf(w->fgTablespace, 1, "USERS"), "Def_tab_compression"), "");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
}

TEST_F(SpaceWindowsTest, TablespaceListWithItsFilesAndColumnGuard) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  window->mnuDBA_Click(3);
  auto* w = qobject_cast<tools::frmTablespaceList*>(ActiveChild());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Tablespace");
  EXPECT_EQ(w->fgTablespace->row(), 1);
  const QString first = w->fgTablespace->textMatrix(1, 1);
  EXPECT_EQ(w->fgDataFile->rows() - 1,
            Value("SELECT COUNT(*) FROM DBA_DATA_FILES WHERE TABLESPACE_NAME = '" + first + "'").toInt());
  const int ts = RowOf(w->fgTablespace, 1, "TS_DATA");
  w->fgTablespace->setRow(ts);
  EXPECT_EQ(w->fgDataFile->rows() - 1, 2);
  EXPECT_EQ(Cell(w->fgDataFile, 1, "Tablespace_name"), "TS_DATA");
  w->cmdRefresh->click();
  EXPECT_EQ(w->fgTablespace->row(), 1);
  EXPECT_EQ(Cell(w->fgDataFile, 1, "Tablespace_name"), first);

  // The first column stays: moved itself, or another dropped on it.
  int moved = 3;
  emit w->fgTablespace->BeforeMoveColumn(1, &moved);
  EXPECT_EQ(moved, 1);
  ASSERT_GE(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, "1번 Column은 고정 Column이므로 이동 할 수 없습니다!");
  EXPECT_EQ(boxes.last().title, "경고");
  int position = 1;
  emit w->fgDataFile->BeforeMoveColumn(3, &position);
  EXPECT_EQ(position, 2);
  EXPECT_EQ(boxes.last().prompt, "1 번 Column으로 이동 할 수 없습니다!");
  position = 4;
  emit w->fgDataFile->BeforeMoveColumn(1, &position);
  EXPECT_EQ(position, 1);
  EXPECT_EQ(boxes.last().prompt, "1 번 Column은 고정 Column이므로 이동 할 수 없습니다!");
}

TEST(TablespaceSplit, EachGridKeepsItsShare) {
  EXPECT_DOUBLE_EQ(tools::BoundTablespaceSplitRatio(5000, 0.5), 0.5);
  EXPECT_NEAR(tools::BoundTablespaceSplitRatio(5000, 0.0), 0.12005, 1e-9);
  EXPECT_NEAR(tools::BoundTablespaceSplitRatio(5000, 1.0), 0.88005, 1e-9);
  EXPECT_NEAR(tools::BoundTablespaceSplitRatio(1000, 0.5), 0.40005, 1e-9);
}

}  // namespace
}  // namespace tarvik::test

// Partition: the list of partitioned tables and indexes by filter, the
// partitions and subpartitions of the chosen row, and their statistics
// once gathered from the rows.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "platform/ui/controls.h"
#include "tools/frm_partition.h"
#include "tools/tool_grids.h"
#include "tools_fixture.h"

namespace tarvik::test {
namespace {

class PartitionTest : public ToolsTest {
 protected:
  tools::frmPartition* Open() { return OpenTool<tools::frmPartition>(15); }
  static void Filter(tools::frmPartition* w, const char* item, const QString& text, bool index) {
    if (*item) w->cboItem->setText(item);
    w->txtData->setText(text);
    w->chkIncludeIndex->setValue(index ? 1 : 0);
    w->Toolbar->click("refresh");
  }
  static QStringList Objects(const ui::FlexGrid* grid) {
    QStringList rows;
    for (int r = 1; r < grid->rows(); ++r)
      rows << grid->textMatrix(r, 1) + "." + grid->textMatrix(r, 2) + "." + grid->textMatrix(r, 3).trimmed();
    return rows;
  }
  static int RowOf(const ui::FlexGrid* grid, const QString& table, const QString& index = " ") {
    for (int r = 1; r < grid->rows(); ++r)
      if (grid->textMatrix(r, 2) == table && grid->textMatrix(r, 3) == index) return r;
    return -1;
  }
  static QString Cell(const ui::FlexGrid* grid, int row, const char* header) {
    const int c = tools::ColumnByHeader(grid, header);
    return c < 0 ? QString("(no column)") : grid->textMatrix(row, c);
  }
};

TEST_F(PartitionTest, ListsByFilterWithTheirKeys) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  auto* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Partition");
  EXPECT_EQ(w->fgObject->rows(), 1);
  EXPECT_EQ(Rows(w->fgObject, 1, 0).first(),
            "Owner|Table_name|Index_name|P_type|Part_key_columns|S_type|Subpart_key_columns|Index_columns");

  Filter(w, "", "", false);
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  const int sales = RowOf(w->fgObject, "SALES");
  ASSERT_GT(sales, 0);
  EXPECT_EQ(Rows(w->fgObject).at(sales - 1), "SCOTT|SALES| |RANGE|SALE_DATE|||");
  EXPECT_EQ(Cell(w->fgObject, RowOf(w->fgObject, "SALES_COMPOSITE"), "S_type"), "HASH");
  EXPECT_EQ(Cell(w->fgObject, RowOf(w->fgObject, "SALES_COMPOSITE"), "Subpart_key_columns"), "SALE_ID");

  // With indexes: each right after its table.
  Filter(w, "Table", "SALES", true);
  EXPECT_EQ(Objects(w->fgObject),
            QStringList({"SCOTT.SALES.", "SCOTT.SALES.SALES_DATE_IX", "SCOTT.SALES.SALES_REGION_IX"}));
  EXPECT_EQ(Cell(w->fgObject, 3, "Index_columns"), "REGION");
  Filter(w, "Table", "SALES_%", false);
  EXPECT_EQ(Objects(w->fgObject), QStringList({"SCOTT.SALES_BY_REGION.", "SCOTT.SALES_COMPOSITE.",
                                               "SCOTT.SALES_HASH."}));
  Filter(w, "Index", "SALES%", false);
  EXPECT_TRUE(w->chkIncludeIndex->isHidden());
  EXPECT_EQ(Objects(w->fgObject),
            QStringList({"SCOTT.SALES.SALES_DATE_IX", "SCOTT.SALES.SALES_REGION_IX"}));
  // Typed text is a literal: an apostrophe finds nothing and runs nothing else.
  Filter(w, "Owner", "SCOTT' OR 'A' = 'A", false);
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(w->fgObject->rows(), 1);
  Filter(w, "Owner", "scott", false);
  EXPECT_EQ(w->fgObject->rows(), 1);
}

// The list's statement as the filter makes it, byte for byte; the object
// filter's column stands padded to the width of the lines below it.
TEST(PartitionListQuery, FilteredStatementText) {
  const QString key = "FROM    %1\r\n"
                      "START WITH COLUMN_POSITION = 1\r\n"
                      "AND     NAME LIKE 'SALES_%'\r\n"
                      "CONNECT BY PRIOR OWNER = OWNER\r\n"
                      "AND     PRIOR NAME = NAME\r\n"
                      "AND     PRIOR COLUMN_POSITION = COLUMN_POSITION - 1\r\n"
                      "GROUP BY OWNER, NAME\r\n";
  EXPECT_EQ(tools::PartitionListQuery("Table", "SALES_%", false),
            "SELECT  /*+ ORDERED */\r\n"
            "        A.OWNER,\r\n"
            "        A.TABLE_NAME,\r\n"
            "        ' '                     as INDEX_NAME,\r\n"
            "        A.PARTITIONING_TYPE     as P_TYPE,\r\n"
            "        B.PART_KEY_COLUMNS,\r\n"
            "        decode(A.SUBPARTITIONING_TYPE, 'NONE', '', A.SUBPARTITIONING_TYPE) as S_TYPE,\r\n"
            "        C.SUBPART_KEY_COLUMNS,\r\n"
            "        ''                      as INDEX_COLUMNS\r\n"
            "FROM    ALL_PART_TABLES     A,\r\n"
            "(SELECT  OWNER,\r\n"
            "        NAME,\r\n"
            "        SUBSTR(MAX(SYS_CONNECT_BY_PATH(COLUMN_NAME,', ')),3) AS PART_KEY_COLUMNS\r\n" +
                key.arg("ALL_PART_KEY_COLUMNS") +
                ")                   B,\r\n"
                "(SELECT  OWNER,\r\n"
                "        NAME,\r\n"
                "        SUBSTR(MAX(SYS_CONNECT_BY_PATH(COLUMN_NAME,', ')),3) AS SUBPART_KEY_COLUMNS\r\n" +
                key.arg("ALL_SUBPART_KEY_COLUMNS") +
                ")                    C\r\n"
                "WHERE   A.TABLE_NAME        LIKE 'SALES_%'\r\n"
                "AND     B.OWNER             = A.OWNER\r\n"
                "AND     B.NAME              = A.TABLE_NAME\r\n"
                "AND     C.OWNER         (+) = A.OWNER\r\n"
                "AND     C.NAME          (+) = A.TABLE_NAME\r\n"
                "ORDER BY 1, 2, 3");
  // The object filter line of every item, in each block it filters.
  const std::pair<const char*, const char*> lines[] = {
      {"Owner", "WHERE   A.OWNER             = 'SCOTT'"},
      {"Table", "WHERE   A.TABLE_NAME        = 'SCOTT'"},
      {"Index", "WHERE   A.INDEX_NAME        = 'SCOTT'"},
  };
  for (const auto& [item, line] : lines) {
    const QStringList statement = tools::PartitionListQuery(item, "SCOTT", true).split("\r\n");
    const QStringList once{line}, twice{line, line};
    EXPECT_EQ(statement.filter(QRegularExpression("^WHERE   A\\.")), QString(item) == "Index" ? once : twice) << item;
  }
}

TEST_F(PartitionTest, DetailsOfTheRowWithStatisticsFromTheRows) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  auto* w = Open();
  ASSERT_NE(w, nullptr);
  Filter(w, "Owner", "SCOTT", true);
  w->fgObject->setRow(RowOf(w->fgObject, "SALES_BY_REGION"));
  EXPECT_TRUE(w->fgPartition->isHidden());
  EXPECT_EQ(w->fgPartition->rows(), 1);

  w->ChooseDetailScreen("partition");
  EXPECT_FALSE(w->fgPartition->isHidden());
  ASSERT_EQ(w->fgPartition->rows() - 1, 3);
  EXPECT_EQ(w->fgPartition->cols() - 1, 31);
  EXPECT_EQ(Cell(w->fgPartition, 1, "Partition_name"), "REG_EAST");
  EXPECT_EQ(Cell(w->fgPartition, 1, "High_value"), "'EAST', 'NORTH'");
  EXPECT_EQ(Cell(w->fgPartition, 1, "Num_rows"), "");

  Run("BEGIN DBMS_STATS.GATHER_TABLE_STATS('SCOTT', 'SALES_BY_REGION'); END;");
  Run("ANALYZE TABLE SCOTT.SALES_COMPOSITE COMPUTE STATISTICS");
  w->fgObject->setRow(RowOf(w->fgObject, "SALES"));
  w->fgObject->setRow(RowOf(w->fgObject, "SALES_BY_REGION"));
  EXPECT_EQ(Cell(w->fgPartition, 1, "Num_rows"), "3");
  EXPECT_EQ(Cell(w->fgPartition, 2, "Num_rows"), "2");
  EXPECT_EQ(Cell(w->fgPartition, 3, "Num_rows"), "0");
  EXPECT_EQ(Cell(w->fgPartition, 1, "Global_stats"), "YES");
  EXPECT_NE(Cell(w->fgPartition, 1, "Last_analyzed"), "");
  EXPECT_NE(Cell(w->fgPartition, 1, "Avg_row_len"), "");
  EXPECT_EQ(Value("SELECT NUM_ROWS FROM ALL_TABLES WHERE OWNER = 'SCOTT' AND TABLE_NAME = 'SALES_BY_REGION'"), "5");

  // Subpartitions: two columns frozen; a table without any shows none.
  w->ChooseDetailScreen("subpartition");
  EXPECT_EQ(w->fgPartition->rows(), 1);
  w->fgObject->setRow(RowOf(w->fgObject, "SALES_COMPOSITE"));
  EXPECT_EQ(w->fgPartition->rows() - 1, 4);
  EXPECT_EQ(w->fgPartition->frozenCols(), 2);
  EXPECT_EQ(Cell(w->fgPartition, 1, "Num_rows"), "0");

  // An index row reads the index views, by the columns' headers wherever
  // the user moved them.
  w->ChooseDetailScreen("partition");
  w->fgObject->setColPosition(3, 1);
  w->fgObject->setColPosition(4, 2);
  ASSERT_EQ(w->fgObject->textMatrix(0, 1), "Index_name");
  for (int r = 1; r < w->fgObject->rows(); ++r)
    if (w->fgObject->textMatrix(r, 1) == "SALES_REGION_IX") w->fgObject->setRow(r);
  EXPECT_EQ(w->fgPartition->cols() - 1, 35);
  EXPECT_EQ(Cell(w->fgPartition, 1, "Partition_name"), "REG_AM");
  EXPECT_EQ(Cell(w->fgPartition, 2, "High_value"), "MAXVALUE");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
}

}  // namespace
}  // namespace tarvik::test

#include "tools/frm_partition.h"

#include <algorithm>


#include "core/fillers.h"
#include "core/fonts.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "core/script_lines.h"
#include "core/texthelpers.h"
#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/ui_services.h"
#include "tools/tool_grids.h"

namespace tarvik::tools {

namespace {

using core::kCrLf;
const QStringList kListColumns = {"OWNER",  "TABLE_NAME",          "INDEX_NAME",   "P_TYPE",
                                  "PART_KEY_COLUMNS", "S_TYPE", "SUBPART_KEY_COLUMNS", "INDEX_COLUMNS"};

struct Filter {
  QString item, text, op;  // op "=" or "LIKE"; item empty without a filter
  QString line(const QString& start) const {
    return start + core::EscapeLiteral(text) + QStringLiteral("'");
  }
};

// The key-column subquery over a view of (OWNER, NAME, COLUMN_NAME, COLUMN_POSITION).
QStringList KeySubquery(const QString& view, const QString& alias, const QString& filterLine, const QString& closing) {
  QStringList l = {QStringLiteral("(SELECT  OWNER,"), QStringLiteral("        NAME,"),
                   QStringLiteral("        SUBSTR(MAX(SYS_CONNECT_BY_PATH(COLUMN_NAME,', ')),3) AS ") + alias,
                   QStringLiteral("FROM    ") + view, QStringLiteral("START WITH COLUMN_POSITION = 1")};
  if (!filterLine.isEmpty()) l << filterLine;
  l << QStringLiteral("CONNECT BY PRIOR OWNER = OWNER") << QStringLiteral("AND     PRIOR NAME = NAME")
    << QStringLiteral("AND     PRIOR COLUMN_POSITION = COLUMN_POSITION - 1") << QStringLiteral("GROUP BY OWNER, NAME")
    << closing;
  return l;
}

QStringList ObjectFilterLines(const Filter& f, const QString& column) {
  if (f.item.isEmpty()) return {QStringLiteral("WHERE   B.OWNER             = A.OWNER")};
  // The column comes padded to the width of the lines below it.
  const QString op = f.op == QLatin1String("=") ? QStringLiteral("= '") : QStringLiteral("LIKE '");
  return {f.line(QStringLiteral("WHERE   A.") + column + op), QStringLiteral("AND     B.OWNER             = A.OWNER")};
}

QString FilterLine(const Filter& f, const QString& column) {
  if (f.item.isEmpty() || column.isEmpty()) return QString();
  return f.line(QStringLiteral("AND     ") + column + (f.op == QLatin1String("=") ? QStringLiteral(" = '")
                                                                                   : QStringLiteral(" LIKE '")));
}

QStringList TableBlock(const Filter& f) {
  const QString keyCol = f.item == QLatin1String("Owner") ? QStringLiteral("OWNER") : QStringLiteral("NAME");
  QStringList l = {QStringLiteral("SELECT  /*+ ORDERED */"),
                   QStringLiteral("        A.OWNER,"),
                   QStringLiteral("        A.TABLE_NAME,"),
                   QStringLiteral("        ' '                     as INDEX_NAME,"),
                   QStringLiteral("        A.PARTITIONING_TYPE     as P_TYPE,"),
                   QStringLiteral("        B.PART_KEY_COLUMNS,"),
                   QStringLiteral("        decode(A.SUBPARTITIONING_TYPE, 'NONE', '', A.SUBPARTITIONING_TYPE) as S_TYPE,"),
                   QStringLiteral("        C.SUBPART_KEY_COLUMNS,"),
                   QStringLiteral("        ''                      as INDEX_COLUMNS"),
                   QStringLiteral("FROM    ALL_PART_TABLES     A,")};
  l << KeySubquery(QStringLiteral("ALL_PART_KEY_COLUMNS"), QStringLiteral("PART_KEY_COLUMNS"), FilterLine(f, keyCol),
                   QStringLiteral(")                   B,"));
  l << KeySubquery(QStringLiteral("ALL_SUBPART_KEY_COLUMNS"), QStringLiteral("SUBPART_KEY_COLUMNS"),
                   FilterLine(f, keyCol), QStringLiteral(")                    C"));
  l << ObjectFilterLines(f, f.item == QLatin1String("Owner") ? QStringLiteral("OWNER             ")
                                                              : QStringLiteral("TABLE_NAME        "));
  l << QStringLiteral("AND     B.NAME              = A.TABLE_NAME") << QStringLiteral("AND     C.OWNER         (+) = A.OWNER")
    << QStringLiteral("AND     C.NAME          (+) = A.TABLE_NAME");
  return l;
}

QStringList IndexBlock(const Filter& f) {
  // The key subqueries of an index are filtered by owner or index name; a
  // table filter leaves them whole.
  QString keyCol, indCol, objCol;
  if (f.item == QLatin1String("Owner")) {
    keyCol = QStringLiteral("OWNER");
    indCol = QStringLiteral("INDEX_OWNER");
    objCol = QStringLiteral("OWNER             ");
  } else if (f.item == QLatin1String("Table")) {
    indCol = QStringLiteral("TABLE_NAME");
    objCol = QStringLiteral("TABLE_NAME        ");
  } else {
    keyCol = QStringLiteral("NAME");
    indCol = QStringLiteral("INDEX_NAME");
    objCol = QStringLiteral("INDEX_NAME        ");
  }
  QStringList l = {QStringLiteral("SELECT  /*+ ORDERED */"),
                   QStringLiteral("        A.OWNER,"),
                   QStringLiteral("        A.TABLE_NAME,"),
                   QStringLiteral("        A.INDEX_NAME,"),
                   QStringLiteral("        A.PARTITIONING_TYPE as P_TYPE,"),
                   QStringLiteral("        B.PART_KEY_COLUMNS,"),
                   QStringLiteral("        decode(A.SUBPARTITIONING_TYPE, 'NONE', '', A.SUBPARTITIONING_TYPE) as S_TYPE,"),
                   QStringLiteral("        C.SUBPART_KEY_COLUMNS,"),
                   QStringLiteral("        D.INDEX_COLUMNS"),
                   QStringLiteral("FROM    ALL_PART_INDEXES    A,")};
  l << KeySubquery(QStringLiteral("ALL_PART_KEY_COLUMNS"), QStringLiteral("PART_KEY_COLUMNS"), FilterLine(f, keyCol),
                   QStringLiteral(")                   B,"));
  l << KeySubquery(QStringLiteral("ALL_SUBPART_KEY_COLUMNS"), QStringLiteral("SUBPART_KEY_COLUMNS"),
                   FilterLine(f, keyCol), QStringLiteral(")                    C,"));
  l << QStringLiteral("(SELECT  INDEX_OWNER     AS OWNER,") << QStringLiteral("        INDEX_NAME      AS NAME,")
    << QStringLiteral("        SUBSTR(MAX(SYS_CONNECT_BY_PATH(COLUMN_NAME,', ')),3) AS INDEX_COLUMNS")
    << QStringLiteral("FROM    ALL_IND_COLUMNS") << QStringLiteral("START WITH COLUMN_POSITION = 1");
  if (const QString line = FilterLine(f, indCol); !line.isEmpty()) l << line;
  l << QStringLiteral("CONNECT BY PRIOR INDEX_OWNER = INDEX_OWNER") << QStringLiteral("AND     PRIOR INDEX_NAME = INDEX_NAME")
    << QStringLiteral("AND     PRIOR COLUMN_POSITION = COLUMN_POSITION - 1")
    << QStringLiteral("GROUP BY INDEX_OWNER, INDEX_NAME") << QStringLiteral(")                    D");
  l << ObjectFilterLines(f, objCol);
  l << QStringLiteral("AND     B.NAME              = A.INDEX_NAME") << QStringLiteral("AND     C.OWNER         (+) = A.OWNER")
    << QStringLiteral("AND     C.NAME          (+) = A.INDEX_NAME") << QStringLiteral("AND     D.OWNER         (+) = A.OWNER")
    << QStringLiteral("AND     D.NAME          (+) = A.INDEX_NAME");
  return l;
}

QStringList Columns(const QString& prefix, const QStringList& names) {
  QStringList l;
  for (int i = 0; i < names.size(); ++i)
    l << QStringLiteral("        ") + prefix + names[i] + (i + 1 < names.size() ? QStringLiteral(",") : QString());
  return l;
}

}  // namespace

QString PartitionListQuery(const QString& item, const QString& text, bool includeIndex) {
  Filter f;
  if (!text.isEmpty() && !item.isEmpty()) {
    f.item = item;
    f.text = text;
    f.op = text.contains(QChar('%')) ? QStringLiteral("LIKE") : QStringLiteral("=");
  }
  QStringList l;
  if (f.item == QLatin1String("Index")) {
    l << IndexBlock(f);
  } else {
    l << TableBlock(f);
    if (includeIndex) l << QStringLiteral("UNION ALL") << IndexBlock(f);
  }
  l << QStringLiteral("ORDER BY 1, 2, 3");
  return l.join(kCrLf);
}

QString PartitionDetailQuery(const QString& screen, const QString& kind) {
  const bool table = kind == QLatin1String("table");
  QStringList l = {QStringLiteral("SELECT")};
  if (screen == QLatin1String("partition")) {
    const QStringList common = {"PARTITION_NAME", "COMPOSITE", "SUBPARTITION_COUNT", "HIGH_VALUE",
                                "HIGH_VALUE_LENGTH", "PARTITION_POSITION"};
    const QStringList tableCols = common + QStringList{
        "TABLESPACE_NAME", "PCT_FREE", "PCT_USED", "INI_TRANS", "MAX_TRANS", "INITIAL_EXTENT", "NEXT_EXTENT",
        "MIN_EXTENT", "MAX_EXTENT", "PCT_INCREASE", "FREELISTS", "FREELIST_GROUPS", "LOGGING", "COMPRESSION",
        "NUM_ROWS", "BLOCKS", "EMPTY_BLOCKS", "AVG_SPACE", "CHAIN_CNT", "AVG_ROW_LEN", "SAMPLE_SIZE",
        "LAST_ANALYZED", "BUFFER_POOL", "GLOBAL_STATS", "USER_STATS"};
    const QStringList indexCols = common + QStringList{
        "STATUS", "TABLESPACE_NAME", "PCT_FREE", "INI_TRANS", "MAX_TRANS", "INITIAL_EXTENT", "NEXT_EXTENT",
        "MIN_EXTENT", "MAX_EXTENT", "PCT_INCREASE", "FREELISTS", "FREELIST_GROUPS", "LOGGING", "COMPRESSION",
        "BLEVEL", "LEAF_BLOCKS", "DISTINCT_KEYS", "AVG_LEAF_BLOCKS_PER_KEY", "AVG_DATA_BLOCKS_PER_KEY",
        "CLUSTERING_FACTOR", "NUM_ROWS", "SAMPLE_SIZE", "LAST_ANALYZED", "BUFFER_POOL", "USER_STATS",
        "PCT_DIRECT_ACCESS", "GLOBAL_STATS", "DOMIDX_OPSTATUS", "PARAMETERS"};
    l << Columns(QString(), table ? tableCols : indexCols);
    if (table)
      l << QStringLiteral("FROM    ALL_TAB_PARTITIONS") << QStringLiteral("WHERE   TABLE_OWNER     = :P_OWNER")
        << QStringLiteral("AND     TABLE_NAME      = :P_NAME");
    else
      l << QStringLiteral("FROM    ALL_IND_PARTITIONS") << QStringLiteral("WHERE   INDEX_OWNER     = :P_OWNER")
        << QStringLiteral("AND     INDEX_NAME      = :P_NAME");
  } else {
    QStringList cols = {"a.PARTITION_NAME", "a.SUBPARTITION_NAME", "b.HIGH_VALUE",
                        "a.HIGH_VALUE            as SUB_HIGH_VALUE", "a.HIGH_VALUE_LENGTH", "a.SUBPARTITION_POSITION"};
    const QStringList tail = table ? QStringList{"TABLESPACE_NAME", "PCT_FREE", "PCT_USED", "INI_TRANS", "MAX_TRANS",
                                                 "INITIAL_EXTENT", "NEXT_EXTENT", "MIN_EXTENT", "MAX_EXTENT",
                                                 "PCT_INCREASE", "FREELISTS", "FREELIST_GROUPS", "LOGGING",
                                                 "COMPRESSION", "NUM_ROWS", "BLOCKS", "EMPTY_BLOCKS", "AVG_SPACE",
                                                 "CHAIN_CNT", "AVG_ROW_LEN", "SAMPLE_SIZE", "LAST_ANALYZED",
                                                 "BUFFER_POOL", "GLOBAL_STATS", "USER_STATS"}
                                   : QStringList{"STATUS", "TABLESPACE_NAME", "PCT_FREE", "INI_TRANS", "MAX_TRANS",
                                                 "INITIAL_EXTENT", "NEXT_EXTENT", "MIN_EXTENT", "MAX_EXTENT",
                                                 "PCT_INCREASE", "FREELISTS", "FREELIST_GROUPS", "LOGGING",
                                                 "COMPRESSION", "BLEVEL", "LEAF_BLOCKS", "DISTINCT_KEYS",
                                                 "AVG_LEAF_BLOCKS_PER_KEY", "AVG_DATA_BLOCKS_PER_KEY",
                                                 "CLUSTERING_FACTOR", "NUM_ROWS", "SAMPLE_SIZE", "LAST_ANALYZED",
                                                 "BUFFER_POOL", "USER_STATS", "GLOBAL_STATS"};
    for (const QString& c : tail) cols << QStringLiteral("a.") + c;
    l << Columns(QString(), cols);
    const QString v = table ? QStringLiteral("TAB") : QStringLiteral("IND");
    const QString o = table ? QStringLiteral("TABLE") : QStringLiteral("INDEX");
    l << QStringLiteral("FROM    ALL_") + v + QStringLiteral("_SUBPARTITIONS   a,")
      << QStringLiteral("        ALL_") + v + QStringLiteral("_PARTITIONS      b")
      << QStringLiteral("WHERE   a.") + o + QStringLiteral("_OWNER           = :P_OWNER")
      << QStringLiteral("AND     a.") + o + QStringLiteral("_NAME            = :P_NAME")
      << QStringLiteral("AND     b.") + o + QStringLiteral("_OWNER           = a.") + o + QStringLiteral("_OWNER")
      << QStringLiteral("AND     b.") + o + QStringLiteral("_NAME            = a.") + o + QStringLiteral("_NAME")
      << QStringLiteral("AND     b.PARTITION_NAME        = a.PARTITION_NAME");
  }
  return l.join(kCrLf);
}

frmPartition::frmPartition(QWidget* parent) : ToolWindowFrame(QStringLiteral("Partition"), true, parent) {
  setObjectName(QStringLiteral("frmPartition"));
  AddScreenToolbar(Toolbar, QStringLiteral("object"),
                   {{QStringLiteral("Object"), QStringLiteral("object")},
                    {QStringLiteral("Partition"), QStringLiteral("partition")},
                    {QStringLiteral("Subpartition"), QStringLiteral("subpartition")}});
  connect(Toolbar, &ui::Toolbar::ButtonMenuClick, this,
          [this](const QString&, const QString& menuKey) { ChooseDetailScreen(menuKey); });
  chkIncludeIndex = new ui::CheckBox(QStringLiteral("Index"), this);
  chkIncludeIndex->setObjectName(QStringLiteral("chkIncludeIndex"));
  chkIncludeIndex->setLayoutDirection(Qt::RightToLeft);
  ui::Twips::setGeometry(chkIncludeIndex, 2700, 120, 765, 195);
  // Never narrower than its caption in the font used.
  chkIncludeIndex->resize(std::max(chkIncludeIndex->width(), chkIncludeIndex->sizeHint().width()),
                          chkIncludeIndex->height());
  cboItem = new ui::ComboBox(this);
  cboItem->setObjectName(QStringLiteral("cboItem"));
  cboItem->setStyle(ui::vbComboList);
  for (const char* item : {"Owner", "Table", "Index"}) cboItem->addItem(QLatin1String(item));
  cboItem->setCurrentIndex(-1);
  ui::Twips::resize(cboItem, 1200, 300);
  connect(cboItem, &ui::ComboBox::Click, this,
          [this] { chkIncludeIndex->setVisible(cboItem->text() != QLatin1String("Index")); });
  txtData = new ui::TextBox(this);
  txtData->setObjectName(QStringLiteral("txtData"));

  fgObject = MakeListGrid(fraBorder1, "fgObject", 3);
  fgObject->setCols(1 + int(kListColumns.size()));
  for (int i = 0; i < kListColumns.size(); ++i) fgObject->setTextMatrix(0, i + 1, core::ToProperCase(kListColumns[i]));
  fgPartition = MakeListGrid(fraBorder1, "fgPartition", 1);
  // Every details statement has more columns than these formatted ones.
  fgPartition->setCols(6);
  for (int c = 2; c <= 5; ++c) fgPartition->setColFormat(c, QStringLiteral("#,###"));
  connect(fgObject, &ui::FlexGrid::AfterRowColChange, this, &frmPartition::FollowObjectRow);
  SetPanes(fgObject, fgPartition);
}

QString frmPartition::DetailScreen() const { return Toolbar->buttonTag(QStringLiteral("screen")); }

bool frmPartition::ShowsBothPanes() const { return DetailScreen() != QLatin1String("object"); }

bool frmPartition::DispatchOwnKey(const QString&) { return false; }

void frmPartition::ApplyToolFonts() {
  core::ApplyFontSetting(fgObject, core::GridFont);
  core::ApplyFontSetting(fgPartition, core::GridFont);
}

void frmPartition::LayoutToolPanes() {
  ui::Twips::move(cboItem, 3600, 90);
  const int left = 3600 + ui::Twips::width(cboItem) + 60;
  ui::Twips::setGeometry(txtData, left, 90, std::max(0, std::min(3600, ui::Twips::width(this) - left - 60)), 300);
  ToolWindowFrame::LayoutToolPanes();
}

void frmPartition::LoadPartitionedObjects() {
  ui::HourglassGuard wait;
  core::FillGridFromQuery(PartitionListQuery(cboItem->currentIndex() < 0 ? QString() : cboItem->text(),
                                             txtData->text(), chkIncludeIndex->value() == 1),
                          fgObject);
  fgObject->autoSize(0, fgObject->cols() - 1);
}

void frmPartition::LoadCurrentRow(int row) {
  // By header: the user may have moved the columns.
  const int ownerCol = ColumnByHeader(fgObject, core::ToProperCase(QStringLiteral("OWNER")));
  const int tableCol = ColumnByHeader(fgObject, core::ToProperCase(QStringLiteral("TABLE_NAME")));
  const int indexCol = ColumnByHeader(fgObject, core::ToProperCase(QStringLiteral("INDEX_NAME")));
  if (ownerCol < 0 || tableCol < 0 || indexCol < 0) return;
  const QString index = fgObject->textMatrix(row, indexCol).trimmed();
  if (index.isEmpty())
    LoadPartitionDetails(fgObject->textMatrix(row, ownerCol), fgObject->textMatrix(row, tableCol),
                         QStringLiteral("table"));
  else
    LoadPartitionDetails(fgObject->textMatrix(row, ownerCol), index, QStringLiteral("index"));
}

void frmPartition::FollowObjectRow(int oldRow, int, int newRow, int) {
  if (newRow == oldRow || newRow <= 0) return;
  LoadCurrentRow(newRow);
}

void frmPartition::ChooseDetailScreen(const QString& menuKey) {
  if (menuKey == DetailScreen()) return;
  Toolbar->setButtonTag(QStringLiteral("screen"), menuKey);
  LayoutToolPanes();
  const int row = fgObject->row();
  if (row > 0 && row < fgObject->rows() && DetailScreen() != QLatin1String("object")) LoadCurrentRow(row);
}

void frmPartition::LoadPartitionDetails(const QString& owner, const QString& name, const QString& kind) {
  const QString screen = DetailScreen();
  if (screen == QLatin1String("object")) return;
  ui::HourglassGuard wait;
  try {
    if (!core::MainConnection) throw core::RuntimeError(core::ErrObjectNotSet);
    ado::Command command;
    command.setActiveConnection(*core::MainConnection);
    command.setCommandType(ado::adCmdText);
    command.setCommandText(PartitionDetailQuery(screen, kind));
    command.Parameters().Append(
        command.CreateParameter(QStringLiteral("P_OWNER"), ado::adVarChar, ado::adParamInput, 255, owner));
    command.Parameters().Append(
        command.CreateParameter(QStringLiteral("P_NAME"), ado::adVarChar, ado::adParamInput, 255, name));
    ado::Recordset rs = command.Execute();
    core::FillGridFromRecordset(rs, fgPartition, true);
    rs.Close();
    fgPartition->setFrozenCols(screen == QLatin1String("subpartition") ? 2 : 1);
    fgPartition->autoSize(0, fgPartition->cols() - 1);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

}  // namespace tarvik::tools

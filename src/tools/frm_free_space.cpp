#include "tools/frm_free_space.h"

#include "core/fillers.h"
#include "core/fonts.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "core/script_lines.h"
#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/ui_services.h"
#include "tools/tool_grids.h"

namespace tarvik::tools {

namespace {
using core::kCrLf;
}

QString FreeSpaceListQuery(double oracleVersion) {
  QStringList lines = {
      QStringLiteral("SELECT  a.TABLESPACE_NAME     as TABLESPACE,"),
      QStringLiteral("        b.FILES,"),
      QStringLiteral("        b.TOTAL,"),
      QStringLiteral("        c.FREE,"),
      QStringLiteral("        round(decode(nvl(b.TOTAL,0), 0, to_number(NULL), c.FREE/b.TOTAL*100)) as \"FREE%\","),
      QStringLiteral("        c.AVG_SIZE            as AVG,"),
      QStringLiteral("        c.MAX_SIZE            as MAX,"),
      QStringLiteral("        c.MIN_SIZE            as MIN,"),
      QStringLiteral("        c.CNT                 as COUNT,"),
      QStringLiteral("        a.BLOCK_SIZE,"),
      QStringLiteral("        a.INITIAL_EXTENT,"),
      QStringLiteral("        a.NEXT_EXTENT,"),
      QStringLiteral("        a.MIN_EXTENTS,"),
      QStringLiteral("        a.MAX_EXTENTS,"),
      QStringLiteral("        a.PCT_INCREASE,"),
      QStringLiteral("        a.MIN_EXTLEN,"),
      QStringLiteral("        a.STATUS,"),
      QStringLiteral("        a.CONTENTS,"),
      QStringLiteral("        a.LOGGING,"),
      QStringLiteral("        a.FORCE_LOGGING,"),
      QStringLiteral("        a.EXTENT_MANAGEMENT,"),
      QStringLiteral("        a.ALLOCATION_TYPE,"),
      QStringLiteral("        a.PLUGGED_IN,"),
  };
  if (oracleVersion > 10) {
    lines << QStringLiteral("        a.SEGMENT_SPACE_MANAGEMENT,") << QStringLiteral("        a.DEF_TAB_COMPRESSION,")
          << QStringLiteral("        a.RETENTION,") << QStringLiteral("        a.BIGFILE");
  } else {
    lines << QStringLiteral("        a.SEGMENT_SPACE_MANAGEMENT,") << QStringLiteral("        '' as DEF_TAB_COMPRESSION,")
          << QStringLiteral("        '' as RETENTION,") << QStringLiteral("        '' as BIGFILE");
  }
  lines << QStringLiteral("FROM    DBA_TABLESPACES     a,")
        << QStringLiteral("        (SELECT  TABLESPACE_NAME,")
        << QStringLiteral("                 count(*)        as FILES,")
        << QStringLiteral("                 sum(BYTES)      as TOTAL")
        << QStringLiteral("         FROM    DBA_DATA_FILES")
        << QStringLiteral("         GROUP BY TABLESPACE_NAME) b,")
        << QStringLiteral("        (SELECT  TABLESPACE_NAME,")
        << QStringLiteral("                 sum(BYTES)          as FREE,")
        << QStringLiteral("                 max(BYTES)          as MAX_SIZE,")
        << QStringLiteral("                 round(avg(BYTES))   as AVG_SIZE,")
        << QStringLiteral("                 min(BYTES)          as MIN_SIZE,")
        << QStringLiteral("                 count(*)            as CNT")
        << QStringLiteral("         FROM    DBA_FREE_SPACE")
        << QStringLiteral("         GROUP BY TABLESPACE_NAME")
        << QStringLiteral("         ORDER BY TABLESPACE_NAME) c")
        << QStringLiteral("WHERE   b.TABLESPACE_NAME  (+) = a.TABLESPACE_NAME ")
        << QStringLiteral("AND     c.TABLESPACE_NAME  (+) = a.TABLESPACE_NAME ");
  return lines.join(kCrLf);
}

QString FreeSpaceDetailQuery(const QString& screen) {
  QStringList lines;
  if (screen == QLatin1String("fragmentation")) {
    lines << QStringLiteral("SELECT b.FILE_NAME,") << QStringLiteral("       a.BLOCK_ID,")
          << QStringLiteral("       a.BYTES,") << QStringLiteral("       a.BLOCKS,")
          << QStringLiteral("       a.RELATIVE_FNO") << QStringLiteral("FROM   DBA_FREE_SPACE    a, ")
          << QStringLiteral("       DBA_DATA_FILES    b") << QStringLiteral("WHERE  a.TABLESPACE_NAME = :P_TABLESPACE_NAME ")
          << QStringLiteral("AND    b.FILE_ID         = a.FILE_ID ") << QStringLiteral("ORDER BY 1 ");
  } else if (screen == QLatin1String("datafile")) {
    lines << QStringLiteral("SELECT a.FILE_NAME,") << QStringLiteral("       a.BLOCKS,")
          << QStringLiteral("       a.BYTES           as TOTAL,") << QStringLiteral("       b.FREE,")
          << QStringLiteral("       a.STATUS,") << QStringLiteral("       a.RELATIVE_FNO,")
          << QStringLiteral("       a.AUTOEXTENSIBLE,") << QStringLiteral("       a.MAXBYTES,")
          << QStringLiteral("       a.MAXBLOCKS,") << QStringLiteral("       a.INCREMENT_BY,")
          << QStringLiteral("       a.USER_BYTES,") << QStringLiteral("       a.USER_BLOCKS,")
          << QStringLiteral("       a.ONLINE_STATUS,") << QStringLiteral("       a.RELATIVE_FNO")
          << QStringLiteral("FROM   DBA_DATA_FILES    a,") << QStringLiteral("       (SELECT  FILE_ID,")
          << QStringLiteral("                sum(BYTES)  as FREE") << QStringLiteral("        FROM    DBA_FREE_SPACE")
          << QStringLiteral("        WHERE   TABLESPACE_NAME    = :P_TABLESPACE_NAME1 ")
          << QStringLiteral("        GROUP BY FILE_ID") << QStringLiteral("        ORDER BY FILE_ID) b")
          << QStringLiteral("WHERE  a.TABLESPACE_NAME = :P_TABLESPACE_NAME2 ")
          << QStringLiteral("AND    b.FILE_ID     (+) = a.FILE_ID ") << QStringLiteral("ORDER BY 1 ");
  } else if (screen == QLatin1String("segment")) {
    lines << QStringLiteral("SELECT  a.OWNER,") << QStringLiteral("        a.SEGMENT_NAME,")
          << QStringLiteral("        a.SEGMENT_TYPE,")
          << QStringLiteral("        SUM(DECODE(a.PARTITION_NAME, NULL, NULL, 1)) as PARITION_NUMBER,")
          << QStringLiteral("        SUM(a.BYTES)        as BYTES") << QStringLiteral("FROM    DBA_SEGMENTS        a")
          << QStringLiteral("WHERE   a.TABLESPACE_NAME   = :P_TABLESPACE_NAME")
          << QStringLiteral("GROUP BY a.OWNER, a.SEGMENT_NAME, a.SEGMENT_TYPE");
  }
  return lines.join(kCrLf);
}

frmFreeSpace::frmFreeSpace(QWidget* parent) : ToolWindowFrame(QStringLiteral("Free Space"), true, parent) {
  setObjectName(QStringLiteral("frmFreeSpace"));
  AddScreenToolbar(Toolbar, QStringLiteral("tablespace"),
                   {{QStringLiteral("Tablespace"), QStringLiteral("tablespace")},
                    {QStringLiteral("Data File"), QStringLiteral("datafile")},
                    {QStringLiteral("Fragmentation"), QStringLiteral("fragmentation")},
                    {QStringLiteral("Segment"), QStringLiteral("segment")}});
  connect(Toolbar, &ui::Toolbar::ButtonMenuClick, this,
          [this](const QString&, const QString& menuKey) { ChooseDetailScreen(menuKey); });
  fgTablespace = MakeListGrid(fraBorder1, "fgTablespace", 1);
  fgFreeSpace = MakeListGrid(fraBorder1, "fgFreeSpace", 1);
  // The designed columns carry the formats; every load keeps at least these.
  fgTablespace->setCols(28);
  fgFreeSpace->setCols(6);
  for (int c = 2; c <= 8; ++c) fgTablespace->setColFormat(c, QStringLiteral("#,###"));
  for (int c = 2; c <= 5; ++c) fgFreeSpace->setColFormat(c, QStringLiteral("#,###"));
  connect(fgTablespace, &ui::FlexGrid::AfterRowColChange, this, &frmFreeSpace::FollowRow);
  SetPanes(fgTablespace, fgFreeSpace);
}

QString frmFreeSpace::DetailScreen() const { return Toolbar->buttonTag(QStringLiteral("screen")); }

bool frmFreeSpace::ShowsBothPanes() const { return DetailScreen() != QLatin1String("tablespace"); }

void frmFreeSpace::ApplyToolFonts() {
  core::ApplyFontSetting(fgTablespace, core::GridFont);
  core::ApplyFontSetting(fgFreeSpace, core::GridFont);
}

void frmFreeSpace::LayoutToolPanes() { ToolWindowFrame::LayoutToolPanes(); }

QString frmFreeSpace::TablespaceOfRow(int row) const {
  // By its header: the user may have moved the name column.
  const int col = ColumnByHeader(fgTablespace, QStringLiteral("Tablespace"));
  return col < 0 ? QString() : fgTablespace->textMatrix(row, col);
}

void frmFreeSpace::LoadFreeSpaceList() {
  ui::HourglassGuard wait;
  core::FillGridFromQuery(FreeSpaceListQuery(core::OracleVersion), fgTablespace);
  fgTablespace->autoSize(0, fgTablespace->cols() - 1);
}

void frmFreeSpace::LoadFreeSpaceDetail(const QString& tablespace) {
  const QString screen = DetailScreen();
  if (screen == QLatin1String("tablespace")) return;
  ui::HourglassGuard wait;
  try {
    if (!core::MainConnection) throw core::RuntimeError(core::ErrObjectNotSet);
    ado::Command command;
    command.setActiveConnection(*core::MainConnection);
    command.setCommandType(ado::adCmdText);
    command.setCommandText(FreeSpaceDetailQuery(screen));
    const QStringList names = screen == QLatin1String("datafile")
                                  ? QStringList{"P_TABLESPACE_NAME1", "P_TABLESPACE_NAME2"}
                                  : QStringList{"P_TABLESPACE_NAME"};
    for (const QString& name : names)
      command.Parameters().Append(command.CreateParameter(name, ado::adVarChar, ado::adParamInput, 255, tablespace));
    ado::Recordset rs = command.Execute();
    core::FillGridFromRecordset(rs, fgFreeSpace, true);
    rs.Close();
    fgFreeSpace->setFrozenCols(screen == QLatin1String("segment") ? 2 : 1);
    fgFreeSpace->autoSize(0, fgFreeSpace->cols() - 1);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

void frmFreeSpace::FollowRow(int oldRow, int, int newRow, int) {
  if (newRow == oldRow || newRow <= 0) return;
  LoadFreeSpaceDetail(TablespaceOfRow(newRow));
}

void frmFreeSpace::ChooseDetailScreen(const QString& menuKey) {
  if (menuKey == DetailScreen()) return;
  Toolbar->setButtonTag(QStringLiteral("screen"), menuKey);
  LayoutToolPanes();
  const int row = fgTablespace->row();
  if (row > 0 && row < fgTablespace->rows() && DetailScreen() != QLatin1String("tablespace"))
    LoadFreeSpaceDetail(TablespaceOfRow(row));
}

}  // namespace tarvik::tools

#include "monitors/monitor_sql.h"

#include <QStringList>

#include <vector>

#include "core/fillers.h"
#include "core/globals.h"
#include "core/recordset_helpers.h"
#include "core/texthelpers.h"
#include "platform/ado/recordset.h"
#include "platform/ui/flexgrid.h"

namespace tarvik::monitors {

namespace {

QString crlf(const QStringList& lines) { return lines.join(QStringLiteral("\r\n")); }

}  // namespace

const QString kSessionQuery = crlf({
    QStringLiteral("SELECT SID, SERIAL#, AUDSID, "),
    QStringLiteral("       STATUS, SCHEMANAME, USERNAME, "),
    QStringLiteral("       OSUSER, MACHINE, TERMINAL, PROGRAM, "),
    QStringLiteral("       MODULE, ACTION, PROCESS, COMMAND, "),
    QStringLiteral("       USER#, OWNERID, TYPE, LOGON_TIME, "),
    QStringLiteral("       rawtohex(SADDR) as SADDR, "),
    QStringLiteral("       rawtohex(PADDR) as PADDR, "),
    QStringLiteral("       rawtohex(TADDR) as TADDR, "),
    QStringLiteral("       LOCKWAIT, SERVER, SCHEMA#, "),
    QStringLiteral("       rawtohex(SQL_ADDRESS) as SQL_ADDRESS, "),
    QStringLiteral("       SQL_HASH_VALUE, "),
    QStringLiteral("       rawtohex(PREV_SQL_ADDR) as PREV_SQL_ADDR, "),
    QStringLiteral("       PREV_HASH_VALUE, "),
    QStringLiteral("       MODULE_HASH, ACTION_HASH, CLIENT_INFO, "),
    QStringLiteral("       FIXED_TABLE_SEQUENCE, ROW_WAIT_OBJ#, "),
    QStringLiteral("       ROW_WAIT_FILE#, ROW_WAIT_BLOCK#, "),
    QStringLiteral("       ROW_WAIT_ROW#, LAST_CALL_ET, PDML_ENABLED, "),
    QStringLiteral("       FAILOVER_TYPE, FAILOVER_METHOD, FAILED_OVER, "),
    QStringLiteral("       RESOURCE_CONSUMER_GROUP, PDML_STATUS, "),
    QStringLiteral("       PDDL_STATUS, PQ_STATUS, CURRENT_QUEUE_DURATION, "),
    QStringLiteral("       CLIENT_IDENTIFIER "),
    QStringLiteral("FROM   V$SESSION "),
    QStringLiteral("WHERE (TYPE       = 'USER'        OR 1 = :P_BACKGROUND)"),
    QStringLiteral("AND   (STATUS     = :P_STATUS     OR 1 = :P_STATUS_ALL)"),
    QStringLiteral("AND   (USERNAME   = :P_USERNAME   OR 1 = :P_USERNAME_ALL)"),
    QStringLiteral("AND   (OSUSER     = :P_OSUSER     OR 1 = :P_OSUSER_ALL)"),
    QStringLiteral("AND   (MACHINE    = :P_MACHINE    OR 1 = :P_MACHINE_ALL)"),
    QStringLiteral("AND   (PROGRAM    = :P_PROGRAM    OR 1 = :P_PROGRAM_ALL)"),
    QStringLiteral("AND   (MODULE     = :P_MODULE     OR 1 = :P_MODULE_ALL)"),
    QStringLiteral("AND   (ACTION     = :P_ACTION     OR 1 = :P_ACTION_ALL)"),
});

const QString kBindCaptureQuery = crlf({
    QStringLiteral("SELECT NAME, "),
    QStringLiteral("       DATATYPE_STRING as \"DATATYPE\", "),
    QStringLiteral("       VALUE_STRING as VALUE, "),
    QStringLiteral("       to_char(LAST_CAPTURED, 'yyyy-mm-dd hh24:mi:ss') as LAST_CAPTURED "),
    QStringLiteral("FROM   SYS.V_$SQL_BIND_CAPTURE "),
    QStringLiteral("WHERE  HASH_VALUE = :P_HASH_VALUE "),
    QStringLiteral("ORDER BY LAST_CAPTURED, POSITION "),
});

// Only DML locks name an object in their first id; a transaction's id is
// an undo slot that may equal some object's number.
const QString kLockQuery = crlf({
    QStringLiteral("SELECT  /*+ ORDERED */ "),
    QStringLiteral("        d.SID, "),
    QStringLiteral("        d.SERIAL#, "),
    QStringLiteral("        d.AUDSID, "),
    QStringLiteral("        a.LOCK_TYPE as TYPE, "),
    QStringLiteral("        a.MODE_HELD as \"MODE\", "),
    QStringLiteral("        a.MODE_REQUESTED as REQUEST, "),
    QStringLiteral("        a.LAST_CONVERT as CTIME, "),
    QStringLiteral("        a.BLOCKING_OTHERS as BLOCKING, "),
    QStringLiteral("        d.USERNAME, "),
    QStringLiteral("        d.MACHINE, "),
    QStringLiteral("        d.OSUSER, "),
    QStringLiteral("        d.PROCESS, "),
    QStringLiteral("        c.NAME as \"OBJECT OWNER\", "),
    QStringLiteral("        b.NAME as \"OBJECT NAME\" "),
    QStringLiteral("FROM    DBA_LOCK        a, "),
    QStringLiteral("        SYS.OBJ$        b, "),
    QStringLiteral("        SYS.USER$       c, "),
    QStringLiteral("        V$SESSION       d  "),
    QStringLiteral("WHERE   b.OBJ#          = a.LOCK_ID1 "),
    QStringLiteral("AND     a.LOCK_TYPE     = 'DML' "),
    QStringLiteral("AND     c.USER#         = b.OWNER# "),
    QStringLiteral("AND     d.SID           = a.SESSION_ID "),
    QStringLiteral("AND     d.USERNAME      IS NOT NULL "),
    QStringLiteral("ORDER BY 1 "),
});

QString SessionCursorQuery(double oracleVersion) {
  const bool v102 = oracleVersion >= 10.2 - 1e-9;
  QStringList lines = {
      v102 ? QStringLiteral("SELECT /*+ ORDERED */") : QStringLiteral("SELECT /*+ ORDERED */ "),
      QStringLiteral("       a.CURR_SQL,"),
      QStringLiteral("       b.HASH_VALUE,"),
      QStringLiteral("       initcap(b.OPTIMIZER_MODE) as OPTIMIZER,"),
      v102 ? QStringLiteral("       b.PARSE_CALLS as CALLS, ") : QStringLiteral("       b.PARSE_CALLS as CALLS,"),
      QStringLiteral("       b.LOADS,"),
      QStringLiteral("       b.EXECUTIONS as \"EXECUTE\","),
      QStringLiteral("       b.SORTS,"),
      QStringLiteral("       round(b.CPU_TIME/1000000,2) as CPU,"),
      QStringLiteral("       round(b.ELAPSED_TIME/1000000, 2) as ELAPSED,"),
      v102 ? QStringLiteral("       b.DISK_READS as DISK,") : QStringLiteral("       b.DISK_READS as DISK, "),
  };
  if (v102) lines << QStringLiteral("       round(b.USER_IO_WAIT_TIME/1000000, 2) as WAIT,");
  lines << (v102 ? QStringLiteral("       b.ROWS_PROCESSED as \"ROWS\", ")
                 : QStringLiteral("       b.ROWS_PROCESSED as \"ROWS\","))
        << QStringLiteral("       b.FETCHES,") << QStringLiteral("       b.SQL_TEXT,")
        << (v102 ? QStringLiteral("       b.LAST_ACTIVE_TIME") : QStringLiteral("       b.FIRST_LOAD_TIME"))
        << QStringLiteral("FROM  (SELECT DISTINCT b.HASH_VALUE,")
        << QStringLiteral("               decode(b.ADDRESS, a.SQL_ADDRESS, 1, 0) as CURR_SQL")
        << QStringLiteral("       FROM   V$SESSION a, V$OPEN_CURSOR b") << QStringLiteral("       WHERE  b.SID = a.SID")
        << QStringLiteral("       AND   (b.SADDR = a.SADDR OR 0 = :P_EQUAL_SADDR)")
        << QStringLiteral("       AND    a.SID = :p_sid) a,") << QStringLiteral("       V$SQLAREA b")
        << QStringLiteral("WHERE  b.HASH_VALUE = a.HASH_VALUE")
        << QStringLiteral("AND   (b.MODULE IS NOT NULL OR 1 = :P_SERVER_CURSOR)")
        << (v102 ? QStringLiteral("ORDER BY b.LAST_ACTIVE_TIME DESC") : QStringLiteral("ORDER BY b.FIRST_LOAD_TIME DESC"));
  return crlf(lines);
}

QString LockCursorQuery(long long sid) {
  return QStringLiteral("SELECT b.HASH_VALUE, ") + QStringLiteral("       initcap(b.OPTIMIZER_MODE) as OPTIMIZER, ") +
         QStringLiteral("       b.PARSE_CALLS as PARSE, ") + QStringLiteral("       b.EXECUTIONS as \"EXECUTE\", ") +
         QStringLiteral("       round(b.CPU_TIME/1000000,2) as CPU, ") +
         QStringLiteral("       round(b.ELAPSED_TIME/1000000, 2) as ELAPSED, ") +
         QStringLiteral("       b.DISK_READS as DISK, ") + QStringLiteral("       b.ROWS_PROCESSED as \"ROWS\", ") +
         QStringLiteral("       b.FETCHES, ") + QStringLiteral("       b.SQL_TEXT ") +
         QStringLiteral("FROM   V$OPEN_CURSOR   a, ") + QStringLiteral("       V$SQLAREA       b  ") +
         QStringLiteral("WHERE  a.SID           = ") + QString::number(sid) + QStringLiteral(" ") +
         QStringLiteral("AND    b.HASH_VALUE    = a.HASH_VALUE ") + QStringLiteral("ORDER BY FIRST_LOAD_TIME DESC ");
}

QString FilterValuesQuery(const QString& item, bool backgroundDown) {
  QStringList lines = {QString(), QStringLiteral("SELECT DISTINCT ") + item.toUpper(), QStringLiteral("FROM   V$SESSION ")};
  if (!backgroundDown) lines << QStringLiteral("WHERE  AUDSID > 0");
  return crlf(lines);
}

QString KillStatement(const QString& sid, const QString& serial) {
  return QStringLiteral("ALTER SYSTEM KILL SESSION '") + core::EscapeLiteral(sid) + QStringLiteral(",") +
         core::EscapeLiteral(serial) + QStringLiteral("'");
}

int FillRowsByHeader(ado::Recordset& rs, ui::FlexGrid* grid, int firstCol, const std::function<void(int)>& perRow) {
  const int fields = rs.Fields().Count();
  grid->setRows(1);
  if (grid->cols() != fields + firstCol) {
    grid->setCols(fields + firstCol);
    for (int i = 0; i < fields; ++i) {
      ado::Field& field = rs.Fields(i);
      const int c = i + firstCol;
      grid->setTextMatrix(0, c, core::ToProperCase(field.Name()));
      grid->setFixedAlignment(c, ui::flexAlignLeftCenter);
      grid->setColDataType(c, core::ColumnDataTypeForAdoType(field.Type()));
      grid->setColAlignment(c, core::ColumnAlignmentForAdoType(field.Type()));
    }
  }
  // each grid column's field, by the name its header shows
  std::vector<int> fieldOf(static_cast<size_t>(grid->cols()), -1);
  for (int c = firstCol; c < grid->cols(); ++c)
    for (int i = 0; i < fields; ++i)
      if (rs.Fields(i).Name().compare(grid->textMatrix(0, c), Qt::CaseInsensitive) == 0) {
        fieldOf[static_cast<size_t>(c)] = i;
        break;
      }
  int added = 0;
  while (!rs.Eof()) {
    const int row = grid->rows();
    grid->setRows(row + 1);
    if (firstCol == 1) grid->setTextMatrix(row, 0, core::RowStateUnchanged);
    for (int c = firstCol; c < grid->cols(); ++c) {
      const int f = fieldOf[static_cast<size_t>(c)];
      if (f < 0) rs.Fields(grid->textMatrix(0, c));  // raises "item cannot be found"
      grid->setTextMatrix(row, c, core::FieldText(rs.Fields(f)));
    }
    ++added;
    if (perRow) perRow(row);
    rs.MoveNext();
  }
  return added;
}

}  // namespace tarvik::monitors

#include "server/dictionary/view_families.h"

// The views the session and lock monitors and the database information
// window read: the SQL area, open cursors, captured binds, processes, DBA_LOCK
// and the instance's memory and control files. The live ones read the
// session registry (SYS.SESSION$, SYS.SQLAREA$, SYS.OPEN_CURSOR$,
// SYS.BIND_CAPTURE$) and the row locks of SYS.LOCK$.

namespace tarvik::server::dictionary {

namespace {

#define SQLAREA_COLUMNS                                                                                        \
  "SQL_TEXT VARCHAR2(1000), SHARABLE_MEM NUMBER, PERSISTENT_MEM NUMBER, RUNTIME_MEM NUMBER, SORTS NUMBER, "     \
  "VERSION_COUNT NUMBER, LOADED_VERSIONS NUMBER, OPEN_VERSIONS NUMBER, USERS_OPENING NUMBER, FETCHES NUMBER, " \
  "EXECUTIONS NUMBER, END_OF_FETCH_COUNT NUMBER, USERS_EXECUTING NUMBER, LOADS NUMBER, "                       \
  "FIRST_LOAD_TIME VARCHAR2(19), INVALIDATIONS NUMBER, PARSE_CALLS NUMBER, DISK_READS NUMBER, "               \
  "BUFFER_GETS NUMBER, APPLICATION_WAIT_TIME NUMBER, CONCURRENCY_WAIT_TIME NUMBER, "                          \
  "USER_IO_WAIT_TIME NUMBER, PLSQL_EXEC_TIME NUMBER, ROWS_PROCESSED NUMBER, COMMAND_TYPE NUMBER, "            \
  "OPTIMIZER_MODE VARCHAR2(10), OPTIMIZER_COST NUMBER, PARSING_USER_ID NUMBER, PARSING_SCHEMA_ID NUMBER, "    \
  "PARSING_SCHEMA_NAME VARCHAR2(30), ADDRESS RAW(8), HASH_VALUE NUMBER, SQL_ID VARCHAR2(13), "                \
  "MODULE VARCHAR2(64), MODULE_HASH NUMBER, ACTION VARCHAR2(64), ACTION_HASH NUMBER, CPU_TIME NUMBER, "       \
  "ELAPSED_TIME NUMBER, LAST_ACTIVE_TIME DATE"

// Counters the registry does not keep read as Oracle shows a statement
// that ran from the cache: one load, no sorts, no disk reads. The registry
// writes ADDRESS and SQL_ID itself, and the schema name comes by a join:
// a scan of thousands of statements runs no printf or subquery per row.
#define SQLAREA_SELECT                                                                                          \
  "SELECT substr(a.SQL_TEXT, 1, 1000), 8192, 1024, 4096, 0, 1, 1, 0, 0, a.EXECUTIONS, a.EXECUTIONS, a.EXECUTIONS, 0, 1, "       \
  "a.FIRST_LOAD_TIME, 0, a.PARSE_CALLS, 0, a.EXECUTIONS, 0, 0, 0, 0, a.ROWS_PROCESSED, "    \
  "coalesce(a.COMMAND_TYPE, 3), 'ALL_ROWS', 1, a.\"PARSING_USER#\", a.\"PARSING_USER#\", "                   \
  "u.NAME, a.ADDRESS, a.HASH_VALUE, a.SQL_ID, a.MODULE, 0, a.ACTION, 0, 0, 0, a.LAST_ACTIVE_TIME "              \
  "FROM \"SYS.SQLAREA$\" a LEFT JOIN \"SYS.USER$\" u ON u.\"USER#\" = a.\"PARSING_USER#\""

}  // namespace

const std::vector<Single>& monitorViews() {
  static const std::vector<Single> views = {
      {"V$SQLAREA", ViewAccess::Catalog, SQLAREA_COLUMNS, SQLAREA_SELECT},
      {"V$SQL", ViewAccess::Catalog, SQLAREA_COLUMNS, SQLAREA_SELECT},
      {"V$OPEN_CURSOR", ViewAccess::Catalog,
       "SADDR RAW(8), SID NUMBER, USER_NAME VARCHAR2(30), ADDRESS RAW(8), HASH_VALUE NUMBER, SQL_ID VARCHAR2(13), "
       "SQL_TEXT VARCHAR2(60)",
       "SELECT printf('%016X', 1000000 + c.SID), c.SID, c.USERNAME, printf('%016X', c.HASH_VALUE), c.HASH_VALUE, "
       "printf('%013x', c.HASH_VALUE), (SELECT substr(a.SQL_TEXT, 1, 60) FROM \"SYS.SQLAREA$\" a "
       "WHERE a.HASH_VALUE = c.HASH_VALUE) FROM \"SYS.OPEN_CURSOR$\" c"},
      {"V$SQL_BIND_CAPTURE", ViewAccess::Catalog,
       "ADDRESS RAW(8), HASH_VALUE NUMBER, SQL_ID VARCHAR2(13), CHILD_ADDRESS RAW(8), CHILD_NUMBER NUMBER, "
       "NAME VARCHAR2(30), POSITION NUMBER, DUP_POSITION NUMBER, DATATYPE NUMBER, DATATYPE_STRING VARCHAR2(15), "
       "CHARACTER_SID NUMBER, PRECISION NUMBER, SCALE NUMBER, MAX_LENGTH NUMBER, WAS_CAPTURED VARCHAR2(3), "
       "LAST_CAPTURED DATE, VALUE_STRING VARCHAR2(4000)",
       "SELECT printf('%016X', HASH_VALUE), HASH_VALUE, printf('%013x', HASH_VALUE), "
       "printf('%016X', HASH_VALUE + 1), 0, NAME, POSITION, NULL, CASE WHEN DATATYPE_STRING = 'NUMBER' THEN 2 "
       "WHEN DATATYPE_STRING = 'DATE' THEN 12 WHEN DATATYPE_STRING = 'TIMESTAMP' THEN 180 ELSE 1 END, "
       "DATATYPE_STRING, CASE WHEN DATATYPE_STRING LIKE 'VARCHAR2%' THEN 873 END, NULL, NULL, "
       "CASE WHEN DATATYPE_STRING = 'NUMBER' THEN 22 WHEN DATATYPE_STRING = 'DATE' THEN 7 ELSE 2000 END, 'YES', "
       "LAST_CAPTURED, VALUE_STRING FROM \"SYS.BIND_CAPTURE$\""},
      {"V$PROCESS", ViewAccess::Catalog,
       "ADDR RAW(8), PID NUMBER, SPID VARCHAR2(12), USERNAME VARCHAR2(15), SERIAL# NUMBER, TERMINAL VARCHAR2(30), "
       "PROGRAM VARCHAR2(48), TRACEID VARCHAR2(255), BACKGROUND VARCHAR2(1), LATCHWAIT VARCHAR2(8), "
       "LATCHSPIN VARCHAR2(8), PGA_USED_MEM NUMBER, PGA_ALLOC_MEM NUMBER, PGA_FREEABLE_MEM NUMBER, "
       "PGA_MAX_MEM NUMBER",
       "SELECT printf('%016X', 2000000 + SID), SID - 120, PROCESS, OSUSER, 1, TERMINAL, PROGRAM, NULL, NULL, NULL, "
       "NULL, 524288, 786432, 0, 1048576 FROM \"SYS.SESSION$\" UNION ALL "
       "SELECT printf('%016X', 2000000 + column1), column1 + 1, printf('%d', 4000 + column1), 'oracle', 1, "
       "'UNKNOWN', 'oracle@localhost (' || column2 || ')', NULL, '1', NULL, NULL, 262144, 524288, 0, 524288 "
       "FROM (VALUES (1, 'PMON'), (2, 'PSP0'), (3, 'MMAN'), (4, 'DBW0'), (5, 'LGWR'), (6, 'CKPT'), (7, 'SMON'), "
       "(8, 'RECO'), (9, 'MMON'), (10, 'MMNL'))"},
      // One DML (TM) row per table a session has changed or waits to change,
      // and one Transaction (TX) row per session holding row locks or waiting
      // for another's; a holder blocks when a session waits for its rows.
      {"DBA_LOCK", ViewAccess::Catalog,
       "SESSION_ID NUMBER, LOCK_TYPE VARCHAR2(26), MODE_HELD VARCHAR2(40), MODE_REQUESTED VARCHAR2(40), "
       "LOCK_ID1 VARCHAR2(40), LOCK_ID2 VARCHAR2(40), LAST_CONVERT NUMBER, BLOCKING_OTHERS VARCHAR2(40)",
       "SELECT l.SID, 'DML', CASE l.LMODE WHEN 0 THEN 'None' WHEN 1 THEN 'Null' WHEN 2 THEN 'Row-S (SS)' "
       "WHEN 3 THEN 'Row-X (SX)' WHEN 4 THEN 'Share' WHEN 5 THEN 'S/Row-X (SSX)' ELSE 'Exclusive' END, 'None', "
       "CAST(l.\"OBJ#\" AS TEXT), '0', CAST(strftime('%s', 'now', 'localtime') - strftime('%s', coalesce(l.CTIME, "
       "datetime('now', 'localtime'))) AS INTEGER), CASE WHEN EXISTS (SELECT 1 FROM \"SYS.SESSION$\" w "
       "WHERE w.BLOCKER_SID = l.SID AND w.\"WAIT_OBJ#\" = l.\"OBJ#\") THEN 'Blocking' ELSE 'Not Blocking' END "
       "FROM \"SYS.LOCK$\" l WHERE l.RID IS NULL "
       "UNION ALL SELECT w.SID, 'DML', 'None', 'Row-X (SX)', CAST(w.\"WAIT_OBJ#\" AS TEXT), '0', 0, 'Not Blocking' "
       "FROM \"SYS.SESSION$\" w WHERE w.\"WAIT_OBJ#\" IS NOT NULL AND NOT EXISTS (SELECT 1 FROM \"SYS.LOCK$\" x "
       "WHERE x.SID = w.SID AND x.\"OBJ#\" = w.\"WAIT_OBJ#\" AND x.RID IS NULL) "
       "UNION ALL SELECT t.SID, 'Transaction', 'Exclusive', 'None', CAST(65536 * t.SID + 7 AS TEXT), '1', "
       "CAST(strftime('%s', 'now', 'localtime') - strftime('%s', coalesce(min(t.CTIME), datetime('now', "
       "'localtime'))) AS INTEGER), CASE WHEN EXISTS (SELECT 1 FROM \"SYS.SESSION$\" w WHERE w.BLOCKER_SID = "
       "t.SID) THEN 'Blocking' ELSE 'Not Blocking' END FROM \"SYS.LOCK$\" t WHERE t.RID IS NOT NULL GROUP BY t.SID "
       "UNION ALL SELECT w.SID, 'Transaction', 'None', 'Exclusive', CAST(65536 * w.BLOCKER_SID + 7 AS TEXT), '1', "
       "0, 'Not Blocking' FROM \"SYS.SESSION$\" w WHERE w.BLOCKER_SID IS NOT NULL"},
      {"V$SGA", ViewAccess::Catalog, "NAME VARCHAR2(20), VALUE NUMBER",
       "SELECT column1, column2 FROM (VALUES ('Fixed Size', 1218316), ('Variable Size', 92276980), "
       "('Database Buffers', 192937984), ('Redo Buffers', 2973696))"},
      {"V$CONTROLFILE", ViewAccess::Catalog,
       "STATUS VARCHAR2(7), NAME VARCHAR2(513), IS_RECOVERY_DEST_FILE VARCHAR2(3), BLOCK_SIZE NUMBER, "
       "FILE_SIZE_BLKS NUMBER",
       "SELECT NULL, column1, 'NO', 16384, 430 FROM (VALUES ('control01.ctl'), ('control02.ctl'), "
       "('control03.ctl'))"},
  };
  return views;
}

}  // namespace tarvik::server::dictionary

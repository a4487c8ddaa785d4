/*
 * Defines a table of Oracle-style dictionary views, each given as a name, an access level, an
 * Oracle column list and a SQLite query that supplies the rows. Nothing runs here: the function
 * only hands out the definitions, and the queries read their data when executed. Two kinds of
 * source feed them, the dd_ tables and functions and the tables whose names begin with SYS., such
 * as SYS.SESSION$ and SYS.LOCK$, which hold sessions, locks and SQL text. Columns with no source
 * are filled by constants or NULL, so that a row still has the full declared shape.
 */
#include "server/dictionary/view_families.h"

// V$ views, NLS parameters and the SYS tables the tool reads directly.

namespace tarvik::server::dictionary {

// The column list and the SELECT of an entry pair up by position, since many expressions are bare
// literals without an alias: in V$INSTANCE the second expression, lower(name), fills
// INSTANCE_NAME. Adding, dropping or moving a column therefore means the same change in both
// strings, and in V$SESSION in both halves of the UNION ALL. Adjacent literals are joined with
// nothing between them, so each piece needs its own trailing space or comma. Names such as
// "SYS.PROPS$" are quoted because the dot belongs to the table name; unquoted, SQLite would look
// for a schema called SYS.
const std::vector<Single>& dynamicViews() {
  // V$SQLTEXT numbers pieces from 0: a text of 130 characters passes the length test for n = 0, 1
  // and 2, giving pieces of 64, 64 and 2, while 128 characters give two. The counter stops at
  // 1015, so at most 65024 characters are shown. V$SESSION subtracts stored times from local now,
  // so those times must be local too. V$LOCK reports a lock without RID as TM, otherwise TX, and
  // sets BLOCK to 1 when some session waits on that holder for the same object. V$LOCKED_OBJECT
  // folds these locks per session and object, a row lock counting as mode 3.
  static const std::vector<Single> views = {
      {"V$VERSION", ViewAccess::Public, "BANNER VARCHAR2(64)", "SELECT banner FROM dd_banner ORDER BY seq"},
      {"V$DATABASE", ViewAccess::Catalog,
       "DBID NUMBER, NAME VARCHAR2(9), CREATED DATE, RESETLOGS_CHANGE# NUMBER, RESETLOGS_TIME DATE, "
       "PRIOR_RESETLOGS_CHANGE# NUMBER, PRIOR_RESETLOGS_TIME DATE, LOG_MODE VARCHAR2(12), "
       "CHECKPOINT_CHANGE# NUMBER, ARCHIVE_CHANGE# NUMBER, CONTROLFILE_TYPE VARCHAR2(7), "
       "CONTROLFILE_CREATED DATE, CONTROLFILE_SEQUENCE# NUMBER, CONTROLFILE_CHANGE# NUMBER, "
       "CONTROLFILE_TIME DATE, OPEN_RESETLOGS VARCHAR2(11), VERSION_TIME DATE, OPEN_MODE VARCHAR2(10), "
       "PROTECTION_MODE VARCHAR2(20), PROTECTION_LEVEL VARCHAR2(20), REMOTE_ARCHIVE VARCHAR2(8), "
       "ACTIVATION# NUMBER, SWITCHOVER# NUMBER, DATABASE_ROLE VARCHAR2(16), ARCHIVELOG_CHANGE# NUMBER, "
       "ARCHIVELOG_COMPRESSION VARCHAR2(8), SWITCHOVER_STATUS VARCHAR2(20), DATAGUARD_BROKER VARCHAR2(8), "
       "GUARD_STATUS VARCHAR2(7), SUPPLEMENTAL_LOG_DATA_MIN VARCHAR2(8), SUPPLEMENTAL_LOG_DATA_PK VARCHAR2(3), "
       "SUPPLEMENTAL_LOG_DATA_UI VARCHAR2(3), FORCE_LOGGING VARCHAR2(3), PLATFORM_ID NUMBER, "
       "PLATFORM_NAME VARCHAR2(101), RECOVERY_TARGET_INCARNATION# NUMBER, LAST_OPEN_INCARNATION# NUMBER, "
       "CURRENT_SCN NUMBER, FLASHBACK_ON VARCHAR2(18), SUPPLEMENTAL_LOG_DATA_FK VARCHAR2(3), "
       "SUPPLEMENTAL_LOG_DATA_ALL VARCHAR2(3), DB_UNIQUE_NAME VARCHAR2(30)",
       "SELECT dbid, name, created, 1, created, 0, NULL, coalesce((SELECT VALUE$ FROM \"SYS.PROPS$\" WHERE NAME = "
       "'LOG_MODE'), 'ARCHIVELOG'), 600000, 590000, 'CURRENT', created, 1200, "
       "600000, datetime('now'), 'NOT ALLOWED', created, 'READ WRITE', 'MAXIMUM PERFORMANCE', "
       "'MAXIMUM PERFORMANCE', 'ENABLED', dbid, dbid, 'PRIMARY', 590000, 'DISABLED', 'NOT ALLOWED', 'DISABLED', "
       "'NONE', 'NO', 'NO', 'NO', 'NO', 13, 'Linux x86 64-bit', 1, 1, "
       "dd_current_scn(), "
       "'NO', 'NO', 'NO', name "
       "FROM dd_database"},
      // The plan in force: the resource plan of the open window.
      {"V$RSRC_PLAN", ViewAccess::Catalog, "ID NUMBER, NAME VARCHAR2(32), IS_TOP_PLAN VARCHAR2(5)",
       "SELECT p.rowid, p.plan, 'TRUE' FROM dd_rsrc_plan p JOIN dd_sched_window w ON w.resource_plan = p.plan "
       "WHERE w.active = 'TRUE'"},
      {"V$INSTANCE", ViewAccess::Catalog,
       "INSTANCE_NUMBER NUMBER, INSTANCE_NAME VARCHAR2(16), HOST_NAME VARCHAR2(64), VERSION VARCHAR2(17), "
       "STARTUP_TIME DATE, STATUS VARCHAR2(12), PARALLEL VARCHAR2(3), THREAD# NUMBER, ARCHIVER VARCHAR2(7), "
       "LOG_SWITCH_WAIT VARCHAR2(15), LOGINS VARCHAR2(10), SHUTDOWN_PENDING VARCHAR2(3), "
       "DATABASE_STATUS VARCHAR2(17), INSTANCE_ROLE VARCHAR2(18), ACTIVE_STATE VARCHAR2(9), BLOCKED VARCHAR2(3)",
       "SELECT 1, lower(name), host_name, version, startup_time, 'OPEN', 'NO', 1, CASE (SELECT VALUE$ FROM "
       "\"SYS.PROPS$\" WHERE NAME = 'LOG_MODE') WHEN 'NOARCHIVELOG' THEN 'STOPPED' ELSE 'STARTED' END, NULL, 'ALLOWED', "
       "'NO', 'ACTIVE', 'PRIMARY_INSTANCE', 'NORMAL', 'NO' FROM dd_database"},
      {"V$PARAMETER", ViewAccess::Catalog,
       "NUM NUMBER, NAME VARCHAR2(80), TYPE NUMBER, VALUE VARCHAR2(512), DISPLAY_VALUE VARCHAR2(512), "
       "ISDEFAULT VARCHAR2(9), ISSES_MODIFIABLE VARCHAR2(5), ISSYS_MODIFIABLE VARCHAR2(9), "
       "ISINSTANCE_MODIFIABLE VARCHAR2(5), ISMODIFIED VARCHAR2(10), ISADJUSTED VARCHAR2(5), "
       "ISDEPRECATED VARCHAR2(5), DESCRIPTION VARCHAR2(255), UPDATE_COMMENT VARCHAR2(255), HASH NUMBER",
       "SELECT num, name, type, value, value, isdefault, 'FALSE', 'FALSE', 'FALSE', 'FALSE', 'FALSE', 'FALSE', "
       "description, NULL, num * 7919 FROM dd_parameter ORDER BY num"},
      {"V$SESSION", ViewAccess::Catalog,
       "SADDR RAW(8), SID NUMBER, SERIAL# NUMBER, AUDSID NUMBER, PADDR RAW(8), USER# NUMBER, USERNAME VARCHAR2(30), "
       "COMMAND NUMBER, OWNERID NUMBER, TADDR VARCHAR2(16), LOCKWAIT VARCHAR2(16), STATUS VARCHAR2(8), "
       "SERVER VARCHAR2(9), SCHEMA# NUMBER, SCHEMANAME VARCHAR2(30), OSUSER VARCHAR2(30), PROCESS VARCHAR2(12), "
       "MACHINE VARCHAR2(64), TERMINAL VARCHAR2(16), PROGRAM VARCHAR2(48), TYPE VARCHAR2(10), SQL_ADDRESS RAW(8), "
       "SQL_HASH_VALUE NUMBER, PREV_SQL_ADDR RAW(8), PREV_HASH_VALUE NUMBER, MODULE VARCHAR2(48), "
       "MODULE_HASH NUMBER, ACTION VARCHAR2(32), ACTION_HASH NUMBER, CLIENT_INFO VARCHAR2(64), "
       "FIXED_TABLE_SEQUENCE NUMBER, ROW_WAIT_OBJ# NUMBER, ROW_WAIT_FILE# NUMBER, ROW_WAIT_BLOCK# NUMBER, "
       "ROW_WAIT_ROW# NUMBER, LOGON_TIME DATE, LAST_CALL_ET NUMBER, PDML_ENABLED VARCHAR2(3), "
       "FAILOVER_TYPE VARCHAR2(13), FAILOVER_METHOD VARCHAR2(10), FAILED_OVER VARCHAR2(3), "
       "RESOURCE_CONSUMER_GROUP VARCHAR2(32), PDML_STATUS VARCHAR2(8), PDDL_STATUS VARCHAR2(8), "
       "PQ_STATUS VARCHAR2(8), CURRENT_QUEUE_DURATION NUMBER, CLIENT_IDENTIFIER VARCHAR2(64), SQL_TRACE VARCHAR2(8)",
       "SELECT printf('%016X', 1000000 + SID), SID, \"SERIAL#\", AUDSID, printf('%016X', 2000000 + SID), "
       "coalesce(\"USER#\", 0), USERNAME, coalesce(COMMAND, 0), 2147483644, NULL, "
       "CASE WHEN BLOCKER_SID IS NOT NULL THEN printf('%016X', 3000000 + SID) END, STATUS, 'DEDICATED', "
       "coalesce(\"USER#\", 0), coalesce(SCHEMANAME, 'SYS'), OSUSER, PROCESS, MACHINE, TERMINAL, PROGRAM, "
       "coalesce(TYPE, 'USER'), printf('%016X', SQL_HASH_VALUE), SQL_HASH_VALUE, printf('%016X', PREV_HASH_VALUE), "
       "PREV_HASH_VALUE, MODULE, 0, ACTION, 0, CLIENT_INFO, SID, coalesce(\"WAIT_OBJ#\", -1), 0, 0, 0, LOGON_TIME, "
       "CAST(strftime('%s', 'now', 'localtime') - strftime('%s', coalesce(LAST_CALL, LOGON_TIME)) AS INTEGER), "
       "'NO', 'NONE', 'NONE', 'NO', "
       // the session's group is its user's initial group
       "CASE WHEN USERNAME IS NOT NULL THEN coalesce((SELECT consumer_group FROM dd_rsrc_initial i "
       "WHERE i.username = ses.USERNAME), 'DEFAULT_CONSUMER_GROUP') END, "
       "'DISABLED', 'ENABLED', 'ENABLED', 0, CLIENT_IDENTIFIER, SQL_TRACE "
       "FROM \"SYS.SESSION$\" ses UNION ALL "
       // the instance's background processes
       "SELECT printf('%016X', 1000000 + b.column1), b.column1, 1, 0, printf('%016X', 2000000 + b.column1), 0, NULL, "
       "0, 2147483644, NULL, NULL, 'ACTIVE', 'DEDICATED', 0, 'SYS', 'oracle', printf('%d', 4000 + b.column1), "
       "d.host_name, 'UNKNOWN', 'oracle@' || d.host_name || ' (' || b.column2 || ')', 'BACKGROUND', '00', 0, '00', "
       "0, NULL, 0, NULL, 0, NULL, 0, -1, 0, 0, 0, d.startup_time, "
       "CAST(strftime('%s', 'now', 'localtime') - strftime('%s', d.startup_time) AS INTEGER), 'NO', 'NONE', "
       "'NONE', 'NO', NULL, 'DISABLED', 'DISABLED', 'DISABLED', 0, NULL, 'DISABLED' "
       "FROM (VALUES (1, 'PMON'), (2, 'PSP0'), (3, 'MMAN'), (4, 'DBW0'), (5, 'LGWR'), (6, 'CKPT'), (7, 'SMON'), "
       "(8, 'RECO'), (9, 'MMON'), (10, 'MMNL')) b, dd_database d"},
      {"V$SQLTEXT", ViewAccess::Catalog,
       "ADDRESS RAW(8), HASH_VALUE NUMBER, COMMAND_TYPE NUMBER, PIECE NUMBER, SQL_TEXT VARCHAR2(64)",
       // the SQL area's whole text in pieces of 64 characters; a plain join,
       // so a condition on HASH_VALUE finds the statement without a scan
       "WITH RECURSIVE p(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM p WHERE n < 1015) "
       "SELECT printf('%016X', a.HASH_VALUE), a.HASH_VALUE, coalesce(a.COMMAND_TYPE, 3), p.n, "
       "substr(a.SQL_TEXT, p.n * 64 + 1, 64) FROM \"SYS.SQLAREA$\" a, p WHERE length(a.SQL_TEXT) > p.n * 64"},
      {"V$LOCK", ViewAccess::Catalog,
       "ADDR RAW(8), KADDR RAW(8), SID NUMBER, TYPE VARCHAR2(2), ID1 NUMBER, ID2 NUMBER, LMODE NUMBER, "
       "REQUEST NUMBER, CTIME NUMBER, BLOCK NUMBER",
       "SELECT printf('%016X', rowid), printf('%016X', rowid + 1), SID, CASE WHEN RID IS NULL THEN 'TM' ELSE 'TX' END, "
       "\"OBJ#\", 0, LMODE, 0, CAST(strftime('%s', 'now', 'localtime') - strftime('%s', coalesce(CTIME, "
       "datetime('now', 'localtime'))) AS INTEGER), "
       "EXISTS (SELECT 1 FROM \"SYS.SESSION$\" w WHERE w.BLOCKER_SID = l.SID AND w.\"WAIT_OBJ#\" = l.\"OBJ#\") "
       "FROM \"SYS.LOCK$\" l"},
      {"V$LOCKED_OBJECT", ViewAccess::Catalog,
       "XIDUSN NUMBER, XIDSLOT NUMBER, XIDSQN NUMBER, OBJECT_ID NUMBER, SESSION_ID NUMBER, "
       "ORACLE_USERNAME VARCHAR2(30), OS_USER_NAME VARCHAR2(30), PROCESS VARCHAR2(12), LOCKED_MODE NUMBER",
       "SELECT 1, l.SID, 1, l.\"OBJ#\", l.SID, s.USERNAME, s.OSUSER, s.PROCESS, "
       "max(CASE WHEN l.RID IS NULL THEN l.LMODE ELSE 3 END) FROM \"SYS.LOCK$\" l "
       "LEFT JOIN \"SYS.SESSION$\" s ON s.SID = l.SID GROUP BY l.SID, l.\"OBJ#\""},
      {"V$TABLESPACE", ViewAccess::Catalog,
       "TS# NUMBER, NAME VARCHAR2(30), INCLUDED_IN_DATABASE_BACKUP VARCHAR2(3), BIGFILE VARCHAR2(3), "
       "FLASHBACK_ON VARCHAR2(3), ENCRYPT_IN_BACKUP VARCHAR2(3)",
       "SELECT ts_no, tablespace_name, 'YES', bigfile, flashback_on, NULL FROM dd_tablespace ORDER BY ts_no"},
      {"NLS_DATABASE_PARAMETERS", ViewAccess::Public, "PARAMETER VARCHAR2(30), VALUE VARCHAR2(40)",
       "SELECT parameter, value FROM dd_nls ORDER BY seq"},
      {"NLS_INSTANCE_PARAMETERS", ViewAccess::Public, "PARAMETER VARCHAR2(30), VALUE VARCHAR2(40)",
       "SELECT parameter, CASE WHEN parameter LIKE 'NLS_%CHARACTERSET' OR parameter = 'NLS_RDBMS_VERSION' "
       "THEN NULL ELSE value END FROM dd_nls WHERE parameter NOT IN ('NLS_CHARACTERSET', "
       "'NLS_NCHAR_CHARACTERSET', 'NLS_RDBMS_VERSION') ORDER BY seq"},
      {"NLS_SESSION_PARAMETERS", ViewAccess::Public, "PARAMETER VARCHAR2(30), VALUE VARCHAR2(40)",
       "SELECT parameter, CASE parameter WHEN 'NLS_DATE_FORMAT' THEN dd_nls_date_format() ELSE value END "
       "FROM dd_nls WHERE parameter NOT IN ('NLS_CHARACTERSET', 'NLS_NCHAR_CHARACTERSET', 'NLS_RDBMS_VERSION') "
       "ORDER BY seq"},

      {"VIEW$", ViewAccess::Catalog, "OBJ# NUMBER, AUDIT$ VARCHAR2(38), COLS NUMBER, TEXTLENGTH NUMBER, TEXT LONG",
       "SELECT v.obj_id, '--------------------------------------', "
       "(SELECT count(*) FROM dd_col c WHERE c.owner = v.owner AND c.table_name = v.view_name), length(v.text), "
       "v.text FROM dd_view v"},
      {"SNAP$", ViewAccess::Catalog,
       "SOWNER VARCHAR2(30), VNAME VARCHAR2(30), TNAME VARCHAR2(30), MVIEW VARCHAR2(30), MOWNER VARCHAR2(30), "
       "MASTER VARCHAR2(30), MLINK VARCHAR2(128), SNAPTIME DATE, QUERY_LEN NUMBER, QUERY_TXT LONG",
       "SELECT m.owner, m.mview_name, m.mview_name, m.mview_name, d.referenced_owner, d.referenced_name, "
       "d.referenced_link_name, m.last_refresh_date, length(m.query), m.query FROM dd_mview m "
       "LEFT JOIN dd_dependency d ON d.rowid = (SELECT min(x.rowid) FROM dd_dependency x WHERE x.owner = m.owner "
       "AND x.name = m.mview_name AND x.type = 'MATERIALIZED VIEW')"},
  };
  // The list is built on the first call and lives until the program ends, so callers may keep the
  // reference. A missing LOG_MODE property counts as archiving in both places that read it:
  // V$DATABASE falls back to ARCHIVELOG and V$INSTANCE takes the ELSE branch, STARTED; keep the
  // two in step. NLS_SESSION_PARAMETERS takes the date format from dd_nls_date_format() and the
  // other values from dd_nls. SNAP$ joins just the dependency with the lowest rowid, so a
  // materialized view over three tables still gives one row, and one without dependencies stays,
  // with NULL master columns.
  return views;
}

}  // namespace tarvik::server::dictionary

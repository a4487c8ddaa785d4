#include "server/dictionary/view_families.h"

// The log views: the online groups and their members, the archived
// sequences (all from SYS.LOGSEQ$), and what a LogMiner session registered
// and mines (the changes of those logs within the range START_LOGMNR set,
// in that session only).

namespace tarvik::server::dictionary {

namespace {

// The latest sequence of each of the three groups.
#define LOG_GROUPS                                                                                         \
  "(SELECT g.column1 AS grp, s.* FROM (VALUES (1), (2), (3)) g LEFT JOIN \"SYS.LOGSEQ$\" s "                \
  "ON s.\"SEQUENCE#\" = (SELECT max(q.\"SEQUENCE#\") FROM \"SYS.LOGSEQ$\" q WHERE q.\"GROUP#\" = g.column1))"

#define LOGMNR_CONTENTS_COLUMNS                                                                              \
  "SCN NUMBER, CSCN NUMBER, TIMESTAMP DATE, COMMIT_TIMESTAMP DATE, THREAD# NUMBER, LOG_ID NUMBER, "            \
  "XIDUSN NUMBER, XIDSLT NUMBER, XIDSQN NUMBER, PXIDUSN NUMBER, PXIDSLT NUMBER, PXIDSQN NUMBER, "              \
  "RBASQN NUMBER, RBABLK NUMBER, RBABYTE NUMBER, UBAFIL NUMBER, UBABLK NUMBER, UBAREC NUMBER, UBASQN NUMBER, " \
  "ABS_FILE# NUMBER, REL_FILE# NUMBER, DATA_BLK# NUMBER, DATA_OBJ# NUMBER, DATA_OBJD# NUMBER, "               \
  "SEG_OWNER VARCHAR2(32), SEG_NAME VARCHAR2(256), TABLE_NAME VARCHAR2(32), SEG_TYPE NUMBER, "                \
  "SEG_TYPE_NAME VARCHAR2(32), TABLE_SPACE VARCHAR2(32), ROW_ID VARCHAR2(18), SESSION# NUMBER, "              \
  "SERIAL# NUMBER, USERNAME VARCHAR2(30), SESSION_INFO VARCHAR2(4000), TX_NAME VARCHAR2(256), "               \
  "ROLLBACK NUMBER, OPERATION VARCHAR2(32), OPERATION_CODE NUMBER, SQL_REDO VARCHAR2(4000), "                 \
  "SQL_UNDO VARCHAR2(4000), RS_ID VARCHAR2(32), SEQUENCE# NUMBER, SSN NUMBER, CSF NUMBER, INFO VARCHAR2(32), " \
  "STATUS NUMBER, REDO_VALUE NUMBER, UNDO_VALUE NUMBER, SQL_COLUMN_TYPE VARCHAR2(32), "                      \
  "SQL_COLUMN_NAME VARCHAR2(32), REDO_LENGTH NUMBER, REDO_OFFSET NUMBER, UNDO_LENGTH NUMBER, "                \
  "UNDO_OFFSET NUMBER, DATA_OBJV# NUMBER, SAFE_RESUME_SCN NUMBER, XID RAW(8), PXID RAW(8), "                  \
  "AUDIT_SESSIONID NUMBER"

// Each change the registered logs hold gives its own row (dd_logmnr_redo:
// committed work only); the first change of a transaction gives its START
// row before it (the SCN before) and the last its COMMIT row after it (the
// transaction's commit SCN; a large INSERT written in chunks has a COMMIT
// of its own in the log instead). The range is read once (the CROSS JOINs
// keep it outermost), so the rows come by SCN from the log's key and the
// first page comes at once.
#define LOGMNR_SCN "(CASE k.column1 WHEN 0 THEN r.SCN - 1 WHEN 2 THEN r.CSCN ELSE r.SCN END)"
// A statement without its row's ROWID (NO_ROWID_IN_STMT): the condition
// ends with it, after the values or alone.
#define LOGMNR_SQL(x)                                                                                         \
  "CASE WHEN b.nr = 1 THEN replace(replace(" x ", ' and ROWID = ''' || coalesce(r.ROW_ID, '') || '''', ''), "             \
  "' where ROWID = ''' || coalesce(r.ROW_ID, '') || '''', '') ELSE " x " END"
#define LOGMNR_CONTENTS_SELECT                                                                                   \
  "SELECT " LOGMNR_SCN ", r.CSCN, r.TIME, r.CTIME, 1, "                                                      \
  "dd_logmnr_log(r.SCN), r.XUSN, r.XSLT, r.XSQN, 0, 0, 0, dd_logmnr_log(r.SCN), 0, 0, 0, 0, 0, 0, 0, 0, 0, "    \
  "CASE WHEN k.column1 = 1 THEN r.\"OBJ#\" END, CASE WHEN k.column1 = 1 THEN r.\"OBJ#\" END, "                 \
  "CASE WHEN k.column1 = 1 THEN r.SEG_OWNER END, CASE WHEN k.column1 = 1 THEN r.SEG_NAME END, "                 \
  "CASE WHEN k.column1 = 1 THEN r.SEG_NAME END, CASE WHEN k.column1 = 1 AND r.\"OBJ#\" IS NOT NULL THEN 2 "     \
  "ELSE 0 END, CASE WHEN k.column1 = 1 AND r.\"OBJ#\" IS NOT NULL THEN 'TABLE' ELSE 'UNKNOWN' END, NULL, "     \
  "CASE WHEN k.column1 = 1 THEN r.ROW_ID END, r.SID, r.\"SERIAL#\", r.USERNAME, NULL, NULL, 0, "               \
  "CASE k.column1 WHEN 0 THEN 'START' WHEN 2 THEN 'COMMIT' ELSE CASE r.OPCODE WHEN 1 THEN 'INSERT' "            \
  "WHEN 2 THEN 'DELETE' WHEN 3 THEN 'UPDATE' WHEN 5 THEN 'DDL' WHEN 7 THEN 'COMMIT' ELSE 'UNSUPPORTED' END END, " \
  "CASE k.column1 WHEN 0 THEN 6 WHEN 2 THEN 7 ELSE r.OPCODE END, "                                              \
  "CASE k.column1 WHEN 0 THEN 'set transaction read write' || b.d WHEN 2 THEN 'commit' || b.d "                 \
  "ELSE CASE WHEN r.OPCODE = 5 THEN r.SQL_REDO ELSE " LOGMNR_SQL("r.SQL_REDO") " || b.d END END, "                              \
  "CASE WHEN k.column1 = 1 THEN " LOGMNR_SQL("r.SQL_UNDO") " || b.d END, "                                                      \
  "printf(' 0x%06x.%08x.0010 ', dd_logmnr_log(r.SCN), r.SCN), dd_logmnr_log(r.SCN), 0, 0, NULL, 0, NULL, "    \
  "NULL, NULL, NULL, 0, 0, 0, 0, 0, " LOGMNR_SCN ", printf('%04X%04X%08X', r.XUSN, r.XSLT, r.XSQN), "          \
  "printf('%04X%04X%08X', 0, 0, 0), r.SID "                                                                   \
  "FROM (SELECT dd_logmnr_bound(1) AS lo, dd_logmnr_bound(2) AS hi, dd_logmnr_bound(3) AS tlo, "              \
  "dd_logmnr_bound(4) AS thi, dd_logmnr_bound(5) AS d, dd_logmnr_bound(6) AS nr) b CROSS JOIN dd_logmnr_redo r "\
  "CROSS JOIN (VALUES (0), (1), (2)) k "                                                                      \
  "WHERE r.SCN >= b.lo - 1 AND r.SCN <= b.hi + 1 AND r.TIME >= b.tlo AND r.TIME <= b.thi "                    \
  "AND (k.column1 = 1 OR (k.column1 = 0 AND r.SCN = r.XSQN + 1) OR (k.column1 = 2 AND r.LAST = 1)) "   \
  "AND " LOGMNR_SCN " BETWEEN b.lo AND b.hi AND dd_logmnr_log(" LOGMNR_SCN ") IS NOT NULL"

}  // namespace

const std::vector<Single>& logViews() {
  static const std::vector<Single> views = {
      // A group is ACTIVE while it holds changes of a transaction that
      // has not ended (a large INSERT's, logged before its COMMIT).
      {"V$LOG", ViewAccess::Catalog,
       "GROUP# NUMBER, THREAD# NUMBER, SEQUENCE# NUMBER, BYTES NUMBER, MEMBERS NUMBER, ARCHIVED VARCHAR2(3), "
       "STATUS VARCHAR2(16), FIRST_CHANGE# NUMBER, FIRST_TIME DATE",
       "SELECT grp, 1, coalesce(\"SEQUENCE#\", 0), dd_log_bytes(), 2, CASE WHEN \"SEQUENCE#\" IS NULL THEN 'YES' "
       "WHEN \"NEXT_CHANGE#\" IS NULL OR ARCHIVED <> 1 THEN 'NO' ELSE 'YES' END, CASE WHEN \"SEQUENCE#\" IS NULL "
       "THEN 'UNUSED' WHEN \"NEXT_CHANGE#\" IS NULL THEN 'CURRENT' WHEN EXISTS (SELECT 1 FROM \"SYS.REDOTX$\" p "
       "WHERE p.CSCN IS NULL AND p.XSQN < \"NEXT_CHANGE#\") THEN 'ACTIVE' ELSE 'INACTIVE' END, "
       "coalesce(\"FIRST_CHANGE#\", 0), FIRST_TIME FROM " LOG_GROUPS " ORDER BY grp"},
      {"V$LOGFILE", ViewAccess::Catalog,
       "GROUP# NUMBER, STATUS VARCHAR2(7), TYPE VARCHAR2(7), MEMBER VARCHAR2(513), IS_RECOVERY_DEST_FILE VARCHAR2(3)",
       "SELECT g.column1, NULL, 'ONLINE', dd_log_folder() || 'redo0' || g.column1 || m.column1 || '.log', 'NO' "
       "FROM (VALUES (1), (2), (3)) g CROSS JOIN (VALUES ('a'), ('b')) m ORDER BY g.column1, m.column1"},
      {"V$ARCHIVED_LOG", ViewAccess::Catalog,
       "RECID NUMBER, STAMP NUMBER, NAME VARCHAR2(513), DEST_ID NUMBER, THREAD# NUMBER, SEQUENCE# NUMBER, "
       "RESETLOGS_CHANGE# NUMBER, RESETLOGS_TIME DATE, RESETLOGS_ID NUMBER, FIRST_CHANGE# NUMBER, "
       "FIRST_TIME DATE, NEXT_CHANGE# NUMBER, NEXT_TIME DATE, BLOCKS NUMBER, BLOCK_SIZE NUMBER, "
       "CREATOR VARCHAR2(7), REGISTRAR VARCHAR2(7), STANDBY_DEST VARCHAR2(3), ARCHIVED VARCHAR2(3), "
       "APPLIED VARCHAR2(3), DELETED VARCHAR2(3), STATUS VARCHAR2(1), COMPLETION_TIME DATE, "
       "DICTIONARY_BEGIN VARCHAR2(3), DICTIONARY_END VARCHAR2(3), END_OF_REDO VARCHAR2(3), "
       "BACKUP_COUNT NUMBER, ARCHIVAL_THREAD# NUMBER, ACTIVATION# NUMBER, IS_RECOVERY_DEST_FILE VARCHAR2(3), "
       "COMPRESSED VARCHAR2(3), FAL VARCHAR2(3), END_OF_REDO_TYPE VARCHAR2(10)",
       "SELECT \"SEQUENCE#\", 600000000 + \"SEQUENCE#\", dd_log_folder() || 'arch_1_' || \"SEQUENCE#\" || '.arc', "
       "1, 1, \"SEQUENCE#\", 1, (SELECT created FROM dd_database), 1, \"FIRST_CHANGE#\", FIRST_TIME, "
       "\"NEXT_CHANGE#\", NEXT_TIME, 1 + BYTES / 512, 512, 'ARCH', 'ARCH', 'NO', "
       "'YES', 'NO', 'NO', 'A', NEXT_TIME, 'NO', 'NO', 'NO', 0, 1, 1, 'NO', 'NO', 'NO', NULL "
       "FROM \"SYS.LOGSEQ$\" WHERE ARCHIVED = 1 ORDER BY \"SEQUENCE#\""},
      {"V$LOGMNR_LOGS", ViewAccess::Catalog,
       "LOG_ID NUMBER, FILENAME VARCHAR2(512), LOW_TIME DATE, HIGH_TIME DATE, DB_ID NUMBER, DB_NAME VARCHAR2(8), "
       "RESET_SCN NUMBER, RESET_SCN_TIME DATE, COMPATIBLE VARCHAR2(17), THREAD_ID NUMBER, THREAD_SQN NUMBER, "
       "LOW_SCN NUMBER, NEXT_SCN NUMBER, DICTIONARY_BEGIN VARCHAR2(3), DICTIONARY_END VARCHAR2(3), "
       "TYPE VARCHAR2(7), BLOCKSIZE NUMBER, FILESIZE NUMBER, INFO VARCHAR2(32), STATUS NUMBER",
       "SELECT json_extract(j.value, '$.id'), json_extract(j.value, '$.name'), json_extract(j.value, '$.lowTime'), "
       "json_extract(j.value, '$.highTime'), (SELECT dbid FROM dd_database), (SELECT name FROM dd_database), 1, "
       "(SELECT created FROM dd_database), '10.2.0.0.0', 1, json_extract(j.value, '$.id'), "
       "json_extract(j.value, '$.low'), json_extract(j.value, '$.next'), 'NO', 'NO', 'ARCHIVED', 512, "
       "dd_log_bytes(), NULL, 0 FROM json_each(dd_logmnr_logs()) j"},
      {"V$LOGMNR_CONTENTS", ViewAccess::Catalog, LOGMNR_CONTENTS_COLUMNS, LOGMNR_CONTENTS_SELECT},
  };
  return views;
}

}  // namespace tarvik::server::dictionary

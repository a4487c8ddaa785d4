#include <sqlite3.h>

#include <cctype>

#include "server/api.h"
#include "server/dictionary/dictionary.h"
#include "server/engine/sqlite_util.h"
#include "server/packages/packages.h"

// Creates the dictionary on a database whose core catalog exists, and seeds
// what Oracle's CREATE DATABASE and catalog scripts leave behind.

namespace tarvik::server::dictionary {

void createViews(sqlite3* db);

namespace {

// The core catalog under the names and value forms the views use.
const char* const kAdapters[] = {
    "CREATE VIEW IF NOT EXISTS dd_user AS SELECT \"USER#\" AS user_id, NAME AS name, CTIME AS created, "
    "PASSWORD AS password, coalesce(ACCOUNT_STATUS, 'OPEN') AS account_status, LOCK_DATE AS lock_date, "
    // an expired password keeps the date it expired on; any other expires
    // its lifetime after it was set, by the profile in force now
    "CASE WHEN instr(coalesce(ACCOUNT_STATUS, 'OPEN'), 'EXPIRED') > 0 OR PTIME IS NULL THEN EXPIRY_DATE ELSE "
    "(SELECT CASE WHEN life NOT IN ('UNLIMITED', 'DEFAULT', 'NULL') THEN strftime('%Y-%m-%d %H:%M:%S', "
    "julianday(PTIME) + CAST(life AS REAL)) END FROM (SELECT CASE p.lim WHEN 'DEFAULT' THEN (SELECT d.lim FROM "
    "dd_profile d WHERE d.profile = 'DEFAULT' AND d.resource_name = p.resource_name) ELSE p.lim END AS life "
    "FROM dd_profile p WHERE p.profile = coalesce(\"SYS.USER$\".PROFILE, 'DEFAULT') AND p.resource_name = 'PASSWORD_LIFE_TIME')) "
    "END AS expiry_date, coalesce(DEFAULT_TABLESPACE, 'SYSTEM') AS default_tablespace, "
    "coalesce(TEMPORARY_TABLESPACE, 'TEMP') AS temporary_tablespace, coalesce(PROFILE, 'DEFAULT') AS profile, "
    "EXTERNAL_NAME AS external_name FROM \"SYS.USER$\" WHERE \"TYPE#\" = 1",

    "CREATE VIEW IF NOT EXISTS dd_obj AS SELECT o.\"OBJ#\" AS obj_id, u.NAME AS owner, o.NAME AS name, "
    "o.SUBNAME AS subname, o.TYPE AS type, o.STATUS AS status, o.CTIME AS created, o.MTIME AS last_ddl, "
    "o.STIME AS stamp, coalesce(o.TEMPORARY, 'N') AS temporary, "
    "coalesce(o.GENERATED, 'N') AS generated, CASE WHEN o.TYPE IN ('TABLE', 'INDEX', 'CLUSTER', "
    "'TABLE PARTITION', 'INDEX PARTITION', 'TABLE SUBPARTITION', 'LOB') THEN o.\"OBJ#\" END AS data_obj_id "
    "FROM \"SYS.OBJ$\" o JOIN \"SYS.USER$\" u ON u.\"USER#\" = o.\"OWNER#\"",

    "CREATE VIEW IF NOT EXISTS dd_col AS SELECT u.NAME AS owner, o.NAME AS table_name, c.NAME AS column_name, "
    "c.\"COL#\" AS column_id, c.TYPE AS data_type, c.LENGTH AS data_length, c.\"PRECISION#\" AS data_precision, "
    "c.SCALE AS data_scale, coalesce(c.NULLABLE, 'Y') AS nullable, c.\"DEFAULT$\" AS data_default, "
    "c.CHAR_LENGTH AS char_length, c.CHAR_USED AS char_used, c.TYPE_OWNER AS data_type_owner "
    "FROM \"SYS.COL$\" c JOIN \"SYS.OBJ$\" o ON o.\"OBJ#\" = c.\"OBJ#\" JOIN \"SYS.USER$\" u ON u.\"USER#\" = o.\"OWNER#\" "
    "WHERE o.SUBNAME IS NULL",

    "CREATE VIEW IF NOT EXISTS dd_seq AS SELECT u.NAME AS owner, o.NAME AS sequence_name, "
    "s.MINVALUE AS min_value, s.MAXVALUE AS max_value, s.\"INCREMENT$\" AS increment_by, "
    "CASE WHEN s.\"CYCLE#\" <> 0 THEN 'Y' ELSE 'N' END AS cycle_flag, "
    "CASE WHEN s.\"ORDER$\" <> 0 THEN 'Y' ELSE 'N' END AS order_flag, s.CACHE AS cache_size, "
    "s.HIGHWATER AS last_number FROM \"SYS.SEQ$\" s JOIN \"SYS.OBJ$\" o ON o.\"OBJ#\" = s.\"OBJ#\" "
    "JOIN \"SYS.USER$\" u ON u.\"USER#\" = o.\"OWNER#\"",

    "CREATE VIEW IF NOT EXISTS dd_syn AS SELECT u.NAME AS owner, o.NAME AS synonym_name, s.OWNER AS table_owner, "
    "s.NAME AS table_name, s.NODE AS db_link FROM \"SYS.SYN$\" s JOIN \"SYS.OBJ$\" o ON o.\"OBJ#\" = s.\"OBJ#\" "
    "JOIN \"SYS.USER$\" u ON u.\"USER#\" = o.\"OWNER#\"",
};

const char* const kSystemPrivileges[] = {
    "ALTER SYSTEM", "AUDIT SYSTEM", "CREATE SESSION", "ALTER SESSION", "RESTRICTED SESSION",
    "CREATE TABLESPACE", "ALTER TABLESPACE", "MANAGE TABLESPACE", "DROP TABLESPACE", "UNLIMITED TABLESPACE",
    "CREATE USER", "BECOME USER", "ALTER USER", "DROP USER", "CREATE ROLLBACK SEGMENT", "ALTER ROLLBACK SEGMENT",
    "DROP ROLLBACK SEGMENT", "CREATE TABLE", "CREATE ANY TABLE", "ALTER ANY TABLE", "BACKUP ANY TABLE",
    "DROP ANY TABLE", "LOCK ANY TABLE", "COMMENT ANY TABLE", "SELECT ANY TABLE", "INSERT ANY TABLE",
    "UPDATE ANY TABLE", "DELETE ANY TABLE", "CREATE CLUSTER", "CREATE ANY CLUSTER", "ALTER ANY CLUSTER",
    "DROP ANY CLUSTER", "CREATE ANY INDEX", "ALTER ANY INDEX", "DROP ANY INDEX", "CREATE SYNONYM",
    "CREATE ANY SYNONYM", "DROP ANY SYNONYM", "SYSDBA", "SYSOPER", "CREATE PUBLIC SYNONYM",
    "DROP PUBLIC SYNONYM", "CREATE VIEW", "CREATE ANY VIEW", "DROP ANY VIEW", "CREATE SEQUENCE",
    "CREATE ANY SEQUENCE", "ALTER ANY SEQUENCE", "DROP ANY SEQUENCE", "SELECT ANY SEQUENCE",
    "CREATE DATABASE LINK", "CREATE PUBLIC DATABASE LINK", "DROP PUBLIC DATABASE LINK", "CREATE ROLE",
    "DROP ANY ROLE", "GRANT ANY ROLE", "ALTER ANY ROLE", "AUDIT ANY", "ALTER DATABASE", "FORCE TRANSACTION",
    "FORCE ANY TRANSACTION", "CREATE PROCEDURE", "CREATE ANY PROCEDURE", "ALTER ANY PROCEDURE",
    "DROP ANY PROCEDURE", "EXECUTE ANY PROCEDURE", "CREATE TRIGGER", "CREATE ANY TRIGGER", "ALTER ANY TRIGGER",
    "DROP ANY TRIGGER", "CREATE PROFILE", "ALTER PROFILE", "DROP PROFILE", "ALTER RESOURCE COST",
    "ANALYZE ANY", "GRANT ANY PRIVILEGE", "CREATE MATERIALIZED VIEW", "CREATE ANY MATERIALIZED VIEW",
    "ALTER ANY MATERIALIZED VIEW", "DROP ANY MATERIALIZED VIEW", "CREATE ANY DIRECTORY", "DROP ANY DIRECTORY",
    "CREATE TYPE", "CREATE ANY TYPE", "ALTER ANY TYPE", "DROP ANY TYPE", "EXECUTE ANY TYPE", "UNDER ANY TYPE",
    "CREATE LIBRARY", "CREATE ANY LIBRARY", "ALTER ANY LIBRARY", "DROP ANY LIBRARY", "EXECUTE ANY LIBRARY",
    "CREATE OPERATOR", "CREATE ANY OPERATOR", "ALTER ANY OPERATOR", "DROP ANY OPERATOR", "EXECUTE ANY OPERATOR",
    "CREATE INDEXTYPE", "CREATE ANY INDEXTYPE", "ALTER ANY INDEXTYPE", "DROP ANY INDEXTYPE",
    "EXECUTE ANY INDEXTYPE", "UNDER ANY VIEW", "QUERY REWRITE", "GLOBAL QUERY REWRITE", "UNDER ANY TABLE",
    "CREATE ANY DIMENSION", "ALTER ANY DIMENSION", "DROP ANY DIMENSION", "CREATE DIMENSION", "CREATE ANY CONTEXT",
    "DROP ANY CONTEXT", "CREATE ANY OUTLINE", "ALTER ANY OUTLINE", "DROP ANY OUTLINE",
    "ADMINISTER RESOURCE MANAGER", "ADMINISTER DATABASE TRIGGER", "MERGE ANY VIEW", "ON COMMIT REFRESH",
    "RESUMABLE", "SELECT ANY DICTIONARY", "DEBUG CONNECT SESSION", "DEBUG ANY PROCEDURE", "FLASHBACK ANY TABLE",
    "GRANT ANY OBJECT PRIVILEGE", "CREATE EVALUATION CONTEXT", "CREATE ANY EVALUATION CONTEXT",
    "ALTER ANY EVALUATION CONTEXT", "DROP ANY EVALUATION CONTEXT", "EXECUTE ANY EVALUATION CONTEXT",
    "CREATE RULE SET", "CREATE ANY RULE SET", "ALTER ANY RULE SET", "DROP ANY RULE SET", "EXECUTE ANY RULE SET",
    "EXPORT FULL DATABASE", "IMPORT FULL DATABASE", "CREATE RULE", "CREATE ANY RULE", "ALTER ANY RULE",
    "DROP ANY RULE", "EXECUTE ANY RULE", "ANALYZE ANY DICTIONARY", "ADVISOR", "CREATE JOB", "CREATE ANY JOB",
    "EXECUTE ANY PROGRAM", "EXECUTE ANY CLASS", "MANAGE SCHEDULER", "SELECT ANY TRANSACTION", "DROP ANY SQL PROFILE",
    "ALTER ANY SQL PROFILE", "ADMINISTER SQL TUNING SET", "ADMINISTER ANY SQL TUNING SET", "CREATE ANY SQL PROFILE",
    "EXEMPT ACCESS POLICY", "ENQUEUE ANY QUEUE", "DEQUEUE ANY QUEUE", "MANAGE ANY QUEUE", "CREATE EXTERNAL JOB",
    "CHANGE NOTIFICATION", "MANAGE FILE GROUP", "MANAGE ANY FILE GROUP", "READ ANY FILE GROUP",
};

const char* const kResourcePrivileges[] = {"CREATE CLUSTER", "CREATE INDEXTYPE", "CREATE OPERATOR",
                                           "CREATE PROCEDURE", "CREATE SEQUENCE", "CREATE TABLE",
                                           "CREATE TRIGGER", "CREATE TYPE"};

const char* const kProfileDefault[][3] = {
    {"COMPOSITE_LIMIT", "KERNEL", "UNLIMITED"},       {"SESSIONS_PER_USER", "KERNEL", "UNLIMITED"},
    {"CPU_PER_SESSION", "KERNEL", "UNLIMITED"},       {"CPU_PER_CALL", "KERNEL", "UNLIMITED"},
    {"LOGICAL_READS_PER_SESSION", "KERNEL", "UNLIMITED"}, {"LOGICAL_READS_PER_CALL", "KERNEL", "UNLIMITED"},
    {"IDLE_TIME", "KERNEL", "UNLIMITED"},             {"CONNECT_TIME", "KERNEL", "UNLIMITED"},
    {"PRIVATE_SGA", "KERNEL", "UNLIMITED"},           {"FAILED_LOGIN_ATTEMPTS", "PASSWORD", "10"},
    {"PASSWORD_LIFE_TIME", "PASSWORD", "UNLIMITED"},  {"PASSWORD_REUSE_TIME", "PASSWORD", "UNLIMITED"},
    {"PASSWORD_REUSE_MAX", "PASSWORD", "UNLIMITED"},  {"PASSWORD_VERIFY_FUNCTION", "PASSWORD", "NULL"},
    {"PASSWORD_LOCK_TIME", "PASSWORD", "UNLIMITED"},  {"PASSWORD_GRACE_TIME", "PASSWORD", "UNLIMITED"},
};

const char* const kNls[][2] = {
    {"NLS_LANGUAGE", "AMERICAN"},          {"NLS_TERRITORY", "AMERICA"},
    {"NLS_CURRENCY", "$"},                 {"NLS_ISO_CURRENCY", "AMERICA"},
    {"NLS_NUMERIC_CHARACTERS", ".,"},      {"NLS_CHARACTERSET", "AL32UTF8"},
    {"NLS_CALENDAR", "GREGORIAN"},         {"NLS_DATE_FORMAT", "DD-MON-RR"},
    {"NLS_DATE_LANGUAGE", "AMERICAN"},     {"NLS_SORT", "BINARY"},
    {"NLS_TIME_FORMAT", "HH.MI.SSXFF AM"}, {"NLS_TIMESTAMP_FORMAT", "DD-MON-RR HH.MI.SSXFF AM"},
    {"NLS_TIME_TZ_FORMAT", "HH.MI.SSXFF AM TZR"}, {"NLS_TIMESTAMP_TZ_FORMAT", "DD-MON-RR HH.MI.SSXFF AM TZR"},
    {"NLS_DUAL_CURRENCY", "$"},            {"NLS_COMP", "BINARY"},
    {"NLS_LENGTH_SEMANTICS", "BYTE"},      {"NLS_NCHAR_CONV_EXCP", "FALSE"},
    {"NLS_NCHAR_CHARACTERSET", "AL16UTF16"}, {"NLS_RDBMS_VERSION", "10.2.0.1.0"},
};

// num, name, type (1 boolean, 2 string, 3 integer, 6 big integer), value, description
struct Parameter {
  int num;
  const char* name;
  int type;
  const char* value;
  const char* description;
};
const Parameter kParameters[] = {
    {15, "processes", 3, "150", "user processes"},
    {18, "sessions", 3, "170", "user and system sessions"},
    // the database's parameter file turns the profiles' kernel limits on
    {22, "resource_limit", 1, "TRUE", "master switch for resource limit"},
    {125, "db_block_size", 3, "8192", "Size of database block in bytes"},
    {133, "sga_target", 6, "289406976", "Target size of SGA"},
    {142, "compatible", 2, "10.2.0.1.0", "Database will be completely compatible with this software version"},
    {220, "undo_management", 2, "AUTO", "instance runs in SMU mode if TRUE, else in RBU mode"},
    {221, "undo_tablespace", 2, "UNDOTBS1", "use/switch undo tablespace"},
    {293, "remote_login_passwordfile", 2, "EXCLUSIVE", "password file usage parameter"},
    {413, "db_domain", 2, NULL, "directory part of global database name stored with CREATE DATABASE"},
    {416, "global_names", 1, "FALSE", "enforce that database links have same name as remote database"},
    {417, "instance_name", 2, "@instance", "instance name supported by the instance"},
    {418, "service_names", 2, "@service", "service names supported by the instance"},
    {477, "job_queue_processes", 3, "10", "number of job queue slave processes"},
    {540, "db_name", 2, "@name", "database name specified in CREATE DATABASE"},
    {614, "open_cursors", 3, "300", "max # cursors per session"},
    {761, "optimizer_mode", 2, "ALL_ROWS", "optimizer mode"},
    {850, "pga_aggregate_target", 6, "96468992", "Target size for the aggregate PGA memory consumed by the instance"},
    {867, "nls_language", 2, "AMERICAN", "NLS language name"},
    {868, "nls_territory", 2, "AMERICA", "NLS territory name"},
    {876, "nls_date_format", 2, NULL, "NLS Oracle date format"},
};

void seedRow(sqlite3* db, const std::string& sql, std::initializer_list<std::string> values) {
  Stmt st(db, sql);
  int i = 1;
  for (const auto& v : values) st.bind(i++, v);
  st.run();
}

void seed(sqlite3* db, const std::string& dbName) {
  {
    Stmt st(db, "SELECT count(*) FROM dd_banner");
    st.step();
    if (st.getInt(0) > 0) return;  // seeded already
  }
  std::string now = nowText();
  const char* banners[] = {"Oracle Database 10g Enterprise Edition Release 10.2.0.1.0 - Production",
                           "PL/SQL Release 10.2.0.1.0 - Production", "CORE\t10.2.0.1.0\tProduction",
                           "TNS for Linux: Version 10.2.0.1.0 - Production",
                           "NLSRTL Version 10.2.0.1.0 - Production"};
  for (int i = 0; i < 5; ++i)
    seedRow(db, "INSERT INTO dd_banner (seq, banner) VALUES (?1, ?2)", {std::to_string(i + 1), banners[i]});
  uint64_t dbid = 1000000000ull;
  for (char c : dbName) dbid = (dbid * 131 + static_cast<unsigned char>(c)) % 4000000000ull;
  seedRow(db, "INSERT INTO dd_database VALUES (?1, ?2, ?3, 'localhost', '10.2.0.1.0', ?3)",
          {std::to_string(dbid), dbName, now});
  int seq = 1;
  for (const auto& n : kNls)
    seedRow(db, "INSERT INTO dd_nls VALUES (?1, ?2, ?3)", {std::to_string(seq++), n[0], n[1]});
  for (const auto& p : kParameters) {
    std::string value = p.value ? p.value : "";
    if (value == "@name") value = dbName;
    if (value == "@instance")
      for (auto& c : value = dbName) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (value == "@service") value = dbName;
    Stmt st(db, "INSERT INTO dd_parameter (num, name, type, value, isdefault, description) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    st.bind(1, p.num).bind(2, p.name).bind(3, p.type);
    if (p.value) st.bind(4, value); else st.bindNull(4);
    st.bind(5, p.value ? "FALSE" : "TRUE").bind(6, p.description);
    st.run();
  }
  int priv = -3;
  for (const char* name : kSystemPrivileges)
    seedRow(db, "INSERT INTO dd_system_privilege VALUES (?1, ?2)", {std::to_string(priv--), name});

  execSql(db,
          "INSERT INTO dd_tablespace (ts_no, tablespace_name, initial_extent, min_extents, max_extents, min_extlen, "
          "contents, logging, extent_management, allocation_type, segment_space_management, retention) VALUES "
          "(0, 'SYSTEM', 65536, 1, 2147483645, 65536, 'PERMANENT', 'LOGGING', 'LOCAL', 'SYSTEM', 'MANUAL', 'NOT APPLY'),"
          "(1, 'UNDOTBS1', 65536, 1, 2147483645, 65536, 'UNDO', 'LOGGING', 'LOCAL', 'SYSTEM', 'MANUAL', 'NOGUARANTEE'),"
          "(2, 'SYSAUX', 65536, 1, 2147483645, 65536, 'PERMANENT', 'LOGGING', 'LOCAL', 'SYSTEM', 'AUTO', 'NOT APPLY'),"
          "(3, 'TEMP', 1048576, 1, NULL, 1048576, 'TEMPORARY', 'NOLOGGING', 'LOCAL', 'UNIFORM', 'MANUAL', 'NOT APPLY'),"
          "(4, 'USERS', 65536, 1, 2147483645, 65536, 'PERMANENT', 'LOGGING', 'LOCAL', 'SYSTEM', 'AUTO', 'NOT APPLY')");
  execSql(db,
          "INSERT INTO dd_data_file (file_id, file_name, tablespace_name, bytes, autoextensible, maxbytes, "
          "increment_by, temporary, online_status) VALUES "
          "(1, 'system01.dbf', 'SYSTEM', 503316480, 'YES', 34359721984, 1280, 0, 'SYSTEM'),"
          "(2, 'undotbs01.dbf', 'UNDOTBS1', 26214400, 'YES', 34359721984, 640, 0, 'ONLINE'),"
          "(3, 'sysaux01.dbf', 'SYSAUX', 251658240, 'YES', 34359721984, 1280, 0, 'ONLINE'),"
          "(4, 'users01.dbf', 'USERS', 5242880, 'YES', 34359721984, 160, 0, 'ONLINE'),"
          "(5, 'temp01.dbf', 'TEMP', 20971520, 'YES', 34359721984, 80, 1, 'ONLINE')");
  execSql(db, "INSERT INTO dd_os_file (file_name, bytes) SELECT file_name, bytes FROM dd_data_file");

  for (const auto& r : kProfileDefault)
    seedRow(db, "INSERT INTO dd_profile VALUES ('DEFAULT', ?1, ?2, ?3)", {r[0], r[1], r[2]});

  for (const char* role : {"CONNECT", "RESOURCE", "DBA", "SELECT_CATALOG_ROLE", "EXECUTE_CATALOG_ROLE",
                           "EXP_FULL_DATABASE", "IMP_FULL_DATABASE"})
    seedRow(db, "INSERT INTO dd_role (role) VALUES (?1)", {role});
  seedRow(db, "INSERT INTO dd_sys_priv VALUES ('CONNECT', 'CREATE SESSION', 'NO')", {});
  for (const char* p : kResourcePrivileges)
    seedRow(db, "INSERT INTO dd_sys_priv VALUES ('RESOURCE', ?1, 'NO')", {p});
  for (const char* p : kSystemPrivileges) {
    std::string s = p;
    if (s == "SYSDBA" || s == "SYSOPER") continue;
    seedRow(db, "INSERT INTO dd_sys_priv VALUES ('DBA', ?1, 'YES')", {s});
  }
  seedRow(db, "INSERT INTO dd_sys_priv VALUES ('SELECT_CATALOG_ROLE', 'SELECT ANY DICTIONARY', 'NO')", {});
  for (const char* g : {"SELECT_CATALOG_ROLE", "EXECUTE_CATALOG_ROLE", "EXP_FULL_DATABASE", "IMP_FULL_DATABASE"})
    seedRow(db, "INSERT INTO dd_role_priv VALUES ('DBA', ?1, 'YES', 'YES')", {g});
  for (const char* u : {"SYS", "SYSTEM"}) {
    seedRow(db, "INSERT INTO dd_role_priv VALUES (?1, 'DBA', 'YES', 'YES')", {u});
    seedRow(db, "INSERT INTO dd_sys_priv VALUES (?1, 'UNLIMITED TABLESPACE', 'YES')", {u});
  }
}

}  // namespace

void createDictionary(sqlite3* db, const std::string& dbName) {
  for (const char* sql : baseTableStatements()) execSql(db, sql);
  for (const char* sql : kAdapters) execSql(db, sql);
  registerFunctions(db);
  createViews(db);
  seed(db, dbName);
  packages::createPackageObjects(db);
  packages::createResourceManagerObjects(db);
  createPlanTable(db);
}

}  // namespace tarvik::server::dictionary

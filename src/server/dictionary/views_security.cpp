#include "server/dictionary/view_families.h"

// Users, roles, privileges, profiles, storage and the recycle bin.

namespace tarvik::server::dictionary {

namespace {

#define TS_COLUMNS_HEAD                                                                               \
  "TABLESPACE_NAME VARCHAR2(30), BLOCK_SIZE NUMBER, INITIAL_EXTENT NUMBER, NEXT_EXTENT NUMBER, "     \
  "MIN_EXTENTS NUMBER, MAX_EXTENTS NUMBER, PCT_INCREASE NUMBER, MIN_EXTLEN NUMBER, STATUS VARCHAR2(9), " \
  "CONTENTS VARCHAR2(9), LOGGING VARCHAR2(9), FORCE_LOGGING VARCHAR2(3), EXTENT_MANAGEMENT VARCHAR2(10), " \
  "ALLOCATION_TYPE VARCHAR2(9), "
#define TS_SELECT_HEAD                                                                                     \
  "SELECT tablespace_name, block_size, initial_extent, next_extent, min_extents, max_extents, pct_increase, " \
  "min_extlen, status, contents, logging, force_logging, extent_management, allocation_type, "

// Space: segments, their extents and the free extents (ddl/space.h).
#define SEGMENT_COLUMNS                                                                                    \
  "SEGMENT_NAME VARCHAR2(81), PARTITION_NAME VARCHAR2(30), SEGMENT_TYPE VARCHAR2(18), "                   \
  "TABLESPACE_NAME VARCHAR2(30), HEADER_FILE NUMBER, HEADER_BLOCK NUMBER, BYTES NUMBER, BLOCKS NUMBER, "  \
  "EXTENTS NUMBER, INITIAL_EXTENT NUMBER, NEXT_EXTENT NUMBER, MIN_EXTENTS NUMBER, MAX_EXTENTS NUMBER, "   \
  "PCT_INCREASE NUMBER, FREELISTS NUMBER, FREELIST_GROUPS NUMBER, RELATIVE_FNO NUMBER, BUFFER_POOL VARCHAR2(7)"
#define SEGMENT_SELECT                                                                                     \
  "segment_name, partition_name, segment_type, tablespace_name, header_file, header_block, bytes, blocks, " \
  "extents, initial_extent, next_extent, min_extents, max_extents, pct_increase, 1, 1, header_file, 'DEFAULT'"
#define EXTENT_COLUMNS                                                                                    \
  "SEGMENT_NAME VARCHAR2(81), PARTITION_NAME VARCHAR2(30), SEGMENT_TYPE VARCHAR2(18), "                  \
  "TABLESPACE_NAME VARCHAR2(30), EXTENT_ID NUMBER, FILE_ID NUMBER, BLOCK_ID NUMBER, BYTES NUMBER, "      \
  "BLOCKS NUMBER, RELATIVE_FNO NUMBER"
#define EXTENT_SELECT                                                                                     \
  "s.segment_name, s.partition_name, s.segment_type, s.tablespace_name, e.extent_id, e.file_id, "       \
  "e.block_id, e.blocks * 8192, e.blocks, e.file_id FROM dd_extent e JOIN dd_segment s ON s.seg_id = e.seg_id"
#define FREE_SPACE_COLUMNS \
  "TABLESPACE_NAME VARCHAR2(30), FILE_ID NUMBER, BLOCK_ID NUMBER, BYTES NUMBER, BLOCKS NUMBER, RELATIVE_FNO NUMBER"
#define FREE_SPACE_SELECT                                                                                 \
  "SELECT d.tablespace_name, f.file_id, f.block_id, f.blocks * 8192, f.blocks, f.file_id "             \
  "FROM dd_free_extent f JOIN dd_data_file d ON d.file_id = f.file_id"
// A user's quota holds the bytes of the user's segments in the tablespace.
#define QUOTA_USED                                                                                        \
  "(SELECT coalesce(sum(s.bytes), 0) FROM dd_segment s WHERE s.tablespace_name = q.tablespace_name "    \
  "AND s.owner = q.username)"

#define RECYCLEBIN_COLUMNS                                                                            \
  "OBJECT_NAME VARCHAR2(30), ORIGINAL_NAME VARCHAR2(32), OPERATION VARCHAR2(9), TYPE VARCHAR2(25), "  \
  "TS_NAME VARCHAR2(30), CREATETIME VARCHAR2(19), DROPTIME VARCHAR2(19), DROPSCN NUMBER, "            \
  "PARTITION_NAME VARCHAR2(32), CAN_UNDROP VARCHAR2(3), CAN_PURGE VARCHAR2(3), RELATED NUMBER, "      \
  "BASE_OBJECT NUMBER, PURGE_OBJECT NUMBER, SPACE NUMBER"
#define RECYCLEBIN_SELECT                                                                                 \
  "object_name, original_name, operation, type, ts_name, createtime, droptime, dropscn, partition_name, " \
  "can_undrop, can_purge, related, base_object, purge_object, space FROM dd_recyclebin"

}  // namespace

const std::vector<Single>& securityViews() {
  static const std::vector<Single> views = {
      {"ALL_USERS", ViewAccess::Public, "USERNAME VARCHAR2(30), USER_ID NUMBER, CREATED DATE",
       "SELECT name, user_id, created FROM dd_user"},
      {"DBA_USERS", ViewAccess::Catalog,
       "USERNAME VARCHAR2(30), USER_ID NUMBER, PASSWORD VARCHAR2(30), ACCOUNT_STATUS VARCHAR2(32), "
       "LOCK_DATE DATE, EXPIRY_DATE DATE, DEFAULT_TABLESPACE VARCHAR2(30), TEMPORARY_TABLESPACE VARCHAR2(30), "
       "CREATED DATE, PROFILE VARCHAR2(30), INITIAL_RSRC_CONSUMER_GROUP VARCHAR2(30), EXTERNAL_NAME VARCHAR2(4000)",
       "SELECT name, user_id, password, account_status, lock_date, expiry_date, default_tablespace, "
       "temporary_tablespace, created, profile, "
       "coalesce((SELECT consumer_group FROM dd_rsrc_initial i WHERE i.username = dd_user.name), 'DEFAULT_CONSUMER_GROUP'), external_name FROM dd_user"},
      {"USER_USERS", ViewAccess::Public,
       "USERNAME VARCHAR2(30), USER_ID NUMBER, ACCOUNT_STATUS VARCHAR2(32), LOCK_DATE DATE, EXPIRY_DATE DATE, "
       "DEFAULT_TABLESPACE VARCHAR2(30), TEMPORARY_TABLESPACE VARCHAR2(30), CREATED DATE, "
       "INITIAL_RSRC_CONSUMER_GROUP VARCHAR2(30), EXTERNAL_NAME VARCHAR2(4000)",
       "SELECT name, user_id, account_status, lock_date, expiry_date, default_tablespace, temporary_tablespace, "
       "created, coalesce((SELECT consumer_group FROM dd_rsrc_initial i WHERE i.username = dd_user.name), 'DEFAULT_CONSUMER_GROUP'), "
       "external_name FROM dd_user WHERE name = dd_user()"},

      {"DBA_ROLES", ViewAccess::Catalog, "ROLE VARCHAR2(30), PASSWORD_REQUIRED VARCHAR2(8)",
       "SELECT role, password_required FROM dd_role"},
      {"DBA_PROFILES", ViewAccess::Catalog,
       "PROFILE VARCHAR2(30), RESOURCE_NAME VARCHAR2(32), RESOURCE_TYPE VARCHAR2(8), LIMIT VARCHAR2(40)",
       "SELECT profile, resource_name, resource_type, lim FROM dd_profile"},
      {"DBA_SYS_PRIVS", ViewAccess::Catalog, "GRANTEE VARCHAR2(30), PRIVILEGE VARCHAR2(40), ADMIN_OPTION VARCHAR2(3)",
       "SELECT grantee, privilege, admin_option FROM dd_sys_priv"},
      {"USER_SYS_PRIVS", ViewAccess::Public,
       "USERNAME VARCHAR2(30), PRIVILEGE VARCHAR2(40), ADMIN_OPTION VARCHAR2(3)",
       "SELECT grantee, privilege, admin_option FROM dd_sys_priv WHERE grantee IN (dd_user(), 'PUBLIC')"},
      {"DBA_ROLE_PRIVS", ViewAccess::Catalog,
       "GRANTEE VARCHAR2(30), GRANTED_ROLE VARCHAR2(30), ADMIN_OPTION VARCHAR2(3), DEFAULT_ROLE VARCHAR2(3)",
       "SELECT grantee, granted_role, admin_option, default_role FROM dd_role_priv"},
      {"USER_ROLE_PRIVS", ViewAccess::Public,
       "USERNAME VARCHAR2(30), GRANTED_ROLE VARCHAR2(30), ADMIN_OPTION VARCHAR2(3), DEFAULT_ROLE VARCHAR2(3), "
       "OS_GRANTED VARCHAR2(3)",
       "SELECT grantee, granted_role, admin_option, default_role, 'NO' FROM dd_role_priv "
       "WHERE grantee IN (dd_user(), 'PUBLIC')"},
      {"ROLE_SYS_PRIVS", ViewAccess::Public, "ROLE VARCHAR2(30), PRIVILEGE VARCHAR2(40), ADMIN_OPTION VARCHAR2(3)",
       "SELECT grantee, privilege, admin_option FROM dd_sys_priv WHERE grantee IN (SELECT role FROM dd_role "
       "WHERE dd_is_enabled_grantee(role))"},
      {"ROLE_ROLE_PRIVS", ViewAccess::Public, "ROLE VARCHAR2(30), GRANTED_ROLE VARCHAR2(30), ADMIN_OPTION VARCHAR2(3)",
       "SELECT grantee, granted_role, admin_option FROM dd_role_priv WHERE grantee IN (SELECT role FROM dd_role "
       "WHERE dd_is_enabled_grantee(role))"},
      {"ROLE_TAB_PRIVS", ViewAccess::Public,
       "ROLE VARCHAR2(30), OWNER VARCHAR2(30), TABLE_NAME VARCHAR2(30), COLUMN_NAME VARCHAR2(30), "
       "PRIVILEGE VARCHAR2(40), GRANTABLE VARCHAR2(3)",
       "SELECT grantee, owner, table_name, column_name, privilege, grantable FROM dd_tab_priv WHERE grantee IN "
       "(SELECT role FROM dd_role WHERE dd_is_enabled_grantee(role))"},
      {"SESSION_ROLES", ViewAccess::Public, "ROLE VARCHAR2(30)",
       "SELECT role FROM dd_role WHERE dd_is_enabled_grantee(role) AND role <> 'PUBLIC'"},
      {"SESSION_PRIVS", ViewAccess::Public, "PRIVILEGE VARCHAR2(40)",
       "SELECT name FROM dd_system_privilege WHERE dd_has_priv(name)"},
      {"SYSTEM_PRIVILEGE_MAP", ViewAccess::Public, "PRIVILEGE NUMBER, NAME VARCHAR2(40), PROPERTY NUMBER",
       "SELECT privilege, name, 0 FROM dd_system_privilege"},
      {"ALL_TAB_PRIVS", ViewAccess::Public,
       "GRANTOR VARCHAR2(30), GRANTEE VARCHAR2(30), TABLE_SCHEMA VARCHAR2(30), TABLE_NAME VARCHAR2(30), "
       "PRIVILEGE VARCHAR2(40), GRANTABLE VARCHAR2(3), HIERARCHY VARCHAR2(3)",
       "SELECT grantor, grantee, owner, table_name, privilege, grantable, hierarchy FROM dd_tab_priv "
       "WHERE grantor = dd_user() OR grantee = dd_user() OR owner = dd_user() OR dd_is_enabled_grantee(grantee)"},

      {"DBA_TABLESPACES", ViewAccess::Catalog,
       TS_COLUMNS_HEAD "PLUGGED_IN VARCHAR2(3), SEGMENT_SPACE_MANAGEMENT VARCHAR2(6), "
       "DEF_TAB_COMPRESSION VARCHAR2(8), RETENTION VARCHAR2(11), BIGFILE VARCHAR2(3)",
       TS_SELECT_HEAD "plugged_in, segment_space_management, def_tab_compression, retention, bigfile "
       "FROM dd_tablespace ORDER BY ts_no"},
      {"USER_TABLESPACES", ViewAccess::Public,
       TS_COLUMNS_HEAD "SEGMENT_SPACE_MANAGEMENT VARCHAR2(6), DEF_TAB_COMPRESSION VARCHAR2(8), "
       "RETENTION VARCHAR2(11), BIGFILE VARCHAR2(3)",
       TS_SELECT_HEAD "segment_space_management, def_tab_compression, retention, bigfile FROM dd_tablespace t "
       "WHERE dd_has_priv('UNLIMITED TABLESPACE') OR EXISTS (SELECT 1 FROM dd_quota q "
       "WHERE q.username = dd_user() AND q.tablespace_name = t.tablespace_name) ORDER BY ts_no"},
      {"DBA_DATA_FILES", ViewAccess::Catalog,
       "FILE_NAME VARCHAR2(513), FILE_ID NUMBER, TABLESPACE_NAME VARCHAR2(30), BYTES NUMBER, BLOCKS NUMBER, "
       "STATUS VARCHAR2(9), RELATIVE_FNO NUMBER, AUTOEXTENSIBLE VARCHAR2(3), MAXBYTES NUMBER, MAXBLOCKS NUMBER, "
       "INCREMENT_BY NUMBER, USER_BYTES NUMBER, USER_BLOCKS NUMBER, ONLINE_STATUS VARCHAR2(7)",
       "SELECT file_name, file_id, tablespace_name, bytes, bytes / 8192, status, file_id, autoextensible, "
       "maxbytes, maxbytes / 8192, increment_by, bytes - 65536, bytes / 8192 - 8, online_status "
       "FROM dd_data_file WHERE temporary = 0"},
      {"DBA_TEMP_FILES", ViewAccess::Catalog,
       "FILE_NAME VARCHAR2(513), FILE_ID NUMBER, TABLESPACE_NAME VARCHAR2(30), BYTES NUMBER, BLOCKS NUMBER, "
       "STATUS CHAR(9), RELATIVE_FNO NUMBER, AUTOEXTENSIBLE VARCHAR2(3), MAXBYTES NUMBER, MAXBLOCKS NUMBER, "
       "INCREMENT_BY NUMBER, USER_BYTES NUMBER, USER_BLOCKS NUMBER",
       "SELECT file_name, file_id, tablespace_name, bytes, bytes / 8192, 'AVAILABLE', file_id, autoextensible, "
       "maxbytes, maxbytes / 8192, increment_by, bytes - 1048576, bytes / 8192 - 128 FROM dd_data_file "
       "WHERE temporary = 1"},
      // the database's own properties; a default tablespace missing from
      // SYS.PROPS$ is the one a database starts with
      {"DATABASE_PROPERTIES", ViewAccess::Public,
       "PROPERTY_NAME VARCHAR2(30), PROPERTY_VALUE VARCHAR2(4000), DESCRIPTION VARCHAR2(4000)",
       "SELECT column1, coalesce((SELECT VALUE$ FROM \"SYS.PROPS$\" WHERE NAME = column1), "
       "CASE column1 WHEN 'GLOBAL_DB_NAME' THEN (SELECT name FROM dd_database) ELSE column2 END), column3 FROM "
       "(VALUES ('DICT.BASE', '2', 'dictionary base tables version #'), "
       "('DEFAULT_TEMP_TABLESPACE', 'TEMP', 'Name of default temporary tablespace'), "
       "('DEFAULT_PERMANENT_TABLESPACE', 'SYSTEM', 'Name of default permanent tablespace'), "
       "('DEFAULT_TBS_TYPE', 'SMALLFILE', 'Default tablespace type'), "
       "('GLOBAL_DB_NAME', NULL, 'Global database name'))"},
      {"DBA_TABLESPACE_GROUPS", ViewAccess::Catalog, "GROUP_NAME VARCHAR2(30), TABLESPACE_NAME VARCHAR2(30)",
       "SELECT group_name, tablespace_name FROM dd_tablespace WHERE group_name IS NOT NULL"},
      {"DBA_SEGMENTS", ViewAccess::Catalog,
       "OWNER VARCHAR2(30), " SEGMENT_COLUMNS,
       "SELECT owner, " SEGMENT_SELECT " FROM dd_segment"},
      {"USER_SEGMENTS", ViewAccess::Public, SEGMENT_COLUMNS,
       "SELECT " SEGMENT_SELECT " FROM dd_segment WHERE owner = dd_user()"},
      {"DBA_EXTENTS", ViewAccess::Catalog, "OWNER VARCHAR2(30), " EXTENT_COLUMNS,
       "SELECT s.owner, " EXTENT_SELECT},
      {"USER_EXTENTS", ViewAccess::Public, EXTENT_COLUMNS, "SELECT " EXTENT_SELECT " WHERE s.owner = dd_user()"},
      {"DBA_FREE_SPACE", ViewAccess::Catalog, FREE_SPACE_COLUMNS, FREE_SPACE_SELECT},
      {"USER_FREE_SPACE", ViewAccess::Public, FREE_SPACE_COLUMNS, FREE_SPACE_SELECT},
      {"DBA_TS_QUOTAS", ViewAccess::Catalog,
       "TABLESPACE_NAME VARCHAR2(30), USERNAME VARCHAR2(30), BYTES NUMBER, MAX_BYTES NUMBER, BLOCKS NUMBER, "
       "MAX_BLOCKS NUMBER, DROPPED VARCHAR2(3)",
       "SELECT tablespace_name, username, " QUOTA_USED ", max_bytes, " QUOTA_USED " / 8192, "
       "CASE WHEN max_bytes < 0 THEN -1 ELSE max_bytes / 8192 END, 'NO' FROM dd_quota q"},
      {"USER_TS_QUOTAS", ViewAccess::Public,
       "TABLESPACE_NAME VARCHAR2(30), BYTES NUMBER, MAX_BYTES NUMBER, BLOCKS NUMBER, MAX_BLOCKS NUMBER, "
       "DROPPED VARCHAR2(3)",
       "SELECT tablespace_name, " QUOTA_USED ", max_bytes, " QUOTA_USED " / 8192, "
       "CASE WHEN max_bytes < 0 THEN -1 ELSE max_bytes / 8192 END, 'NO' FROM dd_quota q WHERE username = dd_user()"},

      {"DBA_RECYCLEBIN", ViewAccess::Catalog, "OWNER VARCHAR2(30), " RECYCLEBIN_COLUMNS,
       "SELECT owner, " RECYCLEBIN_SELECT},
      {"USER_RECYCLEBIN", ViewAccess::Public, RECYCLEBIN_COLUMNS,
       "SELECT " RECYCLEBIN_SELECT " WHERE owner = dd_user()"},
      {"RECYCLEBIN", ViewAccess::Public, RECYCLEBIN_COLUMNS, "SELECT " RECYCLEBIN_SELECT " WHERE owner = dd_user()"},

      {"DBA_RSRC_CONSUMER_GROUPS", ViewAccess::Catalog,
       "CONSUMER_GROUP VARCHAR2(30), CPU_METHOD VARCHAR2(30), COMMENTS VARCHAR2(2000), STATUS VARCHAR2(30), "
       "MANDATORY VARCHAR2(3)",
       "SELECT consumer_group, cpu_method, comments, status, mandatory FROM dd_rsrc_group"},
      {"DBA_RSRC_PLANS", ViewAccess::Catalog,
       "PLAN VARCHAR2(30), NUM_PLAN_DIRECTIVES NUMBER, CPU_METHOD VARCHAR2(30), ACTIVE_SESS_POOL_MTH VARCHAR2(30), "
       "PARALLEL_DEGREE_LIMIT_MTH VARCHAR2(30), QUEUEING_MTH VARCHAR2(30), COMMENTS VARCHAR2(2000), "
       "STATUS VARCHAR2(30), MANDATORY VARCHAR2(3)",
       "SELECT plan, (SELECT count(*) FROM dd_rsrc_directive d WHERE d.plan = p.plan), cpu_method, "
       "active_sess_pool_mth, parallel_degree_limit_mth, queueing_mth, comments, status, mandatory "
       "FROM dd_rsrc_plan p"},
      {"DBA_RSRC_PLAN_DIRECTIVES", ViewAccess::Catalog,
       "PLAN VARCHAR2(30), GROUP_OR_SUBPLAN VARCHAR2(30), TYPE VARCHAR2(14), CPU_P1 NUMBER, CPU_P2 NUMBER, "
       "CPU_P3 NUMBER, CPU_P4 NUMBER, CPU_P5 NUMBER, CPU_P6 NUMBER, CPU_P7 NUMBER, CPU_P8 NUMBER, "
       "ACTIVE_SESS_POOL_P1 NUMBER, QUEUEING_P1 NUMBER, PARALLEL_DEGREE_LIMIT_P1 NUMBER, SWITCH_GROUP VARCHAR2(30), "
       "SWITCH_TIME NUMBER, SWITCH_ESTIMATE VARCHAR2(5), MAX_EST_EXEC_TIME NUMBER, UNDO_POOL NUMBER, "
       "MAX_IDLE_TIME NUMBER, MAX_IDLE_BLOCKER_TIME NUMBER, SWITCH_TIME_IN_CALL NUMBER, COMMENTS VARCHAR2(2000), "
       "STATUS VARCHAR2(30), MANDATORY VARCHAR2(3)",
       "SELECT plan, group_or_subplan, type, cpu_p1, cpu_p2, cpu_p3, cpu_p4, cpu_p5, cpu_p6, cpu_p7, cpu_p8, "
       "active_sess_pool_p1, queueing_p1, parallel_degree_limit_p1, switch_group, switch_time, switch_estimate, "
       "max_est_exec_time, undo_pool, max_idle_time, max_idle_blocker_time, switch_time_in_call, comments, status, "
       "mandatory FROM dd_rsrc_directive"},
      {"DBA_RSRC_CONSUMER_GROUP_PRIVS", ViewAccess::Catalog,
       "GRANTEE VARCHAR2(30), GRANTED_GROUP VARCHAR2(30), GRANT_OPTION VARCHAR2(3), INITIAL_GROUP VARCHAR2(3)",
       "SELECT p.grantee, p.table_name, p.grantable, CASE WHEN EXISTS (SELECT 1 FROM dd_rsrc_initial i "
       "WHERE i.username = p.grantee AND i.consumer_group = p.table_name) THEN 'YES' ELSE 'NO' END "
       "FROM dd_tab_priv p JOIN dd_rsrc_group g ON g.consumer_group = p.table_name "
       "WHERE p.owner = 'SYS' AND p.privilege = 'EXECUTE'"},
      {"DBA_CONTEXT", ViewAccess::Catalog,
       "NAMESPACE VARCHAR2(30), SCHEMA VARCHAR2(30), PACKAGE VARCHAR2(30), TYPE VARCHAR2(22)",
       "SELECT namespace, schema, package, type FROM dd_context"},
      {"ALL_DIRECTORIES", ViewAccess::Public,
       "OWNER VARCHAR2(30), DIRECTORY_NAME VARCHAR2(30), DIRECTORY_PATH VARCHAR2(4000)",
       "SELECT 'SYS', directory_name, directory_path FROM dd_directory "
       "WHERE dd_can_see('SYS', directory_name, 'DIRECTORY')"},
      {"DBA_DIRECTORIES", ViewAccess::Catalog,
       "OWNER VARCHAR2(30), DIRECTORY_NAME VARCHAR2(30), DIRECTORY_PATH VARCHAR2(4000)",
       "SELECT 'SYS', directory_name, directory_path FROM dd_directory"},
  };
  return views;
}

}  // namespace tarvik::server::dictionary

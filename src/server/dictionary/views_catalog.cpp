#include "server/dictionary/view_families.h"

// ALL_/DBA_/USER_ families over objects, users, tables, columns, indexes,
// constraints and the other schema objects.

namespace tarvik::server::dictionary {

// The columns TAB_COLUMNS and TAB_COLS begin with alike.
#define TAB_COLUMN_LEAD                                                                                        \
  "OWNER VARCHAR2(30), TABLE_NAME VARCHAR2(30), COLUMN_NAME VARCHAR2(30), DATA_TYPE VARCHAR2(106), "          \
  "DATA_TYPE_MOD VARCHAR2(3), DATA_TYPE_OWNER VARCHAR2(30), DATA_LENGTH NUMBER, DATA_PRECISION NUMBER, "       \
  "DATA_SCALE NUMBER, NULLABLE VARCHAR2(1), COLUMN_ID NUMBER, DEFAULT_LENGTH NUMBER, DATA_DEFAULT LONG, "      \
  "NUM_DISTINCT NUMBER, LOW_VALUE RAW(32), HIGH_VALUE RAW(32), DENSITY NUMBER, NUM_NULLS NUMBER, "             \
  "NUM_BUCKETS NUMBER, LAST_ANALYZED DATE, SAMPLE_SIZE NUMBER, CHARACTER_SET_NAME VARCHAR2(44), "              \
  "CHAR_COL_DECL_LENGTH NUMBER, GLOBAL_STATS VARCHAR2(3), USER_STATS VARCHAR2(3), AVG_COL_LEN NUMBER, "        \
  "CHAR_LENGTH NUMBER, CHAR_USED VARCHAR2(1), V80_FMT_IMAGE VARCHAR2(3), DATA_UPGRADED VARCHAR2(3), "

// A table's statistic, one lookup of dd_stats' key. Read so, not through a
// join, the TABLES views stay plain selects of dd_table: a query that joins
// them on a table's name (the browser's table folder, an outer join) reads
// one row of dd_table by its key, instead of SQLite making every table's row
// with its statistics and an index over them first.
#define TABLE_STAT(column)                                                                                  \
  "(SELECT st." column " FROM dd_stats st WHERE st.owner = t.owner AND st.object_name = t.table_name AND " \
  "st.object_type = 'TABLE' AND st.partition_name = '' AND st.subpartition_name = '')"

const std::vector<Family>& schemaFamilies() {
  static const std::vector<Family> families = {
      {"OBJECTS",
       "OWNER VARCHAR2(30), OBJECT_NAME VARCHAR2(128), SUBOBJECT_NAME VARCHAR2(30), OBJECT_ID NUMBER, "
       "DATA_OBJECT_ID NUMBER, OBJECT_TYPE VARCHAR2(19), CREATED DATE, LAST_DDL_TIME DATE, TIMESTAMP VARCHAR2(19), "
       "STATUS VARCHAR2(7), TEMPORARY VARCHAR2(1), GENERATED VARCHAR2(1), SECONDARY VARCHAR2(1)",
       "SELECT o.owner, o.name, o.subname, o.obj_id, o.data_obj_id, o.type, o.created, o.last_ddl, o.stamp, "
       "o.status, o.temporary, o.generated, 'N' FROM dd_obj o",
       "OWNER", "dd_can_see(OWNER, OBJECT_NAME, OBJECT_TYPE)", false},

      {"TABLES",
       "OWNER VARCHAR2(30), TABLE_NAME VARCHAR2(30), TABLESPACE_NAME VARCHAR2(30), CLUSTER_NAME VARCHAR2(30), "
       "IOT_NAME VARCHAR2(30), STATUS VARCHAR2(8), PCT_FREE NUMBER, PCT_USED NUMBER, INI_TRANS NUMBER, "
       "MAX_TRANS NUMBER, INITIAL_EXTENT NUMBER, NEXT_EXTENT NUMBER, MIN_EXTENTS NUMBER, MAX_EXTENTS NUMBER, "
       "PCT_INCREASE NUMBER, FREELISTS NUMBER, FREELIST_GROUPS NUMBER, LOGGING VARCHAR2(3), BACKED_UP VARCHAR2(1), "
       "NUM_ROWS NUMBER, BLOCKS NUMBER, EMPTY_BLOCKS NUMBER, AVG_SPACE NUMBER, CHAIN_CNT NUMBER, AVG_ROW_LEN NUMBER, "
       "AVG_SPACE_FREELIST_BLOCKS NUMBER, NUM_FREELIST_BLOCKS NUMBER, DEGREE VARCHAR2(10), INSTANCES VARCHAR2(10), "
       "CACHE VARCHAR2(5), TABLE_LOCK VARCHAR2(8), SAMPLE_SIZE NUMBER, LAST_ANALYZED DATE, PARTITIONED VARCHAR2(3), "
       "IOT_TYPE VARCHAR2(12), TEMPORARY VARCHAR2(1), SECONDARY VARCHAR2(1), NESTED VARCHAR2(3), "
       "BUFFER_POOL VARCHAR2(7), ROW_MOVEMENT VARCHAR2(8), GLOBAL_STATS VARCHAR2(3), USER_STATS VARCHAR2(3), "
       "DURATION VARCHAR2(15), SKIP_CORRUPT VARCHAR2(8), MONITORING VARCHAR2(3), CLUSTER_OWNER VARCHAR2(30), "
       "DEPENDENCIES VARCHAR2(8), COMPRESSION VARCHAR2(8), DROPPED VARCHAR2(3)",
       "SELECT t.owner, t.table_name, t.tablespace_name, t.cluster_name, t.iot_name, 'VALID', t.pct_free, "
       "t.pct_used, t.ini_trans, t.max_trans, t.initial_extent, t.next_extent, t.min_extents, t.max_extents, "
       "t.pct_increase, t.freelists, t.freelist_groups, t.logging, 'N', " TABLE_STAT("num_rows") ", "
       TABLE_STAT("blocks") ", " TABLE_STAT("empty_blocks") ", " TABLE_STAT("avg_space") ", "
       TABLE_STAT("chain_cnt") ", " TABLE_STAT("avg_row_len") ", NULL, NULL, '         1', '         1', "
       "'    ' || t.cache, 'ENABLED', " TABLE_STAT("sample_size") ", " TABLE_STAT("last_analyzed") ", t.partitioned, "
       "t.iot_type, t.temporary, 'N', 'NO', t.buffer_pool, t.row_movement, coalesce(" TABLE_STAT("global_stats")
       ", 'NO'), coalesce(" TABLE_STAT("user_stats") ", 'NO'), t.duration, 'DISABLED', "
       "'YES', t.cluster_owner, t.dependencies, t.compression, t.dropped FROM dd_table t WHERE t.dropped = 'NO'",
       "OWNER", "dd_can_see(OWNER, TABLE_NAME, 'TABLE')", false},

      {"TAB_COLUMNS",
       TAB_COLUMN_LEAD
       "HISTOGRAM VARCHAR2(15)",
       "SELECT c.owner, c.table_name, c.column_name, c.data_type, NULL, c.data_type_owner, c.data_length, "
       "c.data_precision, c.data_scale, c.nullable, c.column_id, length(c.data_default), c.data_default, "
       "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
       "CASE WHEN c.data_type IN ('CHAR','VARCHAR2','CLOB','LONG') THEN 'CHAR_CS' "
       "WHEN c.data_type IN ('NCHAR','NVARCHAR2','NCLOB') THEN 'NCHAR_CS' END, "
       "CASE WHEN c.data_type IN ('CHAR','VARCHAR2','NCHAR','NVARCHAR2') THEN c.data_length END, 'NO', 'NO', "
       "NULL, coalesce(c.char_length, 0), c.char_used, 'NO', 'NO', 'NONE' FROM dd_col c "
       "UNION ALL "
       "SELECT k.owner, k.cluster_name, k.column_name, k.data_type, NULL, NULL, k.data_length, k.data_precision, "
       "k.data_scale, 'Y', k.position, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
       "CASE WHEN k.data_type IN ('CHAR','VARCHAR2') THEN 'CHAR_CS' "
       "WHEN k.data_type IN ('NCHAR','NVARCHAR2') THEN 'NCHAR_CS' END, "
       "CASE WHEN k.data_type IN ('CHAR','VARCHAR2','NCHAR','NVARCHAR2') THEN k.data_length END, 'NO', 'NO', NULL, "
       // A national character key keeps two bytes per character, as a table's column does.
       "CASE WHEN k.data_type IN ('NCHAR','NVARCHAR2') THEN k.data_length / 2 "
       "WHEN k.data_type IN ('CHAR','VARCHAR2') THEN k.data_length ELSE 0 END, "
       "CASE WHEN k.data_type IN ('NCHAR','NVARCHAR2') THEN 'C' WHEN k.data_type IN ('CHAR','VARCHAR2') THEN 'B' END, "
       "'NO', 'NO', 'NONE' FROM dd_cluster_column k",
       "OWNER", "dd_can_see(OWNER, TABLE_NAME, 'TABLE')", false},

      // TAB_COLUMNS with the hidden columns of index expressions: each is
      // numbered in its name (SYS_NC00009$ is internal column 9), has no
      // COLUMN_ID and no place in the segment, and keeps its expression as
      // its default. A view's columns have no segment either.
      {"TAB_COLS",
       TAB_COLUMN_LEAD
       "HIDDEN_COLUMN VARCHAR2(3), VIRTUAL_COLUMN VARCHAR2(3), SEGMENT_COLUMN_ID NUMBER, INTERNAL_COLUMN_ID NUMBER, "
       "HISTOGRAM VARCHAR2(15), QUALIFIED_COL_NAME VARCHAR2(4000)",
       "SELECT c.OWNER, c.TABLE_NAME, c.COLUMN_NAME, c.DATA_TYPE, c.DATA_TYPE_MOD, c.DATA_TYPE_OWNER, c.DATA_LENGTH, "
       "c.DATA_PRECISION, c.DATA_SCALE, c.NULLABLE, c.COLUMN_ID, c.DEFAULT_LENGTH, c.DATA_DEFAULT, c.NUM_DISTINCT, "
       "c.LOW_VALUE, c.HIGH_VALUE, c.DENSITY, c.NUM_NULLS, c.NUM_BUCKETS, c.LAST_ANALYZED, c.SAMPLE_SIZE, "
       "c.CHARACTER_SET_NAME, c.CHAR_COL_DECL_LENGTH, c.GLOBAL_STATS, c.USER_STATS, c.AVG_COL_LEN, c.CHAR_LENGTH, "
       "c.CHAR_USED, c.V80_FMT_IMAGE, c.DATA_UPGRADED, 'NO', 'NO', "
       "CASE WHEN EXISTS (SELECT 1 FROM dd_table t WHERE t.owner = c.OWNER AND t.table_name = c.TABLE_NAME) "
       "OR EXISTS (SELECT 1 FROM dd_cluster_column k WHERE k.owner = c.OWNER AND k.cluster_name = c.TABLE_NAME) "
       "THEN c.COLUMN_ID END, c.COLUMN_ID, c.HISTOGRAM, c.COLUMN_NAME FROM dd_v_FAMILY_TAB_COLUMNS c "
       "UNION ALL "
       "SELECT h.table_owner, h.table_name, h.column_name, "
       "dd_hidden_column(h.table_owner, h.table_name, h.column_expression, 0), NULL, NULL, "
       "dd_hidden_column(h.table_owner, h.table_name, h.column_expression, 1), "
       "dd_hidden_column(h.table_owner, h.table_name, h.column_expression, 2), "
       "dd_hidden_column(h.table_owner, h.table_name, h.column_expression, 3), 'Y', NULL, "
       "length(h.column_expression), h.column_expression, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
       "CASE WHEN dd_hidden_column(h.table_owner, h.table_name, h.column_expression, 5) = 'B' THEN 'CHAR_CS' "
       "WHEN dd_hidden_column(h.table_owner, h.table_name, h.column_expression, 5) = 'C' THEN 'NCHAR_CS' END, "
       "CASE WHEN dd_hidden_column(h.table_owner, h.table_name, h.column_expression, 5) IS NOT NULL "
       "THEN dd_hidden_column(h.table_owner, h.table_name, h.column_expression, 1) END, 'NO', 'NO', NULL, "
       "dd_hidden_column(h.table_owner, h.table_name, h.column_expression, 4), "
       "dd_hidden_column(h.table_owner, h.table_name, h.column_expression, 5), 'NO', 'NO', 'YES', 'YES', NULL, "
       "CAST(substr(h.column_name, 7, 5) AS INTEGER), 'NONE', h.column_name "
       "FROM (SELECT DISTINCT table_owner, table_name, column_name, column_expression FROM dd_ind_column "
       "WHERE column_expression IS NOT NULL) h",
       "OWNER", "dd_can_see(OWNER, TABLE_NAME, 'TABLE')", false},

      {"INDEXES",
       "OWNER VARCHAR2(30), INDEX_NAME VARCHAR2(30), INDEX_TYPE VARCHAR2(27), TABLE_OWNER VARCHAR2(30), "
       "TABLE_NAME VARCHAR2(30), TABLE_TYPE VARCHAR2(11), UNIQUENESS VARCHAR2(9), COMPRESSION VARCHAR2(8), "
       "PREFIX_LENGTH NUMBER, TABLESPACE_NAME VARCHAR2(30), INI_TRANS NUMBER, MAX_TRANS NUMBER, "
       "INITIAL_EXTENT NUMBER, NEXT_EXTENT NUMBER, MIN_EXTENTS NUMBER, MAX_EXTENTS NUMBER, PCT_INCREASE NUMBER, "
       "PCT_THRESHOLD NUMBER, INCLUDE_COLUMN NUMBER, FREELISTS NUMBER, FREELIST_GROUPS NUMBER, PCT_FREE NUMBER, "
       "LOGGING VARCHAR2(3), BLEVEL NUMBER, LEAF_BLOCKS NUMBER, DISTINCT_KEYS NUMBER, "
       "AVG_LEAF_BLOCKS_PER_KEY NUMBER, AVG_DATA_BLOCKS_PER_KEY NUMBER, CLUSTERING_FACTOR NUMBER, "
       "STATUS VARCHAR2(8), NUM_ROWS NUMBER, SAMPLE_SIZE NUMBER, LAST_ANALYZED DATE, DEGREE VARCHAR2(40), "
       "INSTANCES VARCHAR2(40), PARTITIONED VARCHAR2(3), TEMPORARY VARCHAR2(1), GENERATED VARCHAR2(1), "
       "SECONDARY VARCHAR2(1), BUFFER_POOL VARCHAR2(7), USER_STATS VARCHAR2(3), DURATION VARCHAR2(15), "
       "PCT_DIRECT_ACCESS NUMBER, ITYP_OWNER VARCHAR2(30), ITYP_NAME VARCHAR2(30), PARAMETERS VARCHAR2(1000), "
       "GLOBAL_STATS VARCHAR2(3), DOMIDX_STATUS VARCHAR2(12), DOMIDX_OPSTATUS VARCHAR2(6), "
       "FUNCIDX_STATUS VARCHAR2(8), JOIN_INDEX VARCHAR2(3), IOT_REDUNDANT_PKEY_ELIM VARCHAR2(3), DROPPED VARCHAR2(3)",
       "SELECT i.owner, i.index_name, i.index_type, i.table_owner, i.table_name, i.table_type, i.uniqueness, "
       "coalesce(i.compression, 'DISABLED'), NULL, i.tablespace_name, i.ini_trans, i.max_trans, i.initial_extent, "
       "i.next_extent, i.min_extents, i.max_extents, i.pct_increase, i.pct_threshold, i.include_column, "
       "i.freelists, i.freelist_groups, i.pct_free, i.logging, NULL, NULL, NULL, NULL, NULL, NULL, "
       "CASE WHEN i.partitioned = 'YES' THEN 'N/A' ELSE i.status END, NULL, NULL, NULL, '1', '1', i.partitioned, "
       "i.temporary, i.generated, 'N', i.buffer_pool, 'NO', NULL, NULL, NULL, NULL, NULL, 'NO', NULL, NULL, "
       "CASE WHEN i.index_type LIKE 'FUNCTION-BASED%' THEN 'ENABLED' END, 'NO', 'NO', "
       "CASE WHEN i.owner LIKE 'BIN$%' OR i.index_name LIKE 'BIN$%' THEN 'YES' ELSE 'NO' END FROM dd_index i",
       "OWNER", "dd_can_see(TABLE_OWNER, TABLE_NAME, 'TABLE')", false},

      {"IND_COLUMNS",
       "INDEX_OWNER VARCHAR2(30), INDEX_NAME VARCHAR2(30), TABLE_OWNER VARCHAR2(30), TABLE_NAME VARCHAR2(30), "
       "COLUMN_NAME VARCHAR2(4000), COLUMN_POSITION NUMBER, COLUMN_LENGTH NUMBER, CHAR_LENGTH NUMBER, "
       "DESCEND VARCHAR2(4)",
       // Lengths by lookup, not by an outer join: a join to dd_col would be
       // materialized whole on every query.
       // A hidden column of an expression has the lengths TAB_COLS gives it.
       "SELECT x.index_owner, x.index_name, x.table_owner, x.table_name, x.column_name, x.column_position, "
       "coalesce((SELECT c.data_length FROM dd_col c WHERE c.owner = x.table_owner AND c.table_name = x.table_name "
       "AND c.column_name = x.column_name), CASE WHEN x.column_expression IS NOT NULL THEN "
       "dd_hidden_column(x.table_owner, x.table_name, x.column_expression, 1) END, 22), "
       "coalesce((SELECT c.char_length FROM dd_col c WHERE c.owner = x.table_owner AND c.table_name = x.table_name "
       "AND c.column_name = x.column_name), CASE WHEN x.column_expression IS NOT NULL THEN "
       "dd_hidden_column(x.table_owner, x.table_name, x.column_expression, 4) END, 0), x.descend FROM dd_ind_column x",
       "INDEX_OWNER", "dd_can_see(TABLE_OWNER, TABLE_NAME, 'TABLE')", false, kAll | kDba | kUser, nullptr,
       "TABLE_OWNER"},

      // The expressions of function-based indexes (a descending key is one).
      {"IND_EXPRESSIONS",
       "INDEX_OWNER VARCHAR2(30), INDEX_NAME VARCHAR2(30), TABLE_OWNER VARCHAR2(30), TABLE_NAME VARCHAR2(30), "
       "COLUMN_EXPRESSION LONG, COLUMN_POSITION NUMBER",
       "SELECT index_owner, index_name, table_owner, table_name, column_expression, column_position "
       "FROM dd_ind_column WHERE column_expression IS NOT NULL",
       "INDEX_OWNER", "dd_can_see(TABLE_OWNER, TABLE_NAME, 'TABLE')", false, kAll | kDba | kUser, nullptr,
       "TABLE_OWNER"},

      {"CONSTRAINTS",
       "OWNER VARCHAR2(30), CONSTRAINT_NAME VARCHAR2(30), CONSTRAINT_TYPE VARCHAR2(1), TABLE_NAME VARCHAR2(30), "
       "SEARCH_CONDITION LONG, R_OWNER VARCHAR2(30), R_CONSTRAINT_NAME VARCHAR2(30), DELETE_RULE VARCHAR2(9), "
       "STATUS VARCHAR2(8), DEFERRABLE VARCHAR2(14), DEFERRED VARCHAR2(9), VALIDATED VARCHAR2(13), "
       "GENERATED VARCHAR2(14), BAD VARCHAR2(3), RELY VARCHAR2(4), LAST_CHANGE DATE, INDEX_OWNER VARCHAR2(30), "
       "INDEX_NAME VARCHAR2(30), INVALID VARCHAR2(7), VIEW_RELATED VARCHAR2(14)",
       "SELECT k.owner, k.constraint_name, k.constraint_type, k.table_name, k.search_condition, k.r_owner, "
       "k.r_constraint_name, k.delete_rule, k.status, k.is_deferrable, k.is_deferred, k.validated, k.generated, NULL, "
       "k.rely, k.last_change, k.index_owner, k.index_name, NULL, NULL FROM dd_constraint k",
       "OWNER", "dd_can_see(OWNER, TABLE_NAME, 'TABLE')", true},

      {"CONS_COLUMNS",
       "OWNER VARCHAR2(30), CONSTRAINT_NAME VARCHAR2(30), TABLE_NAME VARCHAR2(30), COLUMN_NAME VARCHAR2(4000), "
       "POSITION NUMBER",
       "SELECT owner, constraint_name, table_name, column_name, position FROM dd_cons_column",
       "OWNER", "dd_can_see(OWNER, TABLE_NAME, 'TABLE')", true},

      {"VIEWS",
       "OWNER VARCHAR2(30), VIEW_NAME VARCHAR2(30), TEXT_LENGTH NUMBER, TEXT LONG, TYPE_TEXT_LENGTH NUMBER, "
       "TYPE_TEXT VARCHAR2(4000), OID_TEXT_LENGTH NUMBER, OID_TEXT VARCHAR2(4000), VIEW_TYPE_OWNER VARCHAR2(30), "
       "VIEW_TYPE VARCHAR2(30), SUPERVIEW_NAME VARCHAR2(30)",
       "SELECT owner, view_name, length(text), text, NULL, NULL, NULL, NULL, NULL, NULL, NULL FROM dd_view",
       "OWNER", "dd_can_see(OWNER, VIEW_NAME, 'VIEW')", false},

      {"MVIEWS",
       "OWNER VARCHAR2(30), MVIEW_NAME VARCHAR2(30), CONTAINER_NAME VARCHAR2(30), QUERY LONG, QUERY_LEN NUMBER, "
       "UPDATABLE VARCHAR2(1), UPDATE_LOG VARCHAR2(30), MASTER_ROLLBACK_SEG VARCHAR2(30), MASTER_LINK VARCHAR2(128), "
       "REWRITE_ENABLED VARCHAR2(1), REWRITE_CAPABILITY VARCHAR2(9), REFRESH_MODE VARCHAR2(6), "
       "REFRESH_METHOD VARCHAR2(8), BUILD_MODE VARCHAR2(9), FAST_REFRESHABLE VARCHAR2(18), "
       "LAST_REFRESH_TYPE VARCHAR2(8), LAST_REFRESH_DATE DATE, STALENESS VARCHAR2(19), "
       "AFTER_FAST_REFRESH VARCHAR2(19), UNKNOWN_PREBUILT VARCHAR2(1), UNKNOWN_PLSQL_FUNC VARCHAR2(1), "
       "UNKNOWN_EXTERNAL_TABLE VARCHAR2(1), UNKNOWN_CONSIDER_FRESH VARCHAR2(1), UNKNOWN_IMPORT VARCHAR2(1), "
       "UNKNOWN_TRUSTED_FD VARCHAR2(1), COMPILE_STATE VARCHAR2(19), USE_NO_INDEX VARCHAR2(1), STALE_SINCE DATE",
       "SELECT m.owner, m.mview_name, m.mview_name, m.query, length(m.query), 'N', NULL, NULL, NULL, "
       "m.rewrite_enabled, CASE m.rewrite_enabled WHEN 'Y' THEN 'GENERAL' ELSE 'NONE' END, m.refresh_mode, "
       "m.refresh_method, m.build_mode, 'NO', m.last_refresh_type, m.last_refresh_date, "
       "CASE WHEN o.status = 'INVALID' THEN 'NEEDS_COMPILE' ELSE m.staleness END, 'NA', 'N', 'N', 'N', 'N', 'N', "
       "'N', CASE WHEN o.status = 'INVALID' THEN 'NEEDS_COMPILE' ELSE 'VALID' END, 'N', NULL "
       "FROM dd_mview m JOIN dd_obj o ON o.obj_id = m.obj_id",
       "OWNER", "dd_can_see(OWNER, MVIEW_NAME, 'MATERIALIZED VIEW')", false},

      {"MVIEW_COMMENTS",
       "OWNER VARCHAR2(30), MVIEW_NAME VARCHAR2(30), COMMENTS VARCHAR2(4000)",
       "SELECT m.owner, m.mview_name, c.comments FROM dd_mview m LEFT JOIN dd_comment c "
       "ON c.owner = m.owner AND c.table_name = m.mview_name AND c.column_name = ''",
       "OWNER", "dd_can_see(OWNER, MVIEW_NAME, 'MATERIALIZED VIEW')", false},

      {"SEQUENCES",
       "SEQUENCE_OWNER VARCHAR2(30), SEQUENCE_NAME VARCHAR2(30), MIN_VALUE NUMBER, MAX_VALUE NUMBER, "
       "INCREMENT_BY NUMBER, CYCLE_FLAG VARCHAR2(1), ORDER_FLAG VARCHAR2(1), CACHE_SIZE NUMBER, LAST_NUMBER NUMBER",
       "SELECT owner, sequence_name, min_value, max_value, increment_by, cycle_flag, order_flag, cache_size, "
       "last_number FROM dd_seq",
       "SEQUENCE_OWNER", "dd_can_see(SEQUENCE_OWNER, SEQUENCE_NAME, 'SEQUENCE')", false},

      {"SYNONYMS",
       "OWNER VARCHAR2(30), SYNONYM_NAME VARCHAR2(30), TABLE_OWNER VARCHAR2(30), TABLE_NAME VARCHAR2(30), "
       "DB_LINK VARCHAR2(128)",
       "SELECT owner, synonym_name, table_owner, table_name, db_link FROM dd_syn",
       "OWNER", "(OWNER = 'PUBLIC' OR dd_can_see(OWNER, SYNONYM_NAME, 'SYNONYM'))", false},

      {"SOURCE",
       "OWNER VARCHAR2(30), NAME VARCHAR2(30), TYPE VARCHAR2(12), LINE NUMBER, TEXT VARCHAR2(4000)",
       "SELECT owner, name, type, line, text FROM dd_source",
       "OWNER", "dd_can_see(OWNER, NAME, TYPE)", false},

      {"ERRORS",
       "OWNER VARCHAR2(30), NAME VARCHAR2(30), TYPE VARCHAR2(12), SEQUENCE NUMBER, LINE NUMBER, "
       "POSITION NUMBER, TEXT VARCHAR2(4000), ATTRIBUTE VARCHAR2(9), MESSAGE_NUMBER NUMBER",
       "SELECT owner, name, type, sequence, line, position, text, attribute, message_number FROM dd_error",
       "OWNER", "dd_can_see(OWNER, NAME, TYPE)", false},

      {"PROCEDURES",
       "OWNER VARCHAR2(30), OBJECT_NAME VARCHAR2(30), PROCEDURE_NAME VARCHAR2(30), OBJECT_ID NUMBER, "
       "SUBPROGRAM_ID NUMBER, OVERLOAD VARCHAR2(40), OBJECT_TYPE VARCHAR2(19), AGGREGATE VARCHAR2(3), "
       "PIPELINED VARCHAR2(3), IMPLTYPEOWNER VARCHAR2(30), IMPLTYPENAME VARCHAR2(30), PARALLEL VARCHAR2(3), "
       "INTERFACE VARCHAR2(3), DETERMINISTIC VARCHAR2(3), AUTHID VARCHAR2(12)",
       "SELECT owner, object_name, procedure_name, object_id, subprogram_id, overload, object_type, 'NO', 'NO', "
       "NULL, NULL, 'NO', 'NO', 'NO', 'DEFINER' FROM dd_procedure",
       "OWNER", "dd_can_see(OWNER, OBJECT_NAME, OBJECT_TYPE)", false},

      {"ARGUMENTS",
       "OWNER VARCHAR2(30), OBJECT_NAME VARCHAR2(30), PACKAGE_NAME VARCHAR2(30), OBJECT_ID NUMBER, "
       "OVERLOAD VARCHAR2(40), SUBPROGRAM_ID NUMBER, ARGUMENT_NAME VARCHAR2(30), POSITION NUMBER, SEQUENCE NUMBER, "
       "DATA_LEVEL NUMBER, DATA_TYPE VARCHAR2(30), DEFAULTED VARCHAR2(1), DEFAULT_VALUE LONG, "
       "DEFAULT_LENGTH NUMBER, IN_OUT VARCHAR2(9), DATA_LENGTH NUMBER, DATA_PRECISION NUMBER, DATA_SCALE NUMBER, "
       "RADIX NUMBER, CHARACTER_SET_NAME VARCHAR2(44), TYPE_OWNER VARCHAR2(30), TYPE_NAME VARCHAR2(30), "
       "TYPE_SUBNAME VARCHAR2(30), TYPE_LINK VARCHAR2(128), PLS_TYPE VARCHAR2(30), CHAR_LENGTH NUMBER, "
       "CHAR_USED VARCHAR2(1)",
       "SELECT owner, object_name, package_name, object_id, overload, subprogram_id, argument_name, position, "
       "sequence, data_level, data_type, defaulted, default_value, length(default_value), in_out, data_length, "
       "data_precision, data_scale, CASE WHEN data_type IN ('NUMBER','FLOAT','BINARY_INTEGER') THEN 10 END, "
       "CASE WHEN data_type IN ('CHAR','VARCHAR2','CLOB') THEN 'CHAR_CS' END, type_owner, type_name, "
       "type_subname, NULL, pls_type, 0, NULL FROM dd_argument",
       "OWNER", "dd_can_see(OWNER, coalesce(PACKAGE_NAME, OBJECT_NAME), 'PROCEDURE')", false},

      {"DEPENDENCIES",
       "OWNER VARCHAR2(30), NAME VARCHAR2(30), TYPE VARCHAR2(17), REFERENCED_OWNER VARCHAR2(30), "
       "REFERENCED_NAME VARCHAR2(64), REFERENCED_TYPE VARCHAR2(17), REFERENCED_LINK_NAME VARCHAR2(128), "
       "DEPENDENCY_TYPE VARCHAR2(4)",
       // A table's foreign keys and cluster are not dependencies the
       // dictionary shows; their rows only serve the server itself.
       "SELECT owner, name, type, referenced_owner, referenced_name, referenced_type, referenced_link_name, "
       "dependency_type FROM dd_dependency WHERE type <> 'TABLE'",
       "OWNER", "dd_can_see(OWNER, NAME, TYPE)", false},

      {"TRIGGERS",
       "OWNER VARCHAR2(30), TRIGGER_NAME VARCHAR2(30), TRIGGER_TYPE VARCHAR2(16), TRIGGERING_EVENT VARCHAR2(227), "
       "TABLE_OWNER VARCHAR2(30), BASE_OBJECT_TYPE VARCHAR2(16), TABLE_NAME VARCHAR2(30), COLUMN_NAME VARCHAR2(4000), "
       "REFERENCING_NAMES VARCHAR2(128), WHEN_CLAUSE VARCHAR2(4000), STATUS VARCHAR2(8), DESCRIPTION VARCHAR2(4000), "
       "ACTION_TYPE VARCHAR2(11), TRIGGER_BODY LONG",
       "SELECT owner, trigger_name, trigger_type, triggering_event, table_owner, base_object_type, table_name, "
       "column_name, referencing_names, when_clause, status, description, action_type, trigger_body FROM dd_trigger",
       "OWNER", "dd_can_see(TABLE_OWNER, TABLE_NAME, 'TABLE')", false},

      {"TAB_COMMENTS",
       "OWNER VARCHAR2(30), TABLE_NAME VARCHAR2(30), TABLE_TYPE VARCHAR2(11), COMMENTS VARCHAR2(4000)",
       "SELECT o.owner, o.name, o.type, m.comments FROM dd_obj o LEFT JOIN dd_comment m "
       "ON m.owner = o.owner AND m.table_name = o.name AND m.column_name = '' "
       "WHERE o.type IN ('TABLE', 'VIEW') AND o.subname IS NULL AND o.name NOT LIKE 'BIN$%'",
       "OWNER", "dd_can_see(OWNER, TABLE_NAME, TABLE_TYPE)", false},

      {"COL_COMMENTS",
       "OWNER VARCHAR2(30), TABLE_NAME VARCHAR2(30), COLUMN_NAME VARCHAR2(30), COMMENTS VARCHAR2(4000)",
       "SELECT c.owner, c.table_name, c.column_name, m.comments FROM dd_col c LEFT JOIN dd_comment m "
       "ON m.owner = c.owner AND m.table_name = c.table_name AND m.column_name = c.column_name",
       "OWNER", "dd_can_see(OWNER, TABLE_NAME, 'TABLE')", false},

      {"CLUSTERS",
       "OWNER VARCHAR2(30), CLUSTER_NAME VARCHAR2(30), TABLESPACE_NAME VARCHAR2(30), PCT_FREE NUMBER, "
       "PCT_USED NUMBER, KEY_SIZE NUMBER, INI_TRANS NUMBER, MAX_TRANS NUMBER, INITIAL_EXTENT NUMBER, "
       "NEXT_EXTENT NUMBER, MIN_EXTENTS NUMBER, MAX_EXTENTS NUMBER, PCT_INCREASE NUMBER, FREELISTS NUMBER, "
       "FREELIST_GROUPS NUMBER, AVG_BLOCKS_PER_KEY NUMBER, CLUSTER_TYPE VARCHAR2(5), FUNCTION VARCHAR2(15), "
       "HASHKEYS NUMBER, DEGREE VARCHAR2(10), INSTANCES VARCHAR2(10), CACHE VARCHAR2(5), BUFFER_POOL VARCHAR2(7), "
       "SINGLE_TABLE VARCHAR2(5), DEPENDENCIES VARCHAR2(8)",
       "SELECT owner, cluster_name, tablespace_name, pct_free, pct_used, key_size, ini_trans, max_trans, "
       "initial_extent, next_extent, min_extents, max_extents, pct_increase, freelists, freelist_groups, NULL, "
       "cluster_type, function, hashkeys, substr('          ' || degree, -10), '         1', cache, "
       "coalesce(buffer_pool, 'DEFAULT'), '    ' || single_table, dependencies FROM dd_cluster",
       "OWNER", "dd_can_see(OWNER, CLUSTER_NAME, 'CLUSTER')", false},

      {"CLU_COLUMNS",
       "OWNER VARCHAR2(30), CLUSTER_NAME VARCHAR2(30), CLU_COLUMN_NAME VARCHAR2(30), TABLE_NAME VARCHAR2(30), "
       "TAB_COLUMN_NAME VARCHAR2(4000)",
       "SELECT owner, cluster_name, clu_column_name, table_name, tab_column_name FROM dd_clu_column",
       "OWNER", "dd_can_see(OWNER, CLUSTER_NAME, 'CLUSTER')", false},

      {"EXTERNAL_TABLES",
       "OWNER VARCHAR2(30), TABLE_NAME VARCHAR2(30), TYPE_OWNER CHAR(3), TYPE_NAME VARCHAR2(30), "
       "DEFAULT_DIRECTORY_OWNER CHAR(3), DEFAULT_DIRECTORY_NAME VARCHAR2(30), REJECT_LIMIT VARCHAR2(40), "
       "ACCESS_TYPE VARCHAR2(7), ACCESS_PARAMETERS VARCHAR2(4000), PROPERTY VARCHAR2(10)",
       "SELECT owner, table_name, 'SYS', type_name, 'SYS', directory_name, reject_limit, 'CLOB', "
       "access_parameters, 'ALL' FROM dd_external",
       "OWNER", "dd_can_see(OWNER, TABLE_NAME, 'TABLE')", false},

      {"EXTERNAL_LOCATIONS",
       "OWNER VARCHAR2(30), TABLE_NAME VARCHAR2(30), LOCATION VARCHAR2(4000), DIRECTORY_OWNER CHAR(3), "
       "DIRECTORY_NAME VARCHAR2(30)",
       "SELECT owner, table_name, location, 'SYS', directory_name FROM dd_external_location",
       "OWNER", "dd_can_see(OWNER, TABLE_NAME, 'TABLE')", false},

      {"PART_TABLES",
       "OWNER VARCHAR2(30), TABLE_NAME VARCHAR2(30), PARTITIONING_TYPE VARCHAR2(7), "
       "SUBPARTITIONING_TYPE VARCHAR2(7), PARTITION_COUNT NUMBER, DEF_SUBPARTITION_COUNT NUMBER, "
       "PARTITIONING_KEY_COUNT NUMBER, SUBPARTITIONING_KEY_COUNT NUMBER, DEF_TABLESPACE_NAME VARCHAR2(30)",
       "SELECT p.owner, p.name, p.partitioning_type, p.subpartitioning_type, "
       "(SELECT count(*) FROM dd_partition x WHERE x.owner = p.owner AND x.object_name = p.name "
       "AND x.object_type = 'TABLE' AND x.subpartition_name IS NULL), p.def_subpartition_count, "
       "(SELECT count(*) FROM dd_part_key k WHERE k.owner = p.owner AND k.name = p.name AND k.sub = 0), "
       "(SELECT count(*) FROM dd_part_key k WHERE k.owner = p.owner AND k.name = p.name AND k.sub = 1), "
       "p.def_tablespace_name FROM dd_part_object p WHERE p.object_type = 'TABLE'",
       "OWNER", "dd_can_see(OWNER, TABLE_NAME, 'TABLE')", false},

      {"PART_INDEXES",
       "OWNER VARCHAR2(30), INDEX_NAME VARCHAR2(30), TABLE_NAME VARCHAR2(30), PARTITIONING_TYPE VARCHAR2(7), "
       "SUBPARTITIONING_TYPE VARCHAR2(7), PARTITION_COUNT NUMBER, DEF_SUBPARTITION_COUNT NUMBER, "
       "PARTITIONING_KEY_COUNT NUMBER, SUBPARTITIONING_KEY_COUNT NUMBER, LOCALITY VARCHAR2(6), ALIGNMENT VARCHAR2(12)",
       "SELECT p.owner, p.name, i.table_name, p.partitioning_type, p.subpartitioning_type, "
       "(SELECT count(*) FROM dd_partition x WHERE x.owner = p.owner AND x.object_name = p.name "
       "AND x.object_type = 'INDEX' AND x.subpartition_name IS NULL), p.def_subpartition_count, "
       "(SELECT count(*) FROM dd_part_key k WHERE k.owner = p.owner AND k.name = p.name AND k.sub = 0), 0, "
       "p.locality, p.alignment FROM dd_part_object p JOIN dd_index i ON i.owner = p.owner AND i.index_name = p.name "
       "WHERE p.object_type = 'INDEX'",
       "OWNER", "dd_can_see(OWNER, TABLE_NAME, 'TABLE')", false},

      {"PART_KEY_COLUMNS",
       "OWNER VARCHAR2(30), NAME VARCHAR2(30), OBJECT_TYPE CHAR(5), COLUMN_NAME VARCHAR2(4000), COLUMN_POSITION NUMBER",
       "SELECT owner, name, object_type, column_name, column_position FROM dd_part_key WHERE sub = 0",
       "OWNER", "dd_can_see(OWNER, NAME, 'TABLE')", false},

      {"SUBPART_KEY_COLUMNS",
       "OWNER VARCHAR2(30), NAME VARCHAR2(30), OBJECT_TYPE CHAR(5), COLUMN_NAME VARCHAR2(4000), COLUMN_POSITION NUMBER",
       "SELECT owner, name, object_type, column_name, column_position FROM dd_part_key WHERE sub = 1",
       "OWNER", "dd_can_see(OWNER, NAME, 'TABLE')", false},

      {"TAB_PARTITIONS",
       "TABLE_OWNER VARCHAR2(30), TABLE_NAME VARCHAR2(30), COMPOSITE VARCHAR2(3), PARTITION_NAME VARCHAR2(30), "
       "SUBPARTITION_COUNT NUMBER, HIGH_VALUE LONG, HIGH_VALUE_LENGTH NUMBER, PARTITION_POSITION NUMBER, "
       "TABLESPACE_NAME VARCHAR2(30), PCT_FREE NUMBER, PCT_USED NUMBER, INI_TRANS NUMBER, MAX_TRANS NUMBER, "
       "INITIAL_EXTENT NUMBER, NEXT_EXTENT NUMBER, MIN_EXTENT NUMBER, MAX_EXTENT NUMBER, PCT_INCREASE NUMBER, "
       "FREELISTS NUMBER, FREELIST_GROUPS NUMBER, LOGGING VARCHAR2(7), COMPRESSION VARCHAR2(8), NUM_ROWS NUMBER, "
       "BLOCKS NUMBER, EMPTY_BLOCKS NUMBER, AVG_SPACE NUMBER, CHAIN_CNT NUMBER, AVG_ROW_LEN NUMBER, "
       "SAMPLE_SIZE NUMBER, LAST_ANALYZED DATE, BUFFER_POOL VARCHAR2(7), GLOBAL_STATS VARCHAR2(3), "
       "USER_STATS VARCHAR2(3)",
       "SELECT x.owner, x.object_name, CASE WHEN p.subpartitioning_type <> 'NONE' THEN 'YES' ELSE 'NO' END, "
       "x.partition_name, (SELECT count(*) FROM dd_partition s WHERE s.owner = x.owner AND s.object_name = "
       "x.object_name AND s.object_type = x.object_type AND s.partition_name = x.partition_name AND "
       "s.subpartition_name IS NOT NULL), x.high_value, length(x.high_value), x.position, x.tablespace_name, "
       "x.pct_free, x.pct_used, x.ini_trans, x.max_trans, x.initial_extent, x.next_extent, x.min_extents, "
       "x.max_extents, x.pct_increase, x.freelists, x.freelist_groups, x.logging, x.compression, st.num_rows, "
       "st.blocks, st.empty_blocks, st.avg_space, st.chain_cnt, st.avg_row_len, st.sample_size, st.last_analyzed, "
       "x.buffer_pool, coalesce(st.global_stats, 'NO'), coalesce(st.user_stats, 'NO') FROM dd_partition x "
       "JOIN dd_part_object p ON p.owner = x.owner AND p.name = x.object_name AND p.object_type = x.object_type "
       "LEFT JOIN dd_stats st ON st.owner = x.owner AND st.object_name = x.object_name AND st.object_type = 'TABLE' "
       "AND st.partition_name = x.partition_name AND st.subpartition_name = '' "
       "WHERE x.object_type = 'TABLE' AND x.subpartition_name IS NULL",
       "TABLE_OWNER", "dd_can_see(TABLE_OWNER, TABLE_NAME, 'TABLE')", false},

      {"IND_PARTITIONS",
       "INDEX_OWNER VARCHAR2(30), INDEX_NAME VARCHAR2(30), COMPOSITE VARCHAR2(3), PARTITION_NAME VARCHAR2(30), "
       "SUBPARTITION_COUNT NUMBER, HIGH_VALUE LONG, HIGH_VALUE_LENGTH NUMBER, PARTITION_POSITION NUMBER, "
       "STATUS VARCHAR2(8), TABLESPACE_NAME VARCHAR2(30), PCT_FREE NUMBER, INI_TRANS NUMBER, MAX_TRANS NUMBER, "
       "INITIAL_EXTENT NUMBER, NEXT_EXTENT NUMBER, MIN_EXTENT NUMBER, MAX_EXTENT NUMBER, PCT_INCREASE NUMBER, "
       "FREELISTS NUMBER, FREELIST_GROUPS NUMBER, LOGGING VARCHAR2(7), COMPRESSION VARCHAR2(8), BLEVEL NUMBER, "
       "LEAF_BLOCKS NUMBER, DISTINCT_KEYS NUMBER, AVG_LEAF_BLOCKS_PER_KEY NUMBER, AVG_DATA_BLOCKS_PER_KEY NUMBER, "
       "CLUSTERING_FACTOR NUMBER, NUM_ROWS NUMBER, SAMPLE_SIZE NUMBER, LAST_ANALYZED DATE, BUFFER_POOL VARCHAR2(7), "
       "USER_STATS VARCHAR2(3), PCT_DIRECT_ACCESS NUMBER, GLOBAL_STATS VARCHAR2(3), DOMIDX_OPSTATUS VARCHAR2(6), "
       "PARAMETERS VARCHAR2(1000)",
       "SELECT x.owner, x.object_name, CASE WHEN EXISTS (SELECT 1 FROM dd_partition s WHERE s.owner = x.owner "
       "AND s.object_name = x.object_name AND s.object_type = 'INDEX' AND s.partition_name = x.partition_name "
       "AND s.subpartition_name IS NOT NULL) THEN 'YES' ELSE 'NO' END, x.partition_name, (SELECT count(*) FROM "
       "dd_partition s WHERE s.owner = x.owner AND s.object_name = x.object_name AND s.object_type = 'INDEX' AND "
       "s.partition_name = x.partition_name AND s.subpartition_name IS NOT NULL), x.high_value, length(x.high_value), "
       "x.position, 'USABLE', x.tablespace_name, x.pct_free, x.ini_trans, x.max_trans, x.initial_extent, x.next_extent, "
       "x.min_extents, x.max_extents, x.pct_increase, x.freelists, x.freelist_groups, x.logging, x.compression, "
       "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, x.buffer_pool, 'NO', NULL, 'NO', NULL, NULL "
       "FROM dd_partition x WHERE x.object_type = 'INDEX' AND x.subpartition_name IS NULL",
       "INDEX_OWNER", "dd_can_see(INDEX_OWNER, INDEX_NAME, 'INDEX')", false},

      {"TAB_SUBPARTITIONS",
       "TABLE_OWNER VARCHAR2(30), TABLE_NAME VARCHAR2(30), PARTITION_NAME VARCHAR2(30), "
       "SUBPARTITION_NAME VARCHAR2(30), HIGH_VALUE LONG, HIGH_VALUE_LENGTH NUMBER, SUBPARTITION_POSITION NUMBER, "
       "TABLESPACE_NAME VARCHAR2(30), PCT_FREE NUMBER, PCT_USED NUMBER, INI_TRANS NUMBER, MAX_TRANS NUMBER, "
       "INITIAL_EXTENT NUMBER, NEXT_EXTENT NUMBER, MIN_EXTENT NUMBER, MAX_EXTENT NUMBER, PCT_INCREASE NUMBER, "
       "FREELISTS NUMBER, FREELIST_GROUPS NUMBER, LOGGING VARCHAR2(3), COMPRESSION VARCHAR2(8), NUM_ROWS NUMBER, "
       "BLOCKS NUMBER, EMPTY_BLOCKS NUMBER, AVG_SPACE NUMBER, CHAIN_CNT NUMBER, AVG_ROW_LEN NUMBER, "
       "SAMPLE_SIZE NUMBER, LAST_ANALYZED DATE, BUFFER_POOL VARCHAR2(7), GLOBAL_STATS VARCHAR2(3), "
       "USER_STATS VARCHAR2(3)",
       "SELECT x.owner, x.object_name, x.partition_name, x.subpartition_name, x.high_value, length(x.high_value), "
       "x.subposition, x.tablespace_name, x.pct_free, x.pct_used, x.ini_trans, x.max_trans, x.initial_extent, "
       "x.next_extent, x.min_extents, x.max_extents, x.pct_increase, x.freelists, x.freelist_groups, x.logging, "
       "x.compression, st.num_rows, st.blocks, st.empty_blocks, st.avg_space, st.chain_cnt, st.avg_row_len, "
       "st.sample_size, st.last_analyzed, x.buffer_pool, coalesce(st.global_stats, 'NO'), "
       "coalesce(st.user_stats, 'NO') FROM dd_partition x LEFT JOIN dd_stats st ON st.owner = x.owner "
       "AND st.object_name = x.object_name AND st.object_type = 'TABLE' AND st.partition_name = x.partition_name "
       "AND st.subpartition_name = x.subpartition_name "
       "WHERE x.object_type = 'TABLE' AND x.subpartition_name IS NOT NULL",
       "TABLE_OWNER", "dd_can_see(TABLE_OWNER, TABLE_NAME, 'TABLE')", false},

      {"IND_SUBPARTITIONS",
       "INDEX_OWNER VARCHAR2(30), INDEX_NAME VARCHAR2(30), PARTITION_NAME VARCHAR2(30), "
       "SUBPARTITION_NAME VARCHAR2(30), HIGH_VALUE LONG, HIGH_VALUE_LENGTH NUMBER, SUBPARTITION_POSITION NUMBER, "
       "STATUS VARCHAR2(8), TABLESPACE_NAME VARCHAR2(30), PCT_FREE NUMBER, INI_TRANS NUMBER, MAX_TRANS NUMBER, "
       "INITIAL_EXTENT NUMBER, NEXT_EXTENT NUMBER, MIN_EXTENT NUMBER, MAX_EXTENT NUMBER, PCT_INCREASE NUMBER, "
       "FREELISTS NUMBER, FREELIST_GROUPS NUMBER, LOGGING VARCHAR2(3), COMPRESSION VARCHAR2(8), BLEVEL NUMBER, "
       "LEAF_BLOCKS NUMBER, DISTINCT_KEYS NUMBER, AVG_LEAF_BLOCKS_PER_KEY NUMBER, AVG_DATA_BLOCKS_PER_KEY NUMBER, "
       "CLUSTERING_FACTOR NUMBER, NUM_ROWS NUMBER, SAMPLE_SIZE NUMBER, LAST_ANALYZED DATE, BUFFER_POOL VARCHAR2(7), "
       "USER_STATS VARCHAR2(3), GLOBAL_STATS VARCHAR2(3)",
       "SELECT x.owner, x.object_name, x.partition_name, x.subpartition_name, x.high_value, length(x.high_value), "
       "x.subposition, 'USABLE', x.tablespace_name, x.pct_free, x.ini_trans, x.max_trans, x.initial_extent, "
       "x.next_extent, x.min_extents, x.max_extents, x.pct_increase, x.freelists, x.freelist_groups, x.logging, "
       "x.compression, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, x.buffer_pool, 'NO', 'NO' "
       "FROM dd_partition x WHERE x.object_type = 'INDEX' AND x.subpartition_name IS NOT NULL",
       "INDEX_OWNER", "dd_can_see(INDEX_OWNER, INDEX_NAME, 'INDEX')", false},

      {"TAB_PRIVS",
       "GRANTEE VARCHAR2(30), OWNER VARCHAR2(30), TABLE_NAME VARCHAR2(30), GRANTOR VARCHAR2(30), "
       "PRIVILEGE VARCHAR2(40), GRANTABLE VARCHAR2(3), HIERARCHY VARCHAR2(3)",
       "SELECT grantee, owner, table_name, grantor, privilege, grantable, hierarchy FROM dd_tab_priv",
       "", "", true, kDba | kUser, "(GRANTEE = dd_user() OR OWNER = dd_user() OR GRANTOR = dd_user())"},

      {"TAB_PRIVS_RECD",
       "GRANTEE VARCHAR2(30), OWNER VARCHAR2(30), TABLE_NAME VARCHAR2(30), GRANTOR VARCHAR2(30), "
       "PRIVILEGE VARCHAR2(40), GRANTABLE VARCHAR2(3), HIERARCHY VARCHAR2(3)",
       "SELECT grantee, owner, table_name, grantor, privilege, grantable, hierarchy FROM dd_tab_priv",
       "", "dd_is_enabled_grantee(GRANTEE)", true, kAll | kUser, "GRANTEE = dd_user()"},

      {"LIBRARIES",
       "OWNER VARCHAR2(30), LIBRARY_NAME VARCHAR2(30), FILE_SPEC VARCHAR2(2000), DYNAMIC VARCHAR2(1), "
       "STATUS VARCHAR2(7)",
       "SELECT l.owner, l.library_name, l.file_spec, 'Y', o.status FROM dd_library l JOIN dd_obj o ON "
       "o.owner = l.owner AND o.name = l.library_name AND o.type = 'LIBRARY'",
       "OWNER", "dd_can_see(OWNER, LIBRARY_NAME, 'LIBRARY')"},

      {"TAB_PRIVS_MADE",
       "GRANTEE VARCHAR2(30), OWNER VARCHAR2(30), TABLE_NAME VARCHAR2(30), GRANTOR VARCHAR2(30), "
       "PRIVILEGE VARCHAR2(40), GRANTABLE VARCHAR2(3), HIERARCHY VARCHAR2(3)",
       "SELECT grantee, owner, table_name, grantor, privilege, grantable, hierarchy FROM dd_tab_priv",
       "OWNER", "(GRANTOR = dd_user() OR OWNER = dd_user())", false, kAll | kUser},

      {"QUEUE_TABLES",
       "OWNER VARCHAR2(30), QUEUE_TABLE VARCHAR2(30), TYPE VARCHAR2(7), OBJECT_TYPE VARCHAR2(61), "
       "SORT_ORDER VARCHAR2(22), RECIPIENTS VARCHAR2(8), MESSAGE_GROUPING VARCHAR2(13), COMPATIBLE VARCHAR2(6), "
       "PRIMARY_INSTANCE NUMBER, SECONDARY_INSTANCE NUMBER, OWNER_INSTANCE NUMBER, USER_COMMENT VARCHAR2(50), "
       "SECURE VARCHAR2(3)",
       "SELECT owner, queue_table, type, object_type, sort_order, recipients, message_grouping, compatible, "
       "primary_instance, secondary_instance, 1, user_comment, secure FROM dd_queue_table",
       "OWNER", "dd_can_see(OWNER, QUEUE_TABLE, 'QUEUE')"},

      // ENQUEUE_ENABLED and DEQUEUE_ENABLED are padded as Oracle pads them
      {"QUEUES",
       "OWNER VARCHAR2(30), NAME VARCHAR2(30), QUEUE_TABLE VARCHAR2(30), QID NUMBER, QUEUE_TYPE VARCHAR2(20), "
       "MAX_RETRIES NUMBER, RETRY_DELAY NUMBER, ENQUEUE_ENABLED VARCHAR2(7), DEQUEUE_ENABLED VARCHAR2(7), "
       "RETENTION VARCHAR2(40), USER_COMMENT VARCHAR2(50), NETWORK_NAME VARCHAR2(64)",
       "SELECT q.owner, q.name, q.queue_table, o.obj_id, q.queue_type, q.max_retries, q.retry_delay, "
       "CASE WHEN q.enqueue_enabled THEN '  YES  ' ELSE '  NO   ' END, "
       "CASE WHEN q.dequeue_enabled THEN '  YES  ' ELSE '  NO   ' END, q.retention, q.user_comment, NULL "
       "FROM dd_queue q JOIN dd_obj o ON o.owner = q.owner AND o.name = q.name AND o.type = 'QUEUE'",
       "OWNER", "dd_can_see(OWNER, NAME, 'QUEUE')"},

      {"QUEUE_SUBSCRIBERS",
       "OWNER VARCHAR2(30), QUEUE_NAME VARCHAR2(30), QUEUE_TABLE VARCHAR2(30), CONSUMER_NAME VARCHAR2(30), "
       "ADDRESS VARCHAR2(1024), PROTOCOL NUMBER, TRANSFORMATION VARCHAR2(61), DELIVERY_MODE VARCHAR2(22), "
       "QUEUE_TO_QUEUE VARCHAR2(5)",
       "SELECT s.owner, s.queue_name, q.queue_table, s.consumer_name, nullif(s.address, ''), s.protocol, "
       "s.transformation, s.delivery_mode, s.queue_to_queue FROM dd_queue_subscriber s JOIN dd_queue q ON "
       "q.owner = s.owner AND q.name = s.queue_name",
       "OWNER", "dd_can_see(OWNER, QUEUE_NAME, 'QUEUE')"},

      {"DB_LINKS",
       "OWNER VARCHAR2(30), DB_LINK VARCHAR2(128), USERNAME VARCHAR2(30), HOST VARCHAR2(2000), CREATED DATE",
       "SELECT owner, db_link, username, host, created FROM dd_db_link",
       "OWNER", "(OWNER = 'PUBLIC' OR OWNER = dd_user())", false},

      {"JOBS",
       "JOB NUMBER, LOG_USER VARCHAR2(30), PRIV_USER VARCHAR2(30), SCHEMA_USER VARCHAR2(30), LAST_DATE DATE, "
       "LAST_SEC VARCHAR2(8), THIS_DATE DATE, THIS_SEC VARCHAR2(8), NEXT_DATE DATE, NEXT_SEC VARCHAR2(8), "
       "TOTAL_TIME NUMBER, BROKEN VARCHAR2(1), INTERVAL VARCHAR2(200), FAILURES NUMBER, WHAT VARCHAR2(4000), "
       "NLS_ENV VARCHAR2(4000), MISC_ENV RAW(32), INSTANCE NUMBER",
       "SELECT job, log_user, priv_user, schema_user, last_date, substr(last_date, 12, 8), this_date, "
       "substr(this_date, 12, 8), next_date, substr(next_date, 12, 8), total_time, broken, interval, failures, "
       "what, nls_env, misc_env, instance FROM dd_job",
       "", "(LOG_USER = dd_user() OR PRIV_USER = dd_user() OR SCHEMA_USER = dd_user())", true, kAll | kDba | kUser,
       "(LOG_USER = dd_user() OR PRIV_USER = dd_user() OR SCHEMA_USER = dd_user())"},
  };
  return families;
}

}  // namespace tarvik::server::dictionary

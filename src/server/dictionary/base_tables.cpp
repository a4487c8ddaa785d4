#include "server/dictionary/dictionary.h"
#include "server/engine/catalog.h"

// The dictionary's own base tables, beside the engine's core catalog of
// users, objects and columns. Every attribute Oracle reports back is kept
// here as given, whether or not SQLite has a use for it.

namespace tarvik::server::dictionary {

namespace {

// Physical attributes shared by tables, indexes, partitions and clusters.
#define DD_STORAGE_COLUMNS                                                                   \
  "tablespace_name TEXT, pct_free INTEGER, pct_used INTEGER, ini_trans INTEGER, "             \
  "max_trans INTEGER, initial_extent INTEGER, next_extent INTEGER, min_extents INTEGER, "     \
  "max_extents INTEGER, pct_increase INTEGER, freelists INTEGER, freelist_groups INTEGER, "   \
  "buffer_pool TEXT, logging TEXT, compression TEXT"

const char* const kBaseTables[] = {
    "CREATE TABLE IF NOT EXISTS dd_role ("
    " role TEXT PRIMARY KEY, role_id INTEGER, password_required TEXT NOT NULL DEFAULT 'NO',"
    " password_hash TEXT)",

    // System privileges and roles granted to users, roles and PUBLIC.
    "CREATE TABLE IF NOT EXISTS dd_sys_priv ("
    " grantee TEXT NOT NULL, privilege TEXT NOT NULL, admin_option TEXT NOT NULL DEFAULT 'NO',"
    " PRIMARY KEY (grantee, privilege))",
    "CREATE TABLE IF NOT EXISTS dd_role_priv ("
    " grantee TEXT NOT NULL, granted_role TEXT NOT NULL, admin_option TEXT NOT NULL DEFAULT 'NO',"
    " default_role TEXT NOT NULL DEFAULT 'YES', PRIMARY KEY (grantee, granted_role))",
    "CREATE TABLE IF NOT EXISTS dd_tab_priv ("
    " grantee TEXT NOT NULL, owner TEXT NOT NULL, table_name TEXT NOT NULL, grantor TEXT NOT NULL,"
    " privilege TEXT NOT NULL, grantable TEXT NOT NULL DEFAULT 'NO', hierarchy TEXT NOT NULL DEFAULT 'NO',"
    " column_name TEXT, seq INTEGER,"
    " PRIMARY KEY (grantee, owner, table_name, grantor, privilege))",
    "CREATE INDEX IF NOT EXISTS dd_tab_priv_obj ON dd_tab_priv (owner, table_name)",

    "CREATE TABLE IF NOT EXISTS dd_profile ("
    " profile TEXT NOT NULL, resource_name TEXT NOT NULL, resource_type TEXT NOT NULL,"
    " lim TEXT NOT NULL, PRIMARY KEY (profile, resource_name))",

    "CREATE TABLE IF NOT EXISTS dd_tablespace ("
    " ts_no INTEGER PRIMARY KEY, tablespace_name TEXT NOT NULL UNIQUE, block_size INTEGER NOT NULL DEFAULT 8192,"
    " initial_extent INTEGER, next_extent INTEGER, min_extents INTEGER, max_extents INTEGER,"
    " pct_increase INTEGER, min_extlen INTEGER, status TEXT NOT NULL DEFAULT 'ONLINE',"
    " contents TEXT NOT NULL DEFAULT 'PERMANENT', logging TEXT NOT NULL DEFAULT 'LOGGING',"
    " force_logging TEXT NOT NULL DEFAULT 'NO', extent_management TEXT NOT NULL DEFAULT 'LOCAL',"
    " allocation_type TEXT NOT NULL DEFAULT 'SYSTEM', plugged_in TEXT NOT NULL DEFAULT 'NO',"
    " segment_space_management TEXT NOT NULL DEFAULT 'MANUAL', def_tab_compression TEXT NOT NULL DEFAULT 'DISABLED',"
    " retention TEXT NOT NULL DEFAULT 'NOT APPLY', bigfile TEXT NOT NULL DEFAULT 'NO',"
    " group_name TEXT, flashback_on TEXT NOT NULL DEFAULT 'YES')",
    "CREATE TABLE IF NOT EXISTS dd_data_file ("
    " file_id INTEGER PRIMARY KEY, file_name TEXT NOT NULL, tablespace_name TEXT NOT NULL,"
    " bytes INTEGER NOT NULL, status TEXT NOT NULL DEFAULT 'AVAILABLE', autoextensible TEXT NOT NULL DEFAULT 'NO',"
    " maxbytes INTEGER NOT NULL DEFAULT 0, increment_by INTEGER NOT NULL DEFAULT 0, temporary INTEGER NOT NULL DEFAULT 0,"
    " online_status TEXT NOT NULL DEFAULT 'ONLINE')",
    // Every data file on disk, the database's own and those a tablespace
    // dropped without its data files left behind.
    "CREATE TABLE IF NOT EXISTS dd_os_file (file_name TEXT PRIMARY KEY, bytes INTEGER NOT NULL)",
    // Failed logons since the last good one, and the passwords a user had.
    "CREATE TABLE IF NOT EXISTS dd_logon_state (username TEXT PRIMARY KEY, failed INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS dd_password_history ("
    " username TEXT NOT NULL, password_hash TEXT NOT NULL, set_time TEXT NOT NULL)",
    // Space: every segment, its extents in the data files, and the free
    // extents left; a file's blocks after its 8-block header are always
    // covered exactly once by an extent or a free extent.
    "CREATE TABLE IF NOT EXISTS dd_segment ("
    " seg_id INTEGER PRIMARY KEY, obj_kind TEXT NOT NULL, obj_id INTEGER NOT NULL, sub_key TEXT NOT NULL,"
    " owner TEXT NOT NULL, segment_name TEXT NOT NULL, partition_name TEXT, segment_type TEXT NOT NULL,"
    " tablespace_name TEXT NOT NULL, header_file INTEGER, header_block INTEGER, bytes INTEGER NOT NULL DEFAULT 0,"
    " blocks INTEGER NOT NULL DEFAULT 0, extents INTEGER NOT NULL DEFAULT 0, initial_extent INTEGER,"
    " next_extent INTEGER, min_extents INTEGER, max_extents INTEGER, pct_increase INTEGER)",
    "CREATE INDEX IF NOT EXISTS dd_segment_obj ON dd_segment (obj_kind, obj_id)",
    "CREATE INDEX IF NOT EXISTS dd_segment_ts ON dd_segment (tablespace_name, owner)",
    "CREATE TABLE IF NOT EXISTS dd_extent ("
    " seg_id INTEGER NOT NULL, extent_id INTEGER NOT NULL, file_id INTEGER NOT NULL, block_id INTEGER NOT NULL,"
    " blocks INTEGER NOT NULL, PRIMARY KEY (seg_id, extent_id))",
    "CREATE INDEX IF NOT EXISTS dd_extent_file ON dd_extent (file_id, block_id)",
    "CREATE TABLE IF NOT EXISTS dd_free_extent ("
    " file_id INTEGER NOT NULL, block_id INTEGER NOT NULL, blocks INTEGER NOT NULL, PRIMARY KEY (file_id, block_id))",
    // Objects whose segments the next DDL commit settles.
    "CREATE TABLE IF NOT EXISTS dd_space_todo (obj_kind TEXT NOT NULL, obj_id INTEGER NOT NULL,"
    " PRIMARY KEY (obj_kind, obj_id))",
    "CREATE TRIGGER IF NOT EXISTS dd_data_file_space AFTER INSERT ON dd_data_file WHEN NEW.temporary = 0 BEGIN"
    " INSERT INTO dd_free_extent VALUES (NEW.file_id, 9, NEW.bytes / 8192 - 8); END",
    "CREATE TRIGGER IF NOT EXISTS dd_data_file_unspace AFTER DELETE ON dd_data_file BEGIN"
    " DELETE FROM dd_free_extent WHERE file_id = OLD.file_id; END",
    "CREATE TABLE IF NOT EXISTS dd_quota ("
    " username TEXT NOT NULL, tablespace_name TEXT NOT NULL, bytes INTEGER NOT NULL DEFAULT 0,"
    " max_bytes INTEGER NOT NULL, PRIMARY KEY (username, tablespace_name))",

    // Tables: attributes beyond the core catalog's object and columns.
    "CREATE TABLE IF NOT EXISTS dd_table ("
    " obj_id INTEGER PRIMARY KEY, owner TEXT NOT NULL, table_name TEXT NOT NULL, " DD_STORAGE_COLUMNS ","
    " cache TEXT NOT NULL DEFAULT 'N', temporary TEXT NOT NULL DEFAULT 'N', duration TEXT,"
    " iot_type TEXT, iot_name TEXT, cluster_owner TEXT, cluster_name TEXT, partitioned TEXT NOT NULL DEFAULT 'NO',"
    " pct_threshold INTEGER, include_column TEXT, external INTEGER NOT NULL DEFAULT 0, dropped TEXT NOT NULL DEFAULT 'NO',"
    " dependencies TEXT NOT NULL DEFAULT 'DISABLED', row_movement TEXT NOT NULL DEFAULT 'DISABLED',"
    " UNIQUE (owner, table_name))",
    kTableKindIndex,
    "CREATE TABLE IF NOT EXISTS dd_external ("
    " owner TEXT NOT NULL, table_name TEXT NOT NULL, type_name TEXT, directory_name TEXT,"
    " access_parameters TEXT, reject_limit TEXT, location TEXT, PRIMARY KEY (owner, table_name))",
    // One row per file of an external table, in the order the LOCATION clause names them.
    "CREATE TABLE IF NOT EXISTS dd_external_location ("
    " owner TEXT NOT NULL, table_name TEXT NOT NULL, position INTEGER NOT NULL, directory_name TEXT NOT NULL,"
    " location TEXT NOT NULL, PRIMARY KEY (owner, table_name, position))",

    "CREATE TABLE IF NOT EXISTS dd_constraint ("
    " owner TEXT NOT NULL, constraint_name TEXT NOT NULL, constraint_type TEXT NOT NULL,"
    " table_name TEXT NOT NULL, search_condition TEXT, r_owner TEXT, r_constraint_name TEXT,"
    " delete_rule TEXT, status TEXT NOT NULL DEFAULT 'ENABLED', is_deferrable TEXT NOT NULL DEFAULT 'NOT DEFERRABLE',"
    " is_deferred TEXT NOT NULL DEFAULT 'IMMEDIATE', validated TEXT NOT NULL DEFAULT 'VALIDATED',"
    " generated TEXT NOT NULL DEFAULT 'USER NAME', rely TEXT, last_change TEXT, index_owner TEXT, index_name TEXT,"
    " PRIMARY KEY (owner, constraint_name))",
    "CREATE INDEX IF NOT EXISTS dd_constraint_tab ON dd_constraint (owner, table_name)",
    // A dropped table's key indexes and the foreign keys that point at a key
    // are found by these, not by a scan of every constraint.
    "CREATE INDEX IF NOT EXISTS dd_constraint_ix ON dd_constraint (index_owner, index_name)",
    "CREATE INDEX IF NOT EXISTS dd_constraint_ref ON dd_constraint (r_owner, r_constraint_name)",
    "CREATE TABLE IF NOT EXISTS dd_cons_column ("
    " owner TEXT NOT NULL, constraint_name TEXT NOT NULL, table_name TEXT NOT NULL,"
    " column_name TEXT NOT NULL, position INTEGER)",
    "CREATE INDEX IF NOT EXISTS dd_cons_column_con ON dd_cons_column (owner, constraint_name)",
    "CREATE INDEX IF NOT EXISTS dd_cons_column_tab ON dd_cons_column (owner, table_name)",

    "CREATE TABLE IF NOT EXISTS dd_index ("
    " obj_id INTEGER PRIMARY KEY, owner TEXT NOT NULL, index_name TEXT NOT NULL, index_type TEXT NOT NULL,"
    " table_owner TEXT NOT NULL, table_name TEXT NOT NULL, table_type TEXT NOT NULL DEFAULT 'TABLE',"
    " uniqueness TEXT NOT NULL, " DD_STORAGE_COLUMNS ", partitioned TEXT NOT NULL DEFAULT 'NO',"
    " pct_threshold INTEGER, include_column INTEGER, status TEXT NOT NULL DEFAULT 'VALID',"
    " generated TEXT NOT NULL DEFAULT 'N', temporary TEXT NOT NULL DEFAULT 'N', UNIQUE (owner, index_name))",
    "CREATE INDEX IF NOT EXISTS dd_index_tab ON dd_index (table_owner, table_name)",
    "CREATE TABLE IF NOT EXISTS dd_ind_column ("
    " index_owner TEXT NOT NULL, index_name TEXT NOT NULL, table_owner TEXT NOT NULL, table_name TEXT NOT NULL,"
    " column_name TEXT NOT NULL, column_position INTEGER NOT NULL, descend TEXT NOT NULL DEFAULT 'ASC',"
    " column_expression TEXT)",
    "CREATE INDEX IF NOT EXISTS dd_ind_column_ix ON dd_ind_column (index_owner, index_name)",
    "CREATE INDEX IF NOT EXISTS dd_ind_column_tab ON dd_ind_column (table_owner, table_name)",

    // Partitioning of tables and indexes, and their (sub)partitions.
    "CREATE TABLE IF NOT EXISTS dd_part_object ("
    " owner TEXT NOT NULL, name TEXT NOT NULL, object_type TEXT NOT NULL, partitioning_type TEXT NOT NULL,"
    " subpartitioning_type TEXT NOT NULL DEFAULT 'NONE', def_subpartition_count INTEGER NOT NULL DEFAULT 0,"
    " locality TEXT, alignment TEXT, def_tablespace_name TEXT, PRIMARY KEY (owner, name, object_type))",
    "CREATE TABLE IF NOT EXISTS dd_part_key ("
    " owner TEXT NOT NULL, name TEXT NOT NULL, object_type TEXT NOT NULL, column_name TEXT NOT NULL,"
    " column_position INTEGER NOT NULL, sub INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS dd_partition ("
    " owner TEXT NOT NULL, object_name TEXT NOT NULL, object_type TEXT NOT NULL, partition_name TEXT NOT NULL,"
    " subpartition_name TEXT, position INTEGER NOT NULL, subposition INTEGER, high_value TEXT, " DD_STORAGE_COLUMNS ")",
    "CREATE INDEX IF NOT EXISTS dd_partition_obj ON dd_partition (owner, object_name)",
    // Statistics gathered by ANALYZE and DBMS_STATS: the table's own row
    // (empty partition names) and one per partition and subpartition.
    "CREATE TABLE IF NOT EXISTS dd_stats ("
    " owner TEXT NOT NULL, object_name TEXT NOT NULL, object_type TEXT NOT NULL,"
    " partition_name TEXT NOT NULL DEFAULT '', subpartition_name TEXT NOT NULL DEFAULT '',"
    " num_rows INTEGER, blocks INTEGER, empty_blocks INTEGER, avg_space INTEGER, chain_cnt INTEGER,"
    " avg_row_len INTEGER, sample_size INTEGER, last_analyzed TEXT, global_stats TEXT, user_stats TEXT,"
    " PRIMARY KEY (owner, object_name, object_type, partition_name, subpartition_name))",
    "CREATE INDEX IF NOT EXISTS dd_part_key_obj ON dd_part_key (owner, name)",

    "CREATE TABLE IF NOT EXISTS dd_cluster ("
    " obj_id INTEGER PRIMARY KEY, owner TEXT NOT NULL, cluster_name TEXT NOT NULL, " DD_STORAGE_COLUMNS ","
    " key_size INTEGER, cluster_type TEXT NOT NULL DEFAULT 'INDEX', hashkeys INTEGER, single_table TEXT NOT NULL DEFAULT 'N',"
    " function TEXT, hash_expression TEXT, degree TEXT NOT NULL DEFAULT '1', cache TEXT NOT NULL DEFAULT 'N',"
    " dependencies TEXT NOT NULL DEFAULT 'DISABLED', UNIQUE (owner, cluster_name))",
    "CREATE TABLE IF NOT EXISTS dd_cluster_column ("
    " owner TEXT NOT NULL, cluster_name TEXT NOT NULL, column_name TEXT NOT NULL, position INTEGER NOT NULL,"
    " data_type TEXT NOT NULL, data_length INTEGER, data_precision INTEGER, data_scale INTEGER)",
    "CREATE TABLE IF NOT EXISTS dd_clu_column ("
    " owner TEXT NOT NULL, cluster_name TEXT NOT NULL, clu_column_name TEXT NOT NULL,"
    " table_name TEXT NOT NULL, tab_column_name TEXT NOT NULL)",

    "CREATE TABLE IF NOT EXISTS dd_view ("
    " obj_id INTEGER PRIMARY KEY, owner TEXT NOT NULL, view_name TEXT NOT NULL, text TEXT NOT NULL,"
    " UNIQUE (owner, view_name))",
    // Materialized views: the query as written, the BUILD and REFRESH
    // clauses, and the last refresh.
    "CREATE TABLE IF NOT EXISTS dd_mview ("
    " obj_id INTEGER PRIMARY KEY, owner TEXT NOT NULL, mview_name TEXT NOT NULL, query TEXT NOT NULL,"
    " build_mode TEXT NOT NULL, refresh_method TEXT NOT NULL, refresh_mode TEXT NOT NULL,"
    " rewrite_enabled TEXT NOT NULL DEFAULT 'N', last_refresh_type TEXT NOT NULL DEFAULT 'NA',"
    " last_refresh_date TEXT, staleness TEXT NOT NULL DEFAULT 'UNUSABLE', UNIQUE (owner, mview_name))",

    "CREATE TABLE IF NOT EXISTS dd_comment ("
    " owner TEXT NOT NULL, table_name TEXT NOT NULL, column_name TEXT NOT NULL DEFAULT '',"
    " comments TEXT, PRIMARY KEY (owner, table_name, column_name))",

    // Stored PL/SQL: source lines, compile errors, subprograms, arguments.
    // The source lines are kept in key order: a search through all of them
    // in that order (DBA_SOURCE sorted by unit and line) reads the table
    // alone instead of the key's index and a lookup of each line.
    "CREATE TABLE IF NOT EXISTS dd_source ("
    " owner TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL, line INTEGER NOT NULL, text TEXT,"
    " PRIMARY KEY (owner, name, type, line)) WITHOUT ROWID",
    // How often each stored unit was compiled: a debugger's breakpoint
    // belongs to the compile it was set against.
    "CREATE TABLE IF NOT EXISTS dd_compile (obj_id INTEGER PRIMARY KEY, compiles INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS dd_error ("
    " owner TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL, sequence INTEGER NOT NULL,"
    " line INTEGER NOT NULL, position INTEGER NOT NULL, text TEXT NOT NULL,"
    " attribute TEXT NOT NULL DEFAULT 'ERROR', message_number INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS dd_error_obj ON dd_error (owner, name, type)",
    "CREATE TABLE IF NOT EXISTS dd_procedure ("
    " owner TEXT NOT NULL, object_name TEXT NOT NULL, procedure_name TEXT, object_id INTEGER NOT NULL,"
    " subprogram_id INTEGER NOT NULL, overload TEXT, object_type TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS dd_procedure_obj ON dd_procedure (object_id)",
    "CREATE TABLE IF NOT EXISTS dd_argument ("
    " owner TEXT NOT NULL, object_name TEXT NOT NULL, package_name TEXT, object_id INTEGER NOT NULL,"
    " overload TEXT, subprogram_id INTEGER NOT NULL, argument_name TEXT, position INTEGER NOT NULL,"
    " sequence INTEGER NOT NULL, data_level INTEGER NOT NULL DEFAULT 0, data_type TEXT, defaulted TEXT NOT NULL DEFAULT 'N',"
    " default_value TEXT, in_out TEXT NOT NULL DEFAULT 'IN', data_length INTEGER, data_precision INTEGER,"
    " data_scale INTEGER, type_owner TEXT, type_name TEXT, type_subname TEXT, pls_type TEXT)",
    "CREATE INDEX IF NOT EXISTS dd_argument_obj ON dd_argument (object_id)",
    "CREATE TABLE IF NOT EXISTS dd_trigger ("
    " obj_id INTEGER PRIMARY KEY, owner TEXT NOT NULL, trigger_name TEXT NOT NULL, trigger_type TEXT NOT NULL,"
    " triggering_event TEXT NOT NULL, table_owner TEXT, base_object_type TEXT NOT NULL DEFAULT 'TABLE',"
    " table_name TEXT, column_name TEXT, referencing_names TEXT NOT NULL DEFAULT 'REFERENCING NEW AS NEW OLD AS OLD',"
    " when_clause TEXT, status TEXT NOT NULL DEFAULT 'ENABLED', description TEXT,"
    " action_type TEXT NOT NULL DEFAULT 'PL/SQL', trigger_body TEXT, UNIQUE (owner, trigger_name))",
    "CREATE INDEX IF NOT EXISTS dd_trigger_tab ON dd_trigger (table_owner, table_name)",

    "CREATE TABLE IF NOT EXISTS dd_dependency ("
    " owner TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL, referenced_owner TEXT,"
    " referenced_name TEXT NOT NULL, referenced_type TEXT, referenced_link_name TEXT,"
    " dependency_type TEXT NOT NULL DEFAULT 'HARD')",
    "CREATE INDEX IF NOT EXISTS dd_dependency_ref ON dd_dependency (referenced_owner, referenced_name)",
    "CREATE INDEX IF NOT EXISTS dd_dependency_obj ON dd_dependency (owner, name, type)",

    "CREATE TABLE IF NOT EXISTS dd_db_link ("
    " owner TEXT NOT NULL, db_link TEXT NOT NULL, username TEXT, password TEXT, host TEXT,"
    " created TEXT NOT NULL, PRIMARY KEY (owner, db_link))",

    "CREATE TABLE IF NOT EXISTS dd_db_link_shared ("
    " owner TEXT NOT NULL, db_link TEXT NOT NULL, auth_user TEXT, auth_password TEXT, PRIMARY KEY (owner, db_link))",
    "CREATE TABLE IF NOT EXISTS dd_library ("
    " owner TEXT NOT NULL, library_name TEXT NOT NULL, file_spec TEXT, PRIMARY KEY (owner, library_name))",
    "CREATE TABLE IF NOT EXISTS dd_context ("
    " namespace TEXT PRIMARY KEY, schema TEXT NOT NULL, package TEXT NOT NULL, type TEXT NOT NULL)",

    // Advanced Queuing: queue tables, their queues and the queues' subscribers.
    "CREATE TABLE IF NOT EXISTS dd_queue_table ("
    " owner TEXT NOT NULL, queue_table TEXT NOT NULL, type TEXT NOT NULL, object_type TEXT, sort_order TEXT,"
    " recipients TEXT NOT NULL, message_grouping TEXT NOT NULL, compatible TEXT NOT NULL, primary_instance INTEGER,"
    " secondary_instance INTEGER, user_comment TEXT, secure TEXT NOT NULL, PRIMARY KEY (owner, queue_table))",
    "CREATE TABLE IF NOT EXISTS dd_queue ("
    " owner TEXT NOT NULL, name TEXT NOT NULL, queue_table TEXT NOT NULL, queue_type TEXT NOT NULL,"
    " max_retries INTEGER, retry_delay INTEGER, enqueue_enabled INTEGER NOT NULL, dequeue_enabled INTEGER NOT NULL,"
    " retention TEXT, user_comment TEXT, PRIMARY KEY (owner, name))",
    "CREATE TABLE IF NOT EXISTS dd_queue_subscriber ("
    " owner TEXT NOT NULL, queue_name TEXT NOT NULL, consumer_name TEXT NOT NULL, address TEXT NOT NULL,"
    " protocol INTEGER, transformation TEXT, delivery_mode TEXT NOT NULL, queue_to_queue TEXT NOT NULL, rule TEXT,"
    " PRIMARY KEY (owner, queue_name, consumer_name, address))",
    // The messages of every queue (state 0 ready, 1 waiting, 2 processed,
    // 3 expired) and, in a queue table for several consumers, each
    // recipient's own state of a message.
    "CREATE TABLE IF NOT EXISTS dd_aq_message ("
    " msgid BLOB PRIMARY KEY, owner TEXT NOT NULL, queue_table TEXT NOT NULL, queue TEXT NOT NULL,"
    " seq INTEGER NOT NULL, corrid TEXT, priority INTEGER NOT NULL, state INTEGER NOT NULL, delay TEXT,"
    " expiration INTEGER, enq_time TEXT NOT NULL, enq_user TEXT, deq_time TEXT, deq_user TEXT,"
    " retry_count INTEGER NOT NULL, exception_qschema TEXT, exception_queue TEXT, sender_name TEXT,"
    " sender_address TEXT, sender_protocol INTEGER, user_data)",
    "CREATE INDEX IF NOT EXISTS dd_aq_message_queue ON dd_aq_message (owner, queue, state)",
    "CREATE TABLE IF NOT EXISTS dd_aq_recipient ("
    " msgid BLOB NOT NULL, consumer_name TEXT NOT NULL, address TEXT NOT NULL, protocol INTEGER,"
    " deq_time TEXT, deq_user TEXT, PRIMARY KEY (msgid, consumer_name, address))",

    "CREATE TABLE IF NOT EXISTS dd_directory ("
    " directory_name TEXT PRIMARY KEY, directory_path TEXT NOT NULL)",

    // Resource Manager: what submit_pending_area wrote; switch privileges
    // are EXECUTE rows of dd_tab_priv on SYS.<group>.
    "CREATE TABLE IF NOT EXISTS dd_rsrc_group ("
    " consumer_group TEXT PRIMARY KEY, cpu_method TEXT, comments TEXT, status TEXT, mandatory TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS dd_rsrc_plan ("
    " plan TEXT PRIMARY KEY, cpu_method TEXT, active_sess_pool_mth TEXT, parallel_degree_limit_mth TEXT,"
    " queueing_mth TEXT, comments TEXT, status TEXT, mandatory TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS dd_rsrc_directive ("
    " plan TEXT NOT NULL, group_or_subplan TEXT NOT NULL, type TEXT NOT NULL, cpu_p1 NUMERIC, cpu_p2 NUMERIC,"
    " cpu_p3 NUMERIC, cpu_p4 NUMERIC, cpu_p5 NUMERIC, cpu_p6 NUMERIC, cpu_p7 NUMERIC, cpu_p8 NUMERIC,"
    " active_sess_pool_p1 NUMERIC, queueing_p1 NUMERIC, parallel_degree_limit_p1 NUMERIC, switch_group TEXT,"
    " switch_time NUMERIC, switch_estimate TEXT, max_est_exec_time NUMERIC, undo_pool NUMERIC,"
    " max_idle_time NUMERIC, max_idle_blocker_time NUMERIC, switch_time_in_call NUMERIC, comments TEXT,"
    " status TEXT, mandatory TEXT NOT NULL, PRIMARY KEY (plan, group_or_subplan))",
    "CREATE TABLE IF NOT EXISTS dd_rsrc_initial (username TEXT PRIMARY KEY, consumer_group TEXT NOT NULL)",

    "CREATE TABLE IF NOT EXISTS dd_job ("
    " job INTEGER PRIMARY KEY, log_user TEXT NOT NULL, priv_user TEXT NOT NULL, schema_user TEXT NOT NULL,"
    " last_date TEXT, this_date TEXT, next_date TEXT NOT NULL, total_time INTEGER NOT NULL DEFAULT 0,"
    " broken TEXT NOT NULL DEFAULT 'N', interval TEXT NOT NULL, failures INTEGER, what TEXT NOT NULL,"
    " nls_env TEXT, misc_env TEXT, instance INTEGER NOT NULL DEFAULT 0)",

    // The scheduler: jobs, their argument values and runs, job classes,
    // programs, schedules, windows and window groups.
    "CREATE TABLE IF NOT EXISTS dd_sched_job ("
    " owner TEXT NOT NULL, job_name TEXT NOT NULL, job_creator TEXT NOT NULL, client_id TEXT, global_uid TEXT,"
    " program_owner TEXT, program_name TEXT, job_type TEXT, job_action TEXT, number_of_arguments INTEGER,"
    " schedule_owner TEXT, schedule_name TEXT, schedule_type TEXT, start_date TEXT, repeat_interval TEXT,"
    " event_queue_owner TEXT, event_queue_name TEXT, event_queue_agent TEXT, event_condition TEXT, end_date TEXT,"
    " job_class TEXT, enabled TEXT NOT NULL DEFAULT 'FALSE', auto_drop TEXT NOT NULL DEFAULT 'TRUE',"
    " restartable TEXT NOT NULL DEFAULT 'FALSE', state TEXT NOT NULL DEFAULT 'DISABLED',"
    " job_priority INTEGER NOT NULL DEFAULT 3, run_count INTEGER NOT NULL DEFAULT 0, max_runs INTEGER,"
    " failure_count INTEGER NOT NULL DEFAULT 0, max_failures INTEGER, retry_count INTEGER NOT NULL DEFAULT 0,"
    " last_start_date TEXT, last_run_duration TEXT, next_run_date TEXT, schedule_limit TEXT,"
    " max_run_duration TEXT, logging_level TEXT NOT NULL DEFAULT 'RUNS',"
    " stop_on_window_close TEXT NOT NULL DEFAULT 'FALSE', raise_events TEXT, comments TEXT,"
    " running_since TEXT, next_run_epoch INTEGER, anchor_date TEXT, PRIMARY KEY (owner, job_name))",
    "CREATE TABLE IF NOT EXISTS dd_sched_job_arg ("
    " owner TEXT NOT NULL, job_name TEXT NOT NULL, argument_name TEXT, argument_position INTEGER NOT NULL,"
    " argument_type TEXT, value TEXT, out_argument TEXT NOT NULL DEFAULT 'FALSE',"
    " PRIMARY KEY (owner, job_name, argument_position))",
    "CREATE TABLE IF NOT EXISTS dd_sched_job_log ("
    " log_id INTEGER PRIMARY KEY, log_date TEXT NOT NULL, owner TEXT NOT NULL, job_name TEXT NOT NULL,"
    " job_class TEXT, operation TEXT NOT NULL, status TEXT, user_name TEXT, client_id TEXT, global_uid TEXT,"
    " additional_info TEXT)",
    "CREATE TABLE IF NOT EXISTS dd_sched_job_run ("
    " log_id INTEGER PRIMARY KEY, log_date TEXT NOT NULL, owner TEXT NOT NULL, job_name TEXT NOT NULL,"
    " status TEXT NOT NULL, error_number INTEGER NOT NULL DEFAULT 0, req_start_date TEXT,"
    " actual_start_date TEXT, run_duration TEXT, session_id INTEGER, additional_info TEXT)",
    "CREATE TABLE IF NOT EXISTS dd_sched_job_class ("
    " job_class_name TEXT PRIMARY KEY, resource_consumer_group TEXT, service TEXT,"
    " logging_level TEXT NOT NULL DEFAULT 'RUNS', log_history INTEGER, comments TEXT)",
    "CREATE TABLE IF NOT EXISTS dd_sched_program ("
    " owner TEXT NOT NULL, program_name TEXT NOT NULL, program_type TEXT NOT NULL, program_action TEXT,"
    " number_of_arguments INTEGER NOT NULL DEFAULT 0, enabled TEXT NOT NULL DEFAULT 'FALSE',"
    " detached TEXT NOT NULL DEFAULT 'FALSE', comments TEXT, PRIMARY KEY (owner, program_name))",
    "CREATE TABLE IF NOT EXISTS dd_sched_program_arg ("
    " owner TEXT NOT NULL, program_name TEXT NOT NULL, argument_name TEXT, argument_position INTEGER NOT NULL,"
    " argument_type TEXT, default_value TEXT, out_argument TEXT NOT NULL DEFAULT 'FALSE',"
    " PRIMARY KEY (owner, program_name, argument_position))",
    "CREATE TABLE IF NOT EXISTS dd_sched_schedule ("
    " owner TEXT NOT NULL, schedule_name TEXT NOT NULL, schedule_type TEXT NOT NULL, start_date TEXT,"
    " repeat_interval TEXT, event_queue_owner TEXT, event_queue_name TEXT, event_queue_agent TEXT,"
    " event_condition TEXT, end_date TEXT, comments TEXT, PRIMARY KEY (owner, schedule_name))",
    "CREATE TABLE IF NOT EXISTS dd_sched_window ("
    " window_name TEXT PRIMARY KEY, resource_plan TEXT, schedule_owner TEXT, schedule_name TEXT,"
    " start_date TEXT, repeat_interval TEXT, end_date TEXT, duration TEXT, window_priority TEXT NOT NULL DEFAULT 'LOW',"
    " next_start_date TEXT, enabled TEXT NOT NULL DEFAULT 'TRUE', active TEXT NOT NULL DEFAULT 'FALSE', comments TEXT)",
    "CREATE TABLE IF NOT EXISTS dd_sched_window_group ("
    " window_group_name TEXT PRIMARY KEY, enabled TEXT NOT NULL DEFAULT 'TRUE', comments TEXT)",
    "CREATE TABLE IF NOT EXISTS dd_sched_wingroup_member ("
    " window_group_name TEXT NOT NULL, window_name TEXT NOT NULL, PRIMARY KEY (window_group_name, window_name))",
    // A window's next opening by its schedule, and while it is open, when it closes.
    "CREATE TABLE IF NOT EXISTS dd_sched_window_run ("
    " window_name TEXT PRIMARY KEY, next_start_epoch INTEGER, opened_date TEXT, close_epoch INTEGER,"
    " manual_duration TEXT)",
    "CREATE TABLE IF NOT EXISTS dd_sched_window_log ("
    " log_id INTEGER PRIMARY KEY, log_date TEXT NOT NULL, window_name TEXT NOT NULL, operation TEXT NOT NULL,"
    " status TEXT, user_name TEXT, additional_info TEXT)",

    "CREATE TABLE IF NOT EXISTS dd_recyclebin ("
    " obj_id INTEGER PRIMARY KEY, owner TEXT NOT NULL, object_name TEXT NOT NULL, original_name TEXT NOT NULL,"
    " operation TEXT NOT NULL DEFAULT 'DROP', type TEXT NOT NULL, ts_name TEXT, createtime TEXT, droptime TEXT,"
    " dropscn INTEGER, partition_name TEXT, can_undrop TEXT NOT NULL DEFAULT 'YES', can_purge TEXT NOT NULL DEFAULT 'YES',"
    " related INTEGER NOT NULL, base_object INTEGER NOT NULL, purge_object INTEGER NOT NULL, space INTEGER NOT NULL DEFAULT 8)",
    "CREATE INDEX IF NOT EXISTS dd_recyclebin_name ON dd_recyclebin (owner, object_name)",
    "CREATE INDEX IF NOT EXISTS dd_recyclebin_base ON dd_recyclebin (base_object)",

    "CREATE TABLE IF NOT EXISTS dd_parameter ("
    " num INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, type INTEGER NOT NULL, value TEXT,"
    " isdefault TEXT NOT NULL DEFAULT 'TRUE', description TEXT)",
    "CREATE TABLE IF NOT EXISTS dd_counter (name TEXT PRIMARY KEY, value INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS dd_banner (seq INTEGER PRIMARY KEY, banner TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS dd_database ("
    " dbid INTEGER NOT NULL, name TEXT NOT NULL, created TEXT NOT NULL, host_name TEXT NOT NULL,"
    " version TEXT NOT NULL, startup_time TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS dd_nls (seq INTEGER PRIMARY KEY, parameter TEXT NOT NULL, value TEXT)",
    "CREATE TABLE IF NOT EXISTS dd_system_privilege (privilege INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE)",
    "CREATE TRIGGER IF NOT EXISTS dd_table_space_insert AFTER INSERT ON dd_table BEGIN"
    " INSERT OR IGNORE INTO dd_space_todo VALUES ('T', NEW.obj_id); END",
    "CREATE TRIGGER IF NOT EXISTS dd_table_space_delete AFTER DELETE ON dd_table BEGIN"
    " INSERT OR IGNORE INTO dd_space_todo VALUES ('T', OLD.obj_id); END",
    "CREATE TRIGGER IF NOT EXISTS dd_table_space_update AFTER UPDATE ON dd_table BEGIN"
    " INSERT OR IGNORE INTO dd_space_todo VALUES ('T', NEW.obj_id); END",
    "CREATE TRIGGER IF NOT EXISTS dd_index_space_insert AFTER INSERT ON dd_index BEGIN"
    " INSERT OR IGNORE INTO dd_space_todo VALUES ('I', NEW.obj_id); END",
    "CREATE TRIGGER IF NOT EXISTS dd_index_space_delete AFTER DELETE ON dd_index BEGIN"
    " INSERT OR IGNORE INTO dd_space_todo VALUES ('I', OLD.obj_id); END",
    "CREATE TRIGGER IF NOT EXISTS dd_index_space_update AFTER UPDATE ON dd_index BEGIN"
    " INSERT OR IGNORE INTO dd_space_todo VALUES ('I', NEW.obj_id); END",
    "CREATE TRIGGER IF NOT EXISTS dd_cluster_space_insert AFTER INSERT ON dd_cluster BEGIN"
    " INSERT OR IGNORE INTO dd_space_todo VALUES ('C', NEW.obj_id); END",
    "CREATE TRIGGER IF NOT EXISTS dd_cluster_space_delete AFTER DELETE ON dd_cluster BEGIN"
    " INSERT OR IGNORE INTO dd_space_todo VALUES ('C', OLD.obj_id); END",
    "CREATE TRIGGER IF NOT EXISTS dd_cluster_space_update AFTER UPDATE ON dd_cluster BEGIN"
    " INSERT OR IGNORE INTO dd_space_todo VALUES ('C', NEW.obj_id); END",
    "CREATE TRIGGER IF NOT EXISTS dd_partition_space_insert AFTER INSERT ON dd_partition BEGIN"
    " INSERT OR IGNORE INTO dd_space_todo SELECT 'T', obj_id FROM dd_table"
    " WHERE NEW.object_type = 'TABLE' AND owner = NEW.owner AND table_name = NEW.object_name;"
    " INSERT OR IGNORE INTO dd_space_todo SELECT 'I', obj_id FROM dd_index"
    " WHERE NEW.object_type = 'INDEX' AND owner = NEW.owner AND index_name = NEW.object_name; END",
    "CREATE TRIGGER IF NOT EXISTS dd_partition_space_delete AFTER DELETE ON dd_partition BEGIN"
    " INSERT OR IGNORE INTO dd_space_todo SELECT 'T', obj_id FROM dd_table"
    " WHERE OLD.object_type = 'TABLE' AND owner = OLD.owner AND table_name = OLD.object_name;"
    " INSERT OR IGNORE INTO dd_space_todo SELECT 'I', obj_id FROM dd_index"
    " WHERE OLD.object_type = 'INDEX' AND owner = OLD.owner AND index_name = OLD.object_name; END",
    "CREATE TRIGGER IF NOT EXISTS dd_partition_space_update AFTER UPDATE ON dd_partition BEGIN"
    " INSERT OR IGNORE INTO dd_space_todo SELECT 'T', obj_id FROM dd_table"
    " WHERE NEW.object_type = 'TABLE' AND owner = NEW.owner AND table_name = NEW.object_name;"
    " INSERT OR IGNORE INTO dd_space_todo SELECT 'I', obj_id FROM dd_index"
    " WHERE NEW.object_type = 'INDEX' AND owner = NEW.owner AND index_name = NEW.object_name; END",
};

#undef DD_STORAGE_COLUMNS

}  // namespace

std::span<const char* const> baseTableStatements() { return kBaseTables; }

}  // namespace tarvik::server::dictionary

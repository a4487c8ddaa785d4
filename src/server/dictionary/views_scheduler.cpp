#include "server/dictionary/view_families.h"

// The scheduler's views: jobs with their argument values and runs, job
// classes, programs and their arguments, schedules, windows and window
// groups.

namespace tarvik::server::dictionary {

#define TSTZ " TIMESTAMP(6) WITH TIME ZONE"

const std::vector<Family>& schedulerFamilies() {
  static const std::vector<Family> families = {
      {"SCHEDULER_JOBS",
       "OWNER VARCHAR2(30), JOB_NAME VARCHAR2(30), JOB_SUBNAME VARCHAR2(30), JOB_CREATOR VARCHAR2(30), "
       "CLIENT_ID VARCHAR2(64), GLOBAL_UID VARCHAR2(32), PROGRAM_OWNER VARCHAR2(4000), PROGRAM_NAME VARCHAR2(4000), "
       "JOB_TYPE VARCHAR2(16), JOB_ACTION VARCHAR2(4000), NUMBER_OF_ARGUMENTS NUMBER, SCHEDULE_OWNER VARCHAR2(4000), "
       "SCHEDULE_NAME VARCHAR2(4000), SCHEDULE_TYPE VARCHAR2(12), START_DATE" TSTZ ", REPEAT_INTERVAL VARCHAR2(4000), "
       "EVENT_QUEUE_OWNER VARCHAR2(30), EVENT_QUEUE_NAME VARCHAR2(30), EVENT_QUEUE_AGENT VARCHAR2(30), "
       "EVENT_CONDITION VARCHAR2(4000), EVENT_RULE VARCHAR2(65), END_DATE" TSTZ ", JOB_CLASS VARCHAR2(30), "
       "ENABLED VARCHAR2(5), AUTO_DROP VARCHAR2(5), RESTARTABLE VARCHAR2(5), STATE VARCHAR2(15), "
       "JOB_PRIORITY NUMBER, RUN_COUNT NUMBER, MAX_RUNS NUMBER, FAILURE_COUNT NUMBER, MAX_FAILURES NUMBER, "
       "RETRY_COUNT NUMBER, LAST_START_DATE" TSTZ ", LAST_RUN_DURATION INTERVAL DAY(9) TO SECOND(6), NEXT_RUN_DATE" TSTZ ", "
       "SCHEDULE_LIMIT INTERVAL DAY(3) TO SECOND(0), MAX_RUN_DURATION INTERVAL DAY(3) TO SECOND(0), LOGGING_LEVEL VARCHAR2(4), "
       "STOP_ON_WINDOW_CLOSE VARCHAR2(5), INSTANCE_STICKINESS VARCHAR2(5), RAISE_EVENTS VARCHAR2(4000), "
       "SYSTEM VARCHAR2(5), JOB_WEIGHT NUMBER, NLS_ENV VARCHAR2(4000), SOURCE VARCHAR2(128), "
       "DESTINATION VARCHAR2(128), COMMENTS VARCHAR2(240), FLAGS NUMBER",
       "SELECT owner, job_name, NULL, job_creator, client_id, global_uid, program_owner, program_name, job_type, "
       "job_action, number_of_arguments, schedule_owner, schedule_name, schedule_type, start_date, repeat_interval, "
       "event_queue_owner, event_queue_name, event_queue_agent, event_condition, NULL, end_date, job_class, enabled, "
       "auto_drop, restartable, state, job_priority, run_count, max_runs, failure_count, max_failures, retry_count, "
       "last_start_date, last_run_duration, next_run_date, schedule_limit, max_run_duration, logging_level, "
       "stop_on_window_close, 'TRUE', raise_events, 'FALSE', 1, NULL, NULL, NULL, comments, 0 FROM dd_sched_job",
       "OWNER", "dd_can_see(OWNER, JOB_NAME, 'JOB')"},

      {"SCHEDULER_JOB_ARGS",
       "OWNER VARCHAR2(30), JOB_NAME VARCHAR2(30), ARGUMENT_NAME VARCHAR2(30), ARGUMENT_POSITION NUMBER, "
       "ARGUMENT_TYPE VARCHAR2(61), VALUE VARCHAR2(4000), ANYDATA_VALUE VARCHAR2(4000), OUT_ARGUMENT VARCHAR2(5)",
       "SELECT owner, job_name, argument_name, argument_position, argument_type, value, NULL, out_argument "
       "FROM dd_sched_job_arg",
       "OWNER", "dd_can_see(OWNER, JOB_NAME, 'JOB')"},

      {"SCHEDULER_JOB_LOG",
       "LOG_ID NUMBER, LOG_DATE" TSTZ ", OWNER VARCHAR2(30), JOB_NAME VARCHAR2(65), JOB_SUBNAME VARCHAR2(65), "
       "JOB_CLASS VARCHAR2(30), OPERATION VARCHAR2(30), STATUS VARCHAR2(30), USER_NAME VARCHAR2(30), "
       "CLIENT_ID VARCHAR2(64), GLOBAL_UID VARCHAR2(32), ADDITIONAL_INFO VARCHAR2(4000)",
       "SELECT log_id, log_date, owner, job_name, NULL, job_class, operation, status, user_name, client_id, "
       "global_uid, additional_info FROM dd_sched_job_log",
       "OWNER", "(OWNER = dd_user() OR dd_can_see(OWNER, JOB_NAME, 'JOB'))"},

      {"SCHEDULER_JOB_RUN_DETAILS",
       "LOG_ID NUMBER, LOG_DATE" TSTZ ", OWNER VARCHAR2(30), JOB_NAME VARCHAR2(65), JOB_SUBNAME VARCHAR2(65), "
       "STATUS VARCHAR2(30), ERROR# NUMBER, REQ_START_DATE" TSTZ ", ACTUAL_START_DATE" TSTZ ", "
       "RUN_DURATION INTERVAL DAY(3) TO SECOND(0), INSTANCE_ID NUMBER, SESSION_ID VARCHAR2(30), SLAVE_PID VARCHAR2(30), "
       "CPU_USED INTERVAL DAY(3) TO SECOND(2), ADDITIONAL_INFO VARCHAR2(4000)",
       "SELECT log_id, log_date, owner, job_name, NULL, status, error_number, req_start_date, actual_start_date, "
       "run_duration, 1, session_id, NULL, NULL, additional_info FROM dd_sched_job_run",
       "OWNER", "(OWNER = dd_user() OR dd_can_see(OWNER, JOB_NAME, 'JOB'))"},

      {"SCHEDULER_JOB_CLASSES",
       "JOB_CLASS_NAME VARCHAR2(30), RESOURCE_CONSUMER_GROUP VARCHAR2(30), SERVICE VARCHAR2(64), "
       "LOGGING_LEVEL VARCHAR2(4), LOG_HISTORY NUMBER, COMMENTS VARCHAR2(240)",
       "SELECT job_class_name, resource_consumer_group, service, logging_level, log_history, comments "
       "FROM dd_sched_job_class",
       "", "1", false, kAll | kDba},

      {"SCHEDULER_PROGRAMS",
       "OWNER VARCHAR2(30), PROGRAM_NAME VARCHAR2(30), PROGRAM_TYPE VARCHAR2(16), PROGRAM_ACTION VARCHAR2(4000), "
       "NUMBER_OF_ARGUMENTS NUMBER, ENABLED VARCHAR2(5), DETACHED VARCHAR2(5), COMMENTS VARCHAR2(240)",
       "SELECT owner, program_name, program_type, program_action, number_of_arguments, enabled, detached, comments "
       "FROM dd_sched_program",
       "OWNER", "dd_can_see(OWNER, PROGRAM_NAME, 'PROGRAM')"},

      {"SCHEDULER_PROGRAM_ARGS",
       "OWNER VARCHAR2(30), PROGRAM_NAME VARCHAR2(30), ARGUMENT_NAME VARCHAR2(30), ARGUMENT_POSITION NUMBER, "
       "ARGUMENT_TYPE VARCHAR2(61), METADATA_ATTRIBUTE VARCHAR2(19), DEFAULT_VALUE VARCHAR2(4000), "
       "DEFAULT_ANYDATA_VALUE VARCHAR2(4000), OUT_ARGUMENT VARCHAR2(5)",
       "SELECT owner, program_name, argument_name, argument_position, argument_type, NULL, default_value, NULL, "
       "out_argument FROM dd_sched_program_arg",
       "OWNER", "dd_can_see(OWNER, PROGRAM_NAME, 'PROGRAM')"},

      {"SCHEDULER_SCHEDULES",
       "OWNER VARCHAR2(30), SCHEDULE_NAME VARCHAR2(30), SCHEDULE_TYPE VARCHAR2(8), START_DATE" TSTZ ", "
       "REPEAT_INTERVAL VARCHAR2(4000), EVENT_QUEUE_OWNER VARCHAR2(30), EVENT_QUEUE_NAME VARCHAR2(30), "
       "EVENT_QUEUE_AGENT VARCHAR2(30), EVENT_CONDITION VARCHAR2(4000), EVENT_RULE VARCHAR2(65), END_DATE" TSTZ ", "
       "COMMENTS VARCHAR2(240)",
       "SELECT owner, schedule_name, schedule_type, start_date, repeat_interval, event_queue_owner, "
       "event_queue_name, event_queue_agent, event_condition, NULL, end_date, comments FROM dd_sched_schedule",
       "OWNER", "dd_can_see(OWNER, SCHEDULE_NAME, 'SCHEDULE')"},

      {"SCHEDULER_WINDOWS",
       "WINDOW_NAME VARCHAR2(30), RESOURCE_PLAN VARCHAR2(30), SCHEDULE_OWNER VARCHAR2(30), "
       "SCHEDULE_NAME VARCHAR2(30), SCHEDULE_TYPE VARCHAR2(8), START_DATE" TSTZ ", REPEAT_INTERVAL VARCHAR2(4000), "
       "END_DATE" TSTZ ", DURATION INTERVAL DAY(3) TO SECOND(0), WINDOW_PRIORITY VARCHAR2(4), NEXT_START_DATE" TSTZ ", "
       "LAST_START_DATE" TSTZ ", ENABLED VARCHAR2(5), ACTIVE VARCHAR2(5), MANUAL_OPEN_TIME" TSTZ ", "
       "MANUAL_DURATION INTERVAL DAY(3) TO SECOND(0), COMMENTS VARCHAR2(240)",
       "SELECT window_name, resource_plan, schedule_owner, schedule_name, "
       "CASE WHEN schedule_name IS NULL THEN 'CALENDAR' ELSE 'NAMED' END, start_date, repeat_interval, end_date, "
       "duration, window_priority, next_start_date, (SELECT max(l.log_date) FROM dd_sched_window_log l WHERE "
       "l.window_name = w.window_name AND l.operation = 'OPEN'), enabled, active, (SELECT r.opened_date FROM "
       "dd_sched_window_run r WHERE r.window_name = w.window_name AND r.manual_duration IS NOT NULL), (SELECT "
       "r.manual_duration FROM dd_sched_window_run r WHERE r.window_name = w.window_name), comments "
       "FROM dd_sched_window w",
       "", "1", false, kAll | kDba},

      {"SCHEDULER_WINDOW_GROUPS",
       "WINDOW_GROUP_NAME VARCHAR2(30), ENABLED VARCHAR2(5), NUMBER_OF_WINDOWS NUMBER, NEXT_START_DATE VARCHAR2(64), "
       "NEXT_START_WINDOW VARCHAR2(30), COMMENTS VARCHAR2(240)",
       "SELECT g.window_group_name, g.enabled, (SELECT count(*) FROM dd_sched_wingroup_member m "
       "WHERE m.window_group_name = g.window_group_name), NULL, NULL, g.comments FROM dd_sched_window_group g",
       "", "1", false, kAll | kDba},

      {"SCHEDULER_WINDOW_LOG",
       "LOG_ID NUMBER, LOG_DATE" TSTZ ", WINDOW_NAME VARCHAR2(65), OPERATION VARCHAR2(30), STATUS VARCHAR2(30), "
       "USER_NAME VARCHAR2(30), CLIENT_ID VARCHAR2(64), GLOBAL_UID VARCHAR2(32), ADDITIONAL_INFO VARCHAR2(4000)",
       "SELECT log_id, log_date, window_name, operation, status, user_name, NULL, NULL, additional_info "
       "FROM dd_sched_window_log",
       "", "1", false, kAll | kDba},

      {"SCHEDULER_WINGROUP_MEMBERS", "WINDOW_GROUP_NAME VARCHAR2(30), WINDOW_NAME VARCHAR2(30)",
       "SELECT window_group_name, window_name FROM dd_sched_wingroup_member", "", "1", false, kAll | kDba},
  };
  return families;
}

#undef TSTZ

}  // namespace tarvik::server::dictionary

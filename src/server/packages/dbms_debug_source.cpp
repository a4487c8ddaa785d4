#include "server/engine/catalog.h"
#include "server/engine/sqlite_util.h"
#include "server/packages/packages.h"
#include "server/plsql/frontend.h"
#include "server/plsql/units.h"

// SYS.DBMS_DEBUG as PL/SQL: its types, constants and signatures are the
// package's own, and each call hands over to the native DBMS_DEBUG_CORE
// procedures (dbms_debug.cpp), which fill the records field by field.

namespace tarvik::server::packages {

namespace {

const char* kSpec = R"(PACKAGE DBMS_DEBUG AS
  TYPE program_info IS RECORD (
    namespace      BINARY_INTEGER,
    name           VARCHAR2(30),
    owner          VARCHAR2(30),
    dblink         VARCHAR2(30),
    line#          BINARY_INTEGER,
    libunittype    BINARY_INTEGER,
    entrypointname VARCHAR2(30));
  TYPE runtime_info IS RECORD (
    line#            BINARY_INTEGER,
    terminated       BINARY_INTEGER,
    breakpoint       BINARY_INTEGER,
    stackdepth       BINARY_INTEGER,
    interpreterdepth BINARY_INTEGER,
    reason           BINARY_INTEGER,
    program          program_info,
    oer              PLS_INTEGER);
  TYPE backtrace_table IS TABLE OF program_info INDEX BY BINARY_INTEGER;

  namespace_cursor              CONSTANT BINARY_INTEGER := 0;
  namespace_pkgspec_or_toplevel CONSTANT BINARY_INTEGER := 1;
  namespace_pkg_body            CONSTANT BINARY_INTEGER := 2;
  namespace_trigger             CONSTANT BINARY_INTEGER := 3;
  namespace_none                CONSTANT BINARY_INTEGER := 255;

  libunittype_cursor       CONSTANT BINARY_INTEGER := 0;
  libunittype_procedure    CONSTANT BINARY_INTEGER := 7;
  libunittype_function     CONSTANT BINARY_INTEGER := 8;
  libunittype_package      CONSTANT BINARY_INTEGER := 9;
  libunittype_package_body CONSTANT BINARY_INTEGER := 11;
  libunittype_trigger      CONSTANT BINARY_INTEGER := 12;
  libunittype_unknown      CONSTANT BINARY_INTEGER := -1;

  break_exception  CONSTANT PLS_INTEGER := 2;
  break_any_call   CONSTANT PLS_INTEGER := 12;
  break_return     CONSTANT PLS_INTEGER := 16;
  break_next_line  CONSTANT PLS_INTEGER := 32;
  break_any_return CONSTANT PLS_INTEGER := 512;
  break_handler    CONSTANT PLS_INTEGER := 2048;
  abort_execution  CONSTANT PLS_INTEGER := 8192;

  info_getstackdepth CONSTANT PLS_INTEGER := 2;
  info_getbreakpoint CONSTANT PLS_INTEGER := 4;
  info_getlineinfo   CONSTANT PLS_INTEGER := 8;
  info_getoerinfo    CONSTANT PLS_INTEGER := 32;

  reason_none                 CONSTANT BINARY_INTEGER := 0;
  reason_interpreter_starting CONSTANT BINARY_INTEGER := 2;
  reason_breakpoint           CONSTANT BINARY_INTEGER := 3;
  reason_enter                CONSTANT BINARY_INTEGER := 6;
  reason_return               CONSTANT BINARY_INTEGER := 7;
  reason_finish               CONSTANT BINARY_INTEGER := 8;
  reason_line                 CONSTANT BINARY_INTEGER := 9;
  reason_interrupt            CONSTANT BINARY_INTEGER := 10;
  reason_exception            CONSTANT BINARY_INTEGER := 11;
  reason_exit                 CONSTANT BINARY_INTEGER := 15;
  reason_handler              CONSTANT BINARY_INTEGER := 16;
  reason_timeout              CONSTANT BINARY_INTEGER := 17;
  reason_abort                CONSTANT BINARY_INTEGER := 21;
  reason_knl_exit             CONSTANT BINARY_INTEGER := 25;

  success               CONSTANT BINARY_INTEGER := 0;
  error_bogus_frame     CONSTANT BINARY_INTEGER := 1;
  error_no_debug_info   CONSTANT BINARY_INTEGER := 2;
  error_no_such_object  CONSTANT BINARY_INTEGER := 3;
  error_unknown_type    CONSTANT BINARY_INTEGER := 4;
  error_illegal_value   CONSTANT BINARY_INTEGER := 5;
  error_illegal_null    CONSTANT BINARY_INTEGER := 6;
  error_value_malformed CONSTANT BINARY_INTEGER := 7;
  error_other           CONSTANT BINARY_INTEGER := 8;
  error_name_incomplete CONSTANT BINARY_INTEGER := 11;
  error_illegal_line    CONSTANT BINARY_INTEGER := 12;
  error_no_such_breakpt CONSTANT BINARY_INTEGER := 13;
  error_idle_breakpt    CONSTANT BINARY_INTEGER := 14;
  error_stale_breakpt   CONSTANT BINARY_INTEGER := 15;
  error_bad_handle      CONSTANT BINARY_INTEGER := 16;
  error_unimplemented   CONSTANT BINARY_INTEGER := 17;
  error_indexed_table   CONSTANT BINARY_INTEGER := 18;
  error_illegal_index   CONSTANT BINARY_INTEGER := 19;
  error_communication   CONSTANT BINARY_INTEGER := 29;
  error_timeout         CONSTANT BINARY_INTEGER := 31;
  error_nullvalue       CONSTANT BINARY_INTEGER := 32;
  error_nullcollection  CONSTANT BINARY_INTEGER := 40;

  PROCEDURE probe_version (major OUT BINARY_INTEGER, minor OUT BINARY_INTEGER);
  FUNCTION initialize (debug_session_id IN VARCHAR2 := NULL, diagnostics IN BINARY_INTEGER := 0) RETURN VARCHAR2;
  PROCEDURE debug_on (no_client_side_plsql_engine IN BOOLEAN := TRUE, immediate IN BOOLEAN := FALSE);
  PROCEDURE debug_off;
  PROCEDURE attach_session (debug_session_id IN VARCHAR2, diagnostics IN BINARY_INTEGER := 0);
  PROCEDURE detach_session;
  FUNCTION set_timeout (timeout IN BINARY_INTEGER) RETURN BINARY_INTEGER;
  FUNCTION synchronize (run_info OUT runtime_info, info_requested IN BINARY_INTEGER := NULL) RETURN BINARY_INTEGER;
  FUNCTION continue (run_info IN OUT runtime_info, breakflags IN BINARY_INTEGER,
                     info_requested IN BINARY_INTEGER := NULL) RETURN BINARY_INTEGER;
  PROCEDURE print_backtrace (listing IN OUT backtrace_table);
  FUNCTION set_breakpoint (program IN program_info, line# IN BINARY_INTEGER, breakpoint# OUT BINARY_INTEGER,
                           fuzzy IN BINARY_INTEGER := 0, iterations IN BINARY_INTEGER := 0) RETURN BINARY_INTEGER;
  FUNCTION delete_breakpoint (breakpoint IN BINARY_INTEGER) RETURN BINARY_INTEGER;
  FUNCTION get_value (variable_name IN VARCHAR2, frame# IN BINARY_INTEGER, scalar_value OUT VARCHAR2,
                      format IN VARCHAR2 := NULL) RETURN BINARY_INTEGER;
  FUNCTION set_value (frame# IN BINARY_INTEGER, assignment_statement IN VARCHAR2) RETURN BINARY_INTEGER;
END DBMS_DEBUG;
)";

const char* kBody = R"(PACKAGE BODY DBMS_DEBUG AS
  PROCEDURE probe_version (major OUT BINARY_INTEGER, minor OUT BINARY_INTEGER) IS
  BEGIN
    major := 2;
    minor := 4;
  END;

  FUNCTION initialize (debug_session_id IN VARCHAR2 := NULL, diagnostics IN BINARY_INTEGER := 0) RETURN VARCHAR2 IS
    id VARCHAR2(30);
  BEGIN
    DBMS_DEBUG_CORE.INITIALIZE(debug_session_id, id);
    RETURN id;
  END;

  PROCEDURE debug_on (no_client_side_plsql_engine IN BOOLEAN := TRUE, immediate IN BOOLEAN := FALSE) IS
  BEGIN
    DBMS_DEBUG_CORE.DEBUG_ON;
  END;

  PROCEDURE debug_off IS
  BEGIN
    DBMS_DEBUG_CORE.DEBUG_OFF;
  END;

  PROCEDURE attach_session (debug_session_id IN VARCHAR2, diagnostics IN BINARY_INTEGER := 0) IS
  BEGIN
    DBMS_DEBUG_CORE.ATTACH_SESSION(debug_session_id);
  END;

  PROCEDURE detach_session IS
  BEGIN
    DBMS_DEBUG_CORE.DETACH_SESSION;
  END;

  FUNCTION set_timeout (timeout IN BINARY_INTEGER) RETURN BINARY_INTEGER IS
    r BINARY_INTEGER;
  BEGIN
    DBMS_DEBUG_CORE.SET_TIMEOUT(timeout, r);
    RETURN r;
  END;

  FUNCTION synchronize (run_info OUT runtime_info, info_requested IN BINARY_INTEGER := NULL) RETURN BINARY_INTEGER IS
    r runtime_info;
    p program_info;
    rst BINARY_INTEGER;
  BEGIN
    DBMS_DEBUG_CORE.SYNCHRONIZE(info_requested, rst, r.line#, r.terminated, r.breakpoint, r.stackdepth,
      r.interpreterdepth, r.reason, r.oer, p.namespace, p.name, p.owner, p.dblink, p.line#, p.libunittype,
      p.entrypointname);
    r.program := p;
    run_info := r;
    RETURN rst;
  END;

  FUNCTION continue (run_info IN OUT runtime_info, breakflags IN BINARY_INTEGER,
                     info_requested IN BINARY_INTEGER := NULL) RETURN BINARY_INTEGER IS
    r runtime_info;
    p program_info;
    rst BINARY_INTEGER;
  BEGIN
    DBMS_DEBUG_CORE.CONTINUE(breakflags, rst, r.line#, r.terminated, r.breakpoint, r.stackdepth,
      r.interpreterdepth, r.reason, r.oer, p.namespace, p.name, p.owner, p.dblink, p.line#, p.libunittype,
      p.entrypointname);
    r.program := p;
    run_info := r;
    RETURN rst;
  END;

  PROCEDURE print_backtrace (listing IN OUT backtrace_table) IS
    n BINARY_INTEGER;
    p program_info;
  BEGIN
    listing.DELETE;
    DBMS_DEBUG_CORE.BACKTRACE(n);
    FOR i IN 1 .. n LOOP
      DBMS_DEBUG_CORE.FRAME(i, p.namespace, p.name, p.owner, p.dblink, p.line#, p.libunittype, p.entrypointname);
      listing(i) := p;
    END LOOP;
  END;

  FUNCTION set_breakpoint (program IN program_info, line# IN BINARY_INTEGER, breakpoint# OUT BINARY_INTEGER,
                           fuzzy IN BINARY_INTEGER := 0, iterations IN BINARY_INTEGER := 0) RETURN BINARY_INTEGER IS
    rst BINARY_INTEGER;
    n BINARY_INTEGER;
  BEGIN
    DBMS_DEBUG_CORE.SET_BREAKPOINT(program.namespace, program.name, program.owner, program.dblink, line#,
      iterations, rst, n);
    breakpoint# := n;
    RETURN rst;
  END;

  FUNCTION delete_breakpoint (breakpoint IN BINARY_INTEGER) RETURN BINARY_INTEGER IS
    rst BINARY_INTEGER;
  BEGIN
    DBMS_DEBUG_CORE.DELETE_BREAKPOINT(breakpoint, rst);
    RETURN rst;
  END;

  FUNCTION get_value (variable_name IN VARCHAR2, frame# IN BINARY_INTEGER, scalar_value OUT VARCHAR2,
                      format IN VARCHAR2 := NULL) RETURN BINARY_INTEGER IS
    rst BINARY_INTEGER;
    v VARCHAR2(32767);
  BEGIN
    DBMS_DEBUG_CORE.GET_VALUE(variable_name, frame#, v, rst);
    scalar_value := v;
    RETURN rst;
  END;

  FUNCTION set_value (frame# IN BINARY_INTEGER, assignment_statement IN VARCHAR2) RETURN BINARY_INTEGER IS
    rst BINARY_INTEGER;
  BEGIN
    DBMS_DEBUG_CORE.SET_VALUE(frame#, assignment_statement, rst);
    RETURN rst;
  END;
END DBMS_DEBUG;
)";

}  // namespace

void storeSystemSource(sqlite3* db, const char* package, const char* type, const char* text) {
  Stmt none(db, "SELECT 1 FROM dd_source WHERE owner = 'SYS' AND name = ?1 AND type = ?2");
  none.bind(1, package).bind(2, type);
  if (none.step()) return;
  int line = 0;
  for (const std::string& l : plsql::sourceLines(text)) {
    Stmt st(db, "INSERT INTO dd_source (owner, name, type, line, text) VALUES ('SYS', ?1, ?2, ?3, ?4)");
    st.bind(1, package).bind(2, type).bind(3, int64_t(++line)).bind(4, l);
    st.run();
  }
}

void createDebugPackageSource(sqlite3* db) {
  storeSystemSource(db, "DBMS_DEBUG", "PACKAGE", kSpec);
  storeSystemSource(db, "DBMS_DEBUG", "PACKAGE BODY", kBody);
  // the compiler checks calls against the package's published subprograms
  Catalog c(db);
  auto pkg = c.findObject("SYS", "DBMS_DEBUG", objectNamespace("PACKAGE"));
  if (!pkg) return;
  Stmt known(db, "SELECT 1 FROM dd_procedure WHERE object_id = ?1");
  known.bind(1, pkg->id);
  if (known.step()) return;
  known.reset();
  ddl::writeArguments(db, "SYS", "DBMS_DEBUG", pkg->id, "PACKAGE", plsql::analyze(kSpec).subprograms);
}

}  // namespace tarvik::server::packages

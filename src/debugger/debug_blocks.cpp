#include "debugger/debug_blocks.h"

namespace tarvik::debugger {

namespace {

QString quoted(const QString& text) {
  QString t = text;
  return "'" + t.replace('\'', "''") + "'";
}

// The frame search shared by reading and assigning; `call` is the lines of
// the one DBMS_DEBUG call, `exit` the loop's exit condition.
QString frameSearch(const QStringList& call, const QString& exit) {
  QStringList lines = {"declare ",
                       "    i           number; ",
                       "    v_first_rst number; ",
                       "    v_frame#    number; ",
                       "begin ",
                       "    i := 0; ",
                       "    v_frame# := 0; ",
                       "    loop "};
  lines += call;
  lines += QStringList{"        if i = 0 then ",
                       "            v_first_rst := :p_rst; ",
                       "        end if; ",
                       "        exit when " + exit + " or (i = 99); ",
                       "        i := i + 1; ",
                       "        v_frame# := v_frame# + 1; ",
                       "    end loop; ",
                       "    if :p_rst <> 0 then ",
                       "        :p_rst := v_first_rst; ",
                       "    end if; ",
                       "end; "};
  return JoinLines(lines);
}

}  // namespace

QString JoinLines(const QStringList& lines) {
  QString text;
  for (const QString& l : lines) text += l + '\n';
  return text;
}

QString InitializeBlock() {
  return JoinLines({"begin ", "    SYS.DBMS_DEBUG.PROBE_VERSION(:p_major, :p_minor);",
                    "    :p_debug_session_id := SYS.DBMS_DEBUG.INITIALIZE; ", "    SYS.DBMS_DEBUG.DEBUG_ON; ", "end; "});
}

QString AttachBlock() {
  return QStringLiteral("begin SYS.DBMS_DEBUG.ATTACH_SESSION(debug_session_id => :p_debug_session_id); end;");
}

QString SynchronizeBlock() {
  return JoinLines({"declare ",
                    "    v_run_info SYS.DBMS_DEBUG.runtime_info; ",
                    "begin ",
                    "    :p_rst := SYS.DBMS_DEBUG.SYNCHRONIZE(v_run_info, 0",
                    "                                  + SYS.DBMS_DEBUG.info_getstackdepth ",
                    "                                  + SYS.DBMS_DEBUG.info_getlineinfo ",
                    "                                  + SYS.DBMS_DEBUG.info_getbreakpoint); ",
                    "    :P_NAMEspace         := v_run_info.program.namespace; ",
                    "    :P_NAME              := v_run_info.program.name; ",
                    "    :P_OWNER             := v_run_info.program.owner; ",
                    "    :p_dblink            := v_run_info.program.dblink; ",
                    "    :p_line              := v_run_info.line#; ",
                    "    :p_terminated        := v_run_info.terminated; ",
                    "    :p_breakpoint        := v_run_info.breakpoint; ",
                    "    :p_stackdepth        := v_run_info.stackdepth; ",
                    "    :p_interpreterdepth  := v_run_info.interpreterdepth; ",
                    "    :p_reason            := v_run_info.reason; ",
                    "end; "});
}

QString ContinueBlock() {
  return JoinLines({"declare ",
                    "    v_run_info SYS.DBMS_DEBUG.runtime_info; ",
                    "    v_breakflags NUMBER; ",
                    "    v_rst NUMBER; ",
                    "    v_msg VARCHAR2(4000); ",
                    "begin ",
                    QStringLiteral("    v_breakflags := ") + "       case :p_breakflags ",
                    "       when 0 then 0 ",
                    "       when 1 then dbms_debug.break_any_call ",
                    "       when 2 then dbms_debug.break_next_line ",
                    "       when 3 then dbms_debug.break_any_return ",
                    "       when 4 then dbms_debug.break_exception ",
                    "       when 5 then dbms_debug.break_return ",
                    "       when 6 then dbms_debug.break_handler ",
                    "       when 9 then dbms_debug.abort_execution ",
                    "       else        dbms_debug.break_any_call ",
                    "       end; ",
                    "    v_rst := SYS.DBMS_DEBUG.CONTINUE( ",
                    "                 run_info => v_run_info, ",
                    "                 breakflags => v_breakflags, ",
                    "                 info_requested => SYS.DBMS_DEBUG.info_getlineinfo ",
                    "                                 + SYS.DBMS_DEBUG.info_getbreakpoint ",
                    "                                 + SYS.DBMS_DEBUG.info_getstackdepth ",
                    "                                 + SYS.DBMS_DEBUG.info_getoerinfo); ",
                    "    :p_rst               := v_rst; ",
                    "    :P_NAMEspace := v_run_info.program.namespace; ",
                    "    :P_NAME      := v_run_info.program.name; ",
                    "    :P_OWNER     := v_run_info.program.owner; ",
                    "    :p_dblink    := v_run_info.program.dblink; ",
                    "    :p_line              := v_run_info.line#; ",
                    "    :p_terminated        := v_run_info.terminated; ",
                    "    :p_breakpoint        := v_run_info.breakpoint; ",
                    "    :p_stackdepth        := v_run_info.stackdepth; ",
                    "    :p_interpreterdepth  := v_run_info.interpreterdepth; ",
                    "    :p_reason            := v_run_info.reason; ",
                    "    :p_msg := v_msg; ",
                    "end; "});
}

QString BacktraceBlock() {
  return JoinLines({"declare ",
                    "    v_backtrace    SYS.DBMS_DEBUG.backtrace_table; ",
                    "    v_names        VARCHAR2(4000); ",
                    "    v_owners       VARCHAR2(4000); ",
                    "    v_dblinks      VARCHAR2(4000); ",
                    "    v_lines        VARCHAR2(4000); ",
                    "    i NUMBER; ",
                    "    j NUMBER; ",
                    "begin ",
                    "    begin ",
                    "        SYS.DBMS_DEBUG.PRINT_BACKTRACE(v_backtrace); ",
                    "    exception ",
                    "        when others then v_backtrace.delete; ",
                    "    end; ",
                    "    v_names      := ''; ",
                    "    v_owners     := ''; ",
                    "    v_dblinks    := ''; ",
                    "    v_lines      := ''; ",
                    "    i := v_backtrace.first(); ",
                    "    j := 0; ",
                    "    while (i is not null) and (j < 100) loop ",
                    "        v_names      := v_names      || v_backtrace(i).name   || chr(10); ",
                    "        v_owners     := v_owners     || v_backtrace(i).owner  || chr(10); ",
                    "        v_dblinks    := v_dblinks    || v_backtrace(i).dblink || chr(10); ",
                    "        v_lines      := v_lines      || v_backtrace(i).line#  || chr(10); ",
                    "        i := v_backtrace.next(i); ",
                    "        j := j + 1; ",
                    "    end loop; ",
                    "    :P_NAMEs := v_names; ",
                    "    :P_OWNERs := v_owners; ",
                    "    :p_dblinks := v_dblinks; ",
                    "    :p_lines := v_lines; ",
                    "end; "});
}

QString SetBreakpointBlock() {
  return JoinLines({"declare ",
                    "    v_program SYS.DBMS_DEBUG.program_info; ",
                    "begin ",
                    "    v_program.namespace := :P_NAMEspace; ",
                    "    v_program.name      := :P_NAME; ",
                    "    v_program.owner     := :P_OWNER; ",
                    "    v_program.dblink    := :p_dblink; ",
                    "    :p_rst := SYS.DBMS_DEBUG.SET_BREAKPOINT( ",
                    "                  program     => v_program, ",
                    "                  line#       => :p_line, ",
                    "                  breakpoint# => :p_breakpoint); ",
                    "end; "});
}

QString DeleteBreakpointBlock() {
  return QStringLiteral("begin :p_rst := SYS.DBMS_DEBUG.DELETE_BREAKPOINT(:p_breakpoint); end;");
}

QString GetValueBlock() {
  return frameSearch({"        :p_rst := SYS.DBMS_DEBUG.GET_VALUE( ",
                      "                      variable_name => :p_variable_name, ",
                      "                      frame#        => v_frame#, ",
                      "                      scalar_value  => :p_scalar_value, ",
                      "                      format        => null); "},
                     "(:p_rst in (0, 1, 32))");
}

QString SetValueBlock() {
  // a frame that knows the name but refuses the value does not pass it on
  // to a caller's variable of the same name
  return frameSearch({"        :p_rst := SYS.DBMS_DEBUG.SET_VALUE( ",
                      "                      frame#               => v_frame#, ",
                      "                      assignment_statement => :p_assignment); "},
                     "(:p_rst not in (2, 3))");
}

QString WatchAssignment(const QString& name, const QString& value) { return name + " := " + quoted(value) + ";"; }

QString UnitSourceQuery(const QString& linkSuffix) {
  return JoinLines({"SELECT TEXT ", "FROM   ALL_SOURCE" + linkSuffix + " ", "WHERE  OWNER = :P_OWNER ",
                    "AND    NAME = :P_NAME ", "AND    TYPE NOT IN ('PACKAGE', 'TYPE') ", "ORDER BY LINE "});
}

QString UpdateBreakpointRow(const StoredBreakpoint& b) {
  return "   UPDATE  Breakpoint "
         "   SET     Breakpoint  = " + QString::number(b.number) + " " +
         "   WHERE   SID         = " + QString::number(b.sid) + " " +
         "   AND     Namespace   = " + QString::number(b.ns) + " " +
         "   AND     Name        = " + quoted(b.name) + " " +
         "   AND     Owner       = " + quoted(b.owner) + " " +
         "   AND     DBLink      = " + quoted(b.dblink) + " " +
         "   AND     Line        = " + QString::number(b.line) + " ";
}

QString InsertBreakpointRow(const StoredBreakpoint& b) {
  return "   INSERT INTO Breakpoint "
         "          (SID, Breakpoint, Namespace, Name, Owner, DBLink, Line)"
         "       VALUES "
         "          (" + QString::number(b.sid) + ", " + QString::number(b.number) + ", " + QString::number(b.ns) +
         ", " + quoted(b.name) + ", " + quoted(b.owner) + ", " + quoted(b.dblink) + ", " + QString::number(b.line) + ") ";
}

QString DeleteBreakpointRow(const StoredBreakpoint& b) {
  return "DELETE  FROM Breakpoint "
         "WHERE   SID         = " + QString::number(b.sid) + " " +
         "AND     Namespace   = " + QString::number(b.ns) + " " +
         "AND     Name        = " + quoted(b.name) + " " +
         "AND     Owner       = " + quoted(b.owner) + " " +
         "AND     DBLink      = " + quoted(b.dblink) + " " +
         "AND     Line        = " + QString::number(b.line) + " ";
}

QString SelectBreakpointRows(const StoredBreakpoint& unit) {
  QStringList lines = {"SELECT Line, Breakpoint ",
                       "FROM   Breakpoint ",
                       "WHERE  SID         = " + QString::number(unit.sid) + " ",
                       "AND    Namespace   = " + QString::number(unit.ns) + " ",
                       "AND    Name        = " + quoted(unit.name) + " ",
                       "AND    Owner       = " + quoted(unit.owner) + " ",
                       "AND    DBLink      = " + quoted(unit.dblink) + " "};
  return lines.join("\r\n") + "\r\n";
}

QString DeleteWindowBreakpoints(qint64 sid) { return "DELETE FROM Breakpoint WHERE SID = " + QString::number(sid); }

}  // namespace tarvik::debugger

// DBMS_DEBUG driven as the debugger window drives it: a target and a
// control session of the client layer on a fresh demo database, the
// target's block started without blocking, the control stepping it.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include <memory>

#include "debugger/debug_blocks.h"
#include "platform/oo4o/oo4o.h"
#include "support/demo_database.h"

using namespace tarvik;
using namespace tarvik::oo4o;

namespace {

// break flags by the window's selector (0 run, 1 into, 2 over, 3 out, 4 exception, 6 handler, 9 abort)
enum Selector { kRun = 0, kInto = 1, kOver = 2, kOut = 3, kToException = 4, kToReturn = 5, kToHandler = 6, kAbort = 9 };

struct Stop {
  int rst = -1;
  int ns = 0;
  QString name, owner;
  int line = 0, terminated = 0, breakpoint = 0, depth = 0, reason = 0;
  // "DEBUG_DEMO:23" or ":0" for the client's block; "end" at the end of the run
  QString where() const {
    if (terminated) return QStringLiteral("end");
    return name + ":" + QString::number(line);
  }
};

int number(const QVariant& v) { return v.isNull() ? 0 : static_cast<int>(v.toDouble()); }

class DebugProtocol : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { demo_ = new test::DemoDatabase; }
  static void TearDownTestSuite() {
    delete demo_;
    demo_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(demo_->isValid()) << demo_->error().toStdString();
    session_ = CreateObject(QStringLiteral("OracleInProcServer.XOraSession"));
  }
  void TearDown() override {
    if (statement_) statement_->Cancel();
    statement_.reset();
    if (target_) target_->Close();
    if (control_) control_->Close();
  }

  std::shared_ptr<OraDatabase> open(const QString& user) {
    return session_->OpenDatabase(QStringLiteral("ORCL"), user, 0);
  }

  // INITIALIZE and DEBUG_ON on the target, ATTACH_SESSION on the control.
  void openSessions(const QString& user = QStringLiteral("scott/tiger")) {
    target_ = open(user);
    control_ = open(user);
    auto& p = target_->Parameters();
    p.Add("p_major", QVariant(), ORAPARM_OUTPUT, ORATYPE_NUMBER);
    p.Add("p_minor", QVariant(), ORAPARM_OUTPUT, ORATYPE_NUMBER);
    p.Add("p_debug_session_id", QVariant(), ORAPARM_OUTPUT, ORATYPE_VARCHAR2);
    target_->ExecuteSQL(debugger::InitializeBlock());
    id_ = p["p_debug_session_id"].Value().toString();
    for (const char* n : {"p_major", "p_minor", "p_debug_session_id"}) p.Remove(n);
    ASSERT_FALSE(id_.isEmpty());
    control_->Parameters().Add("p_debug_session_id", id_, ORAPARM_INPUT, ORATYPE_VARCHAR2);
    control_->ExecuteSQL(debugger::AttachBlock());
    control_->Parameters().Remove("p_debug_session_id");
  }

  // Starts the block on the target without blocking; `binds` are IN OUT numbers.
  void start(const QString& block, const QList<QPair<QString, QVariant>>& binds = {}) {
    for (const auto& b : binds) target_->Parameters().Add(b.first, b.second, ORAPARM_BOTH, ORATYPE_NUMBER);
    statement_ = target_->CreateSql(block, ORASQL_NONBLK);
  }

  // Waits for the target's statement to end; its error text, "" when it succeeded.
  QString finish() {
    QString error;
    QElapsedTimer t;
    t.start();
    try {
      while (statement_->NonBlockingState() == ORASQL_STILL_EXECUTING && t.elapsed() < 10000) QThread::msleep(1);
    } catch (const OraException& e) {
      error = e.Description();
    }
    EXPECT_LT(t.elapsed(), 10000) << "the target's statement never ended";
    statement_.reset();
    return error;
  }

  static Stop readStop(OraParameters& p) {
    Stop s;
    s.rst = number(p["p_rst"].Value());
    s.ns = number(p["P_NAMEspace"].Value());
    s.name = p["P_NAME"].Value().toString();
    s.owner = p["P_OWNER"].Value().toString();
    s.line = number(p["p_line"].Value());
    s.terminated = number(p["p_terminated"].Value());
    s.breakpoint = number(p["p_breakpoint"].Value());
    s.depth = number(p["p_stackdepth"].Value());
    s.reason = number(p["p_reason"].Value());
    return s;
  }

  static QStringList infoBinds() {
    return {"p_rst",       "P_NAMEspace",  "P_NAME",     "P_OWNER",          "p_dblink", "p_line",
            "p_terminated", "p_breakpoint", "p_stackdepth", "p_interpreterdepth", "p_reason"};
  }

  Stop synchronize() {
    auto& p = control_->Parameters();
    for (const QString& n : infoBinds())
      p.Add(n, QVariant(), ORAPARM_OUTPUT, n == "P_NAME" || n == "P_OWNER" || n == "p_dblink" ? ORATYPE_VARCHAR2 : ORATYPE_NUMBER);
    control_->ExecuteSQL(debugger::SynchronizeBlock());
    Stop s = readStop(p);
    for (const QString& n : infoBinds()) p.Remove(n);
    return s;
  }

  Stop resume(int selector) {
    auto& p = control_->Parameters();
    p.Add("p_breakflags", selector, ORAPARM_INPUT, ORATYPE_NUMBER);
    for (const QString& n : infoBinds())
      p.Add(n, QVariant(), ORAPARM_OUTPUT, n == "P_NAME" || n == "P_OWNER" || n == "p_dblink" ? ORATYPE_VARCHAR2 : ORATYPE_NUMBER);
    p.Add("p_msg", QVariant(), ORAPARM_OUTPUT, ORATYPE_VARCHAR2);
    control_->ExecuteSQL(debugger::ContinueBlock());
    Stop s = readStop(p);
    p.Remove("p_breakflags");
    p.Remove("p_msg");
    for (const QString& n : infoBinds()) p.Remove(n);
    return s;
  }

  // The stops a series of commands reaches, as "NAME:line" ("end" at the end).
  QStringList walk(std::initializer_list<int> selectors) {
    QStringList out;
    for (int sel : selectors) {
      Stop s = resume(sel);
      EXPECT_EQ(s.rst, 0) << sel;
      out << s.where();
    }
    return out;
  }

  // Names and lines of the backtrace, oldest first, as the window's block reads them.
  QStringList backtrace() {
    auto& p = control_->Parameters();
    for (const char* n : {"P_NAMEs", "P_OWNERs", "p_dblinks", "p_lines"}) p.Add(n, QVariant(), ORAPARM_OUTPUT, ORATYPE_VARCHAR2);
    control_->ExecuteSQL(debugger::BacktraceBlock());
    QStringList names = p["P_NAMEs"].Value().toString().split('\n');
    QStringList owners = p["P_OWNERs"].Value().toString().split('\n');
    QStringList lines = p["p_lines"].Value().toString().split('\n');
    for (const char* n : {"P_NAMEs", "P_OWNERs", "p_dblinks", "p_lines"}) p.Remove(n);
    QStringList out;
    for (int i = 0; i + 1 < names.size(); ++i)
      out << (owners.value(i).isEmpty() ? QString() : owners[i] + ".") + names[i] + ":" + lines.value(i);
    return out;
  }

  // GET_VALUE in one frame: the result code and the value.
  QPair<int, QString> value(const QString& name, int frame = 0) {
    auto& p = control_->Parameters();
    p.Add("p_rst", QVariant(), ORAPARM_OUTPUT, ORATYPE_NUMBER);
    p.Add("p_variable_name", name, ORAPARM_INPUT, ORATYPE_VARCHAR2);
    p.Add("p_frame", frame, ORAPARM_INPUT, ORATYPE_NUMBER);
    p.Add("p_scalar_value", QVariant(), ORAPARM_OUTPUT, ORATYPE_VARCHAR2);
    control_->ExecuteSQL(
        "begin :p_rst := SYS.DBMS_DEBUG.GET_VALUE(variable_name => :p_variable_name, frame# => :p_frame, "
        "scalar_value => :p_scalar_value, format => null); end;");
    QPair<int, QString> r{number(p["p_rst"].Value()), p["p_scalar_value"].Value().toString()};
    for (const char* n : {"p_rst", "p_variable_name", "p_frame", "p_scalar_value"}) p.Remove(n);
    return r;
  }

  // The window's watch read: frames 0 up to 99, the first that knows the name.
  QPair<int, QString> watch(const QString& name) {
    auto& p = control_->Parameters();
    p.Add("p_rst", QVariant(), ORAPARM_OUTPUT, ORATYPE_NUMBER);
    p.Add("p_variable_name", name, ORAPARM_INPUT, ORATYPE_VARCHAR2);
    p.Add("p_scalar_value", QVariant(), ORAPARM_OUTPUT, ORATYPE_VARCHAR2);
    control_->ExecuteSQL(debugger::GetValueBlock());
    QPair<int, QString> r{number(p["p_rst"].Value()), p["p_scalar_value"].Value().toString()};
    for (const char* n : {"p_rst", "p_variable_name", "p_scalar_value"}) p.Remove(n);
    return r;
  }

  int assign(const QString& assignment, int frame = 0) {
    auto& p = control_->Parameters();
    p.Add("p_rst", QVariant(), ORAPARM_OUTPUT, ORATYPE_NUMBER);
    p.Add("p_frame", frame, ORAPARM_INPUT, ORATYPE_NUMBER);
    p.Add("p_assignment", assignment, ORAPARM_INPUT, ORATYPE_VARCHAR2);
    control_->ExecuteSQL(
        "begin :p_rst := SYS.DBMS_DEBUG.SET_VALUE(frame# => :p_frame, assignment_statement => :p_assignment); end;");
    int r = number(p["p_rst"].Value());
    for (const char* n : {"p_rst", "p_frame", "p_assignment"}) p.Remove(n);
    return r;
  }

  // SET_BREAKPOINT as the window sends it (iterations beyond the window's use):
  // the result code and the breakpoint's number.
  QPair<int, int> setBreakpoint(int ns, const QString& owner, const QString& name, int line, int iterations = 0) {
    auto& p = control_->Parameters();
    p.Add("P_NAMEspace", ns, ORAPARM_INPUT, ORATYPE_NUMBER);
    p.Add("P_NAME", name, ORAPARM_INPUT, ORATYPE_VARCHAR2);
    p.Add("P_OWNER", owner, ORAPARM_INPUT, ORATYPE_VARCHAR2);
    p.Add("p_dblink", QString(), ORAPARM_INPUT, ORATYPE_VARCHAR2);
    p.Add("p_rst", QVariant(), ORAPARM_OUTPUT, ORATYPE_NUMBER);
    p.Add("p_line", line, ORAPARM_INPUT, ORATYPE_NUMBER);
    p.Add("p_breakpoint", QVariant(), ORAPARM_OUTPUT, ORATYPE_NUMBER);
    p.Add("p_iterations", iterations, ORAPARM_INPUT, ORATYPE_NUMBER);
    control_->ExecuteSQL(
        "declare \n"
        "    v_program SYS.DBMS_DEBUG.program_info; \n"
        "begin \n"
        "    v_program.namespace := :P_NAMEspace; \n"
        "    v_program.name      := :P_NAME; \n"
        "    v_program.owner     := :P_OWNER; \n"
        "    v_program.dblink    := :p_dblink; \n"
        "    :p_rst := SYS.DBMS_DEBUG.SET_BREAKPOINT( \n"
        "                  program     => v_program, \n"
        "                  line#       => :p_line, \n"
        "                  breakpoint# => :p_breakpoint, \n"
        "                  iterations  => :p_iterations); \n"
        "end; \n");
    QPair<int, int> r{number(p["p_rst"].Value()), number(p["p_breakpoint"].Value())};
    for (const char* n : {"P_NAMEspace", "P_NAME", "P_OWNER", "p_dblink", "p_rst", "p_line", "p_breakpoint", "p_iterations"})
      p.Remove(n);
    return r;
  }

  int deleteBreakpoint(int number_) {
    auto& p = control_->Parameters();
    p.Add("p_rst", QVariant(), ORAPARM_OUTPUT, ORATYPE_NUMBER);
    p.Add("p_breakpoint", number_, ORAPARM_INPUT, ORATYPE_NUMBER);
    control_->ExecuteSQL(debugger::DeleteBreakpointBlock());
    int r = number(p["p_rst"].Value());
    p.Remove("p_rst");
    p.Remove("p_breakpoint");
    return r;
  }

  int setTimeout(int seconds) {
    auto& p = control_->Parameters();
    p.Add("p_rst", QVariant(), ORAPARM_OUTPUT, ORATYPE_NUMBER);
    control_->ExecuteSQL(QStringLiteral("begin :p_rst := SYS.DBMS_DEBUG.SET_TIMEOUT(%1); end;").arg(seconds));
    int r = number(p["p_rst"].Value());
    p.Remove("p_rst");
    return r;
  }

  static constexpr const char* kOuterCall = "begin \n    SCOTT.DEBUG_DEMO.OUTER_CALL(P_VALUE => :P_VALUE); \nend; \n";

  static test::DemoDatabase* demo_;
  std::shared_ptr<OraSession> session_;
  std::shared_ptr<OraDatabase> target_, control_;
  std::shared_ptr<OraSqlStmt> statement_;
  QString id_;
};

test::DemoDatabase* DebugProtocol::demo_ = nullptr;

// Step into, over and out through three nested calls; values read and set
// in frames 0 and 1; the set value is what the program goes on with.
TEST_F(DebugProtocol, StepsIntoOverAndOutReadingAndSettingValues) {
  openSessions();
  start(kOuterCall, {{"P_VALUE", 5}});
  Stop first = synchronize();
  EXPECT_EQ(first.rst, 0);
  EXPECT_EQ(first.terminated, 0);
  EXPECT_EQ(first.reason, 2);  // the interpreter is starting

  Stop into = resume(kInto);
  EXPECT_EQ(into.where(), "DEBUG_DEMO:21");
  EXPECT_EQ(into.owner, "SCOTT");
  EXPECT_EQ(into.ns, 2);  // a package body
  EXPECT_EQ(into.depth, 2);
  EXPECT_EQ(walk({kOver, kOver, kInto, kInto, kInto}),
            QStringList({"DEBUG_DEMO:22", "DEBUG_DEMO:23", "DEBUG_DEMO:14", "DEBUG_DEMO:15", "DEBUG_DEMO:8"}));
  EXPECT_EQ(backtrace(), QStringList({":2", "SCOTT.DEBUG_DEMO:23", "SCOTT.DEBUG_DEMO:15", "SCOTT.DEBUG_DEMO:8"}));

  EXPECT_EQ(value("P_VALUE"), qMakePair(0, QString("6")));
  EXPECT_EQ(value("p_value", 1), qMakePair(0, QString("6")));  // the caller's, names in any case
  EXPECT_EQ(value("V_NAMES(2)", 2), qMakePair(0, QString("TWO")));
  EXPECT_EQ(watch("g_steps"), qMakePair(0, QString("0")));  // a package variable
  EXPECT_EQ(watch("V_NAMES").first, 3);                   // the current frame's answer: no such name
  EXPECT_EQ(value("V_NAMES", 2).first, 18);               // the collection, two frames up
  EXPECT_EQ(watch("v_note").first, 32);                   // NULL

  EXPECT_EQ(assign("p_value := 100;"), 0);
  EXPECT_EQ(assign("P_VALUE := '7';", 1), 0);  // converted to a number in the caller
  EXPECT_EQ(value("P_VALUE", 1), qMakePair(0, QString("7")));

  Stop out = resume(kOut);  // INNER_CALL returns; MIDDLE_CALL has nothing left: back in OUTER_CALL
  EXPECT_EQ(out.where(), "DEBUG_DEMO:24");
  EXPECT_EQ(out.depth, 2);
  EXPECT_EQ(value("P_VALUE"), qMakePair(0, QString("200")));
  EXPECT_EQ(watch("G_STEPS"), qMakePair(0, QString("1")));

  Stop end = resume(kRun);
  EXPECT_EQ(end.rst, 0);
  EXPECT_EQ(end.reason, 25);
  EXPECT_EQ(end.terminated, 1);
  EXPECT_EQ(finish(), "");
  EXPECT_EQ(target_->Parameters()["P_VALUE"].Value().toDouble(), 202.0);
}

// A breakpoint three calls deep, and breakpoints in a trigger and a type
// body, reached by running; SET_BREAKPOINT refuses lines and units.
TEST_F(DebugProtocol, BreakpointsAtAnyDepthInBodiesTriggersAndTypeBodies) {
  openSessions();
  struct Case {
    int ns;
    const char* name;
    int line;
    const char* block;
    const char* stop;
    int depth;
  } cases[] = {
      {2, "DEBUG_DEMO", 9, kOuterCall, "DEBUG_DEMO:9", 4},
      {3, "EMP_AUDIT", 2, "begin \n    update SCOTT.EMP set SAL = SAL where EMPNO = 7839; \n    rollback; \nend; \n",
       "EMP_AUDIT:2", 2},
      {2, "ADDRESS_T", 4,
       "declare \n    a SCOTT.ADDRESS_T := SCOTT.ADDRESS_T('Main St', 'Town', '1'); \n    r VARCHAR2(100); \n"
       "begin \n    r := a.LABEL; \nend; \n",
       "ADDRESS_T:4", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [rst, number_] = setBreakpoint(c.ns, "SCOTT", c.name, c.line);
    ASSERT_EQ(rst, 0);
    start(c.block, QString(c.block).contains(":P_VALUE") ? QList<QPair<QString, QVariant>>{{"P_VALUE", 1}}
                                                          : QList<QPair<QString, QVariant>>{});
    EXPECT_EQ(synchronize().rst, 0);
    Stop hit = resume(kRun);
    EXPECT_EQ(hit.where(), c.stop);
    EXPECT_EQ(hit.reason, 3);
    EXPECT_EQ(hit.breakpoint, number_);
    EXPECT_EQ(hit.ns, c.ns);
    EXPECT_EQ(hit.depth, c.depth);
    EXPECT_EQ(deleteBreakpoint(number_), 0);
    EXPECT_EQ(resume(kRun).where(), "end");
    EXPECT_EQ(finish(), "");
    if (target_->Parameters().Find("P_VALUE")) target_->Parameters().Remove("P_VALUE");
  }
}

// The result codes of SET_BREAKPOINT, DELETE_BREAKPOINT, GET_VALUE and
// SET_VALUE against their cases, read at a stop in INNER_CALL.
TEST_F(DebugProtocol, ResultCodes) {
  openSessions();
  struct BreakCase {
    int ns;
    const char* name;
    int line;
    int rst;
  } breaks[] = {
      {2, "DEBUG_DEMO", 14, 0},   // a statement
      {2, "debug_demo", 15, 0},   // names in any case
      {2, "DEBUG_DEMO", 3, 12},   // an empty line
      {2, "DEBUG_DEMO", 5, 12},   // a declaration
      {2, "DEBUG_DEMO", 10, 12},  // END of a procedure
      {1, "DEBUG_DEMO", 3, 12},   // the package spec holds no statement
      {2, "NO_SUCH_UNIT", 3, 16},
      {3, "DEBUG_DEMO", 9, 16},   // not a trigger
  };
  QList<int> numbers;
  for (const BreakCase& b : breaks) {
    auto r = setBreakpoint(b.ns, "SCOTT", b.name, b.line);
    EXPECT_EQ(r.first, b.rst) << b.name << ":" << b.line;
    if (r.first == 0) numbers << r.second;
  }
  ASSERT_EQ(numbers, QList<int>({1, 2}));
  EXPECT_EQ(deleteBreakpoint(2), 0);
  EXPECT_EQ(deleteBreakpoint(2), 14);  // already deleted
  EXPECT_EQ(deleteBreakpoint(7), 13);  // never set
  EXPECT_EQ(deleteBreakpoint(0), 13);

  start(kOuterCall, {{"P_VALUE", 5}});
  synchronize();
  EXPECT_EQ(resume(kRun).where(), "DEBUG_DEMO:14");
  EXPECT_EQ(deleteBreakpoint(1), 0);
  EXPECT_EQ(walk({kInto, kInto}), QStringList({"DEBUG_DEMO:15", "DEBUG_DEMO:8"}));

  struct GetCase {
    const char* name;
    int frame;
    int rst;
    const char* value;
  } gets[] = {
      {"P_VALUE", 0, 0, "6"},    {"P_VALUE", 9, 1, ""},    {"NOPE", 0, 3, ""},
      {"V_NAMES", 2, 18, ""},    {"V_NOTE", 0, 32, ""},    {"V_COUNT", 0, 0, "0"},
      {"v_names(1)", 2, 0, "ONE"}, {"V_NAMES(7)", 2, 19, ""}, {"V_NOTE", -1, 1, ""},
  };
  for (const GetCase& g : gets) EXPECT_EQ(value(g.name, g.frame), qMakePair(g.rst, QString(g.value))) << g.name;

  struct SetCase {
    const char* assignment;
    int frame;
    int rst;
  } sets[] = {
      {"v_note := 'abc';", 0, 0},
      {"v_note := 'abc';", 9, 1},
      {"nope := 1;", 0, 3},
      {"v_note := 'too long';", 0, 5},  // VARCHAR2(5)
      {"v_count := 1000;", 0, 5},       // NUMBER(3)
      {"v_count := null;", 0, 6},       // NOT NULL
      {"v_count := 'abc';", 0, 7},      // no number
      {"v_count := ;", 0, 7},
      {"V_NAMES := null;", 2, 11},      // not a scalar
      {"v_names(2) := 'DEUX';", 2, 0},
  };
  for (const SetCase& s : sets) EXPECT_EQ(assign(s.assignment, s.frame), s.rst) << s.assignment;
  EXPECT_EQ(value("V_NOTE"), qMakePair(0, QString("abc")));
  EXPECT_EQ(value("V_COUNT"), qMakePair(0, QString("0")));  // refused assignments left it alone
  EXPECT_EQ(value("V_NAMES(2)", 2), qMakePair(0, QString("DEUX")));

  EXPECT_EQ(resume(kRun).where(), "end");
  EXPECT_EQ(finish(), "");
}

// An exception stops the run where it is raised, then in its handler.
TEST_F(DebugProtocol, StopsAtAnExceptionAndItsHandler) {
  openSessions();
  target_->Parameters().Add("P_RESULT", 1, ORAPARM_BOTH, ORATYPE_NUMBER);
  start("begin \n    :P_RESULT := SCOTT.DEBUG_DEMO.SAFE_DIVIDE(1, 0); \nend; \n");
  synchronize();
  Stop raised = resume(kToException);
  EXPECT_EQ(raised.where(), "DEBUG_DEMO:39");
  EXPECT_EQ(raised.reason, 11);
  Stop handled = resume(kToHandler);
  EXPECT_EQ(handled.reason, 16);
  EXPECT_EQ(handled.name, "DEBUG_DEMO");
  EXPECT_EQ(walk({kOver, kOver}), QStringList({"DEBUG_DEMO:43", "end"}));
  EXPECT_EQ(finish(), "");
  EXPECT_TRUE(target_->Parameters()["P_RESULT"].Value().isNull());
}

// break_return stops as the current unit returns, in that unit with its
// parameters still there; the run then goes on to its end.
TEST_F(DebugProtocol, StopsAsTheUnitReturns) {
  openSessions();
  target_->Parameters().Add("P_RESULT", QVariant(), ORAPARM_BOTH, ORATYPE_NUMBER);
  start("begin \n    :P_RESULT := SCOTT.DEBUG_DEMO.TOTAL(3); \nend; \n");
  synchronize();
  EXPECT_EQ(resume(kInto).where(), "DEBUG_DEMO:30");
  Stop returned = resume(kToReturn);
  EXPECT_EQ(returned.rst, 0);
  EXPECT_EQ(returned.reason, 7);
  EXPECT_EQ(returned.where(), "DEBUG_DEMO:33");
  EXPECT_EQ(returned.depth, 2);
  EXPECT_EQ(value("P_COUNT"), qMakePair(0, QString("3")));
  EXPECT_EQ(resume(kRun).where(), "end");
  EXPECT_EQ(finish(), "");
  EXPECT_EQ(target_->Parameters()["P_RESULT"].Value().toDouble(), 6.0);
}

// A loop of 1,000 iterations runs to a breakpoint that waits out 499 hits.
TEST_F(DebugProtocol, LoopRunsToABreakpointThatWaitsItsIterations) {
  openSessions();
  auto [rst, number_] = setBreakpoint(2, "SCOTT", "DEBUG_DEMO", 31, 499);
  ASSERT_EQ(rst, 0);
  target_->Parameters().Add("P_RESULT", QVariant(), ORAPARM_BOTH, ORATYPE_NUMBER);
  start("begin \n    :P_RESULT := SCOTT.DEBUG_DEMO.TOTAL(1000); \nend; \n");
  synchronize();
  Stop hit = resume(kRun);
  EXPECT_EQ(hit.where(), "DEBUG_DEMO:31");
  EXPECT_EQ(hit.breakpoint, number_);
  EXPECT_EQ(value("I"), qMakePair(0, QString("500")));
  EXPECT_EQ(value("V_SUM"), qMakePair(0, QString("124750")));
  EXPECT_EQ(value("P_COUNT"), qMakePair(0, QString("1000")));
  EXPECT_EQ(resume(kRun).where(), "DEBUG_DEMO:31");  // every later pass stops too
  EXPECT_EQ(value("I"), qMakePair(0, QString("501")));
  EXPECT_EQ(deleteBreakpoint(number_), 0);
  EXPECT_EQ(resume(kRun).where(), "end");
  EXPECT_EQ(finish(), "");
  EXPECT_EQ(target_->Parameters()["P_RESULT"].Value().toDouble(), 500500.0);
}

// A breakpoint of a unit compiled again since it was set cannot be deleted
// (15), even when the unit is created again with the same text within the
// same second.
TEST_F(DebugProtocol, RecompiledUnitsBreakpointIsStale) {
  openSessions();
  auto main = open("scott/tiger");
  {
    auto [same, kept] = setBreakpoint(1, "SCOTT", "PING", 4);
    ASSERT_EQ(same, 0);
    main->ExecuteSQL("CREATE OR REPLACE PROCEDURE SCOTT.PING\nIS\nBEGIN\n  NULL;\nEND;");
    EXPECT_EQ(deleteBreakpoint(kept), 15);
  }
  auto [rst, number_] = setBreakpoint(1, "SCOTT", "PING", 4);
  ASSERT_EQ(rst, 0);
  main->ExecuteSQL("CREATE OR REPLACE PROCEDURE SCOTT.PING\nIS\nBEGIN\n  NULL;\n  NULL;\nEND;");
  EXPECT_EQ(deleteBreakpoint(number_), 15);
  EXPECT_EQ(deleteBreakpoint(number_), 15);  // and again: nothing changed
  main->ExecuteSQL("CREATE OR REPLACE PROCEDURE SCOTT.PING\nIS\nBEGIN\n  NULL;\nEND;");
  main->Close();
}

// The end of a run: OUT values of every kind are readable; "break" abandons
// a run, which ends like any other.
TEST_F(DebugProtocol, RunsEndWithOutValuesAndAbortEndsARun) {
  openSessions();
  target_->Parameters().Add("P_ROWS", QVariant(), ORAPARM_OUTPUT, ORATYPE_CURSOR);
  target_->Parameters().Add("P_NAME", "x", ORAPARM_BOTH, ORATYPE_VARCHAR2);
  start("begin \n    SCOTT.EMP_PKG.LIST_DEPT(10, :P_ROWS); \n    :P_NAME := SCOTT.EMP_PKG.FIND(7839); \nend; \n");
  synchronize();
  EXPECT_EQ(walk({kInto, kRun}), QStringList({"EMP_PKG:33", "end"}));
  EXPECT_EQ(finish(), "");
  EXPECT_EQ(target_->Parameters()["P_NAME"].Value().toString(), "KING");
  auto rows = target_->Parameters()["P_ROWS"].Dynaset();
  ASSERT_TRUE(rows);
  int count = 0;
  for (; !rows->Eof(); rows->MoveNext()) ++count;
  EXPECT_EQ(count, 3);

  start(kOuterCall, {{"P_VALUE", 5}});
  synchronize();
  EXPECT_EQ(resume(kInto).where(), "DEBUG_DEMO:21");
  Stop aborted = resume(kAbort);
  EXPECT_EQ(aborted.reason, 25);
  EXPECT_EQ(aborted.terminated, 1);
  EXPECT_TRUE(finish().startsWith("ORA-01013: user requested cancel of current operation"));

  // the window's next run in the same sessions works as the first did
  target_->Parameters().Remove("P_VALUE");
  start(kOuterCall, {{"P_VALUE", 1}});
  EXPECT_EQ(synchronize().rst, 0);
  EXPECT_EQ(walk({kInto, kRun}), QStringList({"DEBUG_DEMO:21", "end"}));
  EXPECT_EQ(finish(), "");
}

// A control call never hangs: no target running, a killed target, a
// target whose session has closed, a block that does not compile.
TEST_F(DebugProtocol, ControlCallsTimeOutOrEndWhenTheTargetIsGone) {
  openSessions();
  EXPECT_EQ(setTimeout(1), 1);
  QElapsedTimer t;
  t.start();
  Stop none = synchronize();  // nothing started: the time-out
  EXPECT_EQ(none.rst, 31);
  EXPECT_GE(t.elapsed(), 900);
  EXPECT_LT(t.elapsed(), 5000);

  // a block that does not compile ends before it starts
  start("begin \n    no_such_procedure; \nend; \n");
  Stop ended = synchronize();
  EXPECT_EQ(ended.rst, 0);
  EXPECT_EQ(ended.terminated, 1);
  EXPECT_TRUE(finish().startsWith("ORA-06550"));

  // killed while stopped: the run ends, and later calls do not wait for it
  EXPECT_EQ(setTimeout(60), 60);
  auto mine = target_->CreateDynaset("SELECT sys_context('USERENV', 'SESSIONID') FROM DUAL", ORADYN_READONLY);
  const QString audsid = mine->Fields(0).Value().toString();
  mine.reset();
  auto system = open("system/manager");
  auto who = system->CreateDynaset("SELECT SID, SERIAL# FROM V$SESSION WHERE AUDSID = " + audsid, ORADYN_READONLY);
  const QString victim = who->Fields(0).Value().toString() + "," + who->Fields(1).Value().toString();
  who.reset();
  start(kOuterCall, {{"P_VALUE", 5}});
  synchronize();
  EXPECT_EQ(resume(kInto).where(), "DEBUG_DEMO:21");
  system->ExecuteSQL("ALTER SYSTEM KILL SESSION '" + victim + "'");
  t.restart();
  EXPECT_EQ(resume(kOver).where(), "end");
  finish();
  target_->Parameters().Remove("P_VALUE");
  Stop afterKill = synchronize();
  EXPECT_EQ(afterKill.rst, 31);
  EXPECT_LT(t.elapsed(), 5000);
  system->Close();

  // a target whose session has closed answers at once
  target_->Close();
  target_.reset();
  t.restart();
  EXPECT_EQ(synchronize().rst, 31);
  EXPECT_EQ(resume(kOver).rst, 31);
  EXPECT_LT(t.elapsed(), 2000);
  // the control session itself still works
  EXPECT_EQ(value("X").first, 29);
}

// A control session killed while the target is stopped lets the run go on
// undebugged to its end, with its result.
TEST_F(DebugProtocol, AKilledControlLetsTheRunGoOn) {
  openSessions();
  auto mine = control_->CreateDynaset("SELECT sys_context('USERENV', 'SESSIONID') FROM DUAL", ORADYN_READONLY);
  const QString audsid = mine->Fields(0).Value().toString();
  mine.reset();
  auto system = open("system/manager");
  auto who = system->CreateDynaset("SELECT SID, SERIAL# FROM V$SESSION WHERE AUDSID = " + audsid, ORADYN_READONLY);
  const QString victim = who->Fields(0).Value().toString() + "," + who->Fields(1).Value().toString();
  who.reset();
  start(kOuterCall, {{"P_VALUE", 5}});
  synchronize();
  EXPECT_EQ(resume(kInto).where(), "DEBUG_DEMO:21");
  system->ExecuteSQL("ALTER SYSTEM KILL SESSION '" + victim + "'");
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(finish(), "");
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_EQ(target_->Parameters()["P_VALUE"].Value().toDouble(), 14.0);
  system->Close();
}

// A cancel of the control's waiting SYNCHRONIZE or CONTINUE ends that call
// at once with ORA-01013; the control and the target go on working.
TEST_F(DebugProtocol, CancelEndsAWaitingControlCall) {
  openSessions();
  EXPECT_EQ(setTimeout(60), 60);
  // Starts `block` on the control without blocking, cancels it once it
  // waits, and returns how long the cancel took.
  auto cancelWhileWaiting = [&](const QString& block) {
    auto& p = control_->Parameters();
    for (const QString& n : infoBinds())
      p.Add(n, QVariant(), ORAPARM_OUTPUT, n == "P_NAME" || n == "P_OWNER" || n == "p_dblink" ? ORATYPE_VARCHAR2 : ORATYPE_NUMBER);
    auto call = control_->CreateSql(block, ORASQL_NONBLK);
    QThread::msleep(300);
    EXPECT_EQ(call->NonBlockingState(), ORASQL_STILL_EXECUTING);
    QElapsedTimer t;
    t.start();
    call->Cancel();
    const qint64 took = t.elapsed();
    EXPECT_TRUE(control_->LastServerErrText().startsWith("ORA-01013: user requested cancel of current operation"))
        << control_->LastServerErrText().toStdString();
    control_->LastServerErrReset();
    for (const QString& n : infoBinds()) p.Remove(n);
    return took;
  };

  // nothing started: SYNCHRONIZE would wait out its 60 s
  EXPECT_LT(cancelWhileWaiting(debugger::SynchronizeBlock()), 5000);

  // the target runs on into a row another session holds: CONTINUE waits
  auto system = open("system/manager");
  system->BeginTrans();
  system->ExecuteSQL("UPDATE SCOTT.DEPT SET LOC = LOC WHERE DEPTNO = 10");
  start("begin \n    UPDATE SCOTT.DEPT SET LOC = LOC WHERE DEPTNO = 10; \n    ROLLBACK; \nend; \n");
  EXPECT_EQ(synchronize().rst, 0);
  control_->Parameters().Add("p_breakflags", kRun, ORAPARM_INPUT, ORATYPE_NUMBER);
  control_->Parameters().Add("p_msg", QVariant(), ORAPARM_OUTPUT, ORATYPE_VARCHAR2);
  EXPECT_LT(cancelWhileWaiting(debugger::ContinueBlock()), 5000);
  control_->Parameters().Remove("p_breakflags");
  control_->Parameters().Remove("p_msg");
  EXPECT_EQ(statement_->NonBlockingState(), ORASQL_STILL_EXECUTING);

  // the row freed, the target ends its run and the next CONTINUE reports the end
  system->Rollback();
  system->Close();
  Stop end = resume(kRun);
  EXPECT_EQ(end.rst, 0);
  EXPECT_EQ(end.where(), "end");
  EXPECT_EQ(finish(), "");
}

// Debugging needs DEBUG CONNECT SESSION; another schema's unit is stepped
// into and breakable only with DEBUG on it.
TEST_F(DebugProtocol, PrivilegesGuardTheSessionsAndOtherSchemasUnits) {
  auto system = open("system/manager");
  system->ExecuteSQL("CREATE USER DBG_USER IDENTIFIED BY DBG_USER");
  system->ExecuteSQL("GRANT CREATE SESSION TO DBG_USER");
  auto scott = open("scott/tiger");
  scott->ExecuteSQL("GRANT EXECUTE ON SCOTT.DEBUG_DEMO TO DBG_USER");
  try {
    openSessions("dbg_user/dbg_user");
    ADD_FAILURE() << "INITIALIZE without DEBUG CONNECT SESSION";
  } catch (const OraException& e) {
    EXPECT_TRUE(e.Description().startsWith("ORA-01031: insufficient privileges")) << e.Description().toStdString();
  }
  target_->Close();
  control_->Close();
  system->ExecuteSQL("GRANT DEBUG CONNECT SESSION TO DBG_USER");
  openSessions("dbg_user/dbg_user");
  EXPECT_EQ(setBreakpoint(2, "SCOTT", "DEBUG_DEMO", 14).first, 16);  // may execute, not debug
  start(kOuterCall, {{"P_VALUE", 5}});
  synchronize();
  EXPECT_EQ(resume(kInto).where(), "end");  // nothing to step into
  EXPECT_EQ(finish(), "");

  scott->ExecuteSQL("GRANT DEBUG ON SCOTT.DEBUG_DEMO TO DBG_USER");
  EXPECT_EQ(setBreakpoint(2, "SCOTT", "DEBUG_DEMO", 14).first, 0);
  target_->Parameters().Remove("P_VALUE");
  start(kOuterCall, {{"P_VALUE", 5}});
  synchronize();
  EXPECT_EQ(walk({kInto, kRun, kRun}), QStringList({"DEBUG_DEMO:21", "DEBUG_DEMO:14", "end"}));
  EXPECT_EQ(finish(), "");
  scott->Close();
  system->Close();
}

}  // namespace

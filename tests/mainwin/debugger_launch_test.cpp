// The debugger launch: dictionary rows into the call block and the bind
// rows, the argument query, and the launch on the demo database's units.
#include "core/globals.h"
#include "main_window_fixture.h"
#include "mainwin/subprogram_calls.h"
#include "platform/ui/flexgrid.h"

using namespace tarvik;
using namespace tarvik::mainwin;

namespace tarvik::test {
namespace {

using Parameters = std::vector<std::pair<QString, QString>>;

TEST(DebuggerBlock, FunctionWithTwoArgumentsIndentsUnderItsParenthesis) {
  const DebuggerBlock block = BuildDebuggerBlock(
      {{"", "NUMBER", 0}, {"P_EMPNO", "NUMBER", 1}, {"P_DATE", "DATE", 2}}, "scott.get_sal", false);
  EXPECT_EQ(block.script,
            QStringList({"begin ", "    :result := scott.get_sal(p_empno => :p_empno, ",
                         QString(29, ' ') + "p_date => :p_date); ", "end; ", ""}));
  EXPECT_EQ(block.parameters,
            Parameters({{"result", "NUMBER"}, {"p_empno", "NUMBER"}, {"p_date", "DATE"}, {"", ""}}));
}

TEST(DebuggerBlock, UnitsWithoutArguments) {
  // The dictionary's placeholder row of a procedure without arguments.
  DebuggerBlock block = BuildDebuggerBlock({{"", "", 1}}, "p1", false);
  EXPECT_EQ(block.script, QStringList({"begin ", "    p1; ", "end; ", ""}));
  EXPECT_EQ(block.parameters, Parameters({{"", ""}}));
  // A unit the dictionary no longer lists.
  block = BuildDebuggerBlock({}, "scott.gone", false);
  EXPECT_EQ(block.script, QStringList({"begin ", "    scott.gone; ", "end; ", ""}));
  EXPECT_EQ(block.parameters, Parameters({{"", ""}}));
  // A function without arguments has only its result row; the call is
  // still written.
  block = BuildDebuggerBlock({{"", "NUMBER", 0}}, "emp_pkg.emp_count", true);
  EXPECT_EQ(block.script,
            QStringList({"begin ", "    :result := emp_pkg.emp_count; ", "end; ", ""}));
  EXPECT_EQ(block.parameters, Parameters({{"result", "NUMBER"}, {"", ""}}));
}

// Argument names come from the dictionary: one that needs quotes keeps
// them, so it can never end the call and run a statement of its own.
TEST(DebuggerBlock, ArgumentNamesThatNeedQuotesKeepThem) {
  const QString hostile = "X => 1); execute immediate 'drop table emp'; --";
  const DebuggerBlock block =
      BuildDebuggerBlock({{hostile, "NUMBER", 1}, {"Mixed\"q", "DATE", 2}}, "p", false);
  const QString quoted = "\"X => 1); execute immediate 'drop table emp'; --\"";
  EXPECT_EQ(block.script, QStringList({"begin ", "    p(" + quoted + " => :" + quoted + ", ",
                                       "      \"Mixed\"\"q\" => :\"Mixed\"\"q\"); ", "end; ", ""}));
  EXPECT_EQ(block.parameters, Parameters({{quoted, "NUMBER"}, {"\"Mixed\"\"q\"", "DATE"}, {"", ""}}));
}

// A unit named "P'Q" with arguments "a'b" and "c d": the block the
// debugger runs (its run is in the debugger's tests).
TEST(DebuggerBlock, QuotedUnitAndArgumentNames) {
  const QString saved = core::CurrentUser;
  core::CurrentUser = "SCOTT";
  const DebuggerBlock block = BuildDebuggerBlock({{"a'b", "NUMBER", 1}, {"c d", "VARCHAR2", 2}},
                                                 DebuggerCallName("SCOTT", "P'Q", ""), false);
  core::CurrentUser = saved;
  EXPECT_EQ(block.script, QStringList({"begin ", "    \"P'Q\"(\"a'b\" => :\"a'b\", ", "          \"c d\" => :\"c d\"); ",
                                       "end; ", ""}));
  EXPECT_EQ(block.parameters, Parameters({{"\"a'b\"", "NUMBER"}, {"\"c d\"", "VARCHAR2"}, {"", ""}}));
}

TEST(DebuggerBlock, OneArgumentStaysOnTheCallLine) {
  const DebuggerBlock block =
      BuildDebuggerBlock({{"", "NUMBER", 0}, {"P_EMPNO", "NUMBER", 1}}, "get_salary", false);
  EXPECT_EQ(block.script, QStringList({"begin ", "    :result := get_salary(p_empno => :p_empno); ",
                                       "end; ", ""}));
}

TEST(DebuggerBlock, DoubleByteCharactersWidenTheIndentByTheirBytes) {
  // Up to the parenthesis: four blanks, "p_", two Hangul of two bytes
  // each, "(": 11 bytes. The first argument's own name comes after it.
  const DebuggerBlock block = BuildDebuggerBlock(
      {{"\uAE09\uC5EC", "NUMBER", 1}, {"B", "VARCHAR2", 2}}, "p_\uAC12\uAC12", false);
  EXPECT_EQ(block.script,
            QStringList({"begin ", "    p_\uAC12\uAC12(\"\uAE09\uC5EC\" => :\"\uAE09\uC5EC\", ",
                         QString(11, ' ') + "b => :b); ", "end; ", ""}));
  EXPECT_EQ(block.parameters, Parameters({{"\"\uAE09\uC5EC\"", "NUMBER"}, {"b", "VARCHAR2"}, {"", ""}}));
}

TEST(DebuggerBlock, TypeKeywordsStandAloneAndPackaged) {
  struct Case {
    const char* type;
    const char* standAlone;
    const char* packaged;
  };
  const Case cases[] = {
      {"VARCHAR2", "VARCHAR2", "VARCHAR2"}, {"NVARCHAR2", "VARCHAR2", "VARCHAR2"},
      {"BINARY_FLOAT", "NUMBER", "NUMBER"}, {"LONG RAW", "LONGRAW", "LONGRAW"},
      {"NCHAR", "CHAR", "CHAR"},           {"REF CURSOR", "CURSOR", "CURSOR"},
      {"CURSOR", "CURSOR", ""},            {"NCLOB", "CLOB", "CLOB"},
      {"BFILE", "BFILE", "BFILE"},         {"TIMESTAMP", "TIMESTAMP", ""},
      {"PL/SQL BOOLEAN", "PL/SQL BOOLEAN", ""}, {"varchar2", "varchar2", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(DebuggerTypeKeyword(c.type, false), c.standAlone);
    EXPECT_EQ(DebuggerTypeKeyword(c.type, true), c.packaged);
  }
  // In the block: a TIMESTAMP argument, and an argument the dictionary
  // gives no type, whose cell stays empty.
  const std::vector<ArgumentRow> rows{{"P_AT", "TIMESTAMP", 1}, {"P_X", "", 2}};
  EXPECT_EQ(BuildDebuggerBlock(rows, "p", false).parameters,
            Parameters({{"p_at", "TIMESTAMP"}, {"p_x", ""}, {"", ""}}));
  EXPECT_EQ(BuildDebuggerBlock(rows, "k.p", true).parameters,
            Parameters({{"p_at", ""}, {"p_x", ""}, {"", ""}}));
}

TEST(DebuggerBlock, QueryAndCallName) {
  const QString saved = core::CurrentUser;
  const QString savedDb = core::MainDatabaseName;
  core::CurrentUser = "SCOTT";
  core::MainDatabaseName = "Orcl(local)";
  EXPECT_EQ(DebuggerArgumentQuery("Orcl(local)", false),
            "SELECT ARGUMENT_NAME, \r\n       DATA_TYPE, \r\n       POSITION \r\n"
            "FROM   ALL_ARGUMENTS \r\nWHERE  OWNER = :P_OWNER \r\n"
            "AND    OBJECT_NAME = :P_NAME \r\nAND    PACKAGE_NAME IS NULL \r\n"
            "AND    DATA_LEVEL = 0 \r\nORDER BY POSITION ");
  EXPECT_EQ(DebuggerArgumentQuery("Remote", true),
            "SELECT ARGUMENT_NAME, \r\n       DATA_TYPE, \r\n       POSITION \r\n"
            "FROM   ALL_ARGUMENTS@Remote \r\nWHERE  OWNER = :P_OWNER \r\n"
            "AND    OBJECT_NAME = :P_NAME \r\nAND    PACKAGE_NAME = :P_PACKAGE \r\n"
            "AND    (OVERLOAD IS NULL OR OVERLOAD = :P_OVERLOAD) \r\n"
            "AND    DATA_LEVEL = 0 \r\nORDER BY POSITION ");
  EXPECT_EQ(DebuggerCallName("SCOTT", "GET_SAL", ""), "get_sal");
  EXPECT_EQ(DebuggerCallName("HR", "EMP_PKG", "FIND"), "hr.emp_pkg.find");
  EXPECT_EQ(DebuggerCallName("PUBLIC", "P", ""), "p");
  // A name stored in lower or mixed case keeps its quotes and its case.
  EXPECT_EQ(DebuggerCallName("Mixed", "my proc", ""), "\"Mixed\".\"my proc\"");
  core::CurrentUser = saved;
  core::MainDatabaseName = savedDb;
}

TEST(DebuggerBlock, GridsAreReplacedBelowTheParameterHeader) {
  ui::FlexGrid parameters;
  parameters.setCols(5);
  parameters.setRows(3);
  parameters.setTextMatrix(0, 1, "Variable");
  parameters.setTextMatrix(0, 2, "Type");
  parameters.setTextMatrix(2, 1, "stale");
  ui::FlexGrid script;
  script.setCols(3);
  script.setRows(7);
  script.setTextMatrix(6, 2, "end;");
  const DebuggerBlock block =
      BuildDebuggerBlock({{"", "NUMBER", 0}, {"P_EMPNO", "NUMBER", 1}}, "get_salary", false);
  FillDebuggerGrids(block, &parameters, &script);
  ASSERT_EQ(parameters.rows(), 4);
  EXPECT_EQ(parameters.textMatrix(0, 1), "Variable");
  EXPECT_EQ(parameters.textMatrix(0, 2), "Type");
  EXPECT_EQ(parameters.textMatrix(1, 1), "result");
  EXPECT_EQ(parameters.textMatrix(2, 1), "p_empno");
  EXPECT_EQ(parameters.textMatrix(2, 2), "NUMBER");
  EXPECT_EQ(parameters.textMatrix(3, 1), "");
  ASSERT_EQ(script.rows(), 4);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(script.textMatrix(r, 2), block.script[r]);
}

}  // namespace
}  // namespace tarvik::test

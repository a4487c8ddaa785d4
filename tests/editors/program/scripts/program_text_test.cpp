#include <gtest/gtest.h>

#include "editors/framework/qstring_printer.h"
#include "editors/program/program_text.h"

namespace tarvik::editors {
namespace {

// The first line as the load rewrites it, for the owner (HR) and for
// another user (SYSTEM), in the cases the source may write kind and name.
TEST(ProgramText, TheCreateLineFollowsTheCaseOfTheSource) {
  const struct {
    const char* line;
    const char* type;
    const char* user;
    const char* created;
  } cases[] = {
      {"package body payroll is\n", "PACKAGE BODY", "HR", "create or replace package body payroll is\n"},
      {"package body payroll is\n", "PACKAGE BODY", "SYSTEM", "create or replace package body hr.payroll is\n"},
      {"Package Body Payroll Is\n", "PACKAGE BODY", "SYSTEM", "Create or Replace Package Body Hr.Payroll Is\n"},
      {"PACKAGE BODY payroll IS\n", "PACKAGE BODY", "SYSTEM", "CREATE OR REPLACE PACKAGE BODY hr.payroll IS\n"},
      {"procedure PayRoll is\n", "PROCEDURE", "SYSTEM", "create or replace procedure HR.PayRoll is\n"},
      {"PROCEDURE   PAYROLL  \n", "PROCEDURE", "HR", "CREATE OR REPLACE PROCEDURE PAYROLL\n"},
      {"TRIGGER payroll", "TRIGGER", "SYSTEM", "CREATE OR REPLACE TRIGGER hr.payroll"},
      // two blanks inside the kind: the kind stays whole, the name is not cut
      {"package  body payroll is\n", "PACKAGE BODY", "SYSTEM", "create or replace package  body hr.payroll is\n"},
      {"TYPE\tBODY payroll AS\n", "TYPE BODY", "HR", "CREATE OR REPLACE TYPE\tBODY payroll AS\n"},
      // a source that names its owner keeps that name alone
      {"FUNCTION HR.PAYROLL RETURN NUMBER\n", "FUNCTION", "SYSTEM", "CREATE OR REPLACE FUNCTION HR.PAYROLL RETURN NUMBER\n"},
      {"function \"HR\".payroll\n", "FUNCTION", "SYSTEM", "create or replace function \"HR\".payroll\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProgramCreateLine(c.line, c.type, "HR", "PAYROLL", c.user), c.created) << c.line << " as " << c.user;
}

TEST(ProgramText, LoadApplyAndPreviewTexts) {
  // CR LF line ends, one blank before each dropped, the rest as stored
  EXPECT_EQ(ProgramSourceText({"procedure ping is  \n", "begin  \n", "  null; \n", "end;"}, "PROCEDURE", "SCOTT",
                              "PING", "SCOTT"),
            "create or replace procedure ping is\r\nbegin \r\n  null;\r\nend;");
  EXPECT_EQ(ProgramSourceText({}, "PROCEDURE", "SCOTT", "PING", "SCOTT"), "");
  // bare line feeds become CR LF; a "/" line and a second unit travel along
  EXPECT_EQ(ProgramApplyText("create procedure a is begin null; end;\n/\r\ncreate procedure b\n"),
            "create procedure a is begin null; end;\r\n/\r\ncreate procedure b\r\n");
  EXPECT_EQ(ProgramScriptText("create procedure a", "/* Grant & Revoke Privilege */\r\nGRANT EXECUTE ON A TO HR;\r\n"),
            "create procedure a\r\n\r\n/* Grant & Revoke Privilege */\r\nGRANT EXECUTE ON A TO HR;\r\n");
}

TEST(ProgramText, TheUnitATextCreates) {
  const struct {
    const char* text;
    const char* unit;  // type|owner|name, or "" when the text creates none
  } cases[] = {
      {"create or replace package body hr.payroll is", "PACKAGE BODY|HR|PAYROLL"},
      {"  -- pay\r\n/* run */ CREATE FUNCTION \"Hr\" . \"pay\"\"roll\" RETURN NUMBER", "FUNCTION|Hr|pay\"roll"},
      {"Create Or Replace Trigger emp_bi before insert on emp", "TRIGGER||EMP_BI"},
      {"create type body t is", "TYPE BODY||T"},
      {"CREATE OR REPLACE TYPE t2 AS OBJECT (a NUMBER)", "TYPE||T2"},
      {"create procedure", ""},
      {"create or package p is", ""},
      {"create table t (a number)", ""},
      {"begin null; end;", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    ProgramUnit unit;
    const bool found = ProgramUnitOfText(c.text, unit);
    EXPECT_EQ(found ? unit.type + '|' + unit.owner + '|' + unit.name : QString(), c.unit) << c.text;
  }
}

}  // namespace
}  // namespace tarvik::editors

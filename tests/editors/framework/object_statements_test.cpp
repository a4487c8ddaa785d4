// The statements and questions of the object popup, without a window.
#include "qstring_printer.h"
#include <gtest/gtest.h>

#include "core/globals.h"
#include "editors/framework/object_statements.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace {

class ObjectStatements : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = core::CurrentUser;
    core::CurrentUser = "SCOTT";
  }
  void TearDown() override { core::CurrentUser = saved_; }

 private:
  QString saved_;
};

TEST_F(ObjectStatements, QuestionsRecompileAndData) {
  EXPECT_EQ(BrowserDropQuestion("PACKAGE BODY", "HR", "P"), "Drop package body \"HR.P\".     \r\nAre you sure?");
  EXPECT_EQ(ListDropQuestion("TABLE", "SCOTT", "EMP", ""), "Drop table EMP\rAre you sure?");
  EXPECT_EQ(ListDropQuestion("VIEW", "HR", "V", "@SALES"), "Drop view HR.V@SALES\rAre you sure?");

  EXPECT_EQ(RecompileStatement("VIEW", "HR", "V"), "ALTER VIEW HR.V COMPILE ");
  EXPECT_EQ(RecompileStatement("PACKAGE BODY", "SCOTT", "EMP_PKG"), "ALTER PACKAGE EMP_PKG COMPILE BODY");
  EXPECT_EQ(RecompileStatement("TYPE BODY", "HR", "T", "@SALES"), "ALTER TYPE HR.T@SALES COMPILE BODY");
  EXPECT_EQ(RecompileStatement("JAVA SOURCE", "SCOTT", "J1"), "ALTER JAVA SOURCE J1 COMPILE ");

  EXPECT_EQ(QueryDataStatement("SCOTT", "EMP", core::MainDatabaseName), "SELECT * FROM EMP");
  EXPECT_EQ(QueryDataStatement("HR", "JOBS", "SALES"), "SELECT * FROM HR.JOBS@SALES");
  EXPECT_EQ(ListDataStatement("SCOTT", "EMP", "SALES"), "SELECT * \rFROM EMP@SALES");

  // The status after a list's recompile: the type decides between a
  // package and its body; apostrophes in names stay inside the literals.
  EXPECT_EQ(RecompiledStatusQuery("SCOTT", "O'P", "PACKAGE BODY", ""),
            "SELECT STATUS FROM   ALL_OBJECTS WHERE  OWNER       = 'SCOTT' AND    OBJECT_NAME = 'O''P' "
            "AND    OBJECT_TYPE = 'PACKAGE BODY' ");
}

}  // namespace

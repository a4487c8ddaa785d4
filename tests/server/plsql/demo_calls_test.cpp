#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>

#include "plsql_fixture.h"
#include "support/demo_database.h"
#include "support/program_folder.h"

using namespace tarvik;
using server::Value;
using test::text;
namespace fs = std::filesystem;

namespace {

// The demo database's own units, called as the tool's blocks call them.
class DemoCalls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { demo_ = new test::DemoDatabase; }
  static void TearDownTestSuite() { delete demo_; }
  void SetUp() override { scott_ = server::logon("ORCL", "SCOTT", "TIGER"); }

  std::vector<Value> run(const std::string& block, std::vector<Value> in) {
    std::vector<server::Param> params;
    for (auto& v : in) params.push_back(test::bind(v));
    scott_->execute(block, params);
    std::vector<Value> out;
    for (auto& p : params) out.push_back(p.value);
    return out;
  }

  static test::DemoDatabase* demo_;
  std::unique_ptr<server::Session> scott_;
};

test::DemoDatabase* DemoCalls::demo_ = nullptr;

TEST_F(DemoCalls, PackagesFunctionsAndTheInvalidBody) {
  EXPECT_EQ(text(run("begin :result := scott.get_salary(p_empno => :p_empno); end;", {Value(), Value::integer(7839)})[0]),
            "5000");
  EXPECT_EQ(text(run("begin :r := EMP_PKG.FIND(P_ENAME => 'KING') || '/' || EMP_PKG.FIND(7369); end;", {Value()})[0]),
            "7839/SMITH");
  auto counts = run("begin :a := emp_pkg.emp_count; :b := emp_pkg.g_calls; :c := emp_pkg.c_max_sal; end;",
                    {Value(), Value(), Value()});
  EXPECT_EQ(text(counts[0]), "14");
  EXPECT_EQ(text(counts[1]), "1");
  EXPECT_EQ(text(counts[2]), "9999");
  scott_->setAutoCommit(false);
  auto hired = run("begin EMP_PKG.HIRE('NEWBIE', 'CLERK', 10, :no); end;", {Value()});
  EXPECT_FALSE(hired[0].isNull());
  EXPECT_EQ(test::one(*scott_, "SELECT ENAME FROM EMP WHERE EMPNO = " + hired[0].raw()), "NEWBIE");
  scott_->rollback();
  std::string e;
  try {
    run("begin SCOTT.BROKEN_PKG.RUN; end;", {});
  } catch (const server::OraError& x) {
    e = x.what();
  }
  EXPECT_EQ(e.substr(0, 53), "ORA-04063: package body \"SCOTT.BROKEN_PKG\" has errors");
}

// LIST_DEPT opens its REF CURSOR OUT parameter; the bind carries the rows
// to the client, columns named as the query's.
TEST_F(DemoCalls, ListDeptHandsItsCursorToTheClient) {
  std::vector<server::Param> params(1);
  params[0].direction = server::ParamDirection::Out;
  params[0].type = server::OraType::RefCursor;
  scott_->execute("begin EMP_PKG.LIST_DEPT(10, :rows); end;", params);
  ASSERT_TRUE(params[0].cursor);
  const auto& cols = params[0].cursor->columns();
  size_t ename = 0;
  while (ename < cols.size() && cols[ename].name != "ENAME") ++ename;
  ASSERT_LT(ename, cols.size());
  std::vector<std::string> names;
  std::vector<Value> row;
  while (params[0].cursor->fetch(row)) names.push_back(row[ename].raw());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"CLARK", "KING", "MILLER"}));
}

}  // namespace

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../test_home.h"
#include "server/api.h"
#include "support/program_folder.h"

using namespace tarvik;
namespace fs = std::filesystem;

namespace {

// The demo database, built once from demo/scripts/orcl.sql into a
// temporary copy of the demo Oracle home.
class Demo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir;
    fs::path root = fs::path(dir_->path().toStdString()) / "demo";
    fs::copy(test::sourcePath("demo").toStdString(), root, fs::copy_options::recursive);
    server::setOracleHome((root / "oracle_home").string());
    system_ = server::logon("ORCL", "SYSTEM", "MANAGER").release();
    std::ifstream log(root / "oracle_home" / "oradata" / "ORCL" / "create.log");
    std::stringstream ss;
    ss << log.rdbuf();
    createLog_ = new std::string(ss.str());
  }
  static void TearDownTestSuite() {
    delete system_;
    delete createLog_;
    delete dir_;
  }
  static server::Session& system() { return *system_; }
  static std::vector<std::string> rows(server::Session& s, const std::string& sql,
                                       std::vector<server::Param> params = {}) {
    return test::rows(s, sql, std::move(params));
  }

  static QTemporaryDir* dir_;
  static server::Session* system_;
  static std::string* createLog_;
};

QTemporaryDir* Demo::dir_ = nullptr;
server::Session* Demo::system_ = nullptr;
std::string* Demo::createLog_ = nullptr;

TEST_F(Demo, ScriptRunsWithoutErrors) { EXPECT_EQ(*createLog_, ""); }

TEST_F(Demo, VersionBanner) {
  auto r = rows(system(), "SELECT BANNER FROM V$VERSION");
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r[0], "Oracle Database 10g Enterprise Edition Release 10.2.0.1.0 - Production");
}

TEST_F(Demo, ScottTablesAndData) {
  auto scott = server::logon("ORCL", "scott", "tiger");
  EXPECT_EQ(rows(*scott, "SELECT COUNT(*) FROM EMP"), std::vector<std::string>{"14"});
  EXPECT_EQ(rows(*scott, "SELECT TABLE_NAME FROM USER_TABLES WHERE TABLE_NAME IN ('EMP','DEPT','BONUS','SALGRADE') "
                         "ORDER BY 1"),
            (std::vector<std::string>{"BONUS", "DEPT", "EMP", "SALGRADE"}));
}

}  // namespace

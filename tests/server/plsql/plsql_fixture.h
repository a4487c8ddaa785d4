#pragma once
// A small database for block tests: user APP with a table, its units, and
// user OTHER who may log on and nothing more.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../test_home.h"
#include "server/api.h"

namespace tarvik::test {

class PlSqlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::make_unique<TestHome>();
    sys_ = home_->sys();
    for (const char* sql : {"CREATE USER APP IDENTIFIED BY APP DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS",
                            "GRANT CREATE SESSION, CREATE TABLE, CREATE VIEW, CREATE PROCEDURE, CREATE SYNONYM TO APP",
                            "CREATE USER OTHER IDENTIFIED BY OTHER", "GRANT CREATE SESSION TO OTHER"})
      sys_->execute(sql);
    app_ = home_->logon("APP", "APP");
  }

  // Runs a block with its binds; returns the binds after the call.
  std::vector<server::Value> run(server::Session& s, const std::string& block, std::vector<server::Value> in = {}) {
    std::vector<server::Param> params;
    for (auto& v : in) {
      server::Param p;
      p.value = v;
      p.direction = server::ParamDirection::InOut;
      params.push_back(p);
    }
    s.execute(block, params);
    std::vector<server::Value> out;
    for (auto& p : params) out.push_back(p.value);
    return out;
  }
  // The ORA- text a block fails with, "" when it succeeds.
  std::string failure(server::Session& s, const std::string& block, std::vector<server::Value> in = {}) {
    try {
      run(s, block, std::move(in));
    } catch (const server::OraError& e) {
      return e.what();
    }
    return "";
  }

  std::unique_ptr<TestHome> home_;
  std::unique_ptr<server::Session> sys_;
  std::unique_ptr<server::Session> app_;
};

inline std::string text(const server::Value& v) { return v.isNull() ? "<null>" : v.raw(); }

}  // namespace tarvik::test

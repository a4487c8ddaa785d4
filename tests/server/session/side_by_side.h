// Two sessions of one user side by side on a fresh home, with a parent
// table PAR and a child table CHI, for the tests of waits between
// transactions in one process and across processes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <utility>

#include "server/engine/instance.h"
#include "server/session/server_session.h"
#include "server/test_home.h"

namespace tarvik::test {

class SideBySide : public ::testing::Test {
 protected:
  void SetUp() override {
    sys = home.sys();
    home.createUser("SCOTT", "TIGER");
    sys->execute("CREATE TABLE SCOTT.PAR (ID NUMBER CONSTRAINT PAR_PK PRIMARY KEY, NAME VARCHAR2(10))");
    sys->execute("CREATE TABLE SCOTT.CHI (ID NUMBER CONSTRAINT CHI_PK PRIMARY KEY, PID NUMBER "
                 "CONSTRAINT CHI_PAR REFERENCES SCOTT.PAR (ID))");
    for (const char* sql : {"INSERT INTO SCOTT.PAR VALUES (1, 'one')", "INSERT INTO SCOTT.PAR VALUES (2, 'two')",
                            "INSERT INTO SCOTT.CHI VALUES (20, 2)"})
      sys->execute(sql);
    server::setLockWaitTimeout(10000);
    a = home.logon("SCOTT", "TIGER");
    b = home.logon("SCOTT", "TIGER");
    a->setAutoCommit(false);
    b->setAutoCommit(false);
  }
  void TearDown() override { server::setLockWaitTimeout(3000); }

  // B's statement runs while A's transaction is open; A ends it after a
  // while. Returns B's error code (0: it went on) and whether B waited.
  std::pair<int, bool> afterOther(const std::string& bSql, bool commitA) {
    auto bDone = std::async(std::launch::async, [&] {
      const int code = test::errorOf(*b, bSql);
      return std::make_pair(code, std::chrono::steady_clock::now());
    });
    const bool finishedEarly = bDone.wait_for(std::chrono::milliseconds(300)) == std::future_status::ready;
    const auto aEnds = std::chrono::steady_clock::now();
    if (commitA) a->commit();
    else a->rollback();
    auto [code, at] = bDone.get();
    return {code, !finishedEarly && at >= aEnds};
  }

  // A runs its statement, then B runs its own while A's transaction is
  // open: B waits for A's end, then fails with `bError` (0: goes on); B's
  // transaction ends and no child row is left without its parent.
  void bWaitsForA(const std::string& aSql, const std::string& bSql, bool commitA, int bError, bool commitB) {
    SCOPED_TRACE(aSql + " / " + bSql + (commitA ? " / commit" : " / rollback"));
    a->execute(aSql);
    auto [code, waited] = afterOther(bSql, commitA);
    EXPECT_TRUE(waited);
    EXPECT_EQ(code, bError);
    if (commitB) b->commit();
    else b->rollback();
    EXPECT_EQ(orphans(), 0);
  }

  int orphans() {
    return std::stoi(test::one(*sys, "SELECT count(*) FROM SCOTT.CHI c WHERE NOT EXISTS "
                               "(SELECT 1 FROM SCOTT.PAR p WHERE p.ID = c.PID)"));
  }

  test::TestHome home;
  std::unique_ptr<server::Session> sys, a, b;
};

}  // namespace tarvik::test

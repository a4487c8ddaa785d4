// A session's connection goes to the next session when it ends: the next
// one must find nothing of the one before, and no connection serves two
// sessions at once.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/session/server_session.h"
#include "server/test_home.h"

using namespace tarvik;
using test::one;

namespace {

sqlite3* connectionOf(server::Session& s) { return dynamic_cast<server::ServerSession&>(s).db(); }

class ConnectionPool : public ::testing::Test {
 protected:
  void SetUp() override {
    sys = home.sys();
    home.createUser("SCOTT", "TIGER");
    sys->execute("CREATE TABLE SCOTT.T (ID NUMBER PRIMARY KEY, V VARCHAR2(10))");
    sys->execute("INSERT INTO SCOTT.T VALUES (1, 'one')");
    sys->execute("CREATE GLOBAL TEMPORARY TABLE SCOTT.G (N NUMBER) ON COMMIT PRESERVE ROWS");
    sys->execute("CREATE OR REPLACE PACKAGE SCOTT.P AS N NUMBER := 1; FUNCTION GET RETURN NUMBER; END;");
    sys->execute("CREATE OR REPLACE PACKAGE BODY SCOTT.P AS FUNCTION GET RETURN NUMBER IS BEGIN RETURN N; END; END;");
  }

  // What a session sees of its own state and of the table (the temporary
  // table's rows apart: reading it makes the session's store of them).
  static std::string stateOf(server::Session& s) {
    return one(s, "SELECT TO_CHAR(DATE '2020-05-06') || ' ' || SYS_CONTEXT('USERENV', 'MODULE') || ' ' || "
                  "NVL(SYS_CONTEXT('USERENV', 'ACTION'), '-') || ' ' || P.GET || ' ' || "
                  "(SELECT COUNT(*) FROM T) FROM DUAL");
  }

  test::TestHome home;
  std::unique_ptr<server::Session> sys;
};

// Its NLS settings, package state, module and action, pending changes and
// row locks stay with the session that ended.
TEST_F(ConnectionPool, TheNextSessionOnAConnectionSeesNothingOfTheOneBefore) {
  auto fresh = home.logon("SCOTT", "TIGER");
  const std::string freshState = stateOf(*fresh);
  EXPECT_EQ(freshState, "06-MAY-20 tarvik - 1 1");
  fresh.reset();

  auto a = home.logon("SCOTT", "TIGER");
  a->setAutoCommit(false);
  a->execute("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY/MM/DD'");
  a->execute("BEGIN SYS.DBMS_APPLICATION_INFO.SET_MODULE('payroll', 'closing'); P.N := 5; END;");
  a->execute("INSERT INTO T VALUES (2, 'two')");
  a->execute("UPDATE T SET V = 'uno' WHERE ID = 1");
  EXPECT_EQ(stateOf(*a), "2020/05/06 payroll closing 5 2");
  sqlite3* used = connectionOf(*a);
  a.reset();

  auto b = home.logon("SCOTT", "TIGER");
  ASSERT_EQ(connectionOf(*b), used);
  EXPECT_EQ(stateOf(*b), freshState);
  EXPECT_EQ(one(*b, "SELECT V FROM T WHERE ID = 1"), "one");
  // the ended session's row locks went with it
  b->setAutoCommit(false);
  EXPECT_EQ(test::errorOf(*b, "UPDATE T SET V = 'eins' WHERE ID = 1"), 0);
  EXPECT_EQ(test::errorOf(*b, "INSERT INTO T VALUES (2, 'zwei')"), 0);
  b->commit();
  EXPECT_EQ(one(*sys, "SELECT COUNT(*) || ' ' || MAX(V) FROM SCOTT.T"), "2 zwei");
}

// Rows of a temporary table live in the connection's own TEMP database:
// such a connection is not handed on.
TEST_F(ConnectionPool, RowsOfATemporaryTableEndWithTheirSession) {
  auto a = home.logon("SCOTT", "TIGER");
  a->execute("INSERT INTO G VALUES (7)");
  a->commit();
  EXPECT_EQ(one(*a, "SELECT COUNT(*) FROM G"), "1");
  a.reset();
  auto b = home.logon("SCOTT", "TIGER");
  EXPECT_EQ(one(*b, "SELECT COUNT(*) FROM G"), "0");
  EXPECT_EQ(one(*b, "SELECT COUNT(*) FROM SCOTT.G"), "0");
}

// A transaction's pending rows and the copies its savepoints keep of them
// are the connection's until the transaction ends, however it ends: then
// no row nor copy is left (the overlay's emptied tables may wait for the
// table's next transaction), and once the session ends nothing is, and
// the connection goes to the next session.
TEST_F(ConnectionPool, ATransactionLeavesNoPendingRowsNorSavepointCopiesAtItsEnd) {
  // the pending database's savepoint copies, and the rows of all its tables
  auto held = [](server::Session& s) {
    sqlite3* db = connectionOf(s);
    std::vector<std::string> names;
    server::Stmt q(db, "SELECT name FROM \"pending$\".sqlite_master WHERE type = 'table'");
    while (q.step()) names.push_back(q.getText(0));
    int64_t copies = 0, rows = 0;
    for (const std::string& name : names) {
      copies += name.rfind("sp", 0) == 0;
      server::Stmt count(db, "SELECT count(*) FROM \"pending$\"." + server::quoteIdent(name));
      count.step();
      rows += count.getInt(0);
    }
    return std::to_string(copies) + " copies, " + std::to_string(rows) + " rows";
  };
  for (const bool commit : {false, true}) {
    auto a = home.logon("SCOTT", "TIGER");
    a->setAutoCommit(false);
    for (const char* sql : {"SAVEPOINT A", "INSERT INTO T VALUES (2, 'two')", "SAVEPOINT B",
                            "UPDATE T SET V = 'uno' WHERE ID = 1", "ROLLBACK TO B", "SAVEPOINT C",
                            "DELETE FROM T WHERE ID = 1"})
      a->execute(sql);
    // B's and C's copies of the overlay's two tables
    EXPECT_EQ(held(*a), "4 copies, 4 rows");
    commit ? a->commit() : a->rollback();
    EXPECT_EQ(held(*a), "0 copies, 0 rows") << commit;
    sqlite3* used = connectionOf(*a);
    a.reset();
    auto b = home.logon("SCOTT", "TIGER");
    EXPECT_EQ(connectionOf(*b), used) << commit;
  }
  EXPECT_EQ(one(*sys, "SELECT COUNT(*) || ' ' || MAX(V) FROM SCOTT.T"), "1 two");
}

// A session that writes many tables, each in a transaction of its own,
// keeps the emptied overlays of those it wrote last; the others go, and a
// table whose overlay went is written again from its committed rows. The
// session's end leaves nothing, and its connection goes to the next.
TEST_F(ConnectionPool, ASessionThatWroteManyTablesLeavesItsConnectionToTheNext) {
  auto a = home.logon("SCOTT", "TIGER");
  a->setAutoCommit(false);
  constexpr int kTables = 40;
  for (int k = 0; k < kTables; ++k) {
    const std::string table = "M" + std::to_string(k);
    a->execute("CREATE TABLE " + table + " (ID NUMBER PRIMARY KEY, V NUMBER)");
    a->execute("INSERT INTO " + table + " VALUES (1, " + std::to_string(k) + ")");
    a->commit();
    a->execute("UPDATE " + table + " SET V = V + 100 WHERE ID = 1");
    k % 2 ? a->commit() : a->rollback();
  }
  for (int k = 0; k < kTables; k += 13) {
    const std::string table = "M" + std::to_string(k);
    a->execute("UPDATE " + table + " SET V = V + 1000 WHERE ID = 1");
    EXPECT_EQ(one(*a, "SELECT V FROM " + table), std::to_string(k + (k % 2 ? 1100 : 1000))) << table;
    a->rollback();
  }
  sqlite3* used = connectionOf(*a);
  a.reset();
  auto b = home.logon("SCOTT", "TIGER");
  EXPECT_EQ(connectionOf(*b), used);
  EXPECT_EQ(one(*b, "SELECT V FROM M39"), "139");
}

// The rows a statement wrote go through a table of the connection while
// their CHECK and foreign keys are checked; the connection is handed on
// all the same once its session ends.
TEST_F(ConnectionPool, ASessionThatCheckedItsRowsLeavesItsConnectionToTheNext) {
  sys->execute("CREATE TABLE SCOTT.C (N NUMBER CONSTRAINT C_POSITIVE CHECK (N > 0))");
  auto a = home.logon("SCOTT", "TIGER");
  a->execute("INSERT INTO C VALUES (1)");
  EXPECT_EQ(test::errorOf(*a, "INSERT INTO C VALUES (-1)"), 2290);
  sqlite3* used = connectionOf(*a);
  a.reset();
  auto b = home.logon("SCOTT", "TIGER");
  EXPECT_EQ(connectionOf(*b), used);
  EXPECT_EQ(one(*b, "SELECT COUNT(*) || ' ' || MIN(N) FROM C"), "1 1");
}

// Sessions come and go on several threads at once: no connection is ever
// in two live sessions, and each works.
TEST_F(ConnectionPool, NeverHandsOutAConnectionTwice) {
  std::mutex mutex;
  std::map<sqlite3*, int> live;
  std::vector<std::string> faults;
  auto work = [&](int thread) {
    for (int i = 0; i < 15; ++i) {
      std::vector<std::unique_ptr<server::Session>> held;
      for (int k = 0; k < 2; ++k) {
        auto s = home.logon("SCOTT", "TIGER");
        std::lock_guard<std::mutex> g(mutex);
        if (live[connectionOf(*s)]++ != 0) faults.push_back("a connection served two sessions");
        held.push_back(std::move(s));
      }
      for (auto& s : held) {
        const std::string n = one(*s, "SELECT COUNT(*) FROM T WHERE ID = " + std::to_string(thread));
        std::lock_guard<std::mutex> g(mutex);
        if (n != (thread == 1 ? "1" : "0")) faults.push_back("a count of " + n);
        --live[connectionOf(*s)];
      }
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) threads.emplace_back(work, t);
  for (auto& t : threads) t.join();
  EXPECT_EQ(faults, std::vector<std::string>{});
}

// Opening a database reads the next session's connection in the
// background at once, not from the first session's logon on: the first
// session takes the connection that opened it, the second finds its own
// ready.
TEST(ConnectionPoolOpen, ReadsTheNextSessionsConnectionWhileTheDatabaseOpens) {
  QTemporaryDir dir;
  const std::string file = dir.path().toStdString() + "/pool.dbf";
  server::Instance::openFile(file, "POOL", true).reset();
  auto instance = server::Instance::openFile(file, "POOL", false);
  for (int i = 0; i < 1000 && instance->readyConnections() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(instance->readyConnections(), 2u);
}

}  // namespace

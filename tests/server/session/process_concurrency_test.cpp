// Waits between transactions of different processes: another process's
// open transaction holds a parent row, a key or a table; a process killed
// with its locks leaves none behind; logons and reads go ahead under load.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include <sqlite3.h>

#include "server/engine/instance.h"
#include "server/session/server_session.h"
#include "server/session/side_by_side.h"
#include "server/test_home.h"
#include "support/child_process.h"

using namespace tarvik;
using test::one;
using test::SideBySide;

namespace {

using Clock = std::chrono::steady_clock;

// Runs the child entry `script` (statements separated by ";"), which holds
// its transaction open until the test writes the file "end", then ends it
// with the statement in TARVIK_CHILD_END.
class OtherProcess {
 public:
  OtherProcess(const std::filesystem::path& home, const std::string& script, const std::string& end) : home_(home) {
    pid_ = test::startChildEntry("holds-a-transaction", {{"TARVIK_CHILD_HOME", home.string()},
                                                         {"TARVIK_CHILD_SQL", script},
                                                         {"TARVIK_CHILD_END", end}});
    for (int i = 0; i < 1500 && !std::filesystem::exists(home / "child.ready"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ~OtherProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool ready() const { return std::filesystem::exists(home_ / "child.ready"); }
  // What the child's logon and script took.
  std::chrono::milliseconds took() const {
    long long ms = -1;
    std::ifstream(home_ / "child.ready") >> ms;
    return std::chrono::milliseconds(ms);
  }
  // Ends the transaction; true when the child did so and exited cleanly.
  bool end() {
    std::ofstream(home_ / "end") << "1";
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  std::filesystem::path home_;
  pid_t pid_ = -1;
};

void holdATransaction() {
  const char* h = std::getenv("TARVIK_CHILD_HOME");
  if (!h) _exit(2);
  server::setOracleHome(h);
  try {
    const auto start = std::chrono::steady_clock::now();
    auto s = server::logon("TEST", "SCOTT", "TIGER");
    s->setAutoCommit(false);
    std::stringstream script(std::getenv("TARVIK_CHILD_SQL"));
    for (std::string sql; std::getline(script, sql, ';');) s->execute(sql);
    // how long the logon and the script took, without the process's own
    // start; the file shows up whole (the test reads it once it exists)
    const std::filesystem::path ready = std::filesystem::path(h) / "child.ready";
    std::ofstream(ready.string() + ".part")
        << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::filesystem::rename(ready.string() + ".part", ready);
    for (int i = 0; i < 3000 && !std::filesystem::exists(std::filesystem::path(h) / "end"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    s->execute(std::getenv("TARVIK_CHILD_END"));
  } catch (const server::OraError&) {
    _exit(3);
  }
  _exit(0);
}
const test::ChildEntry holdsATransaction("holds-a-transaction", holdATransaction);

// The same waits across processes: a parent row, a key and a table lock
// held by another process's open transaction.
TEST_F(SideBySide, WaitsForAnotherProcesssTransaction) {
  struct Case {
    const char* script;
    const char* end;
    const char* bSql;
    int bError;
  };
  const Case cases[] = {
      {"DELETE FROM PAR WHERE ID = 1", "COMMIT", "INSERT INTO CHI VALUES (10, 1)", 2291},
      {"INSERT INTO PAR VALUES (5, 'a')", "COMMIT", "INSERT INTO PAR VALUES (5, 'b')", 1},
      {"INSERT INTO PAR VALUES (6, 'a')", "ROLLBACK", "INSERT INTO PAR VALUES (6, 'b')", 0},
      {"LOCK TABLE CHI IN EXCLUSIVE MODE", "ROLLBACK", "DELETE FROM CHI", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.script) + " / " + c.end);
    std::filesystem::remove(home.home() / "child.ready");
    std::filesystem::remove(home.home() / "end");
    OtherProcess other(home.home(), c.script, c.end);
    ASSERT_TRUE(other.ready());
    auto bDone = std::async(std::launch::async, [&] { return test::errorOf(*b, c.bSql); });
    EXPECT_EQ(bDone.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_TRUE(other.end());
    EXPECT_EQ(bDone.get(), c.bError);
    b->rollback();
  }
  EXPECT_EQ(orphans(), 0);
}

// A process killed with row locks and pending keys leaves none behind: the
// first wait that meets them removes them from the lock file.
TEST_F(SideBySide, AProcessKilledWithItsLocksLeavesNoneBehind) {
  {
    OtherProcess dead(home.home(), "UPDATE PAR SET NAME = 'x' WHERE ID = 1;INSERT INTO PAR VALUES (8, 'eight')",
                      "COMMIT");
    ASSERT_TRUE(dead.ready());
    EXPECT_EQ(test::rows(*sys, "SELECT TYPE, LMODE FROM V$LOCK ORDER BY TYPE"),
              (std::vector<std::string>{"TM|3", "TX|6"}));
  }  // killed with its transaction open
  EXPECT_EQ(test::errorOf(*b, "INSERT INTO PAR VALUES (8, 'b')"), 0);
  EXPECT_EQ(test::errorOf(*b, "UPDATE PAR SET NAME = 'b' WHERE ID = 1"), 0);
  EXPECT_EQ(one(*sys, "SELECT count(*) FROM V$LOCK WHERE SID <> " + std::to_string(b->sid())), "0");
  b->commit();
  EXPECT_EQ(test::rows(*sys, "SELECT ID, NAME FROM SCOTT.PAR ORDER BY ID"),
            (std::vector<std::string>{"1|b", "2|two", "8|b"}));
}

}  // namespace

namespace {

// A logon and a plain read of a new process while another connection holds
// the database's write lock, with a dead process's session still in the
// registry: they go ahead instead of waiting the busy time and failing.
TEST_F(SideBySide, ALogonGoesAheadWhileAnotherProcessWrites) {
  {
    OtherProcess dead(home.home(), "UPDATE PAR SET NAME = 'x' WHERE ID = 1", "COMMIT");
    ASSERT_TRUE(dead.ready());
  }  // killed with its transaction open
  std::filesystem::remove(home.home() / "child.ready");
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(home.dbFile().c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  OtherProcess reader(home.home(), "SELECT count(*) FROM PAR", "ROLLBACK");
  ASSERT_TRUE(reader.ready());
  // well under the 10 s a wait for the write lock would have taken
  EXPECT_GE(reader.took().count(), 0);
  EXPECT_LT(reader.took(), std::chrono::milliseconds(5000));
  sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(writer);
  EXPECT_TRUE(reader.end());
  // the dead session's lock went at the next wait that met it
  EXPECT_EQ(test::errorOf(*b, "UPDATE PAR SET NAME = 'b' WHERE ID = 1"), 0);
}

}  // namespace

namespace {

// ---- logons under load -------------------------------------------------------

// One process of the load, by TARVIK_CHILD_ROLE: "deadlock" updates two rows
// of PAR in an order that closes cycles with the other such processes,
// "writer" commits inserts and deletes, "logon" logs on, reads and logs off
// again and again. Each writes what failed into a file of its own.
void underLoad() {
  const char* h = std::getenv("TARVIK_CHILD_HOME");
  const char* role = std::getenv("TARVIK_CHILD_ROLE");
  const int n = std::atoi(std::getenv("TARVIK_CHILD_INDEX"));
  if (!h || !role) _exit(2);
  server::setOracleHome(h);
  server::setLockWaitTimeout(10000);
  std::ofstream out(std::filesystem::path(h) / ("load-" + std::string(role) + std::to_string(n)));
  // the deadlock roles go on until a cycle closed (a slow machine may start
  // them too far apart to meet in the first seconds)
  const auto until = Clock::now() + std::chrono::seconds(6), latest = until + std::chrono::seconds(60);
  const bool untilADeadlock = std::string(role) == "deadlock";
  int rounds = 0;
  while (Clock::now() < until ||
         (untilADeadlock && Clock::now() < latest && !std::filesystem::exists(std::filesystem::path(h) / "deadlocks"))) {
    ++rounds;
    try {
      if (std::string(role) == "logon") {
        std::unique_ptr<server::Session> s;
        try {
          s = server::logon("TEST", "SCOTT", "TIGER");
        } catch (const server::OraError& e) {
          out << "logon round " << rounds << ": " << e.what() << "\n";
          continue;
        }
        one(*s, "SELECT count(*) FROM PAR");
        one(*s, "SELECT count(*) FROM CHI c, PAR p WHERE c.PID = p.ID");
        continue;
      }
      static std::unique_ptr<server::Session> s;
      if (!s) {
        s = server::logon("TEST", "SCOTT", "TIGER");
        s->setAutoCommit(false);
      }
      try {
        if (std::string(role) == "deadlock") {
          const int first = 1 + (n + rounds) % 2, second = 3 - first;
          s->execute("UPDATE PAR SET NAME = 'd" + std::to_string(n) + "' WHERE ID = " + std::to_string(first));
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          s->execute("UPDATE PAR SET NAME = 'e" + std::to_string(n) + "' WHERE ID = " + std::to_string(second));
        } else {
          const std::string id = std::to_string(1000 + n * 100000 + rounds);
          s->execute("INSERT INTO PAR VALUES (" + id + ", 'w')");
          s->execute("DELETE FROM PAR WHERE ID = " + id);
        }
        s->commit();
      } catch (const server::OraError& e) {
        s->rollback();
        if (e.code() == 60) std::ofstream(std::filesystem::path(h) / "deadlocks", std::ios::app) << "60\n";
        else if (e.code() != 54) throw;  // a DML's wait may also end past its time
      }
    } catch (const server::OraError& e) {
      out << role << " read round " << rounds << ": " << e.what() << "\n";
    }
  }
  out.flush();
  _exit(0);
}
const test::ChildEntry loadEntry("under-load", underLoad);

// Eight processes: four close deadlock cycles, two commit writes, two log on
// and read again and again. No logon and no read fails as "resource busy".
TEST_F(SideBySide, LogonsAndReadsNeverFailBusyUnderLoad) {
  a.reset();
  b.reset();
  std::vector<pid_t> pids;
  const std::pair<const char*, int> roles[] = {{"deadlock", 0}, {"deadlock", 1}, {"deadlock", 2}, {"deadlock", 3},
                                               {"writer", 0},   {"writer", 1},   {"logon", 0},    {"logon", 1}};
  for (const auto& [role, index] : roles) {
    pids.push_back(test::startChildEntry("under-load", {{"TARVIK_CHILD_HOME", home.home().string()},
                                                        {"TARVIK_CHILD_ROLE", role},
                                                        {"TARVIK_CHILD_INDEX", std::to_string(index)}}));
  }
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::string failures;
  for (const auto& [role, index] : roles) {
    std::ifstream in(home.home() / ("load-" + std::string(role) + std::to_string(index)));
    std::stringstream text;
    text << in.rdbuf();
    failures += text.str();
  }
  EXPECT_EQ(failures, "");
  // the load did close deadlock cycles
  EXPECT_TRUE(std::filesystem::exists(home.home() / "deadlocks"));
}

}  // namespace

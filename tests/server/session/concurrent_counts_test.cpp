// Counts many sessions move at once, from threads of one process and from
// several processes: no acknowledged autocommit UPDATE is lost, and wrong
// passwords tried at the same moment all count towards the account's lock.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/test_home.h"
#include "support/child_process.h"

using namespace tarvik;
using test::one;

namespace {

constexpr int kSessions = 8;
constexpr int kUpdates = 500;  // per session
constexpr int kTries = 6;      // the profile's FAILED_LOGIN_ATTEMPTS
constexpr int kRounds = 5;

const char* const kBump = "UPDATE CNT SET N = N + 1 WHERE ID = 1";

// Waits until the file `go` is there, so every party starts at once.
void awaitStart(const std::filesystem::path& go) {
  while (!std::filesystem::exists(go)) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// The counter's UPDATE run `n` times in autocommit: "<acknowledged>|<errors>",
// an update acknowledged when it answered one row and no error.
std::string bump(server::Session& s, int n) {
  int acknowledged = 0;
  std::string errors;
  for (int i = 0; i < n; ++i) {
    try {
      if (s.execute(kBump)->rowsAffected() == 1) ++acknowledged;
      else errors += "no row;";
    } catch (const server::OraError& e) {
      errors += std::string(e.what()) + ";";
    }
  }
  return std::to_string(acknowledged) + "|" + errors;
}

// The error a logon with a wrong password fails with.
std::string wrongPassword() {
  try {
    server::logon("TEST", "ALICE", "WRONG");
  } catch (const server::OraError& e) {
    return e.what();
  }
  return "logged on";
}

// A child process of the tests below: it opens the database (a logon of
// SCOTT), waits for the start, then does its part and writes what it saw
// into `<home>/out-<index>`.
void countingChild() {
  const std::filesystem::path home = std::getenv("TARVIK_CHILD_HOME");
  const std::string role = std::getenv("TARVIK_CHILD_ROLE");
  server::setOracleHome(home.string());
  server::setLockWaitTimeout(60000);
  std::string seen;
  try {
    auto s = server::logon("TEST", "SCOTT", "SCOTT");
    std::ofstream(home / ("ready-" + std::string(std::getenv("TARVIK_CHILD_INDEX")))).flush();
    awaitStart(home / "go");
    seen = role == "bump" ? bump(*s, kUpdates) : wrongPassword();
  } catch (const server::OraError& e) {
    seen = std::string("failed: ") + e.what();
  }
  std::ofstream(home / ("out-" + std::string(std::getenv("TARVIK_CHILD_INDEX")))) << seen;
  _exit(0);
}
const test::ChildEntry countingEntry("counting", countingChild);

class ConcurrentCounts : public ::testing::Test {
 protected:
  void SetUp() override {
    sys = home.sys();
    home.createUser("SCOTT");
    sys->execute("CREATE TABLE SCOTT.CNT (ID NUMBER PRIMARY KEY, N NUMBER)");
    sys->execute("INSERT INTO SCOTT.CNT VALUES (1, 0)");
    sys->execute("CREATE PROFILE TRIES LIMIT FAILED_LOGIN_ATTEMPTS " + std::to_string(kTries) +
                 " PASSWORD_LOCK_TIME UNLIMITED");
    sys->execute("CREATE USER ALICE IDENTIFIED BY RIGHT PROFILE TRIES");
    sys->execute("GRANT CREATE SESSION TO ALICE");
    server::setLockWaitTimeout(60000);
  }
  void TearDown() override { server::setLockWaitTimeout(3000); }

  // `n` child processes in `role`, started together: what each saw.
  std::vector<std::string> inProcesses(const char* role, int n) {
    const std::filesystem::path& h = home.home();
    std::filesystem::remove(h / "go");
    std::vector<pid_t> pids;
    for (int i = 0; i < n; ++i) {
      std::filesystem::remove(h / ("ready-" + std::to_string(i)));
      pids.push_back(test::startChildEntry("counting", {{"TARVIK_CHILD_HOME", h.string()},
                                                        {"TARVIK_CHILD_ROLE", role},
                                                        {"TARVIK_CHILD_INDEX", std::to_string(i)}}));
    }
    const auto latest = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0; i < n; ++i)
      while (!std::filesystem::exists(h / ("ready-" + std::to_string(i))) && std::chrono::steady_clock::now() < latest)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::ofstream(h / "go").flush();
    std::vector<std::string> seen;
    for (int i = 0; i < n; ++i) {
      int status = 0;
      waitpid(pids[static_cast<size_t>(i)], &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      std::ifstream in(h / ("out-" + std::to_string(i)));
      std::stringstream text;
      text << in.rdbuf();
      seen.push_back(text.str());
    }
    return seen;
  }

  // `n` threads of this process, each with `body`, started together.
  std::vector<std::string> inThreads(int n, const std::function<std::string(int)>& body) {
    std::vector<std::string> seen(static_cast<size_t>(n));
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
      threads.emplace_back([&, i] {
        while (!go.load()) std::this_thread::yield();
        seen[static_cast<size_t>(i)] = body(i);
      });
    go = true;
    for (auto& t : threads) t.join();
    return seen;
  }

  // The counter against the updates acknowledged, and the errors met.
  void expectCounted(const std::vector<std::string>& seen) {
    long acknowledged = 0;
    std::string errors;
    for (const std::string& s : seen) {
      const size_t bar = s.find('|');
      ASSERT_NE(bar, std::string::npos) << s;
      acknowledged += std::stol(s.substr(0, bar));
      errors += s.substr(bar + 1);
    }
    EXPECT_EQ(errors, "");
    EXPECT_EQ(acknowledged, static_cast<long>(seen.size()) * kUpdates);
    EXPECT_EQ(one(*sys, "SELECT N FROM SCOTT.CNT WHERE ID = 1"), std::to_string(acknowledged));
  }

  std::string accountStatus() { return one(*sys, "SELECT ACCOUNT_STATUS FROM DBA_USERS WHERE USERNAME = 'ALICE'"); }

  test::TestHome home;
  std::unique_ptr<server::Session> sys;
};

// Eight autocommit sessions on threads of one process bump one counter:
// every update acknowledged is in it.
TEST_F(ConcurrentCounts, NoAutocommitUpdateFromThreadsIsLost) {
  std::vector<std::unique_ptr<server::Session>> sessions;
  for (int i = 0; i < kSessions; ++i) sessions.push_back(home.logon("SCOTT", "SCOTT"));
  expectCounted(inThreads(kSessions, [&](int i) { return bump(*sessions[static_cast<size_t>(i)], kUpdates); }));
}

// The same from eight processes.
TEST_F(ConcurrentCounts, NoAutocommitUpdateFromProcessesIsLost) {
  expectCounted(inProcesses("bump", kSessions));
}

// As many wrong passwords as the profile allows, tried at the same moment
// from threads, then from processes: each is refused, and the account is
// locked however they arrived.
TEST_F(ConcurrentCounts, WrongPasswordsTriedAtOnceLockTheAccount) {
  const std::vector<std::string> refused(kTries, "ORA-01017: invalid username/password; logon denied");
  for (int round = 0; round < 2 * kRounds; ++round) {
    const bool processes = round >= kRounds;
    SCOPED_TRACE((processes ? "processes, round " : "threads, round ") + std::to_string(round));
    EXPECT_EQ(processes ? inProcesses("logon", kTries) : inThreads(kTries, [](int) { return wrongPassword(); }),
              refused);
    EXPECT_EQ(accountStatus(), "LOCKED(TIMED)");
    sys->execute("ALTER USER ALICE ACCOUNT UNLOCK");
  }
  // one try short of the limit leaves it open
  EXPECT_EQ(inThreads(kTries - 1, [](int) { return wrongPassword(); }),
            std::vector<std::string>(kTries - 1, "ORA-01017: invalid username/password; logon denied"));
  EXPECT_EQ(accountStatus(), "OPEN");
}

}  // namespace

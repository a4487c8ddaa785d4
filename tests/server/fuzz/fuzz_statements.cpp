// libFuzzer target: any text run as a statement by a plain user of a
// scratch database (parsed, translated, executed, its rows read, then
// rolled back) must end in rows or an OraError: never a crash, a hang,
// a sanitizer report or another exception.

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/api.h"
#include "server/engine/instance.h"

namespace {

using tarvik::server::OraError;
using tarvik::server::Session;

// A statement that runs past its time is cancelled (ORA-01013), so a slow
// input is not taken for a hang.
class Watchdog {
 public:
  // The thread starts inside the constructor and uses the other members at once, so thread_ must
  // stay the last member declared: members are initialized in that order.
  explicit Watchdog(Session& s) : session_(s), thread_([this] { run(); }) {}
  ~Watchdog() {
    {
      // Setting the flag under the mutex keeps the wakeup from being lost between the thread's
      // test of stop_ and its wait.
      std::lock_guard<std::mutex> g(m_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  // Starts a fresh limit of 1000 ms and wakes the thread, which may be waiting with no deadline or
  // on an older one.
  void arm() {
    std::lock_guard<std::mutex> g(m_);
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    armed_ = true;
    cv_.notify_all();
  }
  // Does not wake the thread: it finds armed_ false at the old deadline and goes back to the
  // open-ended wait. Since cancel() runs under the same mutex, no cancel can begin once this has
  // returned.
  void disarm() {
    std::lock_guard<std::mutex> g(m_);
    armed_ = false;
  }

 private:
  void run() {
    std::unique_lock<std::mutex> g(m_);
    while (!stop_) {
      if (!armed_) {
        cv_.wait(g);
        continue;
      }
      // A timeout alone is not enough, because arm() may have moved the deadline during the wait.
      // Armed at 0 ms and again at 6 ms, the limit is 1006 ms, so a wakeup at 1000 must not
      // cancel.
      if (cv_.wait_until(g, deadline_) == std::cv_status::timeout && armed_ &&
          std::chrono::steady_clock::now() >= deadline_) {
        session_.cancel();
        // One cancel for each arm(); without this the loop would cancel again at once, as the
        // deadline has passed.
        armed_ = false;
      }
    }
  }
  Session& session_;
  std::mutex m_;
  std::condition_variable cv_;
  bool stop_ = false;
  bool armed_ = false;
  std::chrono::steady_clock::time_point deadline_;
  std::thread thread_;
};

// The database, the plain user's session and its watchdog, built once and shared by all inputs of
// the process.
struct Scratch {
  std::filesystem::path home;
  std::unique_ptr<Session> user;
  std::unique_ptr<Watchdog> watchdog;

  ~Scratch() {
    // The watchdog holds a reference to the session, so its thread is joined before the session
    // goes, and the files are removed last.
    watchdog.reset();
    user.reset();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }

  Scratch() {
    // mkdtemp writes the final name into this buffer, so it has to be a writable array.
    char tmpl[] = "/tmp/tarvik-fuzz-XXXXXX";
    home = mkdtemp(tmpl);
    std::filesystem::create_directories(home / "network" / "admin");
    std::ofstream(home / "network" / "admin" / "tnsnames.ora")
        << "FUZZ = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = localhost)(PORT = 1521))"
           "(CONNECT_DATA = (SERVICE_NAME = FUZZ)))\n";
    tarvik::server::setOracleHome(home.string());
    tarvik::server::Instance::openFile((home / "oradata" / "FUZZ" / "fuzz.dbf").string(), "FUZZ", true);
    auto sys = tarvik::server::logon("FUZZ", "SYS", "CHANGE_ON_INSTALL");
    for (const char* sql : {
             "CREATE USER SCOTT IDENTIFIED BY TIGER DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS",
             "GRANT CONNECT, RESOURCE, CREATE VIEW, CREATE SYNONYM, CREATE SEQUENCE TO SCOTT",
         })
      sys->execute(sql);
    // Inputs run as SCOTT, who has just the grants above, not as SYS.
    user = tarvik::server::logon("FUZZ", "SCOTT", "TIGER");
    for (const char* sql : {
             "CREATE TABLE DEPT (DEPTNO NUMBER(2) PRIMARY KEY, DNAME VARCHAR2(14), LOC VARCHAR2(13))",
             "CREATE TABLE EMP (EMPNO NUMBER(4) PRIMARY KEY, ENAME VARCHAR2(10), JOB VARCHAR2(9), MGR NUMBER(4), "
             "HIREDATE DATE, SAL NUMBER(7,2), COMM NUMBER(7,2), DEPTNO NUMBER(2) REFERENCES DEPT)",
             "INSERT INTO DEPT VALUES (10, 'ACCOUNTING', 'NEW YORK')",
             "INSERT INTO DEPT VALUES (20, 'RESEARCH', 'DALLAS')",
             "INSERT INTO EMP VALUES (7839, 'KING', 'PRESIDENT', NULL, DATE '1981-11-17', 5000, NULL, 10)",
             "INSERT INTO EMP VALUES (7566, 'JONES', 'MANAGER', 7839, DATE '1981-04-02', 2975, NULL, 20)",
             "INSERT INTO EMP VALUES (7369, 'SMITH', 'CLERK', 7566, DATE '1980-12-17', 800, NULL, 20)",
             "CREATE VIEW EMP_V AS SELECT EMPNO, ENAME, DEPTNO FROM EMP",
             "CREATE SEQUENCE EMP_SEQ",
         })
      user->execute(sql);
    // With autocommit off, the rollback after each input can undo its uncommitted changes.
    user->setAutoCommit(false);
    watchdog = std::make_unique<Watchdog>(*user);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first input; later ones reuse it, which spares them the cost of creating a
  // database.
  static Scratch scratch;
  Session& s = *scratch.user;
  const std::string text(reinterpret_cast<const char*>(data), size);
  scratch.watchdog->arm();
  try {
    auto cursor = s.execute(text);
    std::vector<tarvik::server::Value> row;
    // Reading stops after 1000 rows, so a large join does not use up the whole time limit.
    for (int n = 0; n < 1000 && cursor->fetch(row); ++n) {
    }
  } catch (const OraError&) {
  }
  scratch.watchdog->disarm();
  try {
    // Runs after a failed statement too, so that an open transaction does not reach the next
    // input.
    s.rollback();
  } catch (const OraError&) {
  }
  return 0;
}

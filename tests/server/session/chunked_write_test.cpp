// A large autocommit INSERT written in chunks: between two chunks other
// sessions write, log on and off; nobody sees its rows before it ends; a
// key on its rows waits for it; whatever ends it early (a failed check, a
// cancel, a killed process) leaves none of its rows behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include <sqlite3.h>

#include "server/engine/hooks.h"
#include "server/engine/instance.h"
#include "server/engine/shared_locks.h"
#include "server/session/server_session.h"
#include "server/test_home.h"
#include "support/child_process.h"

using namespace tarvik;
using test::one;

namespace {

constexpr int64_t kChunk = 100;
const char* const kInsert = "INSERT INTO BIG SELECT LEVEL, 'n', NULL FROM DUAL CONNECT BY LEVEL <= 350";

// Holds the writer after its first chunk until the test lets it go.
class Gate {
 public:
  void pauseHere() {
    std::unique_lock<std::mutex> l(m_);
    paused_ = true;
    changed_.notify_all();
    changed_.wait(l, [&] { return released_; });
  }
  // False when the writer never got there (it failed before).
  bool waitPaused() {
    std::unique_lock<std::mutex> l(m_);
    return changed_.wait_for(l, std::chrono::seconds(60), [&] { return paused_; });
  }
  void release() {
    std::lock_guard<std::mutex> l(m_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable changed_;
  bool paused_ = false, released_ = false;
};

class ChunkedWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    sys = home.sys();
    home.createUser("SCOTT", "TIGER");
    sys->execute("CREATE TABLE SCOTT.PAR (ID NUMBER CONSTRAINT PAR_PK PRIMARY KEY)");
    sys->execute("INSERT INTO SCOTT.PAR SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= 349");
    sys->execute("CREATE TABLE SCOTT.BIG (ID NUMBER CONSTRAINT BIG_PK PRIMARY KEY, N VARCHAR2(10) "
                 "CONSTRAINT BIG_N CHECK (N <> 'bad'), P NUMBER CONSTRAINT BIG_PAR REFERENCES SCOTT.PAR (ID))");
    sys->execute("CREATE TABLE SCOTT.SMALL (X NUMBER)");
    big = std::stoll(one(*sys, "SELECT OBJECT_ID FROM DBA_OBJECTS WHERE OWNER = 'SCOTT' AND OBJECT_NAME = 'BIG'"));
    server::setChunkRows(kChunk);
    server::setLockWaitTimeout(20000);
    writer = home.logon("SCOTT", "TIGER");
  }
  void TearDown() override {
    server::setChunkPause({});
    server::setChunkRows(savedChunk);
    server::setLockWaitTimeout(3000);
  }

  // The writer's statement in a thread of its own, held after its first chunk.
  std::future<int> insertPausing(const std::string& sql) {
    server::setChunkPause([this](server::ServerSession&, const server::ObjectInfo&, int chunks) {
      if (chunks == 1) gate.pauseHere();
    });
    return std::async(std::launch::async, [this, sql] { return test::errorOf(*writer, sql); });
  }

  // The writer's statement held after its first chunk while `other` runs
  // `otherSql`, which must wait for the writer: both statements' errors.
  // `waiterEndsFirst`: a failed writer that took its chunks back is held
  // until the waiter's statement has ended.
  std::pair<int, int> besideAPausedWriter(server::Session& other, const std::string& writerSql,
                                          const std::string& otherSql, bool waiterEndsFirst = false) {
    const std::string waiting =
        "SELECT count(*) FROM V$SESSION WHERE LOCKWAIT IS NOT NULL AND SID = " + std::to_string(other.sid());
    Gate fresh;
    std::future<int> waiter;
    server::setChunkPause([&](server::ServerSession&, const server::ObjectInfo&, int chunks) {
      if (chunks == 1) fresh.pauseHere();
      if (chunks == 0 && waiterEndsFirst && waiter.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
        ADD_FAILURE() << "the waiter did not end before the writer";
    });
    auto inserting = std::async(std::launch::async, [&] { return test::errorOf(*writer, writerSql); });
    if (!fresh.waitPaused()) {
      ADD_FAILURE() << "the writer never paused";
      server::setChunkPause({});
      return {inserting.get(), -1};
    }
    waiter = std::async(std::launch::async, [&] { return test::errorOf(other, otherSql); });
    for (int i = 0; i < 4000 && one(*sys, waiting) != "1"; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(one(*sys, waiting), "1");
    fresh.release();
    const std::pair<int, int> errors{inserting.get(), waiter.get()};
    server::setChunkPause({});
    return errors;
  }

  // What the database file holds, read past the server.
  // The writer's first chunk, in flight: 100 rows, or the first 64 when its
  // time was up before (an instrumented build on a busy machine).
  void expectFirstChunkInFlight() {
    const std::string written = raw("SELECT count(*) FROM \"SCOTT.BIG\"");
    EXPECT_TRUE(written == "100" || written == "64") << written;
    EXPECT_EQ(state(), written + " rows, 1 ranges, " + written + " logged, in flight");
  }
  std::string raw(const std::string& sql) {
    sqlite3* db = nullptr;
    std::string out = "<error>";
    if (sqlite3_open_v2(home.dbFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
  }
  // What a session mining the current online log sees of BIG: the START,
  // INSERT and COMMIT rows of the transactions that wrote it.
  std::string mined(server::Session& s) {
    s.execute("DECLARE f VARCHAR2(513); BEGIN SELECT min(b.MEMBER) INTO f FROM V$LOGFILE b, V$LOG a "
              "WHERE b.GROUP# = a.GROUP# AND a.STATUS = 'CURRENT'; SYS.DBMS_LOGMNR.ADD_LOGFILE(f, 1); "
              "SYS.DBMS_LOGMNR.START_LOGMNR(Options => 16); END;");
    const std::string ofBig = "FROM V$LOGMNR_CONTENTS WHERE XIDSQN IN (SELECT XIDSQN FROM V$LOGMNR_CONTENTS "
                              "WHERE SEG_NAME = 'BIG') AND OPERATION = ";
    return one(s, "SELECT (SELECT count(*) " + ofBig + "'START') || ' started, ' || (SELECT count(*) " + ofBig +
                      "'INSERT') || ' mined, ' || (SELECT count(*) " + ofBig + "'COMMIT') || ' committed' FROM DUAL");
  }

  // Rows of BIG, in-flight ranges, change-log rows of BIG, and whether a
  // chunked write is marked in flight.
  std::string state() {
    return raw("SELECT count(*) FROM \"SCOTT.BIG\"") + " rows, " + raw("SELECT count(*) FROM \"SYS.INFLIGHT$\"") +
           " ranges, " + raw("SELECT count(*) FROM \"SYS.REDO$\" WHERE \"OBJ#\" = " + std::to_string(big)) +
           " logged, " + (server::SharedLocks::find(home.dbFile())->tableGeneration(big) % 2 ? "in flight" : "settled");
  }

  int64_t savedChunk = server::chunkRows();
  test::TestHome home;
  std::unique_ptr<server::Session> sys, writer;
  int64_t big = 0;
  Gate gate;
};

// Between two chunks the rows written so far are committed, yet in flight:
// nobody else sees them, and an INSERT into another table, a logon and a
// logoff go on meanwhile.
TEST_F(ChunkedWrite, OthersWriteLogOnAndOffBetweenTwoChunks) {
  auto inserting = insertPausing(kInsert);
  ASSERT_TRUE(gate.waitPaused());
  expectFirstChunkInFlight();
  auto other = home.logon("SCOTT", "TIGER");
  EXPECT_EQ(test::errorOf(*other, "INSERT INTO SMALL VALUES (1)"), 0);
  EXPECT_EQ(one(*other, "SELECT (SELECT count(*) FROM SMALL) || ' ' || (SELECT count(*) FROM BIG) FROM DUAL"), "1 0");
  other.reset();
  gate.release();
  EXPECT_EQ(inserting.get(), 0);
  EXPECT_EQ(state(), "350 rows, 0 ranges, 350 logged, settled");
  EXPECT_EQ(one(*sys, "SELECT count(*) || ' ' || min(ID) || ' ' || max(ID) FROM SCOTT.BIG"), "350 1 350");
}

// Each thread waiting for the database's write lock counts itself in the
// lock file until it has it (a writer between two chunks lets every one
// counted in); a thread that ends counted takes its count away.
TEST_F(ChunkedWrite, AWaiterForTheWriteLockIsCountedUntilItHasIt) {
  auto locks = server::SharedLocks::find(home.dbFile());
  ASSERT_TRUE(locks);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(home.dbFile().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  auto other = home.logon("SCOTT", "TIGER");
  auto inserting = std::async(std::launch::async, [&] { return test::errorOf(*other, "INSERT INTO SMALL VALUES (1)"); });
  for (int i = 0; i < 1000 && locks->lockWaiters() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(locks->lockWaiters(), 1);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(inserting.get(), 0);
  EXPECT_EQ(locks->lockWaiters(), 0);
  std::thread([&] { locks->noteLockWait(); }).join();
  EXPECT_EQ(locks->lockWaiters(), 0);
}

// A key on the writer's in-flight rows waits for the writer (in autocommit,
// and in a transaction), then fails as a duplicate when its rows stay, or
// goes on when they went.
TEST_F(ChunkedWrite, ADuplicateKeyWaitsForTheWriter) {
  struct Case {
    const char* writerSql;
    int writerError;
    int duplicateError;
  };
  const Case cases[] = {
      {kInsert, 0, 1},
      {"INSERT INTO BIG SELECT LEVEL, DECODE(LEVEL, 350, 'bad', 'n'), NULL FROM DUAL CONNECT BY LEVEL <= 350", 2290, 0},
  };
  auto other = home.logon("SCOTT", "TIGER");
  for (const bool autocommit : {true, false})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(autocommit ? "autocommit: " : "in a transaction: ") + c.writerSql);
      sys->execute("DELETE FROM SCOTT.BIG");
      other->setAutoCommit(autocommit);
      EXPECT_EQ(besideAPausedWriter(*other, c.writerSql, "INSERT INTO BIG VALUES (50, 'x', NULL)"),
                std::make_pair(c.writerError, c.duplicateError));
      if (!autocommit) other->commit();
      EXPECT_EQ(one(*sys, "SELECT count(*) FROM SCOTT.BIG WHERE ID = 50"), "1");
    }
}

// The waiter goes on once a refused writer's rows are gone, and may commit
// before the writer's statement ends: the writer keeps its own error, and
// does not run again to find the waiter's key a duplicate.
TEST_F(ChunkedWrite, ARefusedWriterKeepsItsErrorWhenTheWaiterCommitsFirst) {
  auto other = home.logon("SCOTT", "TIGER");
  EXPECT_EQ(besideAPausedWriter(*other,
                                "INSERT INTO BIG SELECT LEVEL, DECODE(LEVEL, 350, 'bad', 'n'), NULL FROM DUAL "
                                "CONNECT BY LEVEL <= 350",
                                "INSERT INTO BIG VALUES (50, 'x', NULL)", true),
            std::make_pair(2290, 0));
  EXPECT_EQ(one(*sys, "SELECT count(*) || ' ' || max(N) FROM SCOTT.BIG"), "1 x");
}

// A parent key removed (deleted, or its key changed) while child rows of
// it are in flight waits for the writer, then fails when they stay, or
// goes on when they went.
TEST_F(ChunkedWrite, RemovingAParentOfInflightRowsWaitsForTheWriter) {
  struct Case {
    const char* writerSql;
    int writerError;
    int removerError;
  };
  const Case cases[] = {
      {"INSERT INTO BIG SELECT LEVEL, 'n', 7 FROM DUAL CONNECT BY LEVEL <= 350", 0, 2292},
      {"INSERT INTO BIG SELECT LEVEL, DECODE(LEVEL, 350, 'bad', 'n'), 7 FROM DUAL CONNECT BY LEVEL <= 350", 2290, 0},
  };
  auto other = home.logon("SCOTT", "TIGER");
  for (const char* remove : {"DELETE FROM PAR WHERE ID = 7", "UPDATE PAR SET ID = 1000 WHERE ID = 7"})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(remove) + " beside " + c.writerSql);
      EXPECT_EQ(besideAPausedWriter(*other, c.writerSql, remove), std::make_pair(c.writerError, c.removerError));
      EXPECT_EQ(one(*sys, "SELECT count(*) FROM SCOTT.PAR WHERE ID = 7"), c.removerError ? "1" : "0");
      sys->execute("DELETE FROM SCOTT.BIG");
      sys->execute("DELETE FROM SCOTT.PAR WHERE ID IN (7, 1000)");
      sys->execute("INSERT INTO SCOTT.PAR VALUES (7)");
    }
}

// Whatever ends the statement after chunks went in takes every chunk back:
// a CHECK or a foreign key verified over all rows in the last step, a
// duplicate in a later chunk, a cancel between two chunks.
TEST_F(ChunkedWrite, AFailedStatementLeavesNoneOfItsRows) {
  struct Case {
    const char* sql;
    int error;
  };
  const Case cases[] = {
      {"INSERT INTO BIG SELECT LEVEL, DECODE(LEVEL, 350, 'bad', 'n'), NULL FROM DUAL CONNECT BY LEVEL <= 350", 2290},
      {"INSERT INTO BIG SELECT LEVEL, 'n', LEVEL FROM DUAL CONNECT BY LEVEL <= 350", 2291},
      {"INSERT INTO BIG SELECT MOD(LEVEL, 250), 'n', NULL FROM DUAL CONNECT BY LEVEL <= 350", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(test::errorOf(*writer, c.sql), c.error);
    EXPECT_EQ(state(), "0 rows, 0 ranges, 0 logged, settled");
  }
  server::setChunkPause([](server::ServerSession& s, const server::ObjectInfo&, int chunks) {
    if (chunks == 2) s.cancel();
  });
  EXPECT_EQ(test::errorOf(*writer, kInsert), 1013);
  EXPECT_EQ(state(), "0 rows, 0 ranges, 0 logged, settled");
  // the session goes on, and a write that succeeds keeps its rows
  server::setChunkPause({});
  EXPECT_EQ(test::errorOf(*writer, "INSERT INTO BIG SELECT LEVEL, 'n', LEVEL FROM DUAL CONNECT BY LEVEL <= 349"), 0);
  EXPECT_EQ(state(), "349 rows, 0 ranges, 349 logged, settled");
}

// A key of two columns with a NULL part is compared by its other part
// across the chunks: a duplicate fails the statement, keys all NULL go in.
TEST_F(ChunkedWrite, AKeyWithANullPartIsADuplicateAcrossChunks) {
  sys->execute("CREATE TABLE SCOTT.PAIRS (A NUMBER, B NUMBER, CONSTRAINT PAIRS_AB UNIQUE (A, B))");
  struct Case {
    const char* sql;
    int error;
    const char* rows;
  };
  const Case cases[] = {
      {"INSERT INTO PAIRS SELECT MOD(LEVEL, 250), NULL FROM DUAL CONNECT BY LEVEL <= 350", 1, "0"},
      {"INSERT INTO PAIRS SELECT NULL, NULL FROM DUAL CONNECT BY LEVEL <= 350", 0, "350"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(test::errorOf(*writer, c.sql), c.error);
    EXPECT_EQ(one(*sys, "SELECT count(*) FROM SCOTT.PAIRS"), c.rows);
    EXPECT_EQ(raw("SELECT count(*) FROM \"SYS.INFLIGHT$\""), "0");
  }
}

// A key with a NULL part on another session's in-flight rows waits for the
// writer too, in a transaction and in autocommit, then is a duplicate.
TEST_F(ChunkedWrite, AKeyWithANullPartOnInflightRowsWaitsForTheWriter) {
  sys->execute("CREATE TABLE SCOTT.PAIRS (A NUMBER, B NUMBER, CONSTRAINT PAIRS_AB UNIQUE (A, B))");
  auto other = home.logon("SCOTT", "TIGER");
  for (const bool autocommit : {true, false}) {
    SCOPED_TRACE(autocommit ? "autocommit" : "in a transaction");
    sys->execute("DELETE FROM SCOTT.PAIRS");
    other->setAutoCommit(autocommit);
    EXPECT_EQ(besideAPausedWriter(*other, "INSERT INTO PAIRS SELECT LEVEL, NULL FROM DUAL CONNECT BY LEVEL <= 350",
                                  "INSERT INTO PAIRS VALUES (50, NULL)"),
              std::make_pair(0, 1));
    if (!autocommit) other->rollback();
    EXPECT_EQ(one(*sys, "SELECT count(*) FROM SCOTT.PAIRS WHERE A = 50"), "1");
  }
}

// Every row is verified once all are in: a parent deleted before the child
// rows of it were written (the delete found none to wait for) fails the
// statement.
TEST_F(ChunkedWrite, AParentDeletedBeforeItsChildRowsWereWrittenFailsTheStatement) {
  int deleted = -1;
  server::setChunkPause([&](server::ServerSession&, const server::ObjectInfo&, int chunks) {
    if (chunks == 1) deleted = test::errorOf(*sys, "DELETE FROM SCOTT.PAR WHERE ID = 7");
  });
  const int error = test::errorOf(
      *writer, "INSERT INTO BIG SELECT LEVEL, 'n', DECODE(LEVEL, 350, 7, NULL) FROM DUAL CONNECT BY LEVEL <= 350");
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(error, 2291);
  EXPECT_EQ(state(), "0 rows, 0 ranges, 0 logged, settled");
  EXPECT_EQ(one(*sys, "SELECT count(*) FROM SCOTT.PAR"), "348");
}

// A kill of the writer's session ends its statement at the next chunk, or
// before its commit when it comes during the verification, with the
// killed session's error: none of its rows stay, and its next call finds
// it logged off.
TEST_F(ChunkedWrite, AKilledSessionStopsBetweenTwoChunksAndLeavesNoRows) {
  const server::SpaceCheck saved = *server::spaceCheck();
  for (const bool inVerification : {false, true}) {
    SCOPED_TRACE(inVerification ? "killed in the verification" : "killed between two chunks");
    writer = home.logon("SCOTT", "TIGER");
    const std::string kill = "ALTER SYSTEM KILL SESSION '" + std::to_string(writer->sid()) + "," +
                             std::to_string(writer->serial()) + "'";
    int killed = -1;
    auto killer = [&] {
      if (killed < 0) killed = test::errorOf(*sys, kill);
    };
    if (inVerification)
      server::setSpaceCheck([&](server::ServerSession& s, const server::ObjectInfo& t, int64_t rows, int64_t bytes) {
        if (t.name == "BIG") killer();
        saved(s, t, rows, bytes);
      });
    else
      server::setChunkPause([&](server::ServerSession&, const server::ObjectInfo&, int chunks) {
        if (chunks == 1) killer();
      });
    EXPECT_EQ(test::errorOf(*writer, kInsert), 28);
    server::setSpaceCheck(saved);
    server::setChunkPause({});
    EXPECT_EQ(killed, 0);
    EXPECT_EQ(state(), "0 rows, 0 ranges, 0 logged, settled");
    EXPECT_EQ(test::errorOf(*writer, "SELECT 1 FROM DUAL"), 1012);
  }
}

// ---- another process ----------------------------------------------------------

// The writer in a process of its own: it writes "paused" at the point
// TARVIK_CHILD_PAUSE names ("chunk:N" after its Nth chunk, "verify" in the
// verification of all its rows; after its first chunk without it) and goes
// on once the test writes "go".
void writeInChunks() {
  const std::filesystem::path h = std::getenv("TARVIK_CHILD_HOME");
  const char* point = std::getenv("TARVIK_CHILD_PAUSE");
  const std::string at = point ? point : "chunk:1";
  server::setOracleHome(h.string());
  server::setChunkRows(kChunk);
  auto pause = [h] {
    std::ofstream(h / "paused") << "1";
    for (int i = 0; i < 6000 && !std::filesystem::exists(h / "go"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  server::setChunkPause([at, pause](server::ServerSession&, const server::ObjectInfo&, int chunks) {
    if (at == "chunk:" + std::to_string(chunks)) pause();
  });
  // the space check the server installs at the first logon, held in the verification
  auto holdVerification = [at, pause] {
    const server::SpaceCheck saved = *server::spaceCheck();
    server::setSpaceCheck([at, pause, saved](server::ServerSession& s, const server::ObjectInfo& t, int64_t rows,
                                             int64_t bytes) {
      if (at == "verify" && t.name == "BIG") pause();
      saved(s, t, rows, bytes);
    });
  };
  try {
    auto s = server::logon("TEST", "SCOTT", "TIGER");
    holdVerification();
    std::ofstream(h / "session") << s->sid() << "," << s->serial();
    s->execute(kInsert);
  } catch (const server::OraError& e) {
    std::ofstream(h / "error") << e.code();
    _exit(3);
  }
  _exit(0);
}
const test::ChildEntry writesInChunks("writes-in-chunks", writeInChunks);

class ChunkedWriter {
 public:
  explicit ChunkedWriter(const std::filesystem::path& home, const std::string& pauseAt = "chunk:1") : home_(home) {
    std::filesystem::remove(home / "paused");
    std::filesystem::remove(home / "go");
    pid_ = test::startChildEntry("writes-in-chunks",
                                 {{"TARVIK_CHILD_HOME", home.string()}, {"TARVIK_CHILD_PAUSE", pauseAt}});
    for (int i = 0; i < 3000 && !paused(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ~ChunkedWriter() { kill(); }
  bool paused() const { return std::filesystem::exists(home_ / "paused"); }
  // "sid,serial#" of its session.
  std::string session() const { return fileText("session"); }
  // The error its statement failed with, once it ended.
  std::string error() const { return fileText("error"); }
  // Lets it go on; true when it finished cleanly.
  bool finish() {
    std::ofstream(home_ / "go") << "1";
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  std::string fileText(const char* name) const {
    std::ifstream in(home_ / name);
    std::string text;
    std::getline(in, text);
    return text;
  }
  std::filesystem::path home_;
  pid_t pid_ = -1;
};

// The same across processes: while another process's write is between two
// chunks, this one writes, logs on and off; the write ends with its rows.
TEST_F(ChunkedWrite, AnotherProcessWritesLogsOnAndOffBetweenTheChunks) {
  ChunkedWriter other(home.home());
  ASSERT_TRUE(other.paused());
  expectFirstChunkInFlight();
  EXPECT_EQ(test::errorOf(*writer, "INSERT INTO SMALL VALUES (1)"), 0);
  auto third = home.logon("SCOTT", "TIGER");
  EXPECT_EQ(one(*third, "SELECT (SELECT count(*) FROM SMALL) || ' ' || (SELECT count(*) FROM BIG) FROM DUAL"), "1 0");
  third.reset();
  EXPECT_TRUE(other.finish());
  EXPECT_EQ(state(), "350 rows, 0 ranges, 350 logged, settled");
}

// A kill from another process is seen at the writer's next chunk: its
// statement fails as a killed session's and takes its rows away.
TEST_F(ChunkedWrite, AKillFromAnotherProcessStopsTheWriterAtItsNextChunk) {
  ChunkedWriter other(home.home());
  ASSERT_TRUE(other.paused());
  EXPECT_EQ(test::errorOf(*sys, "ALTER SYSTEM KILL SESSION '" + other.session() + "'"), 31);
  EXPECT_FALSE(other.finish());
  EXPECT_EQ(other.error(), "28");
  EXPECT_EQ(state(), "0 rows, 0 ranges, 0 logged, settled");
}

// A writer killed between two chunks leaves its rows in flight; the
// clean-up of its dead session (here: a lock that meets its table lock)
// takes them, their change-log rows and its range away, then its locks.
TEST_F(ChunkedWrite, AKilledWriterLeavesNoRowsAfterTheCleanUp) {
  {
    ChunkedWriter dead(home.home());
    ASSERT_TRUE(dead.paused());
  }
  expectFirstChunkInFlight();
  writer->setAutoCommit(false);
  EXPECT_EQ(test::errorOf(*writer, "LOCK TABLE BIG IN EXCLUSIVE MODE NOWAIT"), 0);
  writer->rollback();
  EXPECT_EQ(state(), "0 rows, 0 ranges, 0 logged, settled");
  EXPECT_EQ(one(*sys, "SELECT count(*) FROM V$LOCK"), "0");
}

// ---- what a session mining the log sees ----------------------------------------

// The rows of a chunked INSERT are logged with its chunks, yet a session
// mining the log sees none of them (nor its START or COMMIT) until the
// statement commits, then all of them in one transaction.
TEST_F(ChunkedWrite, ALogMinerSeesAChunkedInsertOnlyOnceItCommits) {
  auto inserting = insertPausing(kInsert);
  ASSERT_TRUE(gate.waitPaused());
  // a chunk is 100 rows at most (fewer when its time is up first)
  const std::string written = raw("SELECT count(*) FROM \"SCOTT.BIG\"");
  EXPECT_EQ(state(), written + " rows, 1 ranges, " + written + " logged, in flight");
  EXPECT_EQ(mined(*sys), "0 started, 0 mined, 0 committed");
  // the group holds changes of a transaction that has not ended
  EXPECT_EQ(one(*sys, "SELECT STATUS FROM V$LOG WHERE GROUP# = 1"), "CURRENT");
  sys->execute("ALTER SYSTEM SWITCH LOGFILE");
  EXPECT_EQ(one(*sys, "SELECT STATUS FROM V$LOG WHERE GROUP# = 1"), "ACTIVE");
  gate.release();
  EXPECT_EQ(inserting.get(), 0);
  EXPECT_EQ(one(*sys, "SELECT STATUS FROM V$LOG WHERE GROUP# = 1"), "INACTIVE");
  std::string archived = one(*sys, "SELECT NAME FROM V$ARCHIVED_LOG WHERE SEQUENCE# = 1");
  sys->execute("begin SYS.DBMS_LOGMNR.ADD_LOGFILE('" + archived + "', 1); end;");
  sys->execute("DECLARE f VARCHAR2(513); BEGIN SELECT min(b.MEMBER) INTO f FROM V$LOGFILE b, V$LOG a "
               "WHERE b.GROUP# = a.GROUP# AND a.STATUS = 'CURRENT'; SYS.DBMS_LOGMNR.ADD_LOGFILE(f, 3); "
               "SYS.DBMS_LOGMNR.START_LOGMNR(Options => 16); END;");
  // the archive was written while the statement ran: its rows show with the COMMIT that followed
  EXPECT_EQ(one(*sys, "SELECT count(*) || ' ' || count(DISTINCT CSCN) FROM V$LOGMNR_CONTENTS WHERE SEG_NAME = 'BIG' "
                      "AND OPERATION = 'INSERT'"),
            "350 1");
  EXPECT_EQ(one(*sys, "SELECT count(*) FROM V$LOGMNR_CONTENTS WHERE OPERATION = 'COMMIT' AND XIDSQN = "
                      "(SELECT max(XIDSQN) FROM V$LOGMNR_CONTENTS WHERE SEG_NAME = 'BIG')"),
            "1");
}

// A chunked INSERT that fails after chunks went in (a duplicate key in a
// later chunk, a foreign key verified over all rows at the end) is mined
// neither while it runs nor after: rows mined are rows committed.
TEST_F(ChunkedWrite, AFailedChunkedInsertIsNeverMined) {
  struct Case {
    const char* sql;
    int error;
  };
  const Case cases[] = {
      {"INSERT INTO BIG SELECT MOD(LEVEL, 250), 'n', NULL FROM DUAL CONNECT BY LEVEL <= 350", 1},
      {"INSERT INTO BIG SELECT LEVEL, 'n', LEVEL FROM DUAL CONNECT BY LEVEL <= 350", 2291},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    Gate second;
    server::setChunkPause([&](server::ServerSession&, const server::ObjectInfo&, int chunks) {
      if (chunks == 2) second.pauseHere();
    });
    auto inserting = std::async(std::launch::async, [&] { return test::errorOf(*writer, c.sql); });
    ASSERT_TRUE(second.waitPaused());
    EXPECT_EQ(mined(*sys), "0 started, 0 mined, 0 committed");
    second.release();
    EXPECT_EQ(inserting.get(), c.error);
    server::setChunkPause({});
    EXPECT_EQ(state(), "0 rows, 0 ranges, 0 logged, settled");
    EXPECT_EQ(mined(*sys), "0 started, 0 mined, 0 committed");
  }
  EXPECT_EQ(test::errorOf(*writer, kInsert), 0);
  EXPECT_EQ(mined(*sys), "1 started, 350 mined, 1 committed");
}

// A writer process killed (kill -9) at a chosen point, between two chunks
// or while it verifies all its rows, leaves its logged rows pending: no
// session mines them, in this process or after the clean-up of the dead
// session, while the statements that did commit are mined whole. Each
// round kills one writer and commits another statement.
TEST_F(ChunkedWrite, AKilledWriterIsNeverMinedAndRowsMinedAreRowsCommitted) {
  struct Point {
    const char* name;
    bool all;  // every row written before it was killed
  };
  const Point points[] = {{"chunk:1", false}, {"chunk:2", false}, {"chunk:3", false}, {"verify", true}};
  int round = 0;
  for (const Point& p : points) {
    SCOPED_TRACE(p.name);
    {
      ChunkedWriter dead(home.home(), p.name);
      ASSERT_TRUE(dead.paused());
      dead.kill();
    }
    // its chunks' rows are in, each logged (a chunk ends at 100 rows, or sooner when its time is up)
    const int committed = 349 * round;
    const std::string all = raw("SELECT count(*) FROM \"SCOTT.BIG\"");
    EXPECT_EQ(state(), all + " rows, 1 ranges, " + all + " logged, in flight");
    const int written = std::stoi(all) - committed;
    if (p.all) EXPECT_EQ(written, 350);
    else EXPECT_TRUE(written > 0 && written < 350) << written;
    auto minedAfter = [&](int rounds) {
      return std::to_string(rounds) + " started, " + std::to_string(349 * rounds) + " mined, " +
             std::to_string(rounds) + " committed";
    };
    EXPECT_EQ(mined(*sys), minedAfter(round));
    // the clean-up of the dead session (a lock that meets its table lock)
    writer->setAutoCommit(false);
    EXPECT_EQ(test::errorOf(*writer, "LOCK TABLE BIG IN EXCLUSIVE MODE NOWAIT"), 0);
    writer->rollback();
    writer->setAutoCommit(true);
    const std::string kept = std::to_string(committed);
    EXPECT_EQ(state(), kept + " rows, 0 ranges, " + kept + " logged, settled");
    EXPECT_EQ(mined(*sys), minedAfter(round));
    // a statement that commits is mined whole
    EXPECT_EQ(test::errorOf(*writer, "INSERT INTO BIG SELECT LEVEL + " + std::to_string(1000 * (round + 1)) +
                                         ", 'n', NULL FROM DUAL CONNECT BY LEVEL <= 349"),
              0);
    ++round;
    EXPECT_EQ(mined(*sys), minedAfter(round));
  }
  EXPECT_EQ(one(*sys, "SELECT count(*) FROM SCOTT.BIG"), std::to_string(349 * round));
}

}  // namespace

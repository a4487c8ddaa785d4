// A large commit leaves its pages in the WAL for the instance's checkpoint
// thread, which copies them into the database file.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <thread>

#include "server/test_home.h"

using namespace tarvik;

namespace {

// The WAL index's last committed frame and the frames copied into the
// database file (SQLite's documented layout of the -shm file: two copies
// of a 48-byte header holding mxFrame at offset 16, then nBackfill).
struct WalState {
  uint32_t frames = 0;
  uint32_t copied = 0;
};

WalState walState(const std::string& dbFile) {
  std::ifstream shm(dbFile + "-shm", std::ios::binary);
  char bytes[100] = {};
  shm.read(bytes, sizeof bytes);
  WalState s;
  std::memcpy(&s.frames, bytes + 16, 4);
  std::memcpy(&s.copied, bytes + 96, 4);
  return s;
}

TEST(Checkpoints, ALargeCommitIsCopiedIntoTheDatabaseFile) {
  test::TestHome home;
  auto sys = home.sys();
  sys->execute("CREATE TABLE WIDE (ID NUMBER, V VARCHAR2(400))");
  // in a transaction: an autocommit INSERT this large is written in chunks,
  // and a checkpoint between two of them starts the WAL again
  sys->setAutoCommit(false);
  sys->execute("INSERT INTO WIDE SELECT LEVEL, RPAD('x', 300, 'y') FROM DUAL CONNECT BY LEVEL <= 20000");
  sys->commit();
  const WalState after = walState(home.dbFile());
  ASSERT_GT(after.frames, 1000u);
  // the thread's checkpoint comes when it comes; it has a minute
  WalState now = after;
  for (auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
       now.copied < after.frames && std::chrono::steady_clock::now() < end;
       now = walState(home.dbFile()))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GE(now.copied, after.frames);
  EXPECT_EQ(test::one(*sys, "SELECT COUNT(*) FROM WIDE"), "20000");
}

}  // namespace

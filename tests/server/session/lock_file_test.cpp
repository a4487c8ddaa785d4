// The lock file shared by the processes of one database: a process that
// mapped it while it was small follows another's growth of it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "server/engine/shared_locks.h"
#include "support/child_process.h"

using namespace tarvik;

namespace {

namespace fs = std::filesystem;

constexpr int64_t kTable = 77;
constexpr int kClaims = 20000;  // past the file's first size twice

std::string keyOf(int i) { return "K" + std::to_string(i); }

bool waitFor(const fs::path& p) {
  for (int i = 0; i < 6000; ++i) {
    if (fs::exists(p)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The other process: maps the file as it is, says so, and once the first
// process grew it, prints who holds some of its keys (first, last, one
// never claimed) and claims one of its own.
void claimsAfterGrowth() {
  const fs::path dir = std::getenv("TARVIK_CHILD_DIR");
  auto locks = server::SharedLocks::open((dir / "x.dbf").string());
  locks->mark();  // maps the entries at the file's first size
  std::ofstream(dir / "mapped").put('1');
  if (!waitFor(dir / "grown")) std::_Exit(3);
  std::string out;
  for (const std::string& k : {keyOf(0), keyOf(kClaims / 2), keyOf(kClaims - 1), std::string("none")})
    out += std::to_string(locks->claimKey(kTable, "ID", k, 2, true, false)) + " ";
  out += std::to_string(locks->claimKey(kTable, "ID", "child", 2, false, true));
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
  std::_Exit(0);
}
const test::ChildEntry claimsAfterGrowthEntry("claims-after-growth", claimsAfterGrowth);

TEST(LockFile, AProcessMappedBeforeAGrowthSeesEveryEntryAndAddsItsOwn) {
  const fs::path dir = fs::temp_directory_path() / ("tarvik-lockfile-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto locks = server::SharedLocks::open((dir / "x.dbf").string());
  const fs::path outFile = dir / "child.out";
  const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(out, 0);
  const pid_t pid = test::startChildEntry("claims-after-growth", {{"TARVIK_CHILD_DIR", dir.string()}}, out);
  ::close(out);
  ASSERT_GE(pid, 0);
  ASSERT_TRUE(waitFor(dir / "mapped"));
  for (int i = 0; i < kClaims; ++i) ASSERT_EQ(locks->claimKey(kTable, "ID", keyOf(i), 1, false, true), 0) << i;
  std::ofstream(dir / "grown").put('1');
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(outFile);
  std::string seen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(seen, "1 1 1 0 0");
  // the child's claim, made in the grown part, is found here
  EXPECT_EQ(locks->claimKey(kTable, "ID", "child", 1, true, false), 2);
  EXPECT_EQ(locks->claimKey(kTable, "ID", keyOf(kClaims - 1), 2, true, false), 1);
  locks->dropAll(1);
  locks->dropAll(2);
  EXPECT_EQ(locks->claimKey(kTable, "ID", keyOf(0), 2, true, false), 0);
  locks.reset();
  fs::remove_all(dir);
}

// An entry keeps only the first bytes of "COLS\0KEY": keys alike there,
// or columns that fill it alone, are still told apart, and the view shows
// what is kept.
TEST(LockFile, KeysAlikeInTheirFirstBytesAreToldApart) {
  const fs::path dir = fs::temp_directory_path() / ("tarvik-lockkeys-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto locks = server::SharedLocks::open((dir / "x.dbf").string());
  const std::string longKey = std::string(40, 'x') + "A";
  const std::string longCols = "ORDER_ID,LINE_NO,PRODUCT_CODE";
  const std::string atCut(17, 'k');  // "ID\0" and it fill the entry's text
  for (const auto& [cols, key] : std::vector<std::pair<std::string, std::string>>{
           {"ID", "K1"}, {"ID", longKey}, {longCols, "1"}, {"ID", atCut}})
    ASSERT_EQ(locks->claimKey(kTable, cols, key, 1, true, true), 0) << key;
  struct Case {
    std::string cols, key;
    int holder;
  };
  const Case cases[] = {
      {"ID", "K1", 1},
      {"ID", "K10", 0},
      {"ID2", "K1", 0},
      {"ID", longKey, 1},
      {"ID", std::string(40, 'x') + "B", 0},
      {"ID", longKey + "A", 0},
      {longCols, "1", 1},
      {longCols, "2", 0},
      {"ORDER_ID,LINE_NO,PRODUCT_COD", "1", 0},
      {"ID", atCut, 1},
      {"ID", atCut + "k", 0},
      {"ID", atCut.substr(1), 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(locks->claimKey(kTable, c.cols, c.key, 2, true, false), c.holder) << c.cols << " " << c.key;
  // claiming again what it holds adds no second entry
  ASSERT_EQ(locks->claimKey(kTable, "ID", longKey, 1, true, true), 0);
  std::multiset<std::pair<std::string, std::string>> seen;
  for (const auto& r : locks->keyClaims()) {
    EXPECT_EQ(r.sid, 1);
    EXPECT_EQ(r.objectId, kTable);
    seen.insert({r.cols, r.key});
  }
  const std::multiset<std::pair<std::string, std::string>> kept{
      {"ID", "K1"}, {"ID", std::string(17, 'x')}, {longCols.substr(0, 20), ""}, {"ID", atCut}};
  EXPECT_EQ(seen, kept);
  locks->dropAll(1);
  EXPECT_TRUE(locks->keyClaims().empty());
  EXPECT_EQ(locks->claimKey(kTable, "ID", longKey, 2, true, false), 0);
  locks.reset();
  fs::remove_all(dir);
}

// A statement's commit check that found nothing is kept while writeMoves()
// stays: whatever another session does that changes the answer moves it.
TEST(LockFile, WhatChangesTheCommitCheckMovesItsCount) {
  const fs::path dir = fs::temp_directory_path() / ("tarvik-lockmoves-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto locks = server::SharedLocks::open((dir / "x.dbf").string());
  namespace tl = server::tablelock;
  struct Case {
    const char* what;
    std::function<void(server::SharedLocks&)> other;  // what session 2 does
    int answer;                                        // changedOrWriter's answer after it
  };
  const Case cases[] = {
      {"commits a change to the table", [](auto& l) { l.committed({kTable}, 2, l.mark()); }, -1},
      {"starts writing the table", [](auto& l) { int r; l.takeTable(kTable, 2, tl::kRowExclusive, r, true); }, 2},
      {"starts writing the table it had locked",
       [](auto& l) {
         int r;
         l.takeTable(kTable, 2, tl::kRowShare, r);
         l.takeTable(kTable, 2, tl::kRowExclusive, r, true);
       },
       2},
  };
  for (const Case& c : cases) {
    locks->dropAll(2);
    const uint64_t since = locks->commits();
    uint64_t movesAt = 0;
    ASSERT_EQ(locks->changedOrWriter(&since, {kTable}, 1, &movesAt), 0) << c.what;
    EXPECT_EQ(locks->writeMoves(), movesAt) << c.what;
    c.other(*locks);
    EXPECT_EQ(locks->changedOrWriter(&since, {kTable}, 1), c.answer) << c.what;
    EXPECT_NE(locks->writeMoves(), movesAt) << c.what;
  }
  locks.reset();
  fs::remove_all(dir);
}

// A session lets go of the entries it took after a mark, few or many (many
// leave the index in one pass): the others' entries, of the same table and
// beside them in the index, are all still found, and what went can be
// taken again.
TEST(LockFile, ASessionsEntriesGoAndTheOthersStay) {
  const fs::path dir = fs::temp_directory_path() / ("tarvik-lockdrop-" + std::to_string(getpid()));
  namespace tl = server::tablelock;
  enum How { Commit, Undo, DropAll };
  struct Case {
    const char* what;
    int before, after;  // session 1's rows taken before its mark and after it
    How how;
  };
  const Case cases[] = {
      {"a few rows committed", 0, 40, Commit},
      {"many rows committed", 0, 3000, Commit},
      {"many rows undone after a mark", 500, 3000, Undo},
      {"many rows dropped", 500, 3000, DropAll},
  };
  const auto rows = [](int from, int n, int step) {
    std::vector<int64_t> out;
    for (int i = 0; i < n; ++i) out.push_back(int64_t(from + i) * 3 + step);
    return out;
  };
  for (const Case& c : cases) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto locks = server::SharedLocks::open((dir / "x.dbf").string());
    int raised = 0;
    ASSERT_EQ(locks->takeTable(kTable, 2, tl::kRowExclusive, raised), 0) << c.what;
    ASSERT_EQ(locks->lockRows(kTable, rows(0, 1000, 2), 2), 0) << c.what;
    ASSERT_EQ(locks->lockRows(kTable, rows(0, c.before, 0), 1), 0) << c.what;
    const uint64_t mark = locks->mark();
    ASSERT_EQ(locks->takeTable(kTable, 1, tl::kRowExclusive, raised), 0) << c.what;
    ASSERT_EQ(locks->lockRows(kTable, rows(c.before, c.after, 0), 1), 0) << c.what;
    ASSERT_EQ(locks->lockRows(kTable, rows(1000, 1000, 2), 2), 0) << c.what;
    if (c.how == Commit) locks->committed({kTable}, 1, mark);
    if (c.how == Undo) locks->undo(1, mark, {});
    if (c.how == DropAll) locks->dropAll(1);
    const int kept = c.how == DropAll ? 0 : c.before;
    for (int64_t r : rows(0, 2000, 2)) ASSERT_EQ(locks->lockRows(kTable, {r}, 3, false), 2) << c.what << " " << r;
    for (int64_t r : rows(0, kept, 0)) ASSERT_EQ(locks->lockRows(kTable, {r}, 3, false), 1) << c.what << " " << r;
    EXPECT_EQ(locks->lockRows(kTable, rows(kept, c.before + c.after - kept, 0), 3, false), 0) << c.what;
    EXPECT_TRUE(locks->lockedByOthers(kTable, 1)) << c.what;
    EXPECT_EQ(locks->locks().size(), size_t(2001 + kept)) << c.what;
    // what went is taken again, by another session
    ASSERT_EQ(locks->lockRows(kTable, rows(kept, c.before + c.after - kept, 0), 3), 0) << c.what;
    EXPECT_EQ(locks->lockRows(kTable, rows(kept, c.before + c.after - kept, 0), 2, false), 3) << c.what;
    EXPECT_EQ(locks->locks().size(), size_t(2001 + c.before + c.after)) << c.what;
    locks.reset();
  }
  fs::remove_all(dir);
}

}  // namespace

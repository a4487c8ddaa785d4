// The session registry beside the database file, a database made before it,
// and numbers read back in their shortest exact form.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QTemporaryDir>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "server/engine/instance.h"
#include "server/engine/session_registry.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"
#include "server/test_home.h"

using namespace tarvik;

namespace {

int64_t scalar(sqlite3* db, const std::string& sql) {
  server::Stmt s(db, sql);
  return s.step() ? s.getInt(0) : -1;
}

// A file of an earlier version kept the registry in tables of its own and
// lacked indexes of the catalog and the dictionary and the list of data
// files on disk: it opens with all put right.
TEST(Registry, DatabaseMadeBeforeItOpensWithTheRegistryBesideIt) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("old.dbf").toStdString();
  server::Instance::openFile(file, "OLD", true);  // made, then let go
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    server::execSql(db,
                    "DROP INDEX \"SYS.I_OBJ1\"; DROP INDEX dd_constraint_ix; DROP INDEX dd_constraint_ref; "
                    "DROP INDEX dd_recyclebin_name; DROP INDEX dd_recyclebin_base; DROP INDEX dd_table_kind; "
                    "DROP TABLE dd_os_file; "
                    "CREATE TABLE \"SYS.SESSION$\"(SID INTEGER PRIMARY KEY, USERNAME TEXT);"
                    "INSERT INTO \"SYS.SESSION$\" VALUES (130, 'GHOST'); CREATE TABLE \"SYS.SQLAREA$\"(HASH_VALUE INTEGER);");
    sqlite3_close(db);
  }
  auto inst = server::Instance::openFile(file, "OLD", false);
  auto sys = server::openSession(inst, "SYS", "", {}, true);
  // the asking session is in its call; the background rows are not sessions of users
  EXPECT_EQ(test::rows(*sys, "SELECT USERNAME, STATUS FROM V$SESSION WHERE TYPE = 'USER'"),
            std::vector<std::string>{"SYS|ACTIVE"});
  EXPECT_EQ(scalar(sys->db(), "SELECT count(*) FROM sqlite_master WHERE name IN ('SYS.SESSION$', 'SYS.SQLAREA$')"), 0);
  EXPECT_EQ(scalar(sys->db(), "SELECT count(*) FROM sqlite_master WHERE name IN ('SYS.I_OBJ1', 'dd_constraint_ix', "
                              "'dd_constraint_ref', 'dd_recyclebin_name', 'dd_recyclebin_base', 'dd_table_kind')"),
            6);
  // the data files it holds are on disk; a new one can be added
  EXPECT_EQ(scalar(sys->db(), "SELECT count(*) FROM dd_os_file"), scalar(sys->db(), "SELECT count(*) FROM dd_data_file"));
  sys->execute("CREATE TABLESPACE OLD_TS DATAFILE 'old_ts01.dbf' SIZE 1M");
  EXPECT_EQ(test::rows(*sys, "SELECT FILE_NAME FROM DBA_DATA_FILES WHERE TABLESPACE_NAME = 'OLD_TS'"),
            std::vector<std::string>{"old_ts01.dbf"});
}

// The SQL area counts a statement's executions (each a parse call too)
// over every session, with the times of its first load and last run, and a
// session's entry goes with it.
TEST(Registry, SqlAreaCountsExecutionsAndClosedSessionsLeave) {
  test::TestHome home;
  auto a = home.sys();
  auto b = home.sys();
  const std::string sql = "SELECT 'counted' FROM DUAL";
  const int64_t before = std::time(nullptr);
  a->execute(sql);
  b->execute(sql);
  b->execute(sql);
  const int64_t after = std::time(nullptr);
  auto& registry = static_cast<server::ServerSession&>(*a).instance().registry();
  std::optional<server::SqlAreaRow> row;
  for (const auto& s : registry.sqlArea())
    if (s.text == sql) row = s;
  ASSERT_TRUE(row);
  EXPECT_EQ(row->executions, 3);
  EXPECT_EQ(row->parseCalls, 3);
  EXPECT_GE(row->firstLoad, before);
  EXPECT_LE(row->firstLoad, row->lastActive);
  EXPECT_LE(row->lastActive, after);
  const int sid = b->sid();
  EXPECT_EQ(test::one(*a, "SELECT count(*) FROM V$SESSION WHERE SID = " + std::to_string(sid)), "1");
  b->close();
  EXPECT_EQ(test::one(*a, "SELECT count(*) FROM V$SESSION WHERE SID = " + std::to_string(sid)), "0");
}

TEST(Registry, NumbersStoredAsFloatsReadBackInTheirShortestForm) {
  test::TestHome home;
  auto sys = home.sys();
  sys->execute("CREATE TABLE N (V NUMBER)");
  const std::vector<std::string> values = {"1.25",        "0.1",       "-0.05",          "0.00001", "123456.789",
                                           "0.0000001",   "-250.75",   "1234567.8912345", "2.5e-9"};
  for (const auto& v : values) sys->execute("INSERT INTO N VALUES (" + v + ")");
  EXPECT_EQ(test::rows(*sys, "SELECT V FROM N ORDER BY ROWID"),
            (std::vector<std::string>{"1.25", "0.1", "-0.05", "0.00001", "123456.789", "0.0000001", "-250.75",
                                      "1234567.8912345", "0.0000000025"}));
}

// Statement texts and rows are for the owner alone: the database, its
// journal and shared-memory files and the registry beside it.
TEST(Registry, DatabaseFilesAreTheOwnersAlone) {
  test::TestHome home;
  auto sys = home.sys();
  sys->setAutoCommit(false);
  sys->execute("CREATE USER SECRETIVE IDENTIFIED BY HUSH");
  sys->execute("CREATE TABLE N (V NUMBER)");
  sys->execute("INSERT INTO N VALUES (1)");
  int seen = 0;
  for (const auto& f : std::filesystem::directory_iterator(std::filesystem::path(home.dbFile()).parent_path())) {
    struct stat st {};
    ASSERT_EQ(stat(f.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << f.path();
    ++seen;
  }
  EXPECT_GE(seen, 2);  // the database and its registry at least
  sys->rollback();
}

// Threads of one process entering and leaving at once each get a slot of
// their own: the file's lock alone does not keep them apart.
TEST(Registry, ThreadsEnteringAtOnceNeverShareASlot) {
  QTemporaryDir dir;
  auto registry = server::SessionRegistry::open(dir.filePath("threads.dbf").toStdString());
  std::mutex mutex;
  std::set<int> live;
  std::vector<std::string> faults;
  auto work = [&] {
    for (int i = 0; i < 200; ++i) {
      server::SessionLogon logon;
      logon.user = "SCOTT";
      const auto e = registry->enter(logon);
      {
        std::lock_guard<std::mutex> g(mutex);
        if (!live.insert(e.sid).second) faults.push_back("sid " + std::to_string(e.sid) + " handed out twice");
      }
      const bool killed = registry->killed(e.sid, e.serial);
      {
        std::lock_guard<std::mutex> g(mutex);
        if (killed) faults.push_back("a live entry reads as killed");
        live.erase(e.sid);
      }
      registry->leave(e.sid, e.serial);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) threads.emplace_back(work);
  for (auto& t : threads) t.join();
  EXPECT_EQ(faults, std::vector<std::string>{});
}

// A call's text rewritten shorter (its secrets masked) leaves nothing of
// the longer one in the file another process reads, and every reader sees
// each text whole, whatever the text that held its place before.
TEST(Registry, ATextWrittenOverALongerOneLeavesNothingOfIt) {
  QTemporaryDir dir;
  const std::string db = dir.filePath("texts.dbf").toStdString();
  auto registry = server::SessionRegistry::open(db);
  server::SessionLogon logon;
  logon.user = "SCOTT";
  const auto e = registry->enter(logon);
  const std::string secret = "ALTER USER SCOTT IDENTIFIED BY tiger-secret-0123456789";
  const std::string masked = "ALTER USER SCOTT IDENTIFIED BY ***";
  registry->noteCall(e.sid, 11, "SELECT 'a text longer than the next ones by far' FROM DUAL", 0, "MOD", "", "");
  registry->noteCall(e.sid, 12, "SELECT 2 FROM DUAL", 0, "", "", "");
  registry->noteCall(e.sid, 13, secret, 0, "", "", "");  // in the first one's place
  registry->rewriteCall(e.sid, 13, masked);
  registry->noteCall(e.sid, 14, "SELECT 3 FROM DUAL", 0, "", "", "");
  const auto sessions = registry->sessions();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].sqlText, "SELECT 3 FROM DUAL");
  EXPECT_EQ(sessions[0].prevSqlText, masked);
  EXPECT_EQ(sessions[0].module, "");
  const auto area = registry->sqlArea(13);
  ASSERT_EQ(area.size(), 1u);
  EXPECT_EQ(area[0].text, masked);
  // readers stop at a NUL: nothing after it is kept
  registry->noteCall(e.sid, 15, std::string_view("SELECT 4\0hidden after the NUL", 29), 0, "", "", "");
  EXPECT_EQ(registry->sessions().at(0).sqlText, "SELECT 4");
  EXPECT_EQ(registry->sqlArea(15).at(0).text, "SELECT 4");
  // the file's bytes as another process reads them
  std::ifstream in(db + "-sessions", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.find("secret-0123456789"), std::string::npos);
  EXPECT_EQ(bytes.find("hidden after the NUL"), std::string::npos);
  const size_t first = bytes.find("by far' FROM DUAL");
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(first, bytes.rfind("by far' FROM DUAL"));  // its SQL area entry alone
  EXPECT_NE(bytes.find(masked), std::string::npos);
  registry->leave(e.sid, e.serial);
}

// The SQL area's texts share a ring of a few megabytes: once later texts
// have gone round it, an earlier statement's entry shows no text, never a
// later statement's, and running it again brings its text back. Texts of
// varied lengths leave records that do not fit before the ring's end.
TEST(Registry, TextsGoneRoundTheRingAreNeverAnotherStatements) {
  QTemporaryDir dir;
  auto registry = server::SessionRegistry::open(dir.filePath("ring.dbf").toStdString());
  server::SessionLogon logon;
  const auto e = registry->enter(logon);
  auto textOf = [](uint32_t hash) {
    std::string t = "SELECT " + std::to_string(hash) + " FROM DUAL -- ";
    t.resize(700 + hash % 300, static_cast<char>('a' + hash % 26));
    return t;
  };
  const uint32_t statements = 14000;  // about nine megabytes of texts
  for (uint32_t h = 1; h <= statements; ++h)
    registry->noteCall(e.sid, h, textOf(h), 0, "M" + std::to_string(h % 7), "", "");
  std::vector<std::string> faults;
  size_t shown = 0;
  for (const auto& row : registry->sqlArea()) {
    ++shown;
    const std::string name = "statement " + std::to_string(row.hash);
    if (row.text != textOf(row.hash)) faults.push_back(name + " shows another text");
    if (row.module != "M" + std::to_string(row.hash % 7)) faults.push_back(name + " shows another module");
  }
  EXPECT_EQ(faults, std::vector<std::string>{});
  EXPECT_GT(shown, 8000u);
  EXPECT_LT(shown, size_t{statements});
  EXPECT_TRUE(registry->sqlArea(1).empty());
  ASSERT_EQ(registry->sqlArea(statements).size(), 1u);
  // the aged-out statement's entry stayed: its counters go on
  registry->noteCall(e.sid, 1, textOf(1), 0, "M1", "", "");
  const auto again = registry->sqlArea(1);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].text, textOf(1));
  EXPECT_EQ(again[0].executions, 2);
  // a module set later is kept with the text as rewritten
  registry->rewriteCall(e.sid, 1, "SELECT 1 FROM DUAL");
  registry->noteCall(e.sid, 1, textOf(1), 0, "OTHER", "ACT", "");
  const auto later = registry->sqlArea(1);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].text, "SELECT 1 FROM DUAL");
  EXPECT_EQ(later[0].module, "OTHER");
  EXPECT_EQ(later[0].action, "ACT");
  registry->leave(e.sid, e.serial);
}

// Threads noting new statements at once while another reads the SQL area:
// every row read shows its own statement's text whole.
TEST(Registry, TextsNotedAtOnceAreReadWhole) {
  QTemporaryDir dir;
  auto registry = server::SessionRegistry::open(dir.filePath("ringthreads.dbf").toStdString());
  auto textOf = [](uint32_t hash) {
    std::string t = "SELECT " + std::to_string(hash) + " -- ";
    t.resize(300 + hash % 600, static_cast<char>('a' + hash % 26));
    return t;
  };
  std::atomic<bool> done{false};
  std::mutex mutex;
  std::vector<std::string> faults;
  auto write = [&](uint32_t first) {
    server::SessionLogon logon;
    const auto e = registry->enter(logon);
    for (uint32_t h = first; h < first + 6000; ++h) registry->noteCall(e.sid, h, textOf(h), 0, "", "", "");
    registry->leave(e.sid, e.serial);
  };
  std::thread reader([&] {
    while (!done.load()) {
      for (const auto& row : registry->sqlArea())
        if (row.text != textOf(row.hash)) {
          std::lock_guard<std::mutex> g(mutex);
          faults.push_back("statement " + std::to_string(row.hash) + " read as another text");
        }
    }
  });
  std::vector<std::thread> writers;
  for (uint32_t t = 0; t < 3; ++t) writers.emplace_back(write, 1 + t * 100000);
  for (auto& t : writers) t.join();
  done = true;
  reader.join();
  EXPECT_EQ(faults, std::vector<std::string>{});
}

}  // namespace

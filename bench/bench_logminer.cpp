// The change log's cost and LogMiner's first page: single-row committed
// inserts with the log written and with it switched off (goal: under 15%
// slower), the first page of V$LOGMNR_CONTENTS over a million changes
// (goal: under 100 ms), the whole contents of 100,000 changes kept as
// texts or as images, and the database file's size while millions of
// rows are committed (the log's groups are reused: it stops growing).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "server/api.h"
#include "server/session/change_log.h"
#include "server/session/log_groups.h"

namespace {

// The home's script: the user BENCH, a DBA with room on USERS, then `tables`
// made as BENCH.
std::string benchUserWith(const char* tables) {
  return std::string("CREATE USER BENCH IDENTIFIED BY BENCH;\n"
                     "GRANT CREATE SESSION, CREATE TABLE, DBA TO BENCH;\n"
                     "ALTER USER BENCH QUOTA UNLIMITED ON USERS;\n"
                     "CONNECT BENCH/BENCH\n") +
         tables;
}

using namespace tarvik;

class LogBenchDb {
 public:
  static LogBenchDb& get() {
    static LogBenchDb db;
    return db;
  }
  server::Session& user() { return *user_; }
  std::unique_ptr<server::Session> logon() { return home_.logon("BENCH", "BENCH"); }
  // The log holds at least `n` row changes.
  void changes(int64_t n) {
    while (logged_ < n) {
      const int64_t step = std::min<int64_t>(10000, n - logged_);
      user_->execute("INSERT INTO M SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= " + std::to_string(step));
      logged_ += step;
    }
  }

 private:
  LogBenchDb()
      : home_("LOGBENCH", benchUserWith("CREATE TABLE T (ID NUMBER, NAME VARCHAR2(30));\n"
                                        "CREATE TABLE M (N NUMBER);\n")) {
    user_ = home_.logon("BENCH", "BENCH");
    bench::atEnd().push_back([] { get().user_.reset(); });
  }
  bench::BenchHome home_;
  std::unique_ptr<server::Session> user_;
  int64_t logged_ = 0;
};

// Arg 1: with the change log; 0: without.
void BM_CommittedInserts(benchmark::State& state) {
  LogBenchDb& db = LogBenchDb::get();
  const int64_t rows = bench::size(100000, 200);
  server::setChangeLogging(state.range(0) != 0);
  int64_t id = 0;
  for (auto _ : state) {
    for (int64_t i = 0; i < rows; ++i)
      db.user().execute("INSERT INTO T VALUES (" + std::to_string(++id) + ", 'row')");
  }
  server::setChangeLogging(true);
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_CommittedInserts)->Arg(0)->Arg(1)->Iterations(bench::iterations(1))->Unit(benchmark::kMillisecond);

// The window's first page: the contents query run and 100 rows read.
void BM_LogMinerFirstPage(benchmark::State& state) {
  LogBenchDb& db = LogBenchDb::get();
  db.changes(state.range(0));
  auto miner = db.logon();
  auto files = miner->execute("SELECT NAME FROM V$ARCHIVED_LOG ORDER BY SEQUENCE#");
  std::vector<std::string> names;
  std::vector<server::Value> row;
  while (files->fetch(row)) names.push_back(row[0].raw());
  auto current = miner->execute("SELECT b.MEMBER FROM V$LOGFILE b, V$LOG a WHERE b.GROUP# = a.GROUP# AND "
                                "a.STATUS = 'CURRENT' ORDER BY b.MEMBER");
  if (current->fetch(row)) names.push_back(row[0].raw());
  for (size_t i = 0; i < names.size(); ++i)
    miner->execute("begin SYS.DBMS_LOGMNR.ADD_LOGFILE('" + names[i] + "', " + (i ? "3" : "1") + "); end;");
  miner->execute("begin SYS.DBMS_LOGMNR.START_LOGMNR(Options => SYS.DBMS_LOGMNR.DICT_FROM_ONLINE_CATALOG); end;");
  for (auto _ : state) {
    auto c = miner->execute("SELECT SCN, TIMESTAMP, SESSION#, SQL_REDO \r\nFROM   V$LOGMNR_CONTENTS \r\n");
    int n = 0;
    while (n < 100 && c->fetch(row)) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.counters["logs"] = static_cast<double>(names.size());
}
BENCHMARK(BM_LogMinerFirstPage)->Arg(bench::size(1000000, 500))->Unit(benchmark::kMillisecond);

// The whole contents of 100,000 inserted rows read, SQL_REDO and SQL_UNDO
// with them. Arg 0: written by an autocommit INSERT (its texts spelt at the
// write); 1: by a transaction (runs of the rows' values, spelt at the read).
void BM_LogMinerReadsWhole(benchmark::State& state) {
  const int64_t rows = bench::size(100000, 300);
  bench::BenchHome home("LOGREAD", benchUserWith("CREATE TABLE T (ID NUMBER, NAME VARCHAR2(30), D DATE);\n"));
  auto user = home.logon("BENCH", "BENCH");
  user->setAutoCommit(state.range(0) == 0);
  user->execute("INSERT INTO T SELECT LEVEL, 'row ' || LEVEL, TO_DATE('2026-01-01', 'YYYY-MM-DD') + LEVEL FROM DUAL "
                "CONNECT BY LEVEL <= " + std::to_string(rows));
  if (state.range(0) != 0) user->commit();
  std::vector<server::Value> row;
  auto member = user->execute("SELECT min(b.MEMBER) FROM V$LOGFILE b, V$LOG a WHERE b.GROUP# = a.GROUP# AND "
                              "a.STATUS = 'CURRENT'");
  if (!member->fetch(row)) return state.SkipWithError("no current log");
  user->execute("begin SYS.DBMS_LOGMNR.ADD_LOGFILE('" + row[0].raw() + "', 1); "
                "SYS.DBMS_LOGMNR.START_LOGMNR(Options => 16); end;");
  for (auto _ : state) {
    auto c = user->execute("SELECT SCN, SQL_REDO, SQL_UNDO FROM V$LOGMNR_CONTENTS WHERE OPERATION = 'INSERT'");
    if (bench::drain(*c) != rows) state.SkipWithError("not every change was read");
  }
  state.counters["changes"] = static_cast<double>(rows);
  user.reset();
}
BENCHMARK(BM_LogMinerReadsWhole)->Arg(0)->Arg(1)->Iterations(bench::iterations(3))->Unit(benchmark::kMillisecond);

// Bytes of the files whose names start with `prefix` in `folder`.
double bytesOf(const std::filesystem::path& folder, const std::string& prefix) {
  double total = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().rfind(prefix, 0) == 0) total += static_cast<double>(e.file_size());
  return total;
}

// The database file's size and the change log's while rows are committed:
// rounds of a 1,000,000-row INSERT ... SELECT (written in chunks) and a
// DELETE of the same rows, both in autocommit, in a fresh database. Arg 1:
// ARCHIVELOG (each full group archived beside the database), 0:
// NOARCHIVELOG. The counters: the database file after the first round and
// after the last, its WAL (as large as the largest transaction left it), the log's changes the file holds
// (their texts or images and 100 bytes each, as the groups count them) and the
// archives written.
void BM_ChangeLogOverCommittedRows(benchmark::State& state) {
  const int64_t perRound = bench::size(1000000, 200), rounds = bench::smokeRun() ? 2 : 10;
  for (auto _ : state) {
    bench::BenchHome home("LOGSIZE", benchUserWith("CREATE TABLE T (ID NUMBER, NAME VARCHAR2(30));\n"));
    auto user = home.logon("BENCH", "BENCH");
    if (state.range(0) == 0) user->execute("ALTER DATABASE NOARCHIVELOG");
    const std::filesystem::path folder = home.dataFile().parent_path();
    double afterFirst = 0;
    for (int64_t r = 0; r < rounds; ++r) {
      user->execute("INSERT INTO T SELECT LEVEL, 'row ' || LEVEL FROM DUAL CONNECT BY LEVEL <= " +
                    std::to_string(perRound));
      user->execute("DELETE FROM T");
      if (r == 0) afterFirst = static_cast<double>(std::filesystem::file_size(home.dataFile()));
    }
    auto logged = user->execute("SELECT (SELECT count(*) FROM V$LOG WHERE STATUS <> 'UNUSED') || ' ' || "
                                "(SELECT max(SEQUENCE#) FROM V$LOG) FROM DUAL");
    std::vector<server::Value> row;
    logged->fetch(row);
    state.counters["rows_committed"] = static_cast<double>(perRound * rounds);
    state.counters["file_mb_after_first_round"] = afterFirst / 1e6;
    state.counters["file_mb_after_last_round"] = static_cast<double>(std::filesystem::file_size(home.dataFile())) / 1e6;
    state.counters["wal_mb"] = static_cast<double>(std::filesystem::file_size(home.dataFile().string() + "-wal")) / 1e6;
    state.counters["archives_mb"] = bytesOf(folder, "arch_1_") / 1e6;
    state.counters["log_sequences"] = std::stod(row[0].raw().substr(row[0].raw().find(' ') + 1));
    state.counters["log_group_mb"] = static_cast<double>(server::logFileSize()) / 1e6;
    user.reset();
  }
}
BENCHMARK(BM_ChangeLogOverCommittedRows)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

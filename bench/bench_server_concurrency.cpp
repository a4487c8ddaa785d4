// Readers never wait for writers: a SELECT in this process while another
// process runs a 1,000,000-row INSERT into the same database, beside the
// same reads with nobody writing. Writers of other rows wait only for the
// short commit: an INSERT into another table, a logon and a logoff while
// that INSERT runs, beside the same with nobody writing.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "bench_support.h"
#include "server/api.h"

namespace {

using namespace tarvik::server;
using tarvik::bench::BenchHome;

int64_t insertedRows() { return tarvik::bench::size(1000000, 1000000); }

// The other process: one INSERT of a million rows, announced by a file.
int insertMillionRows() {
  setOracleHome(getenv("TARVIK_BENCH_HOME"));
  try {
    auto s = logon(getenv("TARVIK_BENCH_SERVICE"), "BENCH", "BENCH");
    std::ofstream(std::filesystem::path(getenv("TARVIK_BENCH_HOME")) / "insert.started") << "1";
    s->execute("INSERT INTO BIG SELECT LEVEL, 'name ' || LEVEL FROM DUAL CONNECT BY LEVEL <= " +
               std::to_string(insertedRows()));
  } catch (const OraError&) {
    return 1;
  }
  return 0;
}
tarvik::bench::RegisterChildRole inserter("insert-million-rows", insertMillionRows);

const char* const kScript =
    "CREATE USER BENCH IDENTIFIED BY BENCH;\n"
    "GRANT CREATE SESSION, CREATE TABLE, UNLIMITED TABLESPACE TO BENCH;\n"
    "CONNECT BENCH/BENCH\n"
    "CREATE TABLE BIG (ID NUMBER, NAME VARCHAR2(30));\n"
    "CREATE TABLE SMALL (ID NUMBER);\n"
    "INSERT INTO SMALL VALUES (1);\n"
    "COMMIT;\n";

double millisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The other process's INSERT, under way once its statement has begun; it
// is stopped when the benchmark ends.
class LongInsert {
 public:
  explicit LongInsert(const BenchHome& home) : child_(tarvik::bench::startChild("insert-million-rows", home)) {
    const auto started = home.home() / "insert.started";
    for (int i = 0; i < 3000 && !std::filesystem::exists(started); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  ~LongInsert() {
    int status = 0;
    if (waitpid(child_, &status, WNOHANG) == 0) {
      kill(child_, SIGKILL);
      waitpid(child_, &status, 0);
    }
  }
  LongInsert(const LongInsert&) = delete;
  LongInsert& operator=(const LongInsert&) = delete;
  bool running() {
    int status = 0;
    return waitpid(child_, &status, WNOHANG) == 0;
  }

 private:
  pid_t child_;
};

void BM_SelectWhileAnotherProcessInserts1MRows(benchmark::State& state) {
  BenchHome home("READERS", kScript);
  auto reader = home.logon("BENCH", "BENCH");
  // The baseline: the same reads, equally spaced, with nobody writing.
  double idleSlowest = 0;
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto start = std::chrono::steady_clock::now();
    auto c = reader->execute("SELECT COUNT(*) FROM SMALL");
    tarvik::bench::drain(*c);
    idleSlowest = std::max(idleSlowest, millisSince(start));
  }
  state.counters["idle_slowest_ms"] = idleSlowest;
  LongInsert insert(home);
  if (!insert.running()) {
    state.SkipWithError("the INSERT ended before the reads began");
    for (auto _ : state) {
    }
    return;
  }
  // reads spread over the INSERT's run; the slowest one is what a user waits
  double slowest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    try {
      auto c = reader->execute("SELECT COUNT(*) FROM SMALL");
      benchmark::DoNotOptimize(tarvik::bench::drain(*c));
    } catch (const OraError& e) {
      state.SkipWithError(e.what());
      break;
    }
    slowest = std::max(slowest, millisSince(start));
  }
  state.counters["slowest_ms"] = slowest;
}
BENCHMARK(BM_SelectWhileAnotherProcessInserts1MRows)->Unit(benchmark::kMillisecond)->Iterations(20);

// An autocommit INSERT into another table, a logon and a logoff, each timed,
// spread over the other process's INSERT; the slowest of each is what a
// user waits (goal: under 100 ms).
void BM_WritesLogonsAndLogoffsWhileAnotherProcessInserts1MRows(benchmark::State& state) {
  BenchHome home("WRITERS", kScript);
  auto writer = home.logon("BENCH", "BENCH");
  struct Slowest {
    double insert = 0, logon = 0, logoff = 0;
  };
  auto round = [&](Slowest& slowest) {
    auto start = std::chrono::steady_clock::now();
    writer->execute("INSERT INTO SMALL VALUES (2)");
    slowest.insert = std::max(slowest.insert, millisSince(start));
    start = std::chrono::steady_clock::now();
    auto other = home.logon("BENCH", "BENCH");
    slowest.logon = std::max(slowest.logon, millisSince(start));
    start = std::chrono::steady_clock::now();
    other.reset();
    slowest.logoff = std::max(slowest.logoff, millisSince(start));
  };
  // The baseline: the same, equally spaced, with nobody writing.
  Slowest idle;
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    round(idle);
  }
  state.counters["idle_insert_ms"] = idle.insert;
  state.counters["idle_logon_ms"] = idle.logon;
  state.counters["idle_logoff_ms"] = idle.logoff;
  LongInsert insert(home);
  if (!insert.running()) {
    state.SkipWithError("the INSERT ended before the writes began");
    for (auto _ : state) {
    }
    return;
  }
  // a round that fails (ORA-00054 after the busy time) is counted, not fatal:
  // it is the finding
  Slowest busy;
  int failed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    state.ResumeTiming();
    try {
      round(busy);
    } catch (const OraError&) {
      ++failed;
    }
  }
  state.counters["failed_rounds"] = failed;
  state.counters["insert_slowest_ms"] = busy.insert;
  state.counters["logon_slowest_ms"] = busy.logon;
  state.counters["logoff_slowest_ms"] = busy.logoff;
}
BENCHMARK(BM_WritesLogonsAndLogoffsWhileAnotherProcessInserts1MRows)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

// Readers never wait for writers: a SELECT in this process while another
// process runs a 1,000,000-row INSERT into the same database, beside the
// same reads with nobody writing.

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

void BM_SelectWhileAnotherProcessInserts1MRows(benchmark::State& state) {
  BenchHome home("READERS",
                 "CREATE USER BENCH IDENTIFIED BY BENCH;\n"
                 "GRANT CREATE SESSION, CREATE TABLE, UNLIMITED TABLESPACE TO BENCH;\n"
                 "CONNECT BENCH/BENCH\n"
                 "CREATE TABLE BIG (ID NUMBER, NAME VARCHAR2(30));\n"
                 "CREATE TABLE SMALL (ID NUMBER);\n"
                 "INSERT INTO SMALL VALUES (1);\n"
                 "COMMIT;\n");
  auto reader = home.logon("BENCH", "BENCH");
  // The baseline: the same reads, equally spaced, with nobody writing.
  double idleSlowest = 0;
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto start = std::chrono::steady_clock::now();
    auto c = reader->execute("SELECT COUNT(*) FROM SMALL");
    tarvik::bench::drain(*c);
    idleSlowest = std::max(idleSlowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["idle_slowest_ms"] = idleSlowest;
  pid_t child = tarvik::bench::startChild("insert-million-rows", home);
  const auto started = home.home() / "insert.started";
  for (int i = 0; i < 3000 && !std::filesystem::exists(started); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // the INSERT is under way once its statement has begun
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  if (waitpid(child, &status, WNOHANG) != 0) {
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
    slowest = std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["slowest_ms"] = slowest;
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
}
BENCHMARK(BM_SelectWhileAnotherProcessInserts1MRows)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

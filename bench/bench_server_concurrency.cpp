// Readers never wait for writers: a SELECT in this process while another
// process runs a 1,000,000-row INSERT into the same database, beside the
// same reads with nobody writing. Writers of other rows wait only for the
// short commit: an INSERT into another table, a logon and a logoff while
// that INSERT runs, beside the same with nobody writing.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "bench_support.h"
#include "server/api.h"
#include "server/engine/shared_locks.h"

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

// While the other process's INSERT runs it first reads and checks its rows
// (no write lock), then writes them (its table lock shows in the lock file
// from then to its commit). A watcher tells the two phases apart from that
// lock; probes run until the INSERT returns.
class WritePhase {
 public:
  WritePhase(const BenchHome& home, int64_t table)
      : locks_(SharedLocks::find(home.dataFile().string())), table_(table), watcher_([this] { watch(); }) {}
  ~WritePhase() {
    stop_ = true;
    watcher_.join();
  }
  WritePhase(const WritePhase&) = delete;
  WritePhase& operator=(const WritePhase&) = delete;
  using Clock = std::chrono::steady_clock;
  // The write phase as seen so far: its start and end (end unset while it runs).
  std::optional<Clock::time_point> start() const {
    std::lock_guard<std::mutex> g(m_);
    return start_;
  }
  std::optional<Clock::time_point> end() const {
    std::lock_guard<std::mutex> g(m_);
    return end_;
  }
  enum Phase { kReading, kWriting, kAfter };
  // Where a probe over [from, to] counts: writing when it overlaps the write phase.
  Phase of(Clock::time_point from, Clock::time_point to) const {
    std::lock_guard<std::mutex> g(m_);
    if (!start_ || to < *start_) return kReading;
    return end_ && from > *end_ ? kAfter : kWriting;
  }

 private:
  void watch() {
    while (!stop_) {
      bool held = false;
      if (locks_)
        for (const LockRow& r : locks_->locks())
          if (r.objectId == table_ && !r.rowid) held = true;
      const auto now = Clock::now();
      {
        std::lock_guard<std::mutex> g(m_);
        if (held && !start_) start_ = now;
        if (!held && start_ && !end_) end_ = now;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::shared_ptr<SharedLocks> locks_;
  int64_t table_;
  mutable std::mutex m_;
  std::optional<Clock::time_point> start_, end_;
  std::atomic<bool> stop_{false};
  std::thread watcher_;
};

// An autocommit INSERT into another table, a logon and a logoff, each timed
// on its own, spread over the other process's whole INSERT until it
// returns; the slowest of each kind per phase of that INSERT (reading and
// checking its rows, writing them, and after its commit until its process
// ends) is what a user waits (goal: under 100 ms). A probe that overlaps the
// write phase counts for it.
void BM_WritesLogonsAndLogoffsWhileAnotherProcessInserts1MRows(benchmark::State& state) {
  BenchHome home("WRITERS", kScript);
  auto writer = home.logon("BENCH", "BENCH");
  int64_t big = 0;
  {
    auto c = writer->execute("SELECT OBJECT_ID FROM USER_OBJECTS WHERE OBJECT_NAME = 'BIG'");
    std::vector<Value> row;
    if (c->fetch(row)) big = std::stoll(row[0].raw());
  }
  using Clock = std::chrono::steady_clock;
  // Per kind: the slowest probe and the failed ones (ORA-00054 after the busy time).
  struct Probes {
    double slowest[3] = {0, 0, 0};
    int failed[3] = {0, 0, 0};
    int rounds = 0;
  };
  const char* const kinds[3] = {"insert", "logon", "logoff"};
  // one probe of each kind; `phase` decides per probe where it counts
  auto round = [&](const std::function<Probes&(Clock::time_point, Clock::time_point)>& phase) {
    std::unique_ptr<Session> other;
    for (int k = 0; k < 3; ++k) {
      const auto start = Clock::now();
      bool ok = true;
      try {
        if (k == 0) writer->execute("INSERT INTO SMALL VALUES (2)");
        else if (k == 1) other = home.logon("BENCH", "BENCH");
        else if (other) other.reset();
      } catch (const OraError&) {
        ok = false;
      }
      Probes& p = phase(start, Clock::now());
      p.slowest[k] = std::max(p.slowest[k], millisSince(start));
      if (!ok) ++p.failed[k];
      if (k == 2) ++p.rounds;
    }
  };
  // The baseline: the same, equally spaced, with nobody writing.
  Probes idle;
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    round([&](Clock::time_point, Clock::time_point) -> Probes& { return idle; });
  }
  for (int k = 0; k < 3; ++k) state.counters[std::string("idle_") + kinds[k] + "_ms"] = idle.slowest[k];
  const auto began = Clock::now();
  LongInsert insert(home);
  if (!insert.running()) {
    state.SkipWithError("the INSERT ended before the writes began");
    for (auto _ : state) {
    }
    return;
  }
  Probes phases[3];
  Clock::time_point ended;
  {
    WritePhase phase(home, big);
    auto where = [&](Clock::time_point from, Clock::time_point to) -> Probes& { return phases[phase.of(from, to)]; };
    for (auto _ : state) {
      // the smoke run only sees that the probes run
      for (int i = 0; insert.running() && (!tarvik::bench::smokeRun() || i < 3); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        round(where);
      }
    }
    ended = Clock::now();
    const auto start = phase.start();
    const auto end = phase.end();
    if (start) {
      state.counters["read_phase_ms"] = std::chrono::duration<double, std::milli>(*start - began).count();
      state.counters["write_phase_ms"] = std::chrono::duration<double, std::milli>(end.value_or(ended) - *start).count();
    }
  }
  state.counters["insert_total_ms"] = std::chrono::duration<double, std::milli>(ended - began).count();
  const char* const names[3] = {"read", "write", "after"};
  for (int n = 0; n < 3; ++n) {
    const Probes& p = phases[n];
    state.counters[std::string(names[n]) + "_rounds"] = p.rounds;
    for (int k = 0; k < 3; ++k) {
      state.counters[std::string(names[n]) + "_" + kinds[k] + "_ms"] = p.slowest[k];
      state.counters[std::string(names[n]) + "_" + kinds[k] + "_failed"] = p.failed[k];
    }
  }
}
BENCHMARK(BM_WritesLogonsAndLogoffsWhileAnotherProcessInserts1MRows)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

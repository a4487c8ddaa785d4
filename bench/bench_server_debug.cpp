// DBMS_DEBUG: what debugging costs a PL/SQL loop of a million iterations
// (off, and on without breakpoints), and the round trip of one step: a
// CONTINUE block on the control session while the target waits.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "bench_support.h"
#include "server/api.h"
#include "server/engine/instance.h"

namespace {

using namespace tarvik::server;

struct DebugDb {
  std::string dir;
  std::shared_ptr<Instance> instance;
  std::unique_ptr<Session> plain, target, control;

  DebugDb() {
    char tmpl[] = "/tmp/tarvik-bench-debug-XXXXXX";
    dir = mkdtemp(tmpl);
    std::filesystem::path home = std::filesystem::path(dir) / "oracle_home";
    std::filesystem::create_directories(home / "network" / "admin");
    std::ofstream(home / "network" / "admin" / "tnsnames.ora") << "DBG = (DESCRIPTION = (CONNECT_DATA = (SERVICE_NAME = DBG)))\n";
    setOracleHome(home.string());
    instance = Instance::openFile((home / "oradata" / "DBG" / "dbg.dbf").string(), "DBG", true);
    plain = logon("DBG", "SYS", "CHANGE_ON_INSTALL");
    target = logon("DBG", "SYS", "CHANGE_ON_INSTALL");
    control = logon("DBG", "SYS", "CHANGE_ON_INSTALL");
    std::vector<Param> id(1);
    id[0].direction = ParamDirection::Out;
    target->execute("BEGIN :id := SYS.DBMS_DEBUG.INITIALIZE; SYS.DBMS_DEBUG.DEBUG_ON; END;", id);
    id[0].direction = ParamDirection::In;
    control->execute("BEGIN SYS.DBMS_DEBUG.ATTACH_SESSION(:id); END;", id);
  }
  ~DebugDb() {
    control.reset();
    target.reset();
    plain.reset();
    instance.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

DebugDb& db() {
  static DebugDb d;
  return d;
}

std::string loop(int64_t n) {
  return "DECLARE x NUMBER := 0; BEGIN\n FOR i IN 1 .. " + std::to_string(n) + " LOOP\n  x := x + i;\n END LOOP;\nEND;";
}

// One control call: CONTINUE with the flags; the line it stopped at (0 at the end).
int resume(Session& control, int flags) {
  std::vector<Param> p(2);
  p[0].direction = p[1].direction = ParamDirection::Out;
  control.execute("DECLARE r SYS.DBMS_DEBUG.runtime_info; BEGIN :rst := SYS.DBMS_DEBUG.CONTINUE(r, " +
                      std::to_string(flags) + "); :line := r.line#; IF r.terminated = 1 THEN :line := 0; END IF; END;",
                  p);
  return p[1].value.isNull() ? 0 : std::stoi(p[1].value.raw());
}

void synchronize(Session& control) {
  std::vector<Param> p(1);
  p[0].direction = ParamDirection::Out;
  control.execute("DECLARE r SYS.DBMS_DEBUG.runtime_info; BEGIN :rst := SYS.DBMS_DEBUG.SYNCHRONIZE(r); END;", p);
}

void BM_DebugLoopOfAMillionDebugOff(benchmark::State& state) {
  auto& s = *db().plain;
  const std::string block = loop(tarvik::bench::size(1000000, 500));
  for (auto _ : state) s.execute(block);
}
BENCHMARK(BM_DebugLoopOfAMillionDebugOff)->Unit(benchmark::kMillisecond);

// DEBUG_ON, attached, no breakpoint: the run goes from SYNCHRONIZE to its end.
void BM_DebugLoopOfAMillionDebugOnNoBreakpoints(benchmark::State& state) {
  auto& d = db();
  const std::string block = loop(tarvik::bench::size(1000000, 500));
  for (auto _ : state) {
    std::thread run([&] { d.target->execute(block); });
    synchronize(*d.control);
    resume(*d.control, 0);
    run.join();
  }
}
BENCHMARK(BM_DebugLoopOfAMillionDebugOnNoBreakpoints)->Unit(benchmark::kMillisecond);

// 10,000 steps of break_next_line through a loop: the time per step is a
// whole round trip (the control's block, the target resumed and stopped again).
void BM_DebugStepTenThousandLines(benchmark::State& state) {
  auto& d = db();
  const int64_t steps = tarvik::bench::size(10000, 50);
  const std::string block = loop(steps);
  for (auto _ : state) {
    std::thread run([&] { d.target->execute(block); });
    synchronize(*d.control);
    int64_t n = 0;
    while (resume(*d.control, 32) != 0) ++n;
    run.join();
    state.counters["steps"] = static_cast<double>(n);
  }
  state.counters["per_step_us"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_DebugStepTenThousandLines)->Unit(benchmark::kMillisecond);

}  // namespace

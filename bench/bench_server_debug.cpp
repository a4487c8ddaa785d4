// DBMS_DEBUG: what debugging costs a PL/SQL loop of a million iterations
// (a session without DEBUG_ON, and one with DEBUG_ON, attached, without
// breakpoints), and the round trip of one step: a CONTINUE block on the
// control session while the target waits on its own thread.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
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

// Kept for the whole run and closed while the server's statics still live.
DebugDb& db() {
  static std::unique_ptr<DebugDb> d;
  if (!d) {
    d = std::make_unique<DebugDb>();
    tarvik::bench::atEnd().push_back([] { d.reset(); });
  }
  return *d;
}

std::string loop(int64_t n) {
  return "DECLARE x NUMBER := 0; BEGIN\n FOR i IN 1 .. " + std::to_string(n) + " LOOP\n  x := x + i;\n END LOOP;\nEND;";
}

struct Stop {
  int rst = 0;
  bool terminated = false;
};

// One control call: CONTINUE with the flags.
Stop resume(Session& control, int flags) {
  std::vector<Param> p(2);
  p[0].direction = p[1].direction = ParamDirection::Out;
  control.execute("DECLARE r SYS.DBMS_DEBUG.runtime_info; BEGIN :rst := SYS.DBMS_DEBUG.CONTINUE(r, " +
                      std::to_string(flags) + "); :t := r.terminated; END;",
                  p);
  return {std::stoi(p[0].value.raw()), !p[1].value.isNull() && p[1].value.raw() == "1"};
}

int synchronize(Session& control) {
  std::vector<Param> p(1);
  p[0].direction = ParamDirection::Out;
  control.execute("DECLARE r SYS.DBMS_DEBUG.runtime_info; BEGIN :rst := SYS.DBMS_DEBUG.SYNCHRONIZE(r); END;", p);
  return std::stoi(p[0].value.raw());
}

void BM_DebugLoopDebugOff(benchmark::State& state) {
  auto& s = *db().plain;
  const std::string block = loop(state.range(0));
  for (auto _ : state) s.execute(block);
}
BENCHMARK(BM_DebugLoopDebugOff)->Arg(tarvik::bench::size(1000000, 500))->Unit(benchmark::kMillisecond);

// DEBUG_ON, attached, no breakpoint: the run goes from SYNCHRONIZE to its end.
void BM_DebugLoopDebugOnNoBreakpoints(benchmark::State& state) {
  auto& d = db();
  const std::string block = loop(state.range(0));
  for (auto _ : state) {
    std::thread run([&] { d.target->execute(block); });
    const int synced = synchronize(*d.control);
    const Stop end = synced == 0 ? resume(*d.control, 0) : Stop{synced, false};
    run.join();
    if (end.rst != 0 || !end.terminated) {
      state.SkipWithError("the run did not end through CONTINUE");
      break;
    }
  }
}
BENCHMARK(BM_DebugLoopDebugOnNoBreakpoints)
    ->Arg(tarvik::bench::size(1000000, 500))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Steps of break_next_line through a loop: each is a whole round trip (the
// control's block, the target resumed and stopped again). us_per_step is
// the wall time of one step; the run's start and end are not in it.
void BM_DebugStepLines(benchmark::State& state) {
  auto& d = db();
  const int64_t steps = state.range(0);
  const std::string block = loop(steps);  // a stop on at least every iteration
  double stepping = 0;
  for (auto _ : state) {
    std::thread run([&] { d.target->execute(block); });
    if (synchronize(*d.control) != 0) {
      run.join();
      state.SkipWithError("SYNCHRONIZE failed");
      break;
    }
    const auto from = std::chrono::steady_clock::now();
    Stop s;
    for (int64_t i = 0; i < steps && s.rst == 0 && !s.terminated; ++i) s = resume(*d.control, 32);
    stepping += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - from).count();
    const bool stepped = s.rst == 0 && !s.terminated;
    if (stepped) s = resume(*d.control, 0);
    run.join();
    if (!stepped || s.rst != 0 || !s.terminated) {
      state.SkipWithError("the steps did not stop on every line");
      break;
    }
  }
  state.counters["us_per_step"] = stepping / static_cast<double>(std::max<int64_t>(1, steps * state.iterations()));
}
BENCHMARK(BM_DebugStepLines)->Arg(tarvik::bench::size(10000, 50))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

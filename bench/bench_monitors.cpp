// The session monitor's reads: V$SESSION with 200 sessions and V$SQLAREA
// with 10,000 statements (goal: under 20 ms each), and one timer refresh of
// the session monitor, whose share of one core is reported as the time of
// a refresh over its 5-second period (goal: under 5%).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/globals.h"
#include "core/logon.h"
#include "monitors/frm_sessions.h"
#include "monitors/monitor_sql.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/message_box.h"
#include "platform/ui/toolbar.h"
#include "server/api.h"

namespace {

using namespace tarvik;

class MonitorBenchDb {
 public:
  static MonitorBenchDb& get() {
    static MonitorBenchDb db;
    return db;
  }
  const bench::BenchHome& home() const { return home_; }
  // Opens sessions until `n` user sessions are logged on.
  void sessions(size_t n) {
    home_.use();
    while (open_.size() < n) {
      open_.push_back(home_.logon("BENCH", "BENCH"));
      open_.back()->execute("SELECT count(*) FROM DUAL");
    }
  }
  server::Session& monitor() { return *monitor_; }

 private:
  MonitorBenchDb()
      : home_("MONBENCH",
              "CREATE USER BENCH IDENTIFIED BY BENCH;\n"
              "GRANT CREATE SESSION, DBA TO BENCH;\n") {
    monitor_ = home_.logon("BENCH", "BENCH");
    bench::atEnd().push_back([] {
      get().open_.clear();
      get().monitor_.reset();
    });
  }
  bench::BenchHome home_;
  std::unique_ptr<server::Session> monitor_;
  std::vector<std::unique_ptr<server::Session>> open_;
};

// The session list as the monitor asks for it, every filter off.
std::vector<server::Param> sessionBinds() {
  std::vector<server::Param> p;
  auto add = [&](const char* name, server::Value v) {
    server::Param x;
    x.name = name;
    x.value = std::move(v);
    p.push_back(std::move(x));
  };
  add("P_BACKGROUND", server::Value::integer(1));
  for (const char* item : {"STATUS", "USERNAME", "OSUSER", "MACHINE", "PROGRAM", "MODULE", "ACTION"}) {
    add((std::string("P_") + item).c_str(), server::Value());
    add((std::string("P_") + item + "_ALL").c_str(), server::Value::integer(1));
  }
  return p;
}

void BM_SessionList(benchmark::State& state) {
  MonitorBenchDb& db = MonitorBenchDb::get();
  db.sessions(static_cast<size_t>(state.range(0)));
  const std::string sql = monitors::kSessionQuery.toStdString();
  int64_t rows = 0;
  for (auto _ : state) {
    auto params = sessionBinds();
    auto c = db.monitor().execute(sql, params);
    rows = bench::drain(*c);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_SessionList)->Arg(bench::size(200, 20))->Unit(benchmark::kMillisecond);

void BM_SqlArea(benchmark::State& state) {
  MonitorBenchDb& db = MonitorBenchDb::get();
  db.home().use();
  auto filler = db.home().logon("BENCH", "BENCH");
  for (int64_t i = 0; i < state.range(0); ++i)
    filler->execute("SELECT " + std::to_string(i) + " AS N FROM DUAL");
  int64_t rows = 0;
  for (auto _ : state) {
    auto c = db.monitor().execute("SELECT * FROM V$SQLAREA");
    rows = bench::drain(*c);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_SqlArea)->Arg(bench::size(10000, 200))->Unit(benchmark::kMillisecond);

// One refresh of the monitor's list, cursors and binds, as the timer runs
// it; "core_share" is its time over the 5-second period.
void BM_SessionMonitorRefresh(benchmark::State& state) {
  MonitorBenchDb& db = MonitorBenchDb::get();
  db.sessions(static_cast<size_t>(state.range(0)));
  core::ProgramFolder = QString::fromStdString(db.home().programFolder());
  core::SetRowStateMarkers();
  ui::MsgBoxRecorder boxes;
  if (!core::LogOn("BENCH", "BENCH", "MONBENCH", core::MainConnection)) {
    state.SkipWithError("no logon");
    for (auto _ : state) {
    }
    return;
  }
  {
    monitors::frmSessions w;
    w.Form_Activate();
    w.Toolbar()->setButtonValue(QStringLiteral("sql"), 1);
    for (auto _ : state) w.RefreshSessions();
    state.counters["core_share"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 5.0, benchmark::Counter::kIsRate |
                                                                                benchmark::Counter::kInvert);
    state.counters["rows"] = w.fgSession()->rows() - 1;
  }
  core::Disconnect();
}
BENCHMARK(BM_SessionMonitorRefresh)->Arg(bench::size(50, 5))->Unit(benchmark::kMillisecond);

}  // namespace

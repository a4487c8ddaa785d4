// The PL/SQL interpreter: a tight loop of assignments, a cursor loop over
// 100,000 rows against the same query fetched by the client, and a row
// trigger firing for every row of a 100,000-row INSERT ... SELECT.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench_support.h"
#include "server/api.h"
#include "server/engine/instance.h"
#include "server/plsql/observer.h"
#include "server/session/server_session.h"

namespace {

using namespace tarvik::server;

struct PlSqlDb {
  std::string dir;
  std::shared_ptr<Instance> instance;
  std::unique_ptr<Session> session;

  PlSqlDb() {
    char tmpl[] = "/tmp/tarvik-bench-plsql-XXXXXX";
    dir = mkdtemp(tmpl);
    std::filesystem::path home = std::filesystem::path(dir) / "oracle_home";
    std::filesystem::create_directories(home / "network" / "admin");
    std::ofstream(home / "network" / "admin" / "tnsnames.ora") << "PLB = (DESCRIPTION = (CONNECT_DATA = (SERVICE_NAME = PLB)))\n";
    setOracleHome(home.string());
    instance = Instance::openFile((home / "oradata" / "PLB" / "plb.dbf").string(), "PLB", true);
    session = logon("PLB", "SYS", "CHANGE_ON_INSTALL");
    session->execute("CREATE TABLE ROWS100K (ID NUMBER, NAME VARCHAR2(30), AMOUNT NUMBER(10,2))");
    session->execute("INSERT INTO ROWS100K SELECT LEVEL, 'name ' || LEVEL, MOD(LEVEL, 1000) * 1.25 FROM DUAL "
                     "CONNECT BY LEVEL <= " + std::to_string(tarvik::bench::size(100000, 500)));
  }
  ~PlSqlDb() {
    session.reset();
    instance.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

PlSqlDb& db() {
  static PlSqlDb d;
  return d;
}

std::string loopOfAssignments() {
  return "DECLARE x NUMBER := 0; BEGIN FOR i IN 1 .. " + std::to_string(tarvik::bench::size(1000000, 500)) +
         " LOOP x := x + i; END LOOP; END;";
}

void BM_PlSqlLoopOfAMillionAssignments(benchmark::State& state) {
  auto& s = *db().session;
  for (auto _ : state)
    s.execute(loopOfAssignments());
}
BENCHMARK(BM_PlSqlLoopOfAMillionAssignments)->Unit(benchmark::kMillisecond);

// The same loop watched by an observer that does nothing: the price of
// the debugger's events (the hook itself costs nothing unwatched).
class Idle : public plsql::Observer {
 public:
  void event(Event, plsql::Execution&, const OraError*) override {}
};

void BM_PlSqlLoopWatchedByAnIdleObserver(benchmark::State& state) {
  auto& s = *db().session;
  Idle idle;
  plsql::setObserver(static_cast<ServerSession&>(s), &idle);
  for (auto _ : state)
    s.execute(loopOfAssignments());
  plsql::setObserver(static_cast<ServerSession&>(s), nullptr);
}
BENCHMARK(BM_PlSqlLoopWatchedByAnIdleObserver)->Unit(benchmark::kMillisecond);

void BM_PlSqlCursorLoopOver100kRows(benchmark::State& state) {
  auto& s = *db().session;
  for (auto _ : state)
    s.execute("DECLARE n NUMBER := 0; BEGIN FOR r IN (SELECT ID, NAME, AMOUNT FROM ROWS100K) LOOP "
              "n := n + r.AMOUNT; END LOOP; END;");
}
BENCHMARK(BM_PlSqlCursorLoopOver100kRows)->Unit(benchmark::kMillisecond);

void BM_ClientFetchOf100kRows(benchmark::State& state) {
  auto& s = *db().session;
  for (auto _ : state) {
    auto c = s.execute("SELECT ID, NAME, AMOUNT FROM ROWS100K");
    std::vector<Value> row;
    int64_t n = 0;
    while (c->fetch(row)) ++n;
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_ClientFetchOf100kRows)->Unit(benchmark::kMillisecond);

// A BEFORE row trigger that changes a column, for every row of a
// 100,000-row INSERT ... SELECT, against the same statement without it.
void insertSelect(benchmark::State& state, bool withTrigger) {
  auto& s = *db().session;
  s.execute("CREATE TABLE COPY100K (ID NUMBER, NAME VARCHAR2(30), AMOUNT NUMBER(10,2))");
  if (withTrigger)
    s.execute("CREATE OR REPLACE TRIGGER COPY100K_BI BEFORE INSERT ON COPY100K FOR EACH ROW "
              "BEGIN :NEW.AMOUNT := :NEW.AMOUNT * 2; END;");
  for (auto _ : state) {
    s.execute("INSERT INTO COPY100K SELECT ID, NAME, AMOUNT FROM ROWS100K");
    state.PauseTiming();
    s.execute("TRUNCATE TABLE COPY100K");
    state.ResumeTiming();
  }
  s.execute("DROP TABLE COPY100K PURGE");
}

void BM_InsertSelect100kRowsWithRowTrigger(benchmark::State& state) { insertSelect(state, true); }
BENCHMARK(BM_InsertSelect100kRowsWithRowTrigger)->Unit(benchmark::kMillisecond);

void BM_InsertSelect100kRowsWithoutTrigger(benchmark::State& state) { insertSelect(state, false); }
BENCHMARK(BM_InsertSelect100kRowsWithoutTrigger)->Unit(benchmark::kMillisecond);

}  // namespace

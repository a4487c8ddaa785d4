// Queries on a partitioned table against the same rows in one table: a
// table of 1,000,000 rows in 100 RANGE partitions of its key, and the same
// rows unpartitioned with an index on the key (the partitioned table's key
// has one of its own). Each query adds up the amounts of the rows it
// reads: a range of keys over five partitions, the whole table, and one
// partition named against the same range of keys in the plain table.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_support.h"
#include "server/api.h"

namespace {

using namespace tarvik::server;
using tarvik::bench::BenchHome;

int64_t rows() { return tarvik::bench::size(1000000, 2000); }
constexpr int64_t kParts = 100;
int64_t perPart() { return rows() / kParts; }

struct PartDb {
  BenchHome home;
  std::unique_ptr<Session> bench;

  PartDb() : home("PARTB", script()) { bench = home.logon("BENCH", "BENCH"); }

  static std::string script() {
    std::string parts;
    for (int64_t i = 1; i <= kParts; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "P%03lld", static_cast<long long>(i));
      parts += std::string(i > 1 ? ", " : "") + "PARTITION " + name + " VALUES LESS THAN (" +
               (i == kParts ? std::string("MAXVALUE") : std::to_string(i * perPart() + 1)) + ")";
    }
    const std::string fill = " SELECT LEVEL, 'name ' || LEVEL, MOD(LEVEL, 1000) * 1.25 FROM DUAL CONNECT BY LEVEL <= " +
                             std::to_string(rows()) + ";\n";
    return "CREATE USER BENCH IDENTIFIED BY BENCH;\n"
           "GRANT CREATE SESSION, CREATE TABLE, UNLIMITED TABLESPACE TO BENCH;\n"
           "CONNECT BENCH/BENCH\n"
           "CREATE TABLE PLAIN (K NUMBER, NAME VARCHAR2(30), AMOUNT NUMBER(10,2));\n"
           "CREATE INDEX PLAIN_K ON PLAIN (K);\n"
           "CREATE TABLE PARTED (K NUMBER, NAME VARCHAR2(30), AMOUNT NUMBER(10,2)) PARTITION BY RANGE (K) (" +
           parts + ");\n" + "INSERT INTO PLAIN" + fill + "INSERT INTO PARTED" + fill + "COMMIT;\n";
  }
};

PartDb& db() {
  static std::unique_ptr<PartDb> d;
  if (!d) {
    d = std::make_unique<PartDb>();
    tarvik::bench::atEnd().push_back([] { d.reset(); });
  }
  d->home.use();
  return *d;
}

// Runs the query and checks it counted `expected` rows.
void timeQuery(benchmark::State& state, const std::string& sql, int64_t expected) {
  auto& s = *db().bench;
  for (auto _ : state) {
    auto c = s.execute(sql);
    std::vector<Value> row;
    if (!c->fetch(row) || row.empty() || row[0].raw() != std::to_string(expected)) {
      state.SkipWithError(("unexpected count in " + sql).c_str());
      return;
    }
  }
}

const char* table(benchmark::State& state) { return state.range(0) ? "PARTED" : "PLAIN"; }

void tableArgs(benchmark::internal::Benchmark* b) {
  b->ArgName("partitioned")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}

// Keys of partitions 41 to 45: 5% of the rows.
void BM_RangeQueryOfPartitionedTable(benchmark::State& state) {
  const int64_t lo = 40 * perPart() + 1, hi = 45 * perPart();
  timeQuery(state,
            std::string("SELECT COUNT(*), SUM(AMOUNT) FROM ") + table(state) + " WHERE K BETWEEN " +
                std::to_string(lo) + " AND " + std::to_string(hi),
            hi - lo + 1);
}
BENCHMARK(BM_RangeQueryOfPartitionedTable)->Apply(tableArgs);

void BM_WholeQueryOfPartitionedTable(benchmark::State& state) {
  timeQuery(state, std::string("SELECT COUNT(*), SUM(AMOUNT) FROM ") + table(state), rows());
}
BENCHMARK(BM_WholeQueryOfPartitionedTable)->Apply(tableArgs);

// PARTITION (P050) against the same keys of the plain table.
void BM_OnePartitionQuery(benchmark::State& state) {
  const std::string sql = state.range(0) ? "SELECT COUNT(*), SUM(AMOUNT) FROM PARTED PARTITION (P050)"
                                         : "SELECT COUNT(*), SUM(AMOUNT) FROM PLAIN WHERE K >= " +
                                               std::to_string(49 * perPart() + 1) +
                                               " AND K < " + std::to_string(50 * perPart() + 1);
  timeQuery(state, sql, perPart());
}
BENCHMARK(BM_OnePartitionQuery)->Apply(tableArgs);

}  // namespace

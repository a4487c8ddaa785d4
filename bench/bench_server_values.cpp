// The value functions against SQLite's own over the same rows: the cost the
// translator adds to every converted column.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "server/values/oracle_functions.h"

namespace {

class ValueRows {
 public:
  ValueRows() {
    sqlite3_open(":memory:", &db_);
    tarvik::server::registerOracleFunctions(db_);
    sqlite3_exec(db_,
                 "CREATE TABLE t(n, r, d);"
                 "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 100000)"
                 " INSERT INTO t SELECT i, i / 7.0, datetime(1700000000 + i * 3600, 'unixepoch') FROM c;",
                 nullptr, nullptr, nullptr);
  }
  ~ValueRows() { sqlite3_close(db_); }
  ValueRows(const ValueRows&) = delete;
  ValueRows& operator=(const ValueRows&) = delete;

  int64_t scan(const char* sql) const {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
    int64_t bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) bytes += sqlite3_column_bytes(st, 0);
    sqlite3_finalize(st);
    return bytes;
  }

 private:
  sqlite3* db_ = nullptr;
};

const ValueRows& rows() {
  static ValueRows r;
  return r;
}

void scanQuery(benchmark::State& state, const char* sql) {
  const ValueRows& r = rows();
  for (auto _ : state) benchmark::DoNotOptimize(r.scan(sql));
}

}  // namespace

BENCHMARK_CAPTURE(scanQuery, SqliteCastNumbers, "SELECT CAST(r AS TEXT) FROM t");
BENCHMARK_CAPTURE(scanQuery, NumbersToTm9Text, "SELECT ORA_NUM_TO_CHAR(r) FROM t");
BENCHMARK_CAPTURE(scanQuery, IntegerDivision, "SELECT ORA_DIV(n, 1024) FROM t");
BENCHMARK_CAPTURE(scanQuery, SqliteStrftime, "SELECT strftime('%d.%m.%Y', d) FROM t");
BENCHMARK_CAPTURE(scanQuery, DatesToCharWithMask, "SELECT ORA_DATE_TO_CHAR(d, 'DD.MM.YYYY') FROM t");
BENCHMARK_CAPTURE(scanQuery, SqliteLike, "SELECT d FROM t WHERE d LIKE '2024%'");
BENCHMARK_CAPTURE(scanQuery, OracleLike, "SELECT d FROM t WHERE ORA_LIKE(d, '2024%')");

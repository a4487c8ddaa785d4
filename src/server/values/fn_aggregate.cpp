// SUM and AVG over Oracle numbers: integers add exactly (128 bits), other
// values with compensated summation, and the result is snapped like any
// arithmetic result, so that ten times 0.1 sums to 1.
#include <cmath>
#include <cstring>
#include <type_traits>

#include "server/values/functions.h"

namespace tarvik::server::values {
namespace {

struct Sum {
  __int128 ints = 0;
  double reals = 0, compensation = 0;
  bool anyReal = false;
  int64_t count = 0;

  void add(const Number& n) {
    ++count;
    if (n.isInt) {
      ints += n.i;
      return;
    }
    anyReal = true;
    // Neumaier's variant of Kahan summation.
    const double t = reals + n.d;
    compensation += std::fabs(reals) >= std::fabs(n.d) ? (reals - t) + n.d : (n.d - t) + reals;
    reals = t;
  }

  Number total() const {
    const bool fits = ints >= INT64_MIN && ints <= INT64_MAX;
    if (!anyReal && fits) return Number::ofInt(static_cast<int64_t>(ints));
    return Number::ofDouble(static_cast<double>(ints) + (reals + compensation));
  }
};

// SQLite's aggregate memory is only 8-byte aligned, less than __int128
// needs, so the state is copied in and out.
void* stateMemory(sqlite3_context* ctx, bool create) {
  return sqlite3_aggregate_context(ctx, create ? static_cast<int>(sizeof(Sum)) : 0);
}

void step(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  try {
    Args a(ctx, argc, argv);
    a.requireCount(1, 1);
    const auto n = a.number(0);
    if (!n) return;
    void* mem = stateMemory(ctx, true);
    if (!mem) return sqlite3_result_error_nomem(ctx);
    Sum s;
    std::memcpy(static_cast<void*>(&s), mem, sizeof s);
    s.add(*n);
    std::memcpy(mem, static_cast<const void*>(&s), sizeof s);
  } catch (const OraFailure& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

template <bool Average>
void final(sqlite3_context* ctx) {
  try {
    Args a(ctx, 0, nullptr);
    const void* mem = stateMemory(ctx, false);
    if (!mem) return a.resultNull();
    Sum s;
    std::memcpy(static_cast<void*>(&s), mem, sizeof s);
    if (s.count == 0) return a.resultNull();
    const Number total = s.total();
    a.result(Average ? div(total, Number::ofInt(s.count)) : total);
  } catch (const OraFailure& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

}  // namespace

void registerAggregateFunctions(sqlite3* db) {
  // sqlite3_aggregate_context hands out zeroed memory: a valid empty Sum.
  static_assert(std::is_trivially_copyable_v<Sum>);
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  if (sqlite3_create_function_v2(db, "ORA_SUM", 1, flags, nullptr, nullptr, step, final<false>, nullptr) != SQLITE_OK ||
      sqlite3_create_function_v2(db, "ORA_AVG", 1, flags, nullptr, nullptr, step, final<true>, nullptr) != SQLITE_OK)
    throw OraFailure("ORA-00600: internal error code, arguments: [aggregate functions]");
}

}  // namespace tarvik::server::values

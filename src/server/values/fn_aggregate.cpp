// SUM, AVG, MIN and MAX over Oracle numbers, exact (exact_sum.h). SUM and
// AVG also run as analytic (window) functions.
#include <memory>

#include "server/values/exact_sum.h"
#include "server/values/functions.h"

namespace tarvik::server::values {
namespace {

// The state lives on the heap; SQLite's aggregate memory holds its address.
template <typename State>
State* state(sqlite3_context* ctx, bool create) {
  auto** slot = static_cast<State**>(sqlite3_aggregate_context(ctx, create ? static_cast<int>(sizeof(State*)) : 0));
  if (!slot) return nullptr;
  if (!*slot && create) *slot = new State();
  return *slot;
}

template <typename State>
void release(sqlite3_context* ctx) {
  delete state<State>(ctx, false);
}

template <bool Remove>
void sumStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  try {
    Args a(ctx, argc, argv);
    a.requireCount(1, 2);
    EncodedDigits e;
    if (argc == 1 && a.type(0) == SQLITE_BLOB &&
        decodeDigits(static_cast<const unsigned char*>(sqlite3_value_blob(argv[0])), sqlite3_value_bytes(argv[0]), e)) {
      // a long number's stored form: its digits straight into the sum
      ExactSum* s = state<ExactSum>(ctx, true);
      if (!s) return sqlite3_result_error_nomem(ctx);
      return s->add(e.negative, e.begin(), e.count, e.exp, Remove);
    }
    // two arguments: the sum of their products
    auto n = a.number(0);
    if (argc == 2) {
      const auto y = a.number(1);
      if (n && y) n = mul(*n, *y);
      else n.reset();
    }
    if (!n) return;
    ExactSum* s = state<ExactSum>(ctx, true);
    if (!s) return sqlite3_result_error_nomem(ctx);
    s->add(*n, Remove);
  } catch (const OraFailure& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

template <bool Average, bool Final>
void sumValue(sqlite3_context* ctx) {
  try {
    Args a(ctx, 0, nullptr);
    const ExactSum* s = state<ExactSum>(ctx, false);
    if (!s || s->count() == 0) {
      a.resultNull();
    } else {
      const Number total = s->total();
      a.result(Average ? div(total, Number::ofInt(s->count())) : total);
    }
  } catch (const OraFailure& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
  if (Final) release<ExactSum>(ctx);
}

struct Best {
  Number number;
  sqlite3_value* value = nullptr;
  ~Best() { sqlite3_value_free(value); }
};

template <int Sign>
void bestStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  try {
    Args a(ctx, argc, argv);
    a.requireCount(1, 1);
    const auto n = a.number(0);
    if (!n) return;
    Best* b = state<Best>(ctx, true);
    if (!b) return sqlite3_result_error_nomem(ctx);
    if (b->value && compare(*n, b->number) * Sign <= 0) return;
    b->number = *n;
    sqlite3_value_free(b->value);
    b->value = sqlite3_value_dup(argv[0]);
  } catch (const OraFailure& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

void bestFinal(sqlite3_context* ctx) {
  const Best* b = state<Best>(ctx, false);
  if (b && b->value)
    sqlite3_result_value(ctx, b->value);
  else
    sqlite3_result_null(ctx);
  release<Best>(ctx);
}

// VARIANCE and STDDEV and their _POP and _SAMP kinds, from the sums of x
// and x squared; also analytic.
struct Spread {
  ExactSum x, squares;
};

enum class SpreadKind { Variance, Population, Sample };

template <bool Remove>
void spreadStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  try {
    Args a(ctx, argc, argv);
    a.requireCount(1, 1);
    const auto n = a.number(0);
    if (!n) return;
    Spread* s = state<Spread>(ctx, true);
    if (!s) return sqlite3_result_error_nomem(ctx);
    s->x.add(*n, Remove);
    s->squares.add(mul(*n, *n), Remove);
  } catch (const OraFailure& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

template <SpreadKind Kind, bool Root, bool Final = true>
void spreadFinal(sqlite3_context* ctx) {
  try {
    Args a(ctx, 0, nullptr);
    const Spread* s = state<Spread>(ctx, false);
    const int64_t n = s ? s->x.count() : 0;
    if (n == 0 || (Kind == SpreadKind::Sample && n == 1)) {
      a.resultNull();
    } else if (Kind == SpreadKind::Variance && n == 1) {
      a.result(Number());
    } else {
      // (n Σx² - (Σx)²) / n(n - 1): exact until the one division
      const Number sum = s->x.total(), count = Number::ofInt(n);
      const Number deviations = sub(mul(count, s->squares.total()), mul(sum, sum));
      Number v = div(deviations, mul(count, Number::ofInt(Kind == SpreadKind::Population ? n : n - 1)));
      if (v.isNegative()) v = Number();
      a.result(Root ? squareRoot(v) : v);
    }
  } catch (const OraFailure& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
  if (Final) release<Spread>(ctx);
}

}  // namespace

void registerAggregateFunctions(sqlite3* db) {
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  for (int args = 1; args <= 2; ++args)
    if (sqlite3_create_window_function(db, "ORA_SUM", args, flags, nullptr, sumStep<false>, sumValue<false, true>,
                                       sumValue<false, false>, sumStep<true>, nullptr) != SQLITE_OK ||
        sqlite3_create_window_function(db, "ORA_AVG", args, flags, nullptr, sumStep<false>, sumValue<true, true>,
                                       sumValue<true, false>, sumStep<true>, nullptr) != SQLITE_OK)
      throw OraFailure("ORA-00600: internal error code, arguments: [aggregate functions]");
  if (
      sqlite3_create_function_v2(db, "ORA_MIN", 1, flags, nullptr, nullptr, bestStep<-1>, bestFinal, nullptr) !=
          SQLITE_OK ||
      sqlite3_create_function_v2(db, "ORA_MAX", 1, flags, nullptr, nullptr, bestStep<1>, bestFinal, nullptr) != SQLITE_OK)
    throw OraFailure("ORA-00600: internal error code, arguments: [aggregate functions]");
  struct Spreads {
    const char* name;
    void (*final)(sqlite3_context*);
    void (*value)(sqlite3_context*);
  };
  using K = SpreadKind;
  for (const Spreads& f :
       {Spreads{"ORA_VARIANCE", spreadFinal<K::Variance, false>, spreadFinal<K::Variance, false, false>},
        Spreads{"ORA_STDDEV", spreadFinal<K::Variance, true>, spreadFinal<K::Variance, true, false>},
        Spreads{"ORA_VAR_POP", spreadFinal<K::Population, false>, spreadFinal<K::Population, false, false>},
        Spreads{"ORA_VAR_SAMP", spreadFinal<K::Sample, false>, spreadFinal<K::Sample, false, false>},
        Spreads{"ORA_STDDEV_POP", spreadFinal<K::Population, true>, spreadFinal<K::Population, true, false>},
        Spreads{"ORA_STDDEV_SAMP", spreadFinal<K::Sample, true>, spreadFinal<K::Sample, true, false>}})
    if (sqlite3_create_window_function(db, f.name, 1, flags, nullptr, spreadStep<false>, f.final, f.value,
                                       spreadStep<true>, nullptr) != SQLITE_OK)
      throw OraFailure("ORA-00600: internal error code, arguments: [aggregate functions]");
}

}  // namespace tarvik::server::values

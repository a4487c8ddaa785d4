// COVAR_POP, COVAR_SAMP, CORR and the REGR_ functions over the pairs (y, x)
// where both are not NULL, exact from the sums of x, y, x², y² and xy; as
// aggregates and as analytic functions (a window drops pairs as it slides).

#include "server/values/functions.h"

namespace tarvik::server::values {
namespace {

enum Kind { CovarPop, CovarSamp, Corr, Slope, Intercept, Count, R2, AvgX, AvgY, Sxx, Syy, Sxy };

struct Sums {
  int64_t n = 0;
  Number x, y, xx, yy, xy;
};

Sums*& sumsState(sqlite3_context* ctx, bool create) {
  static Sums* none = nullptr;
  auto** p = static_cast<Sums**>(sqlite3_aggregate_context(ctx, create ? static_cast<int>(sizeof(Sums*)) : 0));
  return p ? *p : none;
}

template <bool Remove>
void step(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  try {
    Args a(ctx, argc, argv);
    a.requireCount(2, 2);
    const auto y = a.number(0), x = a.number(1);
    if (!y || !x) return;
    Sums*& s = sumsState(ctx, true);
    if (!s) s = new Sums();
    const auto move = [](Number& total, const Number& v) { total = Remove ? sub(total, v) : add(total, v); };
    s->n += Remove ? -1 : 1;
    move(s->x, *x);
    move(s->y, *y);
    move(s->xx, mul(*x, *x));
    move(s->yy, mul(*y, *y));
    move(s->xy, mul(*x, *y));
  } catch (const OraFailure& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  }
}

std::optional<Number> evaluate(Kind kind, const Sums* s) {
  const int64_t count = s ? s->n : 0;
  if (kind == Count) return Number::ofInt(count);
  if (count == 0 || (kind == CovarSamp && count == 1)) return std::nullopt;
  const Number n = Number::ofInt(count);
  // n² times the variances and the covariance: exact until the one division
  const Number sxx = sub(mul(n, s->xx), mul(s->x, s->x));
  const Number syy = sub(mul(n, s->yy), mul(s->y, s->y));
  const Number sxy = sub(mul(n, s->xy), mul(s->x, s->y));
  switch (kind) {
    case CovarPop: return div(sxy, mul(n, n));
    case CovarSamp: return div(sxy, mul(n, Number::ofInt(count - 1)));
    case AvgX: return div(s->x, n);
    case AvgY: return div(s->y, n);
    case Sxx: return div(sxx, n);
    case Syy: return div(syy, n);
    case Sxy: return div(sxy, n);
    case Corr: {
      const Number product = mul(sxx, syy);
      if (product.isZero() || product.isNegative()) return std::nullopt;
      return div(sxy, squareRoot(product));
    }
    case Slope:
    case Intercept: {
      if (sxx.isZero()) return std::nullopt;
      if (kind == Slope) return div(sxy, sxx);
      // (Σy Σxx - Σx Σxy) / (n Σxx - Σx²)
      return div(sub(mul(s->y, s->xx), mul(s->x, s->xy)), sxx);
    }
    case R2:
      if (sxx.isZero()) return std::nullopt;
      if (syy.isZero()) return Number::ofInt(1);
      return div(mul(sxy, sxy), mul(sxx, syy));
    default: return std::nullopt;
  }
}

template <bool Final>
void result(sqlite3_context* ctx) {
  Sums*& s = sumsState(ctx, false);
  try {
    Args a(ctx, 0, nullptr);
    a.result(evaluate(static_cast<Kind>(reinterpret_cast<intptr_t>(sqlite3_user_data(ctx))), s));
  } catch (const OraFailure& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
  if (Final) {
    delete s;
    s = nullptr;
  }
}

}  // namespace

void registerStatisticAggregates(sqlite3* db) {
  struct Fn {
    const char* name;
    Kind kind;
  };
  static const Fn fns[] = {{"ORA_COVAR_POP", CovarPop},   {"ORA_COVAR_SAMP", CovarSamp}, {"ORA_CORR", Corr},
                           {"ORA_REGR_SLOPE", Slope},     {"ORA_REGR_INTERCEPT", Intercept},
                           {"ORA_REGR_COUNT", Count},     {"ORA_REGR_R2", R2},           {"ORA_REGR_AVGX", AvgX},
                           {"ORA_REGR_AVGY", AvgY},       {"ORA_REGR_SXX", Sxx},         {"ORA_REGR_SYY", Syy},
                           {"ORA_REGR_SXY", Sxy}};
  for (const Fn& f : fns)
    if (sqlite3_create_window_function(db, f.name, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                       reinterpret_cast<void*>(static_cast<intptr_t>(f.kind)), step<false>, result<true>,
                                       result<false>, step<true>, nullptr) != SQLITE_OK)
      throw OraFailure(std::string("ORA-00600: internal error code, arguments: [") + f.name + "]");
}

}  // namespace tarvik::server::values

// Aggregates that need the rows of their group in order, as aggregates and
// as analytic (window) functions: PERCENTILE_CONT and PERCENTILE_DISC (also
// MEDIAN over a window), the hypothetical RANK, DENSE_RANK, CUME_DIST and
// PERCENT_RANK ... WITHIN GROUP, f(x) KEEP (DENSE_RANK FIRST|LAST ORDER BY
// ...), FIRST_VALUE and LAST_VALUE IGNORE NULLS, and COUNT, SUM and AVG
// (DISTINCT x) over a window; NTILE's bucket count. Each keeps its rows; a window's frame drops
// them from the front (xInverse) as it slides.
//
// Sort specifications are texts of two letters per key: A or D for the
// direction, F or L for where NULLs go.

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "server/values/datetime.h"
#include "server/values/functions.h"

namespace tarvik::server::values {
namespace {

// The whole seconds below t.
int64_t floorInt(const Number& t) {
  const int64_t whole = t.truncatedInt();
  return t.isNegative() && compare(Number::ofInt(whole), t) != 0 ? whole - 1 : whole;
}

// One row's copied values.
class Row {
 public:
  Row(int argc, sqlite3_value** argv, int from) {
    for (int k = from; k < argc; ++k) cells_.push_back(sqlite3_value_dup(argv[k]));
  }
  Row(Row&& o) noexcept : cells_(std::move(o.cells_)) { o.cells_.clear(); }
  Row& operator=(Row&& o) noexcept {
    std::swap(cells_, o.cells_);
    return *this;
  }
  Row(const Row&) = delete;
  Row& operator=(const Row&) = delete;
  ~Row() {
    for (sqlite3_value* v : cells_) sqlite3_value_free(v);
  }
  sqlite3_value* operator[](size_t k) const { return cells_[k]; }
  size_t size() const { return cells_.size(); }

 private:
  std::vector<sqlite3_value*> cells_;
};

bool isNullCell(sqlite3_value* v) {
  sqlite3_value* one[] = {v};
  return Args(nullptr, 1, one).isNull(0);
}

bool isNumericCell(sqlite3_value* v) {
  sqlite3_value* one[] = {v};
  return Args(nullptr, 1, one).isNumeric(0);
}

// Two non-NULL values: numbers exactly, anything else by its bytes (text in
// binary order, dates in their storage form).
int compareCells(sqlite3_value* a, sqlite3_value* b) {
  if (isNumericCell(a) && isNumericCell(b)) return compare(readNumber(a), readNumber(b));
  const std::string x = textOf(a), y = textOf(b);
  const int c = x.compare(y);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Keys k[from..] of two rows, each key ascending or descending with its NULLs first or last.
int compareKeys(const Row& a, size_t aFrom, const Row& b, size_t bFrom, const std::string& spec) {
  for (size_t i = 0; 2 * i + 1 < spec.size(); ++i) {
    const bool desc = spec[2 * i] == 'D', nullsFirst = spec[2 * i + 1] == 'F';
    sqlite3_value* x = a[aFrom + i];
    sqlite3_value* y = b[bFrom + i];
    const bool xn = isNullCell(x), yn = isNullCell(y);
    if (xn || yn) {
      if (xn && yn) continue;
      return xn == nullsFirst ? -1 : 1;
    }
    int c = compareCells(x, y);
    if (desc) c = -c;
    if (c) return c;
  }
  return 0;
}

// The state: the leading constant arguments of the first row and the rows.
struct Rows {
  int constants = 0;
  std::vector<std::string> params;
  std::deque<Row> rows;
};

Rows*& rowsState(sqlite3_context* ctx, bool create) {
  static Rows* none = nullptr;
  auto** p = static_cast<Rows**>(sqlite3_aggregate_context(ctx, create ? static_cast<int>(sizeof(Rows*)) : 0));
  return p ? *p : none;
}

template <typename F>
void guarded(sqlite3_context* ctx, F f) {
  try {
    f();
  } catch (const OraFailure& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  }
}

// The functions' kinds ride in the user data.
enum Kind {
  PctCont, PctDisc, HypoRank, HypoDenseRank, HypoCumeDist, HypoPercentRank, KeepMin, KeepMax, KeepSum, KeepAvg,
  KeepCount, KeepVariance, KeepStddev, FirstNotNull, LastNotNull, DistinctCount, DistinctSum, DistinctAvg
};

// Leading arguments taken as constants: PERCENTILE's fraction and sort;
// the hypothetical functions' sort; KEEP's FIRST/LAST and sort.
int constantCount(Kind k) {
  if (k == PctCont || k == PctDisc) return 2;
  if (k >= HypoRank && k <= HypoPercentRank) return 1;
  if (k >= KeepMin && k <= KeepStddev) return 2;
  return 0;
}

Kind kindOf(sqlite3_context* ctx) { return static_cast<Kind>(reinterpret_cast<intptr_t>(sqlite3_user_data(ctx))); }

void step(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  guarded(ctx, [&] {
    const Kind kind = kindOf(ctx);
    const int constants = constantCount(kind);
    if (argc <= constants) fail(kNotEnoughArgs);
    Rows*& s = rowsState(ctx, true);
    if (!s) {
      s = new Rows();
      s->constants = constants;
      Args a(ctx, argc, argv);
      for (int k = 0; k < constants; ++k) s->params.push_back(a.text(k).value_or(""));
    }
    s->rows.emplace_back(argc, argv, constants);
  });
}

void inverse(sqlite3_context* ctx, int, sqlite3_value**) {
  Rows* s = rowsState(ctx, false);
  if (s && !s->rows.empty()) s->rows.pop_front();
}

std::vector<const Row*> nonNull(const Rows& s, size_t cell) {
  std::vector<const Row*> out;
  for (const Row& r : s.rows)
    if (!isNullCell(r[cell])) out.push_back(&r);
  return out;
}

// PERCENTILE_CONT / _DISC(p) WITHIN GROUP (ORDER BY x): rows are (x).
void percentile(Args& out, const Rows& s, bool continuous) {
  const auto p = parseNumber(s.params[0]);
  if (!p || p->isNegative() || compare(*p, Number::ofInt(1)) > 0)
    throw OraFailure("ORA-30493: The percentile value should be a number between 0 and 1.");
  std::vector<const Row*> v = nonNull(s, 0);
  if (v.empty()) return out.resultNull();
  const std::string spec = s.params[1];
  std::stable_sort(v.begin(), v.end(), [&](const Row* a, const Row* b) { return compareKeys(*a, 0, *b, 0, spec) < 0; });
  const int64_t n = static_cast<int64_t>(v.size());
  if (!continuous) {
    // the first value whose cumulative distribution reaches p
    for (int64_t i = 0; i < n; ++i)
      if (compare(div(Number::ofInt(i + 1), Number::ofInt(n)), *p) >= 0) return sqlite3_result_value(out.context(), (*v[i])[0]);
    return sqlite3_result_value(out.context(), (*v.back())[0]);
  }
  // row number 1 + p (n - 1), between two rows: the line through them
  const Number rn = mul(*p, Number::ofInt(n - 1));
  const int64_t lo = rn.truncatedInt();
  const Number frac = sub(rn, Number::ofInt(lo));
  if (!isNumericCell((*v[lo])[0])) {
    // dates: the line through their seconds, a DATE rounded to the second
    const auto low = parseStored(textOf((*v[lo])[0]));
    if (!low) fail("ORA-00932: inconsistent datatypes: expected NUMBER got CHAR");
    if (frac.isZero()) return sqlite3_result_value(out.context(), (*v[lo])[0]);
    const auto high = parseStored(textOf((*v[lo + 1])[0]));
    const auto at = [](const DateTime& d) { return add(Number::ofInt(d.epochSeconds()), Number::ofScaled(d.nanos, 9)); };
    const Number t = add(at(*low), mul(frac, sub(at(*high), at(*low))));
    DateTime r = *low;
    if (low->kind == DateKind::Date) {
      r.setEpochSeconds(floorInt(add(t, Number::ofScaled(5, 1))));
    } else {
      const int64_t secs = floorInt(t);
      r.setEpochSeconds(secs);
      r.nanos = static_cast<int>(mul(sub(t, Number::ofInt(secs)), Number::ofInt(1000000000)).truncatedInt());
    }
    return out.resultText(toStored(r));
  }
  const Number low = readNumber((*v[lo])[0]);
  if (frac.isZero()) return out.result(low);
  const Number high = readNumber((*v[lo + 1])[0]);
  out.result(add(low, mul(frac, sub(high, low))));
}

// RANK(c...) WITHIN GROUP (ORDER BY e...): rows are (c..., e...), the
// hypothetical row c placed among the rows e.
void hypothetical(Args& out, const Rows* s, Kind kind) {
  if (!s || s->rows.empty()) return kind == HypoPercentRank ? out.resultInt(0) : out.resultInt(1);
  const std::string& spec = s->params[0];
  const size_t keys = spec.size() / 2;
  const Row& c = s->rows.front();
  if (c.size() != 2 * keys) fail(kNotEnoughArgs);
  int64_t before = 0, notAfter = 0;
  std::vector<const Row*> earlier;
  for (const Row& r : s->rows) {
    const int cmp = compareKeys(r, keys, c, 0, spec);
    if (cmp < 0) {
      ++before;
      earlier.push_back(&r);
    }
    if (cmp <= 0) ++notAfter;
  }
  const int64_t n = static_cast<int64_t>(s->rows.size());
  switch (kind) {
    case HypoRank: return out.resultInt(before + 1);
    case HypoDenseRank: {
      std::sort(earlier.begin(), earlier.end(),
                [&](const Row* a, const Row* b) { return compareKeys(*a, keys, *b, keys, spec) < 0; });
      int64_t distinct = 0;
      for (size_t i = 0; i < earlier.size(); ++i)
        if (i == 0 || compareKeys(*earlier[i - 1], keys, *earlier[i], keys, spec) != 0) ++distinct;
      return out.resultInt(distinct + 1);
    }
    case HypoCumeDist: return out.result(div(Number::ofInt(notAfter + 1), Number::ofInt(n + 1)));
    default: return out.result(div(Number::ofInt(before), Number::ofInt(n)));
  }
}

// f(x) KEEP (DENSE_RANK FIRST|LAST ORDER BY k...): rows are (x, k...).
void keep(Args& out, const Rows* s, Kind kind) {
  if (!s || s->rows.empty()) return kind == KeepCount ? out.resultInt(0) : out.resultNull();
  const bool last = s->params[0] == "LAST";
  const std::string& spec = s->params[1];
  const Row* best = &s->rows.front();
  for (const Row& r : s->rows) {
    const int c = compareKeys(r, 1, *best, 1, spec);
    if (last ? c > 0 : c < 0) best = &r;
  }
  std::vector<sqlite3_value*> x;
  for (const Row& r : s->rows)
    if (compareKeys(r, 1, *best, 1, spec) == 0 && !isNullCell(r[0])) x.push_back(r[0]);
  if (kind == KeepCount) return out.resultInt(static_cast<int64_t>(x.size()));
  if (x.empty()) return out.resultNull();
  if (kind == KeepMin || kind == KeepMax) {
    sqlite3_value* m = x[0];
    for (sqlite3_value* v : x)
      if (compareCells(v, m) * (kind == KeepMin ? -1 : 1) > 0) m = v;
    return sqlite3_result_value(out.context(), m);
  }
  Number sum, squares;
  for (sqlite3_value* v : x) {
    const Number n = readNumber(v);
    sum = add(sum, n);
    squares = add(squares, mul(n, n));
  }
  const Number count = Number::ofInt(static_cast<int64_t>(x.size()));
  if (kind == KeepSum) return out.result(sum);
  if (kind == KeepAvg) return out.result(div(sum, count));
  if (x.size() == 1) return out.result(Number());
  Number v = div(sub(squares, div(mul(sum, sum), count)), Number::ofInt(static_cast<int64_t>(x.size()) - 1));
  if (v.isNegative()) v = Number();
  out.result(kind == KeepStddev ? squareRoot(v) : v);
}

// COUNT, SUM, AVG (DISTINCT x) over a window: rows are (x).
void distinct(Args& out, const Rows* s, Kind kind) {
  std::vector<const Row*> v;
  if (s) v = nonNull(*s, 0);
  std::sort(v.begin(), v.end(), [](const Row* a, const Row* b) { return compareCells((*a)[0], (*b)[0]) < 0; });
  v.erase(std::unique(v.begin(), v.end(), [](const Row* a, const Row* b) { return compareCells((*a)[0], (*b)[0]) == 0; }),
          v.end());
  if (kind == DistinctCount) return out.resultInt(static_cast<int64_t>(v.size()));
  if (v.empty()) return out.resultNull();
  Number sum;
  for (const Row* r : v) sum = add(sum, readNumber((*r)[0]));
  out.result(kind == DistinctSum ? sum : div(sum, Number::ofInt(static_cast<int64_t>(v.size()))));
}

void evaluate(sqlite3_context* ctx, const Rows* s) {
  Args out(ctx, 0, nullptr);
  const Kind kind = kindOf(ctx);
  switch (kind) {
    case PctCont:
    case PctDisc:
      if (!s) return out.resultNull();
      return percentile(out, *s, kind == PctCont);
    case FirstNotNull:
    case LastNotNull: {
      if (s) {
        const auto pick = [&](const Row& r) { return !isNullCell(r[0]); };
        if (kind == FirstNotNull) {
          auto it = std::find_if(s->rows.begin(), s->rows.end(), pick);
          if (it != s->rows.end()) return sqlite3_result_value(ctx, (*it)[0]);
        } else {
          auto it = std::find_if(s->rows.rbegin(), s->rows.rend(), pick);
          if (it != s->rows.rend()) return sqlite3_result_value(ctx, (*it)[0]);
        }
      }
      return out.resultNull();
    }
    case DistinctCount:
    case DistinctSum:
    case DistinctAvg: return distinct(out, s, kind);
    default:
      if (kind >= HypoRank && kind <= HypoPercentRank) return hypothetical(out, s, kind);
      return keep(out, s, kind);
  }
}

void value(sqlite3_context* ctx) {
  guarded(ctx, [&] { evaluate(ctx, rowsState(ctx, false)); });
}

void final(sqlite3_context* ctx) {
  Rows*& s = rowsState(ctx, false);
  guarded(ctx, [&] { evaluate(ctx, s); });
  delete s;
  s = nullptr;
}

// An integer argument, truncated: NTILE's bucket count (at least 1), LAG
// and LEAD's offset (never negative).
void integerAtLeast(Args& a, int64_t least) {
  a.requireCount(1, 1);
  const auto n = a.number(0);
  if (!n) return a.resultNull();
  const int64_t k = n->truncatedInt();
  if (k < least) fail("ORA-01428: argument '" + toTm9(*n) + "' is out of range");
  a.resultInt(k);
}

void buckets(Args& a) { integerAtLeast(a, 1); }

void offset(Args& a) { integerAtLeast(a, 0); }

}  // namespace

void registerOrderedAggregates(sqlite3* db) {
  Registrar(db).add("ORA_BUCKETS", entry<buckets>);
  Registrar(db).add("ORA_OFFSET", entry<offset>);
  struct Fn {
    const char* name;
    Kind kind;
  };
  static const Fn fns[] = {{"ORA_PCT_CONT", PctCont},       {"ORA_PCT_DISC", PctDisc},
                           {"ORA_HYPO_RANK", HypoRank},     {"ORA_HYPO_DENSE_RANK", HypoDenseRank},
                           {"ORA_HYPO_CUME_DIST", HypoCumeDist}, {"ORA_HYPO_PERCENT_RANK", HypoPercentRank},
                           {"ORA_KEEP_MIN", KeepMin},       {"ORA_KEEP_MAX", KeepMax},
                           {"ORA_KEEP_SUM", KeepSum},       {"ORA_KEEP_AVG", KeepAvg},
                           {"ORA_KEEP_COUNT", KeepCount},   {"ORA_KEEP_VARIANCE", KeepVariance},
                           {"ORA_KEEP_STDDEV", KeepStddev}, {"ORA_FIRST_NN", FirstNotNull},
                           {"ORA_LAST_NN", LastNotNull},    {"ORA_DISTINCT_COUNT", DistinctCount},
                           {"ORA_DISTINCT_SUM", DistinctSum}, {"ORA_DISTINCT_AVG", DistinctAvg}};
  for (const Fn& f : fns)
    if (sqlite3_create_window_function(db, f.name, -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                       reinterpret_cast<void*>(static_cast<intptr_t>(f.kind)), step, final, value, inverse,
                                       nullptr) != SQLITE_OK)
      throw OraFailure(std::string("ORA-00600: internal error code, arguments: [") + f.name + "]");
}

}  // namespace tarvik::server::values

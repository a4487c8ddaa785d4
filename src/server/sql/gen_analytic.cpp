// Analytic functions as SQLite window functions, and the aggregates whose
// rows need an order (bind_statistic.cpp) as calls of the values'
// functions, both as aggregates and over a window.

#include "server/engine/sqlite_util.h"
#include "server/sql/binder.h"
#include "server/sql/generator.h"
#include "server/values/utf8.h"

namespace tarvik::server::sql {

namespace {

// Two letters a key: A or D, then where NULLs go (F or L); by default
// last when ascending, first when descending.
std::string sortSpec(const std::vector<BoundOrder>& order) {
  std::string spec;
  for (const auto& o : order) {
    spec += o.desc ? 'D' : 'A';
    const bool first = o.nulls == 1 || (o.nulls == 0 && o.desc);
    spec += first ? 'F' : 'L';
  }
  return spec;
}

bool isSpread(const std::string& n) {
  return n == "STDDEV" || n == "VARIANCE" || n == "VAR_POP" || n == "VAR_SAMP" || n == "STDDEV_POP" ||
         n == "STDDEV_SAMP";
}

}  // namespace

// The call, without OVER, of an aggregate of bind_statistic.cpp; also of
// MEDIAN and the spreads over a window.
std::string Generator::statisticCall(const BoundExpr& e) {
  const std::string& n = e.text;
  if (!e.keep.empty()) {
    std::string x = e.star ? "1" : n == "MIN" || n == "MAX" || n == "COUNT" ? expr(*e.args[0]) : toNumber(value(*e.args[0]));
    std::string s = "ORA_KEEP_" + n + "(" + quoteLiteral(e.keep) + ", " + quoteLiteral(sortSpec(e.withinOrder)) + ", " + x;
    for (const auto& o : e.withinOrder) s += ", " + expr(*o.expr);
    return s + ")";
  }
  if (n == "PERCENTILE_CONT" || n == "PERCENTILE_DISC") {
    const BoundExpr& x = *e.withinOrder[0].expr;
    std::string xs = isDateLike(typeClass(x.type)) ? expr(x) : toNumber(value(x));
    return std::string(n == "PERCENTILE_CONT" ? "ORA_PCT_CONT(" : "ORA_PCT_DISC(") + toText(value(*e.args[0])) + ", " +
           quoteLiteral(sortSpec(e.withinOrder)) + ", " + xs + ")";
  }
  if (n == "MEDIAN") {
    const BoundExpr& x = *e.args[0];
    return "ORA_PCT_CONT('.5', 'AL', " + (isDateLike(typeClass(x.type)) ? expr(x) : toNumber(value(x))) + ")";
  }
  if (!e.withinOrder.empty()) {
    // hypothetical rank: the constants in the keys' classes, then the keys
    std::string s = "ORA_HYPO_" + n + "(" + quoteLiteral(sortSpec(e.withinOrder));
    for (size_t i = 0; i < e.args.size(); ++i) {
      const BoundExpr& key = *e.withinOrder[i].expr;
      s += ", " + convertTo(value(*e.args[i]), typeClass(key.type), &key.type);
    }
    for (const auto& o : e.withinOrder) s += ", " + expr(*o.expr);
    return s + ")";
  }
  std::string s = "ORA_" + n + "(";
  for (size_t i = 0; i < e.args.size(); ++i) s += (i ? ", " : "") + toNumber(value(*e.args[i]));
  return s + ")";
}

// ([PARTITION BY ...] [ORDER BY ...] [frame]). The single key of a RANGE
// frame with offsets is a number the offsets step along: the number, a
// date's julian day, or for YEAR TO MONTH offsets its month with the day
// and time as a fraction below one.
std::string Generator::windowClause(const BoundExpr& e) {
  std::string over = "(";
  if (!e.partitionBy.empty()) {
    over += "PARTITION BY ";
    for (size_t i = 0; i < e.partitionBy.size(); ++i) over += (i ? ", " : "") + expr(*e.partitionBy[i]);
  }
  const bool rangeOffsets =
      e.frame.rfind("RANGE", 0) == 0 && e.frame.find_first_of("0123456789.") != std::string::npos;
  if (!e.orderBy.empty()) {
    over += " ORDER BY ";
    for (size_t i = 0; i < e.orderBy.size(); ++i) {
      const BoundExpr& k = *e.orderBy[i].expr;
      std::string key = sortKey(k);
      if (rangeOffsets && isDateLike(typeClass(k.type))) {
        const std::string d = "substr(" + expr(k) + ", 1, 19)";
        key = e.frameUnit == "MONTH"
                  ? "(CAST(substr(" + d + ", 1, 4) AS INTEGER) * 12 + CAST(substr(" + d + ", 6, 2) AS INTEGER) + (julianday(" +
                        d + ") - julianday(substr(" + d + ", 1, 7) || '-01')) / 32.0)"
                  : "julianday(" + d + ")";
      } else if (rangeOffsets && !nativeOrder(k)) {
        key = "CAST(ORA_NUM_TO_CHAR(" + expr(k) + ") AS REAL)";
      }
      const bool desc = e.orderBy[i].desc;
      const bool nullsFirst = e.orderBy[i].nulls == 1 || (e.orderBy[i].nulls == 0 && desc);
      over += (i ? ", " : "") + key + (desc ? " DESC" : " ASC") + (nullsFirst ? " NULLS FIRST" : " NULLS LAST");
    }
  }
  if (!e.frame.empty()) over += " " + e.frame;
  return over + ")";
}

// f(args) OVER (...): SQLite's window functions, or the values' aggregates
// over the window.
std::string Generator::analytic(const BoundExpr& e) {
  const std::string& n = e.text;
  const std::string over = windowClause(e);
  std::string inner = e.star ? "*" : "";
  for (size_t i = 0; i < e.args.size(); ++i) inner += (i ? ", " : "") + expr(*e.args[i]);
  // x / SUM(x) over the partition
  if (n == "RATIO_TO_REPORT") return "ORA_DIV(" + inner + ", ORA_SUM(" + inner + ") OVER " + over + ")";
  if (!e.keep.empty() || !e.withinOrder.empty() || isStatisticName(n) || isSpread(n) || n == "MEDIAN")
    return statisticCall(e) + " OVER " + over;
  if (e.ignoreNulls) return (n == "FIRST_VALUE" ? "ORA_FIRST_NN(" : "ORA_LAST_NN(") + inner + ") OVER " + over;
  if (e.distinct && (n == "COUNT" || n == "SUM" || n == "AVG"))
    return "ORA_DISTINCT_" + n + "(" + inner + ") OVER " + over;
  // exact fractions of the partition's rows
  if (n == "CUME_DIST" || n == "PERCENT_RANK") {
    std::string partition = "(";
    if (!e.partitionBy.empty()) {
      partition += "PARTITION BY ";
      for (size_t i = 0; i < e.partitionBy.size(); ++i) partition += (i ? ", " : "") + expr(*e.partitionBy[i]);
    }
    partition += ")";
    const std::string rows = "count(*) OVER " + partition;
    if (n == "CUME_DIST") return "ORA_DIV(count(*) OVER " + over + ", " + rows + ")";
    return "CASE WHEN " + rows + " = 1 THEN 0 ELSE ORA_DIV(rank() OVER " + over + " - 1, " + rows + " - 1) END";
  }
  // MIN and MAX of numbers that may take the BLOB form: over their sort keys
  if ((n == "MIN" || n == "MAX") && e.args.size() == 1 && typeClass(e.args[0]->type) == TypeClass::Number &&
      !nativeOrder(*e.args[0]))
    return "ORA_NUM(" + n + "(" + sortKey(*e.args[0]) + ") OVER " + over + ")";
  // the offset is checked: SQLite would read a negative one as the other direction
  if ((n == "LAG" || n == "LEAD") && e.args.size() >= 2) {
    std::string call = n + "(" + expr(*e.args[0]) + ", ORA_OFFSET(" + expr(*e.args[1]) + ")";
    if (e.args.size() == 3)
      call += ", " + convertTo(value(*e.args[2]), typeClass(e.args[0]->type), &e.args[0]->type);
    return call + ") OVER " + over;
  }
  if (n == "NTILE" && e.args.size() == 1) return "ntile(ORA_BUCKETS(" + inner + ")) OVER " + over;
  std::string fn = n == "SUM" ? "ORA_SUM" : n == "AVG" ? "ORA_AVG" : values::asciiUpperText(n);
  // MIN and MAX (DISTINCT changes neither)
  return fn + "(" + std::string(e.distinct && n != "MIN" && n != "MAX" ? "DISTINCT " : "") + inner + ") OVER " + over;
}

}  // namespace tarvik::server::sql

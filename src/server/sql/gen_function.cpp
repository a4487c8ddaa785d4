// Function calls in SQL: one generator per special form, the builtins'
// argument conversions, stored and package functions through their binding.

#include <algorithm>

#include "server/engine/sqlite_util.h"
#include "server/sql/binder.h"
#include "server/sql/generator.h"
#include "server/values/utf8.h"

namespace tarvik::server::sql {

std::string Generator::function(const BoundExpr& e) {
  switch (e.form) {
    case FunctionForm::Analytic: return analytic(e);
    case FunctionForm::Count:
    case FunctionForm::MinMax:
    case FunctionForm::Sum:
    case FunctionForm::Variance: return aggregate(e);
    case FunctionForm::Trim: return trim(e);
    case FunctionForm::Round: return round(e);
    case FunctionForm::ToChar: return toChar(e);
    case FunctionForm::Extract: return extract(e);
    case FunctionForm::DateLiteral:
    case FunctionForm::TimestampLiteral:
    case FunctionForm::IntervalLiteral: return literal(e);
    case FunctionForm::Builtin: return builtin(e);
    case FunctionForm::External: return external(e);
  }
  return "NULL";
}

std::string Generator::aggregate(const BoundExpr& e) {
  if (!e.keep.empty() || !e.withinOrder.empty() || isStatisticName(e.text) || e.text == "MEDIAN") return statisticCall(e);
  if (e.star) return "count(*)";
  SqlValue a = value(*e.args[0]);
  std::string d = e.distinct ? "DISTINCT " : "";
  switch (e.form) {
    case FunctionForm::Count: return "count(" + d + a.sql + ")";
    case FunctionForm::MinMax:
      // numbers of exact forms compare as numbers
      if (!a.native) return (e.text == "MIN" ? "ORA_MIN(" : "ORA_MAX(") + d + a.sql + ")";
      return (e.text == "MIN" ? "min(" : "max(") + d + a.sql + ")";
    case FunctionForm::Sum: {
      const std::string fn = e.text == "SUM" ? "ORA_SUM(" : "ORA_AVG(";
      // SUM(x * y) multiplies inside the aggregate: one call a row, and no
      // product stored and read back
      const BoundExpr& x = *e.args[0];
      if (!e.distinct && x.kind == BoundKind::Arithmetic && x.arithmetic == Arithmetic::Multiply && x.args.size() == 2)
        return fn + toNumber(value(*x.args[0])) + ", " + toNumber(value(*x.args[1])) + ")";
      return fn + d + toNumber(a) + ")";
    }
    default: break;
  }
  return "ORA_" + e.text + "(" + d + toNumber(a) + ")";
}

std::string Generator::trim(const BoundExpr& e) {
  SqlValue s = value(*e.args[0]);
  std::string set = e.args.size() > 1 ? toText(value(*e.args[1])) : std::string("' '");
  // a literal set was checked when bound; any other is checked per row
  if (e.args.size() > 1 && e.args[1]->kind != BoundKind::String) set = "ORA_TRIM_CHAR(" + set + ")";
  std::string v = toText(s);
  if (e.text == "LEADING") return "LTRIM(" + v + ", " + set + ")";
  if (e.text == "TRAILING") return "RTRIM(" + v + ", " + set + ")";
  return "LTRIM(RTRIM(" + v + ", " + set + "), " + set + ")";
}

// ROUND and TRUNC of numbers and of dates.
std::string Generator::round(const BoundExpr& e) {
  SqlValue a = value(*e.args[0]);
  bool round = e.text == "ROUND";
  if (isDateLike(typeClass(*a.type))) {
    std::string s = (round ? "ROUND_DATE(" : "TRUNC_DATE(") + toDate(a);
    if (e.args.size() > 1) s += ", " + toText(value(*e.args[1]));
    return s + ")";
  }
  std::string s = (round ? "ROUND_NUM(" : "TRUNC_NUM(") + toNumber(a);
  if (e.args.size() > 1) s += ", " + toNumber(value(*e.args[1]));
  return s + ")";
}

std::string Generator::toChar(const BoundExpr& e) {
  SqlValue a = value(*e.args[0]);
  std::string fmt = e.args.size() > 1 ? ", " + toText(value(*e.args[1])) : std::string();
  switch (typeClass(*a.type)) {
    case TypeClass::Number: return "ORA_NUM_TO_CHAR(" + a.sql + fmt + ")";
    case TypeClass::Date: return "ORA_DATE_TO_CHAR(" + a.sql + fmt + ")";
    case TypeClass::Timestamp: return "ORA_TS_TO_CHAR(" + a.sql + fmt + ")";
    case TypeClass::Interval: return a.sql;
    case TypeClass::Text:
      if (!fmt.empty()) return "ORA_NUM_TO_CHAR(" + toNumber(a) + fmt + ")";
      return a.sql;
    default: return a.sql;
  }
}

// EXTRACT: the unit's characters of the date's text form.
std::string Generator::extract(const BoundExpr& e) {
  SqlValue d = value(*e.args[0]);
  if (typeClass(*d.type) == TypeClass::Interval)
    return "ORA_INTERVAL_EXTRACT(" + quoteLiteral(e.text) + ", " + d.sql + ")";
  std::string v = typeClass(*d.type) == TypeClass::Text ? toDate(d) : d.sql;
  const std::string& unit = e.text;
  // the storage form ends in +HH:MM; the minutes take the hours' sign
  // a zone given as an offset names no region
  if (unit == "TIMEZONE_REGION" || unit == "TIMEZONE_ABBR")
    return "CASE WHEN " + v + " IS NULL THEN NULL ELSE '" + (unit == "TIMEZONE_REGION" ? "UNKNOWN" : "UNK") + "' END";
  if (unit == "TIMEZONE_HOUR") return "CAST(substr(" + v + ", -6, 3) AS INTEGER)";
  if (unit == "TIMEZONE_MINUTE") return "CAST(substr(" + v + ", -6, 1) || substr(" + v + ", -2, 2) AS INTEGER)";
  if (unit == "SECOND" && typeClass(*d.type) == TypeClass::Timestamp) return "CAST(substr(" + v + ", 18, 9) AS REAL)";
  int pos = unit == "YEAR" ? 1 : unit == "MONTH" ? 6 : unit == "DAY" ? 9 : unit == "HOUR" ? 12 : unit == "MINUTE" ? 15 : 18;
  int len = unit == "YEAR" ? 4 : 2;
  return "CAST(substr(" + v + ", " + std::to_string(pos) + ", " + std::to_string(len) + ") AS INTEGER)";
}

// DATE '...', TIMESTAMP '...', INTERVAL '...'.
std::string Generator::literal(const BoundExpr& e) {
  if (e.form == FunctionForm::IntervalLiteral) return quoteLiteral(e.text);
  std::string d = e.text.size() == 10 ? e.text + " 00:00:00" : e.text;
  if (e.form == FunctionForm::DateLiteral) return "ORA_TO_DATE(" + quoteLiteral(d) + ", 'YYYY-MM-DD HH24:MI:SS')";
  return "ORA_TO_TIMESTAMP(" + quoteLiteral(d) + ", 'YYYY-MM-DD HH24:MI:SS.FF')";
}

// A builtin of the table: each argument converted to the class it expects;
// NVL and the like convert theirs to the first non-NULL one's.
std::string Generator::builtin(const BoundExpr& e) {
  const BuiltinFunction& f = *e.builtin;
  std::vector<SqlValue> a;
  for (const auto& x : e.args) a.push_back(value(*x));
  bool converts = f.result == ResultType::FirstNonNull || f.result == ResultType::FirstNonNullAfterFirst;
  size_t from = f.result == ResultType::FirstNonNullAfterFirst ? 1 : 0;
  bool haveFirst = false;
  for (size_t i = from; i < a.size(); ++i) haveFirst = haveFirst || !a[i].nullLiteral;
  std::string s = std::string(f.sqlite) + "(";
  for (size_t i = 0; i < a.size(); ++i) {
    ArgClass k = f.args.empty() ? ArgClass::Any : f.args[std::min(i, f.args.size() - 1)];
    std::string v;
    if (k == ArgClass::Text) v = toText(a[i]);
    else if (k == ArgClass::Number) v = toNumber(a[i]);
    else if (k == ArgClass::Date) v = typeClass(*a[i].type) == TypeClass::Text ? toDate(a[i]) : a[i].sql;
    else if (converts && haveFirst && i >= from) v = convertTo(a[i], typeClass(e.type), &e.type);
    else v = a[i].sql;
    s += (i ? ", " : "") + v;
  }
  // LPAD and RPAD give a VARCHAR2 of 4000 bytes in SQL, 32767 in PL/SQL
  const std::string name = f.name;
  if (name == "LPAD" || name == "RPAD") {
    const OraType t = e.args[0]->type.type;
    if (t != OraType::Clob && t != OraType::NClob)
      s += std::string(a.size() == 2 ? ", ' '" : "") + (plsqlValue_ ? ", 32767" : ", 4000");
  }
  return s + ")";
}

// A stored or package function: the SQLite function its binding names.
std::string Generator::external(const BoundExpr& e) {
  std::string s = e.external.sqliteName + "(";
  bool firstArg = true;
  for (const auto& l : e.external.leadingArgs) {
    s += (firstArg ? "" : ", ") + l;
    firstArg = false;
  }
  for (const auto& x : e.args) {
    s += (firstArg ? "" : ", ") + expr(*x);
    firstArg = false;
  }
  return s + ")";
}

}  // namespace tarvik::server::sql

// Values in SQL: literals, binds, columns and pseudo-columns, operators and
// conditions, with the conversions Oracle makes between text, numbers and
// dates (the SQL functions of values/ carry Oracle's semantics).

#include <atomic>
#include <optional>

#include "server/engine/sqlite_util.h"
#include "server/sql/binder.h"
#include "server/sql/generator.h"
#include "server/sql/quoted_number.h"
#include "server/values/failure.h"
#include "server/values/number_storage.h"

namespace tarvik::server::sql {

namespace {

TypeClass classOf(const SqlValue& v) { return typeClass(*v.type); }
bool isNumeric(const SqlValue& v) { return classOf(v) == TypeClass::Number; }
bool isText(const SqlValue& v) { return classOf(v) == TypeClass::Text; }

bool isNumberLiteralSuffix(char c) { return c == 'f' || c == 'F' || c == 'd' || c == 'D'; }

// Parts an ORA_CONCAT_NUM call can mark as numbers.
constexpr size_t kConcatMaskBits = 63;

}  // namespace

std::string numberLiteralSql(const std::string& text) {
  // a BINARY_FLOAT or BINARY_DOUBLE literal (1.5f, 2d) is a binary value anyway
  if (!text.empty() && isNumberLiteralSuffix(text.back())) return numberLiteral(text);
  auto n = values::parseNumber(text);
  return n ? values::numberSqlLiteral(*n) : numberLiteral(text);
}

bool nativeOrder(const ColumnDesc& t) {
  if (typeClass(t) != TypeClass::Number) return true;
  if (t.type == OraType::BinaryFloat || t.type == OraType::BinaryDouble) return true;
  return t.type == OraType::Number && t.precision > 0 &&
         (t.precision <= 15 || (t.hasScale && t.scale == 0 && t.precision <= 18));
}

namespace {

// Digits a number can have left and right of the point, when known.
struct DigitBound {
  int whole = 0;
  int scale = 0;
};

std::optional<DigitBound> digitBound(const BoundExpr& e) {
  const ColumnDesc& t = e.type;
  if (t.type == OraType::Number && t.precision > 0)
    return DigitBound{std::max(0, t.precision - t.scale), std::max(0, t.scale)};
  switch (e.kind) {
    case BoundKind::Number: {
      auto n = values::parseNumber(e.text);
      if (!n || !n->isSmall()) return std::nullopt;
      const int digits = n->significantDigits(), scale = n->scale();
      return DigitBound{std::max(0, digits - scale), std::max(0, scale)};
    }
    case BoundKind::Level:
    case BoundKind::Pseudo: return DigitBound{12, 0};
    case BoundKind::Negate: return digitBound(*e.args[0]);
    case BoundKind::Arithmetic: {
      // a chain's steps, left to right
      auto acc = digitBound(*e.args[0]);
      for (size_t k = 1; acc && k < e.args.size(); ++k) {
        const Arithmetic step = k - 1 < e.steps.size() ? e.steps[k - 1] : e.arithmetic;
        auto b = digitBound(*e.args[k]);
        if (!b || (step != Arithmetic::Add && step != Arithmetic::Subtract && step != Arithmetic::Multiply))
          return std::nullopt;
        if (step == Arithmetic::Multiply) acc = DigitBound{acc->whole + b->whole, acc->scale + b->scale};
        else acc = DigitBound{std::max(acc->whole, b->whole) + 1, std::max(acc->scale, b->scale)};
      }
      return acc;
    }
    default: return std::nullopt;
  }
}

}  // namespace

bool nativeOrder(const BoundExpr& e) {
  if (nativeOrder(e.type)) return true;
  if (e.kind == BoundKind::Arithmetic) {
    // a sum or product of short numbers stays within 15 digits
    auto d = digitBound(e);
    return d && d->whole + d->scale <= 15;
  }
  switch (e.kind) {
    case BoundKind::Number: {
      if (!e.text.empty() && isNumberLiteralSuffix(e.text.back())) return true;
      auto n = values::parseNumber(e.text);
      return n && values::storedForm(*n) != values::NumberForm::Blob;
    }
    case BoundKind::Level:
    case BoundKind::IsCycle: return true;
    case BoundKind::Pseudo: return e.pseudo == Pseudo::Rownum || e.pseudo == Pseudo::Uid;
    case BoundKind::Negate: return nativeOrder(*e.args[0]);
    case BoundKind::Function:
      return e.form == FunctionForm::Count || e.form == FunctionForm::Extract ||
             (e.form == FunctionForm::Analytic && (e.text == "ROW_NUMBER" || e.text == "RANK" ||
                                                   e.text == "DENSE_RANK" || e.text == "COUNT" || e.text == "NTILE"));
    default: return false;
  }
}

std::string toText(const SqlValue& v) {
  switch (classOf(v)) {
    case TypeClass::Number: return "ORA_NUM_TO_CHAR(" + v.sql + ")";
    case TypeClass::Date: return "ORA_DATE_TO_CHAR(" + v.sql + ")";
    case TypeClass::Timestamp: return "ORA_TS_TO_CHAR(" + v.sql + ")";
    case TypeClass::Binary: return "RAWTOHEX(" + v.sql + ")";
    default: return v.sql;
  }
}

std::optional<std::string> quotedNumberSql(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  const std::string trimmed(text.substr(first, text.find_last_not_of(' ') + 1 - first));
  if (!looksNumber(trimmed)) return std::nullopt;
  try {
    return numberLiteralSql(trimmed);
  } catch (const values::OraFailure&) {
    // the value functions' failure would leave the statement as no Oracle error
    throw OraError(1426, "numeric overflow");
  }
}

std::string toNumber(const SqlValue& v) {
  if (classOf(v) != TypeClass::Text && classOf(v) != TypeClass::Null) return v.sql;
  // a quoted number is written as the number
  if (v.sql.size() >= 2 && v.sql.front() == '\'' && v.sql.back() == '\'')
    if (auto n = quotedNumberSql(std::string_view(v.sql).substr(1, v.sql.size() - 2))) return *n;
  if (v.nullLiteral) return v.sql;
  return "ORA_TEXT_TO_NUM(" + v.sql + ")";
}

std::string toDate(const SqlValue& v) {
  if (classOf(v) == TypeClass::Text) return "ORA_TO_DATE(" + v.sql + ")";
  if (classOf(v) == TypeClass::Timestamp) return "substr(" + v.sql + ", 1, 19)";
  return v.sql;
}

// The binder checked that the conversion exists (Binder::checkConvertible).
std::string convertTo(const SqlValue& v, TypeClass target, const ColumnDesc* targetType) {
  TypeClass c = classOf(v);
  if (c == target || c == TypeClass::Null || v.nullLiteral) return v.sql;
  switch (target) {
    case TypeClass::Number: return c == TypeClass::Text ? toNumber(v) : v.sql;
    case TypeClass::Text: return toText(v);
    case TypeClass::Date:
      if (c == TypeClass::Text) return "ORA_TO_DATE(" + v.sql + ")";
      if (c == TypeClass::Timestamp) return "substr(" + v.sql + ", 1, 19)";
      return v.sql;
    case TypeClass::Timestamp: {
      bool tz = targetType && (targetType->type == OraType::TimestampTz || targetType->type == OraType::TimestampLtz);
      if (c == TypeClass::Text) return std::string(tz ? "ORA_TO_TIMESTAMP_TZ(" : "ORA_TO_TIMESTAMP(") + v.sql + ")";
      if (c == TypeClass::Date) return "(" + v.sql + " || '.000000'" + (tz ? " || ' +00:00'" : "") + ")";
      return v.sql;
    }
    case TypeClass::Binary: return c == TypeClass::Text ? "HEXTORAW(" + v.sql + ")" : v.sql;
    default: return v.sql;
  }
}

namespace {

// A number literal that rounding to `scale` leaves as it is: a row query
// need not round it at every row (its stored form reads back as itself). A
// shared row query puts other integers in an integer's place, which a scale
// of 0 or more leaves as they are too.
bool literalKeptAtScale(const SqlValue& v, int scale) {
  if (!v.numberLiteral || v.numberLiteral->empty() || isNumberLiteralSuffix(v.numberLiteral->back())) return false;
  const auto n = values::parseNumber(*v.numberLiteral);
  return n && values::keptAtPlaces(*n, scale);
}

// A value converted to class `tc`, brought to the column's precisions: a
// NUMBER rounded to its scale, an interval in its leading and fraction digits.
std::string fitted(const SqlValue& v, std::string s, TypeClass tc, const ColumnInfo& c) {
  if (tc == TypeClass::Interval && !v.nullLiteral)
    s = "ORA_INTERVAL_CAST(" + s + ", " + std::to_string(c.precision < 0 ? 2 : c.precision) + ", " +
        std::to_string(c.scale < 0 ? 6 : c.scale) + ")";
  if (tc == TypeClass::Number && c.scale != kNoScale && c.dataType == "NUMBER" && !literalKeptAtScale(v, c.scale))
    s = "ROUND_NUM(" + s + ", " + std::to_string(c.scale) + ")";
  return s;
}

}  // namespace

std::string assignValue(const SqlValue& v, const ColumnInfo& c) {
  ColumnDesc d = c.describe();
  TypeClass tc = typeClass(d);
  return fitted(v, convertTo(v, tc, &d), tc, c);
}

// NEXTVAL is taken per row by the engine's function; the statement's number
// tells one statement's rows from the next one's.
std::string Generator::sequenceValue(int64_t id, bool next) {
  static std::atomic<int64_t> statements{0};
  if (statement_ == 0) statement_ = ++statements;
  // CURRVAL in the same statement as NEXTVAL sees the row's new value
  if (next || nextUses_.count(id)) {
    int k = nextUses_[id]++;
    return "ORA_NEXTVAL(" + std::to_string(id) + ", " + std::to_string(statement_) + ", " + std::to_string(k) + ")";
  }
  return "ORA_CURRVAL(" + std::to_string(id) + ")";
}

SqlValue Generator::value(const BoundExpr& e) {
  if (e.kind == BoundKind::RowId) {
    std::string raw = rowidColumn(e);
    return {"ORA_ROWID(" + std::to_string(e.source->objectId) + ", " + raw + ")", &e.type, false, true, raw, true};
  }
  if (e.kind == BoundKind::Prior) {
    const BoundSource* saved = prior_;
    prior_ = walking_;
    SqlValue v = value(*e.args[0]);
    prior_ = saved;
    return v;
  }
  return {expr(e), &e.type, e.nullLiteral, false, {}, nativeOrder(e),
          e.kind == BoundKind::Number ? &e.text : nullptr};
}

// A column as its source names it; the prior row's inside PRIOR.
std::string Generator::column(const BoundExpr& e) {
  const BoundSource& s = *e.source;
  std::string alias = prior_ && prior_ == &s ? "hh" : s.sqlAlias;
  return sourceSql(s, alias + "." + quoteIdent(s.cols[e.column].sqlName));
}

std::string Generator::rowidColumn(const BoundExpr& e) {
  const BoundSource& s = *e.source;
  if (!(prior_ && prior_ == &s)) return sourceSql(s, s.rowidSql);
  return sourceSql(s, "hh" + s.rowidSql.substr(s.sqlAlias.size()));
}

namespace {

std::string pseudo(Pseudo p) {
  switch (p) {
    case Pseudo::Sysdate: return "SYSDATE()";
    case Pseudo::Systimestamp:
    case Pseudo::LocalTimestamp: return "SYSTIMESTAMP()";
    case Pseudo::User: return "ORA_USER()";
    case Pseudo::Uid: return "ORA_UID()";
    case Pseudo::Rownum: return "row_number() OVER ()";
    case Pseudo::TimeZone: return "'+00:00'";
  }
  return "NULL";
}

std::string negated(bool negate, const std::string& s) { return negate ? "(NOT " + s + ")" : s; }

// UPPER(s) of one text argument, whose text form is the call itself.
bool upperOfText(const BoundExpr& e) {
  return e.kind == BoundKind::Function && e.form == FunctionForm::Builtin && e.builtin &&
         std::string_view(e.builtin->sqlite) == "UPPER" && e.args.size() == 1 && typeClass(e.type) == TypeClass::Text;
}

}  // namespace

std::string Generator::node(const BoundExpr& e) {
  if (std::string sql; substituted(e, sql)) return sql;
  switch (e.kind) {
    case BoundKind::Null: return "NULL";
    case BoundKind::Number: return numberLiteralSql(e.text);
    case BoundKind::String: return quoteLiteral(e.text);
    case BoundKind::Bind: return bindSql(e.bindIndex);
    case BoundKind::Column: return column(e);
    case BoundKind::RowId:
    case BoundKind::Prior: return value(e).sql;
    case BoundKind::Pseudo: return pseudo(e.pseudo);
    case BoundKind::Sequence: return sequenceValue(e.sequenceId, e.nextValue);
    case BoundKind::Level: return e.source->levelSql;
    case BoundKind::IsCycle: return e.text == "CONNECT_BY_ISLEAF" ? e.source->isLeafSql : e.source->isCycleSql;
    case BoundKind::Path: return e.source->pathSql[e.column];
    case BoundKind::Not: return "(NOT " + expr(*e.args[0]) + ")";
    case BoundKind::Negate: return "ORA_NEG(" + toNumber(value(*e.args[0])) + ")";
    case BoundKind::Logical: {
      std::vector<std::string> parts;
      for (const auto& a : e.args) parts.push_back(expr(*a));
      return logical(parts, " " + e.text + " ");
    }
    case BoundKind::Compare: {
      SqlValue a = value(*e.args[0]);
      return compare(e.text, a, value(*e.args[1]));
    }
    case BoundKind::Concat: return concatenation(e);
    case BoundKind::Arithmetic: return arithmetic(e);
    case BoundKind::IsNull: return "(" + expr(*e.args[0]) + (e.negated ? " IS NOT NULL)" : " IS NULL)");
    case BoundKind::Between: return between(e);
    case BoundKind::InList: return inList(e);
    case BoundKind::InSelect: return inSelect(e);
    case BoundKind::Like: return like(e);
    case BoundKind::Exists:
      return std::string(e.negated ? "(NOT EXISTS (" : "(EXISTS (") + select(*e.select).sql + "))";
    case BoundKind::Subquery: return subquery(*e.select);
    case BoundKind::Case: return caseExpr(e);
    case BoundKind::Decode: return decode(e);
    case BoundKind::Cast: return cast(e);
    case BoundKind::Quantified: return quantified(e);
    case BoundKind::List: {
      std::string s;
      for (size_t i = 0; i < e.args.size(); ++i) s += (i ? ", " : "") + expr(*e.args[i]);
      return "(" + s + ")";
    }
    case BoundKind::Function: return function(e);
    case BoundKind::GroupingKey: return groupingKey(e);
    case BoundKind::Grouping: return grouping(e);
  }
  return "NULL";
}

// Numbers of more than 15 digits are BLOBs, which || would read as RAW:
// the call is told which parts are numbers (a mask before them), or past
// its bits each such part is made text first.
std::string Generator::concatenation(const BoundExpr& e) {
  std::vector<std::string> parts;
  std::vector<SqlValue> numbers;
  uint64_t mask = 0;
  bool lob = false;
  for (const auto& a : e.args) {
    SqlValue v = value(*a);
    if (isNumeric(v) && !v.native) {
      if (parts.size() < kConcatMaskBits) mask |= uint64_t{1} << parts.size();
      parts.push_back(v.sql);
      numbers.push_back(std::move(v));
    } else {
      parts.push_back(isDateLike(classOf(v)) ? toText(v) : v.sql);
      numbers.emplace_back();
    }
    const OraType t = a->type.type;
    lob = lob || t == OraType::Clob || t == OraType::NClob || t == OraType::Long;
  }
  const std::string fn = lob ? "ORA_CONCAT_LOB" : plsqlValue_ ? "ORA_CONCAT_PLSQL" : "ORA_CONCAT";
  if (mask && !lob && parts.size() <= kConcatMaskBits) {
    std::string c = fn + "_NUM(" + std::to_string(mask);
    for (const std::string& p : parts) c += ", " + p;
    return c + ")";
  }
  for (size_t k = 0; k < parts.size(); ++k)
    if (numbers[k].type) parts[k] = toText(numbers[k]);
  return concat(parts, fn);
}

std::string Generator::between(const BoundExpr& e) {
  SqlValue a = value(*e.args[0]);
  SqlValue lo = value(*e.args[1]);
  SqlValue hi = value(*e.args[2]);
  std::string c1 = compare(">=", a, lo);
  return negated(e.negated, "(" + c1 + " AND " + compare("<=", a, hi) + ")");
}

// LIKE over UPPER(s) folds each row's text in one call: a search of every
// line makes no result of UPPER for each.
std::string Generator::like(const BoundExpr& e) {
  const BoundExpr& text = *e.args[0];
  std::string s = upperOfText(text) ? "ORA_LIKE_UPPER(" + toText(value(*text.args[0]))
                                    : "ORA_LIKE(" + toText(value(text));
  s += ", " + toText(value(*e.args[1]));
  if (e.args.size() > 2) s += ", " + toText(value(*e.args[2]));
  return negated(e.negated, s + ")");
}

std::string Generator::compare(const std::string& op, const SqlValue& x, const SqlValue& y) {
  const SqlValue* a = &x;
  const SqlValue* b = &y;
  if (classOf(x) == TypeClass::Interval && classOf(y) == TypeClass::Interval)
    return "(ORA_INTERVAL_KEY(" + x.sql + ") " + op + " ORA_INTERVAL_KEY(" + y.sql + "))";
  if (b->rowid && !a->rowid) std::swap(a, b);
  if (a->rowid && !b->rowid) {
    // by the SQLite rowid, so a lookup by ROWID is a key access
    if (op == "=") return "(" + a->rawRowid + " = ORA_ROWID_ROW(" + toText(*b) + "))";
    return "(" + a->sql + " " + op + " " + toText(*b) + ")";
  }
  std::string as = a->sql, bs = b->sql;
  TypeClass ca = classOf(*a), cb = classOf(*b);
  bool native = a->native && b->native;
  if (ca == TypeClass::Number && cb == TypeClass::Text) {
    bs = toNumber(*b);
    native = false;
  } else if (cb == TypeClass::Number && ca == TypeClass::Text) {
    as = toNumber(*a);
    native = false;
  }
  // equal numbers have one stored form; their order needs the exact value
  if (!native && op != "=" && op != "<>" && (ca == TypeClass::Number || cb == TypeClass::Number))
    return "(ORA_CMP(" + as + ", " + bs + ") " + op + " 0)";
  else if (ca == TypeClass::Date && cb == TypeClass::Text) bs = "ORA_TO_DATE(" + b->sql + ")";
  else if (cb == TypeClass::Date && ca == TypeClass::Text) as = "ORA_TO_DATE(" + a->sql + ")";
  else if (ca == TypeClass::Timestamp && cb == TypeClass::Text) bs = convertTo(*b, TypeClass::Timestamp, a->type);
  else if (cb == TypeClass::Timestamp && ca == TypeClass::Text) as = convertTo(*a, TypeClass::Timestamp, b->type);
  else if (ca == TypeClass::Date && cb == TypeClass::Timestamp) bs = "substr(" + b->sql + ", 1, 19)";
  else if (cb == TypeClass::Date && ca == TypeClass::Timestamp) as = "substr(" + a->sql + ", 1, 19)";
  // blank-padded comparison when both sides are CHAR (columns and literals)
  bool charA = a->type->type == OraType::Char || a->type->type == OraType::NChar;
  bool charB = b->type->type == OraType::Char || b->type->type == OraType::NChar;
  if (charA && charB) {
    as = "rtrim(" + as + ", ' ')";
    bs = "rtrim(" + bs + ", ' ')";
  }
  return "(" + as + " " + op + " " + bs + ")";
}

namespace {

// SQLite takes at most 127 arguments in a call.
constexpr size_t kCallArgs = 120;

}  // namespace

// AND/OR over many parts: groups of a few, grouped again, so the SQL nests
// as the logarithm of the count (AND and OR are associative, in three-valued
// logic as well).
std::string Generator::logical(std::vector<std::string> parts, const std::string& op) {
  constexpr size_t kGroup = 8;
  while (parts.size() > 1) {
    std::vector<std::string> groups;
    for (size_t i = 0; i < parts.size(); i += kGroup) {
      std::string g;
      for (size_t k = i; k < std::min(parts.size(), i + kGroup); ++k) g += (k > i ? op : "") + parts[k];
      groups.push_back("(" + g + ")");
    }
    parts = std::move(groups);
  }
  return parts.empty() ? "NULL" : parts[0];
}

// a || b || ...: ORA_CONCAT of up to kCallArgs parts, of such calls beyond.
std::string Generator::concat(std::vector<std::string> parts, const std::string& fn) {
  do {
    std::vector<std::string> calls;
    for (size_t i = 0; i < parts.size(); i += kCallArgs) {
      std::string c;
      for (size_t k = i; k < std::min(parts.size(), i + kCallArgs); ++k) c += (k > i ? ", " : "") + parts[k];
      calls.push_back(fn + "(" + c + ")");
    }
    parts = std::move(calls);
  } while (parts.size() > 1);
  return parts[0];
}

// Steps on numbers: ORA_ARITH folds them left to right. A chain longer than
// one call takes is cut into runs that start from 0 (+ -) or 1 (* /), and
// the runs' results are folded the same way, so the SQL nests as the
// logarithm of the length (SQLite's parser stack is shallow).
std::string Generator::arithmeticRun(const BoundExpr& e) {
  const bool additive = e.steps[0] == Arithmetic::Add || e.steps[0] == Arithmetic::Subtract;
  std::vector<std::string> parts;
  size_t k = 1;
  while (k < e.args.size()) {
    std::string ops, args;
    for (; k < e.args.size() && ops.size() < kCallArgs; ++k) {
      Arithmetic s = e.steps[k - 1];
      ops += s == Arithmetic::Add ? '+' : s == Arithmetic::Subtract ? '-' : s == Arithmetic::Multiply ? '*' : '/';
      args += ", " + toNumber(value(*e.args[k]));
    }
    std::string start = parts.empty() ? toNumber(value(*e.args[0])) : additive ? "0" : "1";
    parts.push_back("ORA_ARITH('" + ops + "', " + start + args + ")");
  }
  while (parts.size() > 1) {
    std::vector<std::string> calls;
    for (size_t i = 0; i < parts.size(); i += kCallArgs + 1) {
      size_t n = std::min(parts.size() - i, kCallArgs + 1);
      if (n == 1) {
        calls.push_back(parts[i]);
        continue;
      }
      std::string c = "ORA_ARITH('" + std::string(n - 1, additive ? '+' : '*') + "'";
      for (size_t j = i; j < i + n; ++j) c += ", " + parts[j];
      calls.push_back(c + ")");
    }
    parts = std::move(calls);
  }
  return parts[0];
}

std::string Generator::arithmetic(const BoundExpr& e) {
  if (e.args.size() > 2) return arithmeticRun(e);
  SqlValue a = value(*e.args[0]);
  SqlValue b = value(*e.args[1]);
  switch (e.arithmetic) {
    case Arithmetic::Add: return "ORA_ADD(" + toNumber(a) + ", " + toNumber(b) + ")";
    case Arithmetic::DateAdd: return "ORA_DATE_ADD(" + a.sql + ", " + toNumber(b) + ")";
    case Arithmetic::Subtract: return "ORA_SUB(" + toNumber(a) + ", " + toNumber(b) + ")";
    case Arithmetic::DateDiff: {
      // with a TIMESTAMP the fractions of a second count
      if (typeClass(e.type) == TypeClass::Interval)
        return "ORA_NUMTODSINTERVAL(ORA_DATE_DIFF(" + a.sql + ", " + b.sql + "), 'DAY')";
      return "ORA_DATE_DIFF(" + toDate(a) + ", " + toDate(b) + ")";
    }
    case Arithmetic::DateSubtract: return "ORA_DATE_ADD(" + a.sql + ", ORA_NEG(" + toNumber(b) + "))";
    case Arithmetic::Multiply: return "ORA_MUL(" + toNumber(a) + ", " + toNumber(b) + ")";
    case Arithmetic::Divide: return "ORA_DIV(" + toNumber(a) + ", " + toNumber(b) + ")";
    case Arithmetic::DateIntervalAdd:
    case Arithmetic::DateIntervalSubtract:
      return "ORA_DT_INTERVAL(" + a.sql + ", " + b.sql + ", " + (e.arithmetic == Arithmetic::DateIntervalAdd ? "1" : "-1") +
             ")";
    case Arithmetic::IntervalAdd:
    case Arithmetic::IntervalSubtract:
    case Arithmetic::IntervalMultiply:
    case Arithmetic::IntervalDivide: {
      const char* op = e.arithmetic == Arithmetic::IntervalAdd        ? "'+'"
                       : e.arithmetic == Arithmetic::IntervalSubtract ? "'-'"
                       : e.arithmetic == Arithmetic::IntervalMultiply ? "'*'"
                                                                      : "'/'";
      bool numeric = e.arithmetic == Arithmetic::IntervalMultiply || e.arithmetic == Arithmetic::IntervalDivide;
      return std::string("ORA_INTERVAL_ARITH(") + op + ", " + a.sql + ", " + (numeric ? toNumber(b) : b.sql) + ", " +
             std::to_string(e.type.precision) + ", " + std::to_string(e.type.scale) + ")";
    }
  }
  return "NULL";
}

// x IN (a, b, ...): each item converted to x's class; text x compared as a
// number when a number literal is in the list.
std::string Generator::inList(const BoundExpr& e) {
  SqlValue a = value(*e.args[0]);
  std::string list;
  bool anyNumber = false;
  for (size_t i = 1; i < e.args.size(); ++i) {
    SqlValue b = value(*e.args[i]);
    std::string bs = b.sql;
    if (isNumeric(a) && !isNumeric(b)) bs = toNumber(b);
    else if (isText(a) && isNumeric(b)) bs = b.sql;
    else if (isDateLike(classOf(a)) && isText(b)) bs = toDate(b);
    list += (i > 1 ? ", " : "") + bs;
    anyNumber = anyNumber || e.args[i]->kind == BoundKind::Number;
  }
  std::string lhs = isText(a) && anyNumber ? toNumber(a) : a.sql;
  return "(" + lhs + (e.negated ? " NOT IN (" : " IN (") + list + "))";
}

std::string Generator::inSelect(const BoundExpr& e) {
  std::vector<SqlValue> left;
  for (const auto& a : e.args) left.push_back(value(*a));
  std::string sub = select(*e.select).sql;
  std::string lhs;
  for (size_t i = 0; i < left.size(); ++i) {
    bool number = typeClass(e.select->columns[i]) == TypeClass::Number;
    lhs += (i ? ", " : "") + (number && !isNumeric(left[i]) ? toNumber(left[i]) : left[i].sql);
  }
  if (left.size() > 1) lhs = "(" + lhs + ")";
  return "(" + lhs + (e.negated ? " NOT IN (" : " IN (") + sub + "))";
}

// A scalar subquery yields one row, NULL for none, ORA-01427 for more.
std::string Generator::subquery(BoundSelect& s) {
  ++nest_;
  std::string sql = select(s).sql;
  --nest_;
  return "(SELECT ORA_SINGLE_ROW(q$." + quoteIdent(s.sqlNames[0]) + ") FROM (" + sql + ") AS q$)";
}

std::string Generator::caseExpr(const BoundExpr& e) {
  TypeClass tc = typeClass(e.type);
  size_t i = 0;
  SqlValue operand;
  if (e.hasOperand) operand = value(*e.args[i++]);
  size_t end = e.args.size() - (e.hasElse ? 1 : 0);
  std::string s = "(CASE";
  for (; i < end; i += 2) {
    std::string when = e.hasOperand ? compare("=", operand, value(*e.args[i])) : expr(*e.args[i]);
    s += " WHEN " + when + " THEN " + convertTo(value(*e.args[i + 1]), tc, &e.type);
  }
  if (e.hasElse) s += " ELSE " + convertTo(value(*e.args.back()), tc, &e.type);
  return s + " END)";
}

// DECODE(x, search, result, ...): NULL matches NULL.
std::string Generator::decode(const BoundExpr& e) {
  std::vector<SqlValue> v;
  for (const auto& a : e.args) v.push_back(value(*a));
  TypeClass tc = typeClass(e.type), sc = decodeClass(*e.args[1]);
  // dates compare in the first search's own class (DATE or TIMESTAMP)
  const ColumnDesc* st = &e.args[1]->type;
  TypeClass to = sc == TypeClass::Date ? typeClass(*st) : sc;
  std::string xv = convertTo(v[0], to, st);
  std::string s = "(CASE";
  for (size_t i = 1; i + 1 < v.size(); i += 2) {
    std::string sv = convertTo(v[i], to, st);
    s += " WHEN " + xv + " IS " + sv + " THEN " + convertTo(v[i + 1], tc, &e.type);
  }
  if (e.hasElse) s += " ELSE " + convertTo(v.back(), tc, &e.type);
  return s + " END)";
}

std::string Generator::cast(const BoundExpr& e) {
  if (e.castToUserType) return "ORA_UDT_CAST(" + expr(*e.args[0]) + ", " + quoteLiteral(e.type.typeName) + ")";
  const ColumnInfo& ci = e.castType;
  TypeClass tc = typeClass(e.type);
  SqlValue v = value(*e.args[0]);
  std::string s = fitted(v, convertTo(v, tc, &e.type), tc, ci);
  // a NUMBER(p, s) holds p - s digits before the point; text is cut to
  // its length, CHAR also padded to it
  if (tc == TypeClass::Number && ci.dataType == "NUMBER" && ci.precision > 0)
    return "ORA_CAST_PRECISION(" + s + ", " + std::to_string(ci.precision) + ", " +
           std::to_string(ci.scale == kNoScale ? 0 : ci.scale) + ")";
  if (tc == TypeClass::Text && e.type.size > 0 && !v.nullLiteral) {
    const std::string n = std::to_string(e.type.size);
    s = "SUBSTR(" + s + ", 1, " + n + ")";
    if (e.type.type == OraType::Char || e.type.type == OraType::NChar) s = "RPAD(" + s + ", " + n + ")";
  }
  return s;
}

// x op ANY|ALL (subquery) as EXISTS over the subquery's rows; over a list,
// the comparisons joined by OR (ANY) or AND (ALL).
std::string Generator::quantified(const BoundExpr& e) {
  SqlValue a = value(*e.args[0]);
  if (e.select) {
    std::string sub = select(*e.select).sql;
    SqlValue col{"q$." + quoteIdent(e.select->sqlNames[0]), &e.select->columns[0]};
    std::string c = compare(e.text, a, col);
    if (e.all) return "(NOT EXISTS (SELECT 1 FROM (" + sub + ") AS q$ WHERE NOT coalesce(" + c + ", 0)))";
    return "(EXISTS (SELECT 1 FROM (" + sub + ") AS q$ WHERE " + c + "))";
  }
  std::string s;
  for (size_t i = 1; i < e.args.size(); ++i)
    s += (i > 1 ? (e.all ? " AND " : " OR ") : "") + compare(e.text, a, value(*e.args[i]));
  return "(" + s + ")";
}

}  // namespace tarvik::server::sql

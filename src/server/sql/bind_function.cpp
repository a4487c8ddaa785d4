// Function calls bound and typed: one binder per special form (analytic
// functions, aggregates, DECODE, TRIM, ROUND/TRUNC, TO_CHAR, EXTRACT,
// SYS_CONNECT_BY_PATH, typed literals), the table of plain builtins, and
// stored or package functions through the engine's function resolver.

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "server/engine/hooks.h"
#include "server/sql/binder.h"
#include "server/values/failure.h"
#include "server/values/interval.h"
#include "server/values/number.h"
#include "server/values/utf8.h"

namespace tarvik::server::sql {

namespace {

using A = ArgClass;
using R = ResultType;

// Each row holds the SQL name, a second name, the least and greatest argument count (-1 for no
// upper limit), the class of each argument and the rule that builtinType turns into a result type.
// Rows such as SUBSTRC and SUBSTR4 differ from SUBSTR only in the first name. A class list shorter
// than the call repeats its last entry, which is how COALESCE gets by with one. The table is built
// once and must stay unchanged afterwards, because bound calls keep pointers to its rows.
const std::vector<BuiltinFunction>& builtins() {
  static const std::vector<BuiltinFunction> table = {
      {"SUBSTR", "SUBSTR", 2, 3, {A::Text, A::Number, A::Number}, R::ArgText},
      {"SUBSTRB", "SUBSTRB", 2, 3, {A::Text, A::Number, A::Number}, R::ArgText},
      {"INSTR", "INSTR", 2, 4, {A::Text, A::Text, A::Number, A::Number}, R::Number},
      {"INSTRB", "INSTRB", 2, 4, {A::Text, A::Text, A::Number, A::Number}, R::Number},
      {"LENGTH", "LENGTH", 1, 1, {A::Text}, R::Number},
      {"LENGTHB", "LENGTHB", 1, 1, {A::Text}, R::Number},
      {"LOWER", "LOWER", 1, 1, {A::Text}, R::ArgText},
      {"UPPER", "UPPER", 1, 1, {A::Text}, R::ArgText},
      {"INITCAP", "INITCAP", 1, 1, {A::Text}, R::ArgText},
      {"LTRIM", "LTRIM", 1, 2, {A::Text, A::Text}, R::ArgText},
      {"RTRIM", "RTRIM", 1, 2, {A::Text, A::Text}, R::ArgText},
      {"LPAD", "LPAD", 2, 3, {A::Text, A::Number, A::Text}, R::PadLength},
      {"RPAD", "RPAD", 2, 3, {A::Text, A::Number, A::Text}, R::PadLength},
      {"REPLACE", "REPLACE", 2, 3, {A::Text, A::Text, A::Text}, R::Text4000},
      {"TRANSLATE", "TRANSLATE", 3, 3, {A::Text, A::Text, A::Text}, R::ArgText},
      {"CHR", "CHR", 1, 1, {A::Number}, R::Char1},
      {"ASCII", "ASCII", 1, 1, {A::Text}, R::Number},
      {"RAWTOHEX", "RAWTOHEX", 1, 1, {A::Any}, R::HexOfArg},
      {"HEXTORAW", "HEXTORAW", 1, 1, {A::Text}, R::Raw},
      {"ABS", "ABS", 1, 1, {A::Number}, R::Number},
      {"CEIL", "CEIL", 1, 1, {A::Number}, R::Number},
      {"FLOOR", "FLOOR", 1, 1, {A::Number}, R::Number},
      {"MOD", "MOD", 2, 2, {A::Number, A::Number}, R::Number},
      {"REMAINDER", "REMAINDER", 2, 2, {A::Number, A::Number}, R::Number},
      {"POWER", "POWER", 2, 2, {A::Number, A::Number}, R::Number},
      {"SQRT", "SQRT", 1, 1, {A::Number}, R::Number},
      {"SIGN", "SIGN", 1, 1, {A::Number}, R::Number},
      {"EXP", "EXP", 1, 1, {A::Number}, R::Number},
      {"LN", "LN", 1, 1, {A::Number}, R::Number},
      {"LOG", "LOG", 2, 2, {A::Number, A::Number}, R::Number},
      {"TO_NUMBER", "TO_NUMBER", 1, 3, {A::Text, A::Text, A::Text}, R::Number},
      {"ADD_MONTHS", "ADD_MONTHS", 2, 2, {A::Date, A::Number}, R::Date},
      {"MONTHS_BETWEEN", "MONTHS_BETWEEN", 2, 2, {A::Date, A::Date}, R::Number},
      {"LAST_DAY", "LAST_DAY", 1, 1, {A::Date}, R::Date},
      {"NEXT_DAY", "NEXT_DAY", 2, 2, {A::Date, A::Text}, R::Date},
      {"TO_DATE", "ORA_TO_DATE", 1, 3, {A::Text, A::Text, A::Text}, R::Date},
      {"TO_TIMESTAMP", "ORA_TO_TIMESTAMP", 1, 3, {A::Text, A::Text, A::Text}, R::Timestamp9},
      {"TO_TIMESTAMP_TZ", "ORA_TO_TIMESTAMP_TZ", 1, 3, {A::Text, A::Text, A::Text}, R::TimestampTz9},
      {"SYS_CONTEXT", "ORA_SYS_CONTEXT", 2, 3, {A::Text, A::Text, A::Number}, R::Context},
      {"USERENV", "ORA_USERENV", 1, 1, {A::Text}, R::Context},
      {"NVL2", "NVL2", 3, 3, {A::Any, A::Any, A::Any}, R::FirstNonNullAfterFirst},
      {"NULLIF", "nullif", 2, 2, {A::Any, A::Any}, R::FirstArg},
      {"COALESCE", "coalesce", 1, -1, {A::Any}, R::FirstNonNull},
      {"GREATEST", "GREATEST", 1, -1, {A::Any}, R::FirstNonNull},
      {"LEAST", "LEAST", 1, -1, {A::Any}, R::FirstNonNull},
      {"NVL", "NVL", 2, 2, {A::Any, A::Any}, R::FirstNonNull},
      {"SOUNDEX", "SOUNDEX", 1, 1, {A::Text}, R::ArgText},
      {"TO_CLOB", "ORA_IDENT", 1, 1, {A::Text}, R::Text4000},
      {"EMPTY_CLOB", "ORA_EMPTY_LOB", 0, 0, {}, R::Text4000},
      {"EMPTY_BLOB", "ORA_EMPTY_LOB", 0, 0, {}, R::Raw},
      {"SYS_GUID", "ORA_SYS_GUID", 0, 0, {}, R::Raw},
      {"NUMTODSINTERVAL", "ORA_NUMTODSINTERVAL", 2, 2, {A::Number, A::Text}, R::IntervalDS9},
      {"NUMTOYMINTERVAL", "ORA_NUMTOYMINTERVAL", 2, 2, {A::Number, A::Text}, R::IntervalYM9},
      {"TO_DSINTERVAL", "ORA_TO_DSINTERVAL", 1, 1, {A::Text}, R::IntervalDS9},
      {"TO_YMINTERVAL", "ORA_TO_YMINTERVAL", 1, 1, {A::Text}, R::IntervalYM9},
      {"NLS_UPPER", "NLS_UPPER", 1, 2, {A::Text, A::Text}, R::ArgText},
      {"NLS_LOWER", "NLS_LOWER", 1, 2, {A::Text, A::Text}, R::ArgText},
      {"NLS_INITCAP", "NLS_INITCAP", 1, 2, {A::Text, A::Text}, R::ArgText},
      {"LENGTHC", "LENGTH", 1, 1, {A::Text}, R::Number},
      {"LENGTH2", "LENGTH", 1, 1, {A::Text}, R::Number},
      {"LENGTH4", "LENGTH", 1, 1, {A::Text}, R::Number},
      {"SUBSTRC", "SUBSTR", 2, 3, {A::Text, A::Number, A::Number}, R::ArgText},
      {"SUBSTR2", "SUBSTR", 2, 3, {A::Text, A::Number, A::Number}, R::ArgText},
      {"SUBSTR4", "SUBSTR", 2, 3, {A::Text, A::Number, A::Number}, R::ArgText},
      {"INSTRC", "INSTR", 2, 4, {A::Text, A::Text, A::Number, A::Number}, R::Number},
      {"INSTR2", "INSTR", 2, 4, {A::Text, A::Text, A::Number, A::Number}, R::Number},
      {"INSTR4", "INSTR", 2, 4, {A::Text, A::Text, A::Number, A::Number}, R::Number},
      {"NCHR", "CHR", 1, 1, {A::Number}, R::Char1},
      {"ASCIISTR", "ASCIISTR", 1, 1, {A::Text}, R::Text4000},
      {"ROWIDTOCHAR", "ORA_IDENT", 1, 1, {A::Text}, R::Text4000},
      {"SIN", "SIN", 1, 1, {A::Number}, R::Number},
      {"COS", "COS", 1, 1, {A::Number}, R::Number},
      {"TAN", "TAN", 1, 1, {A::Number}, R::Number},
      {"ASIN", "ASIN", 1, 1, {A::Number}, R::Number},
      {"ACOS", "ACOS", 1, 1, {A::Number}, R::Number},
      {"ATAN", "ATAN", 1, 1, {A::Number}, R::Number},
      {"SINH", "SINH", 1, 1, {A::Number}, R::Number},
      {"COSH", "COSH", 1, 1, {A::Number}, R::Number},
      {"TANH", "TANH", 1, 1, {A::Number}, R::Number},
      {"ATAN2", "ATAN2", 2, 2, {A::Number, A::Number}, R::Number},
      {"BITAND", "BITAND", 2, 2, {A::Number, A::Number}, R::Number},
      {"WIDTH_BUCKET", "WIDTH_BUCKET", 4, 4, {A::Number, A::Number, A::Number, A::Number}, R::Number},
      {"NANVL", "NANVL", 2, 2, {A::Number, A::Number}, R::Number},
      {"BIN_TO_NUM", "BIN_TO_NUM", 1, -1, {A::Number}, R::Number},
      {"NEW_TIME", "NEW_TIME", 3, 3, {A::Date, A::Text, A::Text}, R::Date},
      {"REGEXP_LIKE", "REGEXP_LIKE", 2, 3, {A::Text, A::Text, A::Text}, R::Number},
      {"REGEXP_INSTR", "REGEXP_INSTR", 2, 6, {A::Text, A::Text, A::Number, A::Number, A::Number, A::Text}, R::Number},
      {"REGEXP_SUBSTR", "REGEXP_SUBSTR", 2, 5, {A::Text, A::Text, A::Number, A::Number, A::Text}, R::ArgText},
      {"ORA_HASH", "ORA_HASH", 1, 3, {A::Any, A::Number, A::Number}, R::Number},
      {"SCN_TO_TIMESTAMP", "ORA_SCN_TO_TIMESTAMP", 1, 1, {A::Number}, R::Timestamp9},
      {"TIMESTAMP_TO_SCN", "ORA_TIMESTAMP_TO_SCN", 1, 1, {A::Any}, R::Number},
      {"UNISTR", "UNISTR", 1, 1, {A::Text}, R::Text4000},
      {"TO_MULTI_BYTE", "TO_MULTI_BYTE", 1, 1, {A::Text}, R::Text4000},
      {"TO_SINGLE_BYTE", "TO_SINGLE_BYTE", 1, 1, {A::Text}, R::ArgText},
      {"NLS_CHARSET_ID", "NLS_CHARSET_ID", 1, 1, {A::Text}, R::Number},
      {"NLS_CHARSET_NAME", "NLS_CHARSET_NAME", 1, 1, {A::Number}, R::Context},
      {"NLS_CHARSET_DECL_LEN", "NLS_CHARSET_DECL_LEN", 2, 2, {A::Number, A::Number}, R::Number},
      {"TO_BINARY_DOUBLE", "TO_BINARY_DOUBLE", 1, 3, {A::Any, A::Text, A::Text}, R::BinaryDouble},
      {"TO_BINARY_FLOAT", "TO_BINARY_FLOAT", 1, 3, {A::Any, A::Text, A::Text}, R::BinaryFloat},
      {"RAWTONHEX", "RAWTOHEX", 1, 1, {A::Any}, R::HexOfArg},
      {"ROWIDTONCHAR", "ORA_IDENT", 1, 1, {A::Text}, R::Text4000},
      {"CHARTOROWID", "ORA_IDENT", 1, 1, {A::Text}, R::Text4000},
      {"TO_NCLOB", "ORA_IDENT", 1, 1, {A::Text}, R::Text4000},
      {"FROM_TZ", "FROM_TZ", 2, 2, {A::Any, A::Text}, R::TimestampTz9},
      {"SYS_EXTRACT_UTC", "SYS_EXTRACT_UTC", 1, 1, {A::Any}, R::Timestamp9},
      {"TZ_OFFSET", "TZ_OFFSET", 1, 1, {A::Text}, R::Context},
      {"NLSSORT", "NLSSORT", 1, 2, {A::Text, A::Text}, R::Raw},
      {"CARDINALITY", "ORA_CARDINALITY", 1, 1, {A::Any}, R::Number},
      {"COMPOSE", "COMPOSE", 1, 1, {A::Text}, R::Text4000},
      {"DECOMPOSE", "DECOMPOSE", 1, 2, {A::Text, A::Text}, R::Text4000},
      {"REGEXP_REPLACE", "REGEXP_REPLACE", 2, 6, {A::Text, A::Text, A::Text, A::Number, A::Number, A::Text}, R::Text4000},
  };
  return table;
}

// The frame with its interval offsets (?0, ?1 ...) as numbers of days, or
// of months for YEAR TO MONTH; `unit` receives DAY or MONTH.
std::string windowFrame(const WindowSpec& w, std::string& unit) {
  // Works on a copy of the frame text and swaps each marker for a plain number, so later checks
  // and readers see one frame syntax whether the offset was written as a number or as an interval.
  std::string frame = w.frame;
  for (size_t i = 0; i < w.frameIntervals.size(); ++i) {
    const Expr& literal = *w.frameIntervals[i];
    int lead = 2, frac = 6;
    values::Interval v;
    try {
      // An interval literal is itself a call node: args[0] carries the quoted value and args[1]
      // the unit text. The lead and frac precisions are not used further here, since only the
      // amount matters.
      v = values::intervalLiteral(literal.args[0]->text, literal.args[1]->text, lead, frac);
    } catch (const values::OraFailure& f) {
      // The values layer throws its own failure type; it is turned into an OraError so that
      // callers of the binder meet a single kind of error.
      throw values::asOraError(f);
    }
    const std::string u = v.yearMonth ? "MONTH" : "DAY";
    // One frame has one unit, so a lower bound in days with an upper bound in months is refused.
    // The unit stays empty when the frame has no interval offsets, which bindAnalytic later reads
    // as a purely numeric frame.
    if (!unit.empty() && unit != u) throw OraError(30081, "invalid data type for datetime/interval arithmetic");
    unit = u;
    std::string offset = std::to_string(v.months);
    if (!v.yearMonth) {
      // Days are a fraction of the total seconds: 12 hours is 43200 seconds, divided by 86400
      // gives half a day. The product is taken in 128 bits because a long interval counted in
      // nanoseconds passes the 64-bit range after roughly 292 years.
      const auto nanos = values::Number::ofScaled(static_cast<__int128>(v.seconds) * 1000000000 + v.nanos, 9);
      offset = values::toTm9(values::div(nanos, values::Number::ofInt(86400)));
    }
    // Interval number i must appear in the text as ?i. If the marker were absent, find would
    // return npos and replace would throw std::out_of_range, so the list and the text have to be
    // kept in step.
    const std::string marker = "?" + std::to_string(i);
    frame.replace(frame.find(marker), marker.size(), offset);
  }
  return frame;
}

// Only kind, form and type are set here. Text, arguments and the aggregate flag are left to the
// caller, and a binder that forgets the flag leaves the node at its default.
BoundExprPtr call(FunctionForm form, ColumnDesc type) {
  auto b = std::make_unique<BoundExpr>();
  b->kind = BoundKind::Function;
  b->form = form;
  b->type = std::move(type);
  return b;
}

// Looking at the direct arguments is enough, because each child was bound first and already
// carries the flag for what lies below it.
bool anyAggregate(const std::vector<BoundExprPtr>& args, size_t from = 0) {
  for (size_t i = from; i < args.size(); ++i)
    if (args[i]->aggregate) return true;
  return false;
}

bool isNumeric(const BoundExpr& b) { return typeClass(b.type) == TypeClass::Number; }

// The first argument (from `from` on) that is not NULL decides the type of
// NVL, COALESCE, GREATEST and LEAST; text is as long as the longest.
ColumnDesc firstNonNullType(const std::vector<BoundExprPtr>& a, size_t from, bool* found) {
  // The type comes from one argument but the text size from all of them: COALESCE over
  // VARCHAR2(10) and VARCHAR2(25) is a VARCHAR2(25), whichever of the two comes first.
  ColumnDesc first = nullType();
  *found = false;
  int64_t maxSize = 0;
  for (size_t i = from; i < a.size(); ++i) {
    if (!*found && !a[i]->nullLiteral) {
      first = a[i]->type;
      *found = true;
    }
    // A number counts as 40 characters, the same width the other binders in this file give a
    // number that becomes text. NULL arguments take part too, with whatever size their type has.
    maxSize = std::max(maxSize, isNumeric(*a[i]) ? int64_t(40) : a[i]->type.size);
  }
  if (typeClass(first) == TypeClass::Text) first = varcharType(maxSize);
  // When every argument is NULL the result is text of length 0, and found stays false so that
  // bindBuiltin skips the conversion checks that would need a deciding class.
  if (!*found) first = varcharType(0);
  return first;
}

// COALESCE and NULLIF convert nothing: numbers, text and dates do not mix
// (NULL and binds go with any).
void checkSameClass(const std::vector<BoundExprPtr>& a) {
  // Only numbers, text and date-like values are compared; other classes are left alone here. The
  // date-like types count as one family, so a DATE next to a TIMESTAMP passes.
  auto plain = [](TypeClass c) { return c == TypeClass::Number || c == TypeClass::Text || isDateLike(c); };
  auto name = [](TypeClass c, const ColumnDesc& d) {
    return c == TypeClass::Number ? std::string("NUMBER") : c == TypeClass::Text ? std::string("CHAR") : d.typeName;
  };
  const BoundExpr* first = nullptr;
  for (const auto& x : a) {
    const TypeClass c = typeClass(x->type);
    if (x->nullLiteral || x->kind == BoundKind::Bind || !plain(c)) continue;
    // The first argument that takes part becomes the reference for the rest, and the message names
    // it as the expected type: COALESCE(1, 'a') reports expected NUMBER got CHAR.
    if (!first) {
      first = x.get();
      continue;
    }
    const TypeClass f = typeClass(first->type);
    if (f != c && !(isDateLike(f) && isDateLike(c)))
      throw OraError(932, "inconsistent datatypes: expected " + name(f, first->type) + " got " + name(c, x->type));
  }
}

// Needs the arguments already bound, since several rules read a[0]. Those that index it without a
// check (HexOfArg, FirstArg) belong to rows with at least one required argument, so a new row
// using them must keep that minimum.
ColumnDesc builtinType(const BuiltinFunction& f, const Expr& e, const std::vector<BoundExprPtr>& a) {
  switch (f.result) {
    case R::Number: return numberType();
    case R::ArgText:
      // The result is taken to be as long as the argument: UPPER of a VARCHAR2(20) stays at 20. A
      // number counts as 40, and an argument of size 0 falls back to 4000.
      return varcharType(a.empty() ? 4000 : (isNumeric(*a[0]) ? 40 : (a[0]->type.size ? a[0]->type.size : 4000)));
    case R::Text4000: return varcharType(4000);
    case R::PadLength: {
      int64_t len = 4000;
      // The length is read from the syntax tree, so it is known only for a number literal: LPAD(x,
      // 10) is a VARCHAR2(10), while LPAD(x, n) keeps the 4000 default.
      if (e.args.size() > 1 && e.args[1]->kind == ExprKind::Number) len = std::atoll(e.args[1]->text.c_str());
      return varcharType(len);
    }
    case R::Char1: return varcharType(1);
    // Each byte becomes two hex digits, so a 16-byte value gives 32 characters.
    case R::HexOfArg: return varcharType(a[0]->type.size * 2);
    case R::Raw: return rawType(2000);
    case R::Date: return dateType();
    case R::Timestamp9: {
      // The ordinary timestamp type is taken and raised to nine fractional digits. The name and
      // the scale both state the precision, so they have to change together.
      ColumnDesc t = timestampType(false);
      t.typeName = "TIMESTAMP(9)";
      t.scale = 9;
      return t;
    }
    case R::TimestampTz9: {
      ColumnDesc t = timestampType(true);
      t.typeName = "TIMESTAMP(9) WITH TIME ZONE";
      t.scale = 9;
      return t;
    }
    case R::IntervalDS9: return intervalType(false, 9, 9);
    case R::IntervalYM9: return intervalType(true, 9, 0);
    case R::Context: return varcharType(256);
    case R::BinaryDouble:
    case R::BinaryFloat: {
      ColumnDesc t = numberType();
      // Starts from NUMBER and overwrites the type code, name and size, with 4 bytes for the
      // single and 8 for the double precision form.
      const bool single = f.result == R::BinaryFloat;
      t.type = single ? OraType::BinaryFloat : OraType::BinaryDouble;
      t.typeName = single ? "BINARY_FLOAT" : "BINARY_DOUBLE";
      t.size = single ? 4 : 8;
      return t;
    }
    case R::FirstArg: return a[0]->type;
    case R::FirstNonNull:
    case R::FirstNonNullAfterFirst: {
      // The flag is required by the helper but not needed here, because an all-NULL call already
      // comes back as text of length 0. NVL2 starts at index 1, as its first argument is only
      // tested and never returned.
      bool found = false;
      return firstNonNullType(a, f.result == R::FirstNonNullAfterFirst ? 1 : 0, &found);
    }
  }
  return varcharType(4000);
}


// bindAnalytic consults this list only for names that are not ordered aggregates; a name outside
// it is reported as an invalid identifier when used with OVER.
bool isAnalyticName(const std::string& n) {
  return n == "ROW_NUMBER" || n == "RANK" || n == "DENSE_RANK" || n == "COUNT" || n == "SUM" || n == "AVG" ||
         n == "MIN" || n == "MAX" || n == "LAG" || n == "LEAD" || n == "FIRST_VALUE" || n == "LAST_VALUE" ||
         n == "NTILE" || n == "CUME_DIST" || n == "PERCENT_RANK" || n == "RATIO_TO_REPORT" || n == "STDDEV" ||
         n == "VARIANCE" || n == "VAR_POP" || n == "VAR_SAMP" || n == "STDDEV_POP" || n == "STDDEV_SAMP" ||
         n == "MEDIAN";
}

}  // namespace

// The comparison is exact, so the name must arrive in upper case as the table has it. The returned
// pointer stays valid for the life of the program, since the table is static; nullptr means the
// name is no plain builtin.
const BuiltinFunction* findBuiltin(const std::string& name) {
  for (const auto& f : builtins())
    if (name == f.name) return &f;
  return nullptr;
}

// Binds up to count arguments starting at index from, in written order, and stops early when the
// call has fewer. Comparing i - from with count, rather than i with from + count, cannot overflow
// when count is the largest size_t.
std::vector<BoundExprPtr> Binder::bindArgs(const Expr& e, Scope& scope, size_t from, size_t count) {
  std::vector<BoundExprPtr> out;
  for (size_t i = from; i < e.args.size() && i - from < count; ++i) out.push_back(bindExpr(*e.args[i], scope));
  return out;
}

// The order of the tests decides the meaning of a call. A name with several parts leaves name
// empty, so PKG.ROUND matches none of the single-name tests and reaches bindMember or
// bindExternal.
BoundExprPtr Binder::bindFunction(const Expr& e, Scope& scope) {
  std::string name = e.names.size() == 1 ? e.names[0] : std::string();
  // OVER is tested first because names such as SUM and RANK are valid both with and without a
  // window, and only the clause tells which binder applies.
  if (e.over) return bindAnalytic(e, name, scope);
  if (name == "ROW_NUMBER" || name == "NTILE" || name == "LAG" || name == "LEAD" || name == "FIRST_VALUE" ||
      name == "LAST_VALUE" || name == "RATIO_TO_REPORT")
    throw OraError(30484, "missing window specification for this function");
  // Without OVER these four names are valid only in their WITHIN GROUP form, which goes on to the
  // ordered aggregate binder below.
  if (e.withinGroup.empty() && (name == "RANK" || name == "DENSE_RANK" || name == "CUME_DIST" || name == "PERCENT_RANK"))
    throw OraError(2000, "missing WITHIN keyword");
  // Has to come before the plain aggregate test, otherwise a name valid in both forms would lose
  // its ordering clause.
  if (isOrderedAggregate(e, name)) return bindOrderedAggregate(e, name, scope);
  if (isAggregateName(name)) return bindAggregate(e, name, scope);
  if (name == "DECODE") return bindDecode(e, scope);
  if (name == "TRIM") return bindTrim(e, scope);
  if (name == "DUMP" || name == "VSIZE") return bindDump(e, name, scope);
  // The table lists this argument as Any, so bindBuiltin lets a scalar through. The collection
  // type is therefore checked here, after binding, and a NULL literal is accepted.
  if (name == "CARDINALITY") {
    BoundExprPtr b = bindBuiltin(e, *findBuiltin(name), scope);
    const BoundExpr& a = *b->args[0];
    if (!a.nullLiteral && a.type.type != OraType::Collection)
      throw OraError(932, "inconsistent datatypes: expected UDT got " + a.type.typeName);
    return b;
  }
  if (name == "ROUND" || name == "TRUNC") return bindRound(e, name, scope);
  if (name == "TO_CHAR" || name == "TO_NCHAR") return bindToChar(e, scope);
  if (name == "EXTRACT") return bindExtract(e, scope);
  if (name == "SYS_CONNECT_BY_PATH") return bindConnectByPath(e, scope);
  if (name == "GROUPING" || name == "GROUPING_ID" || name == "GROUP_ID") return bindGroupingFunction(e, name, scope);
  if (name == "CONCAT" || name == "LNNVL") return bindConcatOrLnnvl(e, name, scope);
  if (name == "ORA$DEFAULT") throw OraError(936, "missing expression");
  // For ORA$MEMBER the object expression travels as args[0], so the method's own arguments begin
  // at index 1.
  if (e.names.size() == 2 && e.names[0] == "ORA$MEMBER") return bindMember(e, bindExpr(*e.args[0], scope), 1, scope);
  if (name == "ORA$DATE_LITERAL" || name == "ORA$TIMESTAMP_LITERAL" || name == "ORA$INTERVAL_LITERAL")
    return bindLiteralFunction(e, name);
  // Plain builtins are looked up before stored functions, so an unqualified name found in the
  // table never reaches the resolver.
  if (const BuiltinFunction* f = name.empty() ? nullptr : findBuiltin(name)) return bindBuiltin(e, *f, scope);
  return bindExternal(e, scope);
}

// f(...) OVER (...): the analytic functions SQLite's window functions run.
BoundExprPtr Binder::bindAnalytic(const Expr& e, const std::string& name, Scope& scope) {
  // NUMBER is the starting type, replaced below by the first argument's type for functions that
  // hand back one of their input values, such as LAG or MAX.
  auto b = call(FunctionForm::Analytic, numberType());
  // Ordered aggregates fill the node through their own helper and skip the name list; the
  // partition, order and frame handling after this branch is shared by both.
  if (isOrderedAggregate(e, name)) {
    bindAggregateParts(e, name, scope, *b);
  } else {
    b->args = bindArgs(e, scope);
    if (!b->args.empty() && (name == "MIN" || name == "MAX" || name == "LAG" || name == "LEAD" ||
                             name == "FIRST_VALUE" || name == "LAST_VALUE" ||
                             (name == "MEDIAN" && isDateLike(typeClass(b->args[0]->type)))))
      b->type = b->args[0]->type;
    // Tested after the arguments are bound, so an error inside an argument is reported ahead of an
    // unknown function name.
    if (!isAnalyticName(name)) throw OraError(904, invalidIdentifier(e.names));
    // LAG and LEAD's default takes the value's type
    if ((name == "LAG" || name == "LEAD") && b->args.size() == 3)
      checkConvertible(*b->args[2], typeClass(b->args[0]->type));
  }
  b->text = name;
  b->distinct = e.distinct;
  b->star = e.star;
  // windowFrame also fills frameUnit, which the RANGE check at the end relies on, so this must run
  // before it.
  b->frame = windowFrame(*e.over, b->frameUnit);
  b->ignoreNulls = e.ignoreNulls;
  if (e.ignoreNulls && name != "FIRST_VALUE" && name != "LAST_VALUE") throw OraError(907, "missing right parenthesis");
  // these take the whole partition: no ORDER BY
  const bool partitionOnly = name == "RATIO_TO_REPORT" || name == "MEDIAN" || name == "PERCENTILE_CONT" ||
                             name == "PERCENTILE_DISC" || !e.keep.empty() || e.distinct;
  // DISTINCT and KEEP fall under the same rule: SUM(DISTINCT x) OVER (ORDER BY y) is refused,
  // while PARTITION BY alone is accepted.
  if (partitionOnly && !e.over->orderBy.empty()) throw OraError(30487, "ORDER BY not allowed here");
  if (name == "RATIO_TO_REPORT" && b->args.size() != 1) throw OraError(909, "invalid number of arguments");
  for (const auto& p : e.over->partitionBy) b->partitionBy.push_back(bindExpr(*p, scope));
  for (const auto& o : e.over->orderBy) {
    BoundOrder bo;
    bo.expr = bindExpr(*o.expr, scope);
    bo.desc = o.desc;
    bo.nulls = o.nulls;
    b->orderBy.push_back(std::move(bo));
  }
  // RANGE with an offset: one key, a number, or a date for interval offsets
  if (b->frame.rfind("RANGE", 0) == 0 && b->frame.find_first_of("0123456789.") != std::string::npos) {
    // The test sees an offset as any digit or point in the frame text, which works because
    // interval markers were already replaced by numbers. A frame made only of UNBOUNDED and
    // CURRENT ROW has neither and may use any number of keys.
    if (b->orderBy.size() != 1)
      throw OraError(30486, "invalid window aggregation group in the window specification");
    const TypeClass k = typeClass(b->orderBy[0].expr->type);
    if (k != TypeClass::Number && !isDateLike(k)) throw OraError(902, "invalid datatype");
    // A numeric key cannot be shifted by an interval. The reverse is allowed: a date key with a
    // plain number passes this check.
    if (k == TypeClass::Number && !b->frameUnit.empty())
      throw OraError(30081, "invalid data type for datetime/interval arithmetic");
  }
  return b;
}

BoundExprPtr Binder::bindAggregate(const Expr& e, const std::string& name, Scope& scope) {
  // COUNT(*) has nothing to bind, so it returns early with star set and with no arguments or text.
  // Every other aggregate refuses the star.
  if (e.star) {
    if (name != "COUNT") throw OraError(936, "missing expression");
    auto b = call(FunctionForm::Count, numberType());
    b->star = true;
    b->aggregate = true;
    return b;
  }
  if (e.args.size() != 1) throw OraError(909, "invalid number of arguments");
  // MAX(SUM(x)) takes a GROUP BY; no deeper nesting exists
  if (aggregateDepth_ >= 2) throw OraError(935, "group function is nested too deeply");
  // The depth counts the aggregates whose argument is being bound right now. In MAX(SUM(x)), MAX
  // is met at depth 0 and SUM at depth 1, which needs a grouped scope; a third level would meet
  // depth 2 and fail above.
  if (aggregateDepth_ == 1 && !scope.grouped) throw OraError(978, "nested group function without GROUP BY");
  ++aggregateDepth_;
  BoundExprPtr a;
  // The depth must drop on the error path as well. Otherwise a binder used again after a caught
  // error would still count an aggregate that is no longer open, and refuse valid calls.
  try {
    a = bindExpr(*e.args[0], scope);
  } catch (...) {
    --aggregateDepth_;
    throw;
  }
  --aggregateDepth_;
  // The form groups functions that are bound alike, while text keeps the exact name. Whatever is
  // not COUNT, MIN, MAX, SUM or AVG ends up as Variance, MEDIAN included.
  FunctionForm form = name == "COUNT" ? FunctionForm::Count
                      : name == "MIN" || name == "MAX" ? FunctionForm::MinMax
                      : name == "SUM" || name == "AVG" ? FunctionForm::Sum
                      : FunctionForm::Variance;
  // MEDIAN also of dates
  const bool medianOfDates = name == "MEDIAN" && isDateLike(typeClass(a->type));
  if ((form == FunctionForm::Sum || form == FunctionForm::Variance) && !medianOfDates)
    checkConvertible(*a, TypeClass::Number);
  auto b = call(form, numberType());
  // MIN, MAX and a MEDIAN of dates return a value of the argument's type, so they keep it; the
  // others stay NUMBER.
  if (form == FunctionForm::MinMax || medianOfDates) b->type = a->nullLiteral ? nullType() : a->type;
  b->text = name;
  b->distinct = e.distinct;
  b->aggregate = true;
  b->args.push_back(std::move(a));
  return b;
}

// The class DECODE compares in: the first search value's.
TypeClass decodeClass(const BoundExpr& firstSearch) {
  // A NULL search value gives no class of its own and compares as text. Date-like types are folded
  // into Date, so a TIMESTAMP search and a DATE search lead to the same comparison.
  TypeClass c = typeClass(firstSearch.type);
  if (firstSearch.nullLiteral || c == TypeClass::Null) return TypeClass::Text;
  return isDateLike(c) ? TypeClass::Date : c;
}

// DECODE(x, search, result, ..., [default]): NULL matches NULL. The first
// result decides the type, text as long as the longest.
BoundExprPtr Binder::bindDecode(const Expr& e, Scope& scope) {
  size_t n = e.args.size();
  if (n < 3) throw OraError(938, "not enough arguments for function");
  auto b = std::make_unique<BoundExpr>();
  b->kind = BoundKind::Decode;
  b->args = bindArgs(e, scope);
  // With pairs after x, an even count means one argument is left over as the default: DECODE(x, 1,
  // 'a') has three and no default, DECODE(x, 1, 'a', 'b') has four and one.
  b->hasElse = n % 2 == 0;
  std::vector<const BoundExpr*> results;
  // Results sit at even indexes from 2 on. With six arguments the loop takes 2 and 4, and the
  // default at index 5 is added separately. The pointers refer to nodes owned by b->args.
  for (size_t i = 2; i < n; i += 2) results.push_back(b->args[i].get());
  if (b->hasElse) results.push_back(b->args.back().get());
  ColumnDesc type = results[0]->nullLiteral ? varcharType(0) : results[0]->type;
  int64_t size = 0;
  for (const BoundExpr* r : results) size = std::max(size, isNumeric(*r) ? int64_t(40) : r->type.size);
  // A NULL first result makes the whole DECODE text, even when later results are numbers, which
  // then count as 40 characters.
  if (typeClass(type) == TypeClass::Text || results[0]->nullLiteral) type = varcharType(size);
  // x and each search convert to the first search's class (NULL: text),
  // each result to the type's
  TypeClass tc = typeClass(type), sc = decodeClass(*b->args[1]);
  checkConvertible(*b->args[0], sc);
  // Walks the search and result pairs. The bound i + 1 < n keeps the default out: with six
  // arguments i takes 1 and 3, and index 5 is checked after the loop.
  for (size_t i = 1; i + 1 < n; i += 2) {
    checkConvertible(*b->args[i], sc);
    checkConvertible(*b->args[i + 1], tc);
  }
  if (b->hasElse) checkConvertible(*b->args.back(), tc);
  b->type = type;
  b->aggregate = b->args[0]->aggregate;
  for (const BoundExpr* r : results) b->aggregate = b->aggregate || r->aggregate;
  return b;
}

BoundExprPtr Binder::bindTrim(const Expr& e, Scope& scope) {
  auto b = call(FunctionForm::Trim, varcharType(0));
  // The value comes first and the optional trim character second. That character can be checked
  // now only if it is a string literal; it is counted in UTF-8 characters, so a single accented
  // letter of two bytes passes.
  b->args = bindArgs(e, scope, 0, 2);
  b->text = e.op;
  // TRIM takes one character to trim (LTRIM and RTRIM take a set)
  if (b->args.size() > 1 && b->args[1]->kind == BoundKind::String && values::utf8Chars(b->args[1]->text).size() != 1)
    throw OraError(30001, "trim set should have only one character");
  // Trimming never lengthens a value, so the argument's own size is enough for the result.
  b->type = varcharType(isNumeric(*b->args[0]) ? 40 : b->args[0]->type.size);
  b->aggregate = b->args[0]->aggregate;
  return b;
}

BoundExprPtr Binder::bindRound(const Expr& e, const std::string& name, Scope& scope) {
  size_t n = e.args.size();
  if (n < 1 || n > 2) throw OraError(909, "invalid number of arguments");
  auto b = call(FunctionForm::Round, numberType());
  b->text = name;
  b->args = bindArgs(e, scope, 0, 1);
  // A date-like argument gives a DATE even when it is a TIMESTAMP; anything else keeps the NUMBER
  // set above.
  if (isDateLike(typeClass(b->args[0]->type))) b->type = dateType();
  if (n > 1) b->args.push_back(bindExpr(*e.args[1], scope));
  b->aggregate = b->args[0]->aggregate;
  return b;
}

// TO_CHAR(x [, format [, nls]]): by the class of x; the NLS parameters
// are not read.
BoundExprPtr Binder::bindToChar(const Expr& e, Scope& scope) {
  size_t n = e.args.size();
  if (n < 1 || n > 3) throw OraError(909, "invalid number of arguments");
  auto b = call(FunctionForm::ToChar, varcharType(40));
  // A third argument is allowed by the count but never bound, so an unknown column in it raises no
  // error.
  b->args = bindArgs(e, scope, 0, 2);
  const BoundExpr& a = *b->args[0];
  b->aggregate = a.aggregate;
  TypeClass c = typeClass(a.type);
  // Text with a format stays at the 40 characters set above, like a number. Text without one
  // passes through at its own size: TO_CHAR of a VARCHAR2(20) is a VARCHAR2(20).
  bool format = n > 1;
  if (c == TypeClass::Date || c == TypeClass::Timestamp || c == TypeClass::Interval) b->type = varcharType(75);
  else if (c != TypeClass::Number && !(format && c == TypeClass::Text)) {
    b->type = a.nullLiteral ? varcharType(0) : varcharType(a.type.size);
    // Passing the flag on lets an enclosing NVL or DECODE treat TO_CHAR(NULL) as a NULL literal
    // when it picks its type.
    b->nullLiteral = a.nullLiteral;
  }
  return b;
}

// EXTRACT(unit FROM d): YEAR .. SECOND (ORA-00907 for others).
BoundExprPtr Binder::bindExtract(const Expr& e, Scope& scope) {
  auto b = call(FunctionForm::Extract, numberType());
  // The first argument is the unit keyword and is read as text, never bound as an expression; only
  // the source value in args[1] is bound.
  b->text = e.args[0]->text;
  if (b->text == "TIMEZONE_REGION" || b->text == "TIMEZONE_ABBR") b->type = varcharType(64);
  b->args.push_back(bindExpr(*e.args[1], scope));
  static const char* const kUnits[] = {"YEAR",          "MONTH",           "DAY",          "HOUR",
                                       "MINUTE",        "SECOND",          "TIMEZONE_HOUR", "TIMEZONE_MINUTE",
                                       "TIMEZONE_REGION", "TIMEZONE_ABBR"};
  if (std::find(std::begin(kUnits), std::end(kUnits), b->text) == std::end(kUnits))
    throw OraError(907, "missing right parenthesis");
  const bool ymField = b->text == "YEAR" || b->text == "MONTH";
  // The prefix covers all four time zone units, which only a timestamp with time zone can supply.
  if (b->text.rfind("TIMEZONE", 0) == 0 && b->args[0]->type.type != OraType::TimestampTz)
    throw OraError(30076, "invalid extract field for extract source");
  // A year to month interval gives only YEAR and MONTH, a day to second interval everything but
  // those, and a DATE only YEAR, MONTH and DAY, so EXTRACT(HOUR FROM SYSDATE) is refused. Other
  // source types pass this test.
  if (b->args[0]->type.type == OraType::IntervalYM ? !ymField
      : b->args[0]->type.type == OraType::IntervalDS ? ymField
      : b->args[0]->type.type == OraType::Date && !ymField && b->text != "DAY")
    throw OraError(30076, "invalid extract field for extract source");
  return b;
}

// SYS_CONNECT_BY_PATH(value, separator): the path rides along the walk in
// a column of its own (bind_connect_by.cpp).
BoundExprPtr Binder::bindConnectByPath(const Expr& e, Scope& scope) {
  if (e.args.size() != 2) throw OraError(909, "invalid number of arguments");
  // The key is the call's position in the statement, for example 15:48, so two calls with the same
  // wording keep separate columns. Code that fills the paths map has to build the key in the same
  // form.
  std::string k = std::to_string(e.begin) + ":" + std::to_string(e.end);
  // Searches from the innermost scope outwards, so a call inside a subquery can find a path
  // registered by an enclosing query. The call's arguments are not bound here; the node just
  // points at the source and its column.
  for (Scope* sc = &scope; sc; sc = sc->parent)
    for (BoundSource* s : sc->sources) {
      auto it = s->paths.find(k);
      if (it == s->paths.end()) continue;
      auto b = std::make_unique<BoundExpr>();
      b->kind = BoundKind::Path;
      b->type = varcharType(4000);
      b->source = s;
      b->column = it->second;
      return b;
    }
  throw OraError(30002, "SYS_CONNECT_BY_PATH function is not allowed here");
}

// DATE '...', TIMESTAMP '...', INTERVAL '...' unit.
BoundExprPtr Binder::bindLiteralFunction(const Expr& e, const std::string& name) {
  if (name == "ORA$DATE_LITERAL") {
    auto b = call(FunctionForm::DateLiteral, dateType());
    // The quoted text is stored as written and is not parsed at this point, unlike the interval
    // literal below.
    b->text = e.args[0]->text;
    return b;
  }
  if (name == "ORA$TIMESTAMP_LITERAL") {
    auto b = call(FunctionForm::TimestampLiteral, timestampType(false));
    b->text = e.args[0]->text;
    return b;
  }
  int lead = 2, frac = 6;
  values::Interval v;
  try {
    v = values::intervalLiteral(e.args[0]->text, e.args[1]->text, lead, frac);
  } catch (const values::OraFailure& f) {
    throw values::asOraError(f);
  }
  // The type and the formatted text use the same lead and frac, so the declared precision and the
  // digits in the text agree.
  auto b = call(FunctionForm::IntervalLiteral, intervalType(v.yearMonth, lead, frac));
  b->text = values::formatInterval(v, lead, frac);
  return b;
}

BoundExprPtr Binder::bindBuiltin(const Expr& e, const BuiltinFunction& f, Scope& scope) {
  int n = static_cast<int>(e.args.size());
  if (n < f.minArgs || (f.maxArgs >= 0 && n > f.maxArgs)) throw OraError(909, "invalid number of arguments");
  auto b = call(FunctionForm::Builtin, varcharType(4000));
  // Keeps the address of the table row, so f has to be an entry of the static table and not a
  // local copy.
  b->builtin = &f;
  b->args = bindArgs(e, scope);
  b->aggregate = anyAggregate(b->args);
  const std::string fname = f.name;
  // NULLIF returns the type of its first argument, and a NULL literal has none to offer.
  if (fname == "NULLIF" && b->args[0]->nullLiteral) throw OraError(932, "inconsistent datatypes: expected - got CHAR");
  if (fname == "COALESCE" || fname == "NULLIF") checkSameClass(b->args);
  // NVL and the like convert their arguments to the first non-NULL one's class
  bool converts = f.result == R::FirstNonNull || f.result == R::FirstNonNullAfterFirst;
  // For NVL2 both the deciding type and the conversion checks begin at the second argument, since
  // the first is only tested for NULL.
  size_t from = f.result == R::FirstNonNullAfterFirst ? 1 : 0;
  bool haveFirst = false;
  ColumnDesc first = firstNonNullType(b->args, from, &haveFirst);
  for (size_t i = from; converts && haveFirst && i < b->args.size(); ++i) {
    // The index is capped at the last listed class: for GREATEST with three arguments, i = 2
    // becomes min(2, 0) = 0, the single Any entry. Arguments listed with a fixed class are left
    // out of this conversion.
    ArgClass k = f.args.empty() ? A::Any : f.args[std::min(i, f.args.size() - 1)];
    if (k == A::Any) checkConvertible(*b->args[i], typeClass(first));
  }
  // COALESCE and NULLIF convert nothing: their arguments are of one class
  if (std::string_view(f.name) == "COALESCE" || std::string_view(f.name) == "NULLIF") {
    // Each later argument is compared with the first one that is not a NULL literal, not with its
    // neighbour.
    const BoundExpr* lead = nullptr;
    for (const auto& a : b->args) {
      if (a->nullLiteral) continue;
      if (lead) checkCaseComparable(*lead, *a);
      else lead = a.get();
    }
  }
  // a date where a number is expected: ORA-00932
  for (size_t i = 0; i < b->args.size() && !f.args.empty(); ++i)
    if (f.args[std::min(i, f.args.size() - 1)] == A::Number) checkConvertible(*b->args[i], TypeClass::Number);
  // Set last, because the result rules read the types of the bound arguments.
  b->type = builtinType(f, e, b->args);
  return b;
}

// Stored functions and package functions: the resolver decides.
BoundExprPtr Binder::bindExternal(const Expr& e, Scope& scope) {
  {
    std::vector<std::string> argNames;
    // A named argument carries its name in op after an arrow, so =>P_ID yields P_ID. A positional
    // argument yields an empty string, which keeps the list the same length as the call.
    for (const auto& a : e.args) argNames.push_back(a->op.rfind("=>", 0) == 0 ? a->op.substr(2) : std::string());
    // The resolver chooses by name and argument names alone, before any argument is bound, so an
    // unknown function is not hidden behind errors in its arguments.
    if (auto binding = catalog_.resolveFunction(e.names, argNames)) {
      std::vector<BoundExprPtr> args = bindArgs(e, scope);
      // a function whose reading or result follows its arguments' types
      if (binding->refine) {
        // Refining may rewrite the binding, including its result type, so it has to happen before
        // the node below is built from it.
        std::vector<ColumnDesc> types;
        for (const auto& a : args) types.push_back(a->type);
        binding->refine(types, *binding);
      }
      auto b = call(FunctionForm::External, binding->result);
      b->external = *binding;
      b->args = std::move(args);
      return b;
    }
  }
  if (e.names.size() >= 2) {
    // t.col.METHOD(...): the names before the method may be an object column
    Expr object;
    // For T.COL.METHOD(...) the column tried is T.COL, everything but the last name.
    object.kind = ExprKind::Column;
    object.names.assign(e.names.begin(), e.names.end() - 1);
    BoundExprPtr self;
    try {
      self = bindExpr(object, scope);
    } catch (const OraError&) {
      // not a column: the name is unknown as a whole
    }
    // A name that did not bind, or that bound to something other than an object, falls through to
    // the error for the full name. The object is not among e.args here, so the method's arguments
    // start at 0.
    if (self && self->type.type == OraType::Object) return bindMember(e, std::move(self), 0, scope);
  }
  throw OraError(904, invalidIdentifier(e.names));
}

BoundExprPtr Binder::bindMember(const Expr& e, BoundExprPtr self, size_t from, Scope& scope) {
  const std::string& method = e.names.back();
  // Built up front for both failure cases. The internal ORA$MEMBER marker is left out of the
  // message, which then shows just the method name.
  const std::string unknown = invalidIdentifier(e.names[0] == "ORA$MEMBER" ? std::vector<std::string>{method} : e.names);
  if (self->type.type != OraType::Object) throw OraError(904, unknown);
  std::vector<std::string> argNames;
  for (size_t i = from; i < e.args.size(); ++i)
    argNames.push_back(e.args[i]->op.rfind("=>", 0) == 0 ? e.args[i]->op.substr(2) : std::string());
  // Methods share the resolver with ordinary functions, under a three-part name of marker, object
  // type and method. The argument names cover only what was written in the parentheses, not the
  // object itself.
  auto binding = catalog_.resolveFunction({"ORA$METHOD", self->type.typeName, method}, argNames);
  if (!binding) throw OraError(904, unknown);
  auto b = call(FunctionForm::External, binding->result);
  b->external = *binding;
  b->args = bindArgs(e, scope, from);
  // The object goes in front, so args[0] is the instance and the written arguments follow. This
  // comes last because self is empty once moved.
  b->args.insert(b->args.begin(), std::move(self));
  return b;
}

}  // namespace tarvik::server::sql

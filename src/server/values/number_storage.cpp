#include "server/values/number_storage.h"

#include "server/values/args.h"
#include "server/values/failure.h"

namespace tarvik::server::values {
namespace {

constexpr unsigned char kNegative = 1, kZero = 2, kPositive = 3, kNegativeEnd = 0xFF;

using Form = NumberForm;

std::string hexOf(const std::string& bytes) {
  return toHex(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
}

// ORA_NUM(x): x in its stored form.
void oraNum(Args& a) {
  a.requireCount(1, 1);
  a.result(a.number(0));
}

// ORA_NUM_KEY(x): the sort key of a number (the BLOB encoding).
void oraNumKey(Args& a) {
  a.requireCount(1, 1);
  if (a.isNull(0)) return a.resultNull();
  if (a.type(0) == SQLITE_BLOB) return a.resultValue(0);
  a.resultBlob(encodeNumber(*a.number(0)));
}

}  // namespace

NumberForm storedForm(const Number& n) {
  if (n.isInt()) return Form::Integer;
  return n.significantDigits() <= 15 ? Form::Real : Form::Blob;
}

Number readNumber(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      return Number::ofInt(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
      return Number::ofDouble(sqlite3_value_double(v));
    case SQLITE_BLOB: {
      const auto* p = static_cast<const unsigned char*>(sqlite3_value_blob(v));
      if (auto n = decodeNumber(p, sqlite3_value_bytes(v))) return *n;
      fail(kInvalidNumber);
    }
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
      if (auto n = parseNumber(std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(v))))) return *n;
      fail(kInvalidNumber);
    }
    default:
      fail(kInvalidNumber);
  }
}

std::optional<Number> columnNumber(sqlite3_stmt* st, int column) {
  if (sqlite3_column_type(st, column) == SQLITE_NULL) return std::nullopt;
  return readNumber(sqlite3_column_value(st, column));
}

void resultNumber(sqlite3_context* ctx, const Number& n) {
  switch (storedForm(n)) {
    case Form::Integer: return sqlite3_result_int64(ctx, n.intValue());
    case Form::Real: return sqlite3_result_double(ctx, n.toDouble());
    case Form::Blob: {
      const std::string b = encodeNumber(n);
      return sqlite3_result_blob(ctx, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    }
  }
}

void bindNumber(sqlite3_stmt* st, int index, const Number& n) {
  switch (storedForm(n)) {
    case Form::Integer: sqlite3_bind_int64(st, index, n.intValue()); return;
    case Form::Real: sqlite3_bind_double(st, index, n.toDouble()); return;
    case Form::Blob: {
      const std::string b = encodeNumber(n);
      sqlite3_bind_blob(st, index, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
      return;
    }
  }
}

std::string encodeNumber(const Number& n) {
  if (n.isZero()) return std::string(1, static_cast<char>(kZero));
  const Decimal d = n.decimal();
  // base-100 digits aligned on the point: value = 0.c1 c2 ... x 100^e
  std::string digits = d.digits;
  int e = d.exp / 2;
  if (d.exp & 1) {
    digits.insert(digits.begin(), '0');
    e = (d.exp + 1) / 2;
  }
  if (digits.size() & 1) digits.push_back('0');
  std::string out;
  out.reserve(digits.size() / 2 + 3);
  out.push_back(static_cast<char>(d.negative ? kNegative : kPositive));
  out.push_back(static_cast<char>(d.negative ? 0x7F - e : 0x80 + e));
  for (size_t k = 0; k < digits.size(); k += 2) {
    const int c = (digits[k] - '0') * 10 + (digits[k + 1] - '0');
    out.push_back(static_cast<char>(d.negative ? 101 - c : c + 1));
  }
  if (d.negative) out.push_back(static_cast<char>(kNegativeEnd));
  return out;
}

std::optional<Number> decodeNumber(const unsigned char* p, int size) {
  if (size == 1 && p[0] == kZero) return Number();
  if (size < 3 || (p[0] != kNegative && p[0] != kPositive)) return std::nullopt;
  const bool negative = p[0] == kNegative;
  int end = size;
  if (negative) {
    if (p[size - 1] != kNegativeEnd) return std::nullopt;
    --end;
  }
  if (end < 3 || end > 24) return std::nullopt;
  Decimal d;
  d.negative = negative;
  const int e = negative ? 0x7F - p[1] : p[1] - 0x80;
  for (int k = 2; k < end; ++k) {
    const int c = negative ? 101 - p[k] : p[k] - 1;
    if (c < 0 || c > 99) return std::nullopt;
    d.digits.push_back(static_cast<char>('0' + c / 10));
    d.digits.push_back(static_cast<char>('0' + c % 10));
  }
  d.exp = 2 * e;
  d.trim();
  if (d.isZero()) return std::nullopt;
  return Number::of(std::move(d));
}

std::string numberSqlLiteral(const Number& n) {
  switch (storedForm(n)) {
    case Form::Integer:
      // the smallest integer has no literal of its own
      if (n.intValue() == INT64_MIN) return "(-9223372036854775807 - 1)";
      return std::to_string(n.intValue());
    case Form::Real:
      if (n.isSmall() && n.scale() > 0 && n.scale() <= 18 && n.coefficient() > -(1ll << 53) &&
          n.coefficient() < (1ll << 53))
        return "(CAST(" + std::to_string(n.coefficient()) + " AS REAL) / 1" + std::string(static_cast<size_t>(n.scale()), '0') + ")";
      return "ORA_NUM(X'" + hexOf(encodeNumber(n)) + "')";
    case Form::Blob:
      return "X'" + hexOf(encodeNumber(n)) + "'";
  }
  return "NULL";
}

void registerNumberStorageFunctions(sqlite3* db) {
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_function_v2(db, "ORA_NUM", -1, flags, nullptr, entry<oraNum>, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "ORA_NUM_KEY", -1, flags, nullptr, entry<oraNumKey>, nullptr, nullptr, nullptr);
}

}  // namespace tarvik::server::values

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

// The BLOB form into `out` (at most 23 bytes); its length.
int encodeInto(const Number& n, unsigned char* out) {
  if (n.isZero()) {
    out[0] = kZero;
    return 1;
  }
  const Decimal small = n.isSmall() ? n.decimal() : Decimal();
  const Decimal& d = n.isSmall() ? small : n.bigDecimal();
  // base-100 digits aligned on the point: value = 0.c1 c2 ... x 100^e; an
  // odd exponent puts a zero before the first digit
  const int lead = d.exp & 1;
  const int e = (d.exp + lead) / 2;
  int len = 0;
  out[len++] = d.negative ? kNegative : kPositive;
  out[len++] = static_cast<unsigned char>(d.negative ? 0x7F - e : 0x80 + e);
  const int count = static_cast<int>(d.digits.size()) + lead;
  auto digit = [&](int i) { return i < lead || i >= count ? 0 : d.digits[static_cast<size_t>(i - lead)] - '0'; };
  for (int i = 0; i < count; i += 2) {
    const int c = digit(i) * 10 + digit(i + 1);
    out[len++] = static_cast<unsigned char>(d.negative ? 101 - c : c + 1);
  }
  if (d.negative) out[len++] = kNegativeEnd;
  return len;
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
  return n.fitsDouble() ? Form::Real : Form::Blob;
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
    case Form::Real: return sqlite3_result_double(ctx, n.storedDouble());
    case Form::Blob: {
      unsigned char b[24];
      return sqlite3_result_blob(ctx, b, encodeInto(n, b), SQLITE_TRANSIENT);
    }
  }
}

void bindNumber(sqlite3_stmt* st, int index, const Number& n) {
  switch (storedForm(n)) {
    case Form::Integer: sqlite3_bind_int64(st, index, n.intValue()); return;
    case Form::Real: sqlite3_bind_double(st, index, n.storedDouble()); return;
    case Form::Blob: {
      unsigned char b[24];
      sqlite3_bind_blob(st, index, b, encodeInto(n, b), SQLITE_TRANSIENT);
      return;
    }
  }
}

std::string encodeNumber(const Number& n) {
  unsigned char buf[24];
  return std::string(reinterpret_cast<const char*>(buf), static_cast<size_t>(encodeInto(n, buf)));
}

bool decodeDigits(const unsigned char* p, int size, EncodedDigits& out) {
  if (size < 3 || (p[0] != kNegative && p[0] != kPositive)) return false;
  out.negative = p[0] == kNegative;
  int end = size;
  if (out.negative) {
    if (p[size - 1] != kNegativeEnd) return false;
    --end;
  }
  if (end < 3 || end > 24) return false;
  const int e = out.negative ? 0x7F - p[1] : p[1] - 0x80;
  int n = 0;
  for (int k = 2; k < end; ++k) {
    const int c = out.negative ? 101 - p[k] : p[k] - 1;
    if (c < 0 || c > 99) return false;
    out.digits[n++] = static_cast<char>('0' + c / 10);
    out.digits[n++] = static_cast<char>('0' + c % 10);
  }
  int first = 0;
  while (first < n && out.digits[first] == '0') ++first;
  while (n > first && out.digits[n - 1] == '0') --n;
  if (first == n) return false;
  out.first = first;
  out.count = n - first;
  out.exp = 2 * e - first;
  return true;
}

std::optional<Number> decodeNumber(const unsigned char* p, int size) {
  if (size == 1 && p[0] == kZero) return Number();
  EncodedDigits e;
  if (!decodeDigits(p, size, e)) return std::nullopt;
  Decimal d;
  d.negative = e.negative;
  d.digits.assign(e.begin(), static_cast<size_t>(e.count));
  d.exp = e.exp;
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

#include "server/values/args.h"

namespace tarvik::server::values {

std::string toHex(const unsigned char* p, int n) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  out.reserve(static_cast<size_t>(n) * 2);
  for (int k = 0; k < n; ++k) {
    out += digits[p[k] >> 4];
    out += digits[p[k] & 15];
  }
  return out;
}

std::string textOf(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      return toTm9(readNumber(v));
    case SQLITE_BLOB:
      return toHex(static_cast<const unsigned char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    case SQLITE_TEXT:
      return std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)), static_cast<size_t>(sqlite3_value_bytes(v)));
    default:
      return {};
  }
}

bool Args::isNull(int k) const {
  if (k >= argc_) return true;
  const int t = type(k);
  if (t == SQLITE_NULL) return true;
  return (t == SQLITE_TEXT || t == SQLITE_BLOB) && sqlite3_value_bytes(argv_[k]) == 0;
}

bool Args::isNumeric(int k) const {
  if (k >= argc_) return false;
  const int t = type(k);
  if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) return true;
  return t == SQLITE_BLOB &&
         decodeNumber(static_cast<const unsigned char*>(sqlite3_value_blob(argv_[k])), sqlite3_value_bytes(argv_[k]));
}

bool Args::anyNull() const {
  for (int k = 0; k < argc_; ++k)
    if (isNull(k)) return true;
  return false;
}

void Args::requireCount(int min, int max) const {
  if (argc_ < min) fail(kNotEnoughArgs);
  if (max >= 0 && argc_ > max) fail(kTooManyArgs);
}

std::optional<Number> Args::number(int k) const {
  if (k >= argc_) return std::nullopt;
  // the common forms without a second look at the type
  switch (sqlite3_value_type(argv_[k])) {
    case SQLITE_NULL: return std::nullopt;
    case SQLITE_INTEGER: return Number::ofInt(sqlite3_value_int64(argv_[k]));
    case SQLITE_FLOAT: {
      std::optional<Number> n(std::in_place);
      n->setDouble(sqlite3_value_double(argv_[k]));
      return n;
    }
    default: return isNull(k) ? std::nullopt : std::optional<Number>(numberOf(argv_[k]));
  }
}

std::optional<int64_t> Args::integer(int k) const {
  auto n = number(k);
  if (!n) return std::nullopt;
  return n->truncatedInt();
}

std::optional<std::string> Args::text(int k) const {
  if (isNull(k)) return std::nullopt;
  std::string s = textOf(argv_[k]);
  if (s.empty()) return std::nullopt;
  return s;
}

std::optional<std::string_view> Args::textView(int k, std::string& scratch) const {
  if (k < argc_ && type(k) == SQLITE_TEXT) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv_[k]));
    const auto n = static_cast<size_t>(sqlite3_value_bytes(argv_[k]));
    if (!p || n == 0) return std::nullopt;
    return std::string_view(p, n);
  }
  auto t = text(k);
  if (!t) return std::nullopt;
  scratch = std::move(*t);
  return std::string_view(scratch);
}

void Args::result(const Number& n) { resultNumber(ctx_, n); }

void Args::result(const std::optional<Number>& n) {
  if (n)
    result(*n);
  else
    resultNull();
}

void Args::resultText(const std::string& s) {
  if (s.empty())
    sqlite3_result_null(ctx_);
  else
    sqlite3_result_text(ctx_, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void Args::resultText(const std::optional<std::string>& s) {
  if (s)
    resultText(*s);
  else
    resultNull();
}

void Args::resultBlob(const std::string& bytes) {
  if (bytes.empty())
    sqlite3_result_null(ctx_);
  else
    sqlite3_result_blob(ctx_, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

namespace {
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string hexToBytes(const std::string& hex) {
  std::string h = hex.size() % 2 ? "0" + hex : hex;
  std::string out;
  for (size_t k = 0; k < h.size(); k += 2) {
    const int hi = hexDigit(h[k]), lo = hexDigit(h[k + 1]);
    if (hi < 0 || lo < 0) fail("ORA-01465: invalid hex number");
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

}  // namespace tarvik::server::values

#pragma once
// Reading the arguments of a SQLite function call with Oracle's implicit
// conversions, and writing its result. Failures throw OraFailure; the
// entry wrapper reports them to SQLite with their full Oracle text.

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>

#include "server/api.h"
#include "server/values/failure.h"
#include "server/values/number.h"
#include "server/values/number_storage.h"

namespace tarvik::server::values {

class Args {
 public:
  Args(sqlite3_context* ctx, int argc, sqlite3_value** argv) : ctx_(ctx), argc_(argc), argv_(argv) {}

  int size() const { return argc_; }
  sqlite3_value* raw(int k) const { return argv_[k]; }
  int type(int k) const { return sqlite3_value_type(argv_[k]); }
  // NULL, '' and an empty RAW are all NULL.
  bool isNull(int k) const;
  bool anyNull() const;
  // INTEGER, REAL or a number's BLOB form (see number_storage.h).
  bool isNumeric(int k) const;
  void requireCount(int min, int max) const;

  // NULL (and '') give nullopt; text converts as Oracle does or fails
  // with ORA-01722.
  std::optional<Number> number(int k) const;
  // An integral argument (positions, lengths): truncated toward zero.
  std::optional<int64_t> integer(int k) const;
  // Text form: numbers in TM9, binaries in hex; '' gives nullopt.
  std::optional<std::string> text(int k) const;
  // The same without a copy while SQLite holds the argument as text;
  // `scratch` keeps a converted form. Valid until the call returns.
  std::optional<std::string_view> textView(int k, std::string& scratch) const;

  void resultNull() { sqlite3_result_null(ctx_); }
  void result(const Number& n);
  void result(const std::optional<Number>& n);
  void resultText(const std::string& s);  // '' is NULL
  void resultText(const std::optional<std::string>& s);
  void resultInt(int64_t v) { sqlite3_result_int64(ctx_, v); }
  void resultValue(int k) {
    if (isNull(k))
      resultNull();
    else
      sqlite3_result_value(ctx_, argv_[k]);
  }
  void resultBlob(const std::string& bytes);
  sqlite3_context* context() const { return ctx_; }

 private:
  sqlite3_context* ctx_;
  int argc_;
  sqlite3_value** argv_;
};

inline Number numberOf(sqlite3_value* v) { return readNumber(v); }  // for non-NULL values
std::string textOf(sqlite3_value* v);
std::string toHex(const unsigned char* p, int n);
// Hex digits to bytes (an odd count gets a leading 0); ORA-01465 otherwise.
std::string hexToBytes(const std::string& hex);

using Impl = void (*)(Args&);

template <Impl F>
void entry(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  try {
    Args args(ctx, argc, argv);
    F(args);
  } catch (const OraFailure& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  } catch (const OraError& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, (std::string("ORA-00600: internal error code, arguments: [") + e.what() + "]").c_str(), -1);
  }
}

}  // namespace tarvik::server::values

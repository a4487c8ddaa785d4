#include <sqlite3.h>

#include "server/packages/packages.h"
#include "server/plsql/error_stack.h"
#include "server/sql/types.h"

// DBMS_UTILITY's FORMAT_ERROR_STACK, FORMAT_ERROR_BACKTRACE and
// FORMAT_CALL_STACK: functions of no arguments, read as SQL functions
// while PL/SQL runs on the same thread.

namespace tarvik::server::packages {

namespace {

void resultText(sqlite3_context* ctx, const std::string& text) {
  if (text.empty()) sqlite3_result_null(ctx);
  else sqlite3_result_text(ctx, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Outside every handler there is no error: NULL.
void fnErrorStack(sqlite3_context* ctx, int, sqlite3_value**) {
  const plsql::HandledError* e = plsql::handledError();
  resultText(ctx, e ? e->stack : std::string());
}

void fnErrorBacktrace(sqlite3_context* ctx, int, sqlite3_value**) {
  const plsql::HandledError* e = plsql::handledError();
  resultText(ctx, e ? e->backtrace : std::string());
}

void fnCallStack(sqlite3_context* ctx, int, sqlite3_value**) { resultText(ctx, plsql::callStackText()); }

struct Format {
  const char* name;
  const char* sqliteName;
  void (*impl)(sqlite3_context*, int, sqlite3_value**);
};

constexpr Format kFormats[] = {
    {"FORMAT_ERROR_STACK", "ORA_FORMAT_ERROR_STACK", fnErrorStack},
    {"FORMAT_ERROR_BACKTRACE", "ORA_FORMAT_ERROR_BACKTRACE", fnErrorBacktrace},
    {"FORMAT_CALL_STACK", "ORA_FORMAT_CALL_STACK", fnCallStack},
};

}  // namespace

void registerUtilityFunctions(sqlite3* db) {
  for (const Format& f : kFormats) sqlite3_create_function(db, f.sqliteName, 0, SQLITE_UTF8, nullptr, f.impl, nullptr, nullptr);
}

std::optional<FunctionBinding> resolveUtilityFunction(const std::vector<std::string>& names) {
  const size_t n = names.size();
  if (n < 2 || n > 3 || names[n - 2] != "DBMS_UTILITY" || (n == 3 && names[0] != "SYS")) return std::nullopt;
  for (const Format& f : kFormats) {
    if (names[n - 1] != f.name) continue;
    FunctionBinding b;
    b.sqliteName = f.sqliteName;
    b.result = sql::varcharType(2000);
    b.result.name = std::string("DBMS_UTILITY.") + f.name;
    return b;
  }
  return std::nullopt;
}

}  // namespace tarvik::server::packages

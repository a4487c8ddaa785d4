#pragma once
// Oracle value semantics for the embedded server: the SQL functions the
// translator calls (registered on a SQLite connection) and the plain
// helpers the engine and the client layer share.
//
// Storage in SQLite: NUMBER as INTEGER when integral and within int64,
// REAL when of up to 15 significant digits, else a BLOB (number_storage.h);
// text, LONG and CLOB as TEXT; DATE as TEXT
// 'YYYY-MM-DD HH24:MI:SS'; TIMESTAMP as 'YYYY-MM-DD HH24:MI:SS.FFFFFF';
// TIMESTAMP WITH TIME ZONE the same plus ' +HH:MM'; RAW and BLOB as BLOB.
// '' is NULL: every function that would return an empty text returns NULL.
// Failures are reported as SQLite function errors carrying the full Oracle
// text, "ORA-01722: invalid number". See docs/server-values.md.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

struct sqlite3;

namespace tarvik::server {

// Registers every function of docs/server-values.md on `db`.
void registerOracleFunctions(sqlite3* db);

// Numbers as Oracle prints them without a mask (TM9): 10, .5, -.5, 1536.
std::string numberToOracleText(double v);
std::string numberToOracleText(int64_t v);
template <typename T>
  requires std::is_integral_v<T>
std::string numberToOracleText(T v) {
  return numberToOracleText(static_cast<int64_t>(v));
}
// The same from a decimal text ("0.5", "1e3"); nullopt when not a number.
std::optional<std::string> numberToOracleText(const std::string& decimal);
// Canonical decimal text with a leading zero ("0.5", "-0.5", "10"), the
// form numbers take in tarvik::server::Value.
std::string numberToDecimalText(double v);

// Formats a stored DATE/TIMESTAMP text with an Oracle mask. Throws
// values::OraFailure (a std::runtime_error; what() is the ORA- text).
std::string formatDate(const std::string& iso, const std::string& mask);
// Parses text with an Oracle mask into the DATE storage form (or the
// TIMESTAMP / WITH TIME ZONE form when the mask has FF / TZH). On failure
// returns nullopt and puts the ORA- text into *error when given.
std::optional<std::string> parseDate(const std::string& text, const std::string& mask, std::string* error = nullptr);

// The NLS_DATE_FORMAT of the session whose call runs on this thread
// (currentSessionContext()), 'DD-MON-RR' outside a session.
std::string nlsDateFormat();

}  // namespace tarvik::server

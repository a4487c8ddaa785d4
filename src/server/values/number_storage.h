#pragma once
// How NUMBER values live in SQLite. Each value has exactly one form, so
// that SQLite's own =, GROUP BY, DISTINCT, set operations and unique
// indexes see equal numbers as equal:
//  - INTEGER when integral and within 64 bits;
//  - REAL when it has at most 15 significant digits (the double reads back
//    to exactly those digits);
//  - otherwise a BLOB in the encoding below.
// The encoding orders like the numbers under memcmp: byte 0 is 1 for
// negative, 2 for zero, 3 for positive; byte 1 the base-100 exponent
// (offset 128, mirrored for negatives); then the base-100 digits (d + 1,
// or 101 - d for negatives), a negative ending in 0xFF. Every number in
// this form is the sort key of ORDER BY over NUMBER values (ORA_NUM_KEY),
// where the three forms would not sort together.

#include <sqlite3.h>

#include <optional>
#include <string>

#include "server/values/number.h"

namespace tarvik::server::values {

enum class NumberForm { Integer, Real, Blob };
NumberForm storedForm(const Number& n);

// A non-NULL value read as a number: INTEGER, REAL, the BLOB form, or text
// converted as Oracle does; ORA-01722 otherwise.
Number readNumber(sqlite3_value* v);
// The value's column in a row, NULL as nullopt.
std::optional<Number> columnNumber(sqlite3_stmt* st, int column);

void resultNumber(sqlite3_context* ctx, const Number& n);
void bindNumber(sqlite3_stmt* st, int index, const Number& n);

std::string encodeNumber(const Number& n);
std::optional<Number> decodeNumber(const unsigned char* p, int size);
// The digits of a BLOB form other than zero, read without building a
// Number: +-0.<digits> x 10^exp, no zeros at either end.
struct EncodedDigits {
  bool negative = false;
  int exp = 0;
  int first = 0;
  int count = 0;
  char digits[44];
  const char* begin() const { return digits + first; }
};
bool decodeDigits(const unsigned char* p, int size, EncodedDigits& out);

// The SQL literal of a number in its stored form: digits, or a call that
// yields the exact REAL (SQLite's own reading of decimal text may miss the
// nearest double by one unit), or the BLOB.
std::string numberSqlLiteral(const Number& n);

void registerNumberStorageFunctions(sqlite3* db);

}  // namespace tarvik::server::values

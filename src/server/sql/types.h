#pragma once
// Oracle's types as the binder gives them to expressions: classes of
// types, the types of literals and function results, and the column
// names Oracle derives from expressions.

#include <cstdint>
#include <string>
#include <string_view>

#include "server/api.h"

namespace tarvik::server::sql {

// Text/number/date classes of Oracle types.
enum class TypeClass { Text, Number, Date, Timestamp, Interval, Binary, RowId, Other, Null };
TypeClass typeClass(const ColumnDesc& d);
inline bool isDateLike(TypeClass c) { return c == TypeClass::Date || c == TypeClass::Timestamp; }

ColumnDesc numberType();
ColumnDesc varcharType(int64_t size);
ColumnDesc charType(int64_t size);
ColumnDesc dateType();
ColumnDesc timestampType(bool tz);
// INTERVAL YEAR(lead) TO MONTH, INTERVAL DAY(lead) TO SECOND(frac)
ColumnDesc intervalType(bool yearMonth, int lead, int frac);
ColumnDesc nullType();  // a bare NULL: VARCHAR2 of no length, named NULL
ColumnDesc rawType(int64_t size);
ColumnDesc rowidType();
ColumnDesc bfileType();

// Oracle's column heading of an expression: its text upper-cased without
// blanks (quoted parts kept).
std::string expressionName(std::string_view text);

// A number as SQLite reads it (1.5f -> 1.5, .5 -> 0.5); whether a text is
// a plain decimal number.
std::string numberLiteral(const std::string& text);
bool looksNumber(const std::string& s);

}  // namespace tarvik::server::sql

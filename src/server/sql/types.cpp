#include "server/sql/types.h"

#include <cctype>

namespace tarvik::server::sql {

TypeClass typeClass(const ColumnDesc& d) {
  switch (d.type) {
    case OraType::Varchar2: case OraType::NVarchar2: case OraType::Char: case OraType::NChar:
    case OraType::Long: case OraType::Clob: case OraType::NClob:
      return d.typeName == "NULL" ? TypeClass::Null : TypeClass::Text;
    case OraType::Number: case OraType::Float: case OraType::BinaryFloat: case OraType::BinaryDouble:
      return TypeClass::Number;
    case OraType::Date:
      return TypeClass::Date;
    case OraType::Timestamp: case OraType::TimestampTz: case OraType::TimestampLtz:
      return TypeClass::Timestamp;
    case OraType::IntervalYM: case OraType::IntervalDS:
      return TypeClass::Interval;
    case OraType::Raw: case OraType::LongRaw: case OraType::Blob:
      return TypeClass::Binary;
    case OraType::RowId:
      return TypeClass::RowId;
    default:
      return TypeClass::Other;
  }
}

namespace {

ColumnDesc describe(OraType type, std::string name, int64_t size) {
  ColumnDesc d;
  d.type = type;
  d.typeName = std::move(name);
  d.size = size;
  return d;
}

}  // namespace

ColumnDesc numberType() { return describe(OraType::Number, "NUMBER", 22); }
ColumnDesc varcharType(int64_t size) { return describe(OraType::Varchar2, "VARCHAR2", size); }
ColumnDesc charType(int64_t size) { return describe(OraType::Char, "CHAR", size); }
ColumnDesc dateType() { return describe(OraType::Date, "DATE", 7); }
ColumnDesc rawType(int64_t size) { return describe(OraType::Raw, "RAW", size); }
ColumnDesc rowidType() { return describe(OraType::RowId, "ROWID", 18); }
ColumnDesc bfileType() { return describe(OraType::BFile, "BFILE", 530); }

ColumnDesc timestampType(bool tz) {
  ColumnDesc d = tz ? describe(OraType::TimestampTz, "TIMESTAMP(6) WITH TIME ZONE", 13)
                    : describe(OraType::Timestamp, "TIMESTAMP(6)", 11);
  d.scale = 6;
  return d;
}

ColumnDesc intervalType(bool yearMonth, int lead, int frac) {
  ColumnDesc d = yearMonth
                     ? describe(OraType::IntervalYM, "INTERVAL YEAR(" + std::to_string(lead) + ") TO MONTH", 5)
                     : describe(OraType::IntervalDS,
                                "INTERVAL DAY(" + std::to_string(lead) + ") TO SECOND(" + std::to_string(frac) + ")", 11);
  d.precision = lead;
  d.scale = yearMonth ? 0 : frac;
  return d;
}

ColumnDesc nullType() {
  ColumnDesc d = varcharType(0);
  d.typeName = "NULL";
  return d;
}

std::string expressionName(std::string_view text) {
  std::string out;
  char quote = 0;
  for (char c : text) {
    if (quote) {
      // text literals are upper-cased like the rest, quoted names kept
      out += quote == '\'' ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      out += c;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}


bool looksNumber(const std::string& s) {
  if (s.empty()) return false;
  size_t i = 0;
  if (s[i] == '-' || s[i] == '+') ++i;
  bool digit = false, dot = false;
  for (; i < s.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(s[i]))) digit = true;
    else if (s[i] == '.' && !dot) dot = true;
    else return false;
  }
  return digit;
}

std::string numberLiteral(const std::string& text) {
  // SQLite reads 1.5 and .5 but not a trailing "f"/"d"
  std::string t = text;
  if (!t.empty() && (t.back() == 'f' || t.back() == 'F' || t.back() == 'd' || t.back() == 'D')) t.pop_back();
  if (!t.empty() && t[0] == '.') t = "0" + t;
  if (t.size() > 1 && t[0] == '-' && t[1] == '.') t = "-0" + t.substr(1);
  return t;
}


}  // namespace tarvik::server::sql

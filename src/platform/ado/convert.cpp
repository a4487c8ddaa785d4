// Value conversions and type codes shared by the client layer.
#include <QDateTime>
#include <QRegularExpression>

#include <charconv>
#include <climits>
#include <cstdio>

#include "platform/ado/state.h"

namespace tarvik::ado::detail {

Error serverError(const server::OraError& e) {
  return Error(adErrErrorsInCommand, QString::fromUtf8(e.what()), e.code(), QStringLiteral("OraOLEDB"));
}

std::string quoteIdent(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + '"';
}

QVariant toVariant(const server::Value& v, bool jet) {
  const std::string& raw = v.raw();
  switch (v.kind()) {
    case server::Value::Kind::Null:
      return QVariant();
    case server::Value::Kind::Number: {
      // the common case read in place: a plain decimal of up to 15 characters
      if (!jet && raw.size() <= 15 && raw.find_first_not_of("0123456789.-") == std::string::npos) {
        double d = 0;
        const auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), d);
        if (ec == std::errc() && end == raw.data() + raw.size()) return QVariant(d);
      }
      const QByteArray b = QByteArray::fromStdString(raw);
      const bool whole = b.indexOf('.') < 0 && b.indexOf('e') < 0 && b.indexOf('E') < 0;
      if (jet && whole) {
        bool ok = false;
        const qlonglong n = b.toLongLong(&ok);
        if (ok) return QVariant(n);
      }
      // A whole number beyond a double's 15 exact digits keeps its digits,
      // as the provider's decimal does (999999999999999999999999999).
      if (whole && b.size() - (b.startsWith('-') ? 1 : 0) > 15) return QVariant(QString::fromLatin1(b));
      return QVariant(b.toDouble());
    }
    case server::Value::Kind::Binary:
      return QVariant(QByteArray::fromStdString(raw));
    default:
      return QVariant(QString::fromStdString(raw));
  }
}

namespace {
std::string doubleText(double d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", d);
  // Shortest form that reads back the same.
  for (int p = 1; p <= 17; ++p) {
    char t[64];
    std::snprintf(t, sizeof t, "%.*g", p, d);
    if (std::strtod(t, nullptr) == d) return t;
  }
  return buf;
}

bool isNumberType(server::OraType t) {
  return t == server::OraType::Number || t == server::OraType::Float || t == server::OraType::BinaryFloat ||
         t == server::OraType::BinaryDouble;
}
}  // namespace

server::Value fromVariant(const QVariant& v, server::OraType type) {
  if (!v.isValid() || v.isNull()) return server::Value::null();
  switch (v.typeId()) {
    case QMetaType::Bool:
      return server::Value::integer(v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
      return server::Value::integer(v.toLongLong());
    case QMetaType::ULongLong: {
      const qulonglong u = v.toULongLong();
      return u <= static_cast<qulonglong>(LLONG_MAX) ? server::Value::integer(static_cast<int64_t>(u))
                                                      : server::Value::number(std::to_string(u));
    }
    case QMetaType::Double:
    case QMetaType::Float:
      return server::Value::number(doubleText(v.toDouble()));
    case QMetaType::QDateTime:
      return server::Value::date(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString());
    case QMetaType::QDate:
      return server::Value::date(v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toStdString());
    case QMetaType::QByteArray:
      return server::Value::binary(v.toByteArray().toStdString());
    default:
      break;
  }
  const QString s = v.toString();
  if (isNumberType(type)) {
    // A text that is a plain number travels as a number; anything else as
    // text, so that the server reports ORA-01722 itself.
    static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    const QString t = s.trimmed();
    if (plain.match(t).hasMatch()) return server::Value::number(t.toStdString());
  }
  return server::Value::text(s.toStdString());
}

server::OraType oraTypeOf(DataTypeEnum type) {
  switch (type) {
    case adSmallInt: case adInteger: case adSingle: case adDouble: case adCurrency: case adDecimal:
    case adTinyInt: case adBigInt: case adNumeric: case adVarNumeric: case adBoolean:
      return server::OraType::Number;
    case adDate: case adDBDate: case adDBTime: case adDBTimeStamp:
      return server::OraType::Date;
    case adLongVarChar: case adLongVarWChar:
      return server::OraType::Clob;
    case adBinary: case adVarBinary:
      return server::OraType::Raw;
    case adLongVarBinary:
      return server::OraType::Blob;
    case adChar:
      return server::OraType::Char;
    case adWChar:
      return server::OraType::NChar;
    case adVarWChar:
      return server::OraType::NVarchar2;
    default:
      return server::OraType::Varchar2;
  }
}

namespace {
DataTypeEnum jetTypeOf(const server::ColumnDesc& c) {
  const QString t = QString::fromStdString(c.typeName).toUpper();
  if (t.contains(QLatin1String("INT")) || t == QLatin1String("COUNTER") || t == QLatin1String("LONG")) return adInteger;
  if (t.contains(QLatin1String("MEMO")) || t.contains(QLatin1String("CLOB"))) return adLongVarWChar;
  if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT"))) return adVarWChar;
  if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB"))) return adDouble;
  if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME"))) return adDate;
  if (t.contains(QLatin1String("BOOL")) || t == QLatin1String("BIT") || t == QLatin1String("YESNO")) return adBoolean;
  if (t.contains(QLatin1String("BLOB")) || t.contains(QLatin1String("BINARY"))) return adLongVarBinary;
  if (t.contains(QLatin1String("NUM")) || t.contains(QLatin1String("DEC"))) return adNumeric;
  return c.type == server::OraType::Number ? adDouble : adVarWChar;
}
}  // namespace

DataTypeEnum adoTypeOf(const server::ColumnDesc& c, bool jet) {
  if (jet) return jetTypeOf(c);
  using T = server::OraType;
  switch (c.type) {
    case T::Number: case T::Float: return adNumeric;
    case T::BinaryFloat: return adSingle;
    case T::BinaryDouble: return adDouble;
    case T::Varchar2: case T::RowId: case T::IntervalYM: case T::IntervalDS: return adVarChar;
    case T::NVarchar2: return adVarWChar;
    case T::Char: return adChar;
    case T::NChar: return adWChar;
    case T::Date: case T::Timestamp: case T::TimestampTz: case T::TimestampLtz: return adDBTimeStamp;
    case T::Raw: return adVarBinary;
    case T::Long: case T::Clob: return adLongVarChar;
    case T::NClob: return adLongVarWChar;
    case T::LongRaw: case T::Blob: case T::BFile: return adLongVarBinary;
    case T::Boolean: return adBoolean;
    default: return adVariant;
  }
}

long definedSizeOf(const server::ColumnDesc& c, bool jet) {
  const DataTypeEnum t = adoTypeOf(c, jet);
  if (t == adLongVarChar || t == adLongVarWChar || t == adLongVarBinary) return 2147483647;
  if (jet) {
    if (t == adInteger) return 4;
    if (t == adDouble || t == adDate) return 8;
    if (t == adVarWChar) return c.size > 0 ? static_cast<long>(c.size) : 255;
  }
  if (t == adNumeric) return 19;
  if (t == adDBTimeStamp) return 16;
  if (t == adDouble) return 8;
  if (t == adSingle) return 4;
  return static_cast<long>(c.size);
}

}  // namespace tarvik::ado::detail

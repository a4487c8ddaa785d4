#include "platform/win/varianttext.h"

#include <QDateTime>

#include <cmath>
#include <cstdio>

namespace tarvik::win {

QString DoubleText(double d) {
  if (std::isnan(d)) return QStringLiteral("NaN");
  if (std::isinf(d)) return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  if (d == 0) return QStringLiteral("0");
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15G", d);
  return QString::fromLatin1(buf);
}

QString VariantText(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return QString();
  switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
      return DoubleText(value.toDouble());
    case QMetaType::Bool:
      return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime:
      return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
      return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QByteArray:
      return QString::fromLatin1(value.toByteArray().toHex().toUpper());
    default:
      return value.toString();
  }
}

QString formatNumber(double value, const QString& mask) {
  const qsizetype dot = mask.indexOf('.');
  const int decimals = dot < 0 ? 0 : static_cast<int>(mask.size() - dot - 1);
  const QString intMask = dot < 0 ? mask : mask.left(dot);
  const bool group = intMask.contains(',');
  const int minDigits = static_cast<int>(intMask.count('0'));

  const double scale = std::pow(10.0, decimals);
  const double rounded = std::round(std::fabs(value) * scale) / scale;
  QString digits = QString::number(rounded, 'f', decimals);
  QString intPart = decimals > 0 ? digits.left(digits.indexOf('.')) : digits;
  const QString fracPart = decimals > 0 ? digits.mid(digits.indexOf('.')) : QString();
  if (intPart == QLatin1String("0") && minDigits == 0) intPart.clear();
  while (intPart.size() < minDigits) intPart.prepend('0');
  if (group) {
    for (qsizetype i = intPart.size() - 3; i > 0; i -= 3) intPart.insert(i, ',');
  }
  QString out = intPart + fracPart;
  if (value < 0 && rounded != 0) out.prepend('-');
  return out;
}

}  // namespace tarvik::win

#pragma once
// One text form for every value the windows show (NULL is "").

#include <QString>
#include <QVariant>

namespace tarvik::win {

// NULL or invalid -> ""; doubles to 15 significant digits ("0.5",
// "1E+20"); integers in decimal; dates "YYYY-MM-DD HH24:MI:SS"; texts as
// they are (dates, timestamps and intervals from the client layer already
// arrive as text in their fixed forms); booleans "True"/"False"; bytes in
// upper-case hexadecimal.
QString VariantText(const QVariant& value);

// A double the way the default text conversion shows it.
QString DoubleText(double d);

// Formats a number with a mask of "#", "0" and ",": "###,###,##0" gives
// "1,234,567"; a ".00" part gives fixed decimals. Rounded half away from zero.
QString formatNumber(double value, const QString& mask);

}  // namespace tarvik::win

#pragma once
// The text in the system's ANSI code page and back.

#include <QByteArray>
#include <QString>

namespace tarvik::core {

QByteArray ansiEncode(const QString& text);
// A cut that leaves a lone lead byte at the end drops that byte.
QString ansiDecode(const QByteArray& bytes);

}  // namespace tarvik::core

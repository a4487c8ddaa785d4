#pragma once
// The line end of every script the tool builds, shows and cuts.

#include <QString>

namespace tarvik::core {

inline const QString kCrLf = QStringLiteral("\r\n");

}  // namespace tarvik::core

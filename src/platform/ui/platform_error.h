#pragma once

#include <stdexcept>
#include <string>

#include <QString>

namespace tarvik::ui {

// Raised by the controls for a missing or duplicate key and for values a
// control refuses; callers catch it where a missing item is expected.
class PlatformError : public std::runtime_error {
 public:
  explicit PlatformError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromStdString(what()); }
};

}  // namespace tarvik::ui

#pragma once
// A run-time error of the tool itself (not of the database): a number
// from RuntimeErrorNumber and its text. Handlers catch it and report
// what() in their box.

#include <QString>

#include <cstdint>
#include <stdexcept>

#include "core/messages.h"

namespace tarvik::core {

class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(int32_t number, const QString& text = QString())
      : std::runtime_error((text.isEmpty() ? RuntimeErrorText(number) : text).toStdString()),
        number_(number) {}
  int32_t number() const { return number_; }

 private:
  int32_t number_;
};

// The description of any caught exception, as the boxes show it.
QString ErrorDescription(const std::exception& error);

}  // namespace tarvik::core

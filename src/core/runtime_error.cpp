#include "core/runtime_error.h"

namespace tarvik::core {

QString ErrorDescription(const std::exception& error) { return QString::fromUtf8(error.what()); }

}  // namespace tarvik::core

#include "core/pending_errors.h"

namespace tarvik::core {

QStringList TakePendingErrors(ado::Connection* connection) {
  if (!connection) return {};
  return {};
}

}  // namespace tarvik::core

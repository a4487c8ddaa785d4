#include "core/pending_errors.h"

#include "platform/ado/connection.h"

namespace tarvik::core {

QStringList TakePendingErrors(ado::Connection* connection) {
  if (!connection) return {};
  QStringList descriptions;
  ado::ErrorCollection& errors = connection->Errors();
  for (const ado::Error& e : errors) descriptions << e.Description();
  errors.Clear();
  return descriptions;
}

}  // namespace tarvik::core

#include "core/recordset_helpers.h"

#include "core/globals.h"
#include "core/runtime_error.h"
#include "platform/ado/recordset.h"

namespace tarvik::core {

ado::Connection& ConnectionOrMain(ado::Connection* connection) {
  if (connection) return *connection;
  if (!MainConnection) throw RuntimeError(ErrObjectNotSet);
  return *MainConnection;
}

QString FieldText(ado::Field& field) { return field.IsNull() ? QString() : field.Text(); }

void CloseQuietly(ado::Recordset& rs) {
  try {
    if (rs.State() != ado::adStateClosed) rs.Close();
  } catch (...) {
  }
}

}  // namespace tarvik::core

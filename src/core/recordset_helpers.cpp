#include "core/recordset_helpers.h"

#include "core/globals.h"
#include "core/runtime_error.h"
#include "platform/ado/command.h"
#include "platform/ado/recordset.h"

namespace tarvik::core {

ado::Connection& ConnectionOrMain(ado::Connection* connection) {
  if (connection) return *connection;
  if (!MainConnection) throw RuntimeError(ErrObjectNotSet);
  return *MainConnection;
}

ado::Recordset RunBoundQuery(const QString& sql, const TextBinds& binds, ado::Connection* connection) {
  ado::Command command;
  command.setActiveConnection(ConnectionOrMain(connection));
  command.setCommandType(ado::adCmdText);
  command.setCommandText(sql);
  for (const auto& [name, value] : binds)
    command.Parameters().Append(ado::Parameter(name, ado::adVarChar, ado::adParamInput, 255, value));
  return command.Execute();
}

QString FieldText(ado::Field& field) { return field.IsNull() ? QString() : field.Text(); }

void CloseQuietly(ado::Recordset& rs) {
  try {
    if (rs.State() != ado::adStateClosed) rs.Close();
  } catch (...) {
  }
}

}  // namespace tarvik::core

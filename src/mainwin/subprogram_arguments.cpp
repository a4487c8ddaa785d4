// The top-level arguments of a stored subprogram from ALL_ARGUMENTS, as the
// call template and the debugger launch read them.
#include <QStringList>
#include <QVariant>

#include "core/globals.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "mainwin/subprogram_calls.h"
#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

namespace tarvik::mainwin {

namespace {

// The select list and the subprogram's conditions; a package's subprogram
// also by its package and overload.
QStringList ArgumentQueryHead(const QString& database, bool packaged) {
  QStringList lines{"SELECT ARGUMENT_NAME, ",
                    "       DATA_TYPE, ",
                    "       POSITION ",
                    "FROM   ALL_ARGUMENTS" + core::GetLinkSuffix(database) + " ",
                    "WHERE  OWNER = :P_OWNER ",
                    "AND    OBJECT_NAME = :P_NAME "};
  if (packaged)
    lines << "AND    PACKAGE_NAME = :P_PACKAGE "
          << "AND    (OVERLOAD IS NULL OR OVERLOAD = :P_OVERLOAD) ";
  return lines;
}

}  // namespace

QString DebuggerArgumentQuery(const QString& database, bool packaged) {
  QStringList lines = ArgumentQueryHead(database, packaged);
  if (!packaged) lines << "AND    PACKAGE_NAME IS NULL ";
  lines << "AND    DATA_LEVEL = 0 "
        << "ORDER BY POSITION ";
  return lines.join(QStringLiteral("\r\n"));
}

QString CallTemplateArgumentQuery(const QString& database, bool packaged) {
  QStringList lines = ArgumentQueryHead(database, packaged);
  if (!packaged) lines << "AND    PACKAGE_NAME IS NULL  " << "AND    OVERLOAD IS NULL ";
  lines << "AND    DATA_LEVEL = 0 " << "AND    ARGUMENT_NAME IS NOT NULL" << "AND    POSITION > 0 "
        << "ORDER BY POSITION ";
  return lines.join(QStringLiteral("\r\n"));
}

std::vector<ArgumentRow> ReadArgumentRows(const QString& sql, const QString& owner, const QString& name,
                                          const QString& package, const QString& overload, bool packaged) {
  if (!core::MainConnection) throw core::RuntimeError(core::ErrObjectNotSet);
  ado::Command cmd;
  cmd.setActiveConnection(*core::MainConnection);
  cmd.setCommandType(ado::adCmdText);
  cmd.setCommandText(sql);
  auto bind = [&](const char* marker, const QString& value) {
    cmd.Parameters().Append(cmd.CreateParameter(marker, ado::adVarChar, ado::adParamInput, 255,
                                                value.isEmpty() ? QVariant() : QVariant(value)));
  };
  bind("P_OWNER", owner);
  bind("P_NAME", name);
  if (packaged) {
    bind("P_PACKAGE", package);
    bind("P_OVERLOAD", overload);
  }
  ado::Recordset rs = cmd.Execute();
  std::vector<ArgumentRow> rows;
  while (!rs.Eof()) {
    ArgumentRow row;
    row.name = rs.Fields("ARGUMENT_NAME").Value().toString();
    row.dataType = rs.Fields("DATA_TYPE").Value().toString();
    row.position = rs.Fields("POSITION").Value().toInt();
    rows.push_back(row);
    rs.MoveNext();
  }
  rs.Close();
  return rows;
}

}  // namespace tarvik::mainwin

#include "core/queries.h"

#include "core/globals.h"
#include "core/messages.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "platform/ado/command.h"
#include "platform/ado/recordset.h"

namespace tarvik::core {

namespace {

ado::Parameter textParameter(const QString& name, long size, const QVariant& value) {
  return ado::Parameter(name, ado::adVarChar, ado::adParamInput, size, value);
}

}  // namespace

QString QueryScalar(const QString& sql, ado::Connection* connection) {
  ado::Recordset rs;
  try {
    rs.Open(sql, ConnectionOrMain(connection));
    QString result;
    if (!rs.Eof()) result = FieldText(rs.Fields(0));
    rs.Close();
    return result;
  } catch (const std::exception& e) {
    CloseQuietly(rs);
    ShowErrorBox(ErrorDescription(e));
    return QString();
  }
}

QString JoinQueryColumn(const QString& sql, const QString& separator) {
  QString joined;
  ado::Recordset rs;
  try {
    rs.Open(sql, ConnectionOrMain(nullptr));
    while (!rs.Eof()) {
      const QString value = FieldText(rs.Fields(0));
      if (joined.isEmpty()) {
        joined += value;
      } else {
        joined += separator + value;
      }
      rs.MoveNext();
    }
    rs.Close();
  } catch (const ado::AdoError& e) {
    CloseQuietly(rs);
    ShowDbError(static_cast<int32_t>(e.Number()));
  } catch (const RuntimeError& e) {
    CloseQuietly(rs);
    ShowDbError(e.number());
  } catch (const std::exception&) {
    CloseQuietly(rs);
    ShowDbError(ErrProvider);
  }
  return joined;
}

QString GetSqlTextByHash(double hashValue) {
  QString text;
  ado::Recordset rs;
  try {
    ado::Command command;
    command.setActiveConnection(ConnectionOrMain(nullptr));
    command.setCommandText(QStringLiteral(
        "SELECT SQL_TEXT FROM V$SQLTEXT WHERE HASH_VALUE = :P_HASH_VALUE ORDER BY PIECE"));
    command.setCommandType(ado::adCmdText);
    command.Parameters().Append(textParameter(QStringLiteral("P_HASH_VALUE"), 255, QString::number(hashValue, 'g', 15)));
    rs = command.Execute();
    while (!rs.Eof()) {
      text += FieldText(rs.Fields(0));
      rs.MoveNext();
    }
    rs.Close();
  } catch (const std::exception& e) {
    ShowErrorBox(ErrorDescription(e));
    CloseQuietly(rs);
  }
  return text;
}

int32_t QueryToArray(const QString& sql, QueryTable& table, ado::Connection* connection) {
  ado::Recordset rs;
  try {
    rs.setCursorLocation(ado::adUseClient);
    rs.Open(sql, ConnectionOrMain(connection), ado::adOpenStatic, ado::adLockOptimistic, ado::adCmdText);
    const long count = rs.RecordCount();
    if (count <= 0) {
      rs.Close();
      return 0;
    }
    const int fields = rs.Fields().Count();
    table.assign(static_cast<size_t>(count) + 1, std::vector<QString>(static_cast<size_t>(fields) + 1));
    for (long r = 1; r <= count && !rs.Eof(); ++r) {
      for (int i = 1; i <= fields; ++i) table[static_cast<size_t>(r)][static_cast<size_t>(i)] = FieldText(rs.Fields(i - 1));
      rs.MoveNext();
    }
    rs.Close();
    return static_cast<int32_t>(count);
  } catch (const std::exception& e) {
    CloseQuietly(rs);
    MsgBox(ErrorDescription(e), BoxIcon::Critical, AppTitle);
    return -1;
  }
}

void SetModuleAdo(ado::Connection* connection, const QString& module, const QString& action) {
  try {
    if (!connection) throw RuntimeError(ErrObjectNotSet);
    ado::Command command;
    command.setActiveConnection(*connection);
    command.setCommandText(QStringLiteral("begin SYS.DBMS_APPLICATION_INFO.SET_MODULE(?, ?); end;"));
    command.setCommandType(ado::adCmdText);
    command.Parameters().Append(textParameter(QStringLiteral("P_MODUL"), 48, module));
    command.Parameters().Append(textParameter(QStringLiteral("P_ACTION"), 32, action));
    command.Execute(nullptr, ado::adExecuteNoRecords);
  } catch (const std::exception& e) {
    ShowErrorBox(ErrorDescription(e));
  }
}

}  // namespace tarvik::core

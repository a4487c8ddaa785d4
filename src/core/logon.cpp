#include "core/logon.h"

#include <QCoreApplication>

#include <limits>

#include "core/globals.h"
#include "core/localstore.h"
#include "core/mainhooks.h"
#include "core/messages.h"
#include "core/picklists.h"
#include "core/queries.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "platform/ado/connection.h"

namespace tarvik::core {

namespace {

void closeIgnoringErrors(std::shared_ptr<ado::Connection>& connection) {
  if (connection) {
    try {
      if (connection->State() != ado::adStateClosed) {
        try {
          connection->RollbackTrans();
        } catch (...) {
        }
        connection->Close();
      }
    } catch (...) {
      // The old connection goes whatever happens.
    }
  }
  connection.reset();
}

int32_t toInt32(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok) throw RuntimeError(ErrTypeMismatch);
  const double rounded = std::nearbyint(value);
  if (rounded < std::numeric_limits<int32_t>::min() || rounded > std::numeric_limits<int32_t>::max()) {
    throw RuntimeError(ErrOverflow);
  }
  return static_cast<int32_t>(rounded);
}

}  // namespace

QString MainConnectionString(const QString& userName, const QString& password, const QString& dataSource) {
  return QStringLiteral("Provider=OraOLEDB.Oracle;User ID=") + userName + QStringLiteral(";Password=") +
         password + QStringLiteral(";Data Source=") + dataSource + QStringLiteral(";Persist Security Info=True");
}

QString MainCaption() {
  return QStringLiteral("Tarvik (") + CurrentUser + QChar('@') + CurrentDataSource + QChar(')');
}

double ParseOracleVersion(const QString& banner) {
  if (banner.isEmpty()) return 0;
  const qsizetype release = banner.indexOf(QStringLiteral("Release"));
  if (release < 0) throw RuntimeError(ErrInvalidCall);
  QString text = banner.mid(release);
  text.remove(QStringLiteral("Release "));
  const qsizetype blank = text.indexOf(QChar(' '));
  if (blank < 0) throw RuntimeError(ErrInvalidCall);
  text = text.left(blank);
  const qsizetype firstDot = text.indexOf(QChar('.'));
  const qsizetype secondDot = firstDot < 0 ? -1 : text.indexOf(QChar('.'), firstDot + 1);
  if (secondDot < 0) throw RuntimeError(ErrInvalidCall);
  text = text.left(secondDot);
  bool ok = false;
  const double version = text.toDouble(&ok);  // C locale: "." is the decimal point
  if (!ok) throw RuntimeError(ErrTypeMismatch);
  return version;
}

bool LogOn(const QString& userName, const QString& password, const QString& dataSource,
           std::shared_ptr<ado::Connection>& connection) {
  closeIgnoringErrors(connection);
  try {
    connection = std::make_shared<ado::Connection>();
    connection->setConnectionString(MainConnectionString(userName, password, dataSource));
    connection->setConnectionTimeout(10);
    // The credentials also go as separate arguments, so a password holding
    // ";" or "=" still logs on.
    connection->Open(QString(), userName, password);

    CurrentUser = userName.toUpper();
    CurrentPassword = password.toUpper();
    CurrentDataSource = dataSource.toUpper();

    MainDatabaseName =
        ToProperCase(QueryScalar(QStringLiteral("SELECT sys_context('USERENV', 'DB_NAME') FROM DUAL"),
                                 MainConnection.get()) +
                     QStringLiteral("(Local)"));
    SessionAudsid = toInt32(QueryScalar(QStringLiteral("SELECT sys_context('USERENV', 'SESSIONID') FROM DUAL"),
                                        MainConnection.get()));
    OracleVersion = ParseOracleVersion(QueryScalar(QStringLiteral("SELECT BANNER FROM V$VERSION"), MainConnection.get()));

    SaveLogon(userName, password, dataSource);

    if (const auto& setCaption = mainWindowHooks().SetCaption) setCaption(MainCaption());

    ObjectsViewName = CanSelectFrom(QStringLiteral("DBA_OBJECTS"), false) ? QStringLiteral("DBA_OBJECTS")
                                                                          : QStringLiteral("ALL_OBJECTS");
    return true;
  } catch (const std::exception& e) {
    ShowErrorBox(ErrorDescription(e));
    return false;
  }
}

void Disconnect() {
  try {
    if (!MainConnection) return;
    if (MainConnection->State() != ado::adStateClosed) MainConnection->Close();
  } catch (...) {
    // Exit goes on whatever the connection says.
  }
  MainConnection.reset();
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

bool CloseConnection(std::shared_ptr<ado::Connection>& connection) {
  try {
    if (!connection) throw RuntimeError(ErrObjectNotSet);
    connection->Close();
    connection.reset();
    return true;
  } catch (const std::exception& e) {
    MsgBox(ErrorDescription(e), BoxIcon::Critical, QStringLiteral("Logon Error"));
    return false;
  }
}

}  // namespace tarvik::core

#pragma once
// The main connection and the logon that (re)opens it and fills the
// session globals (core/globals.h).

#include <QString>

#include <memory>

namespace tarvik::ado {
class Connection;
}

namespace tarvik::core {

// Closes what `connection` holds, opens a new connection, fills the
// session globals, records the logon in the local store, sets the main
// caption and chooses ObjectsViewName. Failures are shown in the error
// box; returns true on success. Every caller passes MainConnection.
bool LogOn(const QString& userName, const QString& password, const QString& dataSource,
           std::shared_ptr<ado::Connection>& connection);
// Closes and releases MainConnection at exit; ignores every error.
void Disconnect();
// Closes the connection and empties the variable; on failure a "Logon
// Error" box and false, the variable keeps its connection.
bool CloseConnection(std::shared_ptr<ado::Connection>& connection);

// The connection string of the main connection.
QString MainConnectionString(const QString& userName, const QString& password, const QString& dataSource);
// "Tarvik (" + CurrentUser + "@" + CurrentDataSource + ")".
QString MainCaption();
// major.minor of the banner's release ("...Release 10.2.0.1.0 - Prod" -> 10.2);
// 0 for an empty banner; a banner without a release throws RuntimeError.
double ParseOracleVersion(const QString& banner);

}  // namespace tarvik::core

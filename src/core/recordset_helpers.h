#pragma once
// Small pieces the query helpers, fillers and pick lists share.

#include <QString>

#include <utility>
#include <vector>

namespace tarvik::ado {
class Connection;
class Field;
class Recordset;
}  // namespace tarvik::ado

namespace tarvik::core {

// The given connection, or MainConnection; raises "object not set" when
// neither is open.
ado::Connection& ConnectionOrMain(ado::Connection* connection = nullptr);
// Runs a statement with text values bound by position (character
// parameters of at most 255 characters) on the given connection or
// MainConnection.
using TextBinds = std::vector<std::pair<QString, QString>>;
ado::Recordset RunBoundQuery(const QString& sql, const TextBinds& binds, ado::Connection* connection = nullptr);
// A field's text; "" for NULL.
QString FieldText(ado::Field& field);
// Closes a recordset after a failure; the failure itself is what is
// reported, so an error of the close is dropped.
void CloseQuietly(ado::Recordset& rs);

}  // namespace tarvik::core

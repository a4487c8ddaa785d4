#pragma once
// Small pieces the query helpers, fillers and pick lists share.

#include <QString>

namespace tarvik::ado {
class Connection;
class Field;
class Recordset;
}  // namespace tarvik::ado

namespace tarvik::core {

// The given connection, or MainConnection; raises "object not set" when
// neither is open.
ado::Connection& ConnectionOrMain(ado::Connection* connection = nullptr);
// A field's text; "" for NULL.
QString FieldText(ado::Field& field);
// Closes a recordset after a failure; the failure itself is what is
// reported, so an error of the close is dropped.
void CloseQuietly(ado::Recordset& rs);

}  // namespace tarvik::core

#pragma once
// Query helpers: single values, joined columns and whole results from a
// connection, and the module/action names of a session. Each reports its
// own failure and returns a fallback value.

#include <QString>

#include <cstdint>
#include <vector>

namespace tarvik::ado {
class Connection;
}
namespace tarvik::oo4o {
class OraDatabase;
}

namespace tarvik::core {

// A result copied into a table: rows and columns from 1, row 0 and
// column 0 empty, every value as text (NULL as "").
using QueryTable = std::vector<std::vector<QString>>;

// First column of the first row as text; "" for no row, NULL or failure
// (the failure in the error box). A null connection means MainConnection.
QString QueryScalar(const QString& sql, ado::Connection* connection = nullptr);
// The same over an OO4O database; a null database gives "" at once, silently.
QString QueryScalarOO4O(const QString& sql, oo4o::OraDatabase* database);
// The first column of every row on MainConnection joined by the separator;
// empty values before the first non-empty one add no separator.
QString JoinQueryColumn(const QString& sql, const QString& separator);
// The full text of a statement in the server's shared SQL area.
QString GetSqlTextByHash(double hashValue);
// Copies the result into `table` (see QueryTable); returns the row count,
// 0 (table untouched) for no row, -1 on failure.
int32_t QueryToArray(const QString& sql, QueryTable& table, ado::Connection* connection);
// DBMS_APPLICATION_INFO.SET_MODULE on the connection; failures in the error box.
void SetModuleAdo(ado::Connection* connection, const QString& module, const QString& action);
// The same over OO4O; failures reach the caller.
void SetModuleOO4O(oo4o::OraDatabase* database, const QString& module, const QString& action);

}  // namespace tarvik::core

#pragma once
// The errors pending on a connection, read and cleared in one step.

#include <QStringList>

namespace tarvik::ado {
class Connection;
}

namespace tarvik::core {

// Descriptions of the connection's pending errors in order; the
// collection is empty afterwards. A null connection has none.
QStringList TakePendingErrors(ado::Connection* connection);

}  // namespace tarvik::core

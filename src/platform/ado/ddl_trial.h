#pragma once
// Whether DDL would run on a connection, found without changing anything.

#include <QStringList>

#include "platform/ado/connection.h"

namespace tarvik::ado {

// Checks that the statements would run, one after the other: the embedded
// server runs them in a transaction it rolls back. The first failure
// raises AdoError as Execute would; a Jet connection cannot check.
void TryDdl(const Connection& connection, const QStringList& statements);

}  // namespace tarvik::ado

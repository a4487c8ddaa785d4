#pragma once
// The store file behind the Jet provider: created with its tables when it
// is missing, and given the Jet functions (Now, UCase) its statements use.

#include <QString>

namespace tarvik::ado {
class Connection;
}

namespace tarvik::core {

// Creates the file (owner-only permissions: it holds passwords) with the
// tables Logon, Open, Item and Breakpoint when it does not exist.
void EnsureLocalStoreFile(const QString& path);
// Registers Now() and UCase() on an open store connection.
void RegisterJetFunctions(ado::Connection& connection);

}  // namespace tarvik::core

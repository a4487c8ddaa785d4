#pragma once
// Opens MainConnection on a fresh demo database without LogOn, for tests
// of the helpers that only need a connection.

#include <memory>

#include "core/globals.h"
#include "core/logon.h"
#include "platform/ado/recordset.h"

namespace tarvik::test {

inline void OpenMainConnection(const QString& user, const QString& password) {
  core::MainConnection = std::make_shared<ado::Connection>();
  core::MainConnection->Open(core::MainConnectionString(user, password, QStringLiteral("ORCL")));
}

}  // namespace tarvik::test

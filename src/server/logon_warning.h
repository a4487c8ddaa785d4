#pragma once
// A logon may succeed with a warning (ORA-28002: the password will expire
// within N days); the client layer hands it on.

#include <optional>

#include "server/api.h"

namespace tarvik::server {

// The warning the session's logon gave, if any.
std::optional<OraError> logonWarning(const Session& session);

}  // namespace tarvik::server

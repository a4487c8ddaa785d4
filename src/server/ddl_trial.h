#pragma once
// Whether DDL would run, found without changing anything: what a tool
// checks before it drops an object to create it again.

#include <string>
#include <vector>

#include "server/api.h"

namespace tarvik::server {

// Runs the statements in order inside one transaction that is then rolled
// back, so each sees what the ones before it did. The first that fails
// throws its error; either way the database keeps what it held. The
// session's pending work is committed first, as the statements themselves
// would. Only DDL may be given (std::invalid_argument otherwise): the
// other statements' work is not undone by the rollback.
void tryDdl(Session& session, const std::vector<std::string>& statements);

}  // namespace tarvik::server

#pragma once
// Triggers that fire: installs the DML path's trigger hook.

namespace tarvik::server::plsql {

void installTriggers();

}  // namespace tarvik::server::plsql

#pragma once
// Plugs the dictionary, the DDL/DCL executors, security and PL/SQL into
// the engine's hooks; called once per process by the engine.

namespace tarvik::server::dictionary {

void install();

}  // namespace tarvik::server::dictionary

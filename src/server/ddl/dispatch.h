#pragma once
// Registers the DDL/DCL executors with the engine, by leading keyword.

namespace tarvik::server::ddl {

void registerExecutors();

}  // namespace tarvik::server::ddl

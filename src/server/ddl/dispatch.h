#pragma once
// Registers the DDL/DCL executors with the engine, by leading keyword.

namespace tarvik::server::ddl {

void registerExecutors();
// Full scans of index-organized tables follow their key.
void registerScanOrder();
// INVALID views compile again when a statement reads them.
void registerViewCompiler();
// SET ROLE, for the session that runs it.
void registerSetRole();

}  // namespace tarvik::server::ddl

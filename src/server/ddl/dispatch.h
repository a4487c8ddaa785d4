#pragma once
// Registers the DDL/DCL executors with the engine, by leading keyword.

namespace tarvik::server::ddl {

void registerExecutors();
// Full scans of index-organized tables follow their key.
void registerScanOrder();

}  // namespace tarvik::server::ddl

#pragma once
// The exp and imp programs' bodies, apart from main() so tests and
// benchmarks can reach them.

namespace tarvik::utilities {

// Exit status 0 on success, non-zero when the run failed.
int RunExport(int argc, char** argv);
int RunImport(int argc, char** argv);

}  // namespace tarvik::utilities

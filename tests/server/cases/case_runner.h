#pragma once
// Runs case files: statements with their expected rows or errors, against a
// fresh database each (docs/server-engine-cases.md).

#include <ostream>
#include <string>

namespace tarvik::test {

struct CaseTotals {
  int passed = 0;
  int failed = 0;
};

// Runs one file; failures are printed to `out` with expected and actual.
CaseTotals runCaseFile(const std::string& path, std::ostream& out);

}  // namespace tarvik::test

#include <iostream>

#include "case_runner.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: server_cases FILE...\n";
    return 2;
  }
  tarvik::test::CaseTotals all;
  for (int i = 1; i < argc; ++i) {
    auto t = tarvik::test::runCaseFile(argv[i], std::cout);
    all.passed += t.passed;
    all.failed += t.failed;
  }
  std::cout << all.passed << " passed, " << all.failed << " failed" << std::endl;
  return all.failed == 0 ? 0 : 1;
}

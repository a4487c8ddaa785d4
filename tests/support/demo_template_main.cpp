// CTest's demo_database fixture: builds the build tree's demo database
// template when it is missing or stale, before the tests that copy it run
// side by side.
#include <iostream>

#include "support/demo_database.h"

int main() {
  QString error;
  if (!tarvik::test::ensureDemoTemplate(error)) {
    std::cerr << error.toStdString() << std::endl;
    return 1;
  }
  std::cout << tarvik::test::demoTemplateFolder().toStdString() << " is current" << std::endl;
  return 0;
}

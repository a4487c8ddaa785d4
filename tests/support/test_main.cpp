// Shared main of every test executable: window tests run offscreen, so
// the harness, not the user, chooses the platform plugin.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/ui/design_font.h"
#include "support/child_process.h"

int main(int argc, char** argv) {
  if (auto child = tarvik::test::requestedChildEntry()) {
    child();
    return 0;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tarvik"));
  // Windows are measured in the font the program draws them in.
  tarvik::ui::UseDesignFont();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

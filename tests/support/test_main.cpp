// Shared main of every test executable: window tests run offscreen, so
// the harness, not the user, chooses the platform plugin.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

#include "platform/ui/design_font.h"
#include "support/child_process.h"

int main(int argc, char** argv) {
  if (auto child = tarvik::test::requestedChildEntry()) {
    child();
    return 0;
  }
  // No test makes or changes the user's own Oracle home: a test that finds
  // no ORACLE_HOME gets one made in a folder of this run.
  QTemporaryDir data(QDir::tempPath() + QStringLiteral("/tarvik-data-XXXXXX"));
  if (!data.isValid()) {
    std::fprintf(stderr, "no temporary folder for XDG_DATA_HOME\n");
    return 1;
  }
  qputenv("XDG_DATA_HOME", data.path().toUtf8());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tarvik"));
  // Windows are measured in the font the program draws them in.
  tarvik::ui::UseDesignFont();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

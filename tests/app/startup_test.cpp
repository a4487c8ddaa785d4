#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <memory>

#include "app/startup.h"

TEST(Startup, ProgramFolderIsTheExecutablesFolderWithSlash) {
  const QString folder = tarvik::app::programFolder();
  EXPECT_TRUE(folder.endsWith('/'));
  EXPECT_EQ(folder, QCoreApplication::applicationDirPath() + '/');
}

TEST(Startup, MainWindowOpensWithTitle) {
  std::unique_ptr<QWidget> window(tarvik::app::createStartupWindow());
  ASSERT_NE(window, nullptr);
  window->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Tarvik")));
}

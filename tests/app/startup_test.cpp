#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <memory>

#include "app/startup.h"
#include "core/globals.h"
#include "core/logon.h"
#include "mainwin/frm_oracle.h"
#include "platform/ui/message_box.h"
#include "support/demo_database.h"
#include "support/program_folder.h"

using namespace tarvik;

TEST(Startup, ProgramFolderIsTheExecutablesFolderWithSlash) {
  const QString folder = tarvik::app::programFolder();
  EXPECT_TRUE(folder.endsWith('/'));
  EXPECT_EQ(folder, QCoreApplication::applicationDirPath() + '/');
}

TEST(Startup, NobodyLoggedOnMeansNoWindow) {
  mainwin::frmOracle::logonDialog() = [](QWidget*) {};
  core::CurrentUser.clear();
  EXPECT_EQ(tarvik::app::createStartupWindow(), nullptr);
  mainwin::frmOracle::logonDialog() = nullptr;
}

TEST(Startup, MainWindowOpensWithTheLogonInItsTitle) {
  test::DemoDatabase db;
  ASSERT_TRUE(db.isValid()) << db.error().toStdString();
  test::TempProgramFolder folder;
  ui::MsgBoxRecorder boxes;
  mainwin::frmOracle::logonDialog() = [&](QWidget*) {
    core::ProgramFolder = folder.path();
    core::LogOn("SCOTT", "TIGER", "ORCL", core::MainConnection);
  };
  std::unique_ptr<QWidget> window(tarvik::app::createStartupWindow());
  ASSERT_NE(window, nullptr);
  window->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Tarvik (SCOTT@ORCL)"));
  window.reset();
  core::Disconnect();
  mainwin::frmOracle::logonDialog() = nullptr;
}

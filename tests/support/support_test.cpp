#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include "support/program_folder.h"

namespace tarvik::test {

TEST(TempProgramFolder, IsAFreshFolderEndingInSlashAndGoesAway) {
  QString kept;
  {
    TempProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_TRUE(folder.path().endsWith('/'));
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    QFile f(folder.filePath("oracle"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    kept = folder.path();
    TempProgramFolder other;
    EXPECT_NE(other.path(), folder.path());
  }
  if (qEnvironmentVariableIsEmpty("TARVIK_KEEP_TEMP")) {
    EXPECT_FALSE(QDir(kept).exists());
  }
}

TEST(TempProgramFolder, CopiesFromTheSourceTree) {
  TempProgramFolder folder;
  ASSERT_TRUE(folder.copyFromSource("CMakeLists.txt", "copy.txt"));
  EXPECT_TRUE(QFile::exists(folder.filePath("copy.txt")));
  EXPECT_FALSE(folder.copyFromSource("no/such/file"));
}

TEST(TestHarness, RunsOffscreen) {
  EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
}

}  // namespace tarvik::test

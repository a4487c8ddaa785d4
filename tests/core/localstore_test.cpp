#include <gtest/gtest.h>

#include <QFile>
#include <QThread>

#include "core/globals.h"
#include "core/localstore.h"
#include "core/mainhooks.h"
#include "platform/ui/message_box.h"
#include "support/program_folder.h"

namespace tarvik::core {
namespace {

class LocalStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    savedFolder_ = ProgramFolder;
    ProgramFolder = folder_.path();
    mainWindowHooks().FillLogonMenu = [this](const std::vector<DropDownEntry>& entries) { logonMenu_ = entries; };
    mainWindowHooks().FillRecentFiles = [this](const std::vector<DropDownEntry>& entries) { recentMenu_ = entries; };
  }
  void TearDown() override {
    ProgramFolder = savedFolder_;
    mainWindowHooks().FillLogonMenu = nullptr;
    mainWindowHooks().FillRecentFiles = nullptr;
  }
  QueryTable history() {
    QueryTable table;
    LoadLogonHistory(table);
    return table;
  }

  test::TempProgramFolder folder_;
  QString savedFolder_;
  ui::MsgBoxRecorder boxes_;
  std::vector<DropDownEntry> logonMenu_, recentMenu_;
};

TEST_F(LocalStoreTest, KeepsTheTenNewestLogonsAcrossOperations) {
  for (int i = 1; i <= 11; ++i) SaveLogon(QStringLiteral("user%1").arg(i), QStringLiteral("pw%1").arg(i), "orcl");
  EXPECT_EQ(boxes_.count(), 0);
  QueryTable table;
  ASSERT_EQ(LoadLogonHistory(table), 10);
  EXPECT_EQ(table[1][1], "user11");
  EXPECT_EQ(table[1][2], "pw11");
  EXPECT_EQ(table[1][3], "orcl");
  EXPECT_EQ(table[10][1], "user2");  // user1 was the oldest and went
  EXPECT_TRUE(table[0][1].isEmpty());
  EXPECT_TRUE(table[1][0].isEmpty());
  ASSERT_EQ(logonMenu_.size(), 10u);
  EXPECT_EQ(logonMenu_[0].Text, "user11@orcl");
  EXPECT_EQ(logonMenu_[0].Tag, "pw11");
}

TEST_F(LocalStoreTest, SameLogonInOtherCaseUpdatesItsRowAndMovesItUp) {
  SaveLogon("scott", "tiger", "orcl");
  SaveLogon("hr", "hr", "");
  SaveLogon("SCOTT", "Tiger2", "ORCL");
  QueryTable table;
  ASSERT_EQ(LoadLogonHistory(table), 2);
  EXPECT_EQ(table[1][1], "SCOTT");
  EXPECT_EQ(table[1][2], "Tiger2");
  EXPECT_EQ(table[1][3], "ORCL");
  EXPECT_EQ(table[2][1], "hr");
  ASSERT_EQ(logonMenu_.size(), 2u);
  EXPECT_EQ(logonMenu_[1].Text, "hr@");  // the "@" stays with an empty data source
}

TEST_F(LocalStoreTest, ApostrophesAreStoredAndMatched) {
  SaveLogon("o'brien", "it's", "orcl");
  SaveLogon("O'BRIEN", "it''s", "orcl");
  QueryTable table;
  ASSERT_EQ(LoadLogonHistory(table), 1);
  EXPECT_EQ(table[1][1], "O'BRIEN");
  EXPECT_EQ(table[1][2], "it''s");
  SaveRecentFile("/tmp/it's.sql", "0");
  SaveRecentFile("/TMP/IT'S.SQL", "2");
  ASSERT_EQ(recentMenu_.size(), 1u);
  EXPECT_EQ(recentMenu_[0].Text, "/tmp/it's.sql");
  EXPECT_EQ(recentMenu_[0].Tag, "2");
  EXPECT_EQ(boxes_.count(), 0);
}

TEST_F(LocalStoreTest, EmptyHistoryLeavesTheDropDownAlone) {
  logonMenu_ = {{"kept", "x"}};
  QueryTable table{{"untouched"}};
  EXPECT_EQ(LoadLogonHistory(table), 0);
  EXPECT_EQ(table[0][0], "untouched");
  RefreshLogonMenu();
  ASSERT_EQ(logonMenu_.size(), 1u);
  EXPECT_EQ(logonMenu_[0].Text, "kept");
}

TEST_F(LocalStoreTest, FontsRoundTripAndMissingRowsKeepFields) {
  FontSetting saved{"Grid", "NanumGothic", 11, true, false, true, false};
  SaveFontSetting(saved);
  GridFont = FontSetting{};
  EditorFont = FontSetting{"", "Keep", 9, false, true, false, false};
  LoadFontSettings();
  EXPECT_EQ(GridFont.ItemName, "Grid");
  EXPECT_EQ(GridFont.FontName, "NanumGothic");
  EXPECT_EQ(GridFont.FontSize, 11);
  EXPECT_TRUE(GridFont.Bold);
  EXPECT_FALSE(GridFont.Italic);
  EXPECT_TRUE(GridFont.Strikethrough);
  EXPECT_EQ(EditorFont.ItemName, "Editor");
  EXPECT_EQ(EditorFont.FontName, "Keep");  // no rows for it
  EXPECT_TRUE(EditorFont.Italic);
  saved.FontSize = 12;
  SaveFontSetting(saved);  // updates, no second set of rows
  LoadFontSettings();
  EXPECT_EQ(GridFont.FontSize, 12);
  EXPECT_EQ(boxes_.count(), 0);
}

TEST_F(LocalStoreTest, UnreadableStoreShowsTheErrorBoxAndSavesNothing) {
  QFile::remove(folder_.filePath("oracle"));
  ASSERT_TRUE(QDir().mkpath(folder_.filePath("oracle")));  // a folder where the file should be
  SaveLogon("scott", "tiger", "orcl");
  ASSERT_EQ(boxes_.count(), 1);
  EXPECT_EQ(boxes_.last().title, QStringLiteral("작업오류"));
  QueryTable table;
  EXPECT_EQ(LoadLogonHistory(table), 0);
}

TEST_F(LocalStoreTest, StoreFileIsPrivateToItsOwner) {
  SaveLogon("scott", "tiger", "orcl");
  const auto permissions = QFile::permissions(folder_.filePath("oracle"));
  EXPECT_FALSE(permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

}  // namespace
}  // namespace tarvik::core

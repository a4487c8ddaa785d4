#include <gtest/gtest.h>

#include "box_recorder.h"
#include "core/messages.h"

namespace tarvik::core {
namespace {

using test::iconOf;
using ui::MsgBoxRecorder;

TEST(MessageBoxes, FixedTitlesAndIcons) {
  MsgBoxRecorder boxes;
  ShowErrorBox(QStringLiteral("ORA-00942: table or view does not exist"));
  ShowNoticeBox(QStringLiteral("x"));
  ShowDoneBox(QStringLiteral("Complete!"));
  ShowUnderDevelopment();
  ASSERT_EQ(boxes.count(), 4);
  EXPECT_EQ(boxes.calls()[0].title, QStringLiteral("작업오류"));
  EXPECT_EQ(iconOf(boxes.calls()[0]), BoxIcon::Critical);
  EXPECT_EQ(boxes.calls()[0].prompt, QStringLiteral("ORA-00942: table or view does not exist"));
  EXPECT_EQ(boxes.calls()[1].title, QStringLiteral("작업지시"));
  EXPECT_EQ(iconOf(boxes.calls()[1]), BoxIcon::Exclamation);
  EXPECT_EQ(boxes.calls()[2].title, QStringLiteral("작업완료"));
  EXPECT_EQ(iconOf(boxes.calls()[2]), BoxIcon::Information);
  EXPECT_EQ(boxes.calls()[2].prompt, QString(10, ' ') + "Complete!" + QString(20, ' '));
  EXPECT_EQ(boxes.calls()[3].title, QStringLiteral("Tarvik"));
  EXPECT_EQ(iconOf(boxes.calls()[3]), BoxIcon::Information);
  EXPECT_EQ(boxes.calls()[3].prompt, QString(6, ' ') + QStringLiteral("개 발 중 . . .") + QString(20, ' '));
  EXPECT_EQ(boxes.calls()[3].prompt.size(), 37);
}

TEST(MessageBoxes, NoticePaddingByLength) {
  struct Case {
    int length;
    int before;
    int after;
  };
  for (const Case c : {Case{0, 15, 25}, Case{1, 14, 24}, Case{29, 0, 10}, Case{30, 0, 0}, Case{100, 0, 0}}) {
    const QString message(c.length, 'a');
    EXPECT_EQ(PadBoxText(message), QString(c.before, ' ') + message + QString(c.after, ' ')) << c.length;
  }
  // Korean text counts characters, not bytes.
  const QString korean = QStringLiteral("처리할 작업이 없습니다!");
  EXPECT_EQ(PadBoxText(korean), QString(8, ' ') + korean + QString(18, ' '));
}

TEST(MessageBoxes, DbErrorWithoutPendingErrors) {
  MsgBoxRecorder boxes;
  ShowDbError(0);
  EXPECT_EQ(boxes.count(), 0);
  ShowDbError(91);
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(iconOf(boxes.calls()[0]), BoxIcon::Exclamation);
  EXPECT_EQ(boxes.calls()[0].title, RuntimeErrorTitle);
  EXPECT_EQ(boxes.calls()[0].prompt, QStringLiteral("Error No. : 91\rError Message : ") + RuntimeErrorText(91));
  ShowDbError(-5);
  EXPECT_TRUE(boxes.calls()[1].prompt.startsWith(QStringLiteral("Error No. : -5\r")));
}

}  // namespace
}  // namespace tarvik::core

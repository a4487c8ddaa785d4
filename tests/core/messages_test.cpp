#include <gtest/gtest.h>

#include "box_recorder.h"
#include "core/messages.h"

namespace tarvik::core {
namespace {

using test::BoxRecorder;

TEST(MessageBoxes, FixedTitlesAndIcons) {
  BoxRecorder boxes;
  ShowErrorBox(QStringLiteral("ORA-00942: table or view does not exist"));
  ShowNoticeBox(QStringLiteral("x"));
  ShowDoneBox(QStringLiteral("Complete!"));
  ShowUnderDevelopment();
  ASSERT_EQ(boxes.boxes.size(), 4u);
  EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("작업오류"));
  EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::Critical);
  EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("ORA-00942: table or view does not exist"));
  EXPECT_EQ(boxes.boxes[1].title, QStringLiteral("작업지시"));
  EXPECT_EQ(boxes.boxes[1].icon, BoxIcon::Exclamation);
  EXPECT_EQ(boxes.boxes[2].title, QStringLiteral("작업완료"));
  EXPECT_EQ(boxes.boxes[2].icon, BoxIcon::Information);
  EXPECT_EQ(boxes.boxes[2].text, QString(10, ' ') + "Complete!" + QString(20, ' '));
  EXPECT_EQ(boxes.boxes[3].title, QStringLiteral("Tarvik"));
  EXPECT_EQ(boxes.boxes[3].icon, BoxIcon::Information);
  EXPECT_EQ(boxes.boxes[3].text, QString(6, ' ') + QStringLiteral("개 발 중 . . .") + QString(20, ' '));
  EXPECT_EQ(boxes.boxes[3].text.size(), 37);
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
  BoxRecorder boxes;
  ShowDbError(0);
  EXPECT_TRUE(boxes.boxes.empty());
  ShowDbError(91);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::Exclamation);
  EXPECT_EQ(boxes.boxes[0].title, RuntimeErrorTitle);
  EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Error No. : 91\rError Message : ") + RuntimeErrorText(91));
  ShowDbError(-5);
  EXPECT_TRUE(boxes.boxes[1].text.startsWith(QStringLiteral("Error No. : -5\r")));
}

}  // namespace
}  // namespace tarvik::core

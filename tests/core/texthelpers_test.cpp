#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QLabel>
#include <QLineEdit>

#include "core/globals.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"

namespace tarvik::core {
namespace {

TEST(ToProperCase, OnlyBlanksAndControlsStartWords) {
  EXPECT_EQ(ToProperCase("OBJECT_NAME"), "Object_name");
  EXPECT_EQ(ToProperCase("ORCL(Local)"), "Orcl(local)");
  EXPECT_EQ(ToProperCase("orcl(local)"), "Orcl(local)");
  EXPECT_EQ(ToProperCase("can undrop"), "Can Undrop");
  EXPECT_EQ(ToProperCase("a.b\tc\rd"), "A.b\tC\rD");
  EXPECT_EQ(ToProperCase(""), "");
}

TEST(QuoteIdent, PlainNamesBareOthersQuoted) {
  const std::pair<const char*, const char*> cases[] = {
      {"EMP", "EMP"},          {"SYS_C0001$#", "SYS_C0001$#"}, {"emp", "\"emp\""},
      {"My Table", "\"My Table\""}, {"A\"B", "\"A\"\"B\""},  {"TABLE", "\"TABLE\""},
      {"1ABC", "\"1ABC\""},    {"", "\"\""},                  {"USER", "\"USER\""},
  };
  for (const auto& [name, quoted] : cases) EXPECT_EQ(QuoteIdent(name), quoted) << name;
}

TEST(QuoteIdent, LiteralsDoubleApostrophes) {
  EXPECT_EQ(QuoteLiteral("O'Brien"), "'O''Brien'");
  EXPECT_EQ(EscapeLiteral("''"), "''''");
}

class SessionGlobals : public ::testing::Test {
 protected:
  void SetUp() override {
    savedUser_ = CurrentUser;
    savedDb_ = MainDatabaseName;
    CurrentUser = "SCOTT";
    MainDatabaseName = "Orcl(local)";
  }
  void TearDown() override {
    CurrentUser = savedUser_;
    MainDatabaseName = savedDb_;
  }
  QString savedUser_, savedDb_;
};

TEST_F(SessionGlobals, LinkSuffix) {
  EXPECT_EQ(GetLinkSuffix("Orcl(local)"), "");
  EXPECT_EQ(GetLinkSuffix(""), "");
  EXPECT_EQ(GetLinkSuffix("SALES"), "@SALES");
  EXPECT_EQ(GetLinkSuffix("Sales.World"), "@Sales.World");
  // A link name that is not a plain identifier cannot end the statement.
  EXPECT_EQ(GetLinkSuffix("ORCL(LOCAL)"), "@\"ORCL(LOCAL)\"");
  EXPECT_EQ(GetLinkSuffix("x\"; drop table emp; --"), "@\"x\"\"; drop table emp; --\"");
}

TEST_F(SessionGlobals, OwnerPrefix) {
  EXPECT_EQ(GetOwnerPrefix("SCOTT"), "");
  EXPECT_EQ(GetOwnerPrefix("PUBLIC"), "");
  EXPECT_EQ(GetOwnerPrefix(""), "");
  EXPECT_EQ(GetOwnerPrefix("HR"), "HR.");
  EXPECT_EQ(GetOwnerPrefix("scott"), "\"scott\".");
}

TEST(ByteText, HangulTakesTwoBytes) {
  const QString text = QStringLiteral("가나다AB");
  EXPECT_EQ(ByteLength(text), 8);
  EXPECT_EQ(LeftBytes(text, 4), QStringLiteral("가나"));
  EXPECT_EQ(LeftBytes(text, 8), text);
  EXPECT_EQ(LeftBytes(text, 20), text);
  EXPECT_EQ(LeftBytes(text, 3), QStringLiteral("가"));  // a cut lead byte is dropped
}

TEST(ByteText, MidAndPad) {
  EXPECT_EQ(MidBytes("ABCDE", 2, 0), "BCDE");
  EXPECT_EQ(MidBytes("ABCDE", 7, 0), "");
  EXPECT_EQ(MidBytes("ABCDE", 2, 2), "BC");
  EXPECT_THROW(MidBytes("ABCDE", 0, 1), RuntimeError);
  EXPECT_EQ(PadBytes("  AB ", 6, "*"), "AB****");
  EXPECT_EQ(PadBytes("  AB ", 6, ""), "AB    ");
  EXPECT_EQ(PadBytes("ABCDEFGH", 6, " "), "ABCDEF");
  EXPECT_EQ(PadBytes("A", 5, QStringLiteral("가")), QStringLiteral("A가가"));
}

TEST(ControlHelpers, ReadOnlyByControlKind) {
  QLineEdit text;
  SetControlReadOnly(&text, true);
  EXPECT_TRUE(text.isReadOnly());
  EXPECT_EQ(text.palette().color(QPalette::Base), QColor(0xE0, 0xE0, 0xE0));
  SetControlReadOnly(&text, false);
  EXPECT_FALSE(text.isReadOnly());
  EXPECT_EQ(text.palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));

  QLabel label;
  const QColor before = label.palette().color(QPalette::Active, QPalette::Base);
  SetControlReadOnly(&label, true);
  EXPECT_FALSE(label.isEnabled());
  EXPECT_EQ(label.palette().color(QPalette::Active, QPalette::Base), before);

  QComboBox combo;
  combo.addItems({"A", "B"});
  SetControlReadOnly(&combo, true);
  EXPECT_TRUE(combo.isEnabled());
  EXPECT_EQ(combo.palette().color(QPalette::Base), QColor(0xE0, 0xE0, 0xE0));
}

// The lock sits beside the combo's own children (model, view, line edit):
// locked, keys and wheel leave the value; unlocked, the model is intact.
TEST(ControlHelpers, ReadOnlyComboKeepsItsValueAndItsModel) {
  for (const bool editable : {false, true}) {
    SCOPED_TRACE(editable ? "editable" : "drop-down list");
    QComboBox combo;
    combo.setEditable(editable);
    combo.addItems({"A", "B", "C"});
    QAbstractItemModel* model = combo.model();
    auto press = [&combo](int key) {
      QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(&combo, &down);
    };
    SetControlReadOnly(&combo, true);
    SetControlReadOnly(&combo, true);
    press(Qt::Key_Down);
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&combo, &wheel);
    EXPECT_EQ(combo.currentIndex(), 0);

    SetControlReadOnly(&combo, false);
    ASSERT_EQ(combo.model(), model);
    EXPECT_EQ(combo.count(), 3);
    press(Qt::Key_Down);
    EXPECT_EQ(combo.currentIndex(), 1);
  }
}

TEST(WindowHelpers, CenterOffsetRoundsHalfToEvenThenHalves) {
  EXPECT_EQ(CenterOffset(1000, 400), 300);
  EXPECT_EQ(CenterOffset(1000.5, 400), 300);  // 600.5 -> 600
  EXPECT_EQ(CenterOffset(1001.5, 400), 301);  // 601.5 -> 602 -> 301
  EXPECT_EQ(CenterOffset(1001, 400), 300);    // 601 / 2 toward zero
  EXPECT_EQ(CenterOffset(400, 1001), -300);
}

TEST(FileHelpers, ExistsAndLength) {
  EXPECT_TRUE(FileExists(QDir::tempPath()));
  EXPECT_FALSE(FileExists(QDir::tempPath() + "/no-such-file-here"));
  EXPECT_FALSE(FileExists(""));
}

}  // namespace
}  // namespace tarvik::core

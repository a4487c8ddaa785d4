#include <gtest/gtest.h>

#include "platform/win/codepage.h"

using tarvik::win::CodePage;
using tarvik::win::StreamDecoder;

namespace {
const QString kHangul = QStringLiteral("한글");  // two characters, two bytes each
}

TEST(CodePage, ByteLengthCountsHangulAsTwoBytes) {
  EXPECT_EQ(CodePage::ByteLength(QStringLiteral("EMP")), 3);
  EXPECT_EQ(CodePage::ByteLength(kHangul), 4);
  EXPECT_EQ(CodePage::ByteLength(QStringLiteral("A") + kHangul), 5);
  EXPECT_EQ(CodePage::ByteLength(QString()), 0);
}

TEST(CodePage, CutsDropHalfCharacters) {
  struct Case {
    QString text;
    int start, n;
    QString expected;
  } cases[] = {
      {QStringLiteral("A") + kHangul, 1, 2, QStringLiteral("A")},         // lead byte alone dropped
      {QStringLiteral("A") + kHangul, 1, 3, QStringLiteral("A한")},
      {QStringLiteral("A") + kHangul, 3, 0, QStringLiteral("글")},         // starts on a trail byte
      {QStringLiteral("A") + kHangul, 2, 0, kHangul},                       // n = 0: to the end
      {QStringLiteral("ABCDEF"), 2, 3, QStringLiteral("BCD")},
      {QStringLiteral("ABC"), 5, 2, QString()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CodePage::MidBytes(c.text, c.start, c.n), c.expected) << c.text.toStdString() << " " << c.start << "," << c.n;
  EXPECT_EQ(CodePage::LeftBytes(kHangul, 3), QStringLiteral("한"));
  EXPECT_EQ(CodePage::LeftBytes(kHangul, 0), QString());
}

TEST(CodePage, PadBytesTrimsPadsAndCuts) {
  EXPECT_EQ(CodePage::PadBytes(QStringLiteral("  ID "), 6), QStringLiteral("ID    "));
  EXPECT_EQ(CodePage::PadBytes(kHangul, 6), kHangul + QStringLiteral("  "));
  EXPECT_EQ(CodePage::PadBytes(kHangul, 3), QStringLiteral("한"));  // cut through 글 drops it
  EXPECT_EQ(CodePage::PadBytes(QStringLiteral("AB"), 5, QStringLiteral("-x")), QStringLiteral("AB---"));
}

TEST(CodePage, EncodeRoundTripsAndReplacesUnmappable) {
  const QByteArray enc = CodePage::Encode(QStringLiteral("A한"));
  EXPECT_EQ(enc.size(), 3);
  EXPECT_EQ(CodePage::Decode(enc), QStringLiteral("A한"));
  EXPECT_EQ(CodePage::Encode(QStringLiteral("a\u0E01b")), QByteArray("a?b"));  // Thai has no CP949 form
}

TEST(CodePage, StreamDecoderJoinsCharactersSplitAcrossPieces) {
  const QByteArray bytes = CodePage::Encode(QStringLiteral("가나다 end"));
  StreamDecoder d;
  QString out;
  for (qsizetype i = 0; i < bytes.size(); ++i) out += d.Decode(bytes.mid(i, 1));
  out += d.Flush();
  EXPECT_EQ(out, QStringLiteral("가나다 end"));

  StreamDecoder utf8(QStringLiteral("UTF-8"));
  const QByteArray u = QStringLiteral("한").toUtf8();
  EXPECT_EQ(utf8.Decode(u.left(2)), QString());
  EXPECT_EQ(utf8.Decode(u.mid(2)), QStringLiteral("한"));
  EXPECT_EQ(utf8.Decode(u.left(1)), QString());
  EXPECT_EQ(utf8.Flush(), QString(QChar(0xFFFD)));  // a cut-off end is not lost silently
}

#include <gtest/gtest.h>

#include <QFile>

#include "core/program_file.h"
#include "editors/framework/qstring_printer.h"
#include "support/program_folder.h"

namespace tarvik::core {
namespace {

QString Write(const test::TempProgramFolder& folder, const QString& name, const QByteArray& bytes) {
  const QString path = folder.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

// UTF-8 (with or without its mark) and the legacy Korean code page both
// read as text, line ends as they are in the file.
TEST(ProgramFile, ReadsUtf8AndTheLegacyCodePage) {
  test::TempProgramFolder folder;
  const QString unit = QStringLiteral("-- 급여 계산\r\ncreate procedure pay is begin null; end;\r\n");
  const struct {
    const char* name;
    QByteArray bytes;
    QString text;
  } cases[] = {
      {"utf8.prc", unit.toUtf8(), unit},
      {"bom.prc", "\xEF\xBB\xBF" + unit.toUtf8(), unit},
      // 급여 계산 in CP949, LF line ends
      {"cp949.prc", "-- \xB1\xDE\xBF\xA9 \xB0\xE8\xBB\xEA\ncreate procedure pay is begin null; end;\n",
       QStringLiteral("-- 급여 계산\ncreate procedure pay is begin null; end;\n")},
      {"empty.prc", QByteArray(), QString()},
  };
  for (const auto& c : cases) {
    QString text = QStringLiteral("untouched"), error;
    EXPECT_TRUE(ReadProgramFile(Write(folder, c.name, c.bytes), text, error)) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ(error, "") << c.name;
  }
}

// A file that is gone, a folder, or binary bytes: an error naming the
// path, and the text untouched.
TEST(ProgramFile, RefusesWhatIsNoText) {
  test::TempProgramFolder folder;
  QByteArray binary;
  for (int i = 0; i < 256; ++i) binary += char(i);
  const QString image = Write(folder, "logo.prc", binary);
  const QString nul = Write(folder, "nul.prc", QByteArray("create procedure p is\0 begin null; end;", 38));
  const QString gone = folder.filePath(QStringLiteral("gone.prc"));
  for (const QString& path : {image, nul}) {
    QString text = QStringLiteral("untouched"), error;
    EXPECT_FALSE(ReadProgramFile(path, text, error));
    EXPECT_EQ(error, path + " : 텍스트 파일이 아닙니다!");
    EXPECT_EQ(text, "untouched");
  }
  for (const QString& path : {gone, folder.path()}) {
    QString text = QStringLiteral("untouched"), error;
    EXPECT_FALSE(ReadProgramFile(path, text, error)) << path.toStdString();
    EXPECT_TRUE(error.startsWith(path + " : ")) << error.toStdString();
    EXPECT_GT(error.size(), path.size() + 3) << "the reason follows";
    EXPECT_EQ(text, "untouched");
  }
}

}  // namespace
}  // namespace tarvik::core

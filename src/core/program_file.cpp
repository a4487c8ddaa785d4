#include "core/program_file.h"

#include "platform/win/files.h"

namespace tarvik::core {

namespace {

// Tab, line ends and form feed occur in sources; other control characters
// and undecodable bytes mean the file is something else.
bool IsProgramText(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == 0xFFFD) return false;
    if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r' && u != u'\f') return false;
  }
  return true;
}

}  // namespace

QString NotProgramTextMessage(const QString& path) {
  return path + QStringLiteral(" : 텍스트 파일이 아닙니다!");
}

bool ReadProgramFile(const QString& path, QString& text, QString& error) {
  QString content;
  QString readError;
  if (!win::TextFile::Read(path, content, &readError)) {
    error = path + QStringLiteral(" : ") + readError;
    return false;
  }
  if (!IsProgramText(content)) {
    error = NotProgramTextMessage(path);
    return false;
  }
  text = content;
  return true;
}

}  // namespace tarvik::core

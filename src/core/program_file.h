#pragma once
// Program unit files opened from the main window: text in UTF-8 (with or
// without a BOM) or the legacy ANSI code page, CR LF or LF line ends.

#include <QString>

namespace tarvik::core {

// Reads the whole file into `text`. False with `error` set, and `text`
// untouched, when the file cannot be read or holds binary bytes (NUL,
// other control characters, bytes that are no character in either
// encoding): such a file is not a program text.
bool ReadProgramFile(const QString& path, QString& text, QString& error);

// The notice that a file is no program text: "<path> : 텍스트 파일이 아닙니다!"
QString NotProgramTextMessage(const QString& path);

}  // namespace tarvik::core

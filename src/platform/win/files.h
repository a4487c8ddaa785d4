#pragma once
// File-system helpers: paths the windows build with "\" and the whole-file
// text reads and writes of scripts and parameter files.

#include <QString>

namespace tarvik::win {

// The program's own folder with a trailing "/": the local store `oracle`
// and the demo Oracle home live there.
QString ProgramFolder();
// Tests and the application set it; empty restores the default
// (QCoreApplication::applicationDirPath()).
void SetProgramFolder(const QString& folder);

// Maps "\" to "/" in a path built the Windows way.
QString NativePath(const QString& path);

// True for an existing file or folder.
bool FileExists(const QString& path);
// Length in bytes, 0 when the file does not exist.
qint64 GetFileLength(const QString& path);
// Removes a file; false when it could not be removed (a missing file is no error).
bool DeleteFile(const QString& path);

// "image.dat" in the current folder: the one place BLOB and BFILE pictures go.
QString ImageDatPath();

class TextFile {
 public:
  enum class Encoding { Utf8, Ansi };
  // Reads a whole file: a BOM (UTF-8, UTF-16) or valid UTF-8 is read as
  // such, anything else in the ANSI code page. False with *error set when
  // the file cannot be read.
  static bool Read(const QString& path, QString& text, QString* error = nullptr);
  // Writes a whole file, replacing it. `privateFile` makes it readable by
  // the owner only (files holding a password).
  static bool Write(const QString& path, const QString& text, Encoding encoding = Encoding::Utf8,
                    QString* error = nullptr, bool privateFile = false);
  // The decoding rule of Read, for bytes already in memory.
  static QString DecodeBytes(const QByteArray& bytes);
};

}  // namespace tarvik::win

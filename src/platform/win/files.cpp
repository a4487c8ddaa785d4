#include "platform/win/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "platform/win/codepage.h"

namespace tarvik::win {

namespace {
QString g_programFolder;
}

QString ProgramFolder() {
  QString f = g_programFolder;
  if (f.isEmpty()) f = QCoreApplication::applicationDirPath();
  if (!f.endsWith('/')) f += '/';
  return f;
}

void SetProgramFolder(const QString& folder) { g_programFolder = folder; }

QString NativePath(const QString& path) {
  QString p = path;
  p.replace('\\', '/');
  return p;
}

bool FileExists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(NativePath(path)); }

qint64 GetFileLength(const QString& path) {
  QFileInfo fi(NativePath(path));
  return fi.exists() && fi.isFile() ? fi.size() : 0;
}

bool DeleteFile(const QString& path) {
  const QString p = NativePath(path);
  return !QFileInfo::exists(p) || QFile::remove(p);
}

QString ImageDatPath() { return QDir::current().absoluteFilePath(QStringLiteral("image.dat")); }

QString TextFile::DecodeBytes(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  if (bytes.startsWith("\xFF\xFE")) {
    QStringDecoder d(QStringDecoder::Utf16LE);
    return d.decode(bytes.mid(2));
  }
  if (bytes.startsWith("\xFE\xFF")) {
    QStringDecoder d(QStringDecoder::Utf16BE);
    return d.decode(bytes.mid(2));
  }
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString s = utf8.decode(bytes);
  if (!utf8.hasError()) return s;
  return CodePage::Decode(bytes);
}

bool TextFile::Read(const QString& path, QString& text, QString* error) {
  QFile f(NativePath(path));
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = f.errorString();
    return false;
  }
  text = DecodeBytes(f.readAll());
  return true;
}

bool TextFile::Write(const QString& path, const QString& text, Encoding encoding, QString* error,
                     bool privateFile) {
  QFile f(NativePath(path));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    if (error) *error = f.errorString();
    return false;
  }
  if (privateFile) f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const QByteArray bytes = encoding == Encoding::Utf8 ? text.toUtf8() : CodePage::Encode(text);
  if (f.write(bytes) != bytes.size() || !f.flush()) {
    if (error) *error = f.errorString();
    return false;
  }
  return true;
}

}  // namespace tarvik::win

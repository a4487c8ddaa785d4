#include "support/program_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace tarvik::test {

namespace {
bool copyRecursively(const QString& from, const QString& to) {
  QFileInfo info(from);
  if (info.isFile()) {
    QFile::remove(to);
    return QFile::copy(from, to);
  }
  if (!info.isDir()) return false;
  if (!QDir().mkpath(to)) return false;
  const QDir src(from);
  for (const QFileInfo& entry : src.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
    if (!copyRecursively(entry.filePath(), to + '/' + entry.fileName())) return false;
  }
  return true;
}
}  // namespace

TempProgramFolder::TempProgramFolder() : dir_(QDir::tempPath() + "/tarvik-test-XXXXXX") {
  dir_.setAutoRemove(qEnvironmentVariableIsEmpty("TARVIK_KEEP_TEMP"));
}

QString TempProgramFolder::path() const { return dir_.path() + '/'; }

QString TempProgramFolder::filePath(const QString& name) const { return dir_.filePath(name); }

bool TempProgramFolder::copyFromSource(const QString& relative, const QString& target) const {
  return copyRecursively(sourcePath(relative), filePath(target.isEmpty() ? relative : target));
}

QString sourcePath(const QString& relative) {
  return QStringLiteral(TARVIK_SOURCE_DIR) + '/' + relative;
}

}  // namespace tarvik::test

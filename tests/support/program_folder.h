#pragma once

#include <QString>
#include <QTemporaryDir>

namespace tarvik::test {

// A temporary program folder for one test: the place where the local
// settings store and other per-installation files live. Removed with
// the fixture unless TARVIK_KEEP_TEMP is set.
class TempProgramFolder {
 public:
  TempProgramFolder();
  bool isValid() const { return dir_.isValid(); }
  // The folder with a trailing slash, as the program folder is kept.
  QString path() const;
  QString filePath(const QString& name) const;
  // Copies a file or folder from the source tree (e.g. "demo") into the folder.
  bool copyFromSource(const QString& relative, const QString& target = QString()) const;

 private:
  QTemporaryDir dir_;
};

// Absolute path of a file in the source tree.
QString sourcePath(const QString& relative);

}  // namespace tarvik::test

#include "support/demo_database.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "server/api.h"
#include "support/program_folder.h"

namespace tarvik::test {

namespace {

// A copy of a file with its mode that leaves the runs of zeros as holes:
// the lock and session files beside a database are 20 MB of mostly zeros,
// copied for every test.
bool copyFile(const QString& from, const QString& to) {
  const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  const int out = ::fstat(in, &st) == 0
                      ? ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                      : -1;
  bool ok = out >= 0;
  static const char zeros[64 * 1024] = {};
  char block[sizeof zeros];
  off_t at = 0;
  while (ok) {
    const ssize_t n = ::read(in, block, sizeof block);
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (std::memcmp(block, zeros, static_cast<size_t>(n)) != 0) ok = ::pwrite(out, block, static_cast<size_t>(n), at) == n;
    at += n;
  }
  ok = ok && ::ftruncate(out, at) == 0 && ::fchmod(out, st.st_mode & 07777) == 0;
  if (out >= 0 && ::close(out) != 0) ok = false;
  ::close(in);
  return ok;
}

bool copyTree(const QString& from, const QString& to, bool skipSqliteSideFiles) {
  const QFileInfo info(from);
  if (info.isFile()) {
    if (skipSqliteSideFiles && (from.endsWith(QStringLiteral("-wal")) || from.endsWith(QStringLiteral("-shm")))) {
      return true;
    }
    return copyFile(from, to);
  }
  if (!info.isDir() || !QDir().mkpath(to)) return false;
  const QDir dir(from);
  for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
    if (!copyTree(entry.filePath(), to + '/' + entry.fileName(), skipSqliteSideFiles)) return false;
  }
  return true;
}

// The template's folders, copied for every fixture.
constexpr const char* kParts[] = {"oracle_home", "scripts"};

// flock on the template's lock file: shared while a process reads the
// template, exclusive while one builds it. The kernel lets go when the
// holder dies, so a crashed build leaves no stale lock.
class FolderLock {
 public:
  explicit FolderLock(const QString& folder)
      : fd_(::open(QFile::encodeName(folder + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC,
                   0644)) {}
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool take(int how) {
    if (fd_ < 0) return false;
    while (::flock(fd_, how) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }

 private:
  int fd_;
};

QString keyPath(const QString& folder) { return folder + QStringLiteral("/key"); }

bool isBuiltFrom(const QString& folder, const QByteArray& key) {
  QFile file(keyPath(folder));
  return file.open(QIODevice::ReadOnly) && file.readAll() == key;
}

// ORCL and REMOTE built by logging on to them in a folder of their own,
// which then takes the template's place; the key is written last, so a
// build cut short is never taken for a template.
bool buildTemplate(const QString& demo, const QString& folder, const QByteArray& key, QString& error) {
  const QString building = folder + QStringLiteral(".building");
  QDir(building).removeRecursively();
  for (const char* part : kParts) {
    if (!copyTree(demo + '/' + QLatin1String(part), building + '/' + QLatin1String(part), false)) {
      error = QStringLiteral("cannot copy the demo folder into ") + building;
      return false;
    }
  }
  const std::string previous = server::oracleHome();
  server::setOracleHome((building + QStringLiteral("/oracle_home")).toStdString());
  for (const char* alias : {"ORCL", "REMOTE"}) {
    try {
      std::unique_ptr<server::Session> session = server::logon(alias, "SYSTEM", "MANAGER");
      session->close();
    } catch (const std::exception& e) {
      if (std::string(alias) == "ORCL") error = QStringLiteral("building ORCL: ") + QString::fromUtf8(e.what());
    }
  }
  server::setOracleHome(previous);
  QFile keyFile(keyPath(building));
  if (error.isEmpty() && (!keyFile.open(QIODevice::WriteOnly) || keyFile.write(key) != key.size() || !keyFile.flush())) {
    error = QStringLiteral("cannot write ") + keyFile.fileName();
  }
  keyFile.close();
  if (error.isEmpty()) {
    QDir(folder).removeRecursively();
    if (!QDir().rename(building, folder)) error = QStringLiteral("cannot move the built databases to ") + folder;
  }
  if (!error.isEmpty()) QDir(building).removeRecursively();
  return error.isEmpty();
}

// Runs `use` on the current template under a shared lock, building the
// template first when it is missing or stale.
bool withTemplate(const QString& demo, const QString& folder, const QByteArray& key, QString& error,
                  const std::function<bool(const QString&)>& use) {
  FolderLock lock(folder);
  if (!lock.take(LOCK_SH)) {
    error = QStringLiteral("cannot lock ") + folder;
    return false;
  }
  while (!isBuiltFrom(folder, key)) {
    // another process may build meanwhile: looked at again under the exclusive lock
    if (!lock.take(LOCK_EX)) {
      error = QStringLiteral("cannot lock ") + folder;
      return false;
    }
    if (!isBuiltFrom(folder, key) && !buildTemplate(demo, folder, key, error)) return false;
    if (!lock.take(LOCK_SH)) {
      error = QStringLiteral("cannot lock ") + folder;
      return false;
    }
  }
  return use(folder);
}

// The build tree's key, worked out once per process.
const QByteArray& buildTreeKey() {
  static const QByteArray key = [] {
    // written by the build whenever the server library changes
    QFile server(QStringLiteral(TARVIK_BINARY_DIR "/demo_template.server"));
    return demoTemplateKey(sourcePath(QStringLiteral("demo")),
                           server.open(QIODevice::ReadOnly) ? server.readAll() : QByteArray("no server hash"));
  }();
  return key;
}

}  // namespace

QString demoTemplateFolder() { return QStringLiteral(TARVIK_BINARY_DIR "/demo_template"); }

QByteArray demoTemplateKey(const QString& demo, const QByteArray& serverHash) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (const char* part : kParts) {
    const QString root = demo + '/' + QLatin1String(part);
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    files.sort();
    for (const QString& path : files) {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) continue;
      hash.addData((QLatin1String(part) + '/' + QDir(root).relativeFilePath(path)).toUtf8());
      hash.addData(QByteArrayView("\0", 1));
      hash.addData(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    }
  }
  hash.addData(serverHash);
  return hash.result().toHex();
}

bool ensureDemoTemplate(const QString& demo, const QString& folder, const QByteArray& key, QString& error) {
  return withTemplate(demo, folder, key, error, [](const QString&) { return true; });
}

bool ensureDemoTemplate(QString& error) {
  return ensureDemoTemplate(sourcePath(QStringLiteral("demo")), demoTemplateFolder(), buildTreeKey(), error);
}

DemoDatabase::DemoDatabase() : dir_(QDir::tempPath() + QStringLiteral("/tarvik-db-XXXXXX")) {
  dir_.setAutoRemove(qEnvironmentVariableIsEmpty("TARVIK_KEEP_TEMP"));
  hadHome_ = qEnvironmentVariableIsSet("ORACLE_HOME");
  savedHome_ = qgetenv("ORACLE_HOME");
  if (!dir_.isValid()) {
    error_ = QStringLiteral("no temporary folder");
    return;
  }
  const bool copied = withTemplate(sourcePath(QStringLiteral("demo")), demoTemplateFolder(), buildTreeKey(), error_,
                                   [&](const QString& folder) {
    for (const char* part : kParts) {
      if (!copyTree(folder + '/' + QLatin1String(part), dir_.path() + '/' + QLatin1String(part), true)) {
        error_ = QStringLiteral("cannot copy the built databases into ") + dir_.path();
        return false;
      }
    }
    return true;
  });
  if (!copied) return;
  qputenv("ORACLE_HOME", oracleHome().toUtf8());
  server::setOracleHome(oracleHome().toStdString());
}

DemoDatabase::~DemoDatabase() {
  if (hadHome_) {
    qputenv("ORACLE_HOME", savedHome_);
  } else {
    qunsetenv("ORACLE_HOME");
  }
}

QString DemoDatabase::oracleHome() const { return dir_.path() + QStringLiteral("/oracle_home"); }

QString DemoDatabase::creationLog(const QString& service) const {
  QFile log(oracleHome() + QStringLiteral("/oradata/") + service.toUpper() + QStringLiteral("/create.log"));
  if (!log.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(log.readAll());
}

}  // namespace tarvik::test

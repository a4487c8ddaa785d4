#include "support/demo_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

#include "server/api.h"
#include "support/program_folder.h"

namespace tarvik::test {

namespace {

bool copyTree(const QString& from, const QString& to, bool skipSqliteSideFiles) {
  const QFileInfo info(from);
  if (info.isFile()) {
    if (skipSqliteSideFiles && (from.endsWith(QStringLiteral("-wal")) || from.endsWith(QStringLiteral("-shm")))) {
      return true;
    }
    QFile::remove(to);
    return QFile::copy(from, to);
  }
  if (!info.isDir() || !QDir().mkpath(to)) return false;
  const QDir dir(from);
  for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
    if (!copyTree(entry.filePath(), to + '/' + entry.fileName(), skipSqliteSideFiles)) return false;
  }
  return true;
}

bool copyDemoSources(const QString& root, QString& error) {
  if (!copyTree(sourcePath(QStringLiteral("demo/oracle_home")), root + QStringLiteral("/oracle_home"), false) ||
      !copyTree(sourcePath(QStringLiteral("demo/scripts")), root + QStringLiteral("/scripts"), false)) {
    error = QStringLiteral("cannot copy the demo folder into ") + root;
    return false;
  }
  return true;
}

// Builds ORCL and REMOTE once in a folder of its own; every fixture copies
// the built files instead of running the scripts again.
struct Template {
  QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/tarvik-demo-XXXXXX")};
  QString error;

  Template() {
    if (!dir.isValid()) {
      error = QStringLiteral("no temporary folder");
      return;
    }
    if (!copyDemoSources(dir.path(), error)) return;
    const std::string home = (dir.path() + QStringLiteral("/oracle_home")).toStdString();
    const std::string previous = server::oracleHome();
    server::setOracleHome(home);
    for (const char* alias : {"ORCL", "REMOTE"}) {
      try {
        std::unique_ptr<server::Session> session = server::logon(alias, "SYSTEM", "MANAGER");
        session->close();
      } catch (const std::exception& e) {
        if (std::string(alias) == "ORCL") error = QStringLiteral("building ORCL: ") + QString::fromUtf8(e.what());
      }
    }
    server::setOracleHome(previous);
  }
};

Template& builtTemplate() {
  static Template t;
  return t;
}

}  // namespace

DemoDatabase::DemoDatabase() : dir_(QDir::tempPath() + QStringLiteral("/tarvik-db-XXXXXX")) {
  dir_.setAutoRemove(qEnvironmentVariableIsEmpty("TARVIK_KEEP_TEMP"));
  hadHome_ = qEnvironmentVariableIsSet("ORACLE_HOME");
  savedHome_ = qgetenv("ORACLE_HOME");
  Template& t = builtTemplate();
  if (!t.error.isEmpty()) {
    error_ = t.error;
    return;
  }
  if (!dir_.isValid() || !copyDemoSources(dir_.path(), error_)) {
    if (error_.isEmpty()) error_ = QStringLiteral("no temporary folder");
    return;
  }
  const QString built = t.dir.path() + QStringLiteral("/oracle_home/oradata");
  if (QFileInfo(built).isDir() && !copyTree(built, oracleHome() + QStringLiteral("/oradata"), true)) {
    error_ = QStringLiteral("cannot copy the built databases");
    return;
  }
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

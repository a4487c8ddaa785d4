#include "platform/win/registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <mutex>

#include "platform/win/files.h"

namespace tarvik::win {

namespace {
QString g_iniFile;

// The tool, exp and imp may make the home at once, and a process's threads
// may ask for it together.
std::mutex g_homeMutex;
QString g_homeError;

constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadUser | QFileDevice::WriteUser;
constexpr QFileDevice::Permissions kPrivateFolder = kPrivateFile | QFileDevice::ExeOwner | QFileDevice::ExeUser;

// Copies a template folder; the databases a template may hold (a build
// tree's demo home keeps those built there) stay behind.
bool copyTemplate(const QString& from, const QString& to) {
  if (!QDir().mkpath(to) || !QFile::setPermissions(to, kPrivateFolder)) return false;
  const QDir dir(from);
  for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
    const QString target = to + '/' + entry.fileName();
    if (entry.isDir()) {
      if (entry.fileName() == QLatin1String("oradata")) continue;
      if (!copyTemplate(entry.filePath(), target)) return false;
    } else if (!QFile::copy(entry.filePath(), target) || !QFile::setPermissions(target, kPrivateFile)) {
      return false;
    }
  }
  return true;
}

// Makes <data>/<part> from the template's part, in a private folder first so
// that another process never sees half of it; a process that made it
// meanwhile wins.
bool makeFromTemplate(const QString& templatePart, const QString& target, QString& error) {
  const QString making = QFileInfo(target).path() + QStringLiteral("/.") + QFileInfo(target).fileName() +
                         QStringLiteral(".making.") + QString::number(QCoreApplication::applicationPid());
  QDir(making).removeRecursively();
  if (copyTemplate(templatePart, making) && QDir().rename(making, target)) return true;
  QDir(making).removeRecursively();
  if (QFileInfo(target).isDir()) return true;
  error = QStringLiteral("Cannot make ") + target + QStringLiteral(" from ") + templatePart + '.';
  return false;
}

QString rootName(RegistryRoot root) {
  return root == RegistryRoot::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE") : QStringLiteral("HKEY_CURRENT_USER");
}
}  // namespace

void Registry::SetIniFile(const QString& path) { g_iniFile = path; }

QStringList Registry::OracleHomeSubkeys() {
  return {QStringLiteral("SOFTWARE\\ORACLE\\KEY_OraDb10g_home1"), QStringLiteral("SOFTWARE\\ORACLE\\KEY_OraClient10g_home1"),
          QStringLiteral("SOFTWARE\\ORACLE\\HOME0"), QStringLiteral("SOFTWARE\\ORACLE")};
}

QString Registry::GetString(RegistryRoot root, const QString& subkey, const QString& value) {
  if (!g_iniFile.isEmpty() && QFileInfo::exists(g_iniFile)) {
    QSettings ini(g_iniFile, QSettings::IniFormat);
    QString group = subkey;
    group.replace('\\', '/');
    const QString key = group + '/' + value;
    const QString rooted = rootName(root) + '/' + key;
    for (const QString& k : {rooted, key}) {
      if (ini.contains(k)) {
        QString s = ini.value(k).toString();
        const qsizetype nul = s.indexOf(QChar(0));
        return nul >= 0 ? s.left(nul) : s;
      }
    }
  }
  if (root != RegistryRoot::LocalMachine || value.compare(QLatin1String("ORACLE_HOME"), Qt::CaseInsensitive) != 0)
    return QString();
  const QStringList keys = OracleHomeSubkeys();
  if (!keys.contains(subkey, Qt::CaseInsensitive)) return QString();
  const QString env = qEnvironmentVariable("ORACLE_HOME");
  if (!env.isEmpty()) return env;
  if (subkey.compare(keys.last(), Qt::CaseInsensitive) == 0) return UserOracleHome();
  return QString();
}

QString Registry::OracleHome() {
  for (const QString& key : OracleHomeSubkeys()) {
    const QString home = GetString(RegistryRoot::LocalMachine, key, QStringLiteral("ORACLE_HOME"));
    if (!home.isEmpty()) return home;
  }
  return QString();
}

QString Registry::UserDataFolder() {
  QString data = qEnvironmentVariable("XDG_DATA_HOME");
  if (data.isEmpty() || QDir::isRelativePath(data)) data = QDir::homePath() + QStringLiteral("/.local/share");
  return QDir::cleanPath(data + QStringLiteral("/tarvik"));
}

QString Registry::DemoTemplate() {
  for (const QString& folder : {ProgramFolder() + QStringLiteral("demo"), ProgramFolder() + QStringLiteral("../share/tarvik")}) {
    if (QFileInfo(folder + QStringLiteral("/oracle_home")).isDir()) return QDir::cleanPath(folder);
  }
  return QString();
}

QString Registry::UserOracleHome() {
  std::lock_guard<std::mutex> lock(g_homeMutex);
  g_homeError.clear();
  const QString data = UserDataFolder();
  const QString home = data + QStringLiteral("/oracle_home");
  const QString demo = DemoTemplate();
  if (!demo.isEmpty()) {
    if (!QFileInfo(data).isDir() && (!QDir().mkpath(data) || !QFile::setPermissions(data, kPrivateFolder))) {
      g_homeError = QStringLiteral("Cannot make the folder ") + data + '.';
      return QString();
    }
    // The scripts first: a database missing from the home is built from them.
    for (const QString& part : {QStringLiteral("scripts"), QStringLiteral("oracle_home")}) {
      const QString target = data + '/' + part;
      if (!QFileInfo::exists(target) && QFileInfo(demo + '/' + part).isDir() &&
          !makeFromTemplate(demo + '/' + part, target, g_homeError))
        return QString();
    }
  }
  return QFileInfo(home).isDir() ? home : QString();
}

QString Registry::OracleHomeError() {
  std::lock_guard<std::mutex> lock(g_homeMutex);
  return g_homeError;
}

QString Registry::TnsNamesPath() { return NativePath(OracleHome() + QStringLiteral("\\network\\admin\\tnsnames.ora")); }

}  // namespace tarvik::win

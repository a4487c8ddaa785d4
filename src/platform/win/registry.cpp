#include "platform/win/registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "platform/win/files.h"

namespace tarvik::win {

namespace {
QString g_iniFile;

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
  if (subkey.compare(keys.last(), Qt::CaseInsensitive) == 0) {
    const QString demo = DemoOracleHome();
    if (QFileInfo(demo).isDir()) return demo;
  }
  return QString();
}

QString Registry::OracleHome() {
  for (const QString& key : OracleHomeSubkeys()) {
    const QString home = GetString(RegistryRoot::LocalMachine, key, QStringLiteral("ORACLE_HOME"));
    if (!home.isEmpty()) return home;
  }
  return QString();
}

QString Registry::DemoOracleHome() { return ProgramFolder() + QStringLiteral("demo/oracle_home"); }

QString Registry::TnsNamesPath() { return NativePath(OracleHome() + QStringLiteral("\\network\\admin\\tnsnames.ora")); }

}  // namespace tarvik::win

#pragma once
// The registry of the original platform, answered on Linux from the
// environment, an optional INI file and the demo Oracle home beside the
// program.

#include <QString>
#include <QStringList>

namespace tarvik::win {

enum class RegistryRoot { LocalMachine, CurrentUser };

class Registry {
 public:
  // The text of a value, "" on any failure. Answered from the INI file
  // when one is set and holds the value; ORACLE_HOME under the Oracle
  // subkeys from the environment variable ORACLE_HOME, and under the last
  // of them ("SOFTWARE\ORACLE") from the demo home when that exists.
  static QString GetString(RegistryRoot root, const QString& subkey, const QString& value);

  // The subkeys searched for ORACLE_HOME, in order.
  static QStringList OracleHomeSubkeys();
  // The first non-empty ORACLE_HOME of those subkeys.
  static QString OracleHome();
  // <program folder>/demo/oracle_home
  static QString DemoOracleHome();
  // <home>/network/admin/tnsnames.ora
  static QString TnsNamesPath();

  // An INI file standing in for the registry: group = subkey with "\"
  // as "/", key = value name. Empty switches it off.
  static void SetIniFile(const QString& path);
};

}  // namespace tarvik::win

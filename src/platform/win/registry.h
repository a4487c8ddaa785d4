#pragma once
// The registry of the original platform, answered on Linux from the
// environment, an optional INI file and the user's own Oracle home, made
// from the shipped demo home on first use.

#include <QString>
#include <QStringList>

namespace tarvik::win {

enum class RegistryRoot { LocalMachine, CurrentUser };

class Registry {
 public:
  // The text of a value, "" on any failure. Answered from the INI file
  // when one is set and holds the value; ORACLE_HOME under the Oracle
  // subkeys from the environment variable ORACLE_HOME, and under the last
  // of them ("SOFTWARE\ORACLE") from UserOracleHome().
  static QString GetString(RegistryRoot root, const QString& subkey, const QString& value);

  // The subkeys searched for ORACLE_HOME, in order.
  static QStringList OracleHomeSubkeys();
  // The first non-empty ORACLE_HOME of those subkeys.
  static QString OracleHome();
  // The user's data folder for the tool: $XDG_DATA_HOME/tarvik (an
  // absolute XDG_DATA_HOME only), else ~/.local/share/tarvik.
  static QString UserDataFolder();
  // <user data folder>/oracle_home, with scripts/ beside it (the scripts a
  // missing database is built from). Each of the two is copied from the
  // demo template when it is missing, and never touched once it exists.
  // "" when there is no home and no template, or the copy failed
  // (OracleHomeError() then says why).
  static QString UserOracleHome();
  // The shipped demo folder holding oracle_home/ and scripts/: <program
  // folder>/demo in the build tree, <program folder>/../share/tarvik when
  // installed; "" when neither holds an oracle_home.
  static QString DemoTemplate();
  // Why the last making of the user's home failed, "" when it did not.
  static QString OracleHomeError();
  // <home>/network/admin/tnsnames.ora
  static QString TnsNamesPath();

  // An INI file standing in for the registry: group = subkey with "\"
  // as "/", key = value name. Empty switches it off.
  static void SetIniFile(const QString& path);
};

}  // namespace tarvik::win

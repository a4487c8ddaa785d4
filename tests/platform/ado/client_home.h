#pragma once
// A temporary Oracle home for the client layer's tests: tnsnames.ora names
// CLIENTDB (built at first logon from tests/fixtures/client/clientdb.sql)
// and NOWHERE (no database). ORACLE_HOME points at it, so the layer finds
// it through the registry layer as the tool does.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/program_folder.h"

namespace tarvik::test {

class ClientHome {
 public:
  ClientHome() {
    const QString home = dir_.filePath(QStringLiteral("oracle_home"));
    QDir().mkpath(home + QStringLiteral("/network/admin"));
    QDir().mkpath(dir_.filePath(QStringLiteral("scripts")));
    QFile tns(home + QStringLiteral("/network/admin/tnsnames.ora"));
    tns.open(QIODevice::WriteOnly);
    tns.write(
        "CLIENTDB =\n  (DESCRIPTION =\n    (ADDRESS = (PROTOCOL = TCP)(HOST = localhost)(PORT = 1521))\n"
        "    (CONNECT_DATA = (SERVICE_NAME = CLIENTDB)))\n"
        "NOWHERE = (DESCRIPTION = (CONNECT_DATA = (SERVICE_NAME = NOWHERE)))\n");
    tns.close();
    QFile::copy(sourcePath(QStringLiteral("tests/fixtures/client/clientdb.sql")), dir_.filePath(QStringLiteral("scripts/clientdb.sql")));
    qputenv("ORACLE_HOME", home.toUtf8());
  }
  QString path() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
};

// One home for the whole test program: the database is built once.
inline ClientHome& sharedHome() {
  static ClientHome home;
  return home;
}

inline const char* kScott = "Provider=OraOLEDB.Oracle;Data Source=CLIENTDB;User ID=scott;Password=tiger;Persist Security Info=True";

}  // namespace tarvik::test

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <utility>
#include <vector>

#include "platform/win/codepage.h"
#include "platform/win/files.h"
#include "platform/win/registry.h"
#include "platform/win/varianttext.h"

using namespace tarvik::win;

namespace {
void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Reads a whole file ("" when it cannot be read).
QByteArray readBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sets or clears ORACLE_HOME, XDG_DATA_HOME and HOME for one test and
// restores them after.
class EnvGuard {
 public:
  EnvGuard() {
    for (const char* name : kNames) saved_.push_back({qEnvironmentVariableIsSet(name), qgetenv(name)});
  }
  ~EnvGuard() {
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i].first) qputenv(kNames[i], saved_[i].second);
      else qunsetenv(kNames[i]);
    }
    SetProgramFolder(QString());
    Registry::SetIniFile(QString());
  }

 private:
  static constexpr const char* kNames[] = {"ORACLE_HOME", "XDG_DATA_HOME", "HOME"};
  std::vector<std::pair<bool, QByteArray>> saved_;
};

// A shipped demo home: tnsnames.ora, a script, and a database an older run
// built inside it.
void writeTemplate(const QString& folder) {
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/oracle_home/network/admin")));
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/oracle_home/oradata/ORCL")));
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/scripts")));
  writeBytes(folder + QStringLiteral("/oracle_home/network/admin/tnsnames.ora"), "ORCL = (DESCRIPTION = (CONNECT_DATA = (SERVICE_NAME = ORCL)))\n");
  writeBytes(folder + QStringLiteral("/oracle_home/oradata/ORCL/orcl.dbf"), "built by an older run");
  writeBytes(folder + QStringLiteral("/scripts/orcl.sql"), "CREATE USER SCOTT IDENTIFIED BY TIGER;\n");
}
}  // namespace

TEST(TextFile, ReadsBomUtf8AndFallsBackToTheAnsiCodePage) {
  QTemporaryDir dir;
  const QString text = QStringLiteral("select '한글' from dual;\r\n");
  struct Case {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"bom.sql", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
      {"utf8.sql", text.toUtf8()},
      {"ansi.sql", CodePage::Encode(text)},
  };
  for (const Case& c : cases) {
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    writeBytes(path, c.bytes);
    QString read;
    ASSERT_TRUE(TextFile::Read(path, read)) << c.name;
    EXPECT_EQ(read, text) << c.name;
  }
  QString read, error;
  EXPECT_FALSE(TextFile::Read(dir.filePath(QStringLiteral("missing.sql")), read, &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(TextFile, WritesUtf8OrAnsiAndProtectsPrivateFiles) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("x.exp"));
  ASSERT_TRUE(TextFile::Write(path, QStringLiteral("USERID=scott/한"), TextFile::Encoding::Ansi, nullptr, true));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("USERID=scott/") + CodePage::Encode(QStringLiteral("한")));
  EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
  EXPECT_EQ(GetFileLength(NativePath(dir.path() + QStringLiteral("\\x.exp"))), 15);
  EXPECT_TRUE(FileExists(dir.path()));
  EXPECT_TRUE(DeleteFile(path));
  EXPECT_FALSE(FileExists(path));
  EXPECT_TRUE(DeleteFile(path));  // already gone is fine
  EXPECT_EQ(GetFileLength(path), 0);
}

TEST(Registry, OracleHomeFromEnvironmentThenUserHomeThenIni) {
  EnvGuard guard;
  QTemporaryDir program, data;
  SetProgramFolder(program.path());
  qunsetenv("ORACLE_HOME");
  qputenv("XDG_DATA_HOME", data.path().toUtf8());
  EXPECT_EQ(Registry::OracleHome(), QString());  // no template, no home
  EXPECT_EQ(Registry::OracleHomeError(), QString());

  writeTemplate(program.filePath(QStringLiteral("demo")));
  const QString home = data.path() + QStringLiteral("/tarvik/oracle_home");
  EXPECT_EQ(Registry::OracleHome(), home);
  EXPECT_EQ(Registry::TnsNamesPath(), home + QStringLiteral("/network/admin/tnsnames.ora"));

  qputenv("ORACLE_HOME", "/opt/oracle/10g");
  EXPECT_EQ(Registry::OracleHome(), QStringLiteral("/opt/oracle/10g"));
  EXPECT_EQ(Registry::GetString(RegistryRoot::LocalMachine, QStringLiteral("SOFTWARE\\ORACLE\\HOME0"), QStringLiteral("ORACLE_HOME")),
            QStringLiteral("/opt/oracle/10g"));
  EXPECT_EQ(Registry::GetString(RegistryRoot::LocalMachine, QStringLiteral("SOFTWARE\\Other"), QStringLiteral("ORACLE_HOME")), QString());

  // An INI answers per subkey, and the first subkey in order wins.
  const QString ini = program.filePath(QStringLiteral("registry.ini"));
  writeBytes(ini, "[SOFTWARE/ORACLE/HOME0]\nORACLE_HOME=/from/home0\n[SOFTWARE/ORACLE/KEY_OraClient10g_home1]\nORACLE_HOME=/from/client\n");
  Registry::SetIniFile(ini);
  qunsetenv("ORACLE_HOME");
  EXPECT_EQ(Registry::OracleHome(), QStringLiteral("/from/client"));
}

// The first start copies the template, without the databases built inside
// it, into a folder only the user reads; later starts keep what is there
// (an edited tnsnames.ora, built databases) and make only a part that is
// missing again.
TEST(Registry, UserHomeIsMadeFromTheTemplateOnceAndKeptAfterwards) {
  EnvGuard guard;
  QTemporaryDir program, data;
  SetProgramFolder(program.path());
  qunsetenv("ORACLE_HOME");
  qputenv("XDG_DATA_HOME", data.path().toUtf8());
  const QString demo = program.filePath(QStringLiteral("demo"));
  writeTemplate(demo);
  const QString user = data.path() + QStringLiteral("/tarvik");
  const QString tnsnames = user + QStringLiteral("/oracle_home/network/admin/tnsnames.ora");

  ASSERT_EQ(Registry::OracleHome(), user + QStringLiteral("/oracle_home"));
  EXPECT_EQ(readBytes(tnsnames), readBytes(demo + QStringLiteral("/oracle_home/network/admin/tnsnames.ora")));
  EXPECT_EQ(readBytes(user + QStringLiteral("/scripts/orcl.sql")), "CREATE USER SCOTT IDENTIFIED BY TIGER;\n");
  EXPECT_FALSE(QFileInfo::exists(user + QStringLiteral("/oracle_home/oradata")));
  const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
  EXPECT_EQ(QFileInfo(user).permissions(), owner | QFileDevice::ExeOwner | QFileDevice::ExeUser);
  EXPECT_EQ(QFileInfo(tnsnames).permissions(), owner);
  EXPECT_EQ(QDir(user).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList({QStringLiteral("oracle_home"), QStringLiteral("scripts")}));

  writeBytes(tnsnames, "EDITED = (DESCRIPTION = (CONNECT_DATA = (SERVICE_NAME = EDITED)))\n");
  ASSERT_TRUE(QDir().mkpath(user + QStringLiteral("/oracle_home/oradata/EDITED")));
  writeBytes(user + QStringLiteral("/oracle_home/oradata/EDITED/edited.dbf"), "the user's rows");
  writeBytes(demo + QStringLiteral("/oracle_home/network/admin/tnsnames.ora"), "NEWER = (DESCRIPTION = ())\n");
  ASSERT_TRUE(QDir(user + QStringLiteral("/scripts")).removeRecursively());

  EXPECT_EQ(Registry::OracleHome(), user + QStringLiteral("/oracle_home"));
  EXPECT_EQ(readBytes(tnsnames), "EDITED = (DESCRIPTION = (CONNECT_DATA = (SERVICE_NAME = EDITED)))\n");
  EXPECT_EQ(readBytes(user + QStringLiteral("/oracle_home/oradata/EDITED/edited.dbf")), "the user's rows");
  EXPECT_EQ(readBytes(user + QStringLiteral("/scripts/orcl.sql")), "CREATE USER SCOTT IDENTIFIED BY TIGER;\n");
}

TEST(Registry, UserDataFolderFollowsTheXdgConvention) {
  EnvGuard guard;
  qputenv("HOME", "/home/ann");
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* folder;
  } cases[] = {
      {"/data/ann", "/data/ann/tarvik"},
      {"/data/ann/", "/data/ann/tarvik"},
      {nullptr, "/home/ann/.local/share/tarvik"},
      {"", "/home/ann/.local/share/tarvik"},
      {"relative/share", "/home/ann/.local/share/tarvik"},  // only an absolute path counts
  };
  for (const Case& c : cases) {
    if (c.xdg) qputenv("XDG_DATA_HOME", c.xdg);
    else qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Registry::UserDataFolder(), QString::fromLatin1(c.folder)) << (c.xdg ? c.xdg : "unset");
  }
}

// Built, the template lies beside the program; installed, in
// <prefix>/share/tarvik beside <prefix>/bin.
TEST(Registry, DemoTemplateBesideTheProgramOrInstalledUnderShare) {
  EnvGuard guard;
  QTemporaryDir prefix;
  const QString bin = prefix.filePath(QStringLiteral("bin"));
  ASSERT_TRUE(QDir().mkpath(bin));
  SetProgramFolder(bin);
  EXPECT_EQ(Registry::DemoTemplate(), QString());
  writeTemplate(prefix.filePath(QStringLiteral("share/tarvik")));
  EXPECT_EQ(Registry::DemoTemplate(), prefix.filePath(QStringLiteral("share/tarvik")));
  writeTemplate(bin + QStringLiteral("/demo"));
  EXPECT_EQ(Registry::DemoTemplate(), bin + QStringLiteral("/demo"));
}

TEST(Registry, AHomeThatCannotBeMadeSaysWhy) {
  EnvGuard guard;
  QTemporaryDir program, data;
  SetProgramFolder(program.path());
  writeTemplate(program.filePath(QStringLiteral("demo")));
  qunsetenv("ORACLE_HOME");
  // a file where the data folder should be
  const QString blocked = data.filePath(QStringLiteral("file"));
  writeBytes(blocked, "x");
  qputenv("XDG_DATA_HOME", blocked.toUtf8());
  EXPECT_EQ(Registry::OracleHome(), QString());
  EXPECT_EQ(Registry::OracleHomeError(), QStringLiteral("Cannot make the folder ") + blocked + QStringLiteral("/tarvik."));
}

TEST(VariantText, OneTextFormPerValueKind) {
  struct Case {
    QVariant value;
    QString text;
  } cases[] = {
      {QVariant(), QString()},
      {QVariant(0.5), QStringLiteral("0.5")},
      {QVariant(-0.5), QStringLiteral("-0.5")},
      {QVariant(64.0), QStringLiteral("64")},
      {QVariant(1.0 / 3), QStringLiteral("0.333333333333333")},
      {QVariant(1e20), QStringLiteral("1E+20")},
      {QVariant(1.5e-7), QStringLiteral("1.5E-07")},
      {QVariant(123456789012345.0), QStringLiteral("123456789012345")},
      {QVariant(qlonglong(2147483645)), QStringLiteral("2147483645")},
      {QVariant(QStringLiteral("2026-12-12 05:00:00")), QStringLiteral("2026-12-12 05:00:00")},
      {QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))), QStringLiteral("2026-01-02 03:04:05")},
      {QVariant(true), QStringLiteral("True")},
      {QVariant(QByteArray("\x01\xAB", 2)), QStringLiteral("01AB")},
  };
  for (const Case& c : cases) EXPECT_EQ(VariantText(c.value), c.text) << c.text.toStdString();
}

TEST(VariantText, FormatNumberMasks) {
  EXPECT_EQ(formatNumber(1234567, QStringLiteral("###,###,##0")), QStringLiteral("1,234,567"));
  EXPECT_EQ(formatNumber(0, QStringLiteral("###,###,##0")), QStringLiteral("0"));
  EXPECT_EQ(formatNumber(999.5, QStringLiteral("###,###,##0")), QStringLiteral("1,000"));
  EXPECT_EQ(formatNumber(-1234.5, QStringLiteral("#,##0.00")), QStringLiteral("-1,234.50"));
  EXPECT_EQ(formatNumber(123456789012345.0, QStringLiteral("###,###,###,###,##0")), QStringLiteral("123,456,789,012,345"));
}

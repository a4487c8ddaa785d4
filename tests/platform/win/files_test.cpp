#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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

// Sets or clears ORACLE_HOME for one test and restores it after.
class EnvGuard {
 public:
  EnvGuard() : had_(qEnvironmentVariableIsSet("ORACLE_HOME")), old_(qgetenv("ORACLE_HOME")) {}
  ~EnvGuard() {
    if (had_) qputenv("ORACLE_HOME", old_);
    else qunsetenv("ORACLE_HOME");
    SetProgramFolder(QString());
    Registry::SetIniFile(QString());
  }

 private:
  bool had_;
  QByteArray old_;
};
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

TEST(Registry, OracleHomeFromEnvironmentThenDemoHomeThenIni) {
  EnvGuard guard;
  QTemporaryDir program;
  SetProgramFolder(program.path());
  qunsetenv("ORACLE_HOME");
  EXPECT_EQ(Registry::OracleHome(), QString());  // no demo home beside the program

  ASSERT_TRUE(QDir(program.path()).mkpath(QStringLiteral("demo/oracle_home")));
  EXPECT_EQ(Registry::OracleHome(), program.path() + QStringLiteral("/demo/oracle_home"));
  EXPECT_EQ(Registry::TnsNamesPath(), program.path() + QStringLiteral("/demo/oracle_home/network/admin/tnsnames.ora"));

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

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <future>
#include <iostream>
#include <vector>

#include "server/api.h"
#include "support/child_process.h"
#include "support/demo_database.h"

namespace tarvik::test {
namespace {

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

bool write(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// A demo folder of two small databases, ORCL's script marking it with `mark`.
void writeDemo(const QString& demo, const QByteArray& mark) {
  const QByteArray tns = "ORCL = (DESCRIPTION = (CONNECT_DATA = (SERVICE_NAME = ORCL)))\n"
                         "REMOTE = (DESCRIPTION = (CONNECT_DATA = (SERVICE_NAME = REMOTE)))\n";
  const QByteArray remote = "ALTER USER SYSTEM IDENTIFIED BY MANAGER;\n";
  ASSERT_TRUE(write(demo + QStringLiteral("/oracle_home/network/admin/tnsnames.ora"), tns));
  ASSERT_TRUE(write(demo + QStringLiteral("/scripts/remote.sql"), remote));
  ASSERT_TRUE(write(demo + QStringLiteral("/scripts/orcl.sql"),
                    remote + "CREATE TABLE SYSTEM.MARK (TEXT VARCHAR2(10));\n"
                             "INSERT INTO SYSTEM.MARK VALUES ('" + mark + "');\nCOMMIT;\n"));
}

// The mark of the template's ORCL.
std::string markOf(const QString& folder) {
  const std::string previous = server::oracleHome();
  server::setOracleHome((folder + QStringLiteral("/oracle_home")).toStdString());
  std::string mark;
  try {
    auto session = server::logon("ORCL", "SYSTEM", "MANAGER");
    auto cursor = session->execute("SELECT TEXT FROM MARK");
    std::vector<server::Value> row;
    if (cursor->fetch(row)) mark = row[0].raw();
    session->close();
  } catch (const std::exception& e) {
    mark = e.what();
  }
  server::setOracleHome(previous);
  return mark;
}

// A process of its own that makes sure of the template, as a test program
// started beside others does.
void ensureFromEnvironment() {
  QString error;
  const bool ok = ensureDemoTemplate(qEnvironmentVariable("TARVIK_DEMO"), qEnvironmentVariable("TARVIK_TEMPLATE"),
                                     qgetenv("TARVIK_TEMPLATE_KEY"), error);
  std::cout << (ok ? std::string("current") : error.toStdString()) << std::flush;
}
const ChildEntry ensureEntry("ensure-demo-template", ensureFromEnvironment);

TEST(DemoTemplate, ProcessesStartedTogetherGetOneWholeTemplateAndAnotherKeyBuildsItAgain) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString demo = dir.path() + QStringLiteral("/demo");
  const QString folder = dir.path() + QStringLiteral("/template");
  writeDemo(demo, "first");
  std::vector<std::future<ChildOutcome>> children;
  for (int i = 0; i < 4; ++i) {
    children.push_back(std::async(std::launch::async, [&] {
      return runChildEntry("ensure-demo-template",
                           {{"TARVIK_DEMO", demo.toStdString()},
                            {"TARVIK_TEMPLATE", folder.toStdString()},
                            {"TARVIK_TEMPLATE_KEY", "one"}},
                           std::chrono::minutes(5));
    }));
  }
  for (auto& child : children) {
    const ChildOutcome outcome = child.get();
    EXPECT_EQ(outcome.ending, "");
    EXPECT_EQ(outcome.output, "current");
  }
  EXPECT_EQ(readAll(folder + QStringLiteral("/key")), "one");
  EXPECT_EQ(readAll(folder + QStringLiteral("/oracle_home/oradata/ORCL/create.log")), "");
  EXPECT_EQ(readAll(folder + QStringLiteral("/oracle_home/oradata/REMOTE/create.log")), "");
  EXPECT_EQ(readAll(folder + QStringLiteral("/scripts/remote.sql")), "ALTER USER SYSTEM IDENTIFIED BY MANAGER;\n");
  EXPECT_FALSE(QDir(folder + QStringLiteral(".building")).exists());
  EXPECT_EQ(markOf(folder), "first");

  // the same key keeps the template though the demo changed; another key builds it anew
  writeDemo(demo, "second");
  QString error;
  ASSERT_TRUE(ensureDemoTemplate(demo, folder, "one", error)) << error.toStdString();
  EXPECT_EQ(markOf(folder), "first");
  ASSERT_TRUE(ensureDemoTemplate(demo, folder, "two", error)) << error.toStdString();
  EXPECT_EQ(readAll(folder + QStringLiteral("/key")), "two");
  EXPECT_EQ(markOf(folder), "second");
}

TEST(DemoTemplate, AFailedBuildLeavesNoTemplate) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString demo = dir.path() + QStringLiteral("/demo");
  const QString folder = dir.path() + QStringLiteral("/template");
  ASSERT_TRUE(write(demo + QStringLiteral("/oracle_home/network/admin/tnsnames.ora"), "\n"));
  ASSERT_TRUE(QDir().mkpath(demo + QStringLiteral("/scripts")));
  QString error;
  EXPECT_FALSE(ensureDemoTemplate(demo, folder, "one", error));
  EXPECT_EQ(error, QStringLiteral("building ORCL: ORA-12154: TNS:could not resolve the connect identifier specified"));
  EXPECT_FALSE(QDir(folder).exists());
  EXPECT_FALSE(QDir(folder + QStringLiteral(".building")).exists());
}

TEST(DemoTemplate, TheKeyFollowsEveryDemoFileAndTheServer) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString demo = dir.path() + QStringLiteral("/demo");
  writeDemo(demo, "first");
  const QByteArray key = demoTemplateKey(demo, "server 1");
  EXPECT_EQ(key.size(), 64);
  EXPECT_EQ(demoTemplateKey(demo, "server 1"), key);
  EXPECT_NE(demoTemplateKey(demo, "server 2"), key);
  for (const QString& file : {QStringLiteral("/scripts/orcl.sql"), QStringLiteral("/oracle_home/network/admin/tnsnames.ora")}) {
    SCOPED_TRACE(file.toStdString());
    const QByteArray was = readAll(demo + file);
    ASSERT_TRUE(write(demo + file, was + "\n"));
    EXPECT_NE(demoTemplateKey(demo, "server 1"), key);
    ASSERT_TRUE(write(demo + file, was));
    EXPECT_EQ(demoTemplateKey(demo, "server 1"), key);
  }
  ASSERT_TRUE(write(demo + QStringLiteral("/scripts/extra.sql"), ""));
  EXPECT_NE(demoTemplateKey(demo, "server 1"), key);
}

TEST(DemoTemplate, AFixtureCopiesEveryFileOfTheTemplateWithItsBytesAndMode) {
  DemoDatabase db;
  ASSERT_TRUE(db.isValid()) << db.error().toStdString();
  const QString from = demoTemplateFolder() + QStringLiteral("/oracle_home");
  QStringList files;
  QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(from).relativeFilePath(it.next());
  EXPECT_TRUE(files.contains(QStringLiteral("oradata/ORCL/orcl.dbf")));
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    const QFileInfo copy(db.oracleHome() + '/' + file);
    ASSERT_TRUE(copy.exists());
    EXPECT_EQ(copy.permissions(), QFileInfo(from + '/' + file).permissions());
    EXPECT_TRUE(readAll(copy.filePath()) == readAll(from + '/' + file));
  }
}

}  // namespace
}  // namespace tarvik::test

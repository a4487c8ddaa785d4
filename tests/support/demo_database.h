#pragma once
// A fresh copy of the demo database for one test: the demo Oracle home and
// its creation scripts in a temporary folder, ORACLE_HOME pointing at it.
// The databases (ORCL, REMOTE) are built once per build tree, into a
// template beside the test programs (CTest's demo_database fixture builds
// it first), and copied for every fixture, so each test starts from the
// same state.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace tarvik::test {

class DemoDatabase {
 public:
  DemoDatabase();
  ~DemoDatabase();
  DemoDatabase(const DemoDatabase&) = delete;
  DemoDatabase& operator=(const DemoDatabase&) = delete;

  // False when the copy or the build failed; error() says why.
  bool isValid() const { return error_.isEmpty(); }
  QString error() const { return error_; }
  // The Oracle home of this copy (network/admin/tnsnames.ora, oradata/).
  QString oracleHome() const;
  // The errors the creation script of a service logged ("" when none).
  QString creationLog(const QString& service = QStringLiteral("ORCL")) const;

 private:
  QTemporaryDir dir_;
  QString error_;
  QByteArray savedHome_;
  bool hadHome_ = false;
};

// The build tree's template (oracle_home/ with the built databases,
// scripts/, and the key they were built from), built first when missing or
// stale. False with `error` when the build failed.
bool ensureDemoTemplate(QString& error);
QString demoTemplateFolder();

// The key of what the databases are built from: the files of the demo
// folder `demo` (oracle_home/, scripts/) and the server library's hash.
QByteArray demoTemplateKey(const QString& demo, const QByteArray& serverHash);

// Builds a template from `demo` in `folder` unless it holds one built from
// `key`; other processes wait meanwhile.
bool ensureDemoTemplate(const QString& demo, const QString& folder, const QByteArray& key, QString& error);

}  // namespace tarvik::test

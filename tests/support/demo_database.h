#pragma once
// A fresh copy of the demo database for one test: the demo Oracle home and
// its creation scripts in a temporary folder, ORACLE_HOME pointing at it.
// The databases (ORCL, REMOTE) are built once per test executable and
// copied for every fixture, so each test starts from the same state.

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

}  // namespace tarvik::test

#include "platform/win/utility_runner.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QStandardPaths>

#include <csignal>
#include <unistd.h>

#include "platform/win/codepage.h"
#include "platform/win/files.h"
#include "platform/win/registry.h"

namespace tarvik::win {

UtilityRunner::UtilityRunner(QObject* parent) : QObject(parent) {
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.setStandardInputFile(QProcess::nullDevice());
  // A group of its own, so Break reaches the grandchildren too.
  process_.setChildProcessModifier([] { ::setpgid(0, 0); });
  connect(&process_, &QProcess::readyRead, this, &UtilityRunner::drain);
  connect(&process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    drain();
    if (decoder_) {
      const QString rest = decoder_->Flush();
      if (!rest.isEmpty() && !sawNul_) {
        output_ += rest;
        emit OutputReceived(rest);
      }
    }
    emit Finished(status == QProcess::NormalExit ? code : -1);
  });
}

UtilityRunner::~UtilityRunner() {
  if (IsRunning()) {
    Break();
    process_.waitForFinished(3000);
  }
}

QString UtilityRunner::FindProgram(const QString& name) {
  const QString local = ProgramFolder() + name;
  if (QFileInfo(local).isExecutable()) return local;
  const QString home = Registry::OracleHome();
  if (!home.isEmpty()) {
    const QString bin = NativePath(home + "/bin/" + name);
    if (QFileInfo(bin).isExecutable()) return bin;
  }
  return QStandardPaths::findExecutable(name);
}

bool UtilityRunner::Start(const QString& program, const QStringList& arguments, QString* error) {
  output_.clear();
  sawNul_ = false;
  // Our exp and imp write UTF-8.
  decoder_ = std::make_unique<StreamDecoder>(QStringLiteral("UTF-8"));
  process_.start(program, arguments);
  if (!process_.waitForStarted(10000)) {
    if (error) *error = QStringLiteral("Create Process Failed.");
    return false;
  }
  return true;
}

int UtilityRunner::Wait() {
  if (process_.state() != QProcess::NotRunning) {
    QEventLoop loop;
    connect(this, &UtilityRunner::Finished, &loop, &QEventLoop::quit);
    if (process_.state() != QProcess::NotRunning) loop.exec();
  }
  return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

int UtilityRunner::Run(const QString& program, const QStringList& arguments, QString* error) {
  if (!Start(program, arguments, error)) return -1;
  return Wait();
}

void UtilityRunner::Break() {
  const qint64 pid = process_.processId();
  if (pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
  process_.kill();
}

bool UtilityRunner::IsRunning() const { return process_.state() != QProcess::NotRunning; }

void UtilityRunner::drain() {
  const QByteArray bytes = process_.readAll();
  if (bytes.isEmpty() || sawNul_ || !decoder_) return;
  QString text = decoder_->Decode(bytes);
  const qsizetype nul = text.indexOf(QChar(0));
  if (nul >= 0) {
    text.truncate(nul);
    sawNul_ = true;
  }
  if (text.isEmpty()) return;
  output_ += text;
  emit OutputReceived(text);
}

}  // namespace tarvik::win

#pragma once
// Runs the exp and imp programs as hidden children: stdin closed, stdout
// and stderr merged, output decoded as it arrives, Break kills the whole
// process group. Run() stays synchronous for its caller while a local
// event loop keeps the windows alive.

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace tarvik::win {

class StreamDecoder;

class UtilityRunner : public QObject {
  Q_OBJECT
 public:
  explicit UtilityRunner(QObject* parent = nullptr);
  ~UtilityRunner() override;

  // The program file for "exp"/"imp": the program folder, then
  // $ORACLE_HOME/bin, then PATH. Empty when not found.
  static QString FindProgram(const QString& name);

  // Starts the child; false with *error ("Create Process Failed.") when it
  // cannot start.
  bool Start(const QString& program, const QStringList& arguments, QString* error = nullptr);
  // Waits for the end of the child while pumping events; returns the
  // exit code (-1 when it crashed or was killed).
  int Wait();
  // Start and Wait in one call.
  int Run(const QString& program, const QStringList& arguments, QString* error = nullptr);
  // Kills the child and every process it started.
  void Break();
  bool IsRunning() const;

  // Every piece of output, decoded, cut at the first NUL.
  QString Output() const { return output_; }

 signals:
  void OutputReceived(const QString& text);
  void Finished(int exitCode);

 private:
  void drain();

  QProcess process_;
  std::unique_ptr<StreamDecoder> decoder_;
  QString output_;
  bool sawNul_ = false;
};

}  // namespace tarvik::win

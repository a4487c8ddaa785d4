#pragma once
// Qt's warnings (and worse) printed while an instance lives, gathered for
// the test to read; the handler before it is put back at the end.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <string>

namespace tarvik::test {

class QtWarnings {
 public:
  QtWarnings() {
    texts().clear();
    previous_ = qInstallMessageHandler(&QtWarnings::handle);
  }
  ~QtWarnings() { qInstallMessageHandler(previous_); }
  QtWarnings(const QtWarnings&) = delete;
  QtWarnings& operator=(const QtWarnings&) = delete;

  const QStringList& all() const { return texts(); }
  std::string text() const { return texts().join('\n').toStdString(); }

 private:
  static QStringList& texts() {
    static QStringList list;
    return list;
  }
  // The offscreen platform's notices about what it cannot do are not ours.
  static void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg || message.startsWith(QLatin1String("This plugin does not support")))
      return;
    texts() << message;
  }
  QtMessageHandler previous_ = nullptr;
};

}  // namespace tarvik::test

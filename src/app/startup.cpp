#include "app/startup.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>

namespace tarvik::app {

QString programFolder() {
  QString dir = QCoreApplication::applicationDirPath();
  if (!dir.endsWith('/')) dir += '/';
  return dir;
}

void initApplication(QApplication& app) {
  app.setApplicationName(QStringLiteral("Tarvik"));
  app.setApplicationDisplayName(QString());
}

QWidget* createStartupWindow() {
  auto* window = new QMainWindow;
  window->setWindowTitle(QStringLiteral("Tarvik"));
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  return window;
}

int run(int argc, char** argv) {
  QApplication app(argc, argv);
  initApplication(app);
  QWidget* window = createStartupWindow();
  if (!window) return 0;
  window->show();
  int rc = app.exec();
  delete window;
  return rc;
}

}  // namespace tarvik::app

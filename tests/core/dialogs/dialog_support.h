#pragma once
// Helpers of the dialog tests: acting on the modal window that a call is
// about to open, and running in a scratch current folder.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace tarvik::test {

// Runs `action` on the modal window that the next blocking call opens,
// once its event loop runs; the action must close it. Going out of scope
// unfired, it is cancelled, so it cannot reach a later test's window.
class NextModal : public QObject {
 public:
  explicit NextModal(std::function<void(QWidget*)> action) {
    QTimer::singleShot(0, this, [this, action = std::move(action)] {
      fired_ = true;
      action(QApplication::activeModalWidget());
    });
  }
  bool fired() const { return fired_; }

 private:
  bool fired_ = false;
};

// Makes a fresh folder the current one for the test's lifetime.
class ScratchCurrentFolder {
 public:
  ScratchCurrentFolder() : saved_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
  ~ScratchCurrentFolder() { QDir::setCurrent(saved_); }
  QString filePath(const QString& name) const { return dir_.filePath(name); }

 private:
  QTemporaryDir dir_;
  QString saved_;
};

}  // namespace tarvik::test

#include "core/activation.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QPointer>

namespace tarvik::core {

namespace {

class ActivationWatch : public QObject {
 public:
  ActivationWatch(QWidget* window, std::function<void()> handler)
      : QObject(window), window_(window), handler_(std::move(handler)) {
    window->installEventFilter(this);
    attach();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == window_) {
      switch (e->type()) {
        case QEvent::WindowActivate:
          if (!qobject_cast<QMdiSubWindow*>(window_->parentWidget())) handler_();
          break;
        case QEvent::ParentChange:
        case QEvent::Show:
          attach();
          break;
        default:
          break;
      }
    }
    return false;
  }

 private:
  void attach() {
    auto* frame = qobject_cast<QMdiSubWindow*>(window_->parentWidget());
    if (!frame || frame == frame_) return;
    if (frame_) disconnect(frame_, nullptr, this, nullptr);
    frame_ = frame;
    connect(frame, &QMdiSubWindow::aboutToActivate, this, [this] { handler_(); });
  }

  QWidget* window_;
  std::function<void()> handler_;
  QPointer<QMdiSubWindow> frame_;
};

}  // namespace

void WatchActivation(QWidget* window, std::function<void()> handler) {
  new ActivationWatch(window, std::move(handler));
}

}  // namespace tarvik::core

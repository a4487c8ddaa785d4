#include "core/activation.h"

#include <QEvent>
#include <QMdiSubWindow>

#include "core/fonts.h"

namespace tarvik::core {

WindowActivation::WindowActivation(QWidget* window, Steps steps, bool firstAtShow)
    : QObject(window), window_(window), steps_(std::move(steps)), firstAtShow_(firstAtShow) {
  window->installEventFilter(this);
  attach();
}

void WindowActivation::Activate() {
  if (steps_.each) steps_.each();
  if (steps_.fonts && FontsChangedSince(appliedFontGeneration_)) steps_.fonts();
  if (!first_) return;
  first_ = false;
  if (steps_.first) steps_.first();
}

bool WindowActivation::eventFilter(QObject* watched, QEvent* e) {
  if (watched != window_) return false;
  switch (e->type()) {
    case QEvent::WindowActivate:
      if (!qobject_cast<QMdiSubWindow*>(window_->parentWidget())) Activate();
      break;
    case QEvent::WindowDeactivate:
      if (steps_.deactivate && !qobject_cast<QMdiSubWindow*>(window_->parentWidget())) steps_.deactivate();
      break;
    case QEvent::Show:
      attach();
      if (firstAtShow_ && first_) Activate();
      break;
    case QEvent::ParentChange:
      attach();
      break;
    default:
      break;
  }
  return false;
}

// An MDI child is activated through its frame, which can change when the
// window is re-parented, and is deactivated when the frame loses the
// active state.
void WindowActivation::attach() {
  auto* frame = qobject_cast<QMdiSubWindow*>(window_->parentWidget());
  if (!frame || frame == frame_) return;
  if (frame_) disconnect(frame_, nullptr, this, nullptr);
  frame_ = frame;
  connect(frame, &QMdiSubWindow::aboutToActivate, this, &WindowActivation::Activate);
  connect(frame, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates oldState, Qt::WindowStates newState) {
    if (steps_.deactivate && (oldState & Qt::WindowActive) && !(newState & Qt::WindowActive)) steps_.deactivate();
  });
}

}  // namespace tarvik::core

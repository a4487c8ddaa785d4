#include "platform/ui/design_size.h"

#include <QMdiSubWindow>
#include <algorithm>

#include "platform/ui/twips.h"

namespace tarvik::ui {

QWidget* FrameOf(QWidget* window) {
  auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
  return sub ? static_cast<QWidget*>(sub) : window;
}

bool GrowToDesignSize(QWidget* window, int widthTwips, int heightTwips) {
  QWidget* frame = FrameOf(window);
  if (frame->isMinimized() || frame->isMaximized()) return false;
  const QSize missing(std::max(0, Twips::toPixels(widthTwips) - window->width()),
                      std::max(0, Twips::toPixels(heightTwips) - window->height()));
  if (missing.isNull()) return false;
  frame->resize(frame->size() + missing);
  return true;
}

bool KeepDesignSize(QWidget* window, int widthTwips, int heightTwips) {
  return FrameOf(window)->isMinimized() || GrowToDesignSize(window, widthTwips, heightTwips);
}

}  // namespace tarvik::ui

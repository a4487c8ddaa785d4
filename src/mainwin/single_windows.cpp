#include "mainwin/single_windows.h"

#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

#include "core/messages.h"
#include "editors/framework/editor_request.h"
#include "mainwin/frm_oracle.h"

namespace tarvik::mainwin {

namespace {

QHash<QString, QPointer<QWidget>>& openWindows() {
  static QHash<QString, QPointer<QWidget>> windows;
  return windows;
}

QMdiSubWindow* FrameOf(QWidget* window) { return qobject_cast<QMdiSubWindow*>(window->parentWidget()); }

}  // namespace

QWidget* FindSingleWindow(const QString& windowClass) {
  const auto it = openWindows().constFind(windowClass);
  return it == openWindows().constEnd() ? nullptr : it->data();
}

QWidget* ShowSingleWindow(const QString& windowClass, bool giveFocus, const core::EditorRequest& request) {
  QMdiArea* area = frmOracle::instance() ? frmOracle::instance()->mdiArea() : nullptr;
  QMdiSubWindow* activeBefore = area ? area->currentSubWindow() : nullptr;

  QWidget* window = FindSingleWindow(windowClass);
  if (window) {
    QWidget* frame = FrameOf(window) ? static_cast<QWidget*>(FrameOf(window)) : window;
    if (frame->isMinimized())
      frame->showNormal();
    else
      frame->show();
    window->show();
    frame->raise();
  } else {
    window = editors::CreateEditorWindow(windowClass, request);
    if (!window) {
      core::ShowUnderDevelopment();
      return nullptr;
    }
    openWindows().insert(windowClass, window);
    editors::ShowEditorWindow(window);
  }

  QMdiSubWindow* frame = FrameOf(window);
  if (giveFocus) {
    if (frame && frame->mdiArea()) frame->mdiArea()->setActiveSubWindow(frame);
    window->activateWindow();
    window->setFocus();
  } else if (frame && frame->mdiArea() && activeBefore && activeBefore != frame) {
    frame->mdiArea()->setActiveSubWindow(activeBefore);
  }
  return window;
}

}  // namespace tarvik::mainwin

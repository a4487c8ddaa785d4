#pragma once
// Opening another part's window after writing into it: the browser fills
// a worksheet's text or the debugger's grids before the window is shown.

#include <QString>
#include <QWidget>

#include <memory>

#include "core/messages.h"
#include "core/runtime_error.h"
#include "editors/framework/editor_request.h"

namespace tarvik::mainwin {

// Creates a new instance of the registered window class, lets `fill` write
// into it and shows it modeless. The under-development box when nobody
// registered the class; a window whose fill fails is deleted unshown.
template <typename Window, typename Fill>
void OpenFilledWindow(const QString& windowClass, Fill&& fill) {
  std::unique_ptr<QWidget> window(editors::CreateEditorWindow(windowClass));
  if (!window) {
    core::ShowUnderDevelopment();
    return;
  }
  auto* typed = qobject_cast<Window*>(window.get());
  if (!typed) throw core::RuntimeError(core::ErrTypeMismatch);
  fill(*typed);
  editors::ShowEditorWindow(window.release());
}

}  // namespace tarvik::mainwin

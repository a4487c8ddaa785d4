#pragma once
// Windows that exist once (tools, monitors): opening one again brings the
// open one forward instead of creating another. The windows are created by
// class name through the editor window registry, so a class nobody has
// registered yet gets the under-development box.

#include <QString>

#include "core/editor_request.h"

class QWidget;

namespace tarvik::mainwin {

// Shows the open window of the class, or creates and shows it. With
// `giveFocus` it becomes the active child and takes the focus; without, the
// child that was active stays active. Returns the window, or nullptr when the
// class is not registered.
// A new window takes `request`.
QWidget* ShowSingleWindow(const QString& windowClass, bool giveFocus = true,
                          const core::EditorRequest& request = {});

// The open window of the class, or nullptr.
QWidget* FindSingleWindow(const QString& windowClass);

}  // namespace tarvik::mainwin

#pragma once
// Windows that exist once (tools, monitors): opening one again brings the
// open one forward instead of creating another. The windows are created by
// class name through the editor window registry, so a class nobody has
// registered yet gets the under-development box.

#include <QString>

class QWidget;

namespace tarvik::mainwin {

// Shows the open window of the class, or creates and shows it. With
// `giveFocus` it becomes the active child and takes the focus; without, the
// child that was active stays active. Returns the window, or nullptr when the
// class is not registered.
QWidget* ShowSingleWindow(const QString& windowClass, bool giveFocus = true);

// The open window of the class, or nullptr.
QWidget* FindSingleWindow(const QString& windowClass);

}  // namespace tarvik::mainwin

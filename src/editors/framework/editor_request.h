#pragma once
// Opening an editor window for the object an EditorRequest describes.
// Editor windows register their classes here; a type whose window is not
// registered (or has none) gets the under-development box. Which class
// edits a type is the object kinds table's.

#include <QString>

#include <functional>

#include "core/editor_request.h"

class QWidget;

namespace tarvik::editors {

using core::EditorRequest;

// The window class of a request type ("frmTable"), or "" when the type has
// none. The comparison is exact: "table" has none.
QString EditorWindowClass(const QString& requestType);

// Creates a new, not yet shown instance of a window class for a request.
// Windows that take no request (worksheets, the debugger) register a
// factory without one.
using EditorWindowFactory = std::function<QWidget*(const EditorRequest&)>;
void RegisterEditorWindow(const QString& windowClass, EditorWindowFactory factory);
void RegisterEditorWindow(const QString& windowClass, std::function<QWidget*()> factory);
// An editor class whose constructor takes the request.
template <typename Window>
void RegisterEditor(const QString& windowClass) {
  RegisterEditorWindow(windowClass, [](const EditorRequest& request) -> QWidget* { return new Window(request); });
}
bool IsEditorWindowRegistered(const QString& windowClass);
// The factory registered for a class (empty when none), and forgetting a
// registration: tests put back what their stand-in windows replaced.
EditorWindowFactory EditorWindowFactoryOf(const QString& windowClass);
void UnregisterEditorWindow(const QString& windowClass);

// Shows a new editor window modeless; the main window installs its MDI
// area here. Without a host the window is shown as a top-level window.
using EditorWindowHost = std::function<void(QWidget*)>;
void SetEditorWindowHost(EditorWindowHost host);

// Opens the window of the request's type in `mode` ("new", "view",
// "edit"): a new instance takes the request, with name and object key
// emptied for "new", and is shown. Objects reached through a database link
// open in "view" whatever was asked, so nothing of theirs is changed on the
// local database. Errors of the window reach the caller.
void OpenObjectEditor(EditorRequest request, const QString& mode);

// Opens a registered window class directly (the user editor that the
// browser's popups open themselves); the under-development box when the
// class is not registered. Returns the window or nullptr.
QWidget* OpenEditorWindow(const QString& windowClass, const EditorRequest& request = {});

// A new, not yet shown instance of a registered window class, for callers
// that fill the window before showing it; nullptr when not registered.
QWidget* CreateEditorWindow(const QString& windowClass, const EditorRequest& request = {});
// Shows a window modeless through the installed host.
void ShowEditorWindow(QWidget* window);

}  // namespace tarvik::editors

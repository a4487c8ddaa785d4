#pragma once
// Opening an editor window for the object the EditorRequest describes.
// Editor windows register their classes here; a type whose window is not
// registered (or has none) gets the under-development box.

#include <QString>

#include <functional>

class QWidget;

namespace tarvik::editors {

// A source line the opener asks the new editor to show (Find Source);
// 0 for none. The editor's load takes it and resets it.
inline int RequestLine = 0;

// The window class of a request type ("frmTable"), or "" when the type has
// none. The comparison is exact: "table" has none.
QString EditorWindowClass(const QString& requestType);

// Creates a new, not yet shown instance of a window class.
using EditorWindowFactory = std::function<QWidget*()>;
void RegisterEditorWindow(const QString& windowClass, EditorWindowFactory factory);
bool IsEditorWindowRegistered(const QString& windowClass);
// The factory registered for a class (empty when none), and forgetting a
// registration: tests put back what their stand-in windows replaced.
EditorWindowFactory EditorWindowFactoryOf(const QString& windowClass);
void UnregisterEditorWindow(const QString& windowClass);

// Shows a new editor window modeless; the main window installs its MDI
// area here. Without a host the window is shown as a top-level window.
using EditorWindowHost = std::function<void(QWidget*)>;
void SetEditorWindowHost(EditorWindowHost host);

// Sets RequestMode, picks the window by RequestType, creates a new
// instance, empties RequestName and RequestObjectId for "new" and shows
// the window. Objects
// reached through a database link open in "view" whatever was asked, so
// nothing of theirs is changed on the local database. Errors of the window
// reach the caller.
void OpenObjectEditor(const QString& mode);

// Opens a registered window class directly (the user editor that the
// browser's popups open themselves); the under-development box when the
// class is not registered. Returns the window or nullptr.
QWidget* OpenEditorWindow(const QString& windowClass);

// A new, not yet shown instance of a registered window class, for callers
// that fill the window before showing it; nullptr when not registered.
QWidget* CreateEditorWindow(const QString& windowClass);
// Shows a window modeless through the installed host.
void ShowEditorWindow(QWidget* window);

}  // namespace tarvik::editors

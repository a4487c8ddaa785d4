#pragma once
// What editors and tools tell the workspace that holds them (the main
// window with its object browser and its child windows), without knowing
// it. The main window installs itself while it lives; without one every
// notice is dropped, as there is no browser to keep in step.

#include <QString>

#include "core/editor_request.h"

namespace tarvik::core {

class Workspace {
 public:
  virtual ~Workspace() = default;

  // A new object exists: its node joins the browser under its owner and
  // type folder when that part of the tree is loaded. An empty database is
  // the logged-on one. Errors (a key the tree has already, a missing
  // picture) reach the caller.
  virtual void ObjectCreated(const QString& database, const QString& owner, const QString& type,
                             const QString& name, const QString& objectId) = 0;
  // A new object kept in a folder of the database (a profile, role or
  // tablespace under the folder of `folderType`), or a new user under the
  // database: its node joins the browser when that node has been expanded.
  // Errors (a key the tree has already) reach the caller.
  virtual void SystemObjectCreated(const QString& database, const QString& folderType, const QString& name) = 0;
  virtual void UserCreated(const QString& database, const QString& user) = 0;
  // An object is gone: its node, or its type folder when it was the
  // folder's only child, leaves the browser. A missing node raises.
  virtual void ObjectDropped(const QString& database, const QString& owner, const QString& type,
                             const QString& objectId) = 0;
  // The INVALID state of the object's owner, type folder and (when it has a
  // name) node may have moved: they are read again. Failures go to the
  // error box.
  virtual void ObjectStatusChanged(const EditorRequest& object) = 0;
  // An object known to be valid again takes its type's plain picture.
  virtual void ObjectValid(const QString& database, const QString& type, const QString& objectId) = 0;

  // Opens the editor window of the request's type.
  virtual void OpenEditor(EditorRequest request) = 0;
  // Opens a new worksheet that runs `text` at its first activation.
  virtual void OpenWorksheet(const QString& text) = 0;
};

// The installed workspace, or one that ignores every notice.
Workspace& CurrentWorkspace();
// Installs `workspace`; nullptr (or the one installed, when it goes away)
// puts the silent one back.
void InstallWorkspace(Workspace* workspace);
void UninstallWorkspace(Workspace* workspace);

}  // namespace tarvik::core

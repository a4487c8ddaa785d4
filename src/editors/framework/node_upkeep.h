#pragma once
// Keeping the browser's loaded nodes in step after a create, drop or
// recompile elsewhere. Only nodes that exist are touched; a part of the
// tree not expanded yet shows the current state when it loads. All three
// tell the workspace, which does nothing without a main window.

#include <QString>

#include <utility>
#include <vector>

#include "core/editor_request.h"

namespace tarvik::editors {

// Adds a new object's node under its owner and type folder, adding the
// folder when the owner is expanded and has none. `objectId` comes in as
// the OBJECT_ID (the job number for a JOB QUEUE) or empty; when empty it
// is looked up in ALL_OBJECTS first, whatever the tree holds, and handed
// back. An empty database is the logged-on one. The node is made visible,
// selected and highlighted. Errors (a key the tree has already, a missing
// picture, a failing lookup) reach the caller.
void AddObjectNode(const QString& database, const QString& owner, const QString& objectType,
                   const QString& name, QString& objectId);

// Adds a new profile's, role's or tablespace's node under the database's
// folder of that type (key database\PROFILE), and a new user's under the database's
// root, each only when that node has been expanded. Errors (a key the tree
// has already) reach the caller.
void AddSystemObjectNode(const QString& database, const QString& folderType, const QString& name);
void AddUserNode(const QString& database, const QString& user);

// Removes a dropped object's node, or its type folder when the object was
// the folder's only child (an empty objectId removes the folder itself; an
// empty owner and objectId the database root). A missing folder or node
// raises.
void RemoveObjectNode(const QString& database, const QString& owner, const QString& objectType,
                      const QString& objectId);

// Re-reads the INVALID state of the request's owner, type folder and, when
// RequestName is set, object, and sets their pictures. Failures go to the
// error box; pictures set before a failure stay.
void RefreshObjectStatusIcons(const core::EditorRequest& request);

// The three queries, lines joined by CR LF; `view` is the objects view
// with its link suffix.
QString UserStatusQuery(const QString& view);
QString TypeStatusQuery(const QString& view);
QString ObjectStatusQuery(const QString& view);
// The lookup of a new object's OBJECT_ID.
QString ObjectIdQuery(const QString& linkSuffix);
// The first field of the query's first row, "" for none or NULL.
QString FirstQueryValue(const QString& sql, const std::vector<std::pair<QString, QString>>& binds);

}  // namespace tarvik::editors

#pragma once
// Opening a stored object's editor from a tool window, through the
// workspace.

#include <QString>

namespace tarvik::tools {

// Opens a new editor of the object of the logged-on database in "edit"
// (types without an editor get the under-development box). A `line` above
// 0 asks the editor to show that line of the source.
void OpenObjectEditorAt(const QString& owner, const QString& name, const QString& type, int line = 0);

}  // namespace tarvik::tools

#include "tools/open_source.h"

#include "core/globals.h"
#include "editors/framework/editor_request.h"

namespace tarvik::tools {

void OpenObjectEditorAt(const QString& owner, const QString& name, const QString& type, int line) {
  core::RequestDatabase.clear();
  core::RequestOwner = owner;
  core::RequestName = name;
  core::RequestType = type;
  core::RequestObjectId.clear();
  editors::RequestLine = line;
  editors::OpenObjectEditor(QStringLiteral("edit"));
  // A window that did not take the line leaves it for nobody else.
  editors::RequestLine = 0;
}

}  // namespace tarvik::tools

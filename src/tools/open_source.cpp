#include "tools/open_source.h"

#include "core/editor_request.h"
#include "core/workspace.h"

namespace tarvik::tools {

void OpenObjectEditorAt(const QString& owner, const QString& name, const QString& type, int line) {
  core::EditorRequest request;
  request.RequestOwner = owner;
  request.RequestName = name;
  request.RequestType = type;
  request.RequestMode = QStringLiteral("edit");
  request.RequestLine = line;
  core::CurrentWorkspace().OpenEditor(std::move(request));
}

}  // namespace tarvik::tools

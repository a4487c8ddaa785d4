#include "tools/tool_windows.h"

#include "editors/framework/editor_request.h"
#include "tools/frm_find_object.h"
#include "tools/frm_find_source.h"
#include "tools/frm_invalid_object.h"
#include "tools/frm_session_lists.h"

namespace tarvik::tools {

void RegisterToolWindows() {
  using editors::RegisterEditorWindow;
  RegisterEditorWindow(QStringLiteral("frmFindObject"), [] { return new frmFindObject; });
  RegisterEditorWindow(QStringLiteral("frmInvalidObject"), [] { return new frmInvalidObject; });
  RegisterEditorWindow(QStringLiteral("frmFindSource"), [] { return new frmFindSource; });
  RegisterEditorWindow(QStringLiteral("frmSessionPriv"), [] { return new frmSessionPriv; });
  RegisterEditorWindow(QStringLiteral("frmSessionRole"), [] { return new frmSessionRole; });
}

}  // namespace tarvik::tools

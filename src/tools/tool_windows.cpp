#include "tools/tool_windows.h"

#include "editors/framework/editor_request.h"
#include "tools/frm_comments.h"
#include "tools/frm_find_object.h"
#include "tools/frm_find_source.h"
#include "tools/frm_free_space.h"
#include "tools/frm_invalid_object.h"
#include "tools/frm_object_privilege.h"
#include "tools/frm_partition.h"
#include "tools/frm_session_lists.h"
#include "tools/frm_tablespace_list.h"

namespace tarvik::tools {

void RegisterToolWindows() {
  using editors::RegisterEditorWindow;
  RegisterEditorWindow(QStringLiteral("frmFindObject"), [] { return new frmFindObject; });
  RegisterEditorWindow(QStringLiteral("frmInvalidObject"), [] { return new frmInvalidObject; });
  RegisterEditorWindow(QStringLiteral("frmFindSource"), [] { return new frmFindSource; });
  RegisterEditorWindow(QStringLiteral("frmSessionPriv"), [] { return new frmSessionPriv; });
  RegisterEditorWindow(QStringLiteral("frmSessionRole"), [] { return new frmSessionRole; });
  RegisterEditorWindow(QStringLiteral("frmComments"), [] { return new frmComments; });
  RegisterEditorWindow(QStringLiteral("frmObjectPrivilege"), [] { return new frmObjectPrivilege; });
  RegisterEditorWindow(QStringLiteral("frmPartition"), [] { return new frmPartition; });
  RegisterEditorWindow(QStringLiteral("frmFreeSpace"), [] { return new frmFreeSpace; });
  RegisterEditorWindow(QStringLiteral("frmTablespaceList"), [] { return new frmTablespaceList; });
}

}  // namespace tarvik::tools

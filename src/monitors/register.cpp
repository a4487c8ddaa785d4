#include "monitors/register.h"

#include "editors/framework/editor_request.h"
#include "monitors/frm_db_information.h"
#include "monitors/frm_locked_object.h"
#include "monitors/frm_log_miner.h"
#include "monitors/frm_sessions.h"

namespace tarvik::monitors {

void RegisterMonitorWindows() {
  editors::RegisterEditorWindow(QStringLiteral("frmSessions"), [] { return new frmSessions; });
  editors::RegisterEditorWindow(QStringLiteral("frmLockedObject"), [] { return new frmLockedObject; });
  editors::RegisterEditor<frmDBInformation>(QStringLiteral("frmDBInformation"));
  editors::RegisterEditorWindow(QStringLiteral("frmLogMiner"), [] { return new frmLogMiner; });
}

}  // namespace tarvik::monitors

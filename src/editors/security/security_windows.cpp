/*
 * Turns names into the form security scripts need, shows a script in the shared value viewer and
 * registers the three editor windows.
 */
#include "editors/security/security_windows.h"

#include <QRegularExpression>

#include <QPushButton>

#include "core/frmedit.h"
#include "core/globals.h"
#include "core/texthelpers.h"
#include "core/typed_text.h"
#include "editors/framework/editor_request.h"
#include "editors/security/frm_role.h"
#include "editors/security/frm_user.h"
#include "editors/security/frm_profile.h"
#include "platform/ui/controls.h"

namespace tarvik::editors {

QString SecurityScriptName(const ui::TextBox* name) { return SecurityNameText(name->text(), name->text() == name->tag()); }

QString SecurityNameText(const QString& text, bool loaded) {
  if (text.isEmpty()) return text;
  if (!loaded) return core::TypedIdent(text);
  // The server folds bare names to upper case, so a loaded name such as my role must be quoted to
  // reach the same object; a"b becomes "a""b".
  static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$#]*$"));
  if (plain.match(text).hasMatch()) return text;
  return QChar('"') + QString(text).replace(QChar('"'), QStringLiteral("\"\"")) + QChar('"');
}

void EditableScriptPreview(const QString& text) {
  core::ValueEditorText = text;
  // The viewer is shared and ScriptPreview hides this button, so it has to be shown again here.
  core::SharedValueViewer()->cmdOK->show();
  core::ShowSharedValueViewer();
}

void RegisterSecurityWindows() {
  RegisterEditor<frmRole>(QStringLiteral("frmRole"));
  RegisterEditor<frmUser>(QStringLiteral("frmUser"));
  RegisterEditor<frmProfile>(QStringLiteral("frmProfile"));
}

}  // namespace tarvik::editors

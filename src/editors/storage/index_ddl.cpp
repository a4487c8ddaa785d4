// The index editor's statements: its state handed to the builders, the
// CREATE text in the script viewer.

#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "editors/storage/frm_index.h"
#include "editors/storage/storage_scripts.h"
#include "platform/ui/controls.h"

namespace tarvik::editors {

namespace {

const QString kNoName = QStringLiteral("Index Name 을 입력하세요!");

}  // namespace

IndexScriptState frmIndex::ScriptState() {
  return {FieldOf(cboOwner),
          FieldOf(txtName),
          FieldOf(cboTableOwner),
          FieldOf(cboTableName),
          cboObjectType->text(),
          cboIndexType->text(),
          cboStorageType->text(),
          txtColumn->text(),
          StorageStateOf(Storage())};
}

bool frmIndex::BuildCreateStatement(QString& text) {
  return PrepareCreateNames(kNoName) && TakeBuilt([&] { return CreateIndexScript(ScriptState()); }, text);
}

bool frmIndex::BuildAlterStatement(QString& text) {
  return TakeBuilt(
      [&] {
        if (cboOwner->text().isEmpty()) cboOwner->setText(core::CurrentUser);
        return BuiltScript{AlterIndexScript(FieldOf(cboOwner), FieldOf(txtName), StorageStateOf(Storage())), QString()};
      },
      text);
}

// The viewer shows the CREATE text alone, in every mode.
void frmIndex::ShowCreateScript() {
  try {
    QString text;
    if (BuildCreateStatement(text)) ScriptPreview(text);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

}  // namespace tarvik::editors

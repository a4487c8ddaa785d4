#include "editors/framework/script_state.h"

#include "core/messages.h"
#include "core/runtime_error.h"
#include "core/typed_text.h"
#include "platform/ui/controls.h"
#include "platform/ui/rich_text.h"

namespace tarvik::editors {

ScriptField FieldOf(const ui::TextBox* field) { return {field->text(), field->tag(), false}; }

ScriptField FieldOf(const ui::ComboBox* field) {
  ScriptField f{field->text(), field->tag(), false};
  for (int i = 0; i < field->listCount() && !f.listed; ++i) f.listed = field->list(i) == f.text;
  return f;
}

ScriptField FieldOf(const ui::CheckBox* box) {
  return {QString::number(box->value()), QString::number(box->tag().trimmed().toInt()), false};
}

ScriptField FieldOf(const ui::RichTextBox* field) { return {field->text(), field->tag(), false}; }

QString WrittenName(const ScriptField& name) { return core::ScriptName(name.text, !name.changed() || name.listed); }

QString WrittenOwner(const ScriptField& owner) {
  return core::ScriptOwnerPrefix(owner.text, !owner.changed() || owner.listed);
}

QString WrittenObject(const ScriptField& owner, const ScriptField& name) {
  // The owner's fault is told first.
  const QString prefix = WrittenOwner(owner);
  return prefix + WrittenName(name);
}

bool TakeBuilt(const std::function<BuiltScript()>& build, QString& text, void (*showRefusal)(const QString&)) {
  try {
    const BuiltScript built = build();
    if (built.refused()) {
      (showRefusal ? showRefusal : core::ShowNoticeBox)(built.refusal);
      return false;
    }
    for (const QString& notice : built.notices) core::ShowNoticeBox(notice);
    text = built.text;
    return true;
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    return false;
  }
}

}  // namespace tarvik::editors

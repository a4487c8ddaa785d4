#include "editors/framework/script_state.h"

#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "core/typed_text.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/vb_types.h"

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

ScriptField TickField(bool ticked, bool wasTicked) {
  const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
  return {flag(ticked), flag(wasTicked), false};
}

ScriptField FieldOf(const ui::RichTextBox* field) { return {field->text(), field->tag(), false}; }

ScriptGrid::ScriptGrid(const ui::FlexGridData& grid, const ui::FlexGridData& twin) : rows_(1) {
  for (int r = 1; r < grid.rows(); ++r) {
    ScriptRow row{grid.textMatrix(r, 0), grid.rowHidden(r),
                  r < twin.rows() && twin.textMatrix(r, 0) == core::RowStateUnchanged, {}};
    for (int c = 0; c < grid.cols(); ++c)
      row.cells.append({grid.textMatrix(r, c), r < twin.rows() && c < twin.cols() ? twin.textMatrix(r, c) : QString()});
    rows_.append(row);
  }
}

ScriptGrid::ScriptGrid(const ui::FlexGridData& grid) : rows_(1) {
  for (int r = 1; r < grid.rows(); ++r) {
    ScriptRow row{grid.textMatrix(r, 0), grid.rowHidden(r), false, {}};
    for (int c = 0; c < grid.cols(); ++c) row.cells.append({grid.textMatrix(r, c), QString()});
    rows_.append(row);
  }
}

ScriptField ScriptGrid::cell(int r, int c) const {
  const QList<ScriptField>& cells = rows_.at(r).cells;
  return c < cells.size() ? cells.at(c) : ScriptField();
}

bool ScriptGrid::ticked(int r, int c) const { return ui::leadingNumber(text(r, c)) != 0; }
bool ScriptGrid::wasTicked(int r, int c) const { return ui::leadingNumber(loadedText(r, c)) != 0; }
int ScriptGrid::number(int r, int c) const { return int(ui::leadingNumber(text(r, c))); }
int ScriptGrid::loadedNumber(int r, int c) const { return int(ui::leadingNumber(loadedText(r, c))); }

int ScriptGrid::Append(ScriptRow row) {
  rows_.append(std::move(row));
  return rows() - 1;
}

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

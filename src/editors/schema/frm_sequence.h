#pragma once
// The sequence editor: the editor skeleton with a General page of nine
// fields, its ALL_SEQUENCES query and its CREATE and ALTER SEQUENCE
// builders.

#include "editors/framework/script_state.h"
#include "editors/skeleton/editor_skeleton.h"

namespace tarvik::editors {

// The sequence's fields as its builders read them; `object` is the
// owner-prefixed name as the statements write it.
struct SequenceScriptState {
  QString object;
  ScriptField lastNumber, increment, minValue, maxValue, cache, cycle, order;
};
// CREATE SEQUENCE under its header comment, a clause per filled field and
// ticked box; lines end with a blank and CR LF, no closing ";".
QString CreateSequenceScript(const SequenceScriptState& state);
// ALTER SEQUENCE of the fields that left their loaded values (an emptied
// limit or cache gives its NO clause, an emptied increment none); empty
// when nothing differs.
QString AlterSequenceScript(const SequenceScriptState& state);

class frmSequence : public EditorSkeleton {
  Q_OBJECT
 public:
  explicit frmSequence(const core::EditorRequest& request, QWidget* parent = nullptr);

  ui::TextBox* txtLast_Number = nullptr;
  ui::TextBox* txtIncrement_By = nullptr;
  ui::TextBox* txtMin_Value = nullptr;
  ui::TextBox* txtMax_Value = nullptr;
  ui::TextBox* txtCache_Size = nullptr;
  ui::CheckBox* chkCycle_Flag = nullptr;
  ui::CheckBox* chkOrder_Flag = nullptr;

  bool BuildCreateStatement(QString& text) override;
  bool BuildAlterStatement(QString& text) override;
  SequenceScriptState ScriptState() const;

 protected:
  void LoadFields() override;
  void FinishLoad() override;
};

// The load's query; the link suffix follows ALL_SEQUENCES.
QString SequenceQuery(const QString& linkSuffix);

// Registers frmSequence with the editor framework.
void RegisterSchemaWindows();

}  // namespace tarvik::editors

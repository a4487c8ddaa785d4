#pragma once
// The sequence editor: the editor skeleton with a General page of nine
// fields and its ALL_SEQUENCES query; its builders are in schema_scripts.h.

#include "editors/schema/schema_scripts.h"
#include "editors/skeleton/editor_skeleton.h"

namespace tarvik::editors {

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

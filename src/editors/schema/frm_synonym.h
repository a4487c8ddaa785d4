#pragma once
// The synonym editor: the editor skeleton with a General page of the
// synonym and its target (link, owner, type and name in combo boxes that
// refill one another), the grants shown read-only and the target in the
// References list. Apply runs one CREATE OR REPLACE [PUBLIC] SYNONYM in
// every mode.

#include "editors/schema/schema_scripts.h"
#include "editors/skeleton/editor_skeleton.h"

class QLabel;

namespace tarvik::editors {

class frmSynonym : public EditorSkeleton {
  Q_OBJECT
 public:
  explicit frmSynonym(const core::EditorRequest& request, QWidget* parent = nullptr);

  ui::CheckBox* chkPublic = nullptr;
  ui::ComboBox* cboObjectDBLink = nullptr;
  ui::ComboBox* cboObjectOwner = nullptr;
  ui::ComboBox* cboObjectType = nullptr;
  ui::ComboBox* cboObjectName = nullptr;
  QLabel* lblCreatedTime = nullptr;
  QLabel* lblLastDDLTime = nullptr;

  void ApplyEditMode() override;
  // "apply" while the count is not 0; owner and name are not required.
  void UpdateApplyButton() override;
  void ApplyChanges() override;
  void ShowCreateScript() override;
  // The fields as the builders read them.
  SynonymScriptState ScriptState() const;
  // The statement apply runs and the text the preview shows
  // (ReplaceSynonymScript, PreviewSynonymScript).
  QString ReplaceStatement() const { return ReplaceSynonymScript(ScriptState()); }
  QString PreviewStatement() const { return PreviewSynonymScript(ScriptState()); }
  // A synonym is never altered: one CREATE OR REPLACE does everything.
  bool BuildCreateStatement(QString& text) override;
  bool BuildAlterStatement(QString& text) override;
  // The target object in lvwRef, read from the dictionary where it lives.
  void FillReferencesList();

 protected:
  void FirstActivate() override;
  void LoadFields() override;
  void FinishLoad() override;
  QString NewObjectOwner() const override { return QString(); }
  void ReportApplyFailure(const QString& description) override;

 private:
  // The target boxes after `box`: what changing it empties or refills.
  void TargetChanged(ui::ComboBox* box);
  void PublicClicked();
  // The database the target lives on as this window reads it: the target
  // link, else the synonym's own database; "" when the target is behind a
  // link of another database, which cannot be followed from here.
  QString TargetDatabase() const;

  bool loading_ = false;
};

// The load's query ("?" markers: owner, name); the link suffix follows
// both views.
QString SynonymQuery(const QString& linkSuffix);
// The target's type ("?" markers: owner, name).
QString SynonymTargetTypeQuery(const QString& linkSuffix);
// The target as the References list shows it (:P_OWNER, :P_TYPE, :P_NAME).
QString SynonymReferenceQuery(const QString& linkSuffix);

}  // namespace tarvik::editors

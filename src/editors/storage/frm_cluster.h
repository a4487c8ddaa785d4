#pragma once
// The cluster editor: an index or hash cluster with its key columns on the
// General page, its cluster index on the Index page and its dependencies,
// loaded from ALL_CLUSTERS and turned into CREATE/ALTER CLUSTER and the
// cluster index's CREATE/ALTER INDEX. The two pages count their edits
// apart: txtChangeCnt the cluster's, txtIdxChangeCnt the index's.

#include "editors/framework/storage_fields.h"
#include "editors/storage/storage_scripts.h"
#include "editors/skeleton/editor_skeleton.h"

class QFrame;
class QGroupBox;

namespace tarvik::editors {

class frmCluster : public EditorSkeleton, public StorageBlock {
  Q_OBJECT
 public:
  explicit frmCluster(const core::EditorRequest& request, QWidget* parent = nullptr);

  ui::TextBox* txtIdxChangeCnt = nullptr;  // hidden; the index's change count
  // General page
  QFrame* fraRecreate = nullptr;
  ui::CheckBox* chkRecreate = nullptr;
  QGroupBox* fraClusterColumn = nullptr;
  ui::FlexGrid* fgCol = nullptr;            // the key columns: marker, "Name", "Type"
  ui::FlexGridData* fgBackCol = nullptr;    // their twin as loaded
  QGroupBox* fraClusterType = nullptr;
  ui::CheckBox* chkIndex = nullptr;
  ui::CheckBox* chkHash = nullptr;
  ui::TextBox* txtHashkeys = nullptr;
  ui::CheckBox* chkSingleTable = nullptr;
  ui::TextBox* txtHashFunction = nullptr;
  QGroupBox* fraProperty = nullptr;
  ui::CheckBox* chkParallel = nullptr;
  ui::TextBox* txtParallel = nullptr;
  ui::CheckBox* chkRowDependencies = nullptr;
  ui::CheckBox* chkCache = nullptr;
  QGroupBox* fraStorage = nullptr;  // the StorageBlock's fields and these two
  ui::TextBox* txtSize = nullptr;
  ui::TextBox* txtPctUsed = nullptr;
  // Index page
  QGroupBox* fraClusterIndex = nullptr;
  ui::TextBox* txtIdxName = nullptr;
  QFrame* fraIdxRecreate = nullptr;
  ui::CheckBox* chkIdxRecreate = nullptr;
  ui::ComboBox* cboIdxTablespace = nullptr;
  ui::TextBox* txtIdxPctFree = nullptr;
  ui::TextBox* txtIdxIniTrans = nullptr;
  ui::TextBox* txtIdxMaxTrans = nullptr;
  ui::TextBox* txtIdxInitialExtent = nullptr;
  ui::TextBox* txtIdxNextExtent = nullptr;
  ui::TextBox* txtIdxMinExtents = nullptr;
  ui::TextBox* txtIdxMaxExtents = nullptr;
  ui::CheckBox* chkIdxUnlimited = nullptr;
  ui::TextBox* txtIdxPctIncrease = nullptr;

  // Locks by the classes of the fields (mode, Recreate boxes, Hash,
  // Parallel, whether the cluster and its index exist).
  void ApplyEditMode() override;
  void UpdateApplyButton() override;
  void ApplyChanges() override;
  void ShowCreateScript() override;
  // CREATE CLUSTER with its key columns; false after a notice.
  bool BuildCreateStatement(QString& text) override;
  // ALTER CLUSTER of the changed cluster fields; empty without a clause.
  bool BuildAlterStatement(QString& text) override;
  // CREATE INDEX ... ON CLUSTER from the Index page (begins with CR LF).
  bool BuildClusterIndexStatement(QString& text);
  // ALTER INDEX of the cluster index's changed fields.
  bool BuildAlterIndexText(QString& text);
  // The right-button menu of the key grid: "Add item", "Remove item".
  void ShowColumnGridPopup();
  bool ColumnGridEditable() const { return columnsEditable_; }

 protected:
  void FirstActivate() override;
  void LoadFields() override;
  void FinishLoad() override;
  void KeepCreatedBaseline() override;
  bool WrittenByCreate(const QWidget* field) const override;
  void FillReferencedBy() override;
  void ReportLoadError(const QString& description) override;
  void ReportApplyFailure(const QString& description) override;
  void LayoutKindPages() override;
  // "ddl": the server's own DDL of the cluster (the button stays hidden).
  void DispatchKindKey(const QString& key) override;

 private:
  void BuildGeneralPage();
  void BuildKindFrames(QWidget* page);
  void BuildStorageFrame(QWidget* page);
  void BuildIndexPage();
  // The storage fields of the General and the Index page, bound to the members.
  StorageFields ClusterStorage() { return BlockFields(*this); }
  StorageFields IndexStorage();
  // The builders' state; an empty owner becomes the logged-on user first.
  ClusterScriptState ScriptState();
  void BuildColumnGrid();
  // Index and Hash as a pair of option buttons.
  void IndexClicked();
  void HashClicked();
  void ParallelClicked();
  void FillClusterRow(const QString& link);
  void FillClusterIndex(const QString& link);
  void FillReferencedByList(const QString& owner, const QString& name, const QString& database);
  // The create path: a new cluster, or the recreate of a loaded one.
  void CreateCluster();
  void AlterCluster();
  // Asks before a recreate drops the tables stored in the cluster.
  bool ConfirmDropOfStoredTables();
  bool ClusterExists() const;
  bool IndexLoaded() const;

  bool columnsEditable_ = false;
  // The recreate's DROP ran and its CREATE did not yet: the next apply
  // creates the cluster without dropping it again.
  bool dropped_ = false;
};

}  // namespace tarvik::editors

#pragma once
// The index editor: one index of a table or a cluster on a General page
// (what it indexes, its storage) and a Partition page, loaded from
// ALL_INDEXES and turned into CREATE INDEX and ALTER INDEX.

#include "editors/framework/storage_fields.h"
#include "editors/storage/storage_scripts.h"
#include "editors/skeleton/editor_skeleton.h"

class QFrame;

namespace tarvik::editors {

class frmIndex : public EditorSkeleton, public StorageBlock {
  Q_OBJECT
 public:
  explicit frmIndex(const core::EditorRequest& request, QWidget* parent = nullptr);

  // General page
  ui::ComboBox* cboTableOwner = nullptr;
  ui::ComboBox* cboObjectType = nullptr;   // "TABLE", "CLUSTER"
  ui::ComboBox* cboTableName = nullptr;
  ui::ComboBox* cboIndexType = nullptr;    // "IOT - TOP", "PRIMARY", "UNIQUE", "BITMAP", "NORMAL"
  ui::TextBox* txtColumn = nullptr;
  ui::ComboBox* cboStorageType = nullptr;  // "NORMAL", "PARTITION", "TEMPORARY"
  // the storage frame (its fields are the StorageBlock's)
  QFrame* fraStorage = nullptr;
  // Partition page
  ui::FlexGrid* fgPart = nullptr;
  ui::FlexGridData* fgPartBack = nullptr;

  void ApplyEditMode() override;
  void ShowCreateScript() override;
  bool BuildCreateStatement(QString& text) override;
  // ALTER INDEX of the storage fields that left their loaded values.
  bool BuildAlterStatement(QString& text) override;

 protected:
  void LoadFields() override;
  void LayoutKindPages() override;

 private:
  QWidget* BuildGeneralPage();
  void BuildStorageFrame(QWidget* page);
  // The storage frame's fields, bound to the members.
  StorageFields Storage() { return BlockFields(*this); }
  void BuildPartitionGrid();
  // Shows or hides the storage frame and the Partition tab by the chosen
  // storage type.
  void SwitchStorageType();
  // Unlimited empties and locks Max Extents; cleared, it unlocks it.
  void ToggleUnlimited();
  void FillIndexRow(const QString& link);
  void FillIndexColumns(const QString& link);
  void FillPartitions(const QString& link);
  // The builders' state: owner and name as PrepareCreateNames left them.
  IndexScriptState ScriptState();
};

// Registers frmIndex and frmCluster with the editor framework.
void RegisterStorageWindows();

}  // namespace tarvik::editors

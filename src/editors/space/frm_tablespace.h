#pragma once
// The tablespace editor: the editor skeleton without owner, privileges or
// references, with its General page (type, extent management, options,
// default storage), its data-file grid and its free extents.

#include "editors/skeleton/editor_skeleton.h"
#include "editors/space/tablespace_script.h"

namespace tarvik::editors {

class frmTablespace : public EditorSkeleton {
  Q_OBJECT
 public:
  explicit frmTablespace(const core::EditorRequest& request, QWidget* parent = nullptr);

  ui::ComboBox* cboType = nullptr;
  ui::TextBox* txtTablespaceGroup = nullptr;
  ui::CheckBox* chkBigFile = nullptr;
  ui::CheckBox* chkDictionary = nullptr;
  ui::CheckBox* chkLocal = nullptr;
  ui::CheckBox* chkAutoallocate = nullptr;
  ui::CheckBox* chkUniform = nullptr;
  ui::TextBox* txtUniformSize = nullptr;
  ui::CheckBox* chkSegmentSpace = nullptr;
  ui::CheckBox* chkRetention = nullptr;
  ui::CheckBox* chkLogging = nullptr;
  ui::CheckBox* chkOnline = nullptr;
  ui::CheckBox* chkForceLogging = nullptr;
  ui::CheckBox* chkFlashback = nullptr;
  ui::TextBox* txtMinExtent = nullptr;
  ui::TextBox* txtBlockSize = nullptr;
  ui::CheckBox* chkCompress = nullptr;
  ui::TextBox* txtInitialExtent = nullptr;
  ui::TextBox* txtNextExtent = nullptr;
  ui::TextBox* txtMinExtents = nullptr;
  ui::TextBox* txtMaxExtents = nullptr;
  ui::TextBox* txtPctIncrease = nullptr;
  ui::FlexGrid* fgDataFile = nullptr;
  ui::FlexGridData* fgDataFileBack = nullptr;
  ui::FlexGrid* fgFreeSpace = nullptr;

  QString TablespaceDatabase() const { return ObjectDatabase(); }
  QString EditedTablespace() const { return ObjectName(); }

  void LoadObject() override;
  void ApplyEditMode() override;
  void LockStorageFields();
  void SnapshotLoadedValues();
  QStringList DdlStatements(const QString& ddl, bool creating) const override;
  void TakeCreatedObject() override;
  void ShowCreateScript() override;
  bool BuildCreateStatement(QString& text) override;
  bool BuildAlterStatement(QString& text) override;
  void UpdateApplyButton() override;

  // The window's fields and data-file rows as the script builders read them.
  TablespaceState State() const;

  // The data-file grid's handlers.
  void GuardDataFileEdit(int row, int col, bool* cancel);
  void CountDataFileEdit(int row, int col);
  void FollowDataFileRow();
  void ShowDataFilePopup(int button);

 protected:
  void LoadFields() override;
  void FirstActivate() override;
  void LayoutKindPages() override;

 private:
  void BuildGeneralPage(QWidget* page);
  void BuildStorageFrame(QWidget* page);
  void BuildDataFileGrid();
  void BuildFreeSpaceGrid(QWidget* page);
  void TypeClicked();
  void DictionaryClicked();
  void LocalClicked();
  void AutoallocateClicked();
  void UniformClicked();
  // Changes a box from code as a click would: its current value goes to
  // FocusValue first, so the nested count sees the value before.
  void SetBox(ui::CheckBox* box, int value);
};

// Registers frmTablespace with the editor framework.
void RegisterSpaceWindows();

}  // namespace tarvik::editors

#pragma once
// The table editor: one table in seven tabs (eight while the table is
// partitioned): General with the table kind's frame, Columns, Constraints
// with the foreign keys that reference the table, Indexes, Privileges,
// References and Trigger. It stands on the editor base and differs from it
// where the table needs more: the load runs when the window is created, the
// grids keep twins of their own, a key constraint and its index row stay
// linked, and apply runs one script cut into statements.
//
// Where things are:
//   frm_table.cpp            the window, its pages and layout, the lock by mode, fonts
//   table_general.cpp        the General fields: kind switch, cluster lookup, Unlimited, snapshot
//   table_grids.cpp          the grids' design (columns, headers, widths, choice lists)
//   table_load.cpp           LoadObject's frame and the General page's sections
//   table_load_grids.cpp     the sections that fill the grids and lists
//   table_toolbar.cpp        the toolbar keys, the tab rules, the grid popups, the drag router
//   table_queries.cpp        every dictionary query of the window

#include <QString>

#include <initializer_list>

#include "editors/framework/storage_fields.h"
#include "editors/skeleton/editor_skeleton.h"
#include "editors/table/table_scripts.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace tarvik::editors {

// The kinds of table, the items of cboTableType in order.
inline const QStringList TableKinds{QStringLiteral("Normal"),    QStringLiteral("Cluster"),
                                    QStringLiteral("Index-Organized"), QStringLiteral("Temporary"),
                                    QStringLiteral("Partition"), QStringLiteral("External")};

// Columns of the grids, by their headers.
enum TableColumnCol : int { kColName = 1, kColType, kColNull, kColDefault, kColComments };
enum ConstraintCol : int {
  kConName = 1, kConType, kConColumns, kConRefOwner, kConRefTable, kConRefColumns, kConOnDelete, kConCondition,
  kConEnabled, kConDeferrable, kConDeferred, kConValidate, kConRely, kConLastChange, kConIndexName, kConIndexRow
};
enum ConstraintRefCol : int {
  kRefOwner = 1, kRefName, kRefTable, kRefColumns, kRefConstraint, kRefOnDelete, kRefEnabled, kRefDeferrable,
  kRefDeferred, kRefValidate, kRefRely, kRefLastChange
};
enum IndexCol : int {
  kIdxOwner = 1, kIdxName, kIdxType, kIdxColumns, kIdxStorage, kIdxConstraint, kIdxTablespace, kIdxPctFree,
  kIdxIniTrans, kIdxMaxTrans, kIdxInitial, kIdxNext, kIdxMinExtents, kIdxMaxExtents, kIdxPctIncrease
};
enum PartitionCol : int { kPartName = 1, kPartValues, kPartStorage, kPartFirstSlot };
enum TriggerCol : int { kTrgName = 1, kTrgBody = 10 };

class frmTable : public EditorSkeleton, public StorageBlock {
  Q_OBJECT
 public:
  explicit frmTable(const core::EditorRequest& request, QWidget* parent = nullptr);
  ~frmTable() override;

  // ---- the General page (cboOwner and txtName come from the base) ----
  ui::TextBox* txtComment = nullptr;
  ui::ComboBox* cboTableType = nullptr;
  QGroupBox* fraRecreate = nullptr;
  ui::CheckBox* chkRecreate = nullptr;
  QGroupBox* fraPhysical = nullptr;
  QGroupBox* fraOverflow = nullptr;
  QGroupBox* fraStorage = nullptr;
  QGroupBox* fraCache = nullptr;
  QGroupBox* fraCluster = nullptr;
  QGroupBox* fraTemporary = nullptr;
  QGroupBox* fraPartition = nullptr;
  QGroupBox* fraExternal = nullptr;
  ui::TextBox* txtIncluding = nullptr;
  ui::TextBox* txtPctThreshold = nullptr;
  ui::TextBox* txtPctUsed = nullptr;  // beside the StorageBlock's fields
  ui::TextBox* txtFreelists = nullptr;
  ui::TextBox* txtFreelistGroups = nullptr;
  ui::ComboBox* cboBufferPool = nullptr;
  ui::CheckBox* chkLogging = nullptr;
  ui::CheckBox* chkCompress = nullptr;
  ui::CheckBox* chkCache = nullptr;
  ui::ComboBox* cboCluster = nullptr;
  ui::TextBox* txtClusterColumn = nullptr;
  QPushButton* cmdClusterColumn = nullptr;
  ui::FlexGrid* fgClusterColumn = nullptr;
  ui::FlexGrid* fgClusterTable = nullptr;
  ui::OptionButton* optDelete = nullptr;
  ui::OptionButton* optPreserve = nullptr;
  ui::ComboBox* cboPartitionType = nullptr;
  ui::TextBox* txtPartitionColumn = nullptr;
  QPushButton* cmdPartitionColumn = nullptr;
  ui::TextBox* txtSubPartitionColumn = nullptr;
  QPushButton* cmdSubPartitionColumn = nullptr;
  ui::ComboBox* cboType = nullptr;
  ui::ComboBox* cboDefaultDirectory = nullptr;
  ui::RichTextBox* txtAccessParameter = nullptr;
  QPushButton* cmdAccessParameter = nullptr;
  ui::RichTextBox* txtLocation = nullptr;
  QPushButton* cmdLocation = nullptr;
  ui::TextBox* txtRejectLimit = nullptr;

  // ---- the grids and their twins ----
  ui::FlexGrid* fgCol = nullptr;
  ui::FlexGridData* fgColBack = nullptr;
  QLabel* lblCon = nullptr;
  ui::FlexGrid* fgCon = nullptr;
  ui::FlexGridData* fgConBack = nullptr;
  ui::SplitterBar* lblLine = nullptr;
  QLabel* lblConRef = nullptr;
  ui::FlexGrid* fgConRef = nullptr;
  ui::FlexGridData* fgConRefBack = nullptr;
  ui::FlexGrid* fgIdx = nullptr;
  ui::FlexGridData* fgIdxBack = nullptr;
  ui::FlexGrid* fgPart = nullptr;
  ui::FlexGridData* fgPartBack = nullptr;
  ui::FlexGrid* fgTrigger = nullptr;

  // ---- the window's state ----
  bool LoadInProgress() const { return loadInProgress_; }
  double ConstraintSplitRatio() const { return constraintSplitRatio_; }
  // Every user of the main database and PUBLIC, each behind "|".
  QString OwnerChoiceList() const { return ownerChoiceList_; }

  // ---- the window's procedures ----
  void LoadObject() override;
  void ApplyEditMode() override;
  void ApplyFonts() override;
  void UpdateApplyButton() override;
  void FillTableEditorLists();
  void SnapshotLoadedValues();
  void LayoutSplitPanes();
  void ShowTableGridPopup(ui::FlexGrid* grid, ui::FlexGridData* twin, const QString& itemWord);
  void RouteDragOver(QWidget* source, QWidget* target, int x, int y) override;
  void ShowCreateScript() override;
  void ApplyChanges() override;
  void ReportApplyFailure(const QString& description) override;
  void AfterApply() override;
  bool BuildCreateStatement(QString& text) override;
  bool BuildAlterStatement(QString& text) override;

  // What the script builders read: the fields with their Tags, the grids
  // with their twins.
  TableScriptState ScriptState() const;
  // The table as its statements name it.
  QString TargetName() const;

  // ---- handlers of the General page ----
  void cboTableType_Click();  // the kind switch
  void cboCluster_Click();    // the cluster lookup
  void chkUnlimited_Click();
  void chkRecreate_Click();
  void cmdAccessParameter_Click();
  void cmdLocation_Click();

  // ---- handlers of the grids ----
  void fgCol_BeforeEdit(int row, int col, bool* cancel);
  void fgCol_AfterEdit(int row, int col);
  void fgCon_BeforeEdit(int row, int col, bool* cancel);
  void fgCon_AfterEdit(int row, int col);
  void fgCon_AfterRowColChange(int oldRow, int oldCol, int newRow, int newCol);
  void fgCon_CellButtonClick(int row, int col);
  void fgConRef_BeforeEdit(int row, int col, bool* cancel);
  void fgIdx_BeforeEdit(int row, int col, bool* cancel);
  void fgIdx_AfterEdit(int row, int col);
  void fgIdx_CellButtonClick(int row, int col);
  void fgPart_BeforeEdit(int row, int col, bool* cancel);
  void fgPart_AfterEdit(int row, int col);
  void fgPart_CellButtonClick(int row, int col);
  void fgTrigger_BeforeEdit(int row, int col, bool* cancel);
  void fgTrigger_CellButtonClick(int row, int col);

 protected:
  // The properties query and the kind's section of the load.
  void LoadFields() override;
  void KeepCreatedBaseline() override;
  bool WrittenByCreate(const QWidget* field) const override;
  void FirstActivate() override;
  void LayoutKindPages() override;
  void DispatchKindKey(const QString& key) override;
  void EditPageRows(const QString& key) override;
  bool RowDeletable(const ui::FlexGrid* grid, int row) const override;

 private:
  void BuildGeneralPage(QWidget* page);
  void BuildPhysicalFrame(QGroupBox* frame);
  void BuildKindFrames(QWidget* page);
  void BuildGrids();
  void BuildConstraintPage(QWidget* page);
  QWidget* AddGridPage(const QString& key, const QString& caption, ui::FlexGrid* grid, ui::FlexGridData* twin);
  void ShowPartitionTab(bool shown);
  void ConnectGridEvents();
  // Partition rows turn into no statement of an existing table, so only a
  // new table's partitions can be edited.
  bool PartitionsEditable() const { return Mode() == EditorMode::New; }
  void SetBufferPool(const QString& value);

  // The load's sections.
  void LoadProperties();
  void LoadOverflow();
  void LoadSegment(ado::Recordset& rs, bool compression);
  void LoadClusterColumns(const QString& clusterOwner, const QString& clusterName);
  void LoadPartitions();
  void LoadExternalLocations();
  void LoadColumns();
  void LoadConstraints();
  void LoadReferencingKeys();
  void LoadIndexes();
  void LinkConstraintIndexes();
  void LoadTriggers();

  // Grid editing.
  QString PickableColumns() const;
  void EmptyConstraintCells(int row, std::initializer_list<int> cols);
  void ChangeConstraintType(int row);
  void AddBackingIndexRow(int row);
  void ReleaseBackingIndexRow(int row);
  void RemoveCoupledIndexRow(int index);
  void SetIndexLink(int row, int index);
  void PickIndexColumns(int row);
  void EditIndexStorage(int row);

  bool ConfirmDropOfData();

  // The toolbar's "delete" on the Constraints and Indexes tabs, with the
  // links between the two grids kept in step.
  void DeleteConstraintRow();
  void DeleteIndexRow();

  bool loadInProgress_ = false;
  bool loadFailed_ = false;
  double constraintSplitRatio_ = 0.5;
  QString referencedTablesOwner_, referencedTables_;  // the "Ref table" list last read, by owner
  QString clusterOwner_, clusterName_;  // the cluster of the table as the properties gave it
  QString ownerChoiceList_;
  QGroupBox* kindFrames_[5] = {};
};

// Registers frmTable with the editor framework.
void RegisterTableWindows();

}  // namespace tarvik::editors

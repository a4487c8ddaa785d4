#pragma once
// Partition: the partitioned tables (and on request indexes) the user can
// see, with their partitioning and key columns, filtered by owner, table or
// index name; below, the partitions or subpartitions of the chosen row.

#include "tools/tool_window_frame.h"

namespace tarvik::ui {
class CheckBox;
class ComboBox;
class FlexGrid;
class TextBox;
}  // namespace tarvik::ui

namespace tarvik::tools {

class frmPartition : public ToolWindowFrame {
  Q_OBJECT
 public:
  explicit frmPartition(QWidget* parent = nullptr);

  ui::CheckBox* chkIncludeIndex = nullptr;
  ui::ComboBox* cboItem = nullptr;
  ui::TextBox* txtData = nullptr;
  ui::FlexGrid* fgObject = nullptr;
  ui::FlexGrid* fgPartition = nullptr;

  // "object", "partition" or "subpartition" (the "screen" button's Tag).
  QString DetailScreen() const;
  void LoadPartitionedObjects();
  void FollowObjectRow(int oldRow, int oldCol, int newRow, int newCol);
  void ChooseDetailScreen(const QString& menuKey);
  void LoadPartitionDetails(const QString& owner, const QString& name, const QString& kind);
  void RefreshToolWindow() override { LoadPartitionedObjects(); }
  // Nothing loads on the first activation: the list waits for "refresh".
  void FirstActivationWork() override {}
  void LayoutToolPanes() override;

 protected:
  void ApplyToolFonts() override;
  bool ShowsBothPanes() const override;
  bool DispatchOwnKey(const QString& key) override;

 private:
  void LoadCurrentRow(int row);
};

// The list statement: the filter ("Owner", "Table", "Index" or "") with its
// text pasted as a literal (apostrophes doubled), LIKE when it holds "%".
QString PartitionListQuery(const QString& item, const QString& text, bool includeIndex);
// The details statement of a screen and kind ("table" or "index").
QString PartitionDetailQuery(const QString& screen, const QString& kind);

}  // namespace tarvik::tools

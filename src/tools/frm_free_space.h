#pragma once
// Free Space: every tablespace with its size, free space and free-extent
// figures, and below it the data files, free extents or segments of the
// selected one, by the "screen" drop-down.

#include "tools/tool_window_frame.h"

namespace tarvik::ui {
class FlexGrid;
}

namespace tarvik::tools {

class frmFreeSpace : public ToolWindowFrame {
  Q_OBJECT
 public:
  explicit frmFreeSpace(QWidget* parent = nullptr);

  ui::FlexGrid* fgTablespace = nullptr;
  ui::FlexGrid* fgFreeSpace = nullptr;

  // "tablespace", "datafile", "fragmentation" or "segment" (the "screen" button's Tag).
  QString DetailScreen() const;
  void LoadFreeSpaceList();
  void LoadFreeSpaceDetail(const QString& tablespace);
  void ChooseDetailScreen(const QString& menuKey);
  void RefreshToolWindow() override { LoadFreeSpaceList(); }
  void LayoutToolPanes() override;

 protected:
  void ApplyToolFonts() override;
  bool ShowsBothPanes() const override;

 private:
  void FollowRow(int oldRow, int oldCol, int newRow, int newCol);
  QString TablespaceOfRow(int row) const;
};

// The list's query for a server version (the last three columns only above 10).
QString FreeSpaceListQuery(double oracleVersion);
// The detail query of a screen ("" for "tablespace").
QString FreeSpaceDetailQuery(const QString& screen);

}  // namespace tarvik::tools

#pragma once
// The pivot window: a query typed into the SQL pane is described into one
// field label per column; the labels are dragged into the row, column and
// data areas, and a run fills the grid with the cross table of the data
// field's sums, record by record, with stop and continue. Everything runs
// on the main connection. Every open creates a new window.

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

#include "worksheets/pivot_fields.h"
#include "worksheets/pivot_table.h"

namespace tarvik::ado {
class Recordset;
}
namespace tarvik::core {
class WindowActivation;
}
namespace tarvik::ui {
class CoolBar;
class FlexGrid;
class RichTextBox;
class StatusBar;
class Toolbar;
}  // namespace tarvik::ui

namespace tarvik::worksheets {

class PivotDragTracker;

class frmPivotWindow : public QWidget {
  Q_OBJECT
 public:
  // The load: caption, controls, size 7500 x 6180 twips. It takes no file:
  // scripts opened for the pivot go to a worksheet.
  explicit frmPivotWindow(QWidget* parent = nullptr);
  ~frmPivotWindow() override;

  // "execute" describes the query, "close" closes the window; every other
  // key (compared in lower case) is ignored.
  Q_INVOKABLE void subToolbar(const QString& key);

  // The query's columns become field labels in the field bar. Refused
  // while a run reads its records.
  void DescribePivotQuery();
  // "first" starts a run over the fields as placed, any other mode goes on
  // with the open one.
  void RunPivot(const QString& mode);

  // Drops of a field label (`source`, 1 to FieldCount): on area label
  // lblBorder(area) at a point in its own twips, or on label lblCol(target).
  void lblBorder_DragDrop(int area, int source, int xTwips, int yTwips);
  void lblCol_DragDrop(int target, int source);
  // The splitter: pressed at `grabY` within itself; a control dragged over
  // the SQL pane at `y` (the pane's twips); a drop ending the move at `y`
  // in the pivot area's twips.
  void lblGide_MouseDown(int grabYTwips);
  void txtSQL_DragOver(int yTwips);
  void SplitterDrop(int yPivotTwips);

  void Form_Activate();
  void Form_Deactivate();

  ui::RichTextBox* txtSQL() const { return txtSQL_; }
  ui::FlexGrid* fg() const { return fg_; }
  ui::Toolbar* Toolbar() const { return toolbar_; }
  ui::StatusBar* StatusBar() const { return statusBar_; }
  QWidget* picData() const { return picData_; }
  QLabel* lblGide() const { return lblGide_; }
  QLabel* lblBorder(int area) const { return lblBorder_[static_cast<size_t>(area)]; }
  // The field label `n` (0 is the hidden template); null when there is none.
  QLabel* lblCol(int n) const;
  const PivotFieldState& Fields() const { return fields_; }
  QString DescribedQuery() const { return describedQuery_; }
  QString statusText() const;
  double PivotSeconds() const { return pivotSeconds_; }
  bool isRunning() const { return running_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  friend class PivotDragTracker;

  void buildControls();
  void buildPivotArea();

  // Layout, all in twips.
  void Form_Resize();
  void picData_Resize();
  void dockBottom();
  void setPivotHeight(int twips);
  void LayoutPivotFields();
  int clientHeight() const;
  int statusHeight() const;

  void unloadFieldLabels();
  QLabel* createFieldLabel(int n, const QString& column, bool numeric);
  QStringList fieldNames(int area) const;
  void dropOn(QWidget* target, QObject* source, const QPoint& globalPos);
  void dragOver(QWidget* target, const QPoint& globalPos);

  void SyncMainCommandState();
  void setRunButtons(bool first, bool next, bool stop);
  bool refuseRun();
  bool startRun();
  void readRecords();
  void endRun();
  void failRun(const std::exception& error);
  void closeRecordset() noexcept;
  void showStatusMessage(const QString& key);

  ui::RichTextBox* txtSQL_ = nullptr;
  ui::StatusBar* statusBar_ = nullptr;
  QWidget* picData_ = nullptr;
  QLabel* lblGide_ = nullptr;
  std::array<QLabel*, 4> lblBorder_{};
  ui::FlexGrid* fg_ = nullptr;
  ui::CoolBar* coolBar_ = nullptr;
  ui::Toolbar* toolbar_ = nullptr;
  std::vector<QLabel*> lblCol_;  // 0: the hidden template
  PivotDragTracker* drag_ = nullptr;
  core::WindowActivation* activation_ = nullptr;

  PivotFieldState fields_;
  PivotFill fill_;
  QString describedQuery_;
  std::unique_ptr<ado::Recordset> PivotRecordset;
  bool breakRequested_ = false;
  bool running_ = false;
  bool closeAfterRun_ = false;
  bool active_ = false;
  double splitterGrabY_ = 0;
  double pivotSeconds_ = 0;
  int sqlHeight_ = 0;    // twips
  int pivotHeight_ = 0;  // twips
};

// Registers frmPivotWindow with the editor framework.
void RegisterPivotWindow();

}  // namespace tarvik::worksheets

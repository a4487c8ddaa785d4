#pragma once
// The explain-plan window: the statement in its SQL pane is explained by
// the server on the main connection into PLAN_TABLE under the session's
// statement id, read back into the plan grid as a tree of operations, and
// its plan rows deleted again. It opens no session and offers no
// transaction, file or trace commands. Every open creates a new window; a
// text put into the pane before the first activation (a statement handed
// from another window) is explained at once.

#include <QString>
#include <QWidget>

#include "worksheets/sql_history.h"
#include "worksheets/sql_pane.h"

namespace tarvik::ado {
class Recordset;
}
namespace tarvik::core {
class WindowActivation;
}

namespace tarvik::worksheets {

class frmExplainPlan : public QWidget {
  Q_OBJECT
 public:
  // The load: caption, controls, size 7500 x 6180 twips; takes OpenFilePath
  // and empties it.
  explicit frmExplainPlan(QWidget* parent = nullptr);
  ~frmExplainPlan() override;

  // "execute", "grid", "listsql", "prevsql", "nextsql" and "close" (the key
  // compared in lower case); every other key does nothing.
  Q_INVOKABLE void subToolbar(const QString& key);

  void ExplainStatement();
  void LayoutWorksheet();
  void DragPaneSplitter(QWidget* source, QWidget* target, int xTwips, int yTwips);
  // A double click on the shown history list, at its mouse row and column.
  void fgSQL_DblClick();
  void Form_Activate();

  ui::Toolbar* Toolbar() const { return pane_.toolbar; }
  ui::StatusBar* StatusBar() const { return pane_.statusBar; }
  ui::RichTextBox* txtSQL() const { return pane_.editor; }
  ui::SplitterBar* lblLine() const { return pane_.line; }
  // The plan grid: row 0 the headers, one row per plan line in ID order,
  // column 0 the row number, 1 to 9 DESCRIPTION to BYTES; hidden until a
  // run succeeds.
  ui::FlexGrid* fg() const { return pane_.grid; }
  ui::FlexGrid* fgSQL() const { return pane_.history; }
  SqlHistory& History() { return history_; }
  double SplitRatio() const { return splitRatio_; }
  QString RequestedScriptPath() const { return requestedScriptPath_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void buildControls();
  void firstActivate();
  void showPlanGrid(bool on);
  void fillPlan(ado::Recordset& plan);

  SqlPaneControls pane_;
  SqlHistory history_;
  core::WindowActivation* activation_ = nullptr;
  QString requestedScriptPath_;
  double splitRatio_ = 0.2;
};

// Registers frmExplainPlan with the editor framework.
void RegisterExplainPlanWindow();

}  // namespace tarvik::worksheets

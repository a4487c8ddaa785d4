#pragma once
// The PL/SQL debugger window: a test block and its bind parameters, run on
// a target session of its own under DBMS_DEBUG and driven from a control
// session: stops shown in the source of each unit reached, the call stack,
// watched variables and breakpoints kept in the local store.

#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/activation.h"

class QLabel;

namespace tarvik::ado {
class Connection;
}
namespace tarvik::oo4o {
class OraSession;
class OraDatabase;
class OraSqlStmt;
class OraDynaset;
}  // namespace tarvik::oo4o
namespace tarvik::ui {
class FlexGrid;
class TabStrip;
class Toolbar;
}  // namespace tarvik::ui

namespace tarvik::debugger {

// The last stop as CONTINUE reported it.
struct RuntimeRecord {
  int16_t Line = 0, Terminated = 0, Breakpoint = 0, Stackdepth = 0, Interpreterdepth = 0, Reason = 0;
  struct {
    int16_t Namespace = 0;
    QString Name, Owner, Dblink;  // at most 30 characters
    int16_t Line = 0, Libunittype = 0;
    QString Entrypointname;
  } Program;
};

class frmPLSQLDebuger : public QWidget {
  Q_OBJECT
 public:
  explicit frmPLSQLDebuger(QWidget* parent = nullptr);
  ~frmPLSQLDebuger() override;

  // The accessors run the window's load first when it has not run yet,
  // so an opener may fill the grids before it shows the window.
  ui::FlexGrid* fgParameter() const;
  // The script grids; fgScript(1) is the test block. nullptr outside the array.
  ui::FlexGrid* fgScript(int index) const;
  int ScriptGridCount() const { return static_cast<int>(scripts_.size()); }
  ui::Toolbar* toolbar() const { return toolbar_; }
  ui::TabStrip* tabScript() const { return tabScript_; }
  ui::FlexGrid* fgVariable() const { return fgVariable_; }
  ui::FlexGrid* fgBacktrace() const { return fgBacktrace_; }
  QLabel* lblLine() const { return lblLine_; }
  QLabel* lblLineW() const { return lblLineW_; }
  const RuntimeRecord& mstcRuntime() const { return runtime_; }
  int CurrentUnitTab() const { return currentUnitTab_; }
  int CurrentLine() const { return currentLine_; }
  int32_t ControlSessionAudsid() const { return controlAudsid_; }
  bool SessionsReady() const { return sessionsReady_; }
  double ScriptSplitRatio() const { return scriptSplit_; }
  double WatchSplitRatio() const { return watchSplit_; }
  // Running while "start" is disabled.
  bool isRunning() const;
  // A SYNCHRONIZE or CONTINUE is waiting for the target; the window's
  // events go on meanwhile, but its commands are refused.
  bool isWaitingForTarget() const { return waiting_; }

  bool isLoaded() const { return loaded_; }
  void Form_Load();
  // Applies the stored fonts when they changed; nothing else.
  void Form_Activate() { activation_->Activate(); }
  void Toolbar_ButtonClick(const QString& key);
  void tabScript_Click();

  void UpdateDebugCommands();
  void LayoutDebuggerPanes();
  // A splitter bar dragged over `target` (this window or one of its
  // controls) at x, y twips relative to it.
  void RouteDebuggerDragOver(QWidget* source, QWidget* target, int x, int y);

  // Run control.
  bool OpenDebugSessions();
  bool InitializeDebugTarget();
  bool AttachDebugSession();
  bool StartTestBlock();
  bool SynchronizeDebugTarget();
  bool ContinueDebugTarget(int breakSelector);
  // Test block and parameters.
  bool CheckTestParameters();
  void DebugValueWindow(int row, int col);
  // Unit source and backtrace.
  void ShowUnitSource(const QString& name, const QString& owner, const QString& dblink, int ns);
  bool UnitTabExists(const QString& name, const QString& owner, const QString& dblink) const;
  bool ShowBacktrace();
  // Breakpoints: the double-click on a script grid's cell.
  void fgScript_DblClick(int index, int row, int col);
  bool SetLineBreakpoint(int ns, const QString& name, const QString& owner, const QString& dblink, int line);
  bool ClearLineBreakpoint(int ns, const QString& name, const QString& owner, const QString& dblink, int line,
                           int number);
  bool SetServerBreakpoint(int ns, const QString& name, const QString& owner, const QString& dblink, int line,
                           int& number);
  bool DeleteServerBreakpoint(int number);
  bool RestoreBreakpointMarkers(int ns, const QString& name, const QString& owner, const QString& dblink);
  // Watches.
  bool RefreshWatchValues();
  bool ReadWatchValue(int row);
  bool ReadWatchRows(int first, int last);
  bool AssignWatchValue(int row);

  // The breakpoint marker's picture, and the value cells' button picture.
  static QPixmap BreakpointPicture();
  static QPixmap ValueButtonPicture();

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void buildScriptGrid();
  void buildSideGrids();
  void ensureLoaded() const;
  ui::FlexGrid* newScriptGrid();
  QString testBlockText() const;
  void endRun(bool afterSynchronize);
  bool runWaitingCall(const QString& block);
  void waitForTarget();
  void Form_Unload();
  void wireScriptGrid(ui::FlexGrid* grid);
  void wireParameterGrid();
  void wireWatchGrid();
  void scriptKeyDown(int index, int row, int* keyCode);
  void scriptKeyPress(int index, int* keyAscii);
  ui::FlexGrid* unitGrid(const QString& key) const;

  ui::Toolbar* toolbar_ = nullptr;
  ui::TabStrip* tabScript_ = nullptr;
  ui::FlexGrid* fgParameter_ = nullptr;
  ui::FlexGrid* fgVariable_ = nullptr;
  ui::FlexGrid* fgBacktrace_ = nullptr;
  QLabel* lblLine_ = nullptr;
  QLabel* lblLineW_ = nullptr;
  std::vector<ui::FlexGrid*> scripts_;  // scripts_[0] is fgScript(1)
  bool loaded_ = false;
  bool unloaded_ = false;
  core::WindowActivation* activation_ = nullptr;
  double scriptSplit_ = 0.6;
  double watchSplit_ = 0.4;
  QString watchTextBeforeEdit_;

  std::shared_ptr<oo4o::OraSession> oraSession_;
  std::shared_ptr<oo4o::OraDatabase> target_, control_;
  std::shared_ptr<oo4o::OraSqlStmt> targetStatement_;
  QString targetError_;  // why the test block failed, shown once its run has ended
  std::shared_ptr<oo4o::OraSqlStmt> controlCall_;  // the waiting SYNCHRONIZE or CONTINUE
  bool waiting_ = false;
  std::shared_ptr<ado::Connection> store_;
  QString debugSessionId_;
  int32_t controlAudsid_ = 0;
  bool targetInitialized_ = false;
  bool sessionsReady_ = false;
  std::vector<std::shared_ptr<oo4o::OraDynaset>> cursorResults_;
  std::vector<QPixmap> lobPictures_;
  RuntimeRecord runtime_;
  QString currentName_, currentOwner_, currentDblink_;
  int currentUnitTab_ = 0;
  int currentLine_ = 0;
};

// The test block a window opened from the menus starts with, one line a row.
const std::vector<QString>& DebuggerScriptTemplate();
// The choice list of the parameter grid's Type column.
inline const QString ParameterTypeList =
    QStringLiteral("|VARCHAR2|NUMBER|LONG|DATE|RAW|LONGRAW|CHAR|CURSOR|CLOB|BLOB|BFILE");

// Registers frmPLSQLDebuger with the editor framework.
void RegisterDebuggerWindows();

}  // namespace tarvik::debugger

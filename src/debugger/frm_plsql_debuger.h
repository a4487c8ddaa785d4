#pragma once
// The PL/SQL debugger window: script pages holding an anonymous block and
// the grid of its bind parameters. The browser's launch fills both grids
// before it shows the window. Debugging itself is not there yet: the
// commands that would start it show the under-development box.

#include <QWidget>

#include <cstdint>
#include <vector>

#include "core/activation.h"

namespace tarvik::ui {
class FlexGrid;
class TabStrip;
class Toolbar;
}  // namespace tarvik::ui

namespace tarvik::debugger {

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

  bool isLoaded() const { return loaded_; }
  void Form_Load();
  // Applies the stored fonts when they changed; nothing else.
  void Form_Activate() { activation_->Activate(); }
  void Toolbar_ButtonClick(const QString& key);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void ensureLoaded() const;
  void UpdateDebugCommands();

  ui::Toolbar* toolbar_ = nullptr;
  ui::FlexGrid* fgParameter_ = nullptr;
  std::vector<ui::FlexGrid*> scripts_;  // scripts_[0] is fgScript(1)
  bool loaded_ = false;
  core::WindowActivation* activation_ = nullptr;
};

// The test block a window opened from the menus starts with, one line a row.
const std::vector<QString>& DebuggerScriptTemplate();
// The choice list of the parameter grid's Type column.
inline const QString ParameterTypeList =
    QStringLiteral("|VARCHAR2|NUMBER|LONG|DATE|RAW|LONGRAW|CHAR|CURSOR|CLOB|BLOB|BFILE");

// Registers frmPLSQLDebuger with the editor framework.
void RegisterDebuggerWindows();

}  // namespace tarvik::debugger

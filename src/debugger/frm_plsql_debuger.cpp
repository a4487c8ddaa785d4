/*
 * Builds the PL/SQL debugger window, lays out its panes and turns clicks, keys and edits into
 * run-control, breakpoint and watch calls. The window is idle or running, and the toolbar's
 * "start" button is the only record of which: UpdateDebugCommands and LayoutDebuggerPanes both
 * read it through isRunning. Toolbar commands pass through Toolbar_ButtonClick, which commits open
 * cell editors first and refuses everything while waiting_ is set. Tab n of tabScript_ belongs to
 * scripts_[n - 1], so tabs and grids must be added and removed together; tab 1 is the editable
 * test block. Form_Load runs once, at first use or show, and Form_Unload once, at close or
 * destruction.
 */
#include "debugger/frm_plsql_debuger.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>

#include <cmath>

#include "core/activation.h"
#include "core/fonts.h"
#include "core/globals.h"
#include "core/logon.h"
#include "core/messages.h"
#include "debugger/debug_blocks.h"
#include "editors/framework/editor_request.h"
#include "platform/ado/connection.h"
#include "platform/oo4o/oo4o.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"

namespace tarvik::debugger {

namespace {

struct Command {
  const char* key;
  const char* toolTip;
};

// The order here is the button order. The keys are compared as strings in Toolbar_ButtonClick,
// UpdateDebugCommands and isRunning, so a renamed key must change there too.
constexpr Command kCommands[] = {
    {"start", "Start debugging"}, {"break", "Break debugging"},  {"run", "Run"},
    {"stepinto", "Step into"},    {"stepover", "Step over"},     {"stepout", "Step out"},
    {"stepexception", "Run to exception"},                       {"add", "Insert line"},
    {"delete", "Delete line"},    {"close", "Close"},
};

// In twips, as are all sizes and positions in the layout code.
constexpr int kMinWidth = 7500, kMinHeight = 6180;

// A ratio that leaves a pane short gives that pane its minimum share.
double roundRatio(double r) { return std::round(r * 100000.0) / 100000.0; }

// A bar has no drag logic of its own: the constructor installs the window as its event filter, and
// eventFilter turns mouse moves into new split ratios.
QLabel* splitterBar(QWidget* parent, const char* name, Qt::CursorShape cursor) {
  auto* bar = new QLabel(parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setCursor(cursor);
  bar->setAutoFillBackground(true);
  return bar;
}

}  // namespace

// The last entry is empty on purpose: the test block keeps a blank line at its end, and the
// AfterEdit handler adds a new one once that line is filled.
const std::vector<QString>& DebuggerScriptTemplate() {
  static const std::vector<QString> lines = {
      QStringLiteral("declare"), QStringLiteral("    -- Local variables here"),
      QString(),                 QStringLiteral("begin"),
      QStringLiteral("    -- Test statements here"), QString(),
      QStringLiteral("end;"),    QString(),
  };
  return lines;
}

// The picture drawn on the parameter grid's cell buttons.
QPixmap frmPLSQLDebuger::ValueButtonPicture() {
  QPixmap picture(12, 12);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setPen(Qt::black);
  for (int x : {2, 5, 8}) painter.drawPoint(x, 8);
  return picture;
}

QPixmap frmPLSQLDebuger::BreakpointPicture() {
  QPixmap picture(12, 12);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(200, 0, 0));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(1, 1, 10, 10);
  return picture;
}

// Builds every control but leaves the starting state to Form_Load. The grids must exist before the
// activation steps are made, since those steps reach them.
frmPLSQLDebuger::frmPLSQLDebuger(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("PL/SQL Debuger"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  toolbar_ = new ui::Toolbar(this);
  toolbar_->setObjectName(QStringLiteral("Toolbar"));
  for (const Command& c : kCommands) {
    const QString key = QString::fromLatin1(c.key);
    if (key == QLatin1String("add") || key == QLatin1String("close")) toolbar_->addSeparatorButton();
    // A command with no picture in the toolbar's image set gets its tooltip text as a caption
    // instead, so its button is never blank.
    const QString image = ui::ToolbarImages().has(key) ? key : QString();
    toolbar_->addButton(key, image, ui::tbrDefault, QString::fromLatin1(c.toolTip),
                        image.isEmpty() ? QString::fromLatin1(c.toolTip) : QString());
  }
  connect(toolbar_, &ui::Toolbar::ButtonClick, this, &frmPLSQLDebuger::Toolbar_ButtonClick);

  tabScript_ = new ui::TabStrip(this);
  tabScript_->setObjectName(QStringLiteral("tabScript"));
  tabScript_->addTab(QStringLiteral("script"), QStringLiteral(" Script "));
  connect(tabScript_, &ui::TabStrip::Click, this, &frmPLSQLDebuger::tabScript_Click);

  buildScriptGrid();

  lblLine_ = splitterBar(this, "lblLine", Qt::SizeVerCursor);
  lblLineW_ = splitterBar(this, "lblLineW", Qt::SizeHorCursor);
  lblLine_->installEventFilter(this);
  lblLineW_->installEventFilter(this);

  buildSideGrids();

  core::WindowActivation::Steps steps;
  steps.each = [this] { ensureLoaded(); };
  steps.fonts = [this] {
    // scripts_ is read when the step runs, not when it is set up, so grids added for units later
    // get the font too.
    for (ui::FlexGrid* grid : scripts_) core::ApplyFontSetting(grid, core::GridFont);
    for (ui::FlexGrid* grid : {fgParameter_, fgVariable_, fgBacktrace_}) core::ApplyFontSetting(grid, core::GridFont);
  };
  activation_ = new core::WindowActivation(this, std::move(steps));
  // Sized before it is shown, so its frame is made to hold it.
  ui::Twips::resize(this, kMinWidth, kMinHeight);
}

// The design of the test block grid: two narrow fixed columns, then the
// lines, no header row.
void frmPLSQLDebuger::buildScriptGrid() {
  auto* script = new ui::FlexGrid(this);
  script->setObjectName(QStringLiteral("fgScript(1)"));
  const auto& lines = DebuggerScriptTemplate();
  script->setCols(3);
  script->setFixedCols(2);
  // With no header row, grid row r holds line r + 1 of the block. The text is in column 2, and the
  // key and edit handlers rely on that number.
  script->setFixedRows(0);
  script->setRows(static_cast<int>(lines.size()));
  script->setColWidth(0, 450);
  script->setColWidth(1, 300);
  script->setColWidth(2, 2400);
  script->setColAlignment(0, ui::flexAlignRightCenter);
  script->setColAlignment(1, ui::flexAlignCenterCenter);
  script->setColAlignment(2, ui::flexAlignLeftCenter);
  script->setExtendLastCol(true);
  script->setEditable(ui::flexEDKbdMouse);
  for (size_t r = 0; r < lines.size(); ++r) script->setTextMatrix(static_cast<int>(r), 2, lines[r]);
  scripts_.push_back(script);
  wireScriptGrid(script);
}

// The parameter, watch and backtrace grids.
void frmPLSQLDebuger::buildSideGrids() {
  // The parameter grid: header row, a narrow fixed column, one empty row.
  fgParameter_ = new ui::FlexGrid(this);
  fgParameter_->setObjectName(QStringLiteral("fgParameter"));
  fgParameter_->setCols(5);
  // Row 0 is the header and row 1 the blank row to type into. The AfterEdit handler keeps one
  // blank row last.
  fgParameter_->setRows(2);
  fgParameter_->setFixedRows(1);
  fgParameter_->setFixedCols(1);
  const int widths[] = {360, 2400, 1500, 1500, 960};
  const QString headers[] = {QString(), QStringLiteral("Variable"), QStringLiteral("Type"), QStringLiteral("Value"),
                             QStringLiteral("Index")};
  for (int c = 0; c < 5; ++c) {
    fgParameter_->setColWidth(c, widths[c]);
    fgParameter_->setTextMatrix(0, c, headers[c]);
  }
  fgParameter_->setColHidden(4, true);
  fgParameter_->setEditable(ui::flexEDKbdMouse);
  wireParameterGrid();

  fgVariable_ = new ui::FlexGrid(this);
  fgVariable_->setObjectName(QStringLiteral("fgVariable"));
  fgVariable_->setCols(2);
  fgVariable_->setRows(2);
  fgVariable_->setFixedRows(1);
  fgVariable_->setFixedCols(0);
  fgVariable_->setTextMatrix(0, 0, QStringLiteral("Variable"));
  fgVariable_->setTextMatrix(0, 1, QStringLiteral("Value"));
  fgVariable_->setColWidth(0, 1500);
  fgVariable_->setColWidth(1, 1500);
  fgVariable_->setExtendLastCol(true);
  fgVariable_->setEditable(ui::flexEDKbdMouse);
  wireWatchGrid();

  fgBacktrace_ = new ui::FlexGrid(this);
  fgBacktrace_->setObjectName(QStringLiteral("fgBacktrace"));
  fgBacktrace_->setCols(3);
  fgBacktrace_->setRows(1);
  fgBacktrace_->setFixedRows(1);
  fgBacktrace_->setFixedCols(0);
  const QString traceHeaders[] = {QStringLiteral("Procedure"), QStringLiteral("Line"), QStringLiteral("Command")};
  const int traceWidths[] = {1200, 450, 1500};
  for (int c = 0; c < 3; ++c) {
    fgBacktrace_->setTextMatrix(0, c, traceHeaders[c]);
    fgBacktrace_->setColWidth(c, traceWidths[c]);
  }
  fgBacktrace_->setExtendLastCol(true);
}

// After an ordinary close this does nothing, because unloaded_ is already set. It matters for a
// window destroyed without being closed.
frmPLSQLDebuger::~frmPLSQLDebuger() { Form_Unload(); }

// The const accessors call this, so the cast lets a getter trigger the one-time load. Form_Load
// sets loaded_ itself.
void frmPLSQLDebuger::ensureLoaded() const {
  if (!loaded_) const_cast<frmPLSQLDebuger*>(this)->Form_Load();
}

ui::FlexGrid* frmPLSQLDebuger::fgParameter() const {
  ensureLoaded();
  return fgParameter_;
}

ui::FlexGrid* frmPLSQLDebuger::fgScript(int index) const {
  ensureLoaded();
  if (index < 1 || index > static_cast<int>(scripts_.size())) return nullptr;
  return scripts_[static_cast<size_t>(index - 1)];
}

// There is no separate flag: whoever enables or disables "start" switches the mode, and must then
// call UpdateDebugCommands and LayoutDebuggerPanes for the window to follow.
bool frmPLSQLDebuger::isRunning() const { return !toolbar_->buttonEnabled(QStringLiteral("start")); }

// The load: runs once, at the first use of a grid or at the first show.
void frmPLSQLDebuger::Form_Load() {
  if (loaded_) return;
  // Set before the work below, so that anything in it that comes back through ensureLoaded returns
  // at once instead of loading again.
  loaded_ = true;
  // Must come before UpdateDebugCommands, which takes the mode from this button.
  toolbar_->setButtonEnabled(QStringLiteral("start"), true);
  UpdateDebugCommands();
  scriptSplit_ = 0.6;
  watchSplit_ = 0.4;
  ui::Twips::resize(this, kMinWidth, kMinHeight);
  fgParameter_->setCellButtonPicture(ValueButtonPicture());
  fgParameter_->setColComboList(2, ParameterTypeList);
  LayoutDebuggerPanes();
  UpdateDebugCommands();
  // Selecting the tab is followed by a direct call of the handler, which shows the grid and
  // records the tab. If the selection has already raised Click, the second call finds the same tab
  // and returns.
  tabScript_->select(1);
  tabScript_Click();
}

// Commands and panes follow the mode: idle while "start" is enabled.
void frmPLSQLDebuger::UpdateDebugCommands() {
  const bool running = isRunning();
  for (const char* key : {"break", "run", "stepinto", "stepover", "stepout", "stepexception"})
    toolbar_->setButtonEnabled(QString::fromLatin1(key), running);
  // Lines can be inserted and deleted only in the test block, so these two commands depend on the
  // tab as well as on the mode. tabScript_Click therefore calls this method when tab 1 is entered
  // or left.
  const bool onScript = tabScript_->selectedIndex() == 1;
  toolbar_->setButtonEnabled(QStringLiteral("add"), !running && onScript);
  toolbar_->setButtonEnabled(QStringLiteral("delete"), !running && onScript);
  fgParameter_->setVisible(!running);
  fgVariable_->setVisible(running);
  fgBacktrace_->setVisible(running);
  lblLineW_->setVisible(running);
}

// Stacks toolbar, tabs, script grid, horizontal bar and lower panes from the top down, using the
// two split ratios. It may correct scriptSplit_, so the stored ratio is the one in use after a
// resize or a drag.
void frmPLSQLDebuger::LayoutDebuggerPanes() {
  using ui::Twips::height;
  const QSize client = ui::Twips::toTwips(size());
  const int W = client.width(), H = client.height();
  const int TH = height(toolbar_), SH = height(tabScript_);
  const double A = H - TH - SH - 120;
  if (A > 0) {
    // The added 0.00005 keeps the rounding from ending below the minimum. With A = 1800, 600 /
    // 1800 + 0.00005 rounds to 0.33338, which gives the script grid 600.08 twips; a plain 0.33333
    // would give 599.99 and fail this test again at the next layout.
    if (A * scriptSplit_ < 600) scriptSplit_ = roundRatio(600.0 / A + 0.00005);
    // Tested second, so it wins when there is no room for both minimums. With A = 1000 the ratio
    // becomes 0.40005, and the script grid gives way to the lower panes.
    if (A * (1 - scriptSplit_) < 600) scriptSplit_ = roundRatio(1 - 600.0 / A + 0.00005);
  }
  const int paneA = A > 0 ? static_cast<int>(A) : 0;
  ui::Twips::setGeometry(toolbar_, 0, 30, W, TH);
  const int tabTop = 30 + TH + 30;
  ui::Twips::setGeometry(tabScript_, 0, tabTop, W, SH);
  const int gridTop = tabTop + SH;
  const int gridHeight = static_cast<int>(paneA * scriptSplit_);
  // All script grids get the same place, hidden ones too, so switching tabs needs no new layout.
  for (ui::FlexGrid* g : scripts_) ui::Twips::setGeometry(g, 0, gridTop, W, gridHeight);
  ui::Twips::setGeometry(lblLine_, 0, gridTop + gridHeight + 30, W, 60);
  const int T = gridTop + gridHeight + 30 + 60 + 30;
  const int lowerHeight = std::max(0, H - T);
  // Only the current mode's panes are placed. The others keep their old geometry until a layout
  // runs in their mode.
  if (!isRunning()) {
    ui::Twips::setGeometry(fgParameter_, 0, T, W, lowerHeight);
  } else {
    // With W = 7500 and a ratio of 0.4 the watch grid is 2940 wide, the bar covers 2970 to 3030
    // and the backtrace starts at 3060 with 4440 left. The max calls keep a narrow window from
    // giving negative widths.
    const int varWidth = std::max(0, static_cast<int>(W * watchSplit_) - 60);
    ui::Twips::setGeometry(fgVariable_, 0, T, varWidth, lowerHeight);
    ui::Twips::setGeometry(fgBacktrace_, varWidth + 120, T, std::max(0, W - varWidth - 120), lowerHeight);
    ui::Twips::setGeometry(lblLineW_, varWidth + 30, T, 60, lowerHeight);
  }
}

// Turns a bar's drag position into a split ratio and lays the panes out again. Positions relative
// to another control are first moved into window coordinates by adding that control's left or top.
void frmPLSQLDebuger::RouteDebuggerDragOver(QWidget* source, QWidget* target, int x, int y) {
  if (source != lblLine_ && source != lblLineW_) return;  // only the two bars drag here
  const QSize client = ui::Twips::toTwips(size());
  if (source == lblLineW_) {
    if (target == lblLineW_ && x == 0) return;
    const int X = target == this ? x : ui::Twips::left(target) + x;
    if (client.width() - 120 == 0) return;
    // This reverses the sums in LayoutDebuggerPanes. In a window 7500 wide, X = 3750 gives 3690 /
    // 7380 = 0.5, and the layout then puts the bar at 3720 to 3780, centred on the pointer.
    watchSplit_ = double(X - 60) / double(client.width() - 120);
  } else {
    if (target == lblLine_ && y == 0) return;
    const int Y = target == this ? y : ui::Twips::top(target) + y;
    const int TH = ui::Twips::height(toolbar_), SH = ui::Twips::height(tabScript_);
    const int A = client.height() - TH - SH - 120;
    if (A == 0) return;
    // The ratio is not limited here; LayoutDebuggerPanes corrects one that leaves a pane too
    // short. Otherwise the script grid's lower edge lands at Y.
    scriptSplit_ = double(Y - TH - SH - 60) / double(A);
  }
  LayoutDebuggerPanes();
}

bool frmPLSQLDebuger::eventFilter(QObject* o, QEvent* e) {
  if ((o == lblLine_ || o == lblLineW_) && e->type() == QEvent::MouseMove) {
    auto* m = static_cast<QMouseEvent*>(e);
    if (m->buttons() & Qt::LeftButton) {
      auto* bar = static_cast<QWidget*>(o);
      // The event's position is relative to the bar, which itself moves during the drag, so it is
      // mapped to the window before it is used.
      const QPoint at = ui::Twips::toTwips(bar->mapTo(this, m->position().toPoint()));
      RouteDebuggerDragOver(bar, this, at.x(), at.y());
      return true;
    }
  }
  return QWidget::eventFilter(o, e);
}

void frmPLSQLDebuger::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (isMinimized()) return;
  // The minimum size is enforced only while neither the window nor the parent holding it is
  // maximized, as a maximized size is not the window's to choose.
  QWidget* frame = parentWidget() ? parentWidget() : this;
  if (!frame->isMaximized() && !isMaximized()) {
    const QSize twips = ui::Twips::toTwips(size());
    if (twips.width() < kMinWidth || twips.height() < kMinHeight) {
      // Growing to the minimum brings another resize event, and that one does the layout, so this
      // one stops here.
      ui::Twips::resize(this, std::max(twips.width(), kMinWidth), std::max(twips.height(), kMinHeight));
      return;
    }
  }
  LayoutDebuggerPanes();
}

void frmPLSQLDebuger::tabScript_Click() {
  // The strip's tag holds the number of the tab shown last. Before the first call it reads as 0,
  // which means there is no grid to hide.
  const int previous = tabScript_->tag().toInt();
  const int selected = tabScript_->selectedIndex();
  if (previous == selected) return;
  if (previous > 0 && previous <= ScriptGridCount()) scripts_[size_t(previous - 1)]->hide();
  if (selected >= 1 && selected <= ScriptGridCount()) {
    scripts_[size_t(selected - 1)]->show();
    scripts_[size_t(selected - 1)]->raise();
  }
  if (previous == 1 || selected == 1) UpdateDebugCommands();
  tabScript_->setTag(QString::number(selected));
}

void frmPLSQLDebuger::Toolbar_ButtonClick(const QString& key) {
  if (waiting_) return;  // one command at a time: the last still waits for the target
  // Open editors are committed before any command acts, so that a start reads the text just typed
  // and an insert or delete does not move rows under an open editor.
  tabScript_->setFocus();
  for (ui::FlexGrid* g : scripts_)
    if (g->isEditing()) g->finishEditing(true);
  for (ui::FlexGrid* g : {fgParameter_, fgVariable_})
    if (g->isEditing()) g->finishEditing(true);
  QApplication::processEvents();
  if (key == QLatin1String("start")) {
    currentName_.clear();
    currentOwner_.clear();
    currentDblink_.clear();
    currentUnitTab_ = 0;
    currentLine_ = 0;
    // Checked before any session is opened, so a bad parameter ends the start early.
    if (!CheckTestParameters()) return;
    // The sessions are opened by the first successful start and reused by later ones. After a
    // failure the flag stays false, and the next start tries again.
    if (!sessionsReady_) {
      sessionsReady_ = OpenDebugSessions();
      if (!sessionsReady_) return;
    }
    for (auto it = cursorResults_.rbegin(); it != cursorResults_.rend(); ++it)
      if (*it) (*it)->Close();
    cursorResults_.clear();
    lobPictures_.clear();
    // The old unit tabs are removed only after the block has started, so a failed start leaves
    // them in place.
    if (!StartTestBlock()) return;
    // Tab 1 comes to the front before the others go, because tabScript_Click finds the grid to
    // hide by its index in scripts_.
    if (tabScript_->selectedIndex() != 1) {
      tabScript_->select(1);
      tabScript_Click();
    }
    // Works from the last tab down, dropping a tab and its grid together so the numbers still
    // match: with four grids, tabs 4, 3 and 2 go and the test block stays.
    while (ScriptGridCount() > 1) {
      tabScript_->removeTabAt(ScriptGridCount());
      ui::FlexGrid* g = scripts_.back();
      scripts_.pop_back();
      g->hide();
      // Deletion waits for the event loop, since events for this grid may still be in progress. It
      // is hidden first so that it does not stay visible until then.
      g->deleteLater();
    }
    SynchronizeDebugTarget();
    return;
  }
  // Pairs each run command with the break selector that ContinueDebugTarget takes. All six are
  // ignored while the window is idle.
  static const std::pair<const char*, int> kSelectors[] = {{"break", 9},    {"run", 0},     {"stepinto", 1},
                                                           {"stepover", 2}, {"stepout", 3}, {"stepexception", 4}};
  for (const auto& [name, selector] : kSelectors)
    if (key == QLatin1String(name)) {
      if (!isRunning()) return;
      try {
        ContinueDebugTarget(selector);
      } catch (const std::exception& e) {
        core::ShowErrorBox(QString::fromUtf8(e.what()));
      }
      return;
    }
  if (key == QLatin1String("add") || key == QLatin1String("delete")) {
    ui::FlexGrid* grid = scripts_.front();
    if (isRunning() || tabScript_->selectedIndex() != 1) {
      core::ShowErrorBox(QStringLiteral("Program Control Error!"));
      return;
    }
    if (key == QLatin1String("add")) {
      // Deleting can empty the block, and then there is no current row to insert at, so the first
      // row is made directly.
      if (grid->rows() == 0) {
        grid->setRows(1);
        grid->setRowCol(0, 2);
      } else {
        // The new line goes in at the current row and pushes that line down; with no current row
        // it goes in at the top.
        grid->addItem(QString(), std::max(0, grid->row()));
        grid->setRowCol(std::max(0, grid->row()), 2);
      }
    } else {
      if (grid->row() < 0 || grid->rows() == 0) return;
      grid->removeItem(grid->row());
    }
    grid->setFocus();
    if (grid->rows() > 0) grid->editCell();
    return;
  }
  if (key == QLatin1String("close")) close();
}

void frmPLSQLDebuger::wireScriptGrid(ui::FlexGrid* grid) {
  // The grid's number is looked up at each event, because it depends on the grid's place in
  // scripts_. A grid already taken out gives 0, for which fgScript returns nullptr and the key
  // handler does nothing.
  const auto indexOf = [this, grid] {
    for (size_t i = 0; i < scripts_.size(); ++i)
      if (scripts_[i] == grid) return int(i) + 1;
    return 0;
  };
  connect(grid, &ui::FlexGrid::DblClick, this, [this, grid, indexOf] {
    if (!waiting_) fgScript_DblClick(indexOf(), grid->mouseRow(), grid->mouseCol());
  });
  connect(grid, &ui::FlexGrid::KeyDownEdit, this,
          [this, indexOf](int row, int, int* keyCode, int) { scriptKeyDown(indexOf(), row, keyCode); });
  connect(grid, &ui::FlexGrid::KeyPressEdit, this,
          [this, indexOf](int, int, int* keyAscii) { scriptKeyPress(indexOf(), keyAscii); });
  // Moving onto a line's text opens its editor at once.
  connect(grid, &ui::FlexGrid::AfterRowColChange, this, [grid](int, int, int newRow, int newCol) {
    if (newRow >= 0 && newCol == 2) grid->editCell();
  });
  connect(grid, &ui::FlexGrid::AfterEdit, this, [grid, indexOf](int row, int) {
    // the block always ends with an empty line to type into
    if (indexOf() == 1 && row == grid->rows() - 1 && !grid->textMatrix(row, 2).isEmpty()) grid->addItem();
  });
}

// Only the arrow keys move in a unit's source and in a running test block.
void frmPLSQLDebuger::scriptKeyDown(int index, int row, int* keyCode) {
  ui::FlexGrid* grid = fgScript(index);
  if (!grid) return;
  // Codes 37 to 40 are the arrow keys. Setting the code to 0 swallows any other key.
  if (index != 1 || isRunning()) {
    if (*keyCode < 37 || *keyCode > 40) *keyCode = 0;
    return;
  }
  const QString text = grid->textMatrix(row, 2);
  if (*keyCode == 13) {
    *keyCode = 0;
    // Enter splits the line at the caret: "abcd" with the caret at 2 becomes "ab" and "cd". With
    // no editor open the caret counts as the end, so an empty line is added below.
    const int p = grid->isEditing() ? grid->editSelStart() : int(text.size());
    const QString edited = grid->isEditing() ? grid->editText() : text;
    // The editor's text is already in edited, so the editor is dropped and both halves are written
    // to the grid directly.
    grid->finishEditing(false);
    grid->setTextMatrix(row, 2, edited.left(p));
    grid->addItem(QString(), row + 1);
    grid->setTextMatrix(row + 1, 2, edited.mid(p));
    grid->setRowCol(row + 1, 2);
    grid->editCell();
    grid->setEditSelStart(0);
    grid->setEditSelLength(0);
    return;
  }
  // With text selected, Backspace and Delete keep their usual meaning and remove the selection;
  // lines are joined only from a bare caret.
  if (!grid->isEditing() || grid->editSelLength() != 0) return;
  const QString edited = grid->editText();
  const int caret = grid->editSelStart();
  // Backspace at a line's start joins it to the line above, Delete at its
  // end joins the line below to it
  if (*keyCode == 8 && caret == 0 && row > 0) {
    *keyCode = 0;
    grid->finishEditing(false);
    const QString above = grid->textMatrix(row - 1, 2);
    grid->setTextMatrix(row - 1, 2, above + edited);
    grid->removeItem(row);
    grid->setRowCol(row - 1, 2);
    grid->editCell();
    // The caret goes to the seam: joining "cd" to "ab" above leaves it at 2, between the two old
    // lines.
    grid->setEditSelStart(int(above.size()));
    grid->setEditSelLength(0);
  } else if (*keyCode == 46 && caret == edited.size() && row < grid->rows() - 1) {
    *keyCode = 0;
    grid->finishEditing(false);
    grid->setTextMatrix(row, 2, edited + grid->textMatrix(row + 1, 2));
    grid->removeItem(row + 1);
    grid->setRowCol(row, 2);
    grid->editCell();
    grid->setEditSelStart(int(edited.size()));
    grid->setEditSelLength(0);
  }
}

// Companion to scriptKeyDown: it drops typed characters wherever the text is read-only.
void frmPLSQLDebuger::scriptKeyPress(int index, int* keyAscii) {
  if (index != 1 || isRunning()) *keyAscii = 0;
}

void frmPLSQLDebuger::wireParameterGrid() {
  connect(fgParameter_, &ui::FlexGrid::BeforeEdit, this, [this](int row, int col, bool*) {
    // The list is set again before every edit because it belongs to the grid, not to a cell. A
    // cell whose data is "Btn" gets a "..." button, whose click goes to DebugValueWindow.
    fgParameter_->setComboList(fgParameter_->cellData(row, col).toString() == QLatin1String("Btn")
                                   ? QStringLiteral("...")
                                   : QString());
  });
  connect(fgParameter_, &ui::FlexGrid::AfterEdit, this, [this](int row, int col) {
    if (col != 1 && col != 2) return;
    // Keeps exactly one spare row at the end: filling a name or type in the last row adds a row,
    // and clearing both in an earlier row removes it. The value column plays no part, so a row
    // with only a value left is removed.
    const bool empty = fgParameter_->textMatrix(row, col).isEmpty();
    if (!empty && row == fgParameter_->rows() - 1) {
      fgParameter_->addItem();
    } else if (fgParameter_->textMatrix(row, 1).isEmpty() && fgParameter_->textMatrix(row, 2).isEmpty() &&
               row != fgParameter_->rows() - 1) {
      fgParameter_->removeItem(row);
    }
  });
  connect(fgParameter_, &ui::FlexGrid::CellButtonClick, this, &frmPLSQLDebuger::DebugValueWindow);
  // Moving onto a parameter's cell opens its editor, but for a cursor's value.
  connect(fgParameter_, &ui::FlexGrid::AfterRowColChange, this, [this](int, int, int newRow, int newCol) {
    // Skips the header row and the fixed column, and also the negative positions a grid reports
    // when it has no current cell.
    if (newRow < 1 || newCol < 1) return;
    if (newCol == 3 && fgParameter_->textMatrix(newRow, 2).toUpper() == QLatin1String("CURSOR")) return;
    fgParameter_->editCell();
  });
}

void frmPLSQLDebuger::wireWatchGrid() {
  connect(fgVariable_, &ui::FlexGrid::BeforeEdit, this, [this](int row, int col, bool* cancel) {
    if (waiting_) *cancel = true;  // no value is read or set while the target runs
    // Kept so that AfterEdit can tell a real change from an editor merely opened and closed, and
    // can restore the value when an assignment fails.
    watchTextBeforeEdit_ = fgVariable_->textMatrix(row, col);
  });
  connect(fgVariable_, &ui::FlexGrid::AfterEdit, this, [this](int row, int col) {
    const QString text = fgVariable_->textMatrix(row, col);
    if (col == 0) {
      // The value is read before the spare row is added or a cleared row removed, while row still
      // names the edited line.
      if (text != watchTextBeforeEdit_ && !text.isEmpty()) ReadWatchValue(row);
      if (!text.isEmpty() && row == fgVariable_->rows() - 1) fgVariable_->addItem();
      else if (text.isEmpty() && row != fgVariable_->rows() - 1) fgVariable_->removeItem(row);
      return;
    }
    // A changed value is written to the target's variable. If AssignWatchValue returns false, the
    // old text comes back, so the grid does not show a value that was not set.
    if (col == 1 && text != watchTextBeforeEdit_ && !AssignWatchValue(row))
      fgVariable_->setTextMatrix(row, 1, watchTextBeforeEdit_);
  });
  // Moving onto a watch name opens its editor at once.
  connect(fgVariable_, &ui::FlexGrid::AfterRowColChange, this, [this](int, int, int newRow, int newCol) {
    if (newRow > 0 && newCol == 0) fgVariable_->editCell();
  });
}

// The load comes before the base handler and the layout after it, so the panes are placed for the
// size the window is shown at.
void frmPLSQLDebuger::showEvent(QShowEvent* e) {
  ensureLoaded();
  QWidget::showEvent(e);
  LayoutDebuggerPanes();
}

void frmPLSQLDebuger::closeEvent(QCloseEvent* e) {
  Form_Unload();
  QWidget::closeEvent(e);
}

// Ends what the window holds: its running statement, its sessions, its
// rows of the local store.
void frmPLSQLDebuger::Form_Unload() {
  if (unloaded_) return;
  // Set first, so that a second call, from the destructor or from an event raised during the
  // closing below, returns at once.
  unloaded_ = true;
  if (target_) {
    // the target ends first, so that a control call waiting for it returns
    if (targetStatement_) {
      targetStatement_->Cancel();
      targetStatement_.reset();
    }
    if (controlCall_) controlCall_->Cancel();
    // Result sets are closed newest first, and before the target session itself is closed.
    for (auto it = cursorResults_.rbegin(); it != cursorResults_.rend(); ++it)
      if (*it) (*it)->Close();
    cursorResults_.clear();
    try {
      target_->Close();
    } catch (const std::exception&) {
      // a session the server already ended has nothing left to close
    }
    target_.reset();
  }
  if (control_) {
    try {
      control_->Close();
    } catch (const std::exception&) {
    }
    control_.reset();
  }
  oraSession_.reset();
  // Removes this window's breakpoint rows, found by the control session's id. An error is shown
  // rather than thrown, because the destructor also comes through here and an exception leaving it
  // would end the program.
  if (targetInitialized_ && store_) {
    try {
      store_->Execute(DeleteWindowBreakpoints(controlAudsid_));
    } catch (const std::exception& e) {
      core::ShowErrorBox(QString::fromUtf8(e.what()));
    }
  }
  // Last, because the delete above still needs the store's connection.
  if (store_) core::CloseConnection(store_);
}

// Must run before the editor framework is asked for this window by name. The factory makes a new,
// parentless window at each call.
void RegisterDebuggerWindows() {
  editors::RegisterEditorWindow(QStringLiteral("frmPLSQLDebuger"), [] { return new frmPLSQLDebuger; });
}

}  // namespace tarvik::debugger

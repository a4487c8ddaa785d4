/*
 * Builds the shared worksheet window and routes its commands. The constructor creates the
 * controls, wires their signals and hands a set of steps to WindowActivation, which calls back
 * when the window gains or loses activation. Toolbar clicks and the first activation go through
 * subToolbar, which runs statements, ends transactions, switches trace and edit mode, or passes
 * the key on to paneCommand. Three flags tie a run to the rest: executing_ holds off posting and
 * closing, breakRequested_ asks the fetch to stop, and closeAfterRun_ makes finishRun close the
 * window. The main window's commands are refreshed only while active_ is set.
 */
#include "worksheets/worksheet_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>

#include "core/activation.h"
#include "core/fonts.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "platform/ui/common_dialog.h"
#include "platform/ui/controls.h"
#include "platform/ui/design_size.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/ui_services.h"
#include "worksheets/main_commands.h"
#include "worksheets/sql_pane.h"

namespace tarvik::worksheets {

namespace {

// Both sizes are in twips. The constructor opens the window at this size, and resizeEvent passes
// the same pair to KeepDesignSize.
constexpr int kMinWidth = 7500;
constexpr int kMinHeight = 6180;

// One dialog serves every worksheet's script files; it keeps what the last
// use left in it.
ui::CommonDialog& scriptDialog() {
  static ui::CommonDialog dialog;
  return dialog;
}

// A null key marks a separator; buildToolbar then reads none of the other fields.
struct ButtonSpec {
  const char* key;
  const char* image;
  int style;
  const char* toolTip;
};

// The order here is the order on the toolbar. Keys must stay in lower case, because subToolbar
// lowers the incoming key before it compares. The images of "trace" and "lock" are only the
// opening ones; applyTraceButton and applyEditModeButton swap them later.
const ButtonSpec kButtons[] = {
    {"execute", "execute", ui::tbrDefault, "Execute SQL (F5)"},
    {"break", "break", ui::tbrDefault, "Break"},
    {"next", "next", ui::tbrDefault, "Fatch next page"},
    {"last", "last", ui::tbrDefault, "Fatch last page"},
    {nullptr, nullptr, ui::tbrSeparator, nullptr},
    {"commit", "commit", ui::tbrDefault, "Commit"},
    {"rollback", "rollback", ui::tbrDefault, "Rollback"},
    {"trace", "traceon", ui::tbrCheck, "SQL Trace"},
    {nullptr, nullptr, ui::tbrSeparator, nullptr},
    {"grid", "grid", ui::tbrDefault, "Align result grid"},
    {"lock", "lock", ui::tbrCheck, "Edit data"},
    {"add", "add", ui::tbrDefault, "Insert record"},
    {"delete", "delete", ui::tbrDefault, "Delete record"},
    {"change", "change", ui::tbrDefault, "Post changes"},
    {nullptr, nullptr, ui::tbrSeparator, nullptr},
    {"open", "open", ui::tbrDefault, "Open from script file"},
    {"save", "save", ui::tbrDefault, "Save to script file"},
    {"listsql", "listsql", ui::tbrCheck, "List SQL"},
    {"prevsql", "prevsql", ui::tbrDefault, "Previous SQL"},
    {"nextsql", "nextsql", ui::tbrDefault, "Next SQL"},
    {nullptr, nullptr, ui::tbrSeparator, nullptr},
    {"close", "close", ui::tbrDefault, "Close"},
};

// Off until the window's own work turns them on.
const char* const kInitiallyOff[] = {"break", "next",    "last",   "commit",  "rollback", "grid",   "lock",
                                     "add",   "delete",  "change", "save",    "listsql",  "prevsql", "nextsql"};

}  // namespace

QString SqlTraceStatement(bool on) {
  return on ? QStringLiteral("ALTER SESSION SET SQL_TRACE = TRUE") : QStringLiteral("ALTER SESSION SET SQL_TRACE = FALSE");
}

// The grid's rows of a lent result: an unchanged row's marker, the key as
// its bookmark and as its number (records are all fetched before a row can
// be added or removed, so the two agree), then the fields.
class WorksheetWindow::LentRows : public ui::FlexGridSource {
 public:
  explicit LentRows(const WorksheetWindow& window) : window_(window) {}
  // Columns 0 to 2 are the grid's own, so field numbers start three columns in: key 7 at column 5
  // reads field 2 of record 7.
  QString text(int key, int col) const override {
    if (col == 0) return core::RowStateUnchanged;
    if (col <= 2) return QString::number(key);
    return window_.recordText(key, col - 3);
  }

 private:
  // The window owns this object through lentRows_, so the reference stays valid for as long as the
  // source exists.
  const WorksheetWindow& window_;
};

// lentRows_ has to exist before the body runs, since buildGrid hands it to the grid. LentRows only
// stores the reference, so passing a window still under construction is fine. Signals are
// connected after the controls are built because connectEvents uses their pointers.
WorksheetWindow::WorksheetWindow(const QString& caption, QWidget* parent)
    : QWidget(parent), lentRows_(std::make_unique<LentRows>(*this)) {
  buildControls(caption);
  connectEvents();
  ui::Twips::resize(this, kMinWidth, kMinHeight);
  // The global path is taken once and emptied, so the next worksheet opened does not load the same
  // script. firstActivate uses the copy.
  requestedScriptPath_ = core::OpenFilePath;
  core::OpenFilePath.clear();

  core::WindowActivation::Steps steps;
  // active_ is set first, so that a SyncMainCommandState called from here on reaches the main
  // window.
  steps.each = [this] {
    active_ = true;
    TakeMainCommands(this, mainCommands());
    LayoutWorksheet();
  };
  steps.fonts = [this] {
    core::ApplyFontSetting(fg_, core::GridFont);
    core::ApplyFontSetting(txtSQL_, core::EditorFont);
  };
  steps.first = [this] { firstActivate(); };
  steps.deactivate = [this] { Form_Deactivate(); };
  activation_ = new core::WindowActivation(this, std::move(steps));
}

// The session cannot be closed here: closeSession is pure virtual and the derived part is already
// gone, so the concrete worksheet's destructor must call shutDown. If it did, Form_Deactivate
// finds active_ false and returns.
WorksheetWindow::~WorksheetWindow() {
  Form_Deactivate();
  fg_->setSource(nullptr);  // the grid outlives this part of the window
}

// Both closeEvent and the concrete destructor come here, so closeSession must bear being called
// twice. Being noexcept, an exception that escaped from either step would end the program.
void WorksheetWindow::shutDown() noexcept {
  Form_Deactivate();
  closeSession();
}

void WorksheetWindow::buildControls(const QString& caption) {
  setWindowTitle(caption);
  toolbar_ = new ui::Toolbar(this);
  toolbar_->setObjectName(QStringLiteral("Toolbar"));
  buildToolbar();
  statusBar_ = new ui::StatusBar(this);
  statusBar_->setObjectName(QStringLiteral("StatusBar"));
  statusBar_->addPanel(QStringLiteral("msg"), QString(), -1, true);
  txtSQL_ = new ui::RichTextBox(this);
  txtSQL_->setObjectName(QStringLiteral("txtSQL"));
  lblLine_ = new ui::SplitterBar(Qt::Horizontal, this);
  lblLine_->setObjectName(QStringLiteral("lblLine"));
  lblLine_->hide();
  buildGrid();
  fgSQL_ = new ui::FlexGrid(this);
  fgSQL_->setObjectName(QStringLiteral("fgSQL"));
  fgSQL_->hide();
  // This comes last because the history takes the list, the text pane and the toolbar, which must
  // all exist by now.
  history_.attach(fgSQL_, txtSQL_, toolbar_, [this](bool shown) { showHistoryList(shown); });
}

void WorksheetWindow::buildToolbar() {
  for (const ButtonSpec& b : kButtons) {
    if (!b.key) {
      toolbar_->addSeparatorButton();
      continue;
    }
    toolbar_->addButton(QString::fromLatin1(b.key), QString::fromLatin1(b.image), b.style,
                        QString::fromLatin1(b.toolTip));
  }
  for (const char* key : kInitiallyOff) toolbar_->setButtonEnabled(QString::fromLatin1(key), false);
  toolbar_->setButtonSize(330, 330);  // every button fits the design width
}

void WorksheetWindow::buildGrid() {
  fg_ = new ui::FlexGrid(this);
  fg_->setObjectName(QStringLiteral("fg"));
  // The grid starts with the header row alone and the three leading columns; the columns of a
  // result follow from index 3.
  fg_->setRows(1);
  fg_->setCols(3);
  fg_->setFixedRows(1);
  fg_->setFixedCols(0);
  fg_->setTextMatrix(0, 0, QStringLiteral("Flag"));
  fg_->setTextMatrix(0, 1, QStringLiteral("Bookmark"));
  fg_->setTextMatrix(0, 2, QStringLiteral("No"));
  fg_->setColHidden(0, true);
  fg_->setColHidden(1, true);
  fg_->setColAlignment(2, ui::flexAlignRightCenter);
  fg_->setFixedAlignment(2, ui::flexAlignCenterCenter);
  fg_->setEditable(ui::flexEDKbdMouse);
  fg_->setSource(lentRows_.get());
  fg_->hide();
}

void WorksheetWindow::connectEvents() {
  connect(toolbar_, &ui::Toolbar::ButtonClick, this, [this](const QString& key) { subToolbar(key); });
  connect(statusBar_, &ui::StatusBar::PanelDblClick, this, &WorksheetWindow::showStatusMessage);
  // Save follows the text: it is on while the pane holds at least one character and goes off again
  // when the pane is emptied.
  connect(txtSQL_, &ui::RichTextBox::Change, this,
          [this] { setButtonEnabled(QStringLiteral("save"), !txtSQL_->text().isEmpty()); });
  connect(txtSQL_, &ui::RichTextBox::KeyDown, this, [this](int* keyCode, int) {
    // Key code 116 is F5, the key named in the execute button's tip. It bypasses the button's
    // enabled state and relies on ExecuteStatement to refuse a second run.
    if (*keyCode == 116) ExecuteStatement(QStringLiteral("First"));
  });
  connect(lblLine_, &ui::SplitterBar::DragOver, this,
          [this](int x, int y) { DragPaneSplitter(lblLine_, this, x, y); });
  connect(fg_, &ui::FlexGrid::BeforeEdit, this, &WorksheetWindow::fg_BeforeEdit);
  connect(fg_, &ui::FlexGrid::ChangeEdit, this, &WorksheetWindow::fg_ChangeEdit);
  connect(fg_, &ui::FlexGrid::CellButtonClick, this, &WorksheetWindow::CellButtonClick);
  connect(fg_, &ui::FlexGrid::KeyDown, this, [this](int* keyCode, int) {
    if (*keyCode == 116) ExecuteStatement(QStringLiteral("First"));
  });
  connect(fgSQL_, &ui::FlexGrid::KeyPress, this, [this](int* keyAscii) { history_.ListKeyPress(keyAscii); });
}

QString WorksheetWindow::statusText() const { return statusBar_->panelText(QStringLiteral("msg")); }

void WorksheetWindow::setStatus(const QString& text) { statusBar_->setPanelText(QStringLiteral("msg"), text); }

// Only commit and rollback refresh the main window from here. Code that switches "execute" or
// "break" must call SyncMainCommandState itself, as the break command and finishRun do.
void WorksheetWindow::setButtonEnabled(const QString& key, bool on) {
  toolbar_->setButtonEnabled(key, on);
  if (key == QLatin1String("commit") || key == QLatin1String("rollback")) SyncMainCommandState();
}

bool WorksheetWindow::buttonEnabled(const QString& key) const { return toolbar_->buttonEnabled(key); }

// The pressed state of "lock" is the only record of edit mode, so setting that button's value to 0
// is enough to leave it.
bool WorksheetWindow::editMode() const { return toolbar_->buttonValue(QStringLiteral("lock")) != 0; }

bool WorksheetWindow::FirstActivation() const { return activation_->FirstActivation(); }

void WorksheetWindow::showStatusMessage(const QString& key) {
  if (key != QLatin1String("msg") || statusText().isEmpty()) return;
  core::MsgBox(statusText(), core::BoxIcon::Information, QStringLiteral("메세지확인"));
}

// ---------------------------------------------------------------- activation

void WorksheetWindow::Form_Activate() { activation_->Activate(); }

// The check on active_ makes repeated calls harmless, and they do occur: from the deactivate step,
// shutDown and the destructor.
void WorksheetWindow::Form_Deactivate() {
  if (!active_) return;
  active_ = false;
  ReleaseMainCommands(this);
}

void WorksheetWindow::firstActivate() {
  // Text already in the pane wins and is run at once. A requested script is only loaded, not run,
  // and is passed over when there is text.
  if (!txtSQL_->text().isEmpty()) {
    subToolbar(QStringLiteral("execute"));
  } else if (!requestedScriptPath_.isEmpty()) {
    try {
      txtSQL_->loadFile(requestedScriptPath_);
    } catch (const std::exception& e) {
      core::ShowErrorBox(core::ErrorDescription(e));
    }
  }
  LayoutWorksheet();
}

// The main window's Execute, Break, Commit and Rollback follow the active
// worksheet's own buttons; SQL Trace is offered while it is active. Work a
// failed post left in the transaction keeps Commit and Rollback on there.
MainCommands WorksheetWindow::mainCommands() const {
  MainCommands state;
  state.execute = buttonEnabled(QStringLiteral("execute"));
  state.breakRun = buttonEnabled(QStringLiteral("break"));
  // Only the commit button is read, never rollback, so the two must be switched together. After a
  // post that stopped halfway the button may be off, yet postedWorkKept_ still makes this true.
  state.commit = buttonEnabled(QStringLiteral("commit")) || postedWorkKept_;
  state.trace = true;
  return state;
}

// An inactive window stays silent so that it does not overwrite the state of the worksheet in
// front. Nothing is lost, as each activation passes a fresh state to TakeMainCommands.
void WorksheetWindow::SyncMainCommandState() {
  if (active_) UpdateMainCommands(this, mainCommands());
}

// The flag stays up until commitOrRollback has ended the transaction without an exception.
void WorksheetWindow::KeepMainCommitForPostedWork() {
  postedWorkKept_ = true;
  SyncMainCommandState();
}

// ---------------------------------------------------------------- layout

void WorksheetWindow::LayoutWorksheet() { LayoutSqlPane(paneControls(), splitRatio_); }

SqlPaneControls WorksheetWindow::paneControls() const {
  // The values are matched by position, so their order must follow the fields of SqlPaneControls.
  // The cast is needed because this method is const while the struct takes a window that can be
  // changed.
  return {const_cast<WorksheetWindow*>(this), toolbar_, statusBar_, txtSQL_, lblLine_, fg_, fgSQL_};
}

void WorksheetWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (!ui::KeepDesignSize(this, kMinWidth, kMinHeight)) LayoutWorksheet();
}

// The splitter goes with the grid, as without it there is no second pane to size. Only visibility
// changes here; the panes are not laid out again.
void WorksheetWindow::showResultGrid(bool on) {
  fg_->setVisible(on);
  lblLine_->setVisible(on);
}

void WorksheetWindow::showHistoryList(bool shown) { ShowSqlHistoryList(paneControls(), shown, splitRatio_); }

// The line is horizontal, so the pointer's x has no bearing on the ratio and is ignored.
void WorksheetWindow::DragPaneSplitter(QWidget* source, QWidget* target, int, int yTwips) {
  DragSqlPaneSplitter(paneControls(), source, target, yTwips, splitRatio_);
}

// ---------------------------------------------------------------- commands

void WorksheetWindow::subToolbar(const QString& key) {
  const QString k = key.toLower();
  if (k == QLatin1String("execute")) {
    ExecuteStatement(QStringLiteral("First"));
  } else if (k == QLatin1String("break")) {
    // This only leaves a request for the running fetch; finishRun clears it once the run is over.
    setButtonEnabled(QStringLiteral("break"), false);
    breakRequested_ = true;
    SyncMainCommandState();
  } else if (k == QLatin1String("next")) {
    ExecuteStatement(QStringLiteral("Next"));
  } else if (k == QLatin1String("last")) {
    ExecuteStatement(QStringLiteral("Last"));
  } else if (k == QLatin1String("commit") || k == QLatin1String("rollback")) {
    commitOrRollback(k == QLatin1String("commit"));
  } else if (k == QLatin1String("trace")) {
    applyTraceButton();
  } else if (k == QLatin1String("grid")) {
    ui::HourglassGuard wait;
    // Sizing starts at column 1 to leave out the marker column. With two fields the grid has five
    // columns, so columns 1 to 4 are sized.
    if (fg_->cols() > 1) fg_->autoSize(1, fg_->cols() - 1);
  } else if (k == QLatin1String("lock")) {
    applyEditModeButton();
  } else if (k == QLatin1String("add")) {
    AddResultRow();
  } else if (k == QLatin1String("delete")) {
    DeleteResultRow();
  } else if (k == QLatin1String("change")) {
    // While a fetch is still filling the grid, the command is dropped without a message.
    if (!executing_) PostChanges();
  } else {
    paneCommand(k);
  }
}

void WorksheetWindow::paneCommand(const QString& k) {
  // The history gets the first look at the key. "listsql", "prevsql" and "nextsql" have no branch
  // of their own here and depend on it.
  if (history_.RunCommand(k)) return;
  if (k == QLatin1String("open")) {
    OpenScriptFile();
  } else if (k == QLatin1String("save")) {
    SaveScriptFile();
  } else if (k == QLatin1String("paste")) {
    // No toolbar button carries "paste"; it comes from other callers of subToolbar. A concrete
    // worksheet can refuse it through takesPaste.
    if (takesPaste()) pasteClipboard();
  } else if (k == QLatin1String("close")) {
    // This goes through closeEvent, so a close asked for during a run is put off until the run
    // ends.
    close();
  }
}

// Commit or rollback of the window's transaction, and the next one begun
// at once. Without a session there is nothing to end.
void WorksheetWindow::commitOrRollback(bool commit) {
  if (!hasSession()) return;
  try {
    // The flag and the buttons change only after this returns. If it raises, Commit and Rollback
    // stay as they were and the user can try again.
    endTransaction(commit);
    postedWorkKept_ = false;
    setButtonEnabled(QStringLiteral("commit"), false);
    setButtonEnabled(QStringLiteral("rollback"), false);
  } catch (const std::exception& e) {
    // The main window's relay drops what a command raises, so the window
    // tells the user itself.
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

// The button's state decides: a click has already moved it, the Session
// menu's item runs the statement of the state it finds. Trace before the
// first execution opens the session, so it holds for what follows.
void WorksheetWindow::applyTraceButton() {
  const QString trace = QStringLiteral("trace");
  const bool on = toolbar_->buttonValue(trace) != 0;
  try {
    if (!hasSession()) openSession();
    setSqlTrace(on);
    // The picture shows what the next click would do, so it is "traceoff" while trace is on.
    toolbar_->setButtonImage(trace, on ? QStringLiteral("traceoff") : QStringLiteral("traceon"));
  } catch (const std::exception& e) {
    // The button goes back to the opposite of the state that failed, so it does not claim a trace
    // setting the session did not take: a failed switch to on sets it to 0.
    toolbar_->setButtonValue(trace, on ? 0 : 1);
    core::ShowErrorBox(core::ErrorDescription(e));
  }
  SyncMainCommandState();
}

// A result the session cannot write back (a join, a grouping) takes no
// edits: the user hears it when asking for edit mode, in the server's words
// for such a change, rather than at the post.
void WorksheetWindow::applyEditModeButton() {
  const bool on = editMode();
  if (on && !resultUpdatable()) {
    // The button is released and the method returns before the image and the other buttons are
    // touched, so the toolbar looks as it did before the click.
    toolbar_->setButtonValue(QStringLiteral("lock"), 0);
    core::ShowNoticeBox(QStringLiteral("ORA-01732: data manipulation operation not legal on this view"));
    return;
  }
  toolbar_->setButtonImage(QStringLiteral("lock"), on ? QStringLiteral("unlock") : QStringLiteral("lock"));
  setButtonEnabled(QStringLiteral("add"), on);
  setButtonEnabled(QStringLiteral("delete"), on);
  // Leaving edit mode turns posting off; entering it leaves "change" as it was.
  if (!on) setButtonEnabled(QStringLiteral("change"), false);
}

// The text pane takes the focus and gets Ctrl+V, as a typed paste.
void WorksheetWindow::pasteClipboard() {
  txtSQL_->setFocus();
  // Character 0x16 is what Ctrl+V yields as text. sendEvent delivers at once and does not take
  // ownership, so both events can live on the stack.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16)));
  QApplication::sendEvent(txtSQL_, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16)));
  QApplication::sendEvent(txtSQL_, &release);
}

// ---------------------------------------------------------------- script files

namespace {

ui::CommonDialog& prepareScriptDialog() {
  ui::CommonDialog& dialog = scriptDialog();
  // The dialog is shared by all worksheets, so the old name is cleared first; otherwise the last
  // file used would be offered again.
  dialog.fileName.clear();
  dialog.defaultExt = QStringLiteral(".sql");
  dialog.filter = QStringLiteral("SQL Script File (*.sql)|*.sql|All Files (*.*)|*.*");
  return dialog;
}

void clearScriptDialog() {
  ui::CommonDialog& dialog = scriptDialog();
  dialog.defaultExt.clear();
  dialog.filter.clear();
  dialog.fileName.clear();
}

}  // namespace

// A file that cannot be read or written is reported; the text stays.
void WorksheetWindow::OpenScriptFile() {
  ui::CommonDialog& dialog = prepareScriptDialog();
  if (!dialog.showOpen(this) || dialog.fileName.isEmpty()) return;
  try {
    // The file is only loaded; running it is left to the user.
    txtSQL_->loadFile(dialog.fileName);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
  clearScriptDialog();
}

void WorksheetWindow::SaveScriptFile() {
  ui::CommonDialog& dialog = prepareScriptDialog();
  if (!dialog.showSave(this) || dialog.fileName.isEmpty()) return;
  try {
    txtSQL_->saveFile(dialog.fileName);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
  clearScriptDialog();
}

// ---------------------------------------------------------------- closing

void WorksheetWindow::closeEvent(QCloseEvent* e) {
  if (executing_) {
    // The fetch holds the result: stop it and close when it returns.
    breakRequested_ = true;
    // The sequence is: this close is ignored, the fetch sees the break request and returns,
    // finishRun queues a new close, and that one finds executing_ false and goes on to shutDown.
    closeAfterRun_ = true;
    e->ignore();
    return;
  }
  shutDown();
  e->accept();
}

// This undoes the state of a run. Skipping it after a failure would leave executing_ set, and then
// posting would be dropped and the window could not close.
void WorksheetWindow::finishRun() {
  setButtonEnabled(QStringLiteral("execute"), true);
  setButtonEnabled(QStringLiteral("break"), false);
  breakRequested_ = false;
  executing_ = false;
  // Needed because setButtonEnabled does not refresh the main window for "execute" and "break".
  SyncMainCommandState();
  // The close waits for the event loop, so the run's callers return before the session is closed
  // under them. With the window as context, the timer is dropped if the window is destroyed first.
  if (closeAfterRun_) QTimer::singleShot(0, this, [this] { close(); });
}

}  // namespace tarvik::worksheets

#pragma once
// The worksheet core: everything the SQL worksheets share, whatever the
// data access behind them. A worksheet is a SQL text pane with its history
// over a result grid that is filled a page at a time from a result of the
// window's own session, edited in place and posted; commands reach it
// through subToolbar. A concrete worksheet supplies its session, its
// result and its post through the protected virtual functions below.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <exception>
#include <memory>

#include "worksheets/main_commands.h"
#include "worksheets/sql_history.h"
#include "worksheets/sql_pane.h"

namespace tarvik::core {
class WindowActivation;
}
namespace tarvik::ui {
class FlexGrid;
class RichTextBox;
class SplitterBar;
class StatusBar;
class Toolbar;
}  // namespace tarvik::ui

namespace tarvik::worksheets {

// How the grid shows one field of a result.
struct ResultColumn {
  QString name;           // the field's name as the server gives it
  int dataType = 8;       // the grid column's data type (ui::FlexDataType)
  bool cellButton = false;  // a "..." button that shows the value
};

// The statement that switches the session's SQL trace on or off.
QString SqlTraceStatement(bool on);

class WorksheetWindow : public QWidget {
  Q_OBJECT
 public:
  ~WorksheetWindow() override;

  ui::Toolbar* Toolbar() const { return toolbar_; }
  ui::StatusBar* StatusBar() const { return statusBar_; }
  ui::RichTextBox* txtSQL() const { return txtSQL_; }
  ui::SplitterBar* lblLine() const { return lblLine_; }
  // The result grid: row 0 the headers; column 0 "Flag" (the row marker)
  // and 1 "Bookmark" hidden, 2 "No" the row number, then one column per
  // field. Hidden until a statement returns columns.
  ui::FlexGrid* fg() const { return fg_; }
  // The history list, shown only while "listsql" is down.
  ui::FlexGrid* fgSQL() const { return fgSQL_; }
  SqlHistory& History() { return history_; }
  // The text of the status panel "msg".
  QString statusText() const;

  // The one command method: the window's toolbar, the main window's relay
  // and the first activation call it. The key is compared in lower case; a
  // key the window does not know, and the empty key, do nothing.
  Q_INVOKABLE void subToolbar(const QString& key);

  // Runs the pane's statement ("First") or appends the next page ("Next")
  // or every page left ("Last") of its result. Refused while a fetch runs.
  void ExecuteStatement(const QString& mode);
  void LayoutWorksheet();
  // The splitter line moved: a new SplitRatio from the pointer.
  void DragPaneSplitter(QWidget* source, QWidget* target, int xTwips, int yTwips);
  void OpenScriptFile();
  void SaveScriptFile();

  double SplitRatio() const { return splitRatio_; }
  void setSplitRatio(double ratio) { splitRatio_ = ratio; }
  double FetchSeconds() const { return fetchSeconds_; }
  QString RequestedScriptPath() const { return requestedScriptPath_; }
  bool FirstActivation() const;
  bool isExecuting() const { return executing_; }
  // "lock" pressed: the result's cells can be edited.
  bool editMode() const;

  void Form_Activate();
  void Form_Deactivate();

 protected:
  // The load: caption, controls, size; takes OpenFilePath and empties it.
  WorksheetWindow(const QString& caption, QWidget* parent);

  // --- the session -------------------------------------------------------
  virtual bool hasSession() const = 0;
  // Opens, sets up and names the session and begins its transaction;
  // raises what fails, keeping only a session that opened.
  virtual void openSession() = 0;
  // A "First" run on a session that is open: a chance to open it again
  // when the server has ended it.
  virtual void resumeSession() {}
  // Ends the transaction and begins the next one at once.
  virtual void endTransaction(bool commit) = 0;
  virtual void setSqlTrace(bool on) = 0;
  // Unload: the result and the session go; nothing may raise.
  virtual void closeSession() noexcept = 0;

  // --- the result ----------------------------------------------------------
  // The text sent for the text typed (or selected).
  virtual QString statementToRun(const QString& text) const = 0;
  // Runs the statement and keeps its result; the number of its fields
  // (0 for a statement without result columns).
  virtual int openResult(const QString& sql) = 0;
  virtual bool hasResult() const = 0;
  virtual void releaseResult() noexcept = 0;
  virtual ResultColumn resultColumn(int field) = 0;
  virtual bool resultAtEnd() = 0;
  // A result that keeps every record it read can lend them to the grid,
  // which then holds no copy of them: keepRecord gives the current
  // record's key (its bookmark, from 1) and moves to the next; the grid
  // reads a field's text by that key whenever it paints, sorts or is read.
  // A key the result no longer has reads as the empty text.
  virtual bool lendsRecords() const { return false; }
  virtual int keepRecord();
  virtual QString recordText(int key, int field) const;
  // Otherwise: the current record's bookmark and its field texts, then the
  // next one.
  virtual void readRecord(QString& bookmark, QStringList& cells);
  // Edit mode is offered once a result is fetched to its end.
  virtual bool editableAfterFetch(bool atEnd) const { return atEnd; }
  // The result's rows can be written back.
  virtual bool resultUpdatable() const = 0;
  // Writes the grid's marked rows back.
  virtual void PostChanges() = 0;
  // The failure of a run: the status text and the error boxes.
  virtual void reportFailure(const std::exception& error) = 0;
  virtual int secondsDecimals() const { return 3; }
  virtual bool takesPaste() const { return true; }
  // An empty text: the notice, or nothing at all.
  virtual void emptyStatement();
  // The hourglass while a run works.
  virtual bool showsHourglass() const { return true; }
  // A cell's "..." button: the cell's text in the value viewer, read-only.
  virtual void CellButtonClick(int row, int col);

  // --- for the concrete worksheets ------------------------------------------
  void setStatus(const QString& text);
  void setButtonEnabled(const QString& key, bool on);
  bool buttonEnabled(const QString& key) const;
  // Rows whose marker asks for a post, and the reset once they were posted.
  bool rowMarked(int row, const QString& marker) const;
  void ResetPostedRows();
  // Re-evaluates which of the main window's commands this window offers.
  void SyncMainCommandState();
  // A post that stopped after some rows went in: the main window keeps
  // Commit and Rollback on until the transaction ends.
  void KeepMainCommitForPostedWork();

  // The concrete worksheet's destructor calls it: the window leaves the
  // main window's commands and its session closes.
  void shutDown() noexcept;

  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void buildControls(const QString& caption);
  void buildToolbar();
  void buildGrid();
  void connectEvents();
  void firstActivate();
  SqlPaneControls paneControls() const;
  void showResultGrid(bool on);
  void showHistoryList(bool shown);
  void paneCommand(const QString& key);
  void commitOrRollback(bool commit);
  void applyTraceButton();
  void applyEditModeButton();
  void pasteClipboard();
  void showStatusMessage(const QString& key);
  MainCommands mainCommands() const;

  // The run (worksheet_fetch.cpp).
  bool startFirst();
  void setUpColumns(int fieldCount);
  void statementWithoutResult(double elapsed);
  bool fetchPages(const QString& mode);
  void fetchEnded(double elapsed);
  void failRun(const std::exception& error);
  void finishRun();
  class LentRows;

  // Result grid editing (worksheet_rows.cpp).
  void fg_BeforeEdit(int row, int col, bool* cancel);
  void fg_ChangeEdit();
  void AddResultRow();
  void DeleteResultRow();

  ui::Toolbar* toolbar_ = nullptr;
  ui::StatusBar* statusBar_ = nullptr;
  ui::RichTextBox* txtSQL_ = nullptr;
  ui::SplitterBar* lblLine_ = nullptr;
  ui::FlexGrid* fg_ = nullptr;
  ui::FlexGrid* fgSQL_ = nullptr;
  SqlHistory history_;
  core::WindowActivation* activation_ = nullptr;
  std::unique_ptr<LentRows> lentRows_;  // what the grid reads of a lent result

  QString requestedScriptPath_;
  double splitRatio_ = 0.2;
  double fetchSeconds_ = 0;
  bool breakRequested_ = false;
  bool executing_ = false;
  bool closeAfterRun_ = false;
  bool active_ = false;
  bool postedWorkKept_ = false;
  int fieldCount_ = 0;
};

}  // namespace tarvik::worksheets

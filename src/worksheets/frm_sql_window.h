#pragma once
// The SQL worksheet: a SQL text pane over a result grid, run on a database
// session of the window's own, separate from the main connection. Every
// open creates a new window.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <memory>

#include "core/activation.h"

namespace tarvik::ado {
class Connection;
class Recordset;
}  // namespace tarvik::ado
namespace tarvik::ui {
class FlexGrid;
class RichTextBox;
}  // namespace tarvik::ui

class QLabel;
class QSplitter;

namespace tarvik::worksheets {

class frmSQLWindow : public QWidget {
  Q_OBJECT
 public:
  // The load: takes OpenFilePath and empties it.
  explicit frmSQLWindow(QWidget* parent = nullptr);
  ~frmSQLWindow() override;

  ui::RichTextBox* txtSQL() const { return txtSQL_; }
  // The result grid: row 0 is the header; columns 0 "Flag" and 1
  // "Bookmark" are hidden, 2 "No" numbers the rows, the fields follow.
  // Hidden until a statement returns columns.
  ui::FlexGrid* fg() const { return fg_; }
  // The status line ("msg").
  QString statusText() const;

  // The command method that the main window relays to and the window
  // calls itself. Keys (lower case is compared): "execute", "break",
  // "commit", "rollback", "trace", "save", "paste"; any other key, and
  // the empty one, does nothing.
  Q_INVOKABLE void subToolbar(const QString& key);

  // The window's own session; null until the first execution opened it.
  std::shared_ptr<ado::Connection> WorksheetConnection() const { return connection_; }
  QString RequestedScriptPath() const { return requestedScriptPath_; }
  bool FirstActivation() const { return activation_->FirstActivation(); }
  bool isExecuting() const { return executing_; }
  bool traceOn() const { return traceOn_; }

  void Form_Activate() { activation_->Activate(); }
  void Form_Deactivate();

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void firstActivate();
  void ExecuteStatement();
  // Opens, sets up and names the session; raises what fails. `opened`
  // holds the new connection, so its pending errors can be read.
  void openSession(std::shared_ptr<ado::Connection>& opened);
  // The error text in the status line and the error boxes.
  void reportFailure(const std::exception& error, ado::Connection* connection);
  void closeSession();
  void showResultGrid(bool on);
  void setStatus(const QString& text);
  void SyncMainCommandState();
  void commitOrRollback(bool commit);
  void toggleTrace();
  void SaveScriptFile();
  void pasteClipboard();
  void watchFrame();

  ui::RichTextBox* txtSQL_ = nullptr;
  ui::FlexGrid* fg_ = nullptr;
  QSplitter* split_ = nullptr;
  QLabel* statusBar_ = nullptr;
  QPointer<QWidget> frame_;  // the MDI frame being watched
  std::shared_ptr<ado::Connection> connection_;
  std::unique_ptr<ado::Recordset> recordset_;
  QString requestedScriptPath_;
  double fetchSeconds_ = 0;
  bool breakRequested_ = false;
  bool executing_ = false;
  bool closeAfterRun_ = false;
  bool traceOn_ = false;
  bool active_ = false;
  core::WindowActivation* activation_ = nullptr;
};

// Registers frmSQLWindow with the editor framework.
void RegisterWorksheetWindows();

}  // namespace tarvik::worksheets

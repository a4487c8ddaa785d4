#pragma once
// The SQL worksheet over ADO: the worksheet core on a connection of the
// window's own, its results in a keyset recordset with batch-optimistic
// locking, edited rows written back in one batch. Every open creates a new
// window.

#include <QString>

#include <memory>

#include "worksheets/worksheet_window.h"

namespace tarvik::ado {
class Connection;
class Recordset;
}  // namespace tarvik::ado

namespace tarvik::worksheets {

class frmSQLWindow : public WorksheetWindow {
  Q_OBJECT
 public:
  explicit frmSQLWindow(QWidget* parent = nullptr);
  ~frmSQLWindow() override;

  // The window's own session; null until the first execution opened it.
  std::shared_ptr<ado::Connection> WorksheetConnection() const { return connection_; }
  // The result of the statement last run; null when none is open.
  ado::Recordset* WorksheetRecordset() const { return recordset_.get(); }

  // Writes the marked rows into the recordset and sends them in one batch
  // into the window's transaction; a refused batch leaves every row marked.
  void PostChanges() override;

 protected:
  // The OLE DB provider of the session.
  virtual QString providerName() const;
  // A single ";" that ends the text is dropped.
  QString statementToRun(const QString& text) const override;

  bool hasSession() const override { return connection_ != nullptr; }
  void openSession() override;
  void endTransaction(bool commit) override;
  void setSqlTrace(bool on) override;
  void closeSession() noexcept override;

  int openResult(const QString& sql) override;
  bool hasResult() const override { return recordset_ != nullptr; }
  void releaseResult() noexcept override;
  ResultColumn resultColumn(int field) override;
  bool resultAtEnd() override;
  bool resultUpdatable() const override;
  // The keyset recordset keeps every row it read: the grid reads them there.
  bool lendsRecords() const override { return true; }
  int keepRecord() override;
  QString recordText(int key, int field) const override;
  void reportFailure(const std::exception& error) override;

 private:
  void writeRow(int row);
  void writeChangedRow(int row);

  std::shared_ptr<ado::Connection> connection_;
  std::unique_ptr<ado::Recordset> recordset_;
  std::shared_ptr<ado::Connection> failedOpen_;  // a logon that failed, until its errors were shown
};

// Registers the worksheets (frmSQLWindow, frmSQLWindowOO4O, frmSQLWindowMS)
// with the editor framework.
void RegisterWorksheetWindows();

}  // namespace tarvik::worksheets

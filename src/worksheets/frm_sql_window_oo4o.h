#pragma once
// The SQL worksheet over Oracle Objects for OLE: the worksheet core on an
// OO4O session of the window's own. Every statement runs as a dynaset;
// large values stay on the server behind placeholders in braces and are
// read by the cell button; edited rows are written back one by one. Every
// open creates a new window.

#include <QString>
#include <QVariant>

#include <memory>
#include <set>
#include <vector>

#include "worksheets/worksheet_window.h"

namespace tarvik::oo4o {
class OraSession;
class OraDatabase;
class OraDynaset;
}  // namespace tarvik::oo4o

namespace tarvik::worksheets {

// What a result column of the OO4O worksheet shows, by the field's
// OraIDataType.
struct OO4OColumnRule {
  int dataType;     // the grid column's data type
  bool button;      // always a "..." button
  bool buttonIfLong;  // a button when OraMaxSize is above 100
  enum Cell { Value, CodeText, Placeholder } cell;
  const char* placeholder;  // "{CLOB}" ... for Placeholder cells
};
OO4OColumnRule OO4OColumnRuleFor(int oraIDataType);

class frmSQLWindowOO4O : public WorksheetWindow {
  Q_OBJECT
 public:
  explicit frmSQLWindowOO4O(QWidget* parent = nullptr);
  ~frmSQLWindowOO4O() override;

  std::shared_ptr<oo4o::OraSession> WorksheetSession() const { return session_; }
  std::shared_ptr<oo4o::OraDatabase> WorksheetDatabase() const { return database_; }
  std::shared_ptr<oo4o::OraDynaset> WorksheetDynaset() const { return dynaset_; }

  // Writes each marked row through the dynaset, one by one, into the
  // window's transaction; the first failure stops the post.
  void PostChanges() override;
  // The value behind a cell's button, read from the server into the value
  // viewer.
  void CellButtonClick(int row, int col) override;
  // A double click on the "No" header sorts the rows by their number.
  void fg_DblClick();

 protected:
  bool hasSession() const override { return database_ != nullptr; }
  void openSession() override;
  void resumeSession() override;
  void endTransaction(bool commit) override;
  void setSqlTrace(bool on) override;
  void closeSession() noexcept override;

  QString statementToRun(const QString& text) const override;
  int openResult(const QString& sql) override;
  bool hasResult() const override { return dynaset_ != nullptr; }
  void releaseResult() noexcept override;
  ResultColumn resultColumn(int field) override;
  bool resultAtEnd() override;
  void readRecord(QString& bookmark, QStringList& cells) override;
  bool editableAfterFetch(bool) const override;
  bool resultUpdatable() const override { return editableAfterFetch(true); }
  void reportFailure(const std::exception& error) override;
  int secondsDecimals() const override { return 2; }
  bool takesPaste() const override { return false; }
  void emptyStatement() override {}
  bool showsHourglass() const override { return false; }

 private:
  std::shared_ptr<oo4o::OraDatabase> openDatabase();
  void reopenLostSession(long serverError, bool name);
  void keepFetchPosition();
  void restoreFetchPosition();
  void positionOn(int row);
  void readCollection(int row, int col);
  void postRow(int row);
  void postChangedRow(int row);
  bool postsColumn(int col) const;

  std::shared_ptr<oo4o::OraSession> session_;
  std::shared_ptr<oo4o::OraDatabase> database_;
  std::shared_ptr<oo4o::OraDynaset> dynaset_;
  std::vector<OO4OColumnRule> rules_;  // per field of the dynaset
  // Where the fetch stopped, while the cell button or a post has moved the
  // dynaset elsewhere.
  bool fetchMoved_ = false;
  bool fetchAtEnd_ = false;
  QVariant fetchNext_;
  std::set<QString> posted_;  // bookmarks of rows this window added
};

}  // namespace tarvik::worksheets

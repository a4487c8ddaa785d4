#pragma once
// The LogMiner window: a three-step wizard on a session of its own. Step 1
// collects online or archived log files, step 2 registers them with
// DBMS_LOGMNR.ADD_LOGFILE and offers their SCN and time range, step 3
// starts LogMiner and pages through V$LOGMNR_CONTENTS (the columns and the
// clause on the query page behind the "sql" button).

#include <QString>
#include <QWidget>

#include <array>
#include <memory>

class QLabel;
class QPushButton;

namespace tarvik::ado {
class Connection;
class Recordset;
}  // namespace tarvik::ado
namespace tarvik::core {
class WindowActivation;
}
namespace tarvik::ui {
class FlexGrid;
class ListView;
class RichTextBox;
class SplitterBar;
class TabStrip;
class TextBox;
class Toolbar;
}  // namespace tarvik::ui

namespace tarvik::monitors {

// The query of step 3: the checked columns (all when none is), the view,
// and the clause exactly as typed.
QString LogContentsQuery(const QStringList& columns, const QString& clause);
// START_LOGMNR's block from the range boxes: each changed box passes its
// bound; a time in the filled-in form goes through to_date.
struct RangeBox {
  QString text, tag;
};
QString StartLogMinerBlock(const RangeBox& startScn, const RangeBox& endScn, const RangeBox& startTime,
                           const RangeBox& endTime);
// The column list's split, kept so each side has at least 390 twips.
double ClampColumnSplit(double ratio, double height);

class frmLogMiner : public QWidget {
  Q_OBJECT
 public:
  explicit frmLogMiner(QWidget* parent = nullptr);
  ~frmLogMiner() override;

  ui::TabStrip* tabObject() const { return tabs_; }
  ui::FlexGrid* fgFile() const { return fgFile_; }
  ui::FlexGrid* fg() const { return fg_; }
  ui::ListView* lvwColumn() const { return lvwColumn_; }
  ui::RichTextBox* txtWhere() const { return txtWhere_; }
  ui::Toolbar* Toolbar() const { return toolbar_; }
  ui::TextBox* txtStartScn() const { return txtStartScn_; }
  ui::TextBox* txtEndScn() const { return txtEndScn_; }
  ui::TextBox* txtStartTime() const { return txtStartTime_; }
  ui::TextBox* txtEndTime() const { return txtEndTime_; }
  QPushButton* cmdBack() const { return cmdBack_; }
  QPushButton* cmdNext() const { return cmdNext_; }
  QPushButton* cmdClose() const { return cmdClose_; }
  QWidget* fraBorder(int n) const { return frames_[static_cast<size_t>(n)]; }
  ui::SplitterBar* lblLine() const { return lblLine_; }
  ado::Connection* LogMinerConnection() const { return connection_.get(); }
  double ColumnSplitRatio() const { return ratio_; }
  int Step() const { return step_; }
  // The last query text the contents fetch ran.
  QString ContentsQuery() const { return lastQuery_; }

  void Form_Activate();
  void cmdNext_Click();
  void cmdBack_Click();
  void subMenuItem();
  void RunFileListAction(const QString& choice);
  void ButtonClick(const QString& key);
  void LoadColumnList();
  void FetchLogContents(const QString& mode);
  void LayoutColumnPage();
  // The splitter dragged to `y` twips from the top of the query page.
  void DragColumnSplitter(int y);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void buildRangeBoxes();
  void buildQueryPage();
  void buildCommands();
  void connectEvents();
  void firstActivate();
  void selectStep(int step);
  void tabClick();
  void runBlock(const QString& block);
  void registerFiles();
  void readRange();
  void startLogMiner();
  void showQueryPage(bool on);
  void releaseContents();
  void layout();
  void enableNext();

  std::shared_ptr<ado::Connection> connection_;
  std::unique_ptr<ado::Recordset> contents_;
  core::WindowActivation* activation_ = nullptr;
  ui::TabStrip* tabs_ = nullptr;
  std::array<QWidget*, 4> frames_{};
  ui::FlexGrid* fgFile_ = nullptr;
  ui::FlexGrid* fg_ = nullptr;
  ui::ListView* lvwColumn_ = nullptr;
  ui::RichTextBox* txtWhere_ = nullptr;
  ui::SplitterBar* lblLine_ = nullptr;
  QLabel* lblColumn_ = nullptr;
  QLabel* lblWhere_ = nullptr;
  ui::TextBox* txtStartScn_ = nullptr;
  ui::TextBox* txtEndScn_ = nullptr;
  ui::TextBox* txtStartTime_ = nullptr;
  ui::TextBox* txtEndTime_ = nullptr;
  QPushButton* cmdBack_ = nullptr;
  QPushButton* cmdNext_ = nullptr;
  QPushButton* cmdClose_ = nullptr;
  ui::Toolbar* toolbar_ = nullptr;
  bool tabChangeByCode_ = false;
  bool breakRequested_ = false;
  bool fetching_ = false;
  double ratio_ = 0.7;
  int step_ = 0;
  QString lastQuery_;
};

}  // namespace tarvik::monitors

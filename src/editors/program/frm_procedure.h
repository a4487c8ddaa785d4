#pragma once
// The program editor: the source of one stored PL/SQL unit (procedure,
// function, package and body, type and body, trigger) as a CREATE OR
// REPLACE statement, its compile errors under a splitter, its privileges
// and dependencies; or a program file opened from the main window. The
// text is the object: apply runs it whole, then the privilege changes,
// then loads the unit again, which shows the errors the server recorded.

#include "editors/skeleton/editor_skeleton.h"

namespace tarvik::editors {

class frmProcedure : public EditorSkeleton {
  Q_OBJECT
 public:
  // The load: takes the editor request, and the open-file request, which
  // it empties.
  explicit frmProcedure(const core::EditorRequest& request, QWidget* parent = nullptr);

  ui::RichTextBox* txtSource = nullptr;
  ui::SplitterBar* lblLineY = nullptr;
  ui::FlexGrid* fgError = nullptr;
  // The General page, never shown: owner and name name the unit in the
  // privilege statements; the dates of the last load.
  ui::TextBox* txtOwner = nullptr;
  ui::TextBox* txtCreated = nullptr;
  ui::TextBox* txtLastDDLTime = nullptr;
  ui::TextBox* txtTimestamp = nullptr;

  QString FilePath() const { return filePath_; }
  int FileType() const { return fileType_; }
  double SourceSplitRatio() const { return sourceSplitRatio_; }
  // The source line the opener asked to show (0: none).
  int Line() const { return line_; }
  // Puts the cursor at the start of a source line and scrolls to it.
  void ShowLine(int line);

  void LayoutSplitPanes();
  // The unit as its privilege statements and the preview name it.
  QString PrivilegeObject() const;

  void LoadObject() override;
  void ApplyEditMode() override;
  void ApplyFonts() override;
  // "apply" while the count is not 0, whatever the name.
  void UpdateApplyButton() override;
  void ApplyChanges() override;
  void ShowCreateScript() override;
  void RouteDragOver(QWidget* source, QWidget* target, int x, int y) override;

  // The window holds no statement builders: the text is the statement.
  bool BuildCreateStatement(QString& text) override;
  bool BuildAlterStatement(QString& text) override;

 protected:
  void FirstActivate() override;
  void LoadFields() override;
  void FinishLoad() override;
  void LayoutKindPages() override;
  // "add" and "delete" act on the privilege grid from every page.
  void EditPageRows(const QString& key) override;
  void ReportApplyFailure(const QString& description) override;
  void ReportNothingToApply() override;
  // The unit's picture in the browser follows the status the apply left.
  void StatementsRan() override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Build();
  void LoadSource();
  void LoadErrors();
  void LoadDates();
  // A window opened without a unit takes the one its text just created.
  void TakeUnitOfText(const QString& text);
  void ShowMessageButton(int row, int col);
  void ShowMessage(int row, int col);
  void SourceChanged();
  void UpdateRowButtons();

  QString filePath_;
  int fileType_ = 0;
  int line_ = 0;
  double sourceSplitRatio_ = 0.8;
  bool loading_ = false;
};

// The three queries of the load, lines joined by CR LF, binding P_OWNER,
// P_NAME and P_TYPE; the link suffix follows each view.
QString ProgramSourceQuery(const QString& linkSuffix);
QString ProgramErrorsQuery(const QString& linkSuffix);
QString ProgramDatesQuery(const QString& linkSuffix);

// Registers frmProcedure with the editor framework.
void RegisterProgramWindows();

}  // namespace tarvik::editors

#pragma once
// The view editor: the editor skeleton with the view's query (and its
// compile errors under a splitter), its comment and columns, privileges and
// dependencies. A view is never altered in place: apply either replaces it
// (CREATE OR REPLACE VIEW, then its comments and grants) or only changes
// comments and grants. The materialized view editor (frm_mview.h) is this
// window for another object type.

#include "editors/schema/schema_scripts.h"
#include "editors/skeleton/editor_skeleton.h"

namespace tarvik::editors {

class frmView : public EditorSkeleton {
  Q_OBJECT
 public:
  explicit frmView(const core::EditorRequest& request, QWidget* parent = nullptr);

  ui::RichTextBox* txtSQL = nullptr;
  ui::SplitterBar* lblLineY = nullptr;
  ui::FlexGrid* fgError = nullptr;
  ui::TextBox* txtComment = nullptr;
  ui::FlexGrid* fgCol = nullptr;
  ui::FlexGridData* fgColBack = nullptr;

  double QuerySplitRatio() const { return querySplitRatio_; }

  // "column": the grid's names from the query's own columns.
  void CheckQueryColumns();
  void LayoutSplitPanes();
  // The fields and grids as the builders (schema_scripts.h) read them; the
  // query not yet probed.
  ViewScriptState ViewState() const;
  // The checks' notice, the query probed, then CreateViewScript.
  bool BuildCreateStatement(QString& text) override;
  bool BuildAlterStatement(QString& text) override;

  void ApplyEditMode() override;
  void ApplyFonts() override;
  // "apply" while the count is not 0; owner and name are not required.
  void UpdateApplyButton() override;
  void ApplyChanges() override;
  void ReportApplyFailure(const QString& description) override;
  void ShowCreateScript() override;

 protected:
  // The materialized view editor's window: its own type and caption word.
  frmView(const QString& objectType, const QString& caption, const core::EditorRequest& request, QWidget* parent);

  void FirstActivate() override;
  void LoadFields() override;
  // CREATE VIEW writes the column names; the comments come after it.
  void KeepCreatedBaseline() override;
  bool WrittenByCreate(const QWidget* field) const override;
  void FinishLoad() override;
  void LayoutKindPages() override;
  void DispatchKindKey(const QString& key) override;
  QString NewObjectOwner() const override { return QString(); }

  // ---- where the materialized view editor differs ----
  // The defining query as the dictionary's base table holds it ("" when it
  // cannot be read), and over a private connection.
  virtual QString ReadStoredQuery();
  virtual QString ReadDefiningQuery(const QString& database, const QString& owner, const QString& name);
  virtual void LoadComment();
  virtual void LoadErrors();
  virtual void LoadColumns();
  // The word after COMMENT ON for the object's own comment.
  virtual QString CommentKeyword() const { return QStringLiteral("TABLE"); }
  // The statements of the create road that run before the comments and
  // grants; for a view the one CREATE OR REPLACE.
  virtual QStringList CreateRoadStatements(const QString& createStatement);
  // The comments and grants that follow the create road's statements; false
  // after the refusal or the error.
  virtual bool CreateRoadScript(QString& script);
  // The caption of a new object.
  virtual QString NewCaption() const { return QStringLiteral("View : Create View"); }

  // ---- shared by both editors ----
  // The column names of the query (`probe` false when it failed: the error
  // box has been shown).
  QStringList QueryColumnNames(bool& probe);
  // The query's column names into the state.
  void ProbeQuery(ViewScriptState& state);
  // Fills fgCol from the columns query (owner, name bound) and copies the twin.
  void FillColumns(const QString& sql, bool fitWidths);
  // Fills fgError from the errors query and shows or hides the error pane.
  void FillErrors(const QString& sql, const QString& type);
  // The create checks' refusals: plain exclamation boxes titled "작업지시".
  static void ShowCheckBox(const QString& text);
 private:
  void Build();
  void CommentKeyDown(int* keyCode, int shift);
  void GuardColumnEdit(int row, int col, bool* cancel);
  void SplitterDragged(int xTwips, int yTwips);

  double querySplitRatio_ = 0.8;
  bool loading_ = false;
};

// The view editor's queries, lines joined by CR LF; the link suffix follows
// each view name.
QString ViewTextQuery(const QString& linkSuffix);      // SYS.VIEW$ by :P_OBJ_ID
QString ViewQueryText(const QString& linkSuffix);      // ALL_VIEWS, "?" owner and name
QString ViewCommentQuery(const QString& linkSuffix);   // "?" owner, name, type
QString ViewErrorsQuery(const QString& linkSuffix);    // "?" owner, name, type
QString ViewColumnsQuery(const QString& linkSuffix, const QString& ownerMarker = QStringLiteral("?"),
                         const QString& nameMarker = QStringLiteral("?"));

// The defining query read over a private connection of its own (the
// MSDAORA.1 provider, the logged-on user): the first row's first field,
// "" when there is none. Failures reach the caller; the connection is
// closed whatever happens.
QString ReadQueryOnPrivateConnection(const QString& sql, const QString& owner, const QString& name);

}  // namespace tarvik::editors

#pragma once
// The materialized view editor: the view editor's window for objects of
// type MATERIALIZED VIEW. It reads the query from SYS.SNAP$ (else
// ALL_MVIEWS over a private connection), the comment from
// ALL_MVIEW_COMMENTS, and gives the object a new query or new column names
// by dropping and creating it again with its BUILD and REFRESH clauses.

#include "editors/schema/frm_view.h"

namespace tarvik::editors {

class frmMView : public frmView {
  Q_OBJECT
 public:
  explicit frmMView(const core::EditorRequest& request, QWidget* parent = nullptr);

  // The view's state with the clauses the object has (a new one's: BUILD
  // IMMEDIATE, REFRESH COMPLETE ON DEMAND).
  MViewScriptState MViewState() const;
  // The checks' notice, the query probed (nothing more after its error
  // box for an existing one), then CreateMViewScript.
  bool BuildCreateStatement(QString& text) override;

 protected:
  void LayoutKindPages() override;
  QString ReadStoredQuery() override;
  QString ReadDefiningQuery(const QString& database, const QString& owner, const QString& name) override;
  void LoadComment() override;
  void LoadErrors() override;
  void LoadColumns() override;
  QString CommentKeyword() const override;
  QStringList CreateRoadStatements(const QString& createStatement) override;
  bool CreateRoadScript(QString& script) override;
  // The error box; a DROP that ran without its CREATE leaves the window
  // in mode "new".
  void ReportApplyFailure(const QString& description) override;
  QString NewCaption() const override { return QStringLiteral("Materialized View : New"); }

 private:
  MViewClauses clauses_;
};

// The materialized view editor's queries, lines joined by LF in the errors
// query and CR LF in the others; the link suffix follows each view name.
QString MViewSnapQuery(const QString& linkSuffix);      // SYS.SNAP$, :P_OWNER, :P_NAME
QString MViewQueryText(const QString& linkSuffix);      // ALL_MVIEWS.QUERY, "?" owner and name
QString MViewCommentQuery(const QString& linkSuffix);   // :P_OWNER, :P_NAME
QString MViewErrorsQuery(const QString& linkSuffix);    // :P_OWNER, :P_NAME, :P_TYPE
QString MViewColumnsQuery(const QString& linkSuffix);   // :P_OWNER, :P_NAME
QString MViewClausesQuery(const QString& linkSuffix);   // BUILD_MODE, REFRESH_METHOD, REFRESH_MODE

}  // namespace tarvik::editors

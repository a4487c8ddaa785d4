#include "editors/schema/frm_mview.h"

#include <QLabel>

#include "core/globals.h"
#include "core/recordset_helpers.h"
#include "core/texthelpers.h"
#include "platform/ado/recordset.h"
#include "platform/ui/caption_level.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"

namespace tarvik::editors {

namespace {

namespace tw = ui::Twips;

core::TextBinds OwnerAndName(const QString& owner, const QString& name) {
  return {{QStringLiteral("P_OWNER"), owner}, {QStringLiteral("P_NAME"), name}};
}

}  // namespace

// ---- the queries ----

QString MViewSnapQuery(const QString& linkSuffix) {
  return QStringLiteral("SELECT  QUERY_TXT \r\nFROM    SYS.SNAP$") + linkSuffix +
         QStringLiteral(" \r\nWHERE   SOWNER = :P_OWNER \r\nAND     VNAME = :P_NAME \r\n");
}

QString MViewQueryText(const QString& linkSuffix) {
  return QStringLiteral("SELECT  QUERY \r\nFROM    ALL_MVIEWS") + linkSuffix +
         QStringLiteral(" \r\nWHERE   OWNER = ? \r\nAND     MVIEW_NAME = ? \r\n");
}

QString MViewCommentQuery(const QString& linkSuffix) {
  return QStringLiteral("SELECT  COMMENTS \r\nFROM    ALL_MVIEW_COMMENTS") + linkSuffix +
         QStringLiteral(" \r\nWHERE   OWNER = :P_OWNER \r\nAND     MVIEW_NAME = :P_NAME \r\n");
}

QString MViewErrorsQuery(const QString& linkSuffix) {
  return QStringLiteral("SELECT  LINE, \n        POSITION, \n        TEXT \nFROM    ALL_ERRORS") + linkSuffix +
         QStringLiteral(" \nWHERE   OWNER = :P_OWNER \nAND     NAME = :P_NAME \nAND     TYPE = :P_TYPE \n"
                        "ORDER BY SEQUENCE \n");
}

QString MViewColumnsQuery(const QString& linkSuffix) {
  return ViewColumnsQuery(linkSuffix, QStringLiteral(":P_OWNER"), QStringLiteral(":P_NAME"));
}

QString MViewClausesQuery(const QString& linkSuffix) {
  return QStringLiteral("SELECT  BUILD_MODE, \r\n        REFRESH_METHOD, \r\n        REFRESH_MODE \r\nFROM    ALL_MVIEWS") +
         linkSuffix + QStringLiteral(" \r\nWHERE   OWNER = :P_OWNER \r\nAND     MVIEW_NAME = :P_NAME \r\n");
}

// ---- the window ----

frmMView::frmMView(const core::EditorRequest& request, QWidget* parent)
    : frmView(QStringLiteral("MATERIALIZED VIEW"), QStringLiteral("Materialized View"), request, parent) {
  // Each caption ends before its box, past the box before it; a wider one
  // moves the box's left edge.
  const int ownerLeft = tw::placeLabelBefore(lblTitle(0), 60, 120, 660, 30, 60);
  tw::setGeometry(cboOwner, ownerLeft, 90, 660 + 3000 - ownerLeft, 315);
  ui::LevelWithField(lblTitle(0), cboOwner);
  const int nameLeft = tw::placeLabelBefore(lblTitle(1), 3750, 120, 4230, 3690, 60);
  tw::setGeometry(txtName, nameLeft, 90, 4230 + 3000 - nameLeft, 315);
  ui::LevelWithField(lblTitle(1), txtName);
  Toolbar->setButtonToolTip(QStringLiteral("column"), QString());
}

// The pages reach the window's bottom edge; the grids sit a little higher.
void frmMView::LayoutKindPages() {
  for (int i = 1; i <= 4; ++i) {
    QWidget* page = fraBorder(i);
    tw::setGeometry(page, tw::left(page), tw::top(page), tw::width(page), tw::height(this) - tw::top(page));
  }
  frmView::LayoutKindPages();
  const QWidget* page = fraBorder(1);
  const int w = tw::width(page), h = tw::height(page);
  tw::setGeometry(fgCol, 60, 450, w - 120, h - 510);
  tw::setGeometry(fgPriv, 60, 150, w - 120, h - 210);
}

// ---- the load ----

// SYS.SNAP$ by owner and name; a user who may not read it gets nothing here.
QString frmMView::ReadStoredQuery() {
  ado::Recordset rs;
  try {
    rs = core::RunBoundQuery(MViewSnapQuery(core::GetLinkSuffix(ObjectDatabase())), OwnerAndName(ObjectOwner(), ObjectName()));
    const QString text = rs.Eof() ? QString() : core::FieldText(rs.Fields(0));
    rs.Close();
    return text;
  } catch (const std::exception&) {
    core::CloseQuietly(rs);
    return QString();
  }
}

QString frmMView::ReadDefiningQuery(const QString& database, const QString& owner, const QString& name) {
  return ReadQueryOnPrivateConnection(MViewQueryText(core::GetLinkSuffix(database)), owner, name);
}

// Below release 10 there is no comment view: the box keeps its text.
void frmMView::LoadComment() {
  if (core::OracleVersion >= 10) {
    ado::Recordset rs = core::RunBoundQuery(MViewCommentQuery(core::GetLinkSuffix(ObjectDatabase())),
                                            OwnerAndName(ObjectOwner(), ObjectName()));
    if (!rs.Eof()) txtComment->setText(core::FieldText(rs.Fields(0)));
    rs.Close();
  }
  txtComment->setTag(txtComment->text());
}

void frmMView::LoadErrors() { FillErrors(MViewErrorsQuery(core::GetLinkSuffix(ObjectDatabase())), ObjectType()); }

// The columns keep their design widths. The BUILD and REFRESH clauses come
// along: a new query re-creates the object with the clauses it had.
void frmMView::LoadColumns() {
  const QString link = core::GetLinkSuffix(ObjectDatabase());
  FillColumns(MViewColumnsQuery(link), false);
  ado::Recordset rs = core::RunBoundQuery(MViewClausesQuery(link), OwnerAndName(ObjectOwner(), ObjectName()));
  if (!rs.Eof()) {
    clauses_ = {core::FieldText(rs.Fields(0)), core::FieldText(rs.Fields(1)), core::FieldText(rs.Fields(2))};
  }
  rs.Close();
}

// ---- statements and apply ----

// 10g comments on a materialized view through its own keyword only.
QString frmMView::CommentKeyword() const {
  return core::OracleVersion >= 10 ? QStringLiteral("MATERIALIZED VIEW") : QStringLiteral("TABLE");
}

MViewScriptState frmMView::MViewState() const { return {ViewState(), clauses_}; }

bool frmMView::BuildCreateStatement(QString& text) {
  MViewScriptState state = MViewState();
  if (const QString refusal = ViewCreateRefusal(state); !refusal.isEmpty()) {
    ShowCheckBox(refusal);
    return false;
  }
  ProbeQuery(state);
  // The probe's error box told why nothing is dropped.
  if (!state.isNew && !state.probed) return false;
  return TakeBuilt([&] { return CreateMViewScript(state); }, text, ShowCheckBox);
}

QStringList frmMView::CreateRoadStatements(const QString& createStatement) {
  return MViewCreateRoad(MViewState(), createStatement);
}

bool frmMView::CreateRoadScript(QString& script) {
  return TakeBuilt([&] { return MViewCreateRoadScript(MViewState()); }, script);
}

void frmMView::ReportApplyFailure(const QString& description) {
  frmView::ReportApplyFailure(description);
  if (Mode() == EditorMode::New || !DropPending()) return;
  // Dropped and not created again: the window holds the only definition,
  // and its next apply creates the object anew.
  SetMode(EditorMode::New);
  SetObjectId(QString());
  setWindowTitle(NewCaption());
  ApplyEditMode();
}

}  // namespace tarvik::editors

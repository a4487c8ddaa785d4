// The view editor's window and load: the four pages, the query text with
// its error pane and splitter, the column grid, the load from the
// dictionary (the query text from SYS.VIEW$, else over a private
// connection) and the "column" probe.

#include "editors/schema/frm_view.h"

#include <QLabel>
#include <QScopedValueRollback>

#include <cmath>

#include "core/fonts.h"
#include "core/frmedit.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "editors/framework/edit_tracking.h"
#include "editors/skeleton/error_pane.h"
#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/caption_level.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/vb_types.h"

namespace tarvik::editors {

namespace {

namespace tw = ui::Twips;

const QString kPrivileges =
    QStringLiteral("|Select|Insert|Update|Delete|Merge View|Query Rewrite|On Commit Refresh|Debug|Flashback|References|All");
constexpr int kF1 = 112;

}  // namespace

// ---- the queries ----

QString ViewTextQuery(const QString& linkSuffix) {
  // Looks the text up by object id alone, so it needs a loaded ObjectId and no owner or name.
  return QStringLiteral("SELECT  TEXT \r\nFROM    SYS.VIEW$") + linkSuffix +
         QStringLiteral(" \r\nWHERE   OBJ# = :P_OBJ_ID \r\n");
}

// Finds the same text by owner and name, for use when SYS.VIEW$ gave nothing.
QString ViewQueryText(const QString& linkSuffix) {
  return QStringLiteral("SELECT  TEXT \r\nFROM    ALL_VIEWS") + linkSuffix +
         QStringLiteral(" \r\nWHERE   OWNER = ? \r\nAND     VIEW_NAME = ? \r\n");
}

QString ViewCommentQuery(const QString& linkSuffix) {
  return QStringLiteral("SELECT  COMMENTS \r\nFROM    ALL_TAB_COMMENTS") + linkSuffix +
         QStringLiteral(" \r\nWHERE   OWNER = ? \r\nAND     TABLE_NAME = ? \r\nAND     TABLE_TYPE = ? \r\n");
}

QString ViewErrorsQuery(const QString& linkSuffix) {
  // SEQUENCE keeps the errors in the order the server recorded them; the three columns correspond
  // to the three of fgError.
  return QStringLiteral("SELECT  LINE, \r\n        POSITION, \r\n        TEXT \r\nFROM    ALL_ERRORS") + linkSuffix +
         QStringLiteral(" \r\nWHERE   OWNER = ? \r\nAND     NAME = ? \r\nAND     TYPE = ? \r\nORDER BY SEQUENCE \r\n");
}

// The caller chooses the markers, so the query works with "?" as well as with named parameters.
// The type is put together as text: VARCHAR2 of length 30 becomes varchar2(30), NUMBER with
// precision 10 and scale 2 becomes number(10,2), with scale 0 number(10), and without a precision
// plain number. Other types get just their lower-case name. NULLABLE becomes 1 or 0 to suit the
// boolean grid column, and FillColumns reads the five columns by position.
QString ViewColumnsQuery(const QString& linkSuffix, const QString& ownerMarker, const QString& nameMarker) {
  return QStringLiteral(
             "SELECT  a.COLUMN_NAME, \r\n"
             "        LOWER(a.DATA_TYPE) || \r\n"
             "        decode(a.DATA_TYPE, 'VARCHAR2', '(' || a.DATA_LENGTH || ')', \r\n"
             "                            'CHAR', '(' || a.DATA_LENGTH || ')', \r\n"
             "                            'NUMBER', decode(nvl(a.DATA_PRECISION, 0), 0, '', \r\n"
             "                                             decode(nvl(a.DATA_SCALE, 0), 0, "
             "'(' || a.DATA_PRECISION || ')', \r\n"
             "                                                    '(' || a.DATA_PRECISION || ',' || a.DATA_SCALE "
             "|| ')')), \r\n"
             "                            '') AS TYPE, \r\n"
             "        decode(a.NULLABLE, 'Y', 1, 0), \r\n"
             "        a.DATA_DEFAULT, \r\n"
             "        b.COMMENTS \r\n"
             "FROM    ALL_COL_COMMENTS") +
         linkSuffix + QStringLiteral(" b, \r\n        ALL_TAB_COLUMNS") + linkSuffix +
         QStringLiteral(" a \r\n"
                        "WHERE   b.OWNER = a.OWNER \r\n"
                        "AND     b.TABLE_NAME = a.TABLE_NAME \r\n"
                        "AND     b.COLUMN_NAME = a.COLUMN_NAME \r\n"
                        "AND     a.OWNER = ") +
         ownerMarker + QStringLiteral(" \r\nAND     a.TABLE_NAME = ") + nameMarker +
         QStringLiteral(" \r\nORDER BY a.COLUMN_ID \r\n");
}

QString ReadQueryOnPrivateConnection(const QString& sql, const QString& owner, const QString& name) {
  // Opens a session of its own with the current logon, apart from the main connection, and closes
  // it again on success as well as when the query fails.
  ado::Connection connection;
  // The password goes to the logon apart as well, so ";" or "=" in it cannot break the string.
  connection.Open(QStringLiteral("Provider=MSDAORA.1;User ID=") + core::CurrentUser + QStringLiteral(";Password=") +
                      core::CurrentPassword + QStringLiteral(";Data Source=") + core::CurrentDataSource +
                      QStringLiteral(";Persist Security Info=True"),
                  core::CurrentUser, core::CurrentPassword);
  // Declared outside the try block so that the handler can still close it.
  ado::Recordset rs;
  QString text;
  try {
    rs = core::RunBoundQuery(sql, {{QStringLiteral("P_OWNER"), owner}, {QStringLiteral("P_NAME"), name}},
                             &connection);
    // No row leaves the text empty, which the caller cannot tell from an empty query text.
    if (!rs.Eof()) text = core::FieldText(rs.Fields(0));
    rs.Close();
  } catch (...) {
    // The recordset goes before its connection, and the quiet close keeps the first error as the
    // one passed on.
    core::CloseQuietly(rs);
    connection.Close();
    throw;
  }
  connection.Close();
  return text;
}

// ---- the window ----

frmView::frmView(const core::EditorRequest& request, QWidget* parent)
    : frmView(QStringLiteral("VIEW"), QStringLiteral("View"), request, parent) {}

// Takes the type and caption as arguments so that another kind of object can use the same window;
// the constructor above passes VIEW.
frmView::frmView(const QString& objectType, const QString& caption, const core::EditorRequest& request,
                 QWidget* parent)
    : EditorSkeleton({objectType, caption, kPrivileges, QString(), /*references=*/true}, request, parent) {
  // Runs during construction, so virtual calls made from Build reach this class's versions and not
  // those of a derived class.
  Build();
}

void frmView::Build() {
  QWidget* sql = AddPage(QStringLiteral("sql"), QStringLiteral(" SQL Statement "));
  AddOwnerAndName(sql, 90, 90);
  // Each caption ends before its box; a wider one moves the box's left edge.
  const int ownerLeft = tw::placeLabelBefore(lblTitle(0), 60, 120, 690, 30, 60);
  // Holds the right edge at 690 + 2700 = 3390. If a wider caption pushes the left edge to 800, the
  // box shrinks to 2590 and does not run into the name caption.
  tw::setGeometry(cboOwner, ownerLeft, 90, 690 + 2700 - ownerLeft, 315);
  ui::LevelWithField(lblTitle(0), cboOwner);
  const int nameLeft = tw::placeLabelBefore(lblTitle(1), 3750, 120, 4380, 3450, 60);
  // The same arrangement with the right edge fixed at 4380 + 2700 = 7080.
  tw::setGeometry(txtName, nameLeft, 90, 4380 + 2700 - nameLeft, 315);
  ui::LevelWithField(lblTitle(1), txtName);
  txtSQL = new ui::RichTextBox(sql);
  txtSQL->setObjectName(QStringLiteral("txtSQL"));
  AddField(txtSQL, FieldLock::Editable);
  lblLineY = new ui::SplitterBar(Qt::Horizontal, sql);
  lblLineY->setObjectName(QStringLiteral("lblLineY"));
  lblLineY->setCursor(Qt::SizeVerCursor);
  lblLineY->hide();
  fgError = new ui::FlexGrid(sql);
  fgError->setObjectName(QStringLiteral("fgError"));
  fgError->setCols(3);
  // No header row, so rows() equals the number of errors; FillErrors depends on this when it
  // decides whether to show the grid.
  fgError->setFixedRows(0);
  fgError->setFixedCols(0);
  fgError->setRows(0);
  for (const auto& [col, width] : {std::pair{0, 600}, std::pair{1, 600}, std::pair{2, 960}})
    fgError->setColWidth(col, width);
  // The pane starts hidden and appears once FillErrors finds rows.
  fgError->hide();

  QWidget* columns = AddPage(QStringLiteral("column"), QStringLiteral(" Columns "));
  txtComment = new ui::TextBox;
  txtComment->setObjectName(QStringLiteral("txtComment"));
  AddTitledField(columns, 2, QStringLiteral("Comment"), txtComment, 90);
  const int commentLeft = tw::placeLabelBefore(lblTitle(2), 60, 120, 960, 30, 60);
  tw::setGeometry(txtComment, commentLeft, 90, 960 + 6210 - commentLeft, 315);
  ui::LevelWithField(lblTitle(2), txtComment);
  fgCol = new ui::FlexGrid(columns);
  fgCol->setObjectName(QStringLiteral("fgCol"));
  // One row means just the header. Column 0 holds the row state, and columns 1 to 5 hold the
  // fields of ViewColumnsQuery.
  fgCol->setRows(1);
  fgCol->setCols(6);
  fgCol->setFixedRows(1);
  fgCol->setFixedCols(1);
  const char* headers[] = {"", "Name", "Type", "Null", "Default", "Comments"};
  const int widths[] = {300, 1200, 1200, 450, 750, 1500};
  for (int c = 0; c < 6; ++c) {
    fgCol->setTextMatrix(0, c, QString::fromLatin1(headers[c]));
    fgCol->setColWidth(c, widths[c]);
  }
  fgCol->setColAlignment(0, ui::flexAlignCenterCenter);
  fgCol->setColDataType(3, ui::flexDTBoolean);
  fgCol->setEditable(ui::flexEDKbdMouse);
  // A copy of the grid as last loaded, against which CountCellEdit judges edits. Code that reloads
  // fgCol has to copy it again, or unchanged cells would be compared with old values.
  fgColBack = new ui::FlexGridData(this);
  fgColBack->setObjectName(QStringLiteral("fgColBack"));
  CopyGrid(fgCol, fgColBack);

  AddPrivilegePage(QStringLiteral("privilege"), QStringLiteral(" Privileges "));
  AddReferencePage(QStringLiteral("reference"), QStringLiteral(" References"));
  Toolbar->setButtonToolTip(QStringLiteral("column"), QStringLiteral("check column"));

  connect(txtSQL, &ui::RichTextBox::Change, this, [this] {
    // The tag serves as the reference text, so a change that ends at that same text does not
    // enable the button. Nothing here disables it again.
    if (txtSQL->text() != txtSQL->tag()) Toolbar->setButtonEnabled(QStringLiteral("column"), true);
  });
  // The comment is not counted: an edit enables "apply" at once.
  connect(txtComment, &ui::TextBox::Change, this, [this] {
    if (!loading_ && !LoadFailed()) Toolbar->setButtonEnabled(QStringLiteral("apply"), true);
  });
  connect(txtComment, &ui::TextBox::KeyDown, this, &frmView::CommentKeyDown);
  // The two signals work as a pair: BeforeEdit remembers the old cell value, and AfterEdit counts
  // the change against it.
  connect(fgCol, &ui::FlexGrid::BeforeEdit, this, &frmView::GuardColumnEdit);
  connect(fgCol, &ui::FlexGrid::AfterEdit, this, [this](int row, int col) { CountCellEdit(fgCol, fgColBack, row, col); });
  connect(lblLineY, &ui::SplitterBar::DragOver, this, &frmView::SplitterDragged);
}

void frmView::FirstActivate() {
  EditorSkeleton::FirstActivate();
  if (Mode() != EditorMode::New) return;
  setWindowTitle(NewCaption());
  fgCol->setRows(1);
  // Both grids start with just the header, so the first edits have a matching copy to be compared
  // with.
  CopyGrid(fgCol, fgColBack);
  fgError->setRows(0);
  LayoutSplitPanes();
}

void frmView::ApplyEditMode() {
  EditorSkeleton::ApplyEditMode();
  const bool view = Mode() == EditorMode::View;
  core::SetControlReadOnly(txtComment, view);
  const QColor back = ui::vbColor(view ? ui::vbGrey : ui::vbWindowBackground);
  fgCol->setBackColor(back);
  fgError->setBackColor(back);
  // The probe writes column names into the grid, so its button is hidden where nothing may be
  // edited.
  Toolbar->setButtonVisible(QStringLiteral("column"), !view);
}

void frmView::ApplyFonts() {
  EditorSkeleton::ApplyFonts();
  core::ApplyFontSetting(txtComment, core::TextFont);
  core::ApplyFontSetting(fgCol, core::GridFont);
}

void frmView::UpdateApplyButton() {
  Toolbar->setButtonEnabled(QStringLiteral("apply"), !LoadFailed() && ChangeCount() != 0);
}

void frmView::DispatchKindKey(const QString& key) {
  if (key == QLatin1String("column")) CheckQueryColumns();
}

void frmView::CommentKeyDown(int* keyCode, int /*shift*/) {
  // Opens the comment in the larger value editor, with the object's name in the title.
  if (*keyCode == kF1) core::EditInValueEditor(txtComment, ObjectName() + QStringLiteral(" Table Comment"));
}

// Only a column's name and comment, outside mode "view".
void frmView::GuardColumnEdit(int row, int col, bool* cancel) {
  // Rows below 1 are the header. The visible "apply" button stands for an editable mode, so a
  // change to when it is shown also changes what can be edited here.
  if ((col != 1 && col != 5) || row < 1 || !Toolbar->buttonVisible(QStringLiteral("apply"))) {
    *cancel = true;
    return;
  }
  // Has to happen before the edit starts, because AfterEdit comes when the cell already holds its
  // new text.
  RememberCellValue(fgCol, row, col);
}

// ---- the load ----

void frmView::LoadFields() {
  // Stops the comment box's Change handler from enabling "apply" while the load fills it.
  const QScopedValueRollback quiet(loading_, true);
  // The owner and name as the server stores them.
  cboOwner->setText(ObjectOwner());
  txtName->setText(ObjectName());
  txtSQL->setText(QString());
  QString text = ReadStoredQuery();
  // The second read costs a new logon, so it is made only when the first gives no text, be it for
  // lack of rights or for lack of a row.
  if (text.isEmpty()) text = ReadDefiningQuery(ObjectDatabase(), ObjectOwner(), ObjectName());
  txtSQL->setText(text);
  LoadComment();
  LoadErrors();
  LoadColumns();
}

void frmView::FinishLoad() { UpdateApplyButton(); }

// SYS.VIEW$ by the object id; a user who may not read it gets nothing here.
QString frmView::ReadStoredQuery() {
  ado::Recordset rs;
  try {
    ado::Command command;
    // Falls back on the main connection; a remote view is reached through the link suffix in the
    // query.
    command.setActiveConnection(core::ConnectionOrMain());
    command.setCommandType(ado::adCmdText);
    command.setCommandText(ViewTextQuery(core::GetLinkSuffix(ObjectDatabase())));
    // The id is bound as a number to match the numeric OBJ# column.
    command.Parameters().Append(
        ado::Parameter(QStringLiteral("P_OBJ_ID"), ado::adNumeric, ado::adParamInput, 0, ObjectId()));
    rs = command.Execute();
    const QString text = rs.Eof() ? QString() : core::FieldText(rs.Fields(0));
    rs.Close();
    return text;
  } catch (const std::exception&) {
    // The error is dropped on purpose: an empty result sends LoadFields on to ReadDefiningQuery,
    // which reports its own failure by throwing.
    core::CloseQuietly(rs);
    return QString();
  }
}

QString frmView::ReadDefiningQuery(const QString& database, const QString& owner, const QString& name) {
  return ReadQueryOnPrivateConnection(ViewQueryText(core::GetLinkSuffix(database)), owner, name);
}

void frmView::LoadComment() {
  ado::Recordset rs = core::RunBoundQuery(ViewCommentQuery(core::GetLinkSuffix(ObjectDatabase())),
                                          {{QStringLiteral("P_OWNER"), ObjectOwner()},
                                           {QStringLiteral("P_NAME"), ObjectName()},
                                           {QStringLiteral("P_TYPE"), ObjectType()}});
  if (!rs.Eof()) txtComment->setText(core::FieldText(rs.Fields(0)));
  rs.Close();
  // Set after the text, so that the tag holds the comment as loaded, or an empty text if the box
  // has none.
  txtComment->setTag(txtComment->text());
}

void frmView::LoadErrors() { FillErrors(ViewErrorsQuery(core::GetLinkSuffix(ObjectDatabase())), ObjectType()); }

void frmView::LoadColumns() { FillColumns(ViewColumnsQuery(core::GetLinkSuffix(ObjectDatabase())), true); }

// Query and type come from the caller, so errors recorded under another object type can be shown
// in the same pane.
void frmView::FillErrors(const QString& sql, const QString& type) {
  ado::Recordset rs = core::RunBoundQuery(sql, {{QStringLiteral("P_OWNER"), ObjectOwner()},
                                                {QStringLiteral("P_NAME"), ObjectName()},
                                                {QStringLiteral("P_TYPE"), type}});
  FillErrorGrid(fgError, rs);
  const bool errors = fgError->rows() > 0;
  // True just when the visibility has to flip: errors with a hidden grid, or no errors with a
  // shown one. Otherwise the layout is left alone. isHidden is used because isVisible would also
  // be false while the window itself is not yet on screen.
  if (errors == fgError->isHidden()) {
    fgError->setVisible(errors);
    LayoutEditorForm();
  }
}

void frmView::FillColumns(const QString& sql, bool fitWidths) {
  ado::Recordset rs =
      core::RunBoundQuery(sql, {{QStringLiteral("P_OWNER"), ObjectOwner()}, {QStringLiteral("P_NAME"), ObjectName()}});
  // Drawing stays off while rows are added one by one; both ways out of the loop have to turn it
  // on again, or the grid would stay frozen.
  fgCol->setRedraw(false);
  fgCol->setRows(1);
  try {
    while (!rs.Eof()) {
      // The present row count is the index of the row about to be added: with just the header it
      // is 1.
      const int row = fgCol->rows();
      fgCol->setRows(row + 1);
      fgCol->setTextMatrix(row, 0, core::RowStateUnchanged);
      // Field 0 goes to grid column 1 and so on up to field 4 in column 5, since column 0 is taken
      // by the row state.
      for (int c = 1; c <= 5; ++c) fgCol->setTextMatrix(row, c, core::FieldText(rs.Fields(c - 1)));
      rs.MoveNext();
    }
  } catch (...) {
    core::CloseQuietly(rs);
    fgCol->setRedraw(true);
    throw;
  }
  rs.Close();
  // Measures the filled cells, so it has to follow the loop.
  if (fitWidths) fgCol->autoSize(0, fgCol->cols() - 1);
  fgCol->setRedraw(true);
  // Makes the loaded rows the new baseline for counting edits.
  CopyGrid(fgCol, fgColBack);
}

// ---- the "column" probe ----

QStringList frmView::QueryColumnNames(bool& probe) {
  // ROWNUM is never below 0, so the server parses the query and describes its columns but returns
  // no rows. The text has to be valid inside parentheses, so a closing semicolon makes the probe
  // fail. The shared SqlBuffer is overwritten, so a caller must not keep its own statement there
  // across this call.
  core::SqlBuffer = QStringLiteral("SELECT * FROM ( ") + txtSQL->text() + QStringLiteral(" ) WHERE ROWNUM < 0");
  ado::Recordset rs;
  QStringList names;
  try {
    // Thrown inside the try block so that a missing connection is reported in the same message box
    // as a query error.
    if (!core::MainConnection) throw core::RuntimeError(core::ErrObjectNotSet);
    rs = core::MainConnection->Execute(core::SqlBuffer);
    for (int i = 0; i < rs.Fields().Count(); ++i) names << rs.Fields(i).Name();
    rs.Close();
    // Set last, after everything that can throw. Callers must test it before using the names,
    // because a failure midway can leave a partial list.
    probe = true;
  } catch (const std::exception& e) {
    core::CloseQuietly(rs);
    core::ShowErrorBox(core::ErrorDescription(e));
    probe = false;
  }
  return names;
}

void frmView::CheckQueryColumns() {
  bool probe = false;
  const QStringList names = QueryColumnNames(probe);
  // The error has already been shown, and the grid keeps its rows.
  if (!probe) return;
  // One row more than there are names, for the header: three columns give four rows.
  fgCol->setRows(int(names.size()) + 1);
  // The copy needs the same number of rows, as CountCellEdit looks up the edited row in it.
  fgColBack->setRows(fgCol->rows());
  // Name i goes to row i + 1, below the header; just the name column is written.
  for (int i = 0; i < names.size(); ++i) fgCol->setTextMatrix(i + 1, 1, names[i]);
}

// Gives the script builders the query's columns together with the flag that says whether they can
// be relied on. It has the same effect on SqlBuffer as the button's probe and shows the same
// message box on failure.
void frmView::ProbeQuery(ViewScriptState& state) { state.queryColumns = QueryColumnNames(state.probed); }

// ---- the SQL Statement page's panes ----

void frmView::LayoutSplitPanes() { LayoutErrorSplit(fraBorder(1), 510, txtSQL, lblLineY, fgError, querySplitRatio_); }

void frmView::LayoutKindPages() {
  LayoutSplitPanes();
  // The SQL page's frame supplies the size for the grids on the other pages as well.
  const QWidget* page = fraBorder(1);
  const int w = tw::width(page), h = tw::height(page);
  // Leaves a margin of 60 twips on the left, right and bottom: 480 + (h - 540) ends at h - 60. The
  // top of 480 clears the comment row, which ends at 90 + 315 = 405.
  tw::setGeometry(fgCol, 60, 480, w - 120, h - 540);
  tw::setGeometry(fgPriv, 60, 120, w - 120, h - 180);
}

// The splitter reports the pointer in the page's twips; outside the page
// nothing moves.
void frmView::SplitterDragged(int xTwips, int yTwips) {
  // The old ratio goes in and comes back unchanged when the pointer is off the page. Storing a
  // ratio and not a position lets the split keep its proportion when the window is resized.
  querySplitRatio_ = DraggedErrorSplit(fraBorder(1), xTwips, yTwips, querySplitRatio_);
  LayoutSplitPanes();
}

}  // namespace tarvik::editors

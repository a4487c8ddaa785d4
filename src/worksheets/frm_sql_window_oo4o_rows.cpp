// The OO4O worksheet's rows: posting them one by one through the dynaset,
// the sort by row number, and the cell button that reads a large value
// from the server.

#include "core/frmedit.h"
#include "core/globals.h"
#include "core/large_values.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "platform/oo4o/oo4o.h"
#include "platform/ui/flexgrid.h"
#include "platform/win/varianttext.h"
#include "worksheets/frm_sql_window_oo4o.h"

namespace tarvik::worksheets {

namespace {

const QString kCollectionParameter = QStringLiteral("collection");

// "OWNER.NAME" of a type, each part quoted when it needs it.
QString qualifiedTypeName(const QString& typeName) {
  const qsizetype dot = typeName.indexOf(QChar('.'));
  if (dot < 0) return core::QuoteIdent(typeName);
  return core::QuoteIdent(typeName.left(dot)) + QChar('.') + core::QuoteIdent(typeName.mid(dot + 1));
}

// An empty cell is the empty text, which the server stores as NULL.
QVariant cellValue(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

}  // namespace

// ---------------------------------------------------------------- posting

// Only columns that show the field's own value are written: a placeholder
// or a type label is no value, and a ROWID is the server's.
bool frmSQLWindowOO4O::postsColumn(int col) const {
  const size_t field = static_cast<size_t>(col - 3);
  if (col < 3 || field >= rules_.size()) return false;
  return rules_[field].cell == OO4OColumnRule::Value;
}

void frmSQLWindowOO4O::PostChanges() {
  ui::FlexGrid* grid = fg();
  if (grid->isEditing()) grid->finishEditing(true);
  grid->setCol(0);
  int posted = 0;
  try {
    if (!dynaset_) throw core::RuntimeError(core::ErrObjectNotSet);
    keepFetchPosition();
    for (int r = 1; r < grid->rows(); ++r) {
      const bool deleted = rowMarked(r, core::RowStateDeleted);
      if (!deleted && !rowMarked(r, core::RowStateInserted) && !rowMarked(r, core::RowStateChanged)) continue;
      grid->setRow(r);
      postRow(r);
      ++posted;
      if (deleted) --r;  // the next row took its place
    }
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    if (posted > 0) KeepMainCommitForPostedWork();
    return;
  }
  if (posted > 0) {
    setButtonEnabled(QStringLiteral("commit"), true);
    setButtonEnabled(QStringLiteral("rollback"), true);
  }
  setButtonEnabled(QStringLiteral("change"), false);
}

// One marked row into the database. Column c holds field c - 3.
void frmSQLWindowOO4O::postRow(int row) {
  ui::FlexGrid* grid = fg();
  oo4o::OraDynaset& dyn = *dynaset_;
  if (rowMarked(row, core::RowStateInserted)) {
    dyn.AddNew();
    for (int c = 3; c < grid->cols(); ++c) {
      grid->setCol(c);
      if (postsColumn(c)) dyn.Fields(c - 3).setValue(cellValue(grid->textMatrix(row, c)));
    }
    dyn.Update();
    const QString bookmark = dyn.Bookmark().toString();
    posted_.insert(bookmark);
    grid->setTextMatrix(row, 1, bookmark);
    grid->setTextMatrix(row, 0, core::RowStateUnchanged);
  } else if (rowMarked(row, core::RowStateChanged)) {
    postChangedRow(row);
    grid->setTextMatrix(row, 0, core::RowStateUnchanged);
  } else {
    dyn.setBookmark(grid->textMatrix(row, 1));
    dyn.Delete();
    grid->removeItem(row);
  }
}

// Only the cells whose text differs from the field's present value (NULL
// reading as the empty text) are assigned.
void frmSQLWindowOO4O::postChangedRow(int row) {
  ui::FlexGrid* grid = fg();
  oo4o::OraDynaset& dyn = *dynaset_;
  dyn.setBookmark(grid->textMatrix(row, 1));
  dyn.Edit();
  for (int c = 3; c < grid->cols(); ++c) {
    grid->setCol(c);
    if (!postsColumn(c)) continue;
    oo4o::OraField& field = dyn.Fields(c - 3);
    const QString text = grid->textMatrix(row, c);
    const QString present = field.IsNull() ? QString() : win::VariantText(field.Value());
    if (text != present) field.setValue(cellValue(text));
  }
  dyn.Update();
}

// ---------------------------------------------------------------- sort

// The first double click on the "No" header sorts ascending, later ones
// alternate; whole rows move with their markers and bookmarks.
void frmSQLWindowOO4O::fg_DblClick() {
  ui::FlexGrid* grid = fg();
  if (grid->mouseRow() != 0 || grid->mouseCol() != 2) return;
  grid->setColSort(2, grid->colSort(2) == ui::flexSortGenericAscending ? ui::flexSortGenericDescending
                                                                       : ui::flexSortGenericAscending);
  if (grid->rows() <= grid->fixedRows()) return;
  grid->select(grid->fixedRows(), 0, grid->rows() - 1, grid->cols() - 1);
  grid->sort(ui::flexSortUseColSort);
}

// ---------------------------------------------------------------- cell button

// The dynaset stands on the clicked row, found through its bookmark.
void frmSQLWindowOO4O::positionOn(int row) {
  if (!dynaset_) throw core::RuntimeError(core::ErrObjectNotSet);
  keepFetchPosition();
  dynaset_->MoveFirst();
  dynaset_->setBookmark(fg()->textMatrix(row, 1));
}

// The nested table's rows through a query on the bound collection, cast to
// the column's own type.
void frmSQLWindowOO4O::readCollection(int row, int col) {
  core::ValueEditorText.clear();
  positionOn(row);
  oo4o::OraField& field = dynaset_->Fields(col - 3);
  const QString typeName = field.TypeName();
  oo4o::OraParameters& parameters = database_->Parameters();
  parameters.Add(kCollectionParameter, field.Value(), oo4o::ORAPARM_INPUT, oo4o::ORATYPE_TABLE, typeName);
  try {
    core::ValueEditorRowset = database_->CreateDynaset(
        QStringLiteral("select *  from THE(select CAST(:collection AS ") + qualifiedTypeName(typeName) +
            QStringLiteral(") from dual)"),
        oo4o::ORADYN_READONLY);
  } catch (...) {
    parameters.Remove(kCollectionParameter);
    throw;
  }
  parameters.Remove(kCollectionParameter);
  core::ValueEditorKind = QStringLiteral("TABLE");
}

void frmSQLWindowOO4O::CellButtonClick(int row, int col) {
  core::ValueEditorText = fg()->textMatrix(row, col);
  core::ValueEditorKind.clear();
  const QString cell = core::ValueEditorText;
  try {
    if (cell == QLatin1String("{Table}")) {
      readCollection(row, col);
    } else {
      core::ReadLargeValue(cell, [&]() -> oo4o::OraField& {
        positionOn(row);
        return dynaset_->Fields(col - 3);
      });
    }
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    return;
  }
  core::frmEdit viewer(this);
  viewer.cmdOK->hide();
  viewer.exec();
}

}  // namespace tarvik::worksheets

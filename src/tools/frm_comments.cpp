#include "tools/frm_comments.h"

#include <QLabel>
#include <QResizeEvent>

#include "core/fillers.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/picklists.h"
#include "core/runtime_error.h"
#include "core/script_lines.h"
#include "core/texthelpers.h"
#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/design_size.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"

namespace tarvik::tools {

namespace {

const QString kAllTables = QStringLiteral("[All Tables]");
using core::kCrLf;

ui::FlexGrid* MakeGrid(QWidget* parent, const char* name, const QString& second, int secondWidth, int thirdWidth) {
  auto* grid = new ui::FlexGrid(parent);
  grid->setObjectName(QLatin1String(name));
  grid->setCols(4);
  grid->setRows(1);
  grid->setFixedRows(1);
  grid->setFixedCols(1);
  grid->setColHidden(0, true);
  grid->setTextMatrix(0, 1, QStringLiteral("Table Name"));
  grid->setTextMatrix(0, 2, second);
  grid->setTextMatrix(0, 3, QStringLiteral("Comments"));
  grid->setColWidth(1, 1800);
  grid->setColWidth(2, secondWidth);
  grid->setColWidth(3, thirdWidth);
  grid->setColWidthMin(300);
  grid->setExtendLastCol(true);
  grid->setAllowUserResizing(true);
  grid->setExplorerBar(ui::flexExSort);
  grid->setEditable(ui::flexEDKbdMouse);
  return grid;
}

}  // namespace

QString TableCommentsQuery(const QString& owner) {
  return QStringLiteral("SELECT  TABLE_NAME, ") + kCrLf + QStringLiteral("        TABLE_TYPE, ") + kCrLf +
         QStringLiteral("        COMMENTS ") + kCrLf + QStringLiteral("FROM    ALL_TAB_COMMENTS ") + kCrLf +
         QStringLiteral("WHERE   OWNER = '") + core::EscapeLiteral(owner) + QStringLiteral("' ") + kCrLf +
         QStringLiteral("AND     TABLE_NAME NOT LIKE 'BIN$%==$%' ") + kCrLf + QStringLiteral("ORDER BY 1");
}

QString ColumnCommentsQuery(const QString& owner, const QString& table) {
  QString sql = QStringLiteral("SELECT  TABLE_NAME, ") + kCrLf + QStringLiteral("        COLUMN_NAME, ") + kCrLf +
                QStringLiteral("        COMMENTS ") + kCrLf + QStringLiteral("FROM    ALL_COL_COMMENTS ") + kCrLf +
                QStringLiteral("WHERE   OWNER = '") + core::EscapeLiteral(owner) + QStringLiteral("' ") + kCrLf;
  if (table != kAllTables)
    sql += QStringLiteral("AND     TABLE_NAME = '") + core::EscapeLiteral(table) + QStringLiteral("' ") + kCrLf;
  return sql + QStringLiteral("AND     TABLE_NAME NOT LIKE 'BIN$%==$%' ") + kCrLf + QStringLiteral("ORDER BY 1, 2");
}

QString TableCommentStatement(const QString& owner, const QString& table, const QString& comment) {
  return QStringLiteral("COMMENT ON TABLE ") + core::QuoteIdent(owner) + QChar('.') + core::QuoteIdent(table) +
         QStringLiteral(" IS '") + core::EscapeLiteral(comment) + QStringLiteral("' ");
}

QString ColumnCommentStatement(const QString& owner, const QString& table, const QString& column,
                               const QString& comment) {
  return QStringLiteral("COMMENT ON COLUMN ") + core::QuoteIdent(owner) + QChar('.') + core::QuoteIdent(table) +
         QChar('.') + core::QuoteIdent(column) + QStringLiteral("  IS '") + core::EscapeLiteral(comment) +
         QStringLiteral("' ");
}

frmComments::frmComments(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmComments"));
  setWindowTitle(QStringLiteral("Table & Column Comments"));
  Toolbar = new ui::Toolbar(this);
  Toolbar->addPlaceholder(QStringLiteral("gap1"), 240);
  Toolbar->addButton(QStringLiteral("refresh"), QStringLiteral("refresh"), ui::tbrDefault, QStringLiteral("refresh"));
  Toolbar->addButton(QStringLiteral("apply"), QStringLiteral("apply"), ui::tbrDefault, QStringLiteral("apply"));
  Toolbar->setButtonEnabled(QStringLiteral("apply"), false);
  Toolbar->addPlaceholder(QStringLiteral("gap2"), 240);
  Toolbar->addButton(QStringLiteral("close"), QStringLiteral("close"), ui::tbrDefault, QStringLiteral("close"));
  connect(Toolbar, &ui::Toolbar::ButtonClick, this, &frmComments::DispatchKey);

  fraRange = new QWidget(this);
  ui::Twips::resize(fraRange, 4230, 720);
  auto* lblOwner = new QLabel(QStringLiteral("Owner :"), fraRange);
  ui::Twips::setGeometry(lblOwner, 30, 75, 660, 240);
  cboOwner = new ui::ComboBox(fraRange);
  cboOwner->setObjectName(QStringLiteral("cboOwner"));
  cboOwner->setStyle(ui::vbComboList);
  ui::Twips::setGeometry(cboOwner, 720, 30, 3480, 300);
  lblTable = new QLabel(QStringLiteral("Table :"), fraRange);
  ui::Twips::setGeometry(lblTable, 105, 435, 600, 240);
  cboTable = new ui::ComboBox(fraRange);
  cboTable->setObjectName(QStringLiteral("cboTable"));
  cboTable->setStyle(ui::vbComboList);
  ui::Twips::setGeometry(cboTable, 720, 390, 3480, 300);
  lblTable->hide();
  cboTable->hide();

  tabObject = new ui::TabStrip(this);
  tabObject->setObjectName(QStringLiteral("tabObject"));
  tabObject->addTab(QStringLiteral("table"), QStringLiteral(" Table Comments "));
  tabObject->addTab(QStringLiteral("column"), QStringLiteral(" Column Comments "));
  fgTab = MakeGrid(this, "fgTab", QStringLiteral("Type"), 750, 4050);
  fgCol = MakeGrid(this, "fgCol", QStringLiteral("Column Name"), 1800, 3000);
  fgCol->hide();
  for (ui::FlexGrid* grid : {fgTab, fgCol}) {
    connect(grid, &ui::FlexGrid::BeforeEdit, this,
            [this, grid](int r, int c, bool* cancel) { BeforeEdit(grid, r, c, cancel); });
    connect(grid, &ui::FlexGrid::ChangeEdit, this, [this, grid] { MarkEdited(grid); });
    // A click on a comment starts editing it at once.
    connect(grid, &ui::FlexGrid::Click, this, [grid] {
      if (grid->row() >= 1 && grid->col() == 3) grid->editCell();
    });
  }
  connect(tabObject, &ui::TabStrip::Click, this, &frmComments::ShowTab);
  connect(cboOwner, &ui::ComboBox::Click, this, &frmComments::ChangeCommentOwner);
  connect(cboTable, &ui::ComboBox::Click, this, [this] {
    if (tabObject->selectedIndex() == 2) LoadComments();
  });

  ui::Twips::resize(this, 7500, 6180);
  core::FillUserCombo(cboOwner, QString());
  const int me = cboOwner->findText(core::CurrentUser);
  if (me >= 0) cboOwner->setListIndex(me);
}

QString frmComments::RowOwner(const ui::FlexGrid* grid, int row) { return grid->rowData(row).toString(); }

void frmComments::DispatchKey(const QString& key) {
  if (key == QLatin1String("apply")) {
    ApplyComments();
  } else if (key == QLatin1String("refresh")) {
    LoadComments();
  } else if (key == QLatin1String("close")) {
    ui::FrameOf(this)->close();
  }
}

void frmComments::ChangeCommentOwner() {
  fgTab->setTag(QString());
  fgCol->setTag(QString());
  if (tabObject->selectedIndex() == 1) LoadComments();
  cboTable->clear();
  const QString owner = cboOwner->text();
  if (owner.isEmpty()) return;
  try {
    if (!core::MainConnection) throw core::RuntimeError(core::ErrObjectNotSet);
    ado::Command command;
    command.setActiveConnection(*core::MainConnection);
    command.setCommandType(ado::adCmdText);
    command.setCommandText(QStringLiteral("SELECT TABLE_NAME ") + kCrLf + QStringLiteral("FROM   ALL_TABLES ") + kCrLf +
                           QStringLiteral("WHERE  OWNER = :P_OWNER"));
    command.Parameters().Append(
        command.CreateParameter(QStringLiteral("P_OWNER"), ado::adVarChar, ado::adParamInput, 255, owner));
    ado::Recordset rs = command.Execute();
    while (!rs.Eof()) {
      cboTable->addItem(rs.Fields(0).Text());
      rs.MoveNext();
    }
    rs.Close();
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
  if (cboTable->listCount() > 0) cboTable->addItem(kAllTables, 0);
  cboTable->setCurrentIndex(-1);
}

void frmComments::LoadGrid(ui::FlexGrid* grid, const QString& sql, const QString& owner) {
  core::FillGridRowsFromQuery(sql, grid, 1, 1);
  // Each row remembers its owner, so edits left in the other tab are
  // written under the owner they were made for.
  for (int r = 1; r < grid->rows(); ++r) grid->setRowData(r, owner);
}

void frmComments::LoadComments() {
  const QString owner = cboOwner->text();
  if (tabObject->selectedIndex() == 1) {
    if (owner.isEmpty())
      fgTab->setRows(1);
    else
      LoadGrid(fgTab, TableCommentsQuery(owner), owner);
    fgTab->setTag(QStringLiteral("S"));
  } else {
    const QString table = cboTable->text();
    if (owner.isEmpty() || table.isEmpty())
      fgCol->setRows(1);
    else
      LoadGrid(fgCol, ColumnCommentsQuery(owner, table), owner);
    fgCol->setTag(QStringLiteral("S"));
  }
}

void frmComments::ShowTab() {
  const bool tables = tabObject->selectedIndex() == 1;
  ui::FlexGrid* shown = tables ? fgTab : fgCol;
  (tables ? fgCol : fgTab)->hide();
  shown->show();
  shown->raise();
  lblTable->setVisible(!tables);
  cboTable->setVisible(!tables);
  if (shown->tag().isEmpty()) LoadComments();
}

void frmComments::BeforeEdit(ui::FlexGrid*, int row, int col, bool* cancel) {
  if (row < 1 || col != 3) *cancel = true;
}

void frmComments::MarkEdited(ui::FlexGrid* grid) {
  const int r = grid->row();
  if (r < 1) return;
  grid->setTextMatrix(r, 0, core::RowStateChanged);
  Toolbar->setButtonEnabled(QStringLiteral("apply"), true);
}

void frmComments::ApplyComments() {
  if (fgTab->isEditing()) fgTab->finishEditing(true);
  if (fgCol->isEditing()) fgCol->finishEditing(true);
  for (ui::FlexGrid* grid : {fgTab, fgCol}) {
    for (int r = 1; r < grid->rows(); ++r) {
      if (grid->textMatrix(r, 0) != core::RowStateChanged) continue;
      const QString sql =
          grid == fgTab ? TableCommentStatement(RowOwner(grid, r), grid->textMatrix(r, 1), grid->textMatrix(r, 3))
                        : ColumnCommentStatement(RowOwner(grid, r), grid->textMatrix(r, 1), grid->textMatrix(r, 2),
                                                 grid->textMatrix(r, 3));
      try {
        if (!core::MainConnection) throw core::RuntimeError(core::ErrObjectNotSet);
        core::MainConnection->Execute(sql);
      } catch (const std::exception& e) {
        core::ShowPlainBox(core::ErrorDescription(e));
        return;
      }
      grid->setTextMatrix(r, 0, core::RowStateUnchanged);
    }
  }
  Toolbar->setButtonEnabled(QStringLiteral("apply"), false);
}

void frmComments::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (ui::FrameOf(this)->isMinimized() || inResize_) return;
  inResize_ = true;
  ui::GrowToDesignSize(this, 7500, 6180);
  const int W = ui::Twips::width(this), H = ui::Twips::height(this);
  ui::Twips::move(Toolbar, 0, 30);
  ui::Twips::move(fraRange, W - ui::Twips::width(fraRange), 0);
  const int tabTop = 30 + ui::Twips::height(Toolbar) + 30;
  ui::Twips::setGeometry(tabObject, 0, tabTop, W, std::min(360, std::max(0, H - tabTop)));
  const int gridTop = tabTop + 360;
  for (ui::FlexGrid* grid : {fgTab, fgCol})
    ui::Twips::setGeometry(grid, 60, gridTop, std::max(0, W - 120), std::max(0, H - gridTop - 60));
  fraRange->raise();
  inResize_ = false;
}

}  // namespace tarvik::tools

#include "core/frmselectitem.h"

#include <QEvent>
#include <QPushButton>

#include "core/fillers.h"
#include "core/globals.h"
#include "core/texthelpers.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/twips.h"

namespace tarvik::core {

namespace {
constexpr int kButtonWidth = 900;
constexpr int kButtonHeight = 360;
constexpr int kCheckWidth = 300;

void setUpCheckColumn(ui::FlexGrid* grid) {
  grid->setColDataType(0, ui::flexDTBoolean);
  grid->setColWidth(0, kCheckWidth);
}
}  // namespace

frmSelectItem::frmSelectItem(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSelectItem"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
  setModal(true);
  setWindowTitle(QStringLiteral("Select"));
  ui::Twips::resize(this, 6000, 4500);

  fg = new ui::FlexGrid(this);
  fg->setObjectName(QStringLiteral("fg"));
  fg->setRows(2);
  fg->setCols(3);
  fg->setFixedRows(1);
  fg->setFixedCols(0);
  fg->setTextMatrix(0, 1, QStringLiteral("Property"));
  fg->setTextMatrix(0, 2, QStringLiteral("Value"));
  fg->setTextMatrix(1, 0, RowStateUnchanged);
  setUpCheckColumn(fg);
  fg->setEditable(ui::flexEDKbdMouse);

  txtChangeCnt = new ui::TextBox(this);
  txtChangeCnt->setObjectName(QStringLiteral("txtChangeCnt"));
  txtChangeCnt->setReadOnly(true);
  txtChangeCnt->setAlignment(Qt::AlignCenter);
  QPalette grey = txtChangeCnt->palette();
  grey.setColor(QPalette::Base, palette().color(QPalette::Button));
  txtChangeCnt->setPalette(grey);
  txtChangeCnt->setText(QStringLiteral("0"));

  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  for (QPushButton* b : {cmdOK, cmdCancel}) {
    b->setAutoDefault(false);
    ui::Twips::resize(b, kButtonWidth, kButtonHeight);
  }

  connect(fg, &ui::FlexGrid::BeforeEdit, this, &frmSelectItem::fg_BeforeEdit);
  connect(fg, &ui::FlexGrid::AfterEdit, this, &frmSelectItem::fg_AfterEdit);
  connect(txtChangeCnt, &ui::TextBox::Change, this, &frmSelectItem::txtChangeCnt_Change);
  connect(cmdOK, &QPushButton::clicked, this, &frmSelectItem::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmSelectItem::cmdCancel_Click);

  // Load.
  WindowActivation::Steps steps;
  steps.first = [this] { firstActivate(); };
  activation_ = new WindowActivation(this, std::move(steps), true);
  CenterForm(this);
}

void frmSelectItem::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  Form_Resize();
}

void frmSelectItem::firstActivate() {
  Form_Resize();
  FillGridFromQuery(SqlBuffer, fg);
  setUpCheckColumn(fg);
  if (fg->cols() > 1) fg->autoSize(1, fg->cols() - 1);
}

void frmSelectItem::Form_Resize() {
  if (isMinimized()) return;
  const int width = ui::Twips::width(this);
  const int height = ui::Twips::height(this);
  const int top = height - kButtonHeight;
  ui::Twips::setGeometry(fg, 0, 0, width, height - kButtonHeight - 60);
  ui::Twips::move(cmdCancel, width - kButtonWidth, top);
  ui::Twips::move(cmdOK, width - 2 * kButtonWidth, top);
  ui::Twips::setGeometry(txtChangeCnt, 60, top, 900, kButtonHeight);
}

void frmSelectItem::fg_BeforeEdit(int /*row*/, int col, bool* cancel) {
  if (col != 0) *cancel = true;
}

void frmSelectItem::fg_AfterEdit(int row, int col) {
  if (col != 0) return;
  const int count = txtChangeCnt->text().toInt();
  const bool checked = fg->valueMatrix(row, 0) != 0;
  txtChangeCnt->setText(QString::number(checked ? count + 1 : count - 1));
}

void frmSelectItem::txtChangeCnt_Change() { cmdOK->setEnabled(txtChangeCnt->text().toInt() != 0); }

void frmSelectItem::cmdOK_Click() {
  ValueEditorText = QString();
  const int col = SelectItemColumn.trimmed().toInt();
  for (int row = 1; row < fg->rows(); ++row)
    if (fg->valueMatrix(row, 0) != 0) ValueEditorText += QChar(13) + fg->textMatrix(row, col);
  accept();
}

void frmSelectItem::cmdCancel_Click() {
  ValueEditorText = QString();
  reject();
}

}  // namespace tarvik::core

#include "core/frmcolselect.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>

#include "core/globals.h"
#include "core/texthelpers.h"
#include "platform/ui/twips.h"

namespace tarvik::core {

frmColSelect::frmColSelect(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmColSelect"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  setWindowTitle(QStringLiteral("Select Column"));
  ui::Twips::resize(this, 6000, 4400);
  setFixedSize(size());
  lblTitle[0] = new QLabel(QStringLiteral("All Columns"), this);
  lblTitle[1] = new QLabel(QStringLiteral("Selected Columns"), this);
  ui::Twips::setGeometry(lblTitle[0], 120, 120, 2400, 240);
  ui::Twips::setGeometry(lblTitle[1], 3480, 120, 2400, 240);
  for (int i = 0; i < 2; ++i) {
    lstColumn[i] = new QListWidget(this);
    lstColumn[i]->setObjectName(QStringLiteral("lstColumn(%1)").arg(i));
    lstColumn[i]->setSelectionMode(QAbstractItemView::SingleSelection);
    lstColumn[i]->setSortingEnabled(false);
    connect(lstColumn[i], &QListWidget::itemDoubleClicked, this, [this, i] { lstColumn_DblClick(i); });
  }
  ui::Twips::setGeometry(lstColumn[0], 120, 420, 2400, 3240);
  ui::Twips::setGeometry(lstColumn[1], 3480, 420, 2400, 3240);
  const char* const captions[4] = {">", ">>", "<", "<<"};
  for (int i = 0; i < 4; ++i) {
    cmdMove[i] = new QPushButton(QString::fromLatin1(captions[i]), this);
    cmdMove[i]->setObjectName(QStringLiteral("cmdMove(%1)").arg(i));
    cmdMove[i]->setAutoDefault(false);
    ui::Twips::setGeometry(cmdMove[i], 2700, 900 + i * 540, 600, 360);
    connect(cmdMove[i], &QPushButton::clicked, this, [this, i] { cmdMove_Click(i); });
  }
  const char* const buttons[2] = {"OK", "Cancel"};
  for (int i = 0; i < 2; ++i) {
    cmdOKCancel[i] = new QPushButton(QString::fromLatin1(buttons[i]), this);
    cmdOKCancel[i]->setObjectName(QStringLiteral("cmdOKCancel(%1)").arg(i));
    cmdOKCancel[i]->setAutoDefault(false);
    ui::Twips::setGeometry(cmdOKCancel[i], 3960 + i * 1020, 3840, 900, 360);
    connect(cmdOKCancel[i], &QPushButton::clicked, this, [this, i] { cmdOKCancel_Click(i); });
  }
  Form_Load();
}

void frmColSelect::Form_Load() {
  CenterForm(this);
  for (const QString& name : ColumnPickAll.split(QChar(','))) lstColumn[0]->addItem(name);
  for (const QString& name : ColumnPickSelected.split(QChar(','))) lstColumn[1]->addItem(name.trimmed());
  // Every chosen column stands in the Selected list only; unknown and
  // repeated names go.
  int i = 0;
  while (i < lstColumn[1]->count()) {
    const QString name = lstColumn[1]->item(i)->text();
    const QList<QListWidgetItem*> found = lstColumn[0]->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!found.isEmpty()) {
      delete lstColumn[0]->takeItem(lstColumn[0]->row(found.first()));
      ++i;
    } else {
      delete lstColumn[1]->takeItem(i);
    }
  }
}

void frmColSelect::moveItem(int from, int row) {
  if (row < 0 || row >= lstColumn[from]->count()) return;
  QListWidgetItem* item = lstColumn[from]->takeItem(row);
  lstColumn[1 - from]->addItem(item->text());
  delete item;
}

void frmColSelect::cmdMove_Click(int index) {
  switch (index) {
    case 0: moveItem(0, lstColumn[0]->currentRow()); break;
    case 1: while (lstColumn[0]->count() > 0) moveItem(0, 0); break;
    case 2: moveItem(1, lstColumn[1]->currentRow()); break;
    case 3: while (lstColumn[1]->count() > 0) moveItem(1, 0); break;
    default: break;
  }
}

void frmColSelect::lstColumn_DblClick(int index) { moveItem(index, lstColumn[index]->currentRow()); }

void frmColSelect::cmdOKCancel_Click(int index) {
  if (index == 0 && lstColumn[1]->count() > 0) {
    QStringList names;
    for (int i = 0; i < lstColumn[1]->count(); ++i) names << lstColumn[1]->item(i)->text();
    ColumnPickSelected = names.join(QStringLiteral(", "));
  }
  done(index == 0 ? QDialog::Accepted : QDialog::Rejected);
}

void ShowColumnPicker(QWidget* parent) {
  frmColSelect dialog(parent);
  dialog.exec();
}

}  // namespace tarvik::core

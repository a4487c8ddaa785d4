#include "core/frmsetting.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "core/fonts.h"
#include "core/localstore.h"
#include "platform/ui/common_dialog.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/controls.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/twips.h"

namespace tarvik::core {

namespace {

const char* const kSampleRows[14][8] = {
    {"7369", "SMITH", "CLERK", "7902", "1980-12-17", "800.00", "", "20"},
    {"7499", "ALLEN", "SALESMAN", "7698", "1981-02-20", "1600.00", "300.00", "30"},
    {"7521", "WARD", "SALESMAN", "7698", "1981-02-22", "1250.00", "500.00", "30"},
    {"7566", "JONES", "MANAGER", "7839", "1981-04-02", "2975.00", "", "20"},
    {"7654", "MARTIN", "SALESMAN", "7698", "1981-09-28", "1250.00", "1400.00", "30"},
    {"7698", "BLAKE", "MANAGER", "7839", "1981-05-01", "2850.00", "", "30"},
    {"7782", "CLARK", "MANAGER", "7839", "1981-06-09", "2450.00", "", "10"},
    {"7788", "SCOTT", "ANALYST", "7566", "1987-04-19", "3000.00", "", "20"},
    {"7839", "KING", "PRESIDENT", "", "1981-11-17", "5000.00", "", "10"},
    {"7844", "TURNER", "SALESMAN", "7698", "1981-09-08", "1500.00", "0.00", "30"},
    {"7876", "ADAMS", "CLERK", "7788", "1987-05-23", "1100.00", "", "20"},
    {"7900", "JAMES", "CLERK", "7698", "1981-12-03", "950.00", "", "30"},
    {"7902", "FORD", "ANALYST", "7566", "1981-12-03", "3000.00", "", "20"},
    {"7934", "MILLER", "CLERK", "7782", "1982-01-23", "1300.00", "", "10"},
};

// The sample tree: key and text, parent, image.
const char* const kSampleTree[12][3] = {
    {"DB", "", "db"},          {"SYS", "DB", "user"},       {"SYSTEM", "DB", "user"},
    {"SCOTT", "DB", "user"},   {"TABLE", "SCOTT", "object_type"}, {"INDEDX", "SCOTT", "object_type"},
    {"EMP", "TABLE", "table"}, {"DEPT", "TABLE", "table"},  {"BONUS", "TABLE", "table"},
    {"SALGRADE", "TABLE", "table"}, {"PK_EMP", "INDEDX", "index"}, {"PK_DEPT", "INDEDX", "index"},
};

QPushButton* fontButtonAt(QWidget* parent, int left, int top) {
  auto* b = new QPushButton(QStringLiteral("Font"), parent);
  ui::Twips::setGeometry(b, left, top, 600, 300);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

frmSetting::frmSetting(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSetting"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  setWindowTitle(QStringLiteral("Setting for Oracle Wayholm"));
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
  ui::Twips::resize(this, 7380, 5775);
  ctlCommonDialog = new ui::CommonDialog;

  tabObject = new ui::TabStrip(this);
  ui::Twips::setGeometry(tabObject, 0, 0, 7380, 5760);
  tabObject->addTab(QStringLiteral("fonts"), QStringLiteral(" Fonts "), 1);

  fraBorder1 = new QGroupBox(this);
  fraBorder1->setObjectName(QStringLiteral("fraBorder(1)"));
  ui::Twips::setGeometry(fraBorder1, 120, 360, 7125, 4515);
  // The frame's own coordinates: the controls' places are given in the window's.
  auto place = [](QWidget* w, int left, int top, int width, int height) {
    ui::Twips::setGeometry(w, left - 120, top - 360, width, height);
  };
  const char* const titles[4] = {"Object Browser", "SQL Editeor", "Select List", "Text Box"};
  const int titleAt[4][2] = {{210, 420}, {2490, 420}, {4770, 420}, {240, 3870}};
  for (int i = 0; i < 4; ++i) {
    lblTitle[i] = new QLabel(QString::fromUtf8(titles[i]), fraBorder1);
    place(lblTitle[i], titleAt[i][0], titleAt[i][1], 2000, 240);
  }

  tvwObject = new ui::TreeView(fraBorder1);
  tvwObject->setObjectName(QStringLiteral("tvwObject"));
  tvwObject->setImageList(&ui::ImageList1());
  place(tvwObject, 180, 690, 2190, 2580);
  cmdFontObject = fontButtonAt(fraBorder1, 1770 - 120, 3330 - 360);

  txtEditor = new ui::RichTextBox(fraBorder1);
  txtEditor->setObjectName(QStringLiteral("txtEditor"));
  place(txtEditor, 2460, 690, 2190, 2580);
  txtEditor->setText(QStringLiteral("select * from emp;"));
  cmdFontEditor = fontButtonAt(fraBorder1, 4050 - 120, 3330 - 360);

  fgGrid = new ui::FlexGrid(fraBorder1);
  fgGrid->setObjectName(QStringLiteral("fgGrid"));
  place(fgGrid, 4740, 690, 2190, 2580);
  fillSampleGrid();
  cmdFontGrid = fontButtonAt(fraBorder1, 6330 - 120, 3330 - 360);

  txtText = new ui::TextBox(fraBorder1);
  txtText->setObjectName(QStringLiteral("txtText"));
  // "Text Box" ends clear of its field whatever the font's width; the
  // field gives way on its left.
  const int textLeft = ui::Twips::placeLabelBefore(lblTitle[3], 240 - 120, 3870 - 360, 960 - 120, 0) + 120;
  place(txtText, textLeft, 3810, 960 + 5280 - textLeft, 300);
  txtText->setText(QStringLiteral("Description of data dictionary tables and views"));
  cmdFontText = fontButtonAt(fraBorder1, 6330 - 120, 3810 - 360);

  const QFont buttonFont(QStringLiteral("Microsoft Sans Serif"), 8);
  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  ui::Twips::setGeometry(cmdOK, 5400, 5220, 900, 360);
  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  ui::Twips::setGeometry(cmdCancel, 6330, 5220, 900, 360);
  for (QPushButton* b : {cmdOK, cmdCancel}) {
    b->setFont(buttonFont);
    b->setAutoDefault(false);
  }
  cmdOK->setEnabled(false);

  connect(cmdFontObject, &QPushButton::clicked, this, &frmSetting::cmdFontObject_Click);
  connect(cmdFontEditor, &QPushButton::clicked, this, &frmSetting::cmdFontEditor_Click);
  connect(cmdFontGrid, &QPushButton::clicked, this, &frmSetting::cmdFontGrid_Click);
  connect(cmdFontText, &QPushButton::clicked, this, &frmSetting::cmdFontText_Click);
  connect(cmdOK, &QPushButton::clicked, this, &frmSetting::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmSetting::cmdCancel_Click);
  WindowActivation::Steps steps;
  steps.first = [this] { firstActivate(); };
  activation_ = new WindowActivation(this, std::move(steps), true);
}

frmSetting::~frmSetting() { delete ctlCommonDialog; }

void frmSetting::fillSampleGrid() {
  static const char* const headers[9] = {"", "Empno", "Ename", "Job", "Mgr", "Hiredate", "Sal", "Comm", "Deptno"};
  fgGrid->setRows(15);
  fgGrid->setCols(9);
  fgGrid->setFixedRows(1);
  fgGrid->setFixedCols(1);
  fgGrid->setColWidth(0, 240);
  for (int c = 0; c < 9; ++c) fgGrid->setTextMatrix(0, c, QString::fromLatin1(headers[c]));
  for (int r = 0; r < 14; ++r)
    for (int c = 0; c < 8; ++c) fgGrid->setTextMatrix(r + 1, c + 1, QString::fromLatin1(kSampleRows[r][c]));
}

void frmSetting::firstActivate() {
  // A font never stored shows what the windows use: the application's
  // font, not this dialog's small one, which OK would otherwise store.
  for (QWidget* preview : {static_cast<QWidget*>(tvwObject), static_cast<QWidget*>(txtEditor),
                           static_cast<QWidget*>(txtText), static_cast<QWidget*>(fgGrid)})
    preview->setFont(QApplication::font(preview));
  ApplyFontSetting(tvwObject, ObjectFont);
  ApplyFontSetting(txtEditor, EditorFont);
  ApplyFontSetting(txtText, TextFont);
  ApplyFontSetting(fgGrid, GridFont);
  for (const auto& node : kSampleTree) {
    const QString key = QString::fromLatin1(node[0]);
    const QString parentKey = QString::fromLatin1(node[1]);
    const QString image = QString::fromLatin1(node[2]);
    if (parentKey.isEmpty())
      tvwObject->add(key, key, image);
    else
      tvwObject->add(parentKey, ui::tvwChild, key, key, image);
  }
  tvwObject->node(QStringLiteral("SALGRADE"))->ensureVisible();
  tvwObject->node(QStringLiteral("PK_DEPT"))->ensureVisible();
}

void frmSetting::fontButton(QWidget* preview) {
  try {
    const QFont current = preview->font();
    ctlCommonDialog->fontBold = current.bold();
    ctlCommonDialog->fontItalic = current.italic();
    ctlCommonDialog->fontName = current.family();
    ctlCommonDialog->fontSize = current.pointSizeF();
    ctlCommonDialog->fontStrikethru = current.strikeOut();
    ctlCommonDialog->fontUnderline = current.underline();
    // Cancel leaves the preview and the OK button as they were.
    if (!ctlCommonDialog->showFont(this)) return;
    QFont f = preview->font();
    f.setBold(ctlCommonDialog->fontBold);
    f.setItalic(ctlCommonDialog->fontItalic);
    f.setFamily(ctlCommonDialog->fontName);
    if (ctlCommonDialog->fontSize > 0) f.setPointSizeF(ctlCommonDialog->fontSize);
    f.setStrikeOut(ctlCommonDialog->fontStrikethru);
    f.setUnderline(ctlCommonDialog->fontUnderline);
    preview->setFont(f);
    if (!cmdOK->isEnabled()) cmdOK->setEnabled(true);
  } catch (const std::exception&) {
    // A failing font choice leaves what was copied; the dialog goes on.
  }
}

void frmSetting::cmdFontObject_Click() { fontButton(tvwObject); }
void frmSetting::cmdFontEditor_Click() { fontButton(txtEditor); }
void frmSetting::cmdFontText_Click() { fontButton(txtText); }

void frmSetting::cmdFontGrid_Click() {
  fontButton(fgGrid);
  fgGrid->viewport()->update();
}

void frmSetting::cmdOK_Click() {
  TakeFontSetting(ObjectFont, tvwObject->font());
  TakeFontSetting(EditorFont, txtEditor->font());
  TakeFontSetting(TextFont, txtText->font());
  TakeFontSetting(GridFont, fgGrid->font());
  SaveFontSetting(ObjectFont);
  SaveFontSetting(EditorFont);
  SaveFontSetting(TextFont);
  SaveFontSetting(GridFont);
  FontGeneration = FontGeneration + 1;
  if (BrowserFontTarget) ApplyFontSetting(BrowserFontTarget, ObjectFont);
  accept();
}

void frmSetting::cmdCancel_Click() { reject(); }

void ShowSettingDialog(QWidget* parent) {
  frmSetting dialog(parent);
  dialog.exec();
}

}  // namespace tarvik::core

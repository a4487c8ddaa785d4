#include "core/frmedit.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

#include "core/fonts.h"
#include "core/globals.h"
#include "core/large_values.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "platform/ado/recordset.h"
#include "platform/oo4o/oo4o.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/twips.h"
#include "platform/win/files.h"

namespace tarvik::core {

namespace {

constexpr int kButtonWidth = 900;
constexpr int kButtonHeight = 360;
constexpr int kBarSize = 255;

QPointer<frmEdit>& sharedInstance() {
  static QPointer<frmEdit> instance;
  return instance;
}

QString pictureFilePath() { return win::ImageDatPath(); }

// How a field's column looks and what its cells say, by type code.
enum class CellKind { Value, CodeText, Marker };
struct ColumnRule {
  int dataType;
  int alignment;
  bool button;       // always a "..." button
  bool buttonIfLong;  // a button when the maximum size is above 100
  CellKind kind;
  const char* marker;
};

bool ruleFor(int code, ColumnRule& rule) {
  using namespace ui;
  switch (code) {
    case 1: case 96:
      rule = {flexDTString, flexAlignLeftCenter, false, true, CellKind::Value, ""}; return true;
    case 5: case 9: case 97:
      rule = {flexDTString, flexAlignLeftCenter, false, true, CellKind::CodeText, ""}; return true;
    case 2: case 23:
      rule = {flexDTDouble, flexAlignRightCenter, false, false, CellKind::Value, ""}; return true;
    case 3: case 4: case 7: case 21: case 22: case 25: case 26: case 27: case 28: case 29: case 100:
      rule = {flexDTDouble, flexAlignRightCenter, false, false, CellKind::CodeText, ""}; return true;
    case 12: case 187:
      rule = {flexDTDate, flexAlignLeftCenter, false, false, CellKind::Value, ""}; return true;
    case 8: rule = {flexDTString, flexAlignLeftCenter, true, false, CellKind::Marker, "{Long}"}; return true;
    case 24: rule = {flexDTString, flexAlignLeftCenter, true, false, CellKind::Marker, "{LongRaw}"}; return true;
    case 112: rule = {flexDTString, flexAlignLeftCenter, true, false, CellKind::Marker, "{CLOB}"}; return true;
    case 113: rule = {flexDTString, flexAlignLeftCenter, true, false, CellKind::Marker, "{BLOB}"}; return true;
    case 114: rule = {flexDTString, flexAlignLeftCenter, true, false, CellKind::Marker, "{BFILE}"}; return true;
    case 248: rule = {flexDTString, flexAlignLeftCenter, true, false, CellKind::Marker, "{Table}"}; return true;
    case 108: rule = {flexDTString, flexAlignLeftCenter, true, false, CellKind::Marker, "{Object}"}; return true;
    default:
      rule = {flexDTString, flexAlignLeftCenter, false, true, CellKind::CodeText, ""}; return false;
  }
}

QString codeText(int code) { return QStringLiteral("OralDatatype : ") + QString::number(code); }

}  // namespace

QString FormatByteCount(qint64 n) {
  QString digits = QString::number(n < 0 ? -n : n);
  for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QChar(','));
  return n < 0 ? QChar('-') + digits : digits;
}

frmEdit::frmEdit(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmEdit"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
  setModal(true);
  setSizeGripEnabled(true);
  setWindowTitle(QStringLiteral("Edit"));
  setFont(QFont(QStringLiteral("굴림체"), 9));

  txtEdit = new ui::RichTextBox(this);
  txtEdit->setObjectName(QStringLiteral("txtEdit"));
  fgEdit = new ui::FlexGrid(this);
  fgEdit->setObjectName(QStringLiteral("fgEdit"));
  fgEdit->setRows(5);
  fgEdit->setCols(7);
  fgEdit->setFixedRows(1);
  fgEdit->setFixedCols(3);
  fgEdit->setTextMatrix(0, 0, QStringLiteral("Flag"));
  fgEdit->setTextMatrix(0, 1, QStringLiteral("Bookmark"));
  fgEdit->setTextMatrix(0, 2, QStringLiteral("No"));
  fgEdit->setColHidden(0, true);
  fgEdit->setColHidden(1, true);
  fgEdit->setEditable(ui::flexEDKbdMouse);
  picBorder = new QWidget(this);
  picBorder->setObjectName(QStringLiteral("picBorder"));
  picBorder->hide();
  picEdit = new QLabel(picBorder);
  picEdit->setObjectName(QStringLiteral("picEdit"));
  HScroll = new QScrollBar(Qt::Horizontal, this);
  VScroll = new QScrollBar(Qt::Vertical, this);
  for (QScrollBar* bar : {HScroll, VScroll}) {
    bar->setSingleStep(100);
    bar->setPageStep(1000);
    bar->hide();
  }
  ui::Twips::resize(HScroll, 1000, kBarSize);
  ui::Twips::resize(VScroll, kBarSize, 1000);
  cmdHome = new QPushButton(this);
  cmdHome->setObjectName(QStringLiteral("cmdHome"));
  ui::Twips::resize(cmdHome, kBarSize + 15, kBarSize + 15);
  cmdHome->hide();
  lblLength = new QLabel(QStringLiteral("bytes"), this);
  lblLength->setObjectName(QStringLiteral("lblLength"));
  const QFont buttonFont(QStringLiteral("MS Sans Serif"), 8);
  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  for (QPushButton* b : {cmdOK, cmdCancel}) {
    b->setFont(buttonFont);
    b->setAutoDefault(false);
    ui::Twips::resize(b, kButtonWidth, kButtonHeight);
  }
  setMinimumSize(ui::Twips::toPixels(QSize(2 * kButtonWidth + 360, 2700)));

  connect(cmdOK, &QPushButton::clicked, this, &frmEdit::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmEdit::cmdCancel_Click);
  connect(cmdHome, &QPushButton::clicked, this, &frmEdit::cmdHome_Click);
  connect(HScroll, &QScrollBar::valueChanged, this, &frmEdit::HScroll_Change);
  connect(VScroll, &QScrollBar::valueChanged, this, &frmEdit::VScroll_Change);
  connect(txtEdit, &ui::RichTextBox::Change, this, &frmEdit::txtEdit_Change);
  connect(fgEdit, &ui::FlexGrid::CellButtonClick, this, &frmEdit::fgEdit_CellButtonClick);

  // Load.
  ui::Twips::resize(this, 9000, 6180);
  picEdit->move(0, 0);
  WindowActivation::Steps steps;
  steps.fonts = [this] {
    ApplyFontSetting(fgEdit, GridFont);
    ApplyFontSetting(txtEdit, EditorFont);
  };
  steps.first = [this] { firstActivate(); };
  activation_ = new WindowActivation(this, std::move(steps), true);
  CenterForm(this);
  Form_Resize();
}

frmEdit::~frmEdit() = default;

void frmEdit::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  Form_Resize();
}

void frmEdit::firstActivate() {
  const bool picture = ValueEditorKind == QStringLiteral("IMAGE");
  if (picture) {
    const QString path = pictureFilePath();
    QPixmap pixmap(path);
    picEdit->setPixmap(pixmap);
    picEdit->resize(pixmap.size());
    lblLength->setText(FormatByteCount(GetFileLength(path)) + QStringLiteral(" bytes"));
    picBorder->show();
    txtEdit->hide();
    fgEdit->hide();
    picBorder_Resize();
  } else if (ValueEditorKind == QStringLiteral("TABLE") || ValueEditorKind == QStringLiteral("CURSOR")) {
    fillGrid();
    fgEdit->show();
    txtEdit->hide();
  } else {
    txtEdit->setText(ValueEditorText);
    txtEdit->show();
    fgEdit->hide();
  }
  if (!picture) {
    picBorder->hide();
    VScroll->hide();
    HScroll->hide();
    cmdHome->hide();
  }
  cmdCancel->setText(cmdOK->isHidden() ? QStringLiteral("OK") : QStringLiteral("Cancel"));
  txtEdit->setLocked(cmdOK->isHidden());
}

void frmEdit::setUpColumn(int col, int typeCode, long maxSize) {
  ColumnRule rule{};
  if (!ruleFor(typeCode, rule)) ShowPlainBox(QStringLiteral("OraIDataType Value : ") + QString::number(typeCode));
  fgEdit->setColDataType(col, rule.dataType);
  fgEdit->setColAlignment(col, rule.alignment);
  if (rule.button || (rule.buttonIfLong && maxSize > 100)) fgEdit->setColComboList(col, QStringLiteral("..."));
}

void frmEdit::fillGrid() {
  rowset_ = ValueEditorRowset;
  if (!rowset_) throw RuntimeError(ErrObjectNotSet);
  oo4o::OraDynaset& rs = *rowset_;
  const int fields = rs.FieldCount();
  ui::RedrawGuard guard(fgEdit);
  fgEdit->setCols(fields + 3);
  std::vector<ColumnRule> rules(static_cast<size_t>(fields));
  for (int k = 1; k <= fields; ++k) {
    oo4o::OraField& field = rs.Fields(k - 1);
    const int col = k + 2;
    fgEdit->setTextMatrix(0, col, ToProperCase(field.Name()));
    fgEdit->setFixedAlignment(col, ui::flexAlignLeftCenter);
    const int code = field.OraIDataType();
    setUpColumn(col, code, field.OraMaxSize());
    ruleFor(code, rules[static_cast<size_t>(k - 1)]);
  }
  int n = 0;
  while (!rs.Eof()) {
    ++n;
    fgEdit->setRows(n + 1);
    fgEdit->setTextMatrix(n, 0, RowStateUnchanged);
    fgEdit->setTextMatrix(n, 1, rs.Bookmark().toString());
    fgEdit->setTextMatrix(n, 2, QString::number(n));
    for (int k = 1; k <= fields; ++k) {
      const ColumnRule& rule = rules[static_cast<size_t>(k - 1)];
      QString text;
      if (rule.kind == CellKind::Marker) {
        text = QString::fromLatin1(rule.marker);
      } else if (rule.kind == CellKind::CodeText) {
        text = codeText(rs.Fields(k - 1).OraIDataType());
      } else {
        ado::Field& value = rs.recordset().Fields(k - 1);
        if (!value.IsNull()) text = value.Text();
      }
      fgEdit->setTextMatrix(n, k + 2, text);
    }
    rs.MoveNext();
  }
  fgEdit->autoSize(0, fgEdit->cols() - 1);
}

void frmEdit::fgEdit_CellButtonClick(int row, int col) {
  ValueEditorText = fgEdit->textMatrix(row, col);
  ValueEditorKind = QString();
  const QString cell = ValueEditorText;
  if (cell == QStringLiteral("{Table}")) {
    ShowNoticeBox(QStringLiteral("Table Type"));
    return;
  }
  try {
    ReadLargeValue(cell, [&]() -> oo4o::OraField& {
      if (!rowset_) throw RuntimeError(ErrObjectNotSet);
      rowset_->MoveFirst();
      rowset_->setBookmark(fgEdit->textMatrix(row, 1));
      return rowset_->Fields(fgEdit->textMatrix(0, col));
    });
  } catch (const std::exception& e) {
    ShowErrorBox(ErrorDescription(e));
    return;
  }
  frmEdit nested(this);
  nested.cmdOK->hide();
  nested.exec();
}

void frmEdit::picBorder_Resize() {
  if (picBorder->isHidden()) return;
  const int okTop = ui::Twips::top(cmdOK);
  const int barHeight = ui::Twips::height(HScroll);
  const int barWidth = ui::Twips::width(VScroll);
  const int picWidth = ui::Twips::width(picEdit);
  const int picHeight = ui::Twips::height(picEdit);
  int frameWidth = ui::Twips::width(picBorder);
  int frameHeight = ui::Twips::height(picBorder);

  if (picWidth > frameWidth && frameHeight != okTop - 60 - barHeight) {
    HScroll->show();
    ui::Twips::resize(picBorder, frameWidth, okTop - 60 - barHeight);
    picBorder_Resize();
    return;
  }
  HScroll->setVisible(picWidth > frameWidth);
  const int innerWidth = ui::Twips::width(this);
  if (picHeight > frameHeight && frameWidth != innerWidth - barWidth) {
    VScroll->show();
    ui::Twips::resize(picBorder, innerWidth - barWidth, frameHeight);
    picBorder_Resize();
    return;
  }
  VScroll->setVisible(picHeight > frameHeight);

  auto edge = [](int current, int picture, int frame) {
    if (picture <= frame) return (frame - picture) / 2;
    if (current < 0 && current + picture < frame) return frame - picture;
    return current > 0 ? 0 : current;
  };
  const int left = edge(ui::Twips::left(picEdit), picWidth, frameWidth);
  const int top = edge(ui::Twips::top(picEdit), picHeight, frameHeight);
  ui::Twips::move(picEdit, left, top);

  if (!HScroll->isHidden()) {
    ui::Twips::setGeometry(HScroll, 0, frameHeight, frameWidth, barHeight);
    HScroll->setMaximum(picWidth - frameWidth);
    HScroll->setValue(-left);
  }
  if (!VScroll->isHidden()) {
    ui::Twips::setGeometry(VScroll, frameWidth, 0, barWidth, frameHeight);
    VScroll->setMaximum(picHeight - frameHeight);
    VScroll->setValue(-top);
  }
  ui::Twips::move(cmdHome, frameWidth, frameHeight);
  cmdHome->setVisible(!HScroll->isHidden() && !VScroll->isHidden());
}

void frmEdit::HScroll_Change() { ui::Twips::move(picEdit, -HScroll->value(), ui::Twips::top(picEdit)); }
void frmEdit::VScroll_Change() { ui::Twips::move(picEdit, ui::Twips::left(picEdit), -VScroll->value()); }

void frmEdit::cmdHome_Click() {
  HScroll->setValue(0);
  VScroll->setValue(0);
}

namespace {

// The text box gives every line break back as CR LF; a value whose line
// breaks are bare LFs (a CLOB, most text from the server) keeps them, so
// its size counts one byte each and OK hands it back as it came.
QString InValueLineBreaks(QString shown) {
  if (ValueEditorText.contains(QChar('\n')) && !ValueEditorText.contains(QLatin1String("\r\n")))
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return shown;
}

}  // namespace

void frmEdit::txtEdit_Change() {
  lblLength->setText(FormatByteCount(ByteLength(InValueLineBreaks(txtEdit->text()))) + QStringLiteral(" Bytes"));
}

void frmEdit::Form_Resize() {
  if (isMinimized()) return;
  const int width = ui::Twips::width(this);
  const int height = ui::Twips::height(this);
  const int top = height - kButtonHeight - 60;
  ui::Twips::move(cmdOK, width - kButtonWidth - kButtonWidth - 180, top);
  ui::Twips::move(cmdCancel, width - kButtonWidth - 60, top);
  for (QWidget* w : {static_cast<QWidget*>(fgEdit), static_cast<QWidget*>(txtEdit), picBorder})
    ui::Twips::setGeometry(w, 0, 0, width, top - 60);
  ui::Twips::setGeometry(lblLength, 120, top, 3000, kButtonHeight);
  picBorder_Resize();
}

void frmEdit::cmdOK_Click() {
  ValueEditorText = InValueLineBreaks(txtEdit->text());
  ValueEditorAccepted = true;
  done(QDialog::Accepted);
}

void frmEdit::cmdCancel_Click() {
  ValueEditorText = QString();
  ValueEditorAccepted = false;
  done(QDialog::Rejected);
}

void frmEdit::done(int result) {
  ValueEditorKind = QString();
  if (sharedInstance() == this) {
    sharedInstance() = nullptr;
    deleteLater();
  }
  QDialog::done(result);
}

frmEdit* SharedValueViewer() {
  QPointer<frmEdit>& instance = sharedInstance();
  if (!instance) instance = new frmEdit;
  return instance;
}

void ShowSharedValueViewer() { SharedValueViewer()->exec(); }

void UnloadSharedValueViewer() {
  QPointer<frmEdit>& instance = sharedInstance();
  delete instance.data();
  instance = nullptr;
}

namespace {
template <typename Box>
void editInViewer(Box* textBox, const QString& caption) {
  ValueEditorText = textBox->text();
  frmEdit* viewer = SharedValueViewer();
  viewer->setWindowTitle(caption);
  viewer->exec();
  if (ValueEditorAccepted) textBox->setText(ValueEditorText);
}
}  // namespace

void EditInValueEditor(QLineEdit* textBox, const QString& caption) { editInViewer(textBox, caption); }
void EditInValueEditor(ui::RichTextBox* textBox, const QString& caption) { editInViewer(textBox, caption); }

}  // namespace tarvik::core

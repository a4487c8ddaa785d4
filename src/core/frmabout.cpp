#include "core/frmabout.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "core/activation.h"
#include "core/fonts.h"
#include "core/frmsetting.h"
#include "core/globals.h"
#include "core/texthelpers.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/twips.h"

namespace tarvik::core {

namespace {

constexpr int kDataWidth = 7500;
constexpr int kDataHeight = 6180;

QLabel* aboutLine(QWidget* parent, const QString& text, double points, int left, int top, bool shown) {
  auto* label = new QLabel(text, parent);
  QFont f(QStringLiteral("Arial"));
  f.setPointSizeF(points);
  f.setBold(true);
  label->setFont(f);
  label->setAttribute(Qt::WA_TranslucentBackground);
  label->adjustSize();
  ui::Twips::move(label, left, top);
  label->setVisible(shown);
  return label;
}

}  // namespace

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  ui::Twips::resize(this, 6480, 3795);
  setFixedSize(size());
  lblTitle[0] = aboutLine(this, QStringLiteral("Tarvik (Oracle Wayholm)"), 12, 120, 90, true);
  lblTitle[1] = aboutLine(this, QStringLiteral("Version 0.9 Alpha"), 9, 150, 360, true);
  lblTitle[2] = aboutLine(this, QStringLiteral("2026  The Tarvik developers"), 9.75, 150, 3420, false);
  lblTitle[3] = aboutLine(this, QStringLiteral("tarvik@example.org"), 9.75, 3750, 3060, false);
  Label1 = aboutLine(this, QStringLiteral("https://tarvik.example.org"), 9, 3480, 3420, true);
  CenterForm(this);
}

void frmAbout::paintEvent(QPaintEvent*) {
  // The background picture.
  QPainter painter(this);
  QLinearGradient gradient(0, 0, width(), height());
  gradient.setColorAt(0, QColor(0x1f, 0x3a, 0x5f));
  gradient.setColorAt(1, QColor(0x9c, 0xb8, 0xd6));
  painter.fillRect(rect(), gradient);
}

void frmAbout::mouseReleaseEvent(QMouseEvent* e) {
  // Labels pass their clicks on; a click on a line does not close the box.
  if (e->button() == Qt::LeftButton && !qobject_cast<QLabel*>(childAt(e->position().toPoint()))) Form_Click();
}

void frmAbout::keyPressEvent(QKeyEvent* e) { Form_KeyPress(e->key()); }

void frmAbout::Form_Click() { accept(); }
void frmAbout::Form_KeyPress(int /*keyAscii*/) { accept(); }

void ShowAboutBox(QWidget* parent) {
  frmAbout box(parent);
  box.exec();
}

frmSetFocus::frmSetFocus(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmSetFocus"));
  setWindowFlags(Qt::FramelessWindowHint);
}

void ShowSettingWithFocusHop(QMdiArea* area, QWidget* parent) {
  QPointer<QMdiSubWindow> frame;
  QPointer<QMdiSubWindow> previous = area ? area->activeSubWindow() : nullptr;
  if (area) {
    frame = area->addSubWindow(new frmSetFocus, Qt::FramelessWindowHint);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    ui::Twips::setGeometry(frame, -600, -600, 300, 300);
    frame->show();
    area->setActiveSubWindow(frame);
  }
  ShowSettingDialog(parent);
  if (frame) frame->close();
  // The area would pick the next child by its own order; the one that was
  // active must be the one to come back.
  if (area && previous) area->setActiveSubWindow(previous);
}

frmDataWindow::frmDataWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmDataWindow"));
  setWindowTitle(QStringLiteral("DataWindow"));
  fgData = new ui::FlexGrid(this);
  fgData->setObjectName(QStringLiteral("fgData"));
  picData = new QLabel(this);
  picData->setObjectName(QStringLiteral("picData"));
  picData->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  txtData = new ui::RichTextBox(this);
  txtData->setObjectName(QStringLiteral("txtData"));
  fgData->hide();
  picData->hide();
  txtData->hide();
  ui::Twips::resize(this, kDataWidth, kDataHeight);
  WindowActivation::Steps steps;
  steps.fonts = [this] {
    ApplyFontSetting(fgData, GridFont);
    ApplyFontSetting(txtData, EditorFont);
  };
  activation_ = new WindowActivation(this, std::move(steps));
}

void frmDataWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Form_Resize();
}

void frmDataWindow::Form_Resize() {
  QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : window();
  if (frame->isMinimized()) return;
  if (!frame->isMaximized()) {
    const int shortW = ui::Twips::toPixels(kDataWidth) - width();
    const int shortH = ui::Twips::toPixels(kDataHeight) - height();
    if (shortW > 0 || shortH > 0) {
      frame->resize(frame->width() + std::max(shortW, 0), frame->height() + std::max(shortH, 0));
      if (frame == this) return;  // the resize event lays the controls out
    }
  }
  for (QWidget* w : {static_cast<QWidget*>(fgData), static_cast<QWidget*>(picData), static_cast<QWidget*>(txtData)})
    w->setGeometry(rect());
}

frmDataWindow* DataWindow() {
  static QPointer<frmDataWindow> instance;
  if (!instance) {
    instance = new frmDataWindow;
    instance->setAttribute(Qt::WA_DeleteOnClose);
  }
  return instance;
}

}  // namespace tarvik::core

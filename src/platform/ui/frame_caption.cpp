/*
 * Hides the caption of a group box while its title stays set, and lines a control up with the
 * blanks at the start of a caption. The hiding is done by a proxy style set on the one frame,
 * which removes the label from drawing and from the layout and passes everything else to the base
 * style.
 */
#include "platform/ui/frame_caption.h"

#include <QApplication>
#include <QGroupBox>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionComplex>

#include <algorithm>

namespace tarvik::ui {

namespace {

// The application's style, less the caption of a group box.
class NoCaptionStyle : public QProxyStyle {
 public:
  // A proxy style owns its base, so it gets a fresh instance by name instead of the application's
  // own style object.
  NoCaptionStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !box) return QProxyStyle::drawComplexControl(control, option, painter, widget);
    // The option is const and belongs to the caller, so the label is removed from a copy.
    QStyleOptionGroupBox frame = *box;
    frame.subControls &= ~SC_GroupBoxLabel;
    QProxyStyle::drawComplexControl(control, &frame, painter, widget);
  }
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget) const override {
    if (control == CC_GroupBox && sub == SC_GroupBoxLabel) return {};
    return QProxyStyle::subControlRect(control, option, sub, widget);
  }
};

}  // namespace

void DrawCaptionUnderControls(QGroupBox* frame) {
  auto* style = new NoCaptionStyle;
  // A widget does not own the style set on it; as a child, the style is deleted with the frame.
  style->setParent(frame);
  frame->setStyle(style);
}

void PlaceOverCaptionBlanks(QGroupBox* frame, QWidget* control) {
  QStyleOptionGroupBox option;
  option.initFrom(frame);
  option.text = frame->title();
  option.lineWidth = 1;
  option.textAlignment = frame->alignment();
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  const QRect label = frame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
  const QString title = frame->title();
  qsizetype blanks = 0;
  while (blanks < title.size() && title.at(blanks) == QChar(' ')) ++blanks;
  // With the label at 9, blanks 20 wide and a control 13 wide, the words start at 29 and the
  // control moves to 29 - 13 - 3 = 13.
  const int words = label.left() + frame->fontMetrics().horizontalAdvance(title.left(blanks));
  control->move(std::max(0, words - control->width() - 3), control->y());
}

}  // namespace tarvik::ui

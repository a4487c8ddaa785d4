#include "platform/ui/frame_caption.h"

#include <QApplication>
#include <QGroupBox>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionComplex>

namespace tarvik::ui {

namespace {

// The application's style, less the caption of a group box.
class NoCaptionStyle : public QProxyStyle {
 public:
  NoCaptionStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !box) return QProxyStyle::drawComplexControl(control, option, painter, widget);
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
  style->setParent(frame);
  frame->setStyle(style);
}

}  // namespace tarvik::ui

#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace tarvik::ui {

// Sizes and positions are kept in twips: 1440 to the inch, 15 to a pixel at
// 96 DPI. Every conversion goes through here so that windows keep their
// design sizes on any screen.
namespace Twips {

// Logical DPI of the primary screen (96 when there is none).
double dpi();
// Overrides the DPI (tests); 0 returns to the screen's.
void setDpiOverride(double dpi);

int toPixels(int twips);
int toTwips(int pixels);
QSize toPixels(QSize twips);
QRect toPixels(const QRect& twips);
QPoint toTwips(QPoint pixels);
QSize toTwips(QSize pixels);

// Widgets placed and sized in twips.
void setGeometry(QWidget* w, int left, int top, int width, int height);
void resize(QWidget* w, int width, int height);
void move(QWidget* w, int left, int top);
int width(const QWidget* w);
int height(const QWidget* w);
int left(const QWidget* w);
int top(const QWidget* w);

// Sizes a label to its text and puts it at `left`, `top`, moved left (not
// past `minLeft`) so that it ends `gap` twips before a field at `fieldLeft`.
// Returns where the field must start to stay clear of it: `fieldLeft`, or
// further right when the label could not move far enough.
int placeLabelBefore(QWidget* label, int left, int top, int fieldLeft, int minLeft, int gap = 90);

}  // namespace Twips
}  // namespace tarvik::ui

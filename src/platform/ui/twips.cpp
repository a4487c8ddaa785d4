#include "platform/ui/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace tarvik::ui::Twips {

namespace {
double g_override = 0;
}

double dpi() {
  if (g_override > 0) return g_override;
  if (const QScreen* s = QGuiApplication::primaryScreen()) {
    const double d = s->logicalDotsPerInchX();
    if (d > 0) return d;
  }
  return 96.0;
}

void setDpiOverride(double value) { g_override = value; }

int placeLabelBefore(QWidget* label, int left, int top, int fieldLeft, int minLeft, int gap) {
  label->adjustSize();
  const int width = toTwips(label->width());
  const int at = std::max(minLeft, std::min(left, fieldLeft - gap - width));
  move(label, at, top);
  return std::max(fieldLeft, at + width + gap);
}

int toPixels(int twips) { return static_cast<int>(std::lround(twips * dpi() / 1440.0)); }
int toTwips(int pixels) { return static_cast<int>(std::lround(pixels * 1440.0 / dpi())); }
QSize toPixels(QSize t) { return {toPixels(t.width()), toPixels(t.height())}; }
QRect toPixels(const QRect& t) {
  return {toPixels(t.left()), toPixels(t.top()), toPixels(t.width()), toPixels(t.height())};
}
QPoint toTwips(QPoint p) { return {toTwips(p.x()), toTwips(p.y())}; }
QSize toTwips(QSize p) { return {toTwips(p.width()), toTwips(p.height())}; }

void setGeometry(QWidget* w, int left, int top, int width, int height) {
  w->setGeometry(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}
void resize(QWidget* w, int width, int height) { w->resize(toPixels(width), toPixels(height)); }
void move(QWidget* w, int left, int top) { w->move(toPixels(left), toPixels(top)); }
int width(const QWidget* w) { return toTwips(w->width()); }
int height(const QWidget* w) { return toTwips(w->height()); }
int left(const QWidget* w) { return toTwips(w->x()); }
int top(const QWidget* w) { return toTwips(w->y()); }

}  // namespace tarvik::ui::Twips

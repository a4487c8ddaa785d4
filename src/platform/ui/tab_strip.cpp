#include "platform/ui/tab_strip.h"

#include <QKeyEvent>
#include <QApplication>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QStyleFactory>

#include "platform/ui/platform_error.h"

namespace tarvik::ui {

namespace {
constexpr int kKeyRole = 0;  // tab data holds {key, tag}

// The application's style with the design's tab padding (six pixels on each
// side of a caption): the style's wider padding pushes the last tabs under
// the controls the windows place beside the row of tabs.
class DesignTabStyle : public QProxyStyle {
 public:
  DesignTabStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_TabBarTabHSpace) return 12;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};
}  // namespace

TabStrip::TabStrip(QWidget* parent) : QTabBar(parent) {
  setDrawBase(true);
  setExpanding(false);
  auto* style = new DesignTabStyle;
  style->setParent(this);
  setStyle(style);
}

int TabStrip::checked(int index) const {
  if (index < 1 || index > QTabBar::count()) throw PlatformError(QStringLiteral("Tab index out of bounds: %1").arg(index));
  return index - 1;
}

int TabStrip::addTab(const QString& key, const QString& caption, int index) {
  if (!key.isEmpty()) {
    for (int i = 0; i < QTabBar::count(); ++i)
      if (tabData(i).toStringList().value(kKeyRole) == key)
        throw PlatformError(QStringLiteral("Key is not unique in collection: %1").arg(key));
  }
  const QSignalBlocker block(this);
  const int at = index < 1 || index > QTabBar::count() + 1 ? QTabBar::count() : index - 1;
  const int i = insertTab(at, caption);
  setTabData(i, QStringList{key, QString()});
  return i + 1;
}

void TabStrip::removeTab(const QString& key) { removeTabAt(indexOf(key)); }

void TabStrip::removeTabAt(int index) {
  const QSignalBlocker block(this);
  QTabBar::removeTab(checked(index));
}

int TabStrip::indexOf(const QString& key) const {
  for (int i = 0; i < QTabBar::count(); ++i)
    if (tabData(i).toStringList().value(kKeyRole) == key) return i + 1;
  throw PlatformError(QStringLiteral("Tab not found: %1").arg(key));
}

QString TabStrip::keyAt(int index) const { return tabData(checked(index)).toStringList().value(kKeyRole); }

QString TabStrip::tabTag(int index) const { return tabData(checked(index)).toStringList().value(1); }

void TabStrip::setTabTag(int index, const QString& tag) {
  QStringList d = tabData(checked(index)).toStringList();
  while (d.size() < 2) d << QString();
  d[1] = tag;
  setTabData(index - 1, d);
}

bool TabStrip::select(int index) {
  const int i = checked(index);
  if (i == currentIndex()) return true;
  bool cancel = false;
  emit BeforeClick(&cancel);
  if (cancel) return false;
  setCurrentIndex(i);
  emit Click();
  return true;
}

void TabStrip::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const int i = tabAt(e->position().toPoint());
  if (i >= 0) select(i + 1);
}

void TabStrip::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Left && currentIndex() > 0) select(currentIndex());
  else if (e->key() == Qt::Key_Right && currentIndex() + 1 < QTabBar::count()) select(currentIndex() + 2);
  else QWidget::keyPressEvent(e);
}

void TabStrip::wheelEvent(QWheelEvent* e) { e->ignore(); }

}  // namespace tarvik::ui

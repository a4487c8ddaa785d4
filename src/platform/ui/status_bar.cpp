#include "platform/ui/status_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "platform/ui/platform_error.h"
#include "platform/ui/twips.h"

namespace tarvik::ui {

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(false); }

void StatusBar::addPanel(const QString& key, const QString& text, int widthTwips, bool spring) {
  if (panels_.contains(key)) throw PlatformError(QStringLiteral("Key is not unique in collection: %1").arg(key));
  auto* label = new QLabel(text, this);
  label->setObjectName(key);
  label->setFrameShape(QFrame::Panel);
  label->setFrameShadow(QFrame::Sunken);
  label->setTextFormat(Qt::PlainText);
  if (widthTwips >= 0) label->setFixedWidth(Twips::toPixels(widthTwips));
  label->installEventFilter(this);
  addPermanentWidget(label, spring ? 1 : 0);
  panels_.insert(key, label);
}

QLabel* StatusBar::panel(const QString& key) const {
  const auto it = panels_.constFind(key);
  if (it == panels_.constEnd()) throw PlatformError(QStringLiteral("Panel not found: %1").arg(key));
  return *it;
}

QString StatusBar::panelText(const QString& key) const { return panel(key)->text(); }
void StatusBar::setPanelText(const QString& key, const QString& text) { panel(key)->setText(text); }

bool StatusBar::eventFilter(QObject* obj, QEvent* e) {
  if (e->type() == QEvent::MouseButtonDblClick)
    if (auto* label = qobject_cast<QLabel*>(obj); label && panels_.value(label->objectName()) == label)
      emit PanelDblClick(label->objectName());
  return QStatusBar::eventFilter(obj, e);
}

CoolBar::CoolBar(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  // A band fills the bar: a child of the bar's own size fits it.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addStretch(1);
}

void CoolBar::addBand(QWidget* child, int minWidthTwips, int minHeightTwips, bool alignRight) {
  auto* layout = static_cast<QHBoxLayout*>(this->layout());
  child->setParent(this);
  child->setMinimumSize(Twips::toPixels(minWidthTwips), Twips::toPixels(minHeightTwips));
  // Bands sit before the stretch; right-aligned ones after it.
  if (alignRight) layout->addWidget(child);
  else layout->insertWidget(layout->count() - 1, child);
  setMinimumHeight(std::max(minimumHeight(), Twips::toPixels(minHeightTwips)));
}

}  // namespace tarvik::ui

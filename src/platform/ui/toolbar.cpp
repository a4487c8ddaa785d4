#include "platform/ui/toolbar.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

#include "platform/ui/icon_registry.h"
#include "platform/ui/platform_error.h"
#include "platform/ui/twips.h"

namespace tarvik::ui {

Toolbar::Toolbar(QWidget* parent) : QToolBar(parent), images_(&ToolbarImages()) {
  setMovable(false);
  setFloatable(false);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  // The buttons hold 16-pixel pictures, as the design's image lists do;
  // the style's larger default makes every toolbar taller than the
  // windows were laid out for.
  setIconSize(QSize(16, 16));
}

void Toolbar::setButtonSize(int widthTwips, int heightTwips) {
  const QSize px(Twips::toPixels(widthTwips), Twips::toPixels(heightTwips));
  setIconSize(QSize(std::min(px.width() - 6, 16), std::min(px.height() - 6, 16)));
  for (QToolButton* b : findChildren<QToolButton*>()) b->setFixedSize(px);
}

Toolbar::Button& Toolbar::button(const QString& key) {
  auto it = buttons_.find(key);
  if (it == buttons_.end()) throw PlatformError(QStringLiteral("Toolbar button not found: %1").arg(key));
  return *it;
}

const Toolbar::Button& Toolbar::button(const QString& key) const {
  auto it = buttons_.constFind(key);
  if (it == buttons_.constEnd()) throw PlatformError(QStringLiteral("Toolbar button not found: %1").arg(key));
  return *it;
}

QAction* Toolbar::addKeyed(const QString& key, Button b) {
  if (!key.isEmpty()) buttons_.insert(key, b);
  return b.action;
}

QAction* Toolbar::addButton(const QString& key, const QString& imageKey, int style, const QString& toolTip,
                            const QString& caption) {
  if (style == tbrSeparator) return addSeparatorButton(key);
  if (style == tbrPlaceholder) return addPlaceholder(key);
  if (!key.isEmpty() && buttons_.contains(key))
    throw PlatformError(QStringLiteral("Key is not unique in collection: %1").arg(key));
  const QIcon icon = imageKey.isEmpty() ? QIcon() : images_->get(imageKey);  // throws for a missing key
  Button b;
  b.style = style;
  b.image = imageKey;
  b.action = new QAction(icon, caption.isEmpty() ? key : caption, this);
  b.action->setObjectName(key);
  b.action->setToolTip(toolTip);
  b.action->setCheckable(style == tbrCheck || style == tbrButtonGroup);
  if (style == tbrDropdown) {
    b.menu = new QMenu(this);
    b.action->setMenu(b.menu);
    connect(b.menu, &QMenu::triggered, this, [this, key](QAction* item) {
      emit ButtonMenuClick(key, item->objectName());
    });
  }
  addAction(b.action);
  if (style == tbrDropdown)
    if (auto* tb = qobject_cast<QToolButton*>(widgetForAction(b.action))) tb->setPopupMode(QToolButton::MenuButtonPopup);
  connect(b.action, &QAction::triggered, this, [this, key] { emit ButtonClick(key); });
  return addKeyed(key, b);
}

QAction* Toolbar::addSeparatorButton(const QString& key) {
  if (!key.isEmpty() && buttons_.contains(key))
    throw PlatformError(QStringLiteral("Key is not unique in collection: %1").arg(key));
  Button b;
  b.style = tbrSeparator;
  b.action = addSeparator();
  return addKeyed(key, b);
}

QAction* Toolbar::addPlaceholder(const QString& key, int widthTwips) {
  if (!key.isEmpty() && buttons_.contains(key))
    throw PlatformError(QStringLiteral("Key is not unique in collection: %1").arg(key));
  Button b;
  b.style = tbrPlaceholder;
  b.spacer = new QWidget(this);
  b.spacer->setFixedWidth(Twips::toPixels(widthTwips));
  b.action = addWidget(b.spacer);
  return addKeyed(key, b);
}

void Toolbar::setHostedWidget(const QString& placeholderKey, QWidget* widget) {
  Button& b = button(placeholderKey);
  if (b.style != tbrPlaceholder) throw PlatformError(QStringLiteral("Not a placeholder: %1").arg(placeholderKey));
  QAction* hosted = insertWidget(b.action, widget);
  removeAction(b.action);
  b.spacer->deleteLater();
  b.spacer = widget;
  b.action = hosted;
}

void Toolbar::addButtonMenu(const QString& buttonKey, const QString& menuKey, const QString& text, const QString& tag) {
  Button& b = button(buttonKey);
  if (!b.menu) throw PlatformError(QStringLiteral("Not a drop-down button: %1").arg(buttonKey));
  QAction* item = b.menu->addAction(text);
  item->setObjectName(menuKey);
  b.menuTags.insert(menuKey, tag);
}

void Toolbar::clearButtonMenus(const QString& buttonKey) {
  Button& b = button(buttonKey);
  if (b.menu) b.menu->clear();
  b.menuTags.clear();
}

QString Toolbar::buttonMenuTag(const QString& buttonKey, const QString& menuKey) const {
  const Button& b = button(buttonKey);
  if (!b.menuTags.contains(menuKey)) throw PlatformError(QStringLiteral("Button menu not found: %1").arg(menuKey));
  return b.menuTags.value(menuKey);
}

QAction* Toolbar::action(const QString& key) const { return button(key).action; }
bool Toolbar::buttonVisible(const QString& key) const { return button(key).action->isVisible(); }
void Toolbar::setButtonVisible(const QString& key, bool on) { button(key).action->setVisible(on); }
bool Toolbar::buttonEnabled(const QString& key) const { return button(key).action->isEnabled(); }
void Toolbar::setButtonEnabled(const QString& key, bool on) { button(key).action->setEnabled(on); }
int Toolbar::buttonValue(const QString& key) const { return button(key).action->isChecked() ? 1 : 0; }

void Toolbar::setButtonValue(const QString& key, int value) {
  QAction* a = button(key).action;
  const QSignalBlocker block(a);
  a->setChecked(value != 0);
}

QString Toolbar::buttonImage(const QString& key) const { return button(key).image; }

void Toolbar::setButtonImage(const QString& key, const QString& imageKey) {
  Button& b = button(key);
  b.action->setIcon(imageKey.isEmpty() ? QIcon() : images_->get(imageKey));
  b.image = imageKey;
}

QString Toolbar::buttonToolTip(const QString& key) const { return button(key).action->toolTip(); }
void Toolbar::setButtonToolTip(const QString& key, const QString& text) { button(key).action->setToolTip(text); }
QString Toolbar::buttonTag(const QString& key) const { return button(key).tag; }
void Toolbar::setButtonTag(const QString& key, const QString& tag) { button(key).tag = tag; }

void Toolbar::click(const QString& key) {
  QAction* a = button(key).action;
  if (a->isEnabled() && a->isVisible()) a->trigger();
}

}  // namespace tarvik::ui

#include "platform/ui/list_view.h"

#include <QHeaderView>
#include <QMouseEvent>

#include "platform/ui/icon_registry.h"
#include "platform/ui/platform_error.h"
#include "platform/ui/twips.h"
#include "platform/ui/vb_types.h"

namespace tarvik::ui {

ListItem::ListItem(ListView* list, const QString& key, const QString& text) : list_(list), key_(key) {
  setText(0, text);
}

void ListItem::setSmallIcon(const QString& key) {
  if (key.isEmpty()) {
    icon_.clear();
    setIcon(0, QIcon());
    return;
  }
  const IconRegistry* images = list_->smallIcons();
  if (!images) throw PlatformError(QStringLiteral("No image list bound to the list"));
  setIcon(0, images->get(key));
  icon_ = key;
}

int ListItem::index() const { return list_->indexOfTopLevelItem(const_cast<ListItem*>(this)) + 1; }

ListView::ListView(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(1);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setAllColumnsShowFocus(true);
  header()->hide();
  // A list without columns shows each item whole: its one column is as wide
  // as the longest item (and the list scrolls sideways), never shortening
  // an item with an ellipsis.
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
    emit ItemClick(static_cast<ListItem*>(item));
  });
}

void ListView::addColumnHeader(const QString& text, int widthTwips) {
  QTreeWidgetItem* h = headerItem();
  int n = header()->isHidden() ? 0 : columnCount();
  setColumnCount(n + 1);
  header()->setStretchLastSection(true);
  header()->setSectionResizeMode(QHeaderView::Interactive);
  h->setText(n, text);
  if (widthTwips >= 0) setColumnWidth(n, Twips::toPixels(widthTwips));
  header()->show();
}

ListItem* ListView::add(const QString& key, const QString& text, const QString& smallIcon) {
  if (!key.isEmpty() && items_.contains(key))
    throw PlatformError(QStringLiteral("Key is not unique in collection: %1").arg(key));
  auto* item = new ListItem(this, key, text);
  if (!smallIcon.isEmpty()) {
    try {
      item->setSmallIcon(smallIcon);
    } catch (...) {
      delete item;
      throw;
    }
  }
  if (checkboxes_) item->setCheckState(0, Qt::Unchecked);
  addTopLevelItem(item);
  if (!key.isEmpty()) items_.insert(key, item);
  return item;
}

ListItem* ListView::item(const QString& key) const {
  const auto it = items_.constFind(key);
  if (it == items_.constEnd()) throw PlatformError(QStringLiteral("Element not found: %1").arg(key));
  return *it;
}

ListItem* ListView::itemAt(int index) const {
  if (index < 1 || index > topLevelItemCount()) throw PlatformError(QStringLiteral("Index out of bounds: %1").arg(index));
  return static_cast<ListItem*>(topLevelItem(index - 1));
}

void ListView::remove(const QString& key) {
  ListItem* i = item(key);
  items_.remove(key);
  delete i;
}

void ListView::removeAll() {
  items_.clear();
  QTreeWidget::clear();
}

ListItem* ListView::selectedItem() const { return static_cast<ListItem*>(currentItem()); }

void ListView::setSelectedItem(ListItem* i) {
  setCurrentItem(i);
  if (i) i->setSelected(true);
}

ListItem* ListView::hitTest(int xTwips, int yTwips) const {
  const QPoint p = viewport()->mapFrom(this, QPoint(Twips::toPixels(xTwips), Twips::toPixels(yTwips)));
  return static_cast<ListItem*>(QTreeWidget::itemAt(p));
}

void ListView::setCheckboxes(bool on) {
  checkboxes_ = on;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = topLevelItem(i);
    if (on) it->setCheckState(0, it->checkState(0));
    else it->setData(0, Qt::CheckStateRole, QVariant());
  }
}

void ListView::setBackColor(const QColor& c) {
  QPalette pal = palette();
  pal.setColor(QPalette::Base, c);
  setPalette(pal);
}

void ListView::mousePressEvent(QMouseEvent* e) {
  // The right button selects the item under the pointer before the handler
  // pops its menu.
  if (e->button() == Qt::RightButton) {
    if (QTreeWidgetItem* it = QTreeWidget::itemAt(e->position().toPoint())) setSelectedItem(static_cast<ListItem*>(it));
  }
  const QPoint p = viewport()->mapTo(this, e->position().toPoint());
  emit MouseDown(vbButton(e->button()), vbShift(e->modifiers()), Twips::toTwips(p.x()), Twips::toTwips(p.y()));
  QTreeWidget::mousePressEvent(e);
}

void ListView::mouseDoubleClickEvent(QMouseEvent* e) {
  QTreeWidget::mouseDoubleClickEvent(e);
  emit DblClick();
}

}  // namespace tarvik::ui

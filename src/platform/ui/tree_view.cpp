#include "platform/ui/tree_view.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/ui/icon_registry.h"
#include "platform/ui/platform_error.h"
#include "platform/ui/twips.h"
#include "platform/ui/vb_types.h"

namespace tarvik::ui {

TreeNode::TreeNode(TreeView* tree, const QString& key, const QString& text) : tree_(tree), key_(key) {
  setText(0, text);
}

void TreeNode::setImage(const QString& imageKey) {
  if (imageKey.isEmpty()) {
    image_.clear();
    setIcon(0, QIcon());
    return;
  }
  const IconRegistry* list = tree_->imageList();
  if (!list) throw PlatformError(QStringLiteral("No image list bound to the tree"));
  setIcon(0, list->get(imageKey));  // throws for a missing key
  image_ = imageKey;
}

TreeNode* TreeNode::child() const { return childCount() ? static_cast<TreeNode*>(QTreeWidgetItem::child(0)) : nullptr; }

namespace {
QTreeWidgetItem* siblingAt(const QTreeWidgetItem* item, int offset) {
  QTreeWidgetItem* parent = item->parent();
  if (parent) {
    const int i = parent->indexOfChild(const_cast<QTreeWidgetItem*>(item)) + offset;
    return i >= 0 && i < parent->childCount() ? parent->child(i) : nullptr;
  }
  QTreeWidget* tree = item->treeWidget();
  const int i = tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) + offset;
  return i >= 0 && i < tree->topLevelItemCount() ? tree->topLevelItem(i) : nullptr;
}
}  // namespace

TreeNode* TreeNode::next() const { return static_cast<TreeNode*>(siblingAt(this, 1)); }
TreeNode* TreeNode::previous() const { return static_cast<TreeNode*>(siblingAt(this, -1)); }

TreeNode* TreeNode::firstSibling() const {
  if (QTreeWidgetItem* p = QTreeWidgetItem::parent()) return static_cast<TreeNode*>(p->child(0));
  return static_cast<TreeNode*>(treeWidget()->topLevelItem(0));
}

TreeNode* TreeNode::lastSibling() const {
  if (QTreeWidgetItem* p = QTreeWidgetItem::parent()) return static_cast<TreeNode*>(p->child(p->childCount() - 1));
  return static_cast<TreeNode*>(treeWidget()->topLevelItem(treeWidget()->topLevelItemCount() - 1));
}

void TreeNode::setChecked(bool on) {
  const bool was = tree_->codeCheck_;
  tree_->codeCheck_ = true;
  setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
  tree_->codeCheck_ = was;
}

void TreeNode::ensureVisible() {
  QList<TreeNode*> chain;
  for (TreeNode* p = parentNode(); p; p = p->parentNode()) chain.prepend(p);
  for (TreeNode* p : chain) p->setExpanded(true);
  // Scrolls up or down to the node; the view keeps its sideways position.
  const int across = tree_->horizontalScrollBar()->value();
  tree_->scrollToItem(this);
  tree_->horizontalScrollBar()->setValue(across);
}

QString TreeNode::fullPath() const {
  QString path = text();
  for (TreeNode* p = parentNode(); p; p = p->parentNode()) path = p->text() + '\\' + path;
  return path;
}

TreeView::TreeView(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(1);
  header()->hide();
  // A long text scrolls sideways instead of being cut short with "...".
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setExpandsOnDoubleClick(false);  // DblClick decides, as the handlers expect
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    emit Expand(static_cast<TreeNode*>(item));
  });
  connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
    emit Collapse(static_cast<TreeNode*>(item));
  });
  connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
    emit NodeClick(static_cast<TreeNode*>(item));
  });
  connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
    if (!codeCheck_ && checkboxes_) emit NodeCheck(static_cast<TreeNode*>(item));
  });
}

TreeNode* TreeView::add(const QString& relativeKey, int relationship, const QString& key, const QString& text,
                        const QString& image) {
  if (key.isEmpty()) throw PlatformError(QStringLiteral("A node needs a key"));
  if (nodes_.contains(key)) throw PlatformError(QStringLiteral("Key is not unique in collection: %1").arg(key));
  TreeNode* relative = relativeKey.isEmpty() ? nullptr : node(relativeKey);
  auto* n = new TreeNode(this, key, text);
  codeCheck_ = true;
  if (checkboxes_) n->setCheckState(0, Qt::Unchecked);
  if (!image.isEmpty()) {
    try {
      n->setImage(image);
    } catch (...) {
      delete n;
      codeCheck_ = false;
      throw;
    }
  }
  if (!relative) {
    addTopLevelItem(n);
  } else {
    QTreeWidgetItem* parent = relative->QTreeWidgetItem::parent();
    auto insertAt = [&](int i) {
      if (parent) parent->insertChild(i, n);
      else insertTopLevelItem(i, n);
    };
    const int at = parent ? parent->indexOfChild(relative) : indexOfTopLevelItem(relative);
    const int siblings = parent ? parent->childCount() : topLevelItemCount();
    switch (relationship) {
      case tvwChild: relative->addChild(n); break;
      case tvwNext: insertAt(at + 1); break;
      case tvwPrevious: insertAt(at); break;
      case tvwFirst: insertAt(0); break;
      default: insertAt(siblings); break;
    }
  }
  codeCheck_ = false;
  nodes_.insert(key, n);
  order_.append(n);
  return n;
}

TreeNode* TreeView::node(const QString& key) const {
  const auto it = nodes_.constFind(key);
  if (it == nodes_.constEnd()) throw PlatformError(QStringLiteral("Element not found: %1").arg(key));
  return *it;
}

TreeNode* TreeView::nodeAt(int index) const {
  if (index < 1 || index > order_.size()) throw PlatformError(QStringLiteral("Index out of bounds: %1").arg(index));
  return order_[index - 1];
}

void TreeView::forget(QTreeWidgetItem* item) {
  for (int i = 0; i < item->childCount(); ++i) forget(item->child(i));
  auto* n = static_cast<TreeNode*>(item);
  nodes_.remove(n->key());
  order_.removeOne(n);
  if (dropHighlight_ == n) dropHighlight_ = nullptr;
}

void TreeView::remove(const QString& key) {
  TreeNode* n = node(key);
  forget(n);
  delete n;
}

void TreeView::removeAll() {
  dropHighlight_ = nullptr;
  nodes_.clear();
  order_.clear();
  QTreeWidget::clear();
}

TreeNode* TreeView::selectedItem() const { return static_cast<TreeNode*>(currentItem()); }

void TreeView::setSelectedItem(TreeNode* n) {
  setCurrentItem(n);
  if (n) n->setSelected(true);
}

void TreeView::setDropHighlight(TreeNode* n) {
  if (dropHighlight_) {
    dropHighlight_->setBackground(0, QBrush());
    dropHighlight_->setForeground(0, QBrush());
  }
  dropHighlight_ = n;
  if (n) {
    n->setBackground(0, palette().brush(QPalette::Highlight));
    n->setForeground(0, palette().brush(QPalette::HighlightedText));
  }
}

TreeNode* TreeView::hitTest(int xTwips, int yTwips) const {
  const QPoint p = viewport()->mapFrom(this, QPoint(Twips::toPixels(xTwips), Twips::toPixels(yTwips)));
  return static_cast<TreeNode*>(itemAt(p));
}

void TreeView::setCheckboxes(bool on) {
  checkboxes_ = on;
  codeCheck_ = true;
  for (TreeNode* n : order_) {
    if (on) n->setCheckState(0, n->checkState(0));
    else n->setData(0, Qt::CheckStateRole, QVariant());
  }
  codeCheck_ = false;
}

void TreeView::mousePressEvent(QMouseEvent* e) {
  const QPoint p = viewport()->mapTo(this, e->position().toPoint());
  emit MouseDown(vbButton(e->button()), vbShift(e->modifiers()), Twips::toTwips(p.x()), Twips::toTwips(p.y()));
  QTreeWidget::mousePressEvent(e);
}

void TreeView::mouseReleaseEvent(QMouseEvent* e) {
  QTreeWidget::mouseReleaseEvent(e);
  const QPoint p = viewport()->mapTo(this, e->position().toPoint());
  emit MouseUp(vbButton(e->button()), vbShift(e->modifiers()), Twips::toTwips(p.x()), Twips::toTwips(p.y()));
}

void TreeView::mouseDoubleClickEvent(QMouseEvent* e) {
  QTreeWidget::mouseDoubleClickEvent(e);
  emit DblClick();
}

void TreeView::keyPressEvent(QKeyEvent* e) {
  int ascii = vbKeyAscii(e);
  // Ctrl+letter gives its control character (Ctrl+C = 3).
  if ((e->modifiers() & Qt::ControlModifier) && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
    ascii = e->key() - Qt::Key_A + 1;
  if (RaiseKeyEvents(this, e, ascii)) return;
  QTreeWidget::keyPressEvent(e);
}

}  // namespace tarvik::ui

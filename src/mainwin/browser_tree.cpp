#include "mainwin/browser_tree.h"

#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/ui/icon_registry.h"

namespace tarvik::mainwin {

namespace {

enum Role { KeyRole = Qt::UserRole + 1, TagRole, ImageRole };

const QString kDuplicateKey = QStringLiteral("Key is not unique in collection");
const QString kMissingKey = QStringLiteral("Element not found");

}  // namespace

bool ImageListHas(const QString& key) { return ui::ImageList1().has(key); }

QIcon ImageListIcon(const QString& key) {
  return ImageListHas(key) ? ui::ImageList1().get(key) : QIcon();
}

BrowserTree::BrowserTree(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setUniformRowHeights(true);
  setExpandsOnDoubleClick(true);
  // A long name scrolls sideways instead of being cut short with "...".
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  connect(this, &QTreeWidget::itemExpanded, this, &BrowserTree::Expand);
}

QString BrowserTree::IndexKey(KeyClass keyClass, const QString& key) {
  return KeyClassPrefix(keyClass) + key;
}

Node* BrowserTree::Add(Node* relative, Relation relation, const QString& key, const QString& text,
                       const QString& tag, const QString& image) {
  const QString indexKey = IndexKey(KeyClassOfTag(tag), key);
  if (index_.contains(indexKey)) throw TreeKeyError(kDuplicateKey);
  auto* node = new Node;
  node->setText(0, text);
  node->setData(0, KeyRole, key);
  node->setData(0, TagRole, tag);
  if (!image.isEmpty() && ImageListHas(image)) {
    node->setData(0, ImageRole, image);
    node->setIcon(0, ImageListIcon(image));
  }
  if (!relative) {
    addTopLevelItem(node);
  } else if (relation == Relation::Child) {
    relative->addChild(node);
  } else {
    Node* parent = relative->parent();
    const int at = parent ? parent->indexOfChild(relative) : indexOfTopLevelItem(relative);
    const int pos = relation == Relation::Next ? at + 1 : at;
    if (parent)
      parent->insertChild(pos, node);
    else
      insertTopLevelItem(pos, node);
  }
  index_.insert(indexKey, node);
  return node;
}

Node* BrowserTree::AddPlaceholder(Node* parent, const QString& text) {
  return Add(parent, Relation::Child, PlaceholderKey(Key(parent)), text, kTagPlaceholder);
}

void BrowserTree::Unindex(Node* node) {
  for (int i = 0; i < node->childCount(); ++i) Unindex(node->child(i));
  index_.remove(IndexKey(KeyClassOfTag(Tag(node)), Key(node)));
}

void BrowserTree::Remove(Node* node) {
  Unindex(node);
  delete node;
}

void BrowserTree::Clear() {
  index_.clear();
  clear();
}

Node* BrowserTree::Find(KeyClass keyClass, const QString& key) const {
  return index_.value(IndexKey(keyClass, key), nullptr);
}

Node* BrowserTree::Item(KeyClass keyClass, const QString& key) const {
  Node* node = Find(keyClass, key);
  if (!node) throw TreeKeyError(kMissingKey);
  return node;
}

QString BrowserTree::Key(const Node* node) { return node->data(0, KeyRole).toString(); }
QString BrowserTree::Tag(const Node* node) { return node->data(0, TagRole).toString(); }
QString BrowserTree::Image(const Node* node) { return node->data(0, ImageRole).toString(); }

void BrowserTree::SetImage(Node* node, const QString& image) {
  if (!ImageListHas(image)) throw TreeKeyError(kMissingKey);
  node->setData(0, ImageRole, image);
  node->setIcon(0, ImageListIcon(image));
}

Node* BrowserTree::FirstChild(const Node* node) {
  return node->childCount() ? node->child(0) : nullptr;
}

Node* BrowserTree::HitTest(const QPoint& point) const { return itemAt(point); }

void BrowserTree::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (event->button() != Qt::RightButton && itemAt(point)) QTreeWidget::mousePressEvent(event);
  emit MouseDown(event->button(), point);
}

void BrowserTree::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeWidget::mouseDoubleClickEvent(event);
  emit DblClick();
}

void BrowserTree::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_C && event->modifiers() == Qt::ControlModifier) emit KeyPress(3);
  QTreeWidget::keyPressEvent(event);
}

}  // namespace tarvik::mainwin

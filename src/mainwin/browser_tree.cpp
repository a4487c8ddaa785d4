#include "mainwin/browser_tree.h"

#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <array>
#include <unordered_set>

#include "platform/ui/icon_registry.h"

namespace tarvik::mainwin {

namespace {

const QString kDuplicateKey = QStringLiteral("Key is not unique in collection");
const QString kMissingKey = QStringLiteral("Element not found");

// Texts many nodes share (Tags, image keys, placeholder texts), held once
// for the program's life: a node keeps a pointer to one. The set's
// elements stay where they are as it grows.
const QString* Shared(const QString& text) {
  static std::unordered_set<QString> texts;
  // a level asks for the same few texts (its Tag, its placeholder's) for
  // each of its nodes: those are compared before the set is searched
  static std::array<const QString*, 4> recent{};
  static size_t next = 0;
  for (const QString* seen : recent)
    if (seen && *seen == text) return seen;
  const QString* shared = &*texts.insert(text).first;
  recent[next++ % recent.size()] = shared;
  return shared;
}

// A node keeps its key, text and picture as plain members and its Tag and
// image key as shared texts: a level of 50,000 objects would otherwise
// store lists of variants, or copies of the same few strings, for each.
class BrowserNode : public QTreeWidgetItem {
 public:
  static constexpr int kType = QTreeWidgetItem::UserType + 1;
  // Made with its text: no view shows it yet, so there is nobody to tell.
  BrowserNode(const QString& key, const QString& tag, const QString& text)
      : QTreeWidgetItem(kType), key(key), tag(Shared(tag)), label(text) {}

  QVariant data(int column, int role) const override {
    if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) return label;
    if (column == 0 && role == Qt::DecorationRole) return picture.isNull() ? QVariant() : QVariant(picture);
    return QTreeWidgetItem::data(column, role);
  }
  void setData(int column, int role, const QVariant& value) override {
    if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) {
      label = value.toString();
    } else if (column == 0 && role == Qt::DecorationRole) {
      picture = value.value<QIcon>();
    } else {
      QTreeWidgetItem::setData(column, role, value);
      return;
    }
    emitDataChanged();
  }

  const QString key;
  const QString* const tag;
  const QString* image = nullptr;  // none: no picture of the image list
  QString label;
  QIcon picture;
  const QString* pending = nullptr;  // the text of a placeholder child given but not made yet
};

// Every node of the tree is made by Create.
const BrowserNode* AsBrowserNode(const Node* node) {
  Q_ASSERT(node->type() == BrowserNode::kType);
  return static_cast<const BrowserNode*>(node);
}
BrowserNode* AsBrowserNode(Node* node) {
  Q_ASSERT(node->type() == BrowserNode::kType);
  return static_cast<BrowserNode*>(node);
}

// Makes the placeholder the node was given unmade as its first child; it
// was counted when it was given.
void MakePending(BrowserNode* parent) {
  auto* placeholder = new BrowserNode(PlaceholderKey(parent->key), kTagPlaceholder, *parent->pending);
  parent->pending = nullptr;
  parent->insertChild(0, placeholder);
  parent->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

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

int BrowserTree::Count() const {
  qsizetype n = placeholders_;
  for (const auto& index : index_) n += index.size();
  return int(n);
}

// A keyed node outside the view; a key its class already holds throws.
Node* BrowserTree::Create(const QString& key, const QString& text, const QString& tag) {
  const KeyClass keyClass = KeyClassOfTag(tag);
  Node* node = nullptr;
  if (keyClass == KeyClass::Placeholder) {
    node = new BrowserNode(key, tag, text);
    ++placeholders_;
  } else {
    Node*& slot = IndexOf(keyClass)[IndexKey(key)];
    if (slot) throw TreeKeyError(kDuplicateKey);
    node = slot = new BrowserNode(key, tag, text);
  }
  return node;
}

Node* BrowserTree::Add(Node* relative, Relation relation, const QString& key, const QString& text,
                       const QString& tag, const QString& image) {
  Node* node = Create(key, text, tag);
  if (!image.isEmpty() && ImageListHas(image)) SetImage(node, image);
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
  return node;
}

Node* BrowserTree::AddPlaceholder(Node* parent, const QString& text) {
  if (AsBrowserNode(parent)->pending) throw TreeKeyError(kDuplicateKey);
  for (int i = 0; i < parent->childCount(); ++i)
    if (Tag(parent->child(i)) == kTagPlaceholder) throw TreeKeyError(kDuplicateKey);
  return Add(parent, Relation::Child, PlaceholderKey(Key(parent)), text, kTagPlaceholder);
}

Node* BrowserTree::Batch::Add(const QString& key, const QString& text, const QString& tag) {
  Node* node = tree_.Create(key, text, tag);
  nodes_.append(node);
  return node;
}

void BrowserTree::Batch::AddPlaceholder(Node* node, const QString& text) {
  BrowserNode* n = AsBrowserNode(node);
  if (node->childCount() || n->pending) {
    tree_.AddPlaceholder(node, text);
    return;
  }
  n->pending = Shared(text);
  n->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  ++tree_.placeholders_;
}

void BrowserTree::Batch::End() {
  if (nodes_.isEmpty()) return;
  parent_->addChildren(nodes_);
  nodes_.clear();
}

void BrowserTree::Unindex(Node* node) {
  for (int i = 0; i < node->childCount(); ++i) Unindex(node->child(i));
  const BrowserNode* n = AsBrowserNode(node);
  if (n->pending) --placeholders_;
  const KeyClass keyClass = KeyClassOfTag(*n->tag);
  if (keyClass == KeyClass::Placeholder)
    --placeholders_;
  else
    IndexOf(keyClass).remove(IndexKey(n->key));
}

void BrowserTree::Remove(Node* node) {
  Unindex(node);
  delete node;
}

void BrowserTree::RemoveChildren(Node* node) {
  FirstChild(node);
  while (node->childCount()) Remove(node->child(0));
}

void BrowserTree::Clear() {
  for (auto& index : index_) index.clear();
  placeholders_ = 0;
  clear();
}

Node* BrowserTree::Find(KeyClass keyClass, const QString& key) const {
  if (keyClass != KeyClass::Placeholder) return index_[size_t(keyClass)].value(IndexKey(key), nullptr);
  if (!key.startsWith(QLatin1Char('X'))) return nullptr;
  const IndexKey parentKey(key.mid(1));
  for (const auto& index : index_) {
    Node* parent = index.value(parentKey, nullptr);
    Node* first = parent ? FirstChild(parent) : nullptr;
    if (first && Tag(first) == kTagPlaceholder) return first;
  }
  return nullptr;
}

Node* BrowserTree::Item(KeyClass keyClass, const QString& key) const {
  Node* node = Find(keyClass, key);
  if (!node) throw TreeKeyError(kMissingKey);
  return node;
}

QString BrowserTree::Key(const Node* node) { return AsBrowserNode(node)->key; }
QString BrowserTree::Tag(const Node* node) { return *AsBrowserNode(node)->tag; }
QString BrowserTree::Image(const Node* node) {
  const QString* image = AsBrowserNode(node)->image;
  return image ? *image : QString();
}

void BrowserTree::SetImage(Node* node, const QString& image) {
  if (!ImageListHas(image)) throw TreeKeyError(kMissingKey);
  AsBrowserNode(node)->image = Shared(image);
  node->setIcon(0, ImageListIcon(image));
}

void BrowserTree::Pictures::Set(Node* node, const QString& suffix) {
  auto known = std::find_if(known_.begin(), known_.end(), [&](const Known& k) { return k.suffix == suffix; });
  if (known == known_.end()) {
    const QString key = prefix_ + suffix;
    known = ImageListHas(key) ? known_.insert(known_.end(), {suffix, Shared(key), ImageListIcon(key)})
                              : known_.insert(known_.end(), {suffix, nullptr, QIcon()});
  }
  if (!known->key) return;
  AsBrowserNode(node)->image = known->key;
  node->setIcon(0, known->icon);
}

Node* BrowserTree::FirstChild(const Node* node) {
  // Nodes are never const themselves; the view only reads them.
  auto* n = const_cast<BrowserNode*>(AsBrowserNode(node));
  if (n->pending) MakePending(n);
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

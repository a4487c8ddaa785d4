#pragma once
// The browser's tree control: nodes with a key, a text, a Tag and an
// image key, found by key within their level's key class, and the events
// the browser handles (expand, mouse press, double-click, key press).

#include <QHash>
#include <QList>
#include <QString>
#include <QTreeWidget>

#include <array>
#include <stdexcept>
#include <vector>

#include "mainwin/browser_nodes.h"

namespace tarvik::mainwin {

// Raised for a key the tree already holds or lacks, with the control's message.
class TreeKeyError : public std::runtime_error {
 public:
  explicit TreeKeyError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// True when the browser's image list holds a picture of that key.
bool ImageListHas(const QString& key);
// The picture of a key; a null icon when the list lacks it.
QIcon ImageListIcon(const QString& key);

using Node = QTreeWidgetItem;

class BrowserTree : public QTreeWidget {
  Q_OBJECT
 public:
  enum class Relation { Child, Next, Previous };

  explicit BrowserTree(QWidget* parent = nullptr);

  // Adds a node relative to another (nullptr: a root after the others).
  // The Tag decides the key's class; a key the class already holds throws.
  Node* Add(Node* relative, Relation relation, const QString& key, const QString& text,
            const QString& tag, const QString& image = QString());
  // Adds a placeholder child under `parent`; one that holds one already throws.
  Node* AddPlaceholder(Node* parent, const QString& text);

  // Adds a level's children after the parent's others, in the order added.
  // They are keyed at once but reach the view in one insertion when the
  // batch ends, so a level of 50,000 objects costs one layout; a batch left
  // by an exception still inserts what it holds.
  class Batch {
   public:
    Batch(BrowserTree& tree, Node* parent) : tree_(tree), parent_(parent) {}
    ~Batch() { End(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    Node* Add(const QString& key, const QString& text, const QString& tag);
    // Gives a node of the batch its placeholder child as AddPlaceholder
    // does, but the child is made only when the node's children are first
    // asked for (FirstChild, the node's expansion); until then the node
    // shows the expand arrow by itself, so a level of 50,000 objects makes
    // no placeholders.
    void AddPlaceholder(Node* node, const QString& text);
    void End();

   private:
    BrowserTree& tree_;
    Node* parent_;
    QList<QTreeWidgetItem*> nodes_;
  };

  // The pictures of a level whose image keys are a prefix and a suffix the
  // row gives: the few keys of a level are looked up once each.
  class Pictures {
   public:
    explicit Pictures(const QString& prefix = QString()) : prefix_(prefix) {}
    // Sets prefix + suffix as the node's image; a key the image list lacks
    // leaves the node without one.
    void Set(Node* node, const QString& suffix);

   private:
    struct Known {
      QString suffix;
      const QString* key;  // nullptr when the list lacks it
      QIcon icon;
    };
    QString prefix_;
    std::vector<Known> known_;
  };

  // Removes the node with its subtree.
  void Remove(Node* node);
  // Removes the node's children, a placeholder not made yet too.
  void RemoveChildren(Node* node);
  void Clear();

  Node* Find(KeyClass keyClass, const QString& key) const;
  // The lookup that raises the control's message for a missing key.
  Node* Item(KeyClass keyClass, const QString& key) const;
  bool Exists(KeyClass keyClass, const QString& key) const { return Find(keyClass, key); }
  int Count() const;

  static QString Key(const Node* node);
  static QString Tag(const Node* node);
  static QString Image(const Node* node);
  // Sets the picture; a key the image list lacks throws and leaves the node as it was.
  static void SetImage(Node* node, const QString& image);
  // The first child; a placeholder given by a batch is made here first.
  // Read a node's children through it, not childCount() alone.
  static Node* FirstChild(const Node* node);

  // The node at a point of the viewport, or nullptr.
  Node* HitTest(const QPoint& point) const;

 signals:
  void Expand(QTreeWidgetItem* node);
  void MouseDown(Qt::MouseButton button, QPoint point);
  void DblClick();
  void KeyPress(int keyAscii);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // A key of the index with its hash, worked out once: the index's growth
  // and the probes of a lookup compare hashes, not the texts of keys spread
  // through the heap (at 50,000 tables those reads were a quarter of a
  // folder's first expansion).
  struct IndexKey {
    explicit IndexKey(const QString& text) : text(text), hash(qHash(text)) {}
    QString text;
    size_t hash;
    friend bool operator==(const IndexKey& a, const IndexKey& b) { return a.hash == b.hash && a.text == b.text; }
    friend size_t qHash(const IndexKey& key, size_t seed) { return key.hash ^ seed; }
  };
  using Index = QHash<IndexKey, Node*>;

  Node* Create(const QString& key, const QString& text, const QString& tag);
  void Unindex(Node* node);
  Index& IndexOf(KeyClass keyClass) { return index_[size_t(keyClass)]; }

  // One key index per key class. Placeholders are found through their
  // parent instead: their keys repeat the parent's, and parents of two
  // levels may share a key.
  std::array<Index, kKeyClassCount> index_;
  int placeholders_ = 0;
};

}  // namespace tarvik::mainwin

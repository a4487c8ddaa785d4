#pragma once

#include <QHash>
#include <QTreeWidget>

namespace tarvik::ui {

class IconRegistry;
class TreeView;

// Where a new node goes relative to an existing one.
enum TreeRelationship : int { tvwFirst = 0, tvwLast = 1, tvwNext = 2, tvwPrevious = 3, tvwChild = 4 };

// A node of a TreeView: key, text, tag and image key, with the neighbours.
class TreeNode : public QTreeWidgetItem {
 public:
  QString key() const { return key_; }
  QString text() const { return QTreeWidgetItem::text(0); }
  QString tag() const { return tag_; }
  void setTag(const QString& tag) { tag_ = tag; }
  QString image() const { return image_; }
  // A key the bound image list lacks throws PlatformError.
  void setImage(const QString& imageKey);

  TreeNode* parentNode() const { return static_cast<TreeNode*>(QTreeWidgetItem::parent()); }
  TreeNode* child() const;  // the first child
  int children() const { return childCount(); }
  TreeNode* next() const;
  TreeNode* previous() const;
  TreeNode* firstSibling() const;
  TreeNode* lastSibling() const;
  // Raises the tree's Expand for every expansion, from code too.
  bool expanded() const { return isExpanded(); }
  void setExpandedState(bool on) { setExpanded(on); }
  // Set from code: raises no NodeCheck.
  bool checked() const { return checkState(0) == Qt::Checked; }
  void setChecked(bool on);
  bool selected() const { return isSelected(); }
  // Expands the ancestors (raising Expand for each) and scrolls to the node.
  void ensureVisible();
  // The full path of texts from the root, joined by "\".
  QString fullPath() const;

 private:
  friend class TreeView;
  TreeNode(TreeView* tree, const QString& key, const QString& text);
  TreeView* tree_;
  QString key_;
  QString tag_;
  QString image_;
};

// The tree of the browser, the export window and the settings preview:
// nodes by unique key, added relative to others, with an expand event that
// fires for every expansion.
class TreeView : public QTreeWidget {
  Q_OBJECT
 public:
  explicit TreeView(QWidget* parent = nullptr);

  // Adds a node. No relative adds a root (last); with a relative, tvwChild
  // appends a last child, tvwNext/tvwPrevious put it beside the relative and
  // tvwFirst/tvwLast at the ends of the relative's siblings. A duplicate or
  // missing key throws PlatformError. Nodes start collapsed.
  TreeNode* add(const QString& relativeKey, int relationship, const QString& key, const QString& text,
                const QString& image = QString());
  TreeNode* add(const QString& key, const QString& text, const QString& image = QString()) {
    return add(QString(), tvwLast, key, text, image);
  }
  // The node by key; a missing key throws PlatformError.
  TreeNode* node(const QString& key) const;
  bool exists(const QString& key) const { return nodes_.contains(key); }
  // The node at a position in adding order (1-based).
  TreeNode* nodeAt(int index) const;
  int count() const { return int(order_.size()); }
  // Nodes in the order they were added.
  QList<TreeNode*> nodes() const { return order_; }
  // Removes the node with its subtree; a missing key throws PlatformError.
  void remove(const QString& key);
  void removeAll();

  TreeNode* selectedItem() const;
  void setSelectedItem(TreeNode* node);
  void setDropHighlight(TreeNode* node);
  TreeNode* dropHighlight() const { return dropHighlight_; }
  // The node at a point in twips (tree coordinates), or null.
  TreeNode* hitTest(int xTwips, int yTwips) const;
  void setCheckboxes(bool on);
  bool checkboxes() const { return checkboxes_; }
  void setImageList(const IconRegistry* list) { images_ = list; }
  const IconRegistry* imageList() const { return images_; }

 signals:
  void Expand(tarvik::ui::TreeNode* node);
  void Collapse(tarvik::ui::TreeNode* node);
  void NodeClick(tarvik::ui::TreeNode* node);
  // A user toggle of a check box only.
  void NodeCheck(tarvik::ui::TreeNode* node);
  void MouseDown(int button, int shift, int x, int y);
  void MouseUp(int button, int shift, int x, int y);
  void DblClick();
  void KeyPress(int* keyAscii);
  void KeyDown(int* keyCode, int shift);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  friend class TreeNode;
  void forget(QTreeWidgetItem* item);
  QHash<QString, TreeNode*> nodes_;
  QList<TreeNode*> order_;
  const IconRegistry* images_ = nullptr;
  TreeNode* dropHighlight_ = nullptr;
  bool checkboxes_ = false;
  bool codeCheck_ = false;
};

}  // namespace tarvik::ui

#pragma once

#include <QHash>
#include <QTreeWidget>

namespace tarvik::ui {

class IconRegistry;
class ListView;

// An item of a ListView: key, text, sub-items (columns 1..), tag, small icon
// key and check state.
class ListItem : public QTreeWidgetItem {
 public:
  QString key() const { return key_; }
  QString text() const { return QTreeWidgetItem::text(0); }
  void setItemText(const QString& t) { setText(0, t); }
  // Sub-items count from 1, as columns after the item's text.
  QString subItem(int i) const { return QTreeWidgetItem::text(i); }
  void setSubItem(int i, const QString& t) { setText(i, t); }
  QString tag() const { return tag_; }
  void setTag(const QString& t) { tag_ = t; }
  QString smallIcon() const { return icon_; }
  // A key the bound image list lacks throws PlatformError.
  void setSmallIcon(const QString& key);
  bool checked() const { return checkState(0) == Qt::Checked; }
  void setChecked(bool on) { setCheckState(0, on ? Qt::Checked : Qt::Unchecked); }
  bool selected() const { return isSelected(); }
  int index() const;  // 1-based position

 private:
  friend class ListView;
  ListItem(ListView* list, const QString& key, const QString& text);
  ListView* list_;
  QString key_;
  QString tag_;
  QString icon_;
};

// The report-style lists of the windows: items appended in order, looked up
// by unique key.
class ListView : public QTreeWidget {
  Q_OBJECT
 public:
  explicit ListView(QWidget* parent = nullptr);

  // Column headers (the first is the item text); widths in twips.
  void addColumnHeader(const QString& text, int widthTwips = -1);
  // Appends an item. A duplicate key or an icon key the list lacks throws
  // PlatformError (nothing is added then). An empty key is allowed.
  ListItem* add(const QString& key, const QString& text, const QString& smallIcon = QString());
  ListItem* item(const QString& key) const;  // a missing key throws
  ListItem* itemAt(int index) const;        // 1-based
  bool exists(const QString& key) const { return items_.contains(key); }
  int count() const { return topLevelItemCount(); }
  void remove(const QString& key);
  void removeAll();

  ListItem* selectedItem() const;
  void setSelectedItem(ListItem* item);
  ListItem* hitTest(int xTwips, int yTwips) const;
  void setCheckboxes(bool on);
  bool checkboxes() const { return checkboxes_; }
  void setSmallIcons(const IconRegistry* list) { images_ = list; }
  const IconRegistry* smallIcons() const { return images_; }
  void setBackColor(const QColor& c);

 signals:
  void ItemClick(tarvik::ui::ListItem* item);
  void MouseDown(int button, int shift, int x, int y);
  void DblClick();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  friend class ListItem;
  QHash<QString, ListItem*> items_;
  const IconRegistry* images_ = nullptr;
  bool checkboxes_ = false;
};

}  // namespace tarvik::ui

#pragma once

#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace tarvik::ui {

// Pictures by key, as an image list bound to trees, lists and toolbars.
class IconRegistry {
 public:
  bool has(const QString& key) const { return icons_.contains(key); }
  // Throws PlatformError for a key the list lacks.
  QIcon get(const QString& key) const;
  QPixmap pixmap(const QString& key, int size = 16) const { return get(key).pixmap(size, size); }
  // A duplicate key throws PlatformError.
  void add(const QString& key, const QIcon& icon);
  QStringList keys() const { return order_; }
  int count() const { return int(order_.size()); }

 private:
  QHash<QString, QIcon> icons_;
  QStringList order_;
};

// The program's own icon, at the sizes window managers ask for.
QIcon ApplicationIcon();

// The object-kind pictures of the browser, the object lists and the window
// icons: "table", "table_error", "column_char", "db", ...
const IconRegistry& ImageList1();

// The toolbar pictures of every window, by the buttons' keys ("execute",
// "commit", "refresh", "apply", "stepinto", ...).
const IconRegistry& ToolbarImages();

// The picture key of an object type: lower case, blanks as "_", "_error"
// when invalid; "object"/"object_error" when the list lacks the key.
QString TypeIconKey(const QString& objectType, bool invalid, const IconRegistry& list = ImageList1());

}  // namespace tarvik::ui

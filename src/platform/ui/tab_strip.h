#pragma once

#include <QTabBar>

namespace tarvik::ui {

// Tabs by index (from 1) and key, with a tag per tab and on the strip.
// Selecting a tab, by the user or from code, raises BeforeClick while the
// old tab is still selected (a cancel keeps it) and then Click. A click on
// the shown tab does nothing.
class TabStrip : public QTabBar {
  Q_OBJECT
 public:
  explicit TabStrip(QWidget* parent = nullptr);

  // Inserts at a 1-based index (-1 appends); a duplicate key throws.
  int addTab(const QString& key, const QString& caption, int index = -1);
  void removeTab(const QString& key);
  void removeTabAt(int index);
  int count() const { return QTabBar::count(); }
  int indexOf(const QString& key) const;  // a missing key throws
  QString keyAt(int index) const;
  QString caption(int index) const { return tabText(checked(index)); }
  QString tabTag(int index) const;
  void setTabTag(int index, const QString& tag);
  QString tag() const { return tag_; }
  void setTag(const QString& t) { tag_ = t; }

  int selectedIndex() const { return currentIndex() + 1; }
  QString selectedKey() const { return currentIndex() >= 0 ? keyAt(currentIndex() + 1) : QString(); }
  // Returns false when BeforeClick cancelled.
  bool select(int index);
  bool select(const QString& key) { return select(indexOf(key)); }

 signals:
  void BeforeClick(bool* cancel);
  void Click();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  int checked(int index) const;
  QString tag_;
};

}  // namespace tarvik::ui

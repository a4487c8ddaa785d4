#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QRadioButton>

class QAction;
class QMenu;

namespace tarvik::ui {

// The standard controls as the windows drive them: a value set from code
// runs the Change or Click handler at once, as the user's change does;
// GotFocus and LostFocus are signals; each control has a Tag.

class TextBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit TextBox(QWidget* parent = nullptr);
  // Text set from code is cut to MaxLength too (0 = no limit).
  void setMaxLength(int n) { QLineEdit::setMaxLength(n > 0 ? n : 32767); }
  bool locked() const { return isReadOnly(); }
  // Read-only with the grey background.
  void setLocked(bool on);
  // "*" masks the text; empty shows it.
  void setPasswordChar(const QString& c) { setEchoMode(c.isEmpty() ? QLineEdit::Normal : QLineEdit::Password); }
  QString tag() const { return tag_; }
  void setTag(const QString& t) { tag_ = t; }

 signals:
  void Change();
  void GotFocus();
  void LostFocus();
  void KeyDown(int* keyCode, int shift);
  void KeyPress(int* keyAscii);

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QString tag_;
};

enum ComboStyle : int { vbComboDropdown = 0, vbComboList = 2 };

class ComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit ComboBox(QWidget* parent = nullptr);
  // vbComboDropdown accepts typed text; vbComboList only its items.
  void setStyle(int style);
  int style() const { return isEditable() ? vbComboDropdown : vbComboList; }
  // Items ignore case when sorted.
  void setSorted(bool on) { sorted_ = on; }
  void addItem(const QString& text, int index = -1);
  void removeItem(int index) { QComboBox::removeItem(index); }
  int listCount() const { return count(); }
  QString list(int index) const { return itemText(index); }
  // The number kept with an item (ItemData).
  qint64 itemData(int index) const;
  void setItemData(int index, qint64 value);
  int listIndex() const { return currentIndex(); }
  // Raises Click, also when the index does not change.
  void setListIndex(int index);
  QString text() const { return currentText(); }
  // A list-style box takes a text only when it matches an item (case
  // ignored) and raises Click; any other text throws PlatformError. A
  // drop-down box takes any text and raises Change.
  void setText(const QString& text);
  bool locked() const { return locked_; }
  void setLocked(bool on);
  QString tag() const { return tag_; }
  void setTag(const QString& t) { tag_ = t; }

 signals:
  void Click();
  void Change();
  void GotFocus();
  void LostFocus();

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  bool eventFilter(QObject* obj, QEvent* e) override;

 private:
  bool sorted_ = false;
  bool locked_ = false;
  bool inSet_ = false;
  QString tag_;
};

// Value 0 unticked, 1 ticked, 2 grey.
class CheckBox : public QCheckBox {
  Q_OBJECT
 public:
  explicit CheckBox(const QString& text = QString(), QWidget* parent = nullptr);
  int value() const;
  // Raises Click when the value changes.
  void setValue(int value);
  QString tag() const { return tag_; }
  void setTag(const QString& t) { tag_ = t; }

 signals:
  void Click();
  void GotFocus();
  void LostFocus();

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  QString tag_;
};

class OptionButton : public QRadioButton {
  Q_OBJECT
 public:
  explicit OptionButton(const QString& text = QString(), QWidget* parent = nullptr);
  bool value() const { return isChecked(); }
  // Raises Click when the button becomes selected.
  void setValue(bool on) { setChecked(on); }
  QString tag() const { return tag_; }
  void setTag(const QString& t) { tag_ = t; }

 signals:
  void Click();
  void GotFocus();
  void LostFocus();

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  QString tag_;
};

// A menu's items as an array by index, with gaps: "-" is a separator.
// Click handlers take the index.
class MenuArray : public QObject {
  Q_OBJECT
 public:
  explicit MenuArray(QMenu* menu);
  // Adds the item of an index, placed among the others in index order.
  QAction* setItem(int index, const QString& caption, const QKeySequence& shortcut = QKeySequence());
  QAction* item(int index) const;  // a missing index throws
  bool exists(int index) const { return items_.contains(index); }
  void setVisible(int index, bool on);
  void setEnabled(int index, bool on);
  void setChecked(int index, bool on);
  bool checked(int index) const;
  QMenu* menu() const { return menu_; }

 signals:
  void Click(int index);

 private:
  QMenu* menu_;
  QMap<int, QAction*> items_;
};

// The thin bar the user drags to move a pane boundary. While dragging it
// reports the pointer in twips of its parent (the window), so the window's
// own layout function decides the new sizes.
class SplitterBar : public QWidget {
  Q_OBJECT
 public:
  explicit SplitterBar(Qt::Orientation orientation, QWidget* parent = nullptr);
  Qt::Orientation orientation() const { return orientation_; }

 signals:
  void DragOver(int xTwips, int yTwips);
  void DragDrop(int xTwips, int yTwips);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QPoint inParent(QMouseEvent* e) const;
  Qt::Orientation orientation_;
  bool dragging_ = false;
};

}  // namespace tarvik::ui

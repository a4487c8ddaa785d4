#include "platform/ui/controls.h"

#include <QAbstractItemView>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include "platform/ui/platform_error.h"
#include "platform/ui/twips.h"
#include "platform/ui/vb_types.h"

namespace tarvik::ui {

namespace {
void paintLocked(QWidget* w, bool on) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Base, on ? vbColor(vbGrey) : vbColor(vbWindowBackground));
  w->setPalette(pal);
}
}  // namespace

// ---------------------------------------------------------------- TextBox

TextBox::TextBox(QWidget* parent) : QLineEdit(parent) {
  QLineEdit::setMaxLength(32767);
  connect(this, &QLineEdit::textChanged, this, &TextBox::Change);
}

void TextBox::setLocked(bool on) {
  setReadOnly(on);
  paintLocked(this, on);
}

void TextBox::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  emit GotFocus();
}

void TextBox::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  emit LostFocus();
}

void TextBox::keyPressEvent(QKeyEvent* e) {
  if (RaiseKeyEvents(this, e)) return;
  QLineEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------- ComboBox

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  connect(this, &QComboBox::currentIndexChanged, this, [this](int) {
    if (!inSet_) emit Click();
  });
  connect(this, &QComboBox::editTextChanged, this, [this](const QString&) {
    if (!inSet_ && isEditable()) emit Change();
  });
  installEventFilter(this);
}

void ComboBox::setStyle(int style) {
  setEditable(style == vbComboDropdown);
  if (isEditable()) setInsertPolicy(QComboBox::NoInsert);
}

void ComboBox::addItem(const QString& text, int index) {
  const QSignalBlocker block(this);
  if (sorted_) {
    int at = 0;
    while (at < count() && QString::compare(itemText(at), text, Qt::CaseInsensitive) <= 0) ++at;
    insertItem(at, text);
  } else {
    insertItem(index < 0 || index > count() ? count() : index, text);
  }
}

qint64 ComboBox::itemData(int index) const {
  if (index < 0 || index >= count()) throw PlatformError(QStringLiteral("Invalid list index: %1").arg(index));
  return QComboBox::itemData(index).toLongLong();
}

void ComboBox::setItemData(int index, qint64 value) {
  if (index < 0 || index >= count()) throw PlatformError(QStringLiteral("Invalid list index: %1").arg(index));
  QComboBox::setItemData(index, value);
}

void ComboBox::setListIndex(int index) {
  if (index < -1 || index >= count()) throw PlatformError(QStringLiteral("Invalid list index: %1").arg(index));
  inSet_ = true;
  setCurrentIndex(index);
  if (index < 0 && isEditable()) setEditText(QString());
  inSet_ = false;
  emit Click();
}

void ComboBox::setText(const QString& text) {
  if (!isEditable()) {
    const int i = findText(text, Qt::MatchFixedString);  // case ignored
    if (i < 0) throw PlatformError(QStringLiteral("Text not in the list: %1").arg(text));
    setListIndex(i);
    return;
  }
  const QString before = currentText();
  inSet_ = true;
  setEditText(text);
  inSet_ = false;
  if (before != text) emit Change();
}

void ComboBox::setLocked(bool on) {
  locked_ = on;
  if (QLineEdit* line = lineEdit()) line->setReadOnly(on);
  paintLocked(this, on);
}

bool ComboBox::eventFilter(QObject* obj, QEvent* e) {
  // A locked box keeps its value: no list, no wheel, no keys.
  if (locked_ && obj == this &&
      (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::Wheel || e->type() == QEvent::KeyPress))
    return true;
  return QComboBox::eventFilter(obj, e);
}

void ComboBox::focusInEvent(QFocusEvent* e) {
  QComboBox::focusInEvent(e);
  emit GotFocus();
}

void ComboBox::focusOutEvent(QFocusEvent* e) {
  QComboBox::focusOutEvent(e);
  emit LostFocus();
}

// ---------------------------------------------------------------- CheckBox

CheckBox::CheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
  connect(this, &QCheckBox::stateChanged, this, [this](int) { emit Click(); });
}

int CheckBox::value() const {
  switch (checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
  }
}

void CheckBox::setValue(int value) {
  if (value == 2) setTristate(true);
  setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

void CheckBox::focusInEvent(QFocusEvent* e) {
  QCheckBox::focusInEvent(e);
  emit GotFocus();
}

void CheckBox::focusOutEvent(QFocusEvent* e) {
  QCheckBox::focusOutEvent(e);
  emit LostFocus();
}

// ---------------------------------------------------------------- OptionButton

OptionButton::OptionButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
  connect(this, &QRadioButton::toggled, this, [this](bool on) {
    if (on) emit Click();
  });
}

void OptionButton::focusInEvent(QFocusEvent* e) {
  QRadioButton::focusInEvent(e);
  emit GotFocus();
}

void OptionButton::focusOutEvent(QFocusEvent* e) {
  QRadioButton::focusOutEvent(e);
  emit LostFocus();
}

// ---------------------------------------------------------------- MenuArray

MenuArray::MenuArray(QMenu* menu) : QObject(menu), menu_(menu) {}

QAction* MenuArray::setItem(int index, const QString& caption, const QKeySequence& shortcut) {
  if (items_.contains(index)) throw PlatformError(QStringLiteral("Menu index already used: %1").arg(index));
  QAction* before = nullptr;
  const auto next = items_.upperBound(index);
  if (next != items_.end()) before = next.value();
  // A separator keeps no text: styles draw a separator's text beside its line.
  const bool separator = caption == QLatin1String("-");
  QAction* a = new QAction(separator ? QString() : caption, menu_);
  a->setSeparator(separator);
  if (!shortcut.isEmpty()) a->setShortcut(shortcut);
  menu_->insertAction(before, a);
  connect(a, &QAction::triggered, this, [this, index] { emit Click(index); });
  items_.insert(index, a);
  return a;
}

QAction* MenuArray::item(int index) const {
  const auto it = items_.constFind(index);
  if (it == items_.constEnd()) throw PlatformError(QStringLiteral("Menu index not found: %1").arg(index));
  return *it;
}

void MenuArray::setVisible(int index, bool on) { item(index)->setVisible(on); }
void MenuArray::setEnabled(int index, bool on) { item(index)->setEnabled(on); }

void MenuArray::setChecked(int index, bool on) {
  QAction* a = item(index);
  a->setCheckable(true);
  a->setChecked(on);
}

bool MenuArray::checked(int index) const { return item(index)->isChecked(); }

// ---------------------------------------------------------------- SplitterBar

SplitterBar::SplitterBar(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), orientation_(orientation) {
  // A vertical bar moves sideways.
  setCursor(orientation == Qt::Vertical ? Qt::SplitHCursor : Qt::SplitVCursor);
}

QPoint SplitterBar::inParent(QMouseEvent* e) const {
  const QPoint p = e->position().toPoint();
  return parentWidget() ? mapToParent(p) : p;
}

void SplitterBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  dragging_ = true;
  grabMouse();
}

void SplitterBar::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return;
  const QPoint p = inParent(e);
  emit DragOver(Twips::toTwips(p.x()), Twips::toTwips(p.y()));
}

void SplitterBar::mouseReleaseEvent(QMouseEvent* e) {
  if (!dragging_ || e->button() != Qt::LeftButton) return;
  dragging_ = false;
  releaseMouse();
  const QPoint p = inParent(e);
  emit DragDrop(Twips::toTwips(p.x()), Twips::toTwips(p.y()));
}

}  // namespace tarvik::ui

/*
 * Builds the in-cell editors of a grid, carries text between them and the model, and paints cells
 * with check boxes, outline nodes and number formats. A column's list text is parsed into a small
 * spec, and that spec decides which kind of editor opens. Painting goes through initStyleOption,
 * which prepares the text and background, before the check box or outline marks are drawn on top.
 * While a cell is edited, key presses reach the event filter first, which raises the grid's edit
 * events and then handles the keys that end the edit.
 */
#include "platform/ui/flexgrid_delegate.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include "platform/ui/flexgrid.h"
#include "platform/ui/vb_types.h"

namespace tarvik::ui {

// A leading bar makes the list editable: "|a|b" gives a and b plus free typing, while "a|b" allows
// only those two. Empty entries are dropped from an editable list but kept in a fixed one, so
// "a||b" offers a blank choice.
ComboListSpec parseComboList(const QString& list) {
  ComboListSpec spec;
  if (list == QLatin1String("...")) {
    spec.button = true;
    return spec;
  }
  if (list.isEmpty()) return spec;
  QString body = list;
  if (body.startsWith('|')) {
    spec.editable = true;
    body.remove(0, 1);
    for (const QString& item : body.split('|'))
      if (!item.isEmpty()) spec.items << item;
  } else {
    spec.items = body.split('|');
  }
  return spec;
}

FlexGridDelegate::FlexGridDelegate(FlexGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

// The text starts right of the node's box: at level 0 the box covers pixels 4 to 12 and the text
// starts at 18, at level 1 they are 18 to 26 and 32. The 4 and 14 must match outlineBox and the
// connector lines in paint.
int FlexGridDelegate::outlineIndent(int level) { return 4 + 14 * (level + 1); }

QRect FlexGridDelegate::outlineBox(const QRect& cell, int level) {
  const int x = cell.left() + 4 + 14 * level;
  return QRect(x, cell.center().y() - 4, 9, 9);
}

QWidget* FlexGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
  const ComboListSpec spec = parseComboList(grid_->effectiveComboList(index.row(), index.column()));
  QWidget* editor = nullptr;
  if (spec.button) {
    auto* edit = new QLineEdit(parent);
    QAction* act = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
    act->setText(QStringLiteral("..."));
    act->setObjectName(QStringLiteral("cellButton"));
    if (!grid_->cellButtonPicture_.isNull()) act->setIcon(QIcon(grid_->cellButtonPicture_));
    else act->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // The grid is the connection's context object, so the lambda is disconnected when the grid is
    // destroyed.
    connect(act, &QAction::triggered, grid_, [g = grid_] { g->onCellButtonClicked(); });
    editor = edit;
  } else if (!spec.items.isEmpty() || spec.editable) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(spec.editable);
    // Without this, pressing Enter in an editable list would add the typed text to its items.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(spec.items);
    editor = combo;
  } else {
    editor = new QLineEdit(parent);
  }
  editor->setObjectName(QStringLiteral("flexGridEditor"));
  editor->setFont(grid_->font());
  return editor;
}

void FlexGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  const QString text = index.data(Qt::EditRole).toString();
  const QSignalBlocker block(editor);
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    if (combo->isEditable()) {
      // The inner line edit emits its own signals, which the blocker on the combo box does not
      // hold back.
      const QSignalBlocker blockLine(combo->lineEdit());
      // This match ignores case, and selecting an item overwrites the edit text, so the cell's own
      // text is set afterwards to keep its exact spelling.
      combo->setCurrentIndex(combo->findText(text, Qt::MatchFixedString));
      combo->setEditText(text);
    } else {
      // Text that is not in the list gives index -1, which setModelData takes as no choice, so the
      // cell keeps its text.
      combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly));
    }
  } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    line->setText(text);
    line->selectAll();
  }
}

void FlexGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    if (!combo->isEditable() && combo->currentIndex() < 0) return;  // nothing chosen
    model->setData(index, combo->currentText(), Qt::EditRole);
  } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    model->setData(index, line->text(), Qt::EditRole);
  }
}

void FlexGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const {
  QRect r = option.rect;
  // A list needing more height than the row has grows downwards over the row below; other editors
  // keep the cell's size.
  if (qobject_cast<QComboBox*>(editor)) r.setHeight(std::max(r.height(), editor->sizeHint().height()));
  editor->setGeometry(r);
}

void FlexGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  const int col = index.column();
  // Row-state markers and other control characters are never printed.
  QString text = option->text;
  // Looks first, so that a copy is built only for texts that need one. Tabs and line breaks count
  // too: "A", tab, "B" is shown as "AB".
  bool hasControl = false;
  for (QChar ch : text)
    if (ch.unicode() < 32) { hasControl = true; break; }
  if (hasControl) {
    QString clean;
    for (QChar ch : text)
      if (ch.unicode() >= 32) clean += ch;
    text = clean;
  }
  const FlexGridData* data = grid_->gridData();
  const bool fixed = index.data(FlexGridData::IsFixedRole).toBool();
  if (!fixed) {
    // Only the painted text is formatted, after the control characters are gone; the model is not
    // written.
    const QString format = data->colFormat(col);
    if (!format.isEmpty()) text = formatNumberText(text, format);
  } else if (!index.data(Qt::BackgroundRole).isValid()) {
    option->backgroundBrush = grid_->palette().brush(QPalette::Button);
  }
  option->text = text;
  if (option->features & QStyleOptionViewItem::HasDecoration) {
    // Pictures keep their own alignment (the value button sits at the right).
    const int a = index.data(FlexGridData::PictureAlignmentRole).toInt();
    // Left and centre alignment both place the picture at the left.
    option->decorationPosition = a == flexAlignRightCenter ? QStyleOptionViewItem::Right : QStyleOptionViewItem::Left;
  }
}

void FlexGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const bool fixed = index.data(FlexGridData::IsFixedRole).toBool();
  const int type = index.data(FlexGridData::ColTypeRole).toInt();
  if (type == flexDTBoolean && !fixed) {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The item is drawn without its text first, so the background and selection lie under the
    // check box.
    opt.text.clear();
    opt.features &= ~QStyleOptionViewItem::HasDisplay;
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    QStyleOptionButton box;
    box.rect = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, w);
    box.rect.moveCenter(option.rect.center());
    // Any number other than zero checks the box, so "-1" is on and "0" is off.
    box.state = QStyle::State_Enabled |
                (leadingNumber(index.data(Qt::DisplayRole).toString()) != 0 ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, w);
    return;
  }
  const FlexGridData* data = grid_->gridData();
  if (index.column() == grid_->outlineCol() && !fixed && data->isSubtotal(index.row())) {
    const int level = index.data(FlexGridData::OutlineLevelRole).toInt();
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    // The full cell is drawn without text to fill the indent as well; the base paint then draws
    // the text in the narrowed rectangle, calling initStyleOption again on its own copy.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    QStyleOptionViewItem textOpt = option;
    textOpt.rect.setLeft(option.rect.left() + outlineIndent(level));
    QStyledItemDelegate::paint(painter, textOpt, index);
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    // A dotted line back to the parent level, then the box.
    const int midY = option.rect.center().y();
    if (level > 0) {
      // The line drops from the centre of the parent level's box to this box's left edge: at level
      // 2, px is 22 and the line ends at 32, where outlineBox puts the box.
      const int px = option.rect.left() + 8 + 14 * (level - 1);
      painter->drawLine(px, option.rect.top(), px, midY);
      painter->drawLine(px, midY, px + 10, midY);
    }
    if (data->hasOutlineChildren(index.row())) {
      const QRect box = outlineBox(option.rect, level);
      painter->setPen(option.palette.color(QPalette::Text));
      painter->drawRect(box);
      painter->drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
      // The horizontal bar alone reads as a minus for an open node; the vertical bar turns it into
      // a plus when collapsed.
      if (data->isCollapsed(index.row()))
        painter->drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
    }
    painter->restore();
    return;
  }
  QStyledItemDelegate::paint(painter, option, index);
}

bool FlexGridDelegate::eventFilter(QObject* object, QEvent* event) {
  if (!grid_) return false;
  QWidget* editor = qobject_cast<QWidget*>(object);
  // The inner line edit of an open list reports its keys here too.
  const bool inner = object != grid_->editor_.data();
  if (editor && event->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(event);
    // Copied before the events are raised, so both name the same cell even if a handler changes
    // the edit position.
    const int r = grid_->editRow_, c = grid_->editCol_;
    int code = vbKeyCode(ke);
    if (code) {
      // A handler swallows the key by setting the code to 0, which also keeps Enter, Escape and
      // the others below from ending the edit. Those tests read the key from the event, not from
      // this code.
      emit grid_->KeyDownEdit(r, c, &code, vbShift(ke->modifiers()));
      if (code == 0) return true;
    }
    int ascii = vbKeyAscii(ke);
    if (ascii) {
      const int before = ascii;
      emit grid_->KeyPressEdit(r, c, &ascii);
      if (ascii == 0) return true;
      // A handler may swap the character: changing 97 to 65 types "A" instead of "a". Returning
      // true keeps the original key from being typed as well.
      if (ascii != before && ascii >= 32) {
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
          line->insert(QString(QChar(ascii)));
          return true;
        }
      }
    }
    // Up and down end the edit and move, as Enter ends it in place.
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo && (ke->key() == Qt::Key_Up || ke->key() == Qt::Key_Down)) {
      const int step = ke->key() == Qt::Key_Up ? -1 : 1;
      // The edit ends before the move, so it is finished while the current cell is still the
      // edited one.
      grid_->finishEditing(true);
      grid_->moveBy(step, 0);
      return true;
    }
    // Returning true here and for Escape and Tab keeps the base delegate from also closing the
    // editor in its own way.
    if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
      grid_->finishEditing(true);
      return true;
    }
    if (ke->key() == Qt::Key_Escape) {
      grid_->finishEditing(false);
      return true;
    }
    if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {
      const int step = ke->key() == Qt::Key_Tab ? 1 : -1;
      grid_->finishEditing(true);
      grid_->moveBy(0, step);
      return true;
    }
  }
  // The base class treats the object it is given as the editor itself and may commit or close it,
  // for instance on focus loss, so events of the inner line edit must not reach it.
  if (inner) return false;
  return QStyledItemDelegate::eventFilter(object, event);
}

}  // namespace tarvik::ui

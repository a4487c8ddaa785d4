#include "support/layout_check.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QToolBar>
#include <QTreeView>
#include <QTableView>

#include <algorithm>
#include <vector>

namespace tarvik::test {

namespace {

// What is drawn for the user: a control, or the words of a frame's caption.
struct Piece {
  QRect rect;  // in the window's coordinates
  QString name;
};

bool IsControl(const QWidget* w) {
  return qobject_cast<const QLabel*>(w) || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractScrollArea*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QToolBar*>(w) ||
         qobject_cast<const QTabBar*>(w);
}

QString NameOf(const QWidget* w) {
  if (!w->objectName().isEmpty()) return w->objectName();
  QString text;
  if (auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
  return QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" \"") + text + QChar('"');
}

int TextWidth(const QFontMetrics& fm, const QString& text) {
  int width = 0;
  for (const QString& line : text.split(QChar('\n'))) width = std::max(width, fm.horizontalAdvance(line));
  return width;
}

// The words of a frame's caption where the style draws them; the leading
// blanks are left out (they make room for a control placed over them).
QRect CaptionRect(QGroupBox* box) {
  QStyleOptionGroupBox opt;
  opt.initFrom(box);
  opt.text = box->title();
  opt.lineWidth = 1;
  opt.textAlignment = box->alignment();
  opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
  if (label.isEmpty()) return {};
  const QString title = box->title();
  qsizetype lead = 0;
  while (lead < title.size() && title.at(lead) == QChar(' ')) ++lead;
  const QFontMetrics fm = box->fontMetrics();
  return {label.left() + fm.horizontalAdvance(title.left(lead)), label.top(),
          fm.horizontalAdvance(title.trimmed()), label.height()};
}

QString Fault(const QString& name, int need, int has) {
  return QStringLiteral("%1: text needs %2 px, has %3").arg(name).arg(need).arg(has);
}

void HeaderFaults(const QString& name, QAbstractItemView* view, QStringList& faults) {
  QHeaderView* header = nullptr;
  if (auto* tree = qobject_cast<QTreeView*>(view)) header = tree->header();
  if (auto* table = qobject_cast<QTableView*>(view)) header = table->horizontalHeader();
  if (!header || header->isHidden() || !view->model()) return;
  const QFontMetrics fm(header->font());
  const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  int last = -1;
  for (int c = 0; c < header->count(); ++c)
    if (!header->isSectionHidden(c) && header->sectionSize(c) > 0) last = c;
  for (int c = 0; c < header->count(); ++c) {
    const int width = header->sectionSize(c);
    if (header->isSectionHidden(c) || width <= 0) continue;
    if (c == last && header->stretchLastSection()) continue;
    const QString text = view->model()->headerData(c, Qt::Horizontal).toString();
    if (text.isEmpty()) continue;
    const int need = fm.horizontalAdvance(text) + margins;
    if (need > width)
      faults << QStringLiteral("%1: header \"%2\" needs %3 px, has %4").arg(name, text).arg(need).arg(width);
  }
}

// A list without a header shortens no item with an ellipsis.
void ItemFaults(const QString& name, QAbstractItemView* view, QStringList& faults) {
  auto* tree = qobject_cast<QTreeView*>(view);
  QAbstractItemModel* model = view->model();
  if (!model || (tree && !tree->header()->isHidden()) || qobject_cast<QTableView*>(view)) return;
  const int width = tree ? tree->columnWidth(0) : view->viewport()->width();
  const int rows = std::min(model->rowCount(), 500);
  for (int r = 0; r < rows; ++r) {
    const QModelIndex index = model->index(r, 0);
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.features |= QStyleOptionViewItem::HasDisplay;
    if (index.data(Qt::CheckStateRole).isValid()) option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const int need = view->itemDelegateForIndex(index)->sizeHint(option, index).width();
    if (need > width) {
      faults << QStringLiteral("%1: item \"%2\" needs %3 px, has %4").arg(name, index.data().toString()).arg(need).arg(width);
      return;
    }
  }
}

void TextFaults(QWidget* w, QStringList& faults) {
  const QString name = NameOf(w);
  if (auto* label = qobject_cast<QLabel*>(w)) {
    if (label->wordWrap() || label->text().isEmpty() || label->textFormat() == Qt::RichText) return;
    const int need = TextWidth(label->fontMetrics(), label->text());
    const QRect room = label->contentsRect();
    if (need > room.width()) faults << Fault(name, need, room.width());
    if (label->fontMetrics().height() > room.height() + 2)
      faults << QStringLiteral("%1: text needs %2 px high, has %3").arg(name).arg(label->fontMetrics().height()).arg(room.height());
  } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
    auto* button = static_cast<QAbstractButton*>(w);
    if (button->text().trimmed().isEmpty()) return;
    const int need = button->sizeHint().width();
    if (need > button->width()) faults << Fault(name, need, button->width());
  } else if (auto* push = qobject_cast<QPushButton*>(w)) {
    const int need = TextWidth(push->fontMetrics(), push->text()) + 4;
    if (!push->text().isEmpty() && need > push->width()) faults << Fault(name, need, push->width());
  } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
    // A tab's caption fits between the style's padding.
    const int padding = tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
    for (int i = 0; i < tabs->count(); ++i) {
      const int need = TextWidth(tabs->fontMetrics(), tabs->tabText(i)) + padding;
      if (tabs->isTabVisible(i) && need > tabs->tabRect(i).width())
        faults << Fault(QStringLiteral("%1 tab \"%2\"").arg(name, tabs->tabText(i).trimmed()), need,
                        tabs->tabRect(i).width());
    }
  } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
    HeaderFaults(name, view, faults);
    ItemFaults(name, view, faults);
  }
}

// Where a caption's words stand, by its alignment: the vertical middle of
// its text line.
double TextMiddle(const QLabel* label) {
  const QRect room = label->contentsRect();
  const int line = label->fontMetrics().height();
  const Qt::Alignment a = label->alignment();
  if (a & Qt::AlignTop) return room.top() + line / 2.0;
  if (a & Qt::AlignBottom) return room.bottom() + 1 - line / 2.0;
  return room.top() + room.height() / 2.0;
}

bool IsField(const QWidget* w) {
  if (auto* box = qobject_cast<const QCheckBox*>(w)) return box->text().trimmed().isEmpty();
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w);
}

// A caption just before its field on the same row stands level with the
// field's text, not a few pixels above or below it.
void RowFaults(QWidget* parent, QStringList& faults) {
  QList<QLabel*> labels;
  QList<QWidget*> fields;
  for (QObject* o : parent->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->isWindow() || w->isHidden()) continue;
    if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap() && !label->text().trimmed().isEmpty())
      labels << label;
    else if (IsField(w))
      fields << w;
  }
  for (QLabel* label : labels)
    for (QWidget* field : fields) {
      const QRect l = label->geometry(), f = field->geometry();
      const int gap = f.left() - (l.right() + 1);
      const int shared = std::min(l.bottom(), f.bottom()) - std::max(l.top(), f.top()) + 1;
      if (gap < -2 || gap > 24 || 2 * shared < std::min(l.height(), f.height())) continue;
      // A caption box beside several rows, or a field of several lines,
      // has its caption at its top by design.
      if (l.height() > f.height() + 8 || f.height() > 2 * field->fontMetrics().height() + 8) continue;
      const double off = l.top() + TextMiddle(label) - (f.top() + f.height() / 2.0);
      if (off > 1.0 || off < -1.0)
        faults << QStringLiteral("%1: caption stands %2 px %3 its field %4")
                      .arg(NameOf(label))
                      .arg(qAbs(off), 0, 'f', 1)
                      .arg(off > 0 ? QStringLiteral("below") : QStringLiteral("above"), NameOf(field));
    }
}

void Collect(QWidget* window, QWidget* parent, std::vector<Piece>& pieces, QStringList& faults) {
  RowFaults(parent, faults);
  for (QObject* o : parent->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->isWindow() || !w->isVisibleTo(window)) continue;
    const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
    // A line or splitter (a label without text) may reach past its frame,
    // which clips it: it has nothing that could be cut.
    const auto* bare = qobject_cast<QLabel*>(w);
    const bool line = bare && bare->text().trimmed().isEmpty() && bare->pixmap().isNull();
    if (!line && !parent->rect().contains(w->geometry()))
      faults << QStringLiteral("%1: lies outside %2 (%3,%4 %5x%6 in %7x%8)")
                    .arg(NameOf(w), NameOf(parent))
                    .arg(w->x())
                    .arg(w->y())
                    .arg(w->width())
                    .arg(w->height())
                    .arg(parent->width())
                    .arg(parent->height());
    if (IsControl(w)) {
      const auto* label = qobject_cast<QLabel*>(w);
      // A toolbar draws only its buttons: the rest of its strip may hold
      // another control, as a window's top right corner does.
      QRect drawn = inWindow;
      if (auto* bar = qobject_cast<QToolBar*>(w)) drawn = bar->childrenRect().translated(inWindow.topLeft());
      // A tab strip draws only its tabs: the pages' controls stand on the
      // rest of it.
      if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        QRect tabRects;
        for (int i = 0; i < tabs->count(); ++i) tabRects |= tabs->tabRect(i);
        drawn = tabRects.translated(inWindow.topLeft());
      }
      if (!label || !label->text().trimmed().isEmpty()) pieces.push_back({drawn, NameOf(w)});
      TextFaults(w, faults);
      continue;
    }
    if (auto* box = qobject_cast<QGroupBox*>(w); box && !box->title().trimmed().isEmpty()) {
      const QRect caption = CaptionRect(box);
      if (!caption.isEmpty())
        pieces.push_back({caption.translated(w->mapTo(window, QPoint(0, 0))), NameOf(w) + QStringLiteral(" caption")});
    }
    Collect(window, w, pieces, faults);
  }
}

}  // namespace

QStringList LayoutFaults(QWidget* window) {
  std::vector<Piece> pieces;
  QStringList faults;
  Collect(window, window, pieces, faults);
  for (size_t i = 0; i < pieces.size(); ++i)
    for (size_t j = i + 1; j < pieces.size(); ++j) {
      const QRect both = pieces[i].rect.intersected(pieces[j].rect);
      // A pixel of rounding between neighbours placed in twips is no overlap.
      if (both.width() > 1 && both.height() > 1)
        faults << QStringLiteral("%1 overlaps %2 by %3x%4 px at %5,%6")
                      .arg(pieces[i].name, pieces[j].name)
                      .arg(both.width())
                      .arg(both.height())
                      .arg(both.x())
                      .arg(both.y());
    }
  return faults;
}

}  // namespace tarvik::test

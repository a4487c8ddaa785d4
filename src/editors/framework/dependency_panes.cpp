#include "editors/framework/dependency_panes.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

#include "platform/ui/twips.h"

namespace tarvik::editors {

namespace {

using ui::Twips::height;
using ui::Twips::left;
using ui::Twips::top;
using ui::Twips::width;

constexpr int kLine = 60;     // the splitter's width, and the margin around the lists
constexpr int kTop = 300;     // the lists' top, below their captions
constexpr int kCaption = 60;  // the captions' top

void Place(QWidget* w, double l, double t, double wi, double h) {
  ui::Twips::setGeometry(w, int(std::lround(l)), int(std::lround(t)), std::max(0, int(std::lround(wi))),
                         std::max(0, int(std::lround(h))));
}
void PlaceCaption(QWidget* caption, int l, int w) { Place(caption, l, kCaption, w, height(caption)); }
void MoveCaption(QWidget* caption, int l) { Place(caption, l, kCaption, width(caption), height(caption)); }

}  // namespace

void LayoutDependencyPanes(const DependencyPanes& p, double& ratio) {
  const int w = width(p.page), h = height(p.page);
  if (ratio * (w - 120) - kLine <= kLine) ratio = 0;
  if ((1 - ratio) * (w - 120) - kLine <= kLine) ratio = 1;
  const int listHeight = h - 360;
  if (ratio == 0) {
    p.lvwRef->hide();
    p.lblRef->hide();
    Place(p.lblLineX, 0, kTop, kLine, listHeight);
    Place(p.lvwRefBy, kLine, kTop, w - 120, listHeight);
    MoveCaption(p.lblRefBy, left(p.lvwRefBy));
    p.lvwRefBy->show();
    p.lblRefBy->show();
    return;
  }
  const double refWidth = ratio == 1 ? w - 120 : ratio * (w - 90) - kLine;
  Place(p.lvwRef, kLine, kTop, refWidth, listHeight);
  PlaceCaption(p.lblRef, kLine, width(p.lvwRef));
  Place(p.lblLineX, left(p.lvwRef) + width(p.lvwRef), top(p.lvwRef), kLine, height(p.lvwRef));
  p.lvwRef->show();
  p.lblRef->show();
  if (ratio == 1) {
    p.lvwRefBy->hide();
    p.lblRefBy->hide();
    return;
  }
  const int l = left(p.lblLineX) + width(p.lblLineX);
  Place(p.lvwRefBy, l, kTop, w - (l + kLine), listHeight);
  MoveCaption(p.lblRefBy, left(p.lvwRefBy));
  p.lvwRefBy->show();
  p.lblRefBy->show();
}

void DragDependencySplitter(const DependencyPanes& panes, double& ratio, QWidget* source, QWidget* target, int x,
                            int /*y*/) {
  int position = 0;
  if (target == source)
    position = left(target) + x;
  else if (target == source->parentWidget())
    position = x;
  else if (target->parentWidget() != source->parentWidget())
    return;  // the editor form, or a control beside the pages
  else
    position = left(target) + x;
  const int span = width(panes.page) - 120;
  // A page too narrow to divide shows the References list alone.
  ratio = span > 0 ? double(position - 30) / span : 1;
  LayoutDependencyPanes(panes, ratio);
}

}  // namespace tarvik::editors

#include "worksheets/sql_pane.h"


#include <algorithm>

#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "worksheets/worksheet_layout.h"

namespace tarvik::worksheets {

using ui::Twips::top;

void LayoutSqlPane(const SqlPaneControls& pane, double& splitRatio) {
  const int scaleWidth = ui::Twips::width(pane.window);
  const int scaleHeight = ui::Twips::height(pane.window);
  const int tbHeight = ui::Twips::toTwips(pane.toolbar->sizeHint().height());
  const int sbHeight = ui::Twips::toTwips(pane.statusBar->sizeHint().height());
  // The snap reads the status bar where it stood before this layout moves it.
  const int oldSbTop = pane.statusBar->y() > 0 ? top(pane.statusBar) : scaleHeight - sbHeight;
  splitRatio = SnapSplitRatio(splitRatio, oldSbTop - 30 - tbHeight - 30 - 240);

  ui::Twips::setGeometry(pane.toolbar, 0, 30, scaleWidth, tbHeight);
  const int sbTop = scaleHeight - sbHeight;
  ui::Twips::setGeometry(pane.statusBar, 0, sbTop, scaleWidth, sbHeight);
  const int paneTop = 30 + tbHeight + 30;
  const int room = std::max(0, sbTop - 30 - tbHeight - 30);
  if (pane.grid->isVisibleTo(pane.window)) {
    const int sqlHeight = std::clamp(static_cast<int>(room * splitRatio), 0, room);
    ui::Twips::setGeometry(pane.editor, 0, paneTop, scaleWidth, sqlHeight);
    const int lineTop = paneTop + sqlHeight;
    ui::Twips::setGeometry(pane.line, 0, lineTop, scaleWidth, 60);
    ui::Twips::setGeometry(pane.grid, 0, lineTop + 60, scaleWidth, std::max(0, sbTop - lineTop - 60));
  } else {
    ui::Twips::setGeometry(pane.editor, 0, paneTop, scaleWidth, room);
  }
  if (pane.history->isVisibleTo(pane.window))
    ui::Twips::setGeometry(pane.history, 0, 30 + tbHeight, scaleWidth, std::max(0, sbTop - 30 - tbHeight - 60));
}

// Only the pane's own splitter line moves it; the main window's splitter
// keeps the pointer to itself while it is dragged.
void DragSqlPaneSplitter(const SqlPaneControls& pane, QWidget* source, QWidget* target, int yTwips,
                         double& splitRatio) {
  if (source != pane.line) return;
  int y = yTwips;
  if (target == pane.line) {
    if (yTwips == 0) return;
    y = top(pane.line) + yTwips;
  } else if (target != pane.window) {
    y = top(target) + yTwips;
  }
  splitRatio = DraggedSplitRatio(splitRatio, y, top(pane.toolbar) + ui::Twips::height(pane.toolbar),
                                 top(pane.statusBar));
  LayoutSqlPane(pane, splitRatio);
}

void ShowSqlHistoryList(const SqlPaneControls& pane, bool shown, double& splitRatio) {
  if (shown) {
    pane.history->show();
    LayoutSqlPane(pane, splitRatio);
    pane.editor->hide();
    pane.grid->hide();
    pane.history->raise();
    pane.history->setFocus();
  } else {
    pane.editor->show();
    pane.grid->show();
    pane.history->hide();
    LayoutSqlPane(pane, splitRatio);
  }
}

}  // namespace tarvik::worksheets

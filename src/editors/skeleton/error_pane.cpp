/*
 * Fills a grid with a statement's compile errors and divides a page's height between the
 * statement's text and that grid. The layout reads the grid's row count, so the grid is filled
 * before the page is laid out. The caller owns the split as a ratio: a drag yields a raw one, and
 * the layout corrects it in place.
 */
#include "editors/skeleton/error_pane.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

#include "core/messages.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/twips.h"

namespace tarvik::editors {

namespace {

namespace tw = ui::Twips;

double Round5(double value) { return std::round(value * 100000.0) / 100000.0; }

}  // namespace

void FillErrorGrid(ui::FlexGrid* grid, ado::Recordset& rs) {
  grid->setRows(0);
  try {
    for (; !rs.Eof(); rs.MoveNext()) {
      const int row = grid->rows();
      grid->setRows(row + 1);
      for (int c = 0; c < 3; ++c) grid->setTextMatrix(row, c, core::FieldText(rs.Fields(c)));
    }
  } catch (...) {
    core::CloseQuietly(rs);
    throw;
  }
  rs.Close();
}

void LayoutErrorSplit(QWidget* page, int top, QWidget* text, ui::SplitterBar* bar, ui::FlexGrid* grid,
                      double& ratio) {
  try {
    const int w = tw::width(page), h = tw::height(page);
    const double free = h - top - 60;
    if (grid->rows() == 0 || free <= 0) {
      tw::setGeometry(text, 60, top, w - 120, std::max(0, int(free)));
      bar->hide();
      grid->hide();
      return;
    }
    double r = ratio;
    // 660 is the 600 a pane keeps plus its 60 margin, and the 0.00005 stops rounding from landing
    // just under it. With 3000 free and a ratio of 0.1 the text would get 240, so r becomes
    // 0.22005 and the text 600.
    if (free * r - 60 < 600) r = Round5(660 / free + 0.00005);
    if (free * (1 - r) - 60 < 600) r = Round5(1 - 660 / free + 0.00005);
    // A page too low for both panes (a window not laid out yet) leaves the
    // split where it was, so the next size gets it back.
    if (free >= 1320) ratio = r;
    tw::setGeometry(text, 60, top, w - 120, std::max(0, int(free * r - 60)));
    const int barTop = tw::top(text) + tw::height(text) + 30;
    tw::setGeometry(bar, 0, barTop, w, 60);
    const int gridTop = barTop + 60 + 30;
    tw::setGeometry(grid, 60, gridTop, tw::width(text), std::max(0, h - 60 - gridTop));
    bar->show();
    grid->show();
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

// Near the page's edges the result can fall outside 0 to 1; LayoutErrorSplit pulls it back when it
// next runs.
double DraggedErrorSplit(const QWidget* page, int x, int y, double ratio) {
  const int w = tw::width(page), h = tw::height(page);
  if (x < 0 || y < 0 || x > w || y > h || h <= 120) return ratio;
  return double(y - 60) / (h - 120);
}

}  // namespace tarvik::editors

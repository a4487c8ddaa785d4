#include "worksheets/worksheet_layout.h"

#include <cmath>

namespace tarvik::worksheets {

namespace {
double round5(double v) { return std::round(v * 100000.0) / 100000.0; }
}  // namespace

double SnapSplitRatio(double ratio, double available) {
  if (available <= 0) return ratio;
  if (available * ratio < 600) ratio = round5(600 / available + 0.00005);
  if (available * (1 - ratio) < 600) ratio = round5(1 - 600 / available + 0.00005);
  return ratio;
}

double DraggedSplitRatio(double oldRatio, int y, int toolbarBottom, int statusTop) {
  const double room = statusTop - toolbarBottom - 30 - 120;
  if (room <= 0) return oldRatio;
  return (y - toolbarBottom - 30 - 60) / room;
}

}  // namespace tarvik::worksheets

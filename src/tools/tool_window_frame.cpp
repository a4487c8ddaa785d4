#include "tools/tool_window_frame.h"

#include <QResizeEvent>

#include <cmath>

#include "core/activation.h"
#include "platform/ui/controls.h"
#include "platform/ui/design_size.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"

namespace tarvik::tools {

namespace {

constexpr int kMinWidth = 7500;
constexpr int kMinHeight = 6180;

double Round5(double v) { return std::round(v * 100000.0) / 100000.0; }

}  // namespace

double BoundPaneSplitRatio(int height, double ratio) {
  const double inner = height - 120;
  if (inner <= 0) return ratio;
  if (inner * ratio - 60 < 600) ratio = Round5(660 / inner + 0.00005);
  if (inner * (1 - ratio) - 60 < 600) ratio = Round5(1 - 660 / inner + 0.00005);
  return ratio;
}

ToolWindowFrame::ToolWindowFrame(const QString& caption, bool withSplitter, QWidget* parent) : QWidget(parent) {
  setWindowTitle(caption);
  Toolbar = new ui::Toolbar(this);
  Toolbar->setObjectName(QStringLiteral("Toolbar"));
  fraBorder1 = new QWidget(this);
  fraBorder1->setObjectName(QStringLiteral("fraBorder1"));
  if (withSplitter) {
    lblLineY = new ui::SplitterBar(Qt::Horizontal, fraBorder1);
    lblLineY->setObjectName(QStringLiteral("lblLineY"));
    connect(lblLineY, &ui::SplitterBar::DragOver, this,
            [this](int x, int y) { DragToolSplitter(lblLineY, fraBorder1, x, y); });
  }
  connect(Toolbar, &ui::Toolbar::ButtonClick, this, &ToolWindowFrame::DispatchToolKey);
  ui::Twips::resize(this, kMinWidth, kMinHeight);

  core::WindowActivation::Steps steps;
  steps.fonts = [this] {
    ApplyToolFonts();
    update();
  };
  steps.first = [this] { FirstActivationWork(); };
  activation_ = new core::WindowActivation(this, std::move(steps));
}

ToolWindowFrame::~ToolWindowFrame() = default;

void ToolWindowFrame::SetPanes(QWidget* upper, QWidget* lower) {
  upperPane_ = upper;
  lowerPane_ = lower;
  ResizeToolWindow();
}

bool ToolWindowFrame::FirstActivation() const { return activation_->FirstActivation(); }
int32_t ToolWindowFrame::AppliedFontGeneration() const { return activation_->AppliedFontGeneration(); }
void ToolWindowFrame::Form_Activate() { activation_->Activate(); }

void ToolWindowFrame::DispatchToolKey(const QString& key) {
  if (key == QLatin1String("refresh")) {
    RefreshToolWindow();
  } else if (key == QLatin1String("apply")) {
    ApplyToolWindow();
  } else if (key == QLatin1String("close")) {
    ui::FrameOf(this)->close();
  } else {
    DispatchOwnKey(key);
  }
}

bool ToolWindowFrame::DispatchOwnKey(const QString&) { return false; }

int ToolWindowFrame::LayoutHeaderRow(int toolbarBottom) { return toolbarBottom; }

bool ToolWindowFrame::ShowsBothPanes() const { return lblLineY != nullptr && lowerPane_ != nullptr; }

void ToolWindowFrame::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  ResizeToolWindow();
}

void ToolWindowFrame::ResizeToolWindow() {
  if (inResize_) return;
  if (ui::FrameOf(this)->isMinimized()) return;
  inResize_ = true;
  // A normal window never gets smaller than its opening size; a maximized
  // one takes what the main window gives it.
  ui::GrowToDesignSize(this, kMinWidth, kMinHeight);
  ui::Twips::move(Toolbar, 0, 30);
  const int top = LayoutHeaderRow(30 + ui::Twips::height(Toolbar));
  ui::Twips::setGeometry(fraBorder1, 0, top, ui::Twips::width(this), std::max(0, ui::Twips::height(this) - top));
  LayoutToolPanes();
  inResize_ = false;
}

void ToolWindowFrame::LayoutToolPanes() {
  if (!upperPane_) return;
  const int H = ui::Twips::height(fraBorder1);
  const int W = ui::Twips::width(fraBorder1);
  const bool both = ShowsBothPanes();
  if (lblLineY) lblLineY->setVisible(both);
  if (lowerPane_) lowerPane_->setVisible(both);
  // A frame too small to hold the panes (a maximized window in a tiny main
  // window) keeps its panes where they are.
  if (H <= 120 || W <= 120) return;
  if (!both) {
    ui::Twips::setGeometry(upperPane_, 60, 60, W - 120, H - 120);
    return;
  }
  PaneSplitRatio = BoundPaneSplitRatio(H, PaneSplitRatio);
  const int upperHeight = std::max(0, int((H - 120) * PaneSplitRatio - 60));
  ui::Twips::setGeometry(upperPane_, 60, 60, W - 120, upperHeight);
  const int lineTop = 60 + upperHeight + 30;
  ui::Twips::setGeometry(lblLineY, 0, lineTop, W, 60);
  const int lowerTop = lineTop + 60 + 30;
  ui::Twips::setGeometry(lowerPane_, 60, lowerTop, W - 120, std::max(0, H - 60 - lowerTop));
}

void ToolWindowFrame::DragToolSplitter(QWidget* source, QWidget* target, int, int y) {
  if (!lblLineY || source != lblLineY || !ShowsBothPanes()) return;
  int p = 0;
  if (target == fraBorder1)
    p = y;
  else if (target && target->parentWidget() == fraBorder1)
    p = y + ui::Twips::top(target);
  else
    return;
  const int H = ui::Twips::height(fraBorder1);
  if (H <= 120) return;
  PaneSplitRatio = double(p - 60) / (H - 120);
  LayoutToolPanes();
}

}  // namespace tarvik::tools

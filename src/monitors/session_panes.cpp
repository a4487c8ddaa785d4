#include "monitors/session_panes.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/activation.h"
#include "core/fillers.h"
#include "core/fonts.h"
#include "core/frmedit.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/queries.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "monitors/monitor_sql.h"
#include "platform/ado/command.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/design_size.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"

namespace tarvik::monitors {

namespace {

constexpr int kMinWidth = 7500;
constexpr int kMinHeight = 6180;

// A ratio that leaves one side below `minimum` becomes that side's
// minimum share (plus a hair), first for the near side, then the far one.
void clampRatio(double& ratio, double room, double minimum) {
  if (room <= 0) return;
  if (room * ratio - minimum < 0) ratio = RoundRatio(minimum / room + 0.00005);
  if (room * (1 - ratio) - minimum < 0) ratio = RoundRatio(1 - minimum / room + 0.00005);
}

void placeRightPanes(const PaneFrame& f, const SplitRatios& r, PanePlaces& p, double textGap) {
  const PaneRect& cur = p.fgCursor;
  p.txtSQL = {cur.width + 120, cur.top, f.width - cur.width - 120, cur.height, true};
  p.lblLineW = {cur.width + 30, cur.top, 60, cur.height, true};
  if (!f.bindRows) {
    p.fgBindCapture.visible = false;
    p.lblLineH2.visible = false;
    return;
  }
  p.txtSQL.height = cur.height * r.text - textGap;
  const double bindTop = p.txtSQL.top + p.txtSQL.height + 120;
  p.fgBindCapture = {p.txtSQL.left, bindTop, p.txtSQL.width, f.height - p.txtSQL.top - p.txtSQL.height - 120, true};
  p.lblLineH2 = {p.txtSQL.left, bindTop - 90, f.width - p.txtSQL.left, 60, true};
}

double lowerBand(const PaneFrame& f, const PanePlaces& p) {
  return f.height - (p.fgSession.top + p.fgSession.height + 30) - 120;
}

// The edges are rounded, not the sizes: panes that end at the window's edge
// end there in pixels too.
void setPlace(QWidget* w, const PaneRect& r) {
  if (!w) return;
  const auto px = [](double twips) { return ui::Twips::toPixels(static_cast<int>(std::lround(twips))); };
  const int left = px(r.left), top = px(r.top);
  w->setGeometry(left, top, std::max(0, px(r.left + std::max(0.0, r.width)) - left),
                 std::max(0, px(r.top + std::max(0.0, r.height)) - top));
  w->setVisible(r.visible);
}

}  // namespace

double RoundRatio(double value) { return std::nearbyint(value * 100000.0) / 100000.0; }

PanePlaces LayoutSessionPanes(const PaneFrame& f, SplitRatios& r) {
  PanePlaces p;
  const double avail = f.height - (f.toolbarTop + 30) - 120;
  clampRatio(r.session, avail, 600);
  if (f.width > 0) {
    if (f.width * r.cursor - 60 < 300) r.cursor = RoundRatio(360 / f.width + 0.00005);
    if ((1 - r.cursor) * f.width - 60 < 300) r.cursor = 1 - RoundRatio(360 / f.width + 0.00005);
  }
  if (f.filterBoxes) {
    p.cboItem = {4200, 60, f.cboItemWidth, 0, true};
    const double left = 4200 + f.cboItemWidth + 60;
    p.cboData = {left, 60, f.width - left > 3600 ? 3600 : f.width - left, 0, true};
  }
  p.fgSession = {0, f.toolbarTop + 30, f.width, avail * r.session, true};
  p.lblLine = {0, p.fgSession.top + p.fgSession.height + 30, f.width, 60, true};
  clampRatio(r.text, lowerBand(f, p), 300);
  const double cursorTop = p.lblLine.top + p.lblLine.height + 30;
  if (f.sqlDown) {
    p.fgCursor = {0, cursorTop, f.width * r.cursor - 60, f.height - cursorTop, true};
    placeRightPanes(f, r, p, 60);
  } else {
    p.fgCursor = {0, cursorTop, f.width, f.height - cursorTop, true};
    p.txtSQL.visible = p.fgBindCapture.visible = p.lblLineW.visible = p.lblLineH2.visible = false;
  }
  return p;
}

void PlaceBindPanes(const PaneFrame& f, SplitRatios& r, PanePlaces& p) {
  clampRatio(r.text, lowerBand(f, p), 300);
  placeRightPanes(f, r, p, 0);
}

// ------------------------------------------------------------- the window

SessionPanesWindow::SessionPanesWindow(const QString& caption, const QString& action, bool filterBoxes,
                                       std::initializer_list<Button> buttons, QWidget* parent)
    : QWidget(parent), action_(action), filterBoxes_(filterBoxes) {
  setWindowTitle(caption);
  toolbar_ = new ui::Toolbar(this);
  toolbar_->setObjectName(QStringLiteral("Toolbar"));
  for (const Button& b : buttons) {
    if (!*b.key) {
      toolbar_->addButton(QString(), QString(), ui::tbrSeparator);
      continue;
    }
    // Each button shows the picture of its own key.
    toolbar_->addButton(QString::fromLatin1(b.key), QString::fromLatin1(b.key), b.style, QString::fromLatin1(b.toolTip));
  }
  connect(toolbar_, &ui::Toolbar::ButtonClick, this, [this](const QString& key) { ButtonClick(key); });

  auto grid = [this](const char* name, int cols) {
    auto* g = new ui::FlexGrid(this);
    g->setObjectName(QString::fromLatin1(name));
    g->setRows(1);
    g->setCols(cols);
    g->setFixedRows(1);
    g->setFixedCols(cols > 1 ? 1 : 0);
    g->setSelectionMode(ui::flexSelectionByRow);
    g->setAllowUserResizing(true);
    g->setExplorerBar(ui::flexExSortAndMove);
    g->setEditable(ui::flexEDNone);
    return g;
  };
  fgSession_ = grid("fgSession", 1);
  fgSession_->setFrozenCols(2);
  fgCursor_ = grid("fgCursor", 2);
  fgBindCapture_ = grid("fgBindCapture", 1);
  lblLine_ = new ui::SplitterBar(Qt::Horizontal, this);
  lblLine_->setObjectName(QStringLiteral("lblLine"));
  lblLineW_ = new ui::SplitterBar(Qt::Vertical, this);
  lblLineW_->setObjectName(QStringLiteral("lblLineW"));
  lblLineH2_ = new ui::SplitterBar(Qt::Horizontal, this);
  lblLineH2_->setObjectName(QStringLiteral("lblLineH2"));
  txtSQL_ = new ui::RichTextBox(this);
  txtSQL_->setObjectName(QStringLiteral("txtSQL"));
  for (ui::SplitterBar* bar : {lblLine_, lblLineW_, lblLineH2_})
    connect(bar, &ui::SplitterBar::DragOver, this,
            [this, bar](int x, int y) { DragSessionSplitter(bar, this, x, y); });

  connect(fgCursor_, &ui::FlexGrid::AfterRowColChange, this,
          [this](int oldRow, int, int newRow, int newCol) {
            // only the statement text can be opened, through its cell button
            const bool sqlCell = newRow > 0 && newCol > 0 &&
                                 fgCursor_->textMatrix(0, newCol).toUpper() == QLatin1String("SQL_TEXT");
            fgCursor_->setEditable(sqlCell ? ui::flexEDKbdMouse : ui::flexEDNone);
            CursorRowChange(oldRow, newRow);
          });
  connect(fgCursor_, &ui::FlexGrid::BeforeMoveColumn, this,
          [this](int col, int* position) { GuardCursorMove(col, position); });
  connect(fgCursor_, &ui::FlexGrid::CellButtonClick, this, [this](int row, int) { ShowCursorText(row); });

  ui::Twips::resize(this, kMinWidth, kMinHeight);

  core::WindowActivation::Steps steps;
  steps.each = [this] {
    toolbar_->setButtonVisible(QStringLiteral("sql"), core::OracleVersion >= 10);
    core::SetModuleAdo(core::MainConnection.get(), QStringLiteral("Tarvik"), action_);
  };
  steps.fonts = [this] { ApplyFonts(); };
  steps.first = [this] {
    FirstLoad();
    Resize();
  };
  activation_ = new core::WindowActivation(this, std::move(steps));
}

SessionPanesWindow::~SessionPanesWindow() = default;

bool SessionPanesWindow::FirstActivation() const { return activation_->FirstActivation(); }

void SessionPanesWindow::Form_Activate() { activation_->Activate(); }

void SessionPanesWindow::ApplyFonts() {
  for (ui::FlexGrid* g : {fgSession_, fgCursor_, fgBindCapture_}) core::ApplyFontSetting(g, core::GridFont);
}

void SessionPanesWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Resize();
}

void SessionPanesWindow::Resize() {
  if (ui::KeepDesignSize(this, kMinWidth, kMinHeight)) return;
  const int tbHeight = ui::Twips::toTwips(toolbar_->sizeHint().height());
  ui::Twips::setGeometry(toolbar_, 0, 30, ui::Twips::toTwips(width()), tbHeight);
  LayoutSessionPanes();
}

PaneFrame SessionPanesWindow::Frame() const {
  PaneFrame f;
  f.width = ui::Twips::toTwips(width());
  f.height = ui::Twips::toTwips(height());
  f.toolbarHeight = ui::Twips::height(toolbar_);
  f.toolbarTop = ui::Twips::top(toolbar_) + f.toolbarHeight;
  f.sqlDown = toolbar_->buttonValue(QStringLiteral("sql")) == 1;
  f.bindRows = fgBindCapture_->rows() > 1;
  f.filterBoxes = filterBoxes_;
  if (cboItem_) f.cboItemWidth = ui::Twips::width(cboItem_);
  return f;
}

void SessionPanesWindow::Apply(const PanePlaces& p) {
  if (filterBoxes_) {
    if (cboItem_) ui::Twips::move(cboItem_, static_cast<int>(p.cboItem.left), static_cast<int>(p.cboItem.top));
    if (cboData_) {
      ui::Twips::move(cboData_, static_cast<int>(p.cboData.left), static_cast<int>(p.cboData.top));
      ui::Twips::resize(cboData_, std::max(0, static_cast<int>(p.cboData.width)), ui::Twips::height(cboData_));
    }
  }
  setPlace(fgSession_, p.fgSession);
  setPlace(lblLine_, p.lblLine);
  setPlace(fgCursor_, p.fgCursor);
  setPlace(lblLineW_, p.lblLineW);
  setPlace(txtSQL_, p.txtSQL);
  setPlace(lblLineH2_, p.lblLineH2);
  setPlace(fgBindCapture_, p.fgBindCapture);
}

void SessionPanesWindow::LayoutSessionPanes() {
  const PaneFrame f = Frame();
  // too small a window for the panes: leave them where they are
  if (f.height - (f.toolbarTop + 30) - 120 <= 0 || f.width <= 0) return;
  Apply(monitors::LayoutSessionPanes(f, ratios_));
  laidOut_ = true;
}

void SessionPanesWindow::DragSessionSplitter(QWidget* source, QWidget* over, int x, int y) {
  if (!source || source->parentWidget() != this) return;
  const double w = ui::Twips::toTwips(width());
  const double h = ui::Twips::toTwips(height());
  const bool self = over == this;
  const double overLeft = self ? 0 : ui::Twips::left(over);
  const double overTop = self ? 0 : ui::Twips::top(over);
  if (source == lblLineW_) {
    if (over == lblLineW_ && x == 0) return;
    ratios_.cursor = (overLeft + x - 60) / (w - 120);
  } else if (source == lblLine_) {
    if (over == lblLine_ && y == 0) return;
    const double top = ui::Twips::top(fgSession_);
    ratios_.session = (overTop + y - top - 60) / (h - top - 120);
  } else {
    const double top = ui::Twips::top(txtSQL_);
    ratios_.text = (overTop + y - top - 60) / (h - top - 120);
  }
  LayoutSessionPanes();
}

void SessionPanesWindow::FitColumns(ui::FlexGrid* grid) {
  if (grid->cols() > 0) grid->autoSize(0, grid->cols() - 1);
}

void SessionPanesWindow::EnableKillFor(int row) {
  const double audsid = fgSession_->textMatrix(row, 3).toDouble();
  toolbar_->setButtonEnabled(QStringLiteral("kill"), audsid != 0 && audsid != core::SessionAudsid);
}

void SessionPanesWindow::GuardCursorMove(int col, int* position) {
  if (col == 1) {
    *position = 1;
    ShowMoveMessage(QStringLiteral("1 번 Column은 고정 Column이므로 이동 할 수 없습니다!"), true);
  } else if (*position == 1) {
    *position = 2;
    ShowMoveMessage(QStringLiteral("1 번 Column으로 이동 할 수 없습니다!"), false);
  }
}

void SessionPanesWindow::CursorRowChange(int oldRow, int newRow) {
  if (newRow > 0 && newRow != oldRow && toolbar_->buttonValue(QStringLiteral("sql")) == 1) LoadBindCapture(newRow);
}

void SessionPanesWindow::ShowCursorText(int row) {
  if (row < 1) return;
  try {
    core::ValueEditorText = core::GetSqlTextByHash(fgCursor_->textMatrix(row, 1).toDouble());
    core::frmEdit viewer(this);
    viewer.cmdOK->hide();
    viewer.exec();
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

void SessionPanesWindow::LoadBindCapture(int cursorRow) {
  if (core::OracleVersion < 10) {
    toolbar_->setButtonValue(QStringLiteral("sql"), 0);
    toolbar_->setButtonVisible(QStringLiteral("sql"), false);
    LayoutSessionPanes();
    return;
  }
  ado::Recordset rs;
  try {
    QString hash;
    if (cursorRow > 0) {
      const double value = fgCursor_->textMatrix(cursorRow, 1).toDouble();
      hash = QString::number(value, 'f', 0);
      txtSQL_->setText(core::GetSqlTextByHash(value));
    } else {
      txtSQL_->setText(QString());
    }
    core::SqlBuffer = kBindCaptureQuery;
    ado::Command command;
    command.setActiveConnection(core::ConnectionOrMain());
    command.setCommandType(ado::adCmdText);
    command.Parameters().Append(
        command.CreateParameter(QStringLiteral("P_HASH_VALUE"), ado::adVarChar, ado::adParamInput, 255, hash));
    command.setCommandText(core::SqlBuffer);
    rs = command.Execute();
    {
      ui::RedrawGuard redraw(fgBindCapture_);
      FillRowsByHeader(rs, fgBindCapture_, 1);
    }
    FitColumns(fgBindCapture_);
    rs.Close();
  } catch (const std::exception& e) {
    core::CloseQuietly(rs);
    core::ShowErrorBox(core::ErrorDescription(e));
    return;
  }
  if (!laidOut_) return;
  const PaneFrame f = Frame();
  PanePlaces p;
  p.fgSession = {0, static_cast<double>(ui::Twips::top(fgSession_)), f.width,
                 static_cast<double>(ui::Twips::height(fgSession_)), true};
  p.fgCursor = {0, static_cast<double>(ui::Twips::top(fgCursor_)), static_cast<double>(ui::Twips::width(fgCursor_)),
                static_cast<double>(ui::Twips::height(fgCursor_)), true};
  PlaceBindPanes(f, ratios_, p);
  setPlace(txtSQL_, p.txtSQL);
  setPlace(lblLineW_, p.lblLineW);
  setPlace(fgBindCapture_, p.fgBindCapture);
  setPlace(lblLineH2_, p.lblLineH2);
}

void SessionPanesWindow::KillSession() {
  const int row = fgSession_->row();
  if (row < 1) return;
  const QString sid = fgSession_->textMatrix(row, 1);
  const QString serial = fgSession_->textMatrix(row, 2);
  if (core::MsgBox(QStringLiteral("Are your sure KILL SESSION (") + sid + QStringLiteral(",") + serial +
                       QStringLiteral(") ?"),
                   core::BoxIcon::Question, QStringLiteral("KILL SESSION"),
                   core::BoxButtons::YesNo) != core::BoxAnswer::Yes)
    return;
  try {
    core::ConnectionOrMain().Execute(KillStatement(sid, serial));
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    return;
  }
  Reload();
}

}  // namespace tarvik::monitors

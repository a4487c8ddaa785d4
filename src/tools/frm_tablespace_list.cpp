#include "tools/frm_tablespace_list.h"

#include <QEvent>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

#include "core/fillers.h"
#include "core/fonts.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/design_size.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/twips.h"
#include "tools/tool_grids.h"

namespace tarvik::tools {

namespace {

double Round5(double v) { return std::round(v * 100000.0) / 100000.0; }

}  // namespace

double BoundTablespaceSplitRatio(int usableHeight, double ratio) {
  const double A = usableHeight;
  if (A <= 0) return ratio;
  if (A * ratio - 600 < 0) ratio = Round5(600 / A + 0.00005);
  if (A * (1 - ratio) - 600 < 0) ratio = Round5(1 - 600 / A + 0.00005);
  return ratio;
}

frmTablespaceList::frmTablespaceList(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmTablespaceList"));
  setWindowTitle(QStringLiteral("Tablespace"));
  fgTablespace = MakeListGrid(this, "fgTablespace", 1);
  fgDataFile = MakeListGrid(this, "fgDataFile", 0);
  lblLine = new ui::SplitterBar(Qt::Horizontal, this);
  lblLine->setObjectName(QStringLiteral("lblLine"));
  connect(lblLine, &ui::SplitterBar::DragOver, this, [this](int, int y) { DragTablespaceSplitter(y); });
  cmdRefresh = new QPushButton(QStringLiteral("Refresh"), this);
  cmdClose = new QPushButton(QStringLiteral("Close"), this);
  for (QPushButton* b : {cmdRefresh, cmdClose}) {
    b->setFont(QFont(QStringLiteral("Arial"), 8));
    ui::Twips::resize(b, 900, 360);
  }
  connect(cmdRefresh, &QPushButton::clicked, this, &frmTablespaceList::LoadTablespaceList);
  connect(cmdClose, &QPushButton::clicked, this, [this] { ui::FrameOf(this)->close(); });
  connect(fgTablespace, &ui::FlexGrid::AfterRowColChange, this, [this](int oldRow, int, int newRow, int) {
    if (newRow != oldRow && newRow > 0) LoadDataFiles(newRow);
  });
  connect(fgTablespace, &ui::FlexGrid::BeforeMoveColumn, this,
          [this](int col, int* position) { GuardColumnMove(fgTablespace, col, position); });
  connect(fgDataFile, &ui::FlexGrid::BeforeMoveColumn, this,
          [this](int col, int* position) { GuardColumnMove(fgDataFile, col, position); });
  ui::Twips::resize(this, 7500, 6180);
  LayoutTablespaceList();
  LoadTablespaceList();
}

bool frmTablespaceList::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Form_Activate();
  return QWidget::event(e);
}

void frmTablespaceList::Form_Activate() {
  core::ApplyFontSetting(fgTablespace, core::GridFont);
  core::ApplyFontSetting(fgDataFile, core::GridFont);
}

void frmTablespaceList::GuardColumnMove(ui::FlexGrid* grid, int col, int* position) {
  if (col == 1) {
    *position = col;
    core::MsgBox(grid == fgTablespace ? QStringLiteral("1번 Column은 고정 Column이므로 이동 할 수 없습니다!")
                                      : QStringLiteral("1 번 Column은 고정 Column이므로 이동 할 수 없습니다!"),
                 core::BoxIcon::Critical, QStringLiteral("경고"));
  } else if (*position == 1) {
    *position = 2;
    core::MsgBox(QStringLiteral("1 번 Column으로 이동 할 수 없습니다!"), core::BoxIcon::Critical, QStringLiteral("경고"));
  }
}

void frmTablespaceList::LoadTablespaceList() {
  core::FillGridFromQuery(QStringLiteral("SELECT * FROM DBA_TABLESPACES"), fgTablespace);
  fgTablespace->autoSize(0, fgTablespace->cols() - 1);
  if (fgTablespace->rows() <= 1) {
    LoadDataFiles(0);
    return;
  }
  // The row change loads its data files; from another row it happens by itself.
  if (fgTablespace->row() == 1) LoadDataFiles(1);
  fgTablespace->setRow(1);
}

void frmTablespaceList::LoadDataFiles(int row) {
  const QString name = row > 0 ? fgTablespace->textMatrix(row, 1) : QString();
  try {
    if (!core::MainConnection) throw core::RuntimeError(core::ErrObjectNotSet);
    ado::Command command;
    command.setActiveConnection(*core::MainConnection);
    command.setCommandType(ado::adCmdText);
    command.setCommandText(QStringLiteral("SELECT * FROM DBA_DATA_FILES WHERE TABLESPACE_NAME = ? "));
    command.Parameters().Append(
        command.CreateParameter(QStringLiteral("TABLESPACE_NAME"), ado::adVarChar, ado::adParamInput, 255, name));
    ado::Recordset rs = command.Execute();
    core::FillGridFromRecordset(rs, fgDataFile, true);
    fgDataFile->autoSize(0, fgDataFile->cols() - 1);
    rs.Close();
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

void frmTablespaceList::LayoutTablespaceList() {
  const int SW = ui::Twips::width(this), SH = ui::Twips::height(this);
  const int A = SH - ui::Twips::height(cmdRefresh) - 120;
  // A window too small for both grids (maximized in a tiny main window)
  // gets no division by zero and no negative heights.
  if (A > 0) PaneSplitRatio = std::clamp(BoundTablespaceSplitRatio(A, PaneSplitRatio), 0.0, 1.0);
  const int upper = std::max(0, int(A * PaneSplitRatio - 60));
  ui::Twips::setGeometry(fgTablespace, 0, 0, SW, upper);
  const int lineTop = upper + 30;
  ui::Twips::setGeometry(lblLine, 0, lineTop, SW, 60);
  const int lowerTop = lineTop + 60 + 30;
  ui::Twips::setGeometry(fgDataFile, 0, lowerTop, SW, std::max(0, A - lowerTop));
}

void frmTablespaceList::DragTablespaceSplitter(int y) {
  const int A = ui::Twips::height(this) - ui::Twips::height(cmdClose) - 120;
  if (A <= 0) return;
  PaneSplitRatio = double(y) / A;
  LayoutTablespaceList();
}

void frmTablespaceList::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (ui::FrameOf(this)->isMinimized() || inResize_) return;
  inResize_ = true;
  ui::GrowToDesignSize(this, 7500, 6180);
  LayoutTablespaceList();
  const int SW = ui::Twips::width(this), SH = ui::Twips::height(this);
  ui::Twips::move(cmdClose, SW - ui::Twips::width(cmdClose) - 60, SH - ui::Twips::height(cmdClose) - 60);
  ui::Twips::move(cmdRefresh, ui::Twips::left(cmdClose) - ui::Twips::width(cmdRefresh) - 60,
                  SH - ui::Twips::height(cmdClose) - 60);
  inResize_ = false;
}

}  // namespace tarvik::tools

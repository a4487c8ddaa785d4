#include "worksheets/frm_explain_plan.h"

#include <optional>

#include "core/activation.h"
#include "core/fonts.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/pending_errors.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "editors/framework/editor_request.h"
#include "platform/ado/command.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/design_size.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/ui_services.h"

namespace tarvik::worksheets {

namespace {

constexpr int kMinWidth = 7500;
constexpr int kMinHeight = 6180;

const QString kDeletePlan = QStringLiteral("DELETE FROM PLAN_TABLE WHERE STATEMENT_ID = :P_STATEMENT_ID ");

const QString kSelectPlan = QStringLiteral(
    "SELECT ID, PARENT_ID, \r\n"
    "       OPERATION || decode(ID, 0, ' COST=' || OPTIMIZER, ' ' || OPTIONS ) DESCRIPTION, \r\n"
    "       OBJECT_OWNER, OBJECT_TYPE, OBJECT_NAME, COST, CARDINALITY, CPU_COST, IO_COST, BYTES \r\n"
    "FROM   PLAN_TABLE \r\n"
    "WHERE  STATEMENT_ID = :P_STATEMENT_ID \r\n"
    "ORDER BY ID ");

struct ButtonSpec {
  const char* key;
  int style;
  const char* toolTip;
};

const ButtonSpec kButtons[] = {
    {"execute", ui::tbrDefault, "Execute Plan"}, {"grid", ui::tbrDefault, "Align result grid"},
    {"listsql", ui::tbrCheck, "List SQL"},       {"prevsql", ui::tbrDefault, "Previous SQL"},
    {"nextsql", ui::tbrDefault, "Next SQL"},     {"close", ui::tbrDefault, "Close"},
};

// The numeric ADO types: the grid shows such a field as a number.
bool numericType(int type) {
  return (type >= 2 && type <= 5) || type == 14 || (type >= 16 && type <= 19) || type == 21 || type == 131 ||
         type == 139;
}

ado::Connection& mainConnection() {
  if (!core::MainConnection) throw core::RuntimeError(core::ErrObjectNotSet);
  return *core::MainConnection;
}

}  // namespace

frmExplainPlan::frmExplainPlan(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Explain Plan Windows"));
  buildControls();
  ui::Twips::resize(this, kMinWidth, kMinHeight);
  requestedScriptPath_ = core::OpenFilePath;
  core::OpenFilePath.clear();

  core::WindowActivation::Steps steps;
  steps.each = [this] { LayoutWorksheet(); };
  steps.fonts = [this] {
    core::ApplyFontSetting(pane_.grid, core::GridFont);
    core::ApplyFontSetting(pane_.editor, core::EditorFont);
  };
  steps.first = [this] { firstActivate(); };
  activation_ = new core::WindowActivation(this, std::move(steps));
}

frmExplainPlan::~frmExplainPlan() = default;

void frmExplainPlan::buildControls() {
  pane_.window = this;
  auto* toolbar = new ui::Toolbar(this);
  toolbar->setObjectName(QStringLiteral("Toolbar"));
  for (const ButtonSpec& b : kButtons)
    toolbar->addButton(QString::fromLatin1(b.key), QString::fromLatin1(b.key), b.style,
                       QString::fromLatin1(b.toolTip));
  // enabled by the first run, or by the first entry of the history
  for (const char* key : {"grid", "listsql", "prevsql", "nextsql"}) toolbar->setButtonEnabled(key, false);
  pane_.toolbar = toolbar;
  pane_.statusBar = new ui::StatusBar(this);
  pane_.statusBar->setObjectName(QStringLiteral("StatusBar"));
  pane_.statusBar->addPanel(QStringLiteral("msg"), QString(), -1, true);
  pane_.editor = new ui::RichTextBox(this);
  pane_.editor->setObjectName(QStringLiteral("txtSQL"));
  pane_.line = new ui::SplitterBar(Qt::Horizontal, this);
  pane_.line->setObjectName(QStringLiteral("lblLine"));
  pane_.line->hide();
  pane_.grid = new ui::FlexGrid(this);
  pane_.grid->setObjectName(QStringLiteral("fg"));
  pane_.grid->setRows(1);
  pane_.grid->setCols(1);
  pane_.grid->hide();
  pane_.history = new ui::FlexGrid(this);
  pane_.history->setObjectName(QStringLiteral("fgSQL"));
  pane_.history->hide();
  history_.attach(pane_.history, pane_.editor, toolbar,
                  [this](bool shown) { ShowSqlHistoryList(pane_, shown, splitRatio_); });

  connect(toolbar, &ui::Toolbar::ButtonClick, this, [this](const QString& key) { subToolbar(key); });
  connect(pane_.statusBar, &ui::StatusBar::PanelDblClick, this, [this](const QString& key) {
    const QString text = pane_.statusBar->panelText(QStringLiteral("msg"));
    if (key == QLatin1String("msg") && !text.isEmpty())
      core::MsgBox(text, core::BoxIcon::Information, QStringLiteral("메세지확인"));
  });
  auto f5 = [this](int* keyCode, int) {
    if (*keyCode == 116) ExplainStatement();
  };
  connect(pane_.editor, &ui::RichTextBox::KeyDown, this, f5);
  connect(pane_.grid, &ui::FlexGrid::KeyDown, this, f5);
  connect(pane_.line, &ui::SplitterBar::DragOver, this,
          [this](int x, int y) { DragPaneSplitter(pane_.line, this, x, y); });
  connect(pane_.history, &ui::FlexGrid::KeyPress, this, [this](int* keyAscii) { history_.ListKeyPress(keyAscii); });
  connect(pane_.history, &ui::FlexGrid::DblClick, this, &frmExplainPlan::fgSQL_DblClick);
}

void frmExplainPlan::subToolbar(const QString& key) {
  const QString k = key.toLower();
  if (history_.RunCommand(k)) return;
  if (k == QLatin1String("execute")) {
    ExplainStatement();
  } else if (k == QLatin1String("grid")) {
    ui::HourglassGuard wait;
    if (pane_.grid->cols() > 1) pane_.grid->autoSize(1, pane_.grid->cols() - 1);
  } else if (k == QLatin1String("close")) {
    close();
  }
}

// ---------------------------------------------------------------- the plan

void frmExplainPlan::ExplainStatement() {
  std::optional<ui::HourglassGuard> wait(std::in_place);
  ado::Recordset plan;
  try {
    ado::Connection& main = mainConnection();
    const QString id = QString::number(core::SessionAudsid);
    ado::Command command;
    command.setActiveConnection(main);
    command.setCommandType(ado::adCmdText);
    command.Parameters().Append(
        command.CreateParameter(QStringLiteral("P_STATEMENT_ID"), ado::adVarChar, ado::adParamInput, 255, id));
    command.setCommandText(kDeletePlan);
    command.Execute();
    // the selection when there is one, else the whole text, sent as it stands
    const QString selected = pane_.editor->selText();
    const QString statement = selected.isEmpty() ? pane_.editor->text() : selected;
    main.Execute(QStringLiteral("EXPLAIN PLAN SET STATEMENT_ID = '") + id + QStringLiteral("' ") +
                 QStringLiteral("INTO PLAN_TABLE FOR ") + statement);
    command.setCommandText(kSelectPlan);
    plan = command.Execute();
    fillPlan(plan);
    plan.Close();
    history_.RecordSqlHistory(QString());
    command.setCommandText(kDeletePlan);
    command.Execute();
    main.Execute(QStringLiteral("COMMIT"));
  } catch (const std::exception& e) {
    showPlanGrid(false);
    pane_.toolbar->setButtonEnabled(QStringLiteral("grid"), false);
    LayoutWorksheet();
    wait.reset();
    core::ShowPlainBox(core::ErrorDescription(e));
    // the box told it: nothing of it is left for the next error box
    if (core::MainConnection) core::TakePendingErrors(core::MainConnection.get());
    try {
      if (plan.State() != ado::adStateClosed) plan.Close();
    } catch (const std::exception&) {
      // the failure above is what the user is told
    }
    return;
  }
  if (pane_.grid->isHidden()) {
    showPlanGrid(true);
    pane_.toolbar->setButtonEnabled(QStringLiteral("grid"), true);
    LayoutWorksheet();
  }
  pane_.grid->autoSize(0, pane_.grid->cols() - 1);
}

// One grid row per plan line, each an outline node one level below its
// parent's row (row PARENT_ID + 1: the lines come in ID order, 0, 1, 2 ...).
void frmExplainPlan::fillPlan(ado::Recordset& plan) {
  ui::FlexGrid& g = *pane_.grid;
  ui::RedrawGuard redraw(&g);
  g.setRows(1);
  const int fields = plan.Fields().Count();
  g.setCols(fields - 1);
  for (int k = 2; k < fields; ++k) {
    ado::Field& field = plan.Fields(k);
    g.setTextMatrix(0, k - 1, core::ToProperCase(field.Name()));
    g.setColDataType(k - 1, numericType(field.Type()) ? ui::flexDTDouble : ui::flexDTString);
  }
  g.setOutlineCol(1);
  while (!plan.Eof()) {
    const int row = g.rows();
    g.setRows(row + 1);
    g.setTextMatrix(row, 0, QString::number(row));
    for (int k = 2; k < fields; ++k) {
      ado::Field& field = plan.Fields(k);
      g.setTextMatrix(row, k - 1, field.IsNull() ? QString() : field.Text());
    }
    ado::Field& parent = plan.Fields(1);
    const int parentRow = parent.IsNull() ? 0 : static_cast<int>(parent.Value().toDouble()) + 1;
    const int level = parentRow >= 1 && parentRow < row ? g.rowOutlineLevel(parentRow) + 1 : 0;
    g.setIsSubtotal(row, true);
    g.setRowOutlineLevel(row, level);
    plan.MoveNext();
  }
}

void frmExplainPlan::showPlanGrid(bool on) {
  pane_.grid->setVisible(on);
  pane_.line->setVisible(on);
}

// ---------------------------------------------------------------- history list

// Column 1 of an entry takes it into the editor and closes the list;
// column 0 only moves the list's current row.
void frmExplainPlan::fgSQL_DblClick() {
  ui::FlexGrid& list = *pane_.history;
  const int row = list.mouseRow();
  if (row < 1 || row >= list.rows()) return;
  if (list.mouseCol() == 0) {
    list.setRow(row);
    return;
  }
  if (list.mouseCol() != 1) return;
  list.setRow(row);
  pane_.editor->setText(history_.entry(row));
  ShowSqlHistoryList(pane_, false, splitRatio_);
  pane_.toolbar->setButtonEnabled(QStringLiteral("prevsql"), row > 1);
  pane_.toolbar->setButtonEnabled(QStringLiteral("nextsql"), true);
}

// ---------------------------------------------------------------- layout

void frmExplainPlan::LayoutWorksheet() { LayoutSqlPane(pane_, splitRatio_); }

void frmExplainPlan::DragPaneSplitter(QWidget* source, QWidget* target, int, int yTwips) {
  DragSqlPaneSplitter(pane_, source, target, yTwips, splitRatio_);
}

void frmExplainPlan::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (!ui::KeepDesignSize(this, kMinWidth, kMinHeight)) LayoutWorksheet();
}

// ---------------------------------------------------------------- activation

void frmExplainPlan::Form_Activate() { activation_->Activate(); }

void frmExplainPlan::firstActivate() {
  if (!pane_.editor->text().isEmpty()) {
    ExplainStatement();
  } else if (!requestedScriptPath_.isEmpty()) {
    try {
      pane_.editor->loadFile(requestedScriptPath_);
    } catch (const std::exception& e) {
      core::ShowErrorBox(core::ErrorDescription(e));
    }
  }
  if (!ui::KeepDesignSize(this, kMinWidth, kMinHeight)) LayoutWorksheet();
}

void RegisterExplainPlanWindow() {
  editors::RegisterEditorWindow(QStringLiteral("frmExplainPlan"), [] { return new frmExplainPlan; });
}

}  // namespace tarvik::worksheets

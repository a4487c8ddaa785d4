#include "debugger/frm_plsql_debuger.h"

#include <QPainter>
#include <QPixmap>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/activation.h"
#include "core/fonts.h"
#include "core/globals.h"
#include "core/messages.h"
#include "editors/framework/editor_request.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"

namespace tarvik::debugger {

namespace {

struct Command {
  const char* key;
  const char* toolTip;
};

constexpr Command kCommands[] = {
    {"start", "Start debugging"}, {"break", "Break debugging"},  {"run", "Run"},
    {"stepinto", "Step into"},    {"stepover", "Step over"},     {"stepout", "Step out"},
    {"stepexception", "Run to exception"},                       {"add", "Insert line"},
    {"delete", "Delete line"},    {"close", "Close"},
};

// The picture drawn on the parameter grid's cell buttons.
QPixmap buttonPicture() {
  QPixmap picture(12, 12);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setPen(Qt::black);
  for (int x : {2, 5, 8}) painter.drawPoint(x, 8);
  return picture;
}

}  // namespace

const std::vector<QString>& DebuggerScriptTemplate() {
  static const std::vector<QString> lines = {
      QStringLiteral("declare"), QStringLiteral("    -- Local variables here"),
      QString(),                 QStringLiteral("begin"),
      QStringLiteral("    -- Test statements here"), QString(),
      QStringLiteral("end;"),    QString(),
  };
  return lines;
}

frmPLSQLDebuger::frmPLSQLDebuger(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("PL/SQL Debuger"));
  toolbar_ = new ui::Toolbar;
  toolbar_->setObjectName(QStringLiteral("Toolbar"));
  for (const Command& c : kCommands) {
    const QString key = QString::fromLatin1(c.key);
    if (key == QLatin1String("add") || key == QLatin1String("close")) toolbar_->addSeparatorButton();
    const QString image = ui::ToolbarImages().has(key) ? key : QString();
    toolbar_->addButton(key, image, ui::tbrDefault, QString::fromLatin1(c.toolTip),
                        image.isEmpty() ? QString::fromLatin1(c.toolTip) : QString());
  }
  connect(toolbar_, &ui::Toolbar::ButtonClick, this, &frmPLSQLDebuger::Toolbar_ButtonClick);

  auto* tabScript = new ui::TabStrip;
  tabScript->setObjectName(QStringLiteral("tabScript"));
  tabScript->addTab(QStringLiteral("script"), QStringLiteral(" Script "));

  // The design of the test block grid: two narrow fixed columns, then the
  // lines, no header row.
  auto* script = new ui::FlexGrid;
  script->setObjectName(QStringLiteral("fgScript(1)"));
  const auto& lines = DebuggerScriptTemplate();
  script->setCols(3);
  script->setFixedCols(2);
  script->setFixedRows(0);
  script->setRows(static_cast<int>(lines.size()));
  script->setColWidth(0, 450);
  script->setColWidth(1, 300);
  script->setColWidth(2, 2400);
  script->setColAlignment(0, ui::flexAlignRightCenter);
  script->setColAlignment(1, ui::flexAlignCenterCenter);
  script->setColAlignment(2, ui::flexAlignLeftCenter);
  script->setExtendLastCol(true);
  for (size_t r = 0; r < lines.size(); ++r) script->setTextMatrix(static_cast<int>(r), 2, lines[r]);
  scripts_.push_back(script);

  // The parameter grid: header row, a narrow fixed column, one empty row.
  fgParameter_ = new ui::FlexGrid;
  fgParameter_->setObjectName(QStringLiteral("fgParameter"));
  fgParameter_->setCols(5);
  fgParameter_->setRows(2);
  fgParameter_->setFixedRows(1);
  fgParameter_->setFixedCols(1);
  const int widths[] = {360, 2400, 1500, 1500, 960};
  const QString headers[] = {QString(), QStringLiteral("Variable"), QStringLiteral("Type"), QStringLiteral("Value"),
                             QStringLiteral("Index")};
  for (int c = 0; c < 5; ++c) {
    fgParameter_->setColWidth(c, widths[c]);
    fgParameter_->setTextMatrix(0, c, headers[c]);
  }
  fgParameter_->setColHidden(4, true);
  fgParameter_->setEditable(ui::flexEDKbdMouse);

  auto* upper = new QWidget;
  auto* upperLayout = new QVBoxLayout(upper);
  upperLayout->setContentsMargins(0, 0, 0, 0);
  upperLayout->setSpacing(0);
  upperLayout->addWidget(tabScript);
  upperLayout->addWidget(script, 1);
  auto* split = new QSplitter(Qt::Vertical);
  split->addWidget(upper);
  split->addWidget(fgParameter_);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(toolbar_);
  layout->addWidget(split, 1);

  core::WindowActivation::Steps steps;
  steps.each = [this] { ensureLoaded(); };
  steps.fonts = [this] {
    for (ui::FlexGrid* grid : scripts_) core::ApplyFontSetting(grid, core::GridFont);
    core::ApplyFontSetting(fgParameter_, core::GridFont);
  };
  activation_ = new core::WindowActivation(this, std::move(steps));
  // Sized before it is shown, so its frame is made to hold it.
  ui::Twips::resize(this, 7500, 6180);
}

frmPLSQLDebuger::~frmPLSQLDebuger() = default;

void frmPLSQLDebuger::ensureLoaded() const {
  if (!loaded_) const_cast<frmPLSQLDebuger*>(this)->Form_Load();
}

ui::FlexGrid* frmPLSQLDebuger::fgParameter() const {
  ensureLoaded();
  return fgParameter_;
}

ui::FlexGrid* frmPLSQLDebuger::fgScript(int index) const {
  ensureLoaded();
  if (index < 1 || index > static_cast<int>(scripts_.size())) return nullptr;
  return scripts_[static_cast<size_t>(index - 1)];
}

// The load: runs once, at the first use of a grid or at the first show.
void frmPLSQLDebuger::Form_Load() {
  if (loaded_) return;
  loaded_ = true;
  UpdateDebugCommands();
  fgParameter_->setCellButtonPicture(buttonPicture());
  fgParameter_->setColComboList(2, ParameterTypeList);
}

// The idle state: nothing runs, so only "start", the line commands and
// "close" are offered.
void frmPLSQLDebuger::UpdateDebugCommands() {
  for (const char* key : {"break", "run", "stepinto", "stepover", "stepout", "stepexception"}) {
    toolbar_->setButtonEnabled(QString::fromLatin1(key), false);
  }
  toolbar_->setButtonEnabled(QStringLiteral("add"), true);
  toolbar_->setButtonEnabled(QStringLiteral("delete"), true);
}

void frmPLSQLDebuger::Toolbar_ButtonClick(const QString& key) {
  if (key == QLatin1String("close")) {
    close();
    return;
  }
  // Running the block and editing it line by line come with the debugger.
  core::ShowUnderDevelopment();
}

void frmPLSQLDebuger::showEvent(QShowEvent* e) {
  ensureLoaded();
  QWidget::showEvent(e);
}

void RegisterDebuggerWindows() {
  editors::RegisterEditorWindow(QStringLiteral("frmPLSQLDebuger"), [] { return new frmPLSQLDebuger; });
}

}  // namespace tarvik::debugger

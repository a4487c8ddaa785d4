#include "exportimport/utility_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include "core/activation.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/texthelpers.h"
#include "platform/ui/caption_level.h"
#include "platform/ui/common_dialog.h"
#include "platform/ui/controls.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "platform/win/files.h"
#include "platform/win/utility_runner.h"

namespace tarvik::exportimport {


namespace {

constexpr int kMinWidth = 7500;
constexpr int kMinHeight = 6180;

// The dialog's properties are emptied after every use.
void ResetDialog(ui::CommonDialog* d) {
  d->defaultExt.clear();
  d->filter.clear();
  d->fileName.clear();
}

}  // namespace

UtilityWindow::UtilityWindow(const QString& caption, const QString& utility, const QString& extension,
                             QWidget* parent)
    : QWidget(parent), dialog_(new ui::CommonDialog), utility_(utility), extension_(extension) {
  setWindowTitle(caption);
  setAttribute(Qt::WA_DeleteOnClose);
  ui::Twips::resize(this, kMinWidth, kMinHeight);
  setMinimumSize(ui::Twips::toPixels(QSize(kMinWidth, kMinHeight)));

  toolbar_ = new ui::Toolbar(this);
  toolbar_->setButtonSize(390, 390);
  toolbar_->addButton("apply", "apply", ui::tbrDefault, caption);
  toolbar_->addButton("break", "break", ui::tbrDefault, "Break");
  toolbar_->addButton("open", "open", ui::tbrDefault, "Open Parameter file");
  toolbar_->addButton("save", "save", ui::tbrDefault, "Save Parameter file");
  toolbar_->addButton("close", "close", ui::tbrDefault, "Close");
  toolbar_->setButtonEnabled("break", false);
  connect(toolbar_, &ui::Toolbar::ButtonClick, this, &UtilityWindow::Toolbar_ButtonClick);

  tabObject_ = new ui::TabStrip(this);
  tabObject_->addTab("general", " General ");
  tabObject_->addTab("log", utility == QLatin1String("exp") ? "   Log   " : "  Log  ");
  connect(tabObject_, &ui::TabStrip::Click, this, &UtilityWindow::tabObject_Click);

  general_ = new QWidget(this);
  logPage_ = new QWidget(this);
  logPage_->hide();

  QLabel* dumpFile = Label(general_, "Dump File", 990, 180);
  txtDumpFile_ = new ui::TextBox(general_);
  ui::Twips::setGeometry(txtDumpFile_, 1050, 150, 5700, 300);
  ui::LevelWithField(dumpFile, txtDumpFile_);
  cmdPath_ = new QPushButton("...", general_);
  cmdPath_->setFont(QFont("Arial", 8, QFont::Bold));
  ui::Twips::setGeometry(cmdPath_, 6780, 150, 300, 300);
  connect(cmdPath_, &QPushButton::clicked, this, &UtilityWindow::cmdPath_Click);

  txtLog_ = new ui::RichTextBox(logPage_);
  core::SetControlReadOnly(txtLog_, true);
  txtParFile_ = new ui::RichTextBox(this);
  txtParFile_->hide();

  activation_ = new core::WindowActivation(this, {nullptr, [this] { ApplyFonts(); }, [this] { SetDefaults(); }, nullptr});
}

UtilityWindow::~UtilityWindow() {
  if (runner_) runner_->Break();
  delete dialog_;
}

QLabel* UtilityWindow::Label(QWidget* parent, const QString& text, int right, int top, bool alignRight) {
  auto* label = new QLabel(text, parent);
  label->setObjectName("lblTitle");
  label->adjustSize();
  const int width = ui::Twips::toTwips(label->sizeHint()).width();
  ui::Twips::move(label, alignRight ? right - width : right, top);
  return label;
}

ui::ComboBox* UtilityWindow::AddScopeBox() {
  cboScope_ = new ui::ComboBox(general_);
  cboScope_->setStyle(ui::vbComboList);
  ui::Twips::setGeometry(cboScope_, 1050, 510, 2400, 300);
  for (const char* s : {"Table", "User", "Full", "Tablespace"}) cboScope_->addItem(s);
  cboScope_->setListIndex(-1);
  return cboScope_;
}

void UtilityWindow::SelectScope(const QString& scope) {
  cboScope_->setTag(QString());
  cboScope_->setText(scope);
}

void UtilityWindow::ResetDumpAndScope(const QString& scope) {
  txtDumpFile_->setText(QString());
  cboScope_->setListIndex(-1);
  SelectScope(scope);
}

ParameterLogon UtilityWindow::SessionLogon() {
  return {core::CurrentUser, core::CurrentPassword, core::CurrentDataSource};
}

void UtilityWindow::Toolbar_ButtonClick(const QString& key) {
  if (key == QLatin1String("apply")) {
    toolbar_->setButtonEnabled("apply", false);
    toolbar_->setButtonEnabled("break", true);
    toolbar_->setButtonEnabled("open", false);
    toolbar_->setButtonEnabled("save", false);
    toolbar_->setButtonEnabled("close", false);
    RunUtility();
    toolbar_->setButtonEnabled("apply", true);
    toolbar_->setButtonEnabled("break", false);
    toolbar_->setButtonEnabled("open", true);
    toolbar_->setButtonEnabled("save", true);
    toolbar_->setButtonEnabled("close", true);
  } else if (key == QLatin1String("break")) {
    toolbar_->setButtonTag("break", "yes");
    toolbar_->setButtonEnabled("break", false);
    if (runner_ && runner_->IsRunning()) runner_->Break();
  } else if (key == QLatin1String("open")) {
    ReadParameterFile();
  } else if (key == QLatin1String("save")) {
    SaveParameterFileAs();
  } else if (key == QLatin1String("close")) {
    close();
  }
}

void UtilityWindow::tabObject_Click() {
  // The page left is hidden, not only covered: its fields take no Tab.
  const bool log = tabObject_->selectedIndex() == 2;
  general_->setVisible(!log);
  logPage_->setVisible(log);
  (log ? logPage_ : general_)->raise();
}

void UtilityWindow::cmdPath_Click() {
  dialog_->fileName.clear();
  dialog_->defaultExt = ".dmp";
  dialog_->filter = "Dump File (*.dmp)|*.dmp|All Files (*.*)|*.*";
  try {
    if (dialog_->showSave(this) && !dialog_->fileName.isEmpty()) txtDumpFile_->setText(dialog_->fileName);
  } catch (const std::exception&) {
    // A dialog failure shows nothing.
  }
  ResetDialog(dialog_);
}

bool UtilityWindow::BuildParameterFile(ParameterBuild* out) {
  const ParameterBuild b = BuildText(true);
  if (!b.dumpFileBase.isEmpty()) dumpFileBase_ = b.dumpFileBase;
  if (!b.ok) {
    core::ShowNoticeBox(b.notice);
    return false;
  }
  txtParFile_->setText(b.text);
  QString error;
  // The file holds the password: the owner alone may read it, and the run
  // deletes it afterwards.
  if (!win::TextFile::Write(b.parameterFile, b.text, win::TextFile::Encoding::Utf8, &error, true)) {
    core::ShowErrorBox(error);
    return false;
  }
  if (out) *out = b;
  return true;
}

void UtilityWindow::RunUtility() {
  ParameterBuild build;
  if (!BuildParameterFile(&build)) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  txtLog_->setText(QString());

  auto* runner = new win::UtilityRunner(this);
  runner_ = runner;
  connect(runner, &win::UtilityRunner::OutputReceived, txtLog_, &ui::RichTextBox::appendText);
  const QString program = win::UtilityRunner::FindProgram(utility_);
  if (program.isEmpty() || !runner->Start(program, {"PARFILE=" + build.parameterFile})) {
    delete runner;
    win::DeleteFile(build.parameterFile);
    QApplication::restoreOverrideCursor();
    core::MsgBox("Create Process Failed.", core::BoxIcon::Critical, "Error");
    return;
  }
  tabObject_->select("log");
  running_ = true;
  if (toolbar_->buttonTag("break") == QLatin1String("yes")) runner->Break();
  runner->Wait();
  running_ = false;
  runner->deleteLater();

  toolbar_->setButtonTag("break", QString());
  tabObject_->select("log");
  win::DeleteFile(build.logFile);
  win::DeleteFile(build.parameterFile);
  QApplication::restoreOverrideCursor();
}

void UtilityWindow::SaveParameterFileAs() {
  // The copy the user keeps carries no password, and no file is left next
  // to the dump.
  const ParameterBuild b = BuildText(false);
  if (!b.dumpFileBase.isEmpty()) dumpFileBase_ = b.dumpFileBase;
  if (!b.ok) {
    core::ShowNoticeBox(b.notice);
    return;
  }
  txtParFile_->setText(b.text);
  dialog_->fileName.clear();
  dialog_->defaultExt = extension_;
  dialog_->filter = QString("Parameter File (*%1)|*%1|All Files (*.*)|*.*").arg(extension_);
  try {
    if (dialog_->showSave(this) && !dialog_->fileName.isEmpty())
      win::TextFile::Write(dialog_->fileName, txtParFile_->text());
  } catch (const std::exception&) {
    // Nothing is reported.
  }
  ResetDialog(dialog_);
}

void UtilityWindow::ReadParameterFile() {
  dialog_->fileName.clear();
  dialog_->defaultExt = extension_;
  dialog_->filter = QString("Parameter File (*%1)|*%1|All Files (*.*)|*.*").arg(extension_);
  QString path;
  try {
    if (dialog_->showOpen(this)) path = dialog_->fileName;
  } catch (const std::exception&) {
  }
  ResetDialog(dialog_);
  if (path.isEmpty()) return;
  QString text, error;
  if (!win::TextFile::Read(path, text, &error)) {
    core::ShowErrorBox(error);
    return;
  }
  txtParFile_->setText(text);
  try {
    ReadParameterText(text);
  } catch (const std::exception& e) {
    core::ShowErrorBox(QString::fromUtf8(e.what()));
  }
}

void UtilityWindow::ReadParameters(const QString& text,
                                   std::initializer_list<std::pair<const char*, ui::CheckBox*>> flags,
                                   std::initializer_list<std::pair<const char*, ui::TextBox*>> texts,
                                   ui::ComboBox* statistics, const OwnKeyReader& own) {
  ParameterTokenizer t(text);
  parameterUser_ = core::CurrentUser;
  QString key, value;
  while (t.NextKey(&key)) {
    bool ok = true;
    ui::CheckBox* flag = nullptr;
    ui::TextBox* box = nullptr;
    for (const auto& [k, c] : flags)
      if (key == QLatin1String(k)) flag = c;
    for (const auto& [k, c] : texts)
      if (key == QLatin1String(k)) box = c;
    if (own(t, key, &ok)) {
    } else if (key == QLatin1String("USERID")) {
      ok = t.TakeFilledBare(&value) && value.contains('/');
      if (ok) {
        parameterUser_ = value.left(value.indexOf('/')).toUpper();
        if (parameterUser_ != core::CurrentUser)
          core::ShowNoticeBox(OtherUserNotice(core::CurrentUser, parameterUser_));
      }
    } else if (key == QLatin1String("FILE")) {
      ok = t.TakeQuotedOrBare(&value);
      if (ok) txtDumpFile()->setText(value);
    } else if (flag) {
      ok = t.TakeBare(&value) && (value.toUpper() == QLatin1String("Y") || value.toUpper() == QLatin1String("N"));
      if (ok) flag->setValue(value.toUpper() == QLatin1String("Y") ? 1 : 0);
    } else if (box) {
      ok = t.TakeFilledBare(&value);
      if (ok) box->setText(value);
    } else if (key == QLatin1String("STATISTICS")) {
      ok = t.TakeFilledBare(&value);
      if (ok) statistics->setText(value);
    } else if (key == QLatin1String("LOG")) {
      ok = t.TakeQuotedOrBare(&value);
    } else {
      core::ShowNoticeBox(UnknownKeyNotice(key));
      ok = t.ValueForm() == ParameterTokenizer::Form::Bare ? t.TakeFilledBare(&value) : t.TakeAny(&value);
    }
    if (!ok) {
      core::ShowNoticeBox(BadValueNotice(key));
      return;
    }
  }
}

void UtilityWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (isMinimized()) return;
  const int w = ui::Twips::width(this), h = ui::Twips::height(this);
  ui::Twips::setGeometry(toolbar_, 0, 30, w, ui::Twips::height(toolbar_));
  const int tabTop = 30 + ui::Twips::height(toolbar_) + 30;
  ui::Twips::setGeometry(tabObject_, 0, tabTop, w, h - tabTop);
  const int pageTop = tabTop + (utility_ == QLatin1String("exp") ? 360 : 390);
  for (QWidget* page : {general_, logPage_}) ui::Twips::setGeometry(page, 60, pageTop, w - 120, h - tabTop - 450);
  ui::Twips::setGeometry(txtLog_, 60, 60, ui::Twips::width(logPage_) - 120, ui::Twips::height(logPage_) - 120);
  LayoutGeneral();
}

void UtilityWindow::closeEvent(QCloseEvent* e) {
  // A running utility would lose its window and its clean-up.
  if (running_) {
    e->ignore();
    return;
  }
  QWidget::closeEvent(e);
}

}  // namespace tarvik::exportimport

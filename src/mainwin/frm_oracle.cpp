#include "mainwin/frm_oracle.h"

#include <QApplication>

#include <algorithm>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/frmconnect.h"
#include "core/fonts.h"
#include "core/frmedit.h"
#include "core/globals.h"
#include "core/localstore.h"
#include "core/logon.h"
#include "core/mainhooks.h"
#include "core/messages.h"
#include "core/queries.h"
#include "core/runtime_error.h"
#include "editors/framework/editor_request.h"
#include "mainwin/window_icons.h"
#include "platform/ui/controls.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/twips.h"
#include "platform/win/registry.h"

namespace tarvik::mainwin {

using ui::Twips::toPixels;
using ui::Twips::toTwips;

namespace {

frmOracle* gMainWindow = nullptr;

constexpr int kMinPaneWidth = 600;
constexpr int kCloseButtonSize = 240;
constexpr int kCloseButtonTop = 60;
constexpr int kSplitterWidth = 60;

const QString kExitQuestion = QStringLiteral("Exit Tarvik, are you sure?      ");

}  // namespace

frmOracle::frmOracle(QWidget* parent) : QMainWindow(parent) {
  gMainWindow = this;
  setObjectName(QStringLiteral("frmOracle"));
  setWindowTitle(core::AppTitle);
  BuildControls();
}

frmOracle::~frmOracle() {
  editors::SetEditorWindowHost(nullptr);
  core::UninstallWorkspace(this);
  core::MainWindowHooks& hooks = core::mainWindowHooks();
  hooks.SetCaption = nullptr;
  hooks.FillLogonMenu = nullptr;
  hooks.FillRecentFiles = nullptr;
  hooks.EnableToolbarButton = nullptr;
  hooks.EnableSessionItem = nullptr;
  if (gMainWindow == this) gMainWindow = nullptr;
}

frmOracle* frmOracle::instance() { return gMainWindow; }

frmOracle::LogonDialogRunner& frmOracle::logonDialog() {
  static LogonDialogRunner runner = [](QWidget* owner) { core::frmConnect::ShowModal(owner); };
  return runner;
}

void frmOracle::BuildControls() {
  BuildMenus();
  BuildToolbar();
  auto* frame = new QWidget(this);
  auto* frameLayout = new QVBoxLayout(frame);
  frameLayout->setContentsMargins(0, 0, 0, 0);
  frameLayout->setSpacing(0);
  frameLayout->addWidget(coolBar_);
  auto* central = new QWidget(frame);
  frameLayout->addWidget(central, 1);
  auto* layout = new QHBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  picObject_ = new QWidget(central);
  picObject_->setObjectName(QStringLiteral("picObject"));
  picObject_->installEventFilter(this);

  tvwObject_ = new BrowserTree(picObject_);
  tvwObject_->setObjectName(QStringLiteral("tvwObject"));
  // The settings dialog gives the tree a new object font at once.
  core::BrowserFontTarget = tvwObject_;

  cmdObjectClose_ = new QToolButton(picObject_);
  cmdObjectClose_->setObjectName(QStringLiteral("cmdObjectClose"));
  cmdObjectClose_->setText(QString(QChar(0x00D7)));
  connect(cmdObjectClose_, &QToolButton::clicked, this, &frmOracle::cmdObjectClose_Click);

  lblLine_ = new QLabel(picObject_);
  lblLine_->setObjectName(QStringLiteral("lblLine"));
  lblLine_->setProperty("Tag", QStringLiteral("main"));
  lblLine_->setFrameShape(QFrame::Box);
  lblLine_->setCursor(Qt::SizeHorCursor);
  lblLine_->installEventFilter(this);

  mdiArea_ = new QMdiArea(central);
  mdiArea_->setObjectName(QStringLiteral("mdiArea"));
  layout->addWidget(picObject_);
  layout->addWidget(mdiArea_, 1);
  setCentralWidget(frame);
  SetBrowserPaneWidth(paneWidth_);

  connect(tvwObject_, &BrowserTree::Expand, this, &frmOracle::tvwObject_Expand);
  connect(tvwObject_, &BrowserTree::MouseDown, this, &frmOracle::tvwObject_MouseDown);
  connect(tvwObject_, &BrowserTree::DblClick, this, &frmOracle::tvwObject_DblClick);
  connect(tvwObject_, &BrowserTree::KeyPress, this, &frmOracle::tvwObject_KeyPress);

  core::mainWindowHooks().SetCaption = [this](const QString& caption) { setWindowTitle(caption); };
  core::InstallWorkspace(this);
  editors::SetEditorWindowHost([this](QWidget* window) { HostEditorWindow(window); });
}

// Places an editor or tool window the workspace opens.
void frmOracle::HostEditorWindow(QWidget* window) {
  // Windows that stay on top are free-standing, not children of the frame.
  if (window->windowFlags() & Qt::WindowStaysOnTopHint) {
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return;
  }
  // The size the window's load gave it; the frame grows to hold it.
  const bool sized = window->testAttribute(Qt::WA_Resized);
  const QSize wanted = window->size();
  if (!window->testAttribute(Qt::WA_SetWindowIcon)) {
    const QIcon icon = ChildWindowIcon(window);
    if (!icon.isNull()) window->setWindowIcon(icon);
  }
  QMdiSubWindow* sub = mdiArea_->addSubWindow(window);
  // The frame's title bar shows the window's own icon.
  sub->setWindowIcon(window->windowIcon());
  sub->setAttribute(Qt::WA_DeleteOnClose);
  window->setAttribute(Qt::WA_DeleteOnClose);
  // A window that closes itself (its own Close button) takes its frame
  // along; queued, so a frame already being deleted is left alone.
  connect(window, &QObject::destroyed, sub, &QMdiSubWindow::close, Qt::QueuedConnection);
  // Sized before it shows, so the window lays itself out once at its own
  // size; the frame's margins hold its title bar and borders.
  if (sized) sub->resize(wanted.grownBy(sub->contentsMargins()));
  sub->show();
  if (sized && !sub->isMaximized()) {
    // Opened inside the workspace where it fits.
    const QSize area = mdiArea_->viewport()->size();
    const QPoint at(std::max(0, std::min(sub->x(), area.width() - sub->width())),
                    std::max(0, std::min(sub->y(), area.height() - sub->height())));
    if (at != sub->pos()) sub->move(at);
  }
  // A window just opened is the one the commands go to.
  mdiArea_->setActiveSubWindow(sub);
}

bool frmOracle::Form_Load() {
  // The local store lives in the user's data folder beside the Oracle home:
  // it outlives a rebuild, and an installed copy writes nothing beside its
  // program. A folder that cannot be made is reported by the store's open.
  const QString data = win::Registry::UserDataFolder();
  QDir().mkpath(data);
  core::ProgramFolder = data + '/';
  core::FetchPageSize = 100;

  if (logonDialog()) logonDialog()(this);
  if (core::CurrentUser.isEmpty()) return false;

  resize(toPixels(QSize(15360, 11520)));
  move(0, 0);
  if (const QScreen* screen = QApplication::primaryScreen()) {
    const QSize screenTwips = toTwips(screen->size());
    const QSize windowTwips = toTwips(frameGeometry().size());
    const int left = (screenTwips.width() - windowTwips.width()) / 2;
    const int top = (screenTwips.height() - windowTwips.height()) / 2;
    // On a screen smaller than the window its title and menus stay in view.
    const QRect free = screen->availableGeometry();
    move(std::max(toPixels(left), free.left()), std::max(toPixels(top), free.top()));
  }
  core::FontGeneration = 1;
  SetBrowserPaneWidth(4200);
  picObject_Resize();
  core::WindowActivation::Steps steps;
  steps.first = [this] { firstActivate(); };
  // Its first show counts too: without a window manager (or before it
  // hands the focus over) the browser must still fill.
  activation_ = new core::WindowActivation(this, std::move(steps), true);
  return true;
}

void frmOracle::Form_Activate() {
  if (activation_) activation_->Activate();
}

void frmOracle::firstActivate() {
  try {
    core::SetModuleAdo(core::MainConnection.get(), QStringLiteral("Tarvik"), QStringLiteral("Main"));
    core::LoadFontSettings();
    // The stored object font reaches the tree.
    if (!core::ObjectFont.FontName.isEmpty()) core::ApplyFontSetting(tvwObject_, core::ObjectFont);
    core::SetRowStateMarkers();
    BuildBrowserRoots();
    core::RefreshLogonMenu();
    core::RefreshRecentFileMenu();
  } catch (const std::exception& e) {
    core::ShowPlainBox(core::ErrorDescription(e));
  }
}

void frmOracle::closeEvent(QCloseEvent* event) {
  if (!closing_) {
    if (core::MsgBox(kExitQuestion, core::BoxIcon::Question, core::AppTitle,
                     core::BoxButtons::YesNo) != core::BoxAnswer::Yes) {
      event->ignore();
      return;
    }
    closing_ = true;
  }
  mdiArea_->closeAllSubWindows();
  const QList<QMdiSubWindow*> left = mdiArea_->subWindowList();
  if (std::any_of(left.begin(), left.end(), [](QMdiSubWindow* w) { return w->isVisible(); })) {
    // A child refused to close; the program goes on.
    closing_ = false;
    event->ignore();
    return;
  }
  Form_Unload();
  event->accept();
}

void frmOracle::Form_Unload() {
  try {
    core::UnloadSharedValueViewer();
  } catch (...) {
  }
  try {
    core::Disconnect();
  } catch (...) {
    // Nothing at exit may keep the program from ending.
  }
}

// ---- browser pane ----

int frmOracle::BrowserPaneWidth() const { return paneWidth_; }

void frmOracle::SetBrowserPaneWidth(int twips) {
  paneWidth_ = twips;
  picObject_->setFixedWidth(toPixels(twips));
  picObject_Resize();
}

void frmOracle::picObject_Resize() {
  if (isMinimized()) return;
  if (paneWidth_ < kMinPaneWidth) {
    SetBrowserPaneWidth(kMinPaneWidth);
    return;
  }
  const int width = paneWidth_;
  const int height = toTwips(picObject_->height());
  ui::Twips::setGeometry(cmdObjectClose_, width - kCloseButtonSize - 90, kCloseButtonTop,
                         kCloseButtonSize, kCloseButtonSize);
  ui::Twips::setGeometry(lblLine_, width - kSplitterWidth, -height, kSplitterWidth, 3 * height);
  const int treeTop = 2 * kCloseButtonTop + kCloseButtonSize;
  ui::Twips::setGeometry(tvwObject_, 30, treeTop, width - 120, std::max(0, height - treeTop));
}

void frmOracle::cmdObjectClose_Click() {
  picObject_->hide();
  mnuObject_->setChecked(41, false);
}

void frmOracle::ShowBrowserPane() {
  picObject_->show();
  mnuObject_->setChecked(41, true);
}

void frmOracle::DragBrowserSplitter(QWidget* source, double x, double) {
  if (!source || source->window() != this) return;
  const int newWidth = int(x) + ui::Twips::width(source);
  if (newWidth < kMinPaneWidth) {
    if (paneWidth_ != kMinPaneWidth) SetBrowserPaneWidth(kMinPaneWidth);
  } else {
    SetBrowserPaneWidth(newWidth);
  }
}

bool frmOracle::eventFilter(QObject* watched, QEvent* event) {
  if (watched == picObject_ && event->type() == QEvent::Resize) {
    picObject_Resize();
  } else if (watched == lblLine_ && event->type() == QEvent::MouseMove) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->buttons() & Qt::LeftButton) {
      const QPoint inPane = lblLine_->mapTo(picObject_, mouse->position().toPoint());
      // The splitter's left edge follows the pointer.
      DragBrowserSplitter(lblLine_, toTwips(inPane.x()), toTwips(inPane.y()));
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace tarvik::mainwin

#pragma once
// The main window: the MDI frame, the browser pane with the object tree,
// start-up, first activation and shutdown.

#include <QList>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

#include "core/activation.h"
#include "core/editor_request.h"
#include "core/mainhooks.h"
#include "core/workspace.h"
#include "mainwin/browser_tree.h"
#include "platform/ui/common_dialog.h"

class QLabel;
class QMdiArea;
class QMenu;
class QToolButton;

namespace tarvik::ui {
class CoolBar;
class MenuArray;
class Toolbar;
}  // namespace tarvik::ui

namespace tarvik::mainwin {

class frmOracle : public QMainWindow, public core::Workspace {
  Q_OBJECT
 public:
  explicit frmOracle(QWidget* parent = nullptr);
  ~frmOracle() override;

  // The one main window of the process, or nullptr.
  static frmOracle* instance();

  // Shows the logon dialog modally; tests replace it with a direct logon.
  using LogonDialogRunner = std::function<void(QWidget* owner)>;
  static LogonDialogRunner& logonDialog();

  // The load: program folder, page size, logon; false when nobody logged
  // on, and the program then ends. Otherwise sizes and places the window.
  bool Form_Load();
  // The first-activation work; later activations do nothing.
  void Form_Activate();
  bool FirstActivation() const { return activation_ && activation_->FirstActivation(); }

  // Browser pane.
  void picObject_Resize();
  void cmdObjectClose_Click();
  void ShowBrowserPane();
  // x: the pointer along the main window's axis in twips.
  void DragBrowserSplitter(QWidget* source, double x, double y);
  int BrowserPaneWidth() const;  // twips
  void SetBrowserPaneWidth(int twips);

  // Browser tree.
  void BuildBrowserRoots();
  void tvwObject_Expand(Node* node);
  void RemoveChildNodes(Node* node);
  void ResetNode(Node* node);
  void LoadUsers(Node* node);
  void LoadObjectTypes(Node* node);
  void LoadSystemTypes(Node* node);
  void LoadSystemObjects(Node* node);
  void LoadRecycleBin(Node* node);
  void LoadObjects(Node* node);
  void LoadObjectChildren(Node* node);

  // Mouse and keys.
  void tvwObject_MouseDown(Qt::MouseButton button, const QPoint& point);
  void tvwObject_KeyPress(int keyAscii);
  void tvwObject_DblClick();
  double LastClickX() const { return lastClickX_; }
  double LastClickY() const { return lastClickY_; }

  // The request the last right press on a node (or a folder's load) left:
  // what the popups act on.
  const core::EditorRequest& Request() const { return request_; }
  core::EditorRequest& Request() { return request_; }

  // The workspace the editors and tools tell what they did.
  void ObjectCreated(const QString& database, const QString& owner, const QString& type, const QString& name,
                     const QString& objectId) override;
  void SystemObjectCreated(const QString& database, const QString& folderType, const QString& name) override;
  void UserCreated(const QString& database, const QString& user) override;
  void ObjectDropped(const QString& database, const QString& owner, const QString& type,
                     const QString& objectId) override;
  void ObjectStatusChanged(const core::EditorRequest& object) override;
  void ObjectValid(const QString& database, const QString& type, const QString& objectId) override;
  void OpenEditor(core::EditorRequest request) override;
  void OpenWorksheet(const QString& text) override;

  // Popups of the node kinds; each reads the request and the selected node.
  void ShowDatabasePopup();
  void ShowUserPopup();
  void ShowObjectTypePopup();
  void ShowObjectPopup();
  void ShowSubprogramPopup();
  void ShowRecycleBinPopup();
  void ShowRecycleBinEntryPopup();
  void ShowSystemObjectFolderPopup();
  void ShowSystemTypePopup();

  // A user's Refresh when the user owned nothing at load: the placeholder
  // comes back when the user owns objects or jobs now.
  void AddUserPlaceholder(Node* node);
  // The icon of a user or type folder from the request's owner (and type)
  // after a Refresh; other nodes keep theirs.
  void RefreshLevelIcon(Node* node);
  void DropRequestedUser();
  void PurgeRecycleBin(Node* node);
  void RecycleBinEntryAction(Node* node, const QString& choice);

  // Toolbar. CommandRelay calls the active child's subToolbar with a key;
  // false when there is no active child or it has no such method.
  bool CommandRelay(const QString& key);
  void Toolbar_ButtonClick(const QString& key);
  void Toolbar_ButtonMenuClick(const QString& buttonKey, const QString& menuKey);
  // A remembered logon's text split at its first "@": user name, data source.
  static std::pair<QString, QString> SplitLogonEntry(const QString& entry);
  // The window a file opens in, by its open type: 0 a SQL script (the
  // worksheet), 1 a SQL script for the pivot window, any other a program
  // file.
  static QString FileWindowClass(int openType);
  // True when the program file reads as text; else the error box.
  static bool CheckProgramFile(const QString& path);
  // Pops up a menu at a global position; tests replace it.
  using MenuPopupRunner = std::function<void(QMenu* menu, const QPoint& globalPos)>;
  static MenuPopupRunner& menuPopup();
  ui::CoolBar* coolBar() const { return coolBar_; }
  ui::Toolbar* toolbar() const { return toolbar_; }

  // Main menus: one click handler per item array, with the item's index.
  void mnuObject_Click(int index);
  void mnuNew_Click(int index);
  void mnuNewObject_Click(int index);
  void mnuNewSystem_Click(int index);
  void mnuOpen_Click(int index);
  void mnuSession_Click(int index);
  void mnuPrivilege_Click(int index);
  void mnuTools_Click(int index);
  void mnuDBA_Click(int index);
  void mnuAlterSystem_Click(int index);
  void mnuWindows_Click(int index);
  void mnuHelp_Click(int index);
  QMenu* mnuMenu(int index) const { return mnuMenu_[index]; }
  ui::MenuArray* mnuObject() const { return mnuObject_; }
  ui::MenuArray* mnuNew() const { return mnuNew_; }
  ui::MenuArray* mnuNewSub() const { return mnuNewSub_; }
  ui::MenuArray* mnuNewObject() const { return mnuNewObject_; }
  ui::MenuArray* mnuNewSystem() const { return mnuNewSystem_; }
  ui::MenuArray* mnuOpen() const { return mnuOpen_; }
  ui::MenuArray* mnuSession() const { return mnuSession_; }
  ui::MenuArray* mnuPrivilege() const { return mnuPrivilege_; }
  ui::MenuArray* mnuTools() const { return mnuTools_; }
  ui::MenuArray* mnuDBA() const { return mnuDBA_; }
  ui::MenuArray* mnuAlterSystem() const { return mnuAlterSystem_; }
  ui::MenuArray* mnuWindows() const { return mnuWindows_; }
  ui::MenuArray* mnuHelp() const { return mnuHelp_; }

  QMdiArea* mdiArea() const { return mdiArea_; }
  BrowserTree* tvwObject() const { return tvwObject_; }
  QWidget* picObject() const { return picObject_; }
  QToolButton* cmdObjectClose() const { return cmdObjectClose_; }
  QLabel* lblLine() const { return lblLine_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void firstActivate();
  void BuildControls();
  void HostEditorWindow(QWidget* window);
  void BuildToolbar();
  void BuildMenus();
  void InstallToolbarHooks();
  void FillToolbarMenu(const QString& buttonKey, const std::vector<core::DropDownEntry>& entries);
  void OpenRecentFile(const QString& path, const QString& openType);
  void LogOnRemembered(const QString& entry, const QString& password);
  void RunLogonDialog();
  void CloseAllChildren();
  void TileChildren(Qt::Orientation orientation);
  void ArrangeIcons();
  void ListChildWindows();
  void Form_Unload();
  Node* Ancestor(Node* node, int levels) const;
  QString AncestorText(Node* node, int levels) const;
  Node* RootOf(Node* node) const;
  void AddLevelNode(Node* parent, const QString& key, const QString& text, const QString& tag,
                    const QString& image, bool placeholder, const QString& placeholderText);

  core::EditorRequest request_;
  QMdiArea* mdiArea_ = nullptr;
  QWidget* picObject_ = nullptr;
  QToolButton* cmdObjectClose_ = nullptr;
  BrowserTree* tvwObject_ = nullptr;
  QLabel* lblLine_ = nullptr;
  core::WindowActivation* activation_ = nullptr;  // armed by a successful load
  bool closing_ = false;
  double lastClickX_ = 0;
  double lastClickY_ = 0;
  int paneWidth_ = 4200;

  ui::CoolBar* coolBar_ = nullptr;
  ui::Toolbar* toolbar_ = nullptr;
  ui::CommonDialog CommonDialog;
  QMenu* mnuMenu_[6] = {};
  ui::MenuArray* mnuObject_ = nullptr;
  ui::MenuArray* mnuNew_ = nullptr;
  ui::MenuArray* mnuNewSub_ = nullptr;
  ui::MenuArray* mnuNewObject_ = nullptr;
  ui::MenuArray* mnuNewSystem_ = nullptr;
  ui::MenuArray* mnuOpen_ = nullptr;
  ui::MenuArray* mnuSession_ = nullptr;
  ui::MenuArray* mnuPrivilege_ = nullptr;
  ui::MenuArray* mnuTools_ = nullptr;
  ui::MenuArray* mnuDBA_ = nullptr;
  ui::MenuArray* mnuAlterSystem_ = nullptr;
  ui::MenuArray* mnuWindows_ = nullptr;
  ui::MenuArray* mnuHelp_ = nullptr;
  QList<QAction*> windowListItems_;
};

}  // namespace tarvik::mainwin

#pragma once
// A main window logged on to a fresh demo database, as the program starts
// it: the load with its logon, then the first activation.

#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStringList>
#include <memory>

#include "core/frmmenu.h"
#include "core/globals.h"
#include "core/logon.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "mainwin/frm_oracle.h"
#include "platform/ui/message_box.h"
#include "platform/ui/toolbar.h"
#include "server/api.h"
#include "support/demo_database.h"
#include "support/program_folder.h"

namespace tarvik::test {

class MainWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    window.reset();
    core::Disconnect();
    mainwin::frmOracle::logonDialog() = nullptr;
    core::popupHook() = nullptr;
  }

  // Starts the window with a logon as the user; false when nobody logged on.
  bool Start(const QString& user, const QString& password) {
    const QString folder = programFolder.path();
    mainwin::frmOracle::logonDialog() = [=](QWidget*) {
      core::ProgramFolder = folder;  // keep the local store in the test's folder
      core::LogOn(user, password, QStringLiteral("ORCL"), core::MainConnection);
    };
    window = std::make_unique<mainwin::frmOracle>();
    if (!window->Form_Load()) return false;
    window->show();
    window->Form_Activate();
    return true;
  }

  // The dictionary views the browser reads; tests of the tree skip while
  // the embedded server does not offer them yet.
  static QString MissingDictionaryView() {
    for (const char* view : {"ALL_DB_LINKS", "ALL_USERS", "ALL_OBJECTS", "ALL_JOBS", "ALL_TABLES",
                             "ALL_EXTERNAL_TABLES", "ALL_TAB_COLUMNS", "ALL_IND_COLUMNS",
                             "ALL_PROCEDURES", "ALL_ARGUMENTS", "USER_RECYCLEBIN", "USER_TABLESPACES"}) {
      try {
        auto session = server::logon("ORCL", "SCOTT", "TIGER");
        std::vector<server::Param> none;
        session->execute(std::string("SELECT 1 FROM ") + view + " WHERE ROWNUM = 1", none);
        session->close();
      } catch (const std::exception&) {
        return QString::fromLatin1(view);
      }
    }
    return QString();
  }

  mainwin::BrowserTree* tree() const { return window->tvwObject(); }
  mainwin::Node* Find(mainwin::KeyClass c, const QString& key) const { return tree()->Find(c, key); }
  QString Root() const { return core::MainDatabaseName; }

  static QStringList ChildTexts(const mainwin::Node* node) {
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i) texts << node->child(i)->text(0);
    return texts;
  }
  static QStringList ChildKeys(const mainwin::Node* node) {
    QStringList keys;
    for (int i = 0; i < node->childCount(); ++i) keys << mainwin::BrowserTree::Key(node->child(i));
    return keys;
  }
  static mainwin::Node* Child(const mainwin::Node* node, const QString& text) {
    for (int i = 0; i < node->childCount(); ++i)
      if (node->child(i)->text(0) == text) return node->child(i);
    return nullptr;
  }
  // Expands a node as the user would; the tree loads it on the way.
  static mainwin::Node* Expand(mainwin::Node* node) {
    if (node) node->setExpanded(true);
    return node;
  }
  // A user's node under the logged-on database, expanded.
  mainwin::Node* ExpandUser(const QString& user) const {
    return Expand(Find(mainwin::KeyClass::UserLevel, Root() + "\\" + user));
  }
  // A user's folder of one object type, expanded with the user's node above it.
  mainwin::Node* ExpandFolder(const QString& user, const QString& type) const {
    ExpandUser(user);
    return Expand(Find(mainwin::KeyClass::Folder, Root() + "\\" + user + "\\" + type));
  }
  QWidget* ActiveChild() const {
    QMdiSubWindow* sub = window->mdiArea()->currentSubWindow();
    return sub ? sub->widget() : nullptr;
  }
  // Texts and tags of a toolbar drop-down, in menu order.
  QStringList DropDown(const QString& button) const {
    QStringList entries;
    for (QAction* a : window->toolbar()->action(button)->menu()->actions())
      entries << a->text() + "|" + window->toolbar()->buttonMenuTag(button, a->objectName());
    return entries;
  }
  // Chooses the drop-down entry with this text, as the user does.
  void Choose(const QString& button, const QString& text) {
    for (QAction* a : window->toolbar()->action(button)->menu()->actions())
      if (a->text() == text) return window->Toolbar_ButtonMenuClick(button, a->objectName());
    ADD_FAILURE() << "no entry " << text.toStdString() << " under " << button.toStdString();
  }

  // Right-presses the node and chooses the caption from its popup.
  void Choose(mainwin::Node* node, const QString& caption) {
    tree()->scrollToItem(node);
    core::popupHook() = [caption](const std::vector<std::pair<int, QString>>& items) {
      for (const auto& [index, text] : items)
        if (text == caption) return index;
      return 0;
    };
    window->tvwObject_MouseDown(Qt::RightButton, tree()->visualItemRect(node).center());
  }
  // A statement on the main connection, and the first column of a query's
  // first row there.
  static void Run(const QString& sql) { core::MainConnection->Execute(sql); }
  static QString Value(const QString& sql) {
    ado::Recordset rs = core::MainConnection->Execute(sql);
    return rs.Eof() ? QString() : rs.Fields(0).Value().toString();
  }

  DemoDatabase db;
  TempProgramFolder programFolder;
  ui::MsgBoxRecorder boxes;
  std::unique_ptr<mainwin::frmOracle> window;
};

}  // namespace tarvik::test

#define REQUIRE_BROWSER_VIEWS()                                                  \
  if (const QString missing = MissingDictionaryView(); !missing.isEmpty())          \
  FAIL() << "the demo database does not offer " << missing.toStdString()

// The object popup of an object list on the demo database: the request
// taken from an item, the items per type, and Drop, Data, Recompile and
// the editors run from it.
#include "qstring_printer.h"
#include <QMdiArea>

#include <memory>
#include <vector>

#include "core/globals.h"
#include "core/frmmenu.h"
#include "editors/framework/editor_request.h"
#include "editors/framework/object_popup.h"
#include "core/workspace.h"
#include "mainwin/filled_window.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/rich_text.h"
#include "demo_session.h"
#include "worksheets/frm_sql_window.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::editors;

namespace {

TEST(ObjectListPopup, RequestComesFromTheItemsTextKeyAndTag) {
  core::CurrentUser = "SCOTT";
  ui::ListView list;
  struct Case {
    const char *key, *text, *tag, *database, *owner, *name, *objectId;
  };
  const Case cases[] = {
      {"Orcl(local)\\5012", "HR.EMP", "TABLE", "Orcl(local)", "HR", "EMP", "5012"},
      {"Orcl(local)\\77", "EMP_PKG", "PACKAGE BODY", "Orcl(local)", "SCOTT", "EMP_PKG", "77"},
      // The key decides the database, whatever the text's link says.
      {"SALES\\81", "SCOTT.EMP@REMOTE", "TABLE", "SALES", "SCOTT", "EMP", "81"},
      {"Orcl(local)\\J12", "12", "JOB QUEUE", "Orcl(local)", "SCOTT", "12", "J12"},
  };
  for (const Case& c : cases) {
    ui::ListItem* item = list.add(c.key, c.text);
    item->setTag(c.tag);
    const core::EditorRequest r = RequestFromItem(*item);
    EXPECT_EQ(r.RequestDatabase, c.database) << c.text;
    EXPECT_EQ(r.RequestOwner, c.owner) << c.text;
    EXPECT_EQ(r.RequestName, c.name) << c.text;
    EXPECT_EQ(r.RequestType, c.tag) << c.text;
    EXPECT_EQ(r.RequestObjectId, c.objectId) << c.text;
  }
}

TEST(ObjectListPopup, ItemsByTypeAndLinkedObjectsOnlyRead) {
  using L = QStringList;
  const auto list = PopupSource::ObjectList;
  EXPECT_EQ(ObjectPopupItems(list, "TABLE", true), L({"New", "View", "Edit", "Rename", "Drop", "-", "Data"}));
  EXPECT_EQ(ObjectPopupItems(list, "VIEW", true),
            L({"New", "View", "Edit", "Rename", "Drop", "-", "Data", "-", "Recompile"}));
  for (const char* unit : {"PROCEDURE", "PACKAGE BODY", "TYPE BODY", "JAVA SOURCE"})
    EXPECT_EQ(ObjectPopupItems(list, unit, true), L({"New", "View", "Edit", "Rename", "Drop", "-", "Recompile"}));
  EXPECT_EQ(ObjectPopupItems(list, "SYNONYM", true), L({"New", "View", "Rename", "Drop"}));
  EXPECT_EQ(ObjectPopupItems(list, "USER", true), L({"New", "View", "Edit", "Drop"}));
  EXPECT_EQ(ObjectPopupItems(list, "TRIGGER", true), L({"New", "View", "Edit", "Rename", "Drop"}));
  EXPECT_EQ(ObjectPopupItems(list, "table", true), L({"New", "View", "Edit", "Rename", "Drop"}));
  // Through a link: nothing that would change the local database.
  EXPECT_EQ(ObjectPopupItems(list, "VIEW", false), L({"View", "-", "Data"}));
  EXPECT_EQ(ObjectPopupItems(list, "PACKAGE", false), L({"View"}));
  // The browser's own captions.
  EXPECT_EQ(ObjectPopupItems(PopupSource::BrowserNode, "TABLE", false), L({"View", "-", "Query Data"}));
  EXPECT_EQ(ObjectPopupItems(PopupSource::BrowserNode, "FUNCTION", true),
            L({"New", "View", "Edit", "Rename", "Drop", "-", "Recompile", "Debugging"}));
}

// A workspace without a browser: worksheets open as the main window opens them.
class SheetWorkspace : public core::Workspace {
 public:
  void ObjectCreated(const QString&, const QString&, const QString&, const QString&, const QString&) override {}
  void SystemObjectCreated(const QString&, const QString&, const QString&) override {}
  void UserCreated(const QString&, const QString&) override {}
  void ObjectDropped(const QString&, const QString&, const QString&, const QString&) override {}
  void ObjectStatusChanged(const core::EditorRequest&) override {}
  void ObjectValid(const QString&, const QString&, const QString&) override {}
  void OpenEditor(core::EditorRequest) override {}
  void OpenWorksheet(const QString& text) override {
    mainwin::OpenFilledWindow<worksheets::frmSQLWindow>(QStringLiteral("frmSQLWindow"),
                                                        [&](auto& sheet) { sheet.txtSQL()->setText(text); });
  }
};

class ObjectListPopupTest : public test::DemoSession {
 protected:
  void SetUp() override {
    DemoSession::SetUp();
    LogOn("SCOTT", "TIGER");
    worksheets::RegisterWorksheetWindows();
    SetEditorWindowHost([this](QWidget* w) { opened.emplace_back(w); });
    core::InstallWorkspace(&workspace);
    list.setSmallIcons(&ui::ImageList1());
  }
  void TearDown() override {
    core::UninstallWorkspace(&workspace);
    SetEditorWindowHost(nullptr);
    core::popupHook() = nullptr;
    opened.clear();
    DemoSession::TearDown();
  }

  // An item as the dependency lists make it.
  ui::ListItem* Item(const QString& owner, const QString& name, const QString& type, const QString& icon) {
    ui::ListItem* item = list.add(core::MainDatabaseName + '\\' + ObjectId(owner, name, type), owner + '.' + name, icon);
    item->setTag(type);
    return item;
  }
  // Selects the item, opens the popup and chooses the caption; the menu's
  // captions are kept in `shown`.
  void Choose(ui::ListItem* item, const QString& caption) {
    list.setSelectedItem(item);
    core::popupHook() = [this, caption](const std::vector<std::pair<int, QString>>& items) {
      shown.clear();
      int chosen = 0;
      for (const auto& [index, text] : items) {
        shown << text;
        if (text == caption) chosen = index;
      }
      return chosen;
    };
    ShowObjectPopupMenu(&list);
  }

  SheetWorkspace workspace;
  ui::ListView list;
  QStringList shown;
  std::vector<std::unique_ptr<QWidget>> opened;
};

TEST_F(ObjectListPopupTest, DropAsksRunsAndTakesTheItemOut) {
  ui::ListItem* seq = Item("SCOTT", "DESC_SEQ", "SEQUENCE", "sequence");
  const QString key = seq->key();
  const QString count = "SELECT COUNT(*) FROM USER_SEQUENCES WHERE SEQUENCE_NAME = 'DESC_SEQ'";

  boxes.answer(ui::vbNo);
  Choose(seq, "Drop");
  EXPECT_EQ(shown, QStringList({"New", "View", "Edit", "Rename", "Drop"}));
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, "Drop sequence DESC_SEQ\rAre you sure?");
  EXPECT_EQ(boxes.last().icon(), ui::vbQuestion);
  EXPECT_EQ(boxes.last().title, "Tarvik");
  EXPECT_EQ(Value(count), "1");
  EXPECT_TRUE(list.exists(key));

  boxes.clear();
  boxes.answer(ui::vbYes);
  Choose(seq, "Drop");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(Value(count), "0");
  EXPECT_FALSE(list.exists(key));
  EXPECT_EQ(core::PopupChoice, "");

  // A public synonym is dropped as public, so SCOTT, who may not, gets the
  // server's refusal in a plain box, and the item stays.
  ui::ListItem* pub = Item("PUBLIC", "EMP", "SYNONYM", "synonym");
  boxes.clear();
  boxes.answer(ui::vbYes);
  Choose(pub, "Drop");
  ASSERT_EQ(boxes.count(), 2);
  EXPECT_EQ(boxes.calls()[0].prompt, "Drop synonym EMP\rAre you sure?");
  EXPECT_EQ(boxes.last().prompt, "ORA-01031: insufficient privileges");
  EXPECT_EQ(boxes.last().icon(), 0);
  EXPECT_EQ(boxes.last().title, "Tarvik");
  EXPECT_TRUE(list.exists(pub->key()));
  EXPECT_EQ(Value("SELECT COUNT(*) FROM ALL_SYNONYMS WHERE OWNER = 'PUBLIC' AND SYNONYM_NAME = 'EMP'"), "1");
}

TEST_F(ObjectListPopupTest, DataOpensAWorksheetWithTheSelect) {
  Choose(Item("HR", "JOBS", "TABLE", "table"), "Data");
  ASSERT_EQ(opened.size(), 1u);
  auto* sheet = qobject_cast<worksheets::frmSQLWindow*>(opened[0].get());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->txtSQL()->text(), "SELECT * \r\nFROM HR.JOBS");
  EXPECT_EQ(boxes.count(), 0);
}

TEST_F(ObjectListPopupTest, RecompileSetsTheIconFromTheStatusOfThatType) {
  // The PACKAGE is valid, its PACKAGE BODY is not: the body's item
  // shows the body's status.
  ui::ListItem* body = Item("SCOTT", "BROKEN_PKG", "PACKAGE BODY", "package_body");
  Choose(body, "Recompile");
  EXPECT_EQ(body->smallIcon(), "package_body_error");
  EXPECT_EQ(boxes.count(), 0);

  ui::ListItem* view = Item("SCOTT", "EMP_DEPT_V", "VIEW", "view_error");
  Choose(view, "Recompile");
  EXPECT_EQ(shown, QStringList({"New", "View", "Edit", "Rename", "Drop", "-", "Data", "-", "Recompile"}));
  EXPECT_EQ(view->smallIcon(), "view");

  // A kind without a picture of its own falls back.
  ui::ListItem* java = list.add(core::MainDatabaseName + "\\1", "SCOTT.NO_SUCH_SOURCE", "object");
  java->setTag("JAVA SOURCE");
  Choose(java, "Recompile");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().icon(), 0);
  EXPECT_EQ(java->smallIcon(), "object");
}

TEST_F(ObjectListPopupTest, EditorsRenameAndDismissal) {
  ui::ListItem* java = list.add(core::MainDatabaseName + "\\1", "SCOTT.J1", "object");
  java->setTag("JAVA SOURCE");
  Choose(java, "Edit");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, QString(6, ' ') + "개 발 중 . . ." + QString(20, ' '));
  EXPECT_TRUE(opened.empty());

  // Rename of another owner's object: the owner's message, no dialog.
  boxes.clear();
  Choose(Item("HR", "JOBS", "TABLE", "table"), "Rename");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, "Rename 은 Owner만 할수 있습니다!");
  EXPECT_EQ(boxes.last().title, "확인작업");

  boxes.clear();
  Choose(Item("SCOTT", "EMP", "TABLE", "table"), "");
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(core::PopupChoice, "");
}

}  // namespace

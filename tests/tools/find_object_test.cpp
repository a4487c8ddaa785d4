// Find Objects and Invalid Objects: the LIKE search as typed, the lists'
// keys and icons, the compile errors of a clicked item, and "apply"
// recompiling what the demo left invalid.

#include <gtest/gtest.h>

#include "platform/ui/controls.h"
#include "tools/frm_find_object.h"
#include "tools/frm_invalid_object.h"
#include "tools/recompile.h"
#include "tools_fixture.h"

namespace tarvik::test {
namespace {

class FindObjectTest : public ToolsTest {};

TEST_F(FindObjectTest, PatternsGoAsTyped) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  auto* w = OpenTool<tools::frmFindObject>(11);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Find Objects");
  const struct {
    const char* pattern;
    QStringList items;
  } cases[] = {
      {"EMP", {"PUBLIC.EMP|synonym", "SCOTT.EMP|table"}},
      {"TOOL%", {"HR.TOOL_PKG|package", "HR.TOOL_PKG|package_body_error", "HR.TOOL_ITEMS|table",
                 "HR.TOOL_ITEMS_TRG|trigger_error", "HR.TOOL_ITEMS_V|view_error"}},
      {"tool%", {"HR.tool_items_lower|view_error"}},
      {"TOOL_ITEMS__", {"HR.TOOL_ITEMS_V|view_error"}},  // "_" is one character
      {"O'%", {}},                                           // an apostrophe is only a character
      {"항목%", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    w->txtObjectName->setText(QString::fromUtf8(c.pattern));
    w->Toolbar->click("refresh");
    EXPECT_EQ(Items(w->lvwObject), c.items);
    EXPECT_EQ(w->Toolbar->buttonEnabled("apply"), !c.items.isEmpty());
  }
  EXPECT_EQ(boxes.count(), 0);

  // Items carry the browser's key and the type as Tag.
  w->txtObjectName->setText("TOOL_PKG");
  w->cmdPath->click();
  ASSERT_EQ(w->lvwObject->count(), 2);
  const ui::ListItem* body = w->lvwObject->itemAt(2);
  EXPECT_EQ(body->tag(), "PACKAGE BODY");
  EXPECT_EQ(body->key(), Root() + "\\" + ObjectId("HR", "TOOL_PKG", "PACKAGE BODY"));
}

TEST_F(FindObjectTest, ApplyRecompilesEveryListedObject) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("HR", "HR"));
  auto* w = OpenTool<tools::frmFindObject>(11);
  ASSERT_NE(w, nullptr);
  w->txtObjectName->setText("%TOOL%");
  w->cmdPath->click();
  // Dropped after the search: it comes back invalid.
  Run("DROP VIEW HR.TOOL_ITEMS_V");
  w->Toolbar->click("apply");
  EXPECT_EQ(Items(w->lvwObject),
            QStringList({"HR.TOOL_PKG|package", "HR.TOOL_PKG|package_body", "HR.TOOL_ITEMS|table",
                         "HR.TOOL_ITEMS_TRG|trigger", "HR.TOOL_ITEMS_V|view_error"}));
  // A name in lower case compiles too.
  w->txtObjectName->setText("tool%");
  w->cmdPath->click();
  w->Toolbar->click("apply");
  EXPECT_EQ(Items(w->lvwObject), QStringList({"HR.tool_items_lower|view"}));
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_EQ(Status("HR", "TOOL_PKG", "PACKAGE BODY"), "VALID");
  EXPECT_EQ(Status("HR", "TOOL_ITEMS_TRG", "TRIGGER"), "VALID");
  EXPECT_EQ(Status("HR", "tool_items_lower", "VIEW"), "VALID");
}

TEST(RecompileIcons, ByTypeAndStatus) {
  const struct {
    const char* type;
    bool invalid;
    const char* key;
  } cases[] = {
      {"PACKAGE BODY", true, "package_body_error"},
      {"PACKAGE BODY", false, "package_body"},
      {"VIEW", false, "view"},
      {"INDEX PARTITION", false, "object"},
      {"INDEX PARTITION", true, "object_error"},
  };
  for (const auto& c : cases) EXPECT_EQ(tools::StatusIconKey(c.type, c.invalid), c.key) << c.type;
}

class InvalidObjectTest : public ToolsTest {};

TEST_F(InvalidObjectTest, ListsByRangeShowsErrorsAndRecompiles) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  auto* w = OpenTool<tools::frmInvalidObject>(12);
  ASSERT_NE(w, nullptr);
  // SYSTEM owns nothing invalid.
  EXPECT_EQ(w->lvwObject->count(), 0);
  EXPECT_FALSE(w->Toolbar->buttonEnabled("apply"));
  w->optRange1->setValue(true);
  QStringList all = Items(w->lvwObject);
  for (const char* item : {"ADAMS.SCRATCH_V|view_error", "HR.TOOL_PKG|package_body_error",
                           "HR.TOOL_ITEMS_TRG|trigger_error", "HR.TOOL_ITEMS_V|view_error",
                           "HR.tool_items_lower|view_error", "SCOTT.BROKEN_PKG|package_body_error"})
    EXPECT_TRUE(all.contains(item)) << item;
  EXPECT_LT(all.indexOf("ADAMS.SCRATCH_V|view_error"), all.indexOf("HR.TOOL_PKG|package_body_error"));
  EXPECT_LT(all.indexOf("HR.TOOL_ITEMS_V|view_error"), all.indexOf("HR.tool_items_lower|view_error"));
  EXPECT_TRUE(w->Toolbar->buttonEnabled("apply"));

  // The errors of the clicked item, by owner, name and type.
  w->lvwObject_ItemClick(ItemNamed(w->lvwObject, "SCOTT.BROKEN_PKG", "PACKAGE BODY"));
  const QStringList errors = Rows(w->fgError, 0, 0);
  ASSERT_FALSE(errors.isEmpty());
  EXPECT_EQ(errors.first(), Value("SELECT LINE || '|' || POSITION || '|' || TEXT FROM ALL_ERRORS "
                                  "WHERE OWNER = 'SCOTT' AND NAME = 'BROKEN_PKG' AND TYPE = 'PACKAGE BODY' "
                                  "ORDER BY SEQUENCE"));
  // A refresh keeps the errors shown.
  w->Toolbar->click("refresh");
  EXPECT_EQ(Rows(w->fgError, 0, 0), errors);

  // "apply": what compiles gets its plain icon, the broken body and the view
  // whose table is gone keep their errors; the list stays as it was.
  w->Toolbar->click("apply");
  const QStringList after = Items(w->lvwObject);
  EXPECT_EQ(after.size(), all.size());
  for (const char* item : {"ADAMS.SCRATCH_V|view_error", "HR.TOOL_PKG|package_body", "HR.TOOL_ITEMS_TRG|trigger",
                           "HR.TOOL_ITEMS_V|view", "HR.tool_items_lower|view", "SCOTT.BROKEN_PKG|package_body_error"})
    EXPECT_TRUE(after.contains(item)) << item;
  EXPECT_EQ(Status("HR", "TOOL_ITEMS_V", "VIEW"), "VALID");
  w->Toolbar->click("refresh");
  EXPECT_FALSE(Items(w->lvwObject).contains("HR.TOOL_ITEMS_V|view_error"));
  EXPECT_TRUE(Items(w->lvwObject).contains("SCOTT.BROKEN_PKG|package_body_error"));
  EXPECT_EQ(boxes.count(), 0) << LastBox();
}

TEST_F(InvalidObjectTest, MyObjectsAreTheLoggedOnUsers) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  auto* w = OpenTool<tools::frmInvalidObject>(12);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Items(w->lvwObject), QStringList({"SCOTT.BROKEN_PKG|package_body_error"}));
}

}  // namespace
}  // namespace tarvik::test

// The References and Referenced-by lists of demo objects: items, order,
// icons, keys through links, and the fallbacks when a view cannot be read.
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/logon.h"
#include "editors/framework/dependency_lists.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "demo_session.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace {

class DependencyLists : public test::DemoSession {
 protected:
  void SetUp() override {
    DemoSession::SetUp();
    list.setSmallIcons(&ui::ImageList1());
  }
  // "text|Tag|icon" of every item, in list order.
  QStringList Items() const {
    QStringList items;
    for (int i = 1; i <= list.count(); ++i) {
      const ui::ListItem* item = list.itemAt(i);
      items << item->text() + '|' + item->tag() + '|' + item->smallIcon();
    }
    return items;
  }
  QString KeyOf(int index) const { return list.itemAt(index)->key(); }

  ui::ListView list;
};

TEST_F(DependencyLists, ViewReferencesItsTablesAndNothingReferencesIt) {
  // SCOTT cannot read the DBA_ views: the ALL_ form fills the list silently.
  LogOn("SCOTT", "TIGER");
  ShowReferences(&list, "SCOTT", "VIEW", "EMP_DEPT_V", core::MainDatabaseName);
  EXPECT_EQ(Items(), QStringList({"SCOTT.DEPT|TABLE|table", "SCOTT.EMP|TABLE|table"}));
  EXPECT_EQ(KeyOf(1), core::MainDatabaseName + '\\' + ObjectId("SCOTT", "DEPT", "TABLE"));
  ShowReferencedBy(&list, "SCOTT", "VIEW", "EMP_DEPT_V", core::MainDatabaseName);
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(boxes.count(), 0);

  // A DBA reads the same through the DBA_ views.
  LogOn("SYSTEM", "MANAGER");
  ShowReferences(&list, "SCOTT", "VIEW", "EMP_DEPT_V", core::MainDatabaseName);
  EXPECT_EQ(Items(), QStringList({"SCOTT.DEPT|TABLE|table", "SCOTT.EMP|TABLE|table"}));
  EXPECT_EQ(boxes.count(), 0);
}

TEST_F(DependencyLists, PackageAndBodyOnBothSides) {
  LogOn("SCOTT", "TIGER");
  ShowReferencedBy(&list, "SCOTT", "PACKAGE", "EMP_PKG", core::MainDatabaseName);
  EXPECT_EQ(Items(), QStringList({"SCOTT.EMP_PKG|PACKAGE BODY|package_body"}));
  EXPECT_EQ(KeyOf(1), core::MainDatabaseName + '\\' + ObjectId("SCOTT", "EMP_PKG", "PACKAGE BODY"));
  ShowReferences(&list, "SCOTT", "PACKAGE BODY", "EMP_PKG", core::MainDatabaseName);
  EXPECT_EQ(Items(), QStringList({"SCOTT.EMP_PKG|PACKAGE|package", "SCOTT.EMP_SEQ|SEQUENCE|sequence",
                                  "SCOTT.EMP|TABLE|table", "SYS.STANDARD|PACKAGE|package"}));
  // An invalid body shows the error picture.
  ShowReferencedBy(&list, "SCOTT", "PACKAGE", "BROKEN_PKG", core::MainDatabaseName);
  EXPECT_EQ(Items(), QStringList({"SCOTT.BROKEN_PKG|PACKAGE BODY|package_body_error"}));
  EXPECT_EQ(boxes.count(), 0);
}

TEST_F(DependencyLists, ATableIsReferencedByItsOwnersObjectsFirst) {
  LogOn("SYSTEM", "MANAGER");
  // The query matches dependencies by owner, type and name, whatever their
  // link, so the synonym for SCOTT.EMP@REMOTE is listed too.
  ShowReferencedBy(&list, "SCOTT", "TABLE", "EMP", core::MainDatabaseName);
  EXPECT_EQ(Items(), QStringList({"SCOTT.GET_SALARY|FUNCTION|function",
                                  "SCOTT.EMP_PKG|PACKAGE BODY|package_body",
                                  "SCOTT.EMP_INFO|PROCEDURE|procedure",
                                  "SCOTT.RAISE_SALARY|PROCEDURE|procedure",
                                  "SCOTT.EMPLOYEES|SYNONYM|synonym",
                                  "SCOTT.REMOTE_EMP|SYNONYM|synonym",
                                  "SCOTT.EMP_AUDIT|TRIGGER|trigger",
                                  "SCOTT.EMP_SAL_CHECK|TRIGGER|trigger",
                                  "SCOTT.DEPT_SAL_V|VIEW|view",
                                  "SCOTT.EMP_DEPT_V|VIEW|view",
                                  "HR.SCOTT_EMP|SYNONYM|synonym",
                                  "PUBLIC.EMP|SYNONYM|synonym"}));

  // A foreign key to another schema's table: the parent comes with the
  // owner's own objects, before what other owners' objects the table uses.
  ShowReferences(&list, "HR", "TABLE", "DEPARTMENTS", core::MainDatabaseName);
  EXPECT_EQ(Items(), QStringList({"HR.LOCATIONS|TABLE|table", "SCOTT.DEPT|TABLE|table"}));
  EXPECT_EQ(boxes.count(), 0);
}

TEST_F(DependencyLists, ThroughALinkKeysAndTextsNameTheLink) {
  LogOn("SCOTT", "TIGER");
  ShowReferences(&list, "SCOTT", "VIEW", "EMP_DEPT_V", "LOOPBACK");
  EXPECT_EQ(Items(), QStringList({"SCOTT.DEPT@LOOPBACK|TABLE|table", "SCOTT.EMP@LOOPBACK|TABLE|table"}));
  EXPECT_EQ(KeyOf(2), "LOOPBACK\\" + ObjectId("SCOTT", "EMP", "TABLE"));

  // A reference through a link of its own takes that link.
  ShowReferences(&list, "SCOTT", "SYNONYM", "REMOTE_EMP", core::MainDatabaseName);
  EXPECT_EQ(Items(), QStringList({"SCOTT.EMP@REMOTE|TABLE|table"}));
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(KeyOf(1), "REMOTE\\" + ObjectId("SCOTT", "EMP", "TABLE"));
  EXPECT_EQ(boxes.count(), 0);
}

TEST_F(DependencyLists, FailuresShowOnePlainBox) {
  LogOn("SCOTT", "TIGER");
  // The link NOWHERE has no database behind it: both runs fail, the second
  // one shows its message.
  ShowReferencedBy(&list, "SCOTT", "TABLE", "EMP", "NOWHERE");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().icon(), 0);
  EXPECT_EQ(boxes.last().title, "Tarvik");
  EXPECT_TRUE(boxes.last().prompt.startsWith("ORA-12514")) << boxes.last().prompt.toStdString();
  boxes.clear();
  ShowReferences(&list, "SCOTT", "VIEW", "EMP_DEPT_V", "NOWHERE");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_TRUE(boxes.last().prompt.startsWith("ORA-12514")) << boxes.last().prompt.toStdString();
  EXPECT_EQ(list.count(), 0);
}

TEST(DependencyQueries, TextsAsTheToolSendsThem) {
  EXPECT_EQ(ReferencesQuery(true, false, "@L"),
            "SELECT /*+ ORDERED */ \r\n       DISTINCT \r\n       b.OBJECT_ID, \r\n"
            "       a.REFERENCED_OWNER  as OWNER, \r\n       a.REFERENCED_NAME   as NAME, \r\n"
            "       a.REFERENCED_TYPE   as TYPE, \r\n       a.REFERENCED_LINK_NAME as DBLINK, \r\n"
            "       decode(a.REFERENCED_OWNER, a.OWNER, 0, 1), \r\n       b.STATUS \r\n"
            "FROM   DBA_DEPENDENCIES@L a, \r\n       DBA_OBJECTS@L b  \r\nWHERE  a.OWNER = :P_OWNER \r\n"
            "AND    a.TYPE = :P_TYPE \r\nAND    a.NAME = :P_NAME \r\nAND    b.OWNER = a.REFERENCED_OWNER \r\n"
            "AND    b.OBJECT_NAME = a.REFERENCED_NAME \r\nAND    b.OBJECT_TYPE = a.REFERENCED_TYPE \r\n"
            "ORDER BY 6, 2, 4, 3 ");
  EXPECT_EQ(ReferencesQuery(false, true, ""),
            "SELECT /*+ ORDERED */ \r\n       b.OBJECT_ID, \r\n"
            "       a.REFERENCED_OWNER  as OWNER, \r\n       a.REFERENCED_NAME   as NAME, \r\n"
            "       a.REFERENCED_TYPE   as TYPE, \r\n       a.REFERENCED_LINK_NAME as DBLINK, \r\n"
            "       decode(a.REFERENCED_OWNER, a.OWNER, 0, 1), \r\n       b.STATUS \r\n"
            "FROM   ALL_DEPENDENCIES a, \r\n       ALL_OBJECTS b  \r\nWHERE  a.OWNER = :P_OWNER \r\n"
            "AND    a.TYPE = :P_TYPE \r\nAND    a.NAME = :P_NAME \r\nAND    b.OWNER = a.REFERENCED_OWNER \r\n"
            "AND    b.OBJECT_NAME = a.REFERENCED_NAME \r\nAND    b.OBJECT_TYPE = a.REFERENCED_TYPE \r\n"
            "UNION \r\nSELECT c.OBJECT_ID, \r\n       c.OWNER, \r\n       c.OBJECT_NAME, \r\n"
            "       c.OBJECT_TYPE, \r\n       '', \r\n       decode(c.OWNER, a.OWNER, 0, 0), \r\n"
            "       c.STATUS \r\nFROM   ALL_OBJECTS c, \r\n       ALL_CONSTRAINTS b, \r\n"
            "       ALL_CONSTRAINTS a \r\nWHERE  c.OWNER = b.OWNER \r\n"
            "AND    c.OBJECT_NAME = b.TABLE_NAME \r\nAND    b.OWNER = a.R_OWNER \r\n"
            "AND    b.CONSTRAINT_NAME = a.R_CONSTRAINT_NAME \r\nAND    a.OWNER = :P_OWNER2 \r\n"
            "AND    a.TABLE_NAME = :P_NAME2 \r\nORDER BY 6, 2, 4, 3 ");
}

}  // namespace

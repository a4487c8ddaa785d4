// The session's privilege and role lists: what the session holds when
// the window opens, in a free-standing window that stays on top.

#include <gtest/gtest.h>

#include "tools/frm_session_lists.h"
#include "tools_fixture.h"

namespace tarvik::test {
namespace {

class SessionListsTest : public ToolsTest {
 protected:
  static QStringList Column(const QString& sql) {
    QStringList values;
    ado::Recordset rs = core::MainConnection->Execute(sql);
    while (!rs.Eof()) {
      values << rs.Fields(0).Text();
      rs.MoveNext();
    }
    return values;
  }
};

TEST_F(SessionListsTest, ListsWhatTheSessionHoldsWhenOpened) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  window->mnuPrivilege_Click(2);
  auto* privs = qobject_cast<tools::frmSessionPriv*>(mainwin::FindSingleWindow("frmSessionPriv"));
  ASSERT_NE(privs, nullptr);
  EXPECT_EQ(privs->windowTitle(), "Session System Privilege");
  EXPECT_TRUE(privs->isWindow());
  EXPECT_TRUE(privs->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(privs->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(privs->fg->textMatrix(0, 1), "System privilege");
  const QStringList held = Column("SELECT * FROM SESSION_PRIVS");
  ASSERT_TRUE(held.contains("CREATE SESSION"));
  EXPECT_EQ(Rows(privs->fg), held);
  EXPECT_EQ(privs->fg->textMatrix(1, 0), " ");

  window->mnuPrivilege_Click(1);
  auto* roles = qobject_cast<tools::frmSessionRole*>(mainwin::FindSingleWindow("frmSessionRole"));
  ASSERT_NE(roles, nullptr);
  EXPECT_EQ(roles->windowTitle(), "Session Role Privilege");
  EXPECT_EQ(roles->fg->textMatrix(0, 1), "Role privilege");
  const QStringList enabled = Column("SELECT * FROM SESSION_ROLES");
  ASSERT_FALSE(enabled.isEmpty());
  EXPECT_EQ(Rows(roles->fg), enabled);

  // A role granted meanwhile: the open window stays as it was; reopened, it shows the role.
  EXPECT_FALSE(enabled.contains("APP_ROLE"));
  {
    auto system = server::logon("ORCL", "SYSTEM", "MANAGER");
    std::vector<server::Param> none;
    system->execute("GRANT APP_ROLE TO SCOTT", none);
    system->close();
  }
  window->mnuPrivilege_Click(1);
  EXPECT_EQ(mainwin::FindSingleWindow("frmSessionRole"), roles);
  EXPECT_EQ(Rows(roles->fg), enabled);
  roles->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  window->mnuPrivilege_Click(1);
  roles = qobject_cast<tools::frmSessionRole*>(mainwin::FindSingleWindow("frmSessionRole"));
  ASSERT_NE(roles, nullptr);
  EXPECT_EQ(Rows(roles->fg), Column("SELECT * FROM SESSION_ROLES"));
  EXPECT_TRUE(Rows(roles->fg).contains("APP_ROLE"));
  EXPECT_EQ(boxes.count(), 0);
}

// SET ROLE on the session changes both lists the next time they open.
TEST_F(SessionListsTest, ReopenedListsFollowSetRole) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  const auto reopen = [&](int item, const char* cls) {
    if (QWidget* open = mainwin::FindSingleWindow(QString::fromLatin1(cls))) {
      open->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    window->mnuPrivilege_Click(item);
    QWidget* w = mainwin::FindSingleWindow(QString::fromLatin1(cls));
    if (auto* roles = qobject_cast<tools::frmSessionRole*>(w)) return Rows(roles->fg);
    if (auto* privs = qobject_cast<tools::frmSessionPriv*>(w)) return Rows(privs->fg);
    ADD_FAILURE() << cls << " did not open";
    return QStringList();
  };
  const QStringList allRoles = reopen(1, "frmSessionRole");
  const QStringList allPrivs = reopen(2, "frmSessionPriv");
  ASSERT_TRUE(allRoles.contains("RESOURCE"));
  ASSERT_TRUE(allPrivs.contains("CREATE TABLE"));  // through RESOURCE

  core::MainConnection->Execute("SET ROLE NONE");
  EXPECT_EQ(reopen(1, "frmSessionRole"), QStringList());
  const QStringList direct = reopen(2, "frmSessionPriv");
  EXPECT_EQ(direct, Column("SELECT * FROM SESSION_PRIVS"));
  EXPECT_FALSE(direct.contains("CREATE TABLE"));
  EXPECT_TRUE(direct.contains("CREATE VIEW"));  // granted directly

  core::MainConnection->Execute("SET ROLE RESOURCE");
  EXPECT_EQ(reopen(1, "frmSessionRole"), QStringList{"RESOURCE"});
  EXPECT_TRUE(reopen(2, "frmSessionPriv").contains("CREATE TABLE"));

  core::MainConnection->Execute("SET ROLE ALL");
  EXPECT_EQ(reopen(1, "frmSessionRole"), allRoles);
  EXPECT_EQ(reopen(2, "frmSessionPriv"), allPrivs);
  EXPECT_EQ(boxes.count(), 0);
}

}  // namespace
}  // namespace tarvik::test

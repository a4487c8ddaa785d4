// The MSDAORA worksheet: the ADO worksheet on the other provider, opened
// by its window class, handing the text over exactly as typed.

#include "editors/framework/editor_request.h"
#include "worksheet_fixture.h"
#include "worksheets/frm_sql_window_ms.h"

namespace tarvik::worksheets {
namespace {

class MsWorksheetTest : public WorksheetTest {
 protected:
  static std::unique_ptr<frmSQLWindowMS> OpenByClass() {
    RegisterWorksheetWindows();
    auto* window = qobject_cast<frmSQLWindowMS*>(editors::CreateEditorWindow(QStringLiteral("frmSQLWindowMS")));
    EXPECT_NE(window, nullptr);
    return std::unique_ptr<frmSQLWindowMS>(window);
  }
};

TEST_F(MsWorksheetTest, TheTextReachesTheProviderAsTyped) {
  auto window = OpenByClass();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->windowTitle(), "SQL Window");
  window->Form_Activate();
  const struct {
    const char* sql;
    const char* error;  // "" when it runs
    const char* cell;
  } cases[] = {
      {"SELECT DNAME FROM SCOTT.DEPT WHERE DEPTNO = 10;", "ORA-00911: invalid character", ""},
      {"SELECT 'a;b' AS T FROM DUAL", "", "a;b"},
      {"SELECT DNAME FROM SCOTT.DEPT WHERE DEPTNO = ?", "ORA-01008: not all variables bound", ""},
      {"begin\r\n  update scott.dept set loc = loc where deptno = 10;\r\nend;", "", ""},
  };
  for (const auto& c : cases) {
    boxes_->clear();
    Execute(*window, QString::fromLatin1(c.sql));
    if (*c.error) {
      ASSERT_EQ(boxes_->count(), 1) << c.sql;
      EXPECT_EQ(boxes_->last().prompt, c.error);
      EXPECT_EQ(window->statusText(), c.error);
      EXPECT_TRUE(window->fg()->isHidden());
    } else {
      EXPECT_EQ(boxes_->count(), 0) << c.sql << ": " << window->statusText().toStdString();
      if (*c.cell) {
        EXPECT_EQ(window->fg()->textMatrix(1, 3), c.cell);
      }
    }
    EXPECT_TRUE(On(*window, "execute")) << "the window stays usable";
  }
  ASSERT_TRUE(window->WorksheetConnection());
  EXPECT_EQ(window->WorksheetConnection()->Provider(), "MSDAORA.1");
  EXPECT_EQ(Own(*window, QStringLiteral("SELECT TO_CHAR(DATE '2006-01-31') FROM DUAL")), "2006-01-31 00:00:00");

  // A second one has a session of its own.
  auto second = OpenByClass();
  Execute(*second, QStringLiteral("SELECT 1 FROM DUAL"));
  const QString audsid = QStringLiteral("SELECT SYS_CONTEXT('USERENV', 'SESSIONID') FROM DUAL");
  EXPECT_NE(Own(*window, audsid), Own(*second, audsid));
}

TEST_F(MsWorksheetTest, AnEditedRowIsPostedThroughItsBookmark) {
  auto window = OpenByClass();
  window->txtSQL()->setText(QStringLiteral("SELECT DEPTNO, LOC FROM SCOTT.DEPT ORDER BY DEPTNO"));
  window->Form_Activate();
  window->show();
  window->Toolbar()->click(QStringLiteral("lock"));
  ASSERT_TRUE(Type(*window, 2, 4, QStringLiteral("AUSTIN")));
  window->subToolbar(QStringLiteral("change"));
  EXPECT_EQ(boxes_->count(), 0);
  EXPECT_EQ(Own(*window, QStringLiteral("SELECT LOC FROM SCOTT.DEPT WHERE DEPTNO = 20")), "AUSTIN");
  EXPECT_EQ(Main(QStringLiteral("SELECT LOC FROM SCOTT.DEPT WHERE DEPTNO = 20")), "DALLAS");
}

}  // namespace
}  // namespace tarvik::worksheets

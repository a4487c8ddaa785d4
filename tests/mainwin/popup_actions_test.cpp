// The popup items that open other windows: Query Data's worksheet and the
// debugger launched on the demo database's subprograms.
#include <QMdiSubWindow>

#include <algorithm>

#include "debugger/frm_plsql_debuger.h"
#include "main_window_fixture.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/rich_text.h"
#include "worksheets/frm_sql_window.h"

using namespace tarvik;
using namespace tarvik::mainwin;

namespace tarvik::test {
namespace {

class PopupActionsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    worksheets::RegisterWorksheetWindows();
    debugger::RegisterDebuggerWindows();
  }
  Node* At(const QString& database, const QStringList& path) {
    Node* node = Find(KeyClass::Root, database);
    for (const QString& text : path) {
      node = Child(Expand(node), text);
      if (!node) return nullptr;
    }
    return node;
  }
  // Right-presses the node, chooses the caption, and returns the window
  // the choice opened, or nullptr.
  template <typename W>
  W* Choose(Node* node, const QString& caption) {
    const int before = int(window->mdiArea()->subWindowList().size());
    MainWindowTest::Choose(node, caption);
    const auto frames = window->mdiArea()->subWindowList();
    if (int(frames.size()) != before + 1) return nullptr;
    return qobject_cast<W*>(frames.last()->widget());
  }
  static QStringList ScriptOf(debugger::frmPLSQLDebuger* w) {
    QStringList lines;
    ui::FlexGrid* grid = w->fgScript(1);
    for (int r = 0; r < grid->rows(); ++r) lines << grid->textMatrix(r, 2);
    return lines;
  }
  // Columns 1 and 2 of the parameter rows, header included.
  static QStringList ParametersOf(debugger::frmPLSQLDebuger* w) {
    QStringList rows;
    ui::FlexGrid* grid = w->fgParameter();
    for (int r = 0; r < grid->rows(); ++r)
      rows << grid->textMatrix(r, 1) + "|" + grid->textMatrix(r, 2);
    return rows;
  }
  QString LastBox() const { return boxes.count() ? boxes.last().prompt : QString(); }
};

TEST_F(PopupActionsTest, DebuggingFillsANewDebuggerWindow) {
  ASSERT_TRUE(db.isValid());
  REQUIRE_BROWSER_VIEWS();
  ASSERT_TRUE(Start("SCOTT", "TIGER"));

  auto* w = Choose<debugger::frmPLSQLDebuger>(At(Root(), {"SCOTT", "Function", "GET_SALARY"}),
                                              "Debugging");
  ASSERT_NE(w, nullptr) << LastBox().toStdString();
  EXPECT_EQ(ScriptOf(w), QStringList({"begin ", "    :result := get_salary(p_empno => :p_empno); ",
                                      "end; ", ""}));
  EXPECT_EQ(ParametersOf(w),
            QStringList({"Variable|Type", "result|NUMBER", "p_empno|NUMBER", "|"}));

  // Without arguments: the call alone, the header intact.
  w = Choose<debugger::frmPLSQLDebuger>(At(Root(), {"SCOTT", "Procedure", "PING"}), "Debugging");
  ASSERT_NE(w, nullptr) << LastBox().toStdString();
  EXPECT_EQ(ScriptOf(w), QStringList({"begin ", "    ping; ", "end; ", ""}));
  EXPECT_EQ(ParametersOf(w), QStringList({"Variable|Type", "|"}));

  // Types of the table: BOOLEAN and CLOB of a stand-alone procedure.
  w = Choose<debugger::frmPLSQLDebuger>(At(Root(), {"SCOTT", "Procedure", "EMP_INFO"}),
                                        "Debugging");
  ASSERT_NE(w, nullptr) << LastBox().toStdString();
  const QString indent(13, ' ');  // "    emp_info("
  EXPECT_EQ(ScriptOf(w),
            QStringList({"begin ", "    emp_info(p_empno => :p_empno, ",
                         indent + "p_name => :p_name, ", indent + "p_hired => :p_hired, ",
                         indent + "p_counter => :p_counter, ", indent + "p_active => :p_active, ",
                         indent + "p_notes => :p_notes); ", "end; ", ""}));
  EXPECT_EQ(ParametersOf(w),
            QStringList({"Variable|Type", "p_empno|NUMBER", "p_name|VARCHAR2", "p_hired|DATE",
                         "p_counter|NUMBER", "p_active|PL/SQL BOOLEAN", "p_notes|CLOB", "|"}));
  EXPECT_EQ(boxes.count(), 0) << LastBox().toStdString();
}

TEST_F(PopupActionsTest, SubprogramDebuggingReadsItsOwnOverload) {
  ASSERT_TRUE(db.isValid());
  REQUIRE_BROWSER_VIEWS();
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  Node* pkg = Expand(At(Root(), {"SCOTT", "Package", "EMP_PKG"}));
  ASSERT_NE(pkg, nullptr);
  QStringList finds;
  for (int i = 0; i < pkg->childCount(); ++i) {
    if (pkg->child(i)->text(0) != "FIND") continue;
    auto* w = Choose<debugger::frmPLSQLDebuger>(pkg->child(i), "Debugging");
    ASSERT_NE(w, nullptr) << LastBox().toStdString();
    finds << ScriptOf(w).join("/") + " " + ParametersOf(w).join("/");
  }
  finds.sort();
  EXPECT_EQ(finds,
            QStringList({"begin /    :result := scott.emp_pkg.find(p_empno => :p_empno); /end; / "
                         "Variable|Type/result|VARCHAR2/p_empno|NUMBER/|",
                         "begin /    :result := scott.emp_pkg.find(p_ename => :p_ename); /end; / "
                         "Variable|Type/result|NUMBER/p_ename|VARCHAR2/|"}));

  // A packaged REF CURSOR keeps its keyword.
  auto* w = Choose<debugger::frmPLSQLDebuger>(Child(pkg, "LIST_DEPT"), "Debugging");
  ASSERT_NE(w, nullptr) << LastBox().toStdString();
  EXPECT_EQ(ParametersOf(w),
            QStringList({"Variable|Type", "p_deptno|NUMBER", "p_rows|CURSOR", "|"}));

  // A function without arguments still calls it.
  w = Choose<debugger::frmPLSQLDebuger>(Child(pkg, "EMP_COUNT"), "Debugging");
  ASSERT_NE(w, nullptr) << LastBox().toStdString();
  EXPECT_EQ(ScriptOf(w),
            QStringList({"begin ", "    :result := scott.emp_pkg.emp_count; ", "end; ", ""}));

  // Under a link root the arguments are read there; the block names no link.
  Node* linked = Expand(At("LOOPBACK", {"SCOTT", "Package", "EMP_PKG"}));
  ASSERT_NE(linked, nullptr);
  w = Choose<debugger::frmPLSQLDebuger>(Child(linked, "HIRE"), "Debugging");
  ASSERT_NE(w, nullptr) << LastBox().toStdString();
  const QString indent(QString("    scott.emp_pkg.hire(").size(), ' ');
  EXPECT_EQ(ScriptOf(w), QStringList({"begin ", "    scott.emp_pkg.hire(p_ename => :p_ename, ",
                                      indent + "p_job => :p_job, ",
                                      indent + "p_deptno => :p_deptno, ",
                                      indent + "p_empno => :p_empno); ", "end; ", ""}));
  EXPECT_EQ(boxes.count(), 0) << LastBox().toStdString();
}

TEST_F(PopupActionsTest, QueryDataOpensAWorksheetThatRunsTheSelect) {
  ASSERT_TRUE(db.isValid());
  REQUIRE_BROWSER_VIEWS();
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  auto* sheet =
      Choose<worksheets::frmSQLWindow>(At(Root(), {"SCOTT", "Table", "DEPT"}), "Query Data");
  ASSERT_NE(sheet, nullptr) << LastBox().toStdString();
  EXPECT_EQ(sheet->txtSQL()->text(), "SELECT * FROM DEPT");
  if (sheet->FirstActivation()) sheet->Form_Activate();
  EXPECT_EQ(sheet->fg()->rows(), 5) << sheet->statusText().toStdString();

  // Through a link the view's statement carries the link.
  sheet = Choose<worksheets::frmSQLWindow>(At("LOOPBACK", {"SCOTT", "View", "EMP_DEPT_V"}),
                                           "Query Data");
  ASSERT_NE(sheet, nullptr) << LastBox().toStdString();
  EXPECT_EQ(sheet->txtSQL()->text(), "SELECT * FROM EMP_DEPT_V@Loopback");
  EXPECT_EQ(boxes.count(), 0) << LastBox().toStdString();
}

// Two dropped versions of one table: Restore and Purge act on the entry
// that was clicked, not on whichever version the server would pick by name.
TEST_F(PopupActionsTest, RecycleBinActionsHitTheClickedVersion) {
  ASSERT_TRUE(db.isValid());
  REQUIRE_BROWSER_VIEWS();
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  ado::Connection& main = *core::MainConnection;
  for (const char* column : {"OLD_ONE", "NEW_ONE"}) {
    main.Execute(QString("CREATE TABLE T_BIN (%1 NUMBER)").arg(column));
    main.Execute("DROP TABLE T_BIN");
  }
  Node* root = Find(KeyClass::Root, Root());
  window->RemoveChildNodes(root);
  window->LoadUsers(root);
  Node* bin = ExpandUser("Recycle Bin");
  ASSERT_NE(bin, nullptr);
  // The entries by their PURGE_OBJECT; the older version has the lower one.
  std::vector<std::pair<qlonglong, Node*>> versions;
  for (int i = 0; i < bin->childCount(); ++i)
    if (bin->child(i)->text(0) == "SCOTT.T_BIN")
      versions.emplace_back(LastKeySegment(BrowserTree::Key(bin->child(i))).toLongLong(),
                            bin->child(i));
  ASSERT_EQ(versions.size(), 2u);
  std::sort(versions.begin(), versions.end());
  Node* newer = versions[1].second;

  boxes.answer(ui::vbYes);
  Choose<QWidget>(versions[0].second, "Restore");
  auto columnOf = [&] {
    ado::Recordset rs = main.Execute(
        "SELECT COLUMN_NAME FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'T_BIN'");
    return rs.Eof() ? QString() : rs.Fields(0).Value().toString();
  };
  EXPECT_EQ(columnOf(), "OLD_ONE") << LastBox().toStdString();

  // The newer one is still in the bin; purging it leaves the table alone.
  boxes.answer(ui::vbYes);
  Choose<QWidget>(newer, "Purge");
  EXPECT_EQ(columnOf(), "OLD_ONE") << LastBox().toStdString();
  ado::Recordset rs = main.Execute(
      "SELECT COUNT(*) FROM USER_RECYCLEBIN WHERE ORIGINAL_NAME = 'T_BIN'");
  EXPECT_EQ(rs.Fields(0).Value().toInt(), 0);
}

}  // namespace
}  // namespace tarvik::test

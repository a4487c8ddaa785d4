// Call templates of the demo's units, and the double-click that pastes
// names and calls into the active worksheet.
#include <QApplication>
#include <QClipboard>

#include "main_window_fixture.h"
#include "mainwin/subprogram_calls.h"

using namespace tarvik;
using namespace tarvik::mainwin;

namespace tarvik::test {
namespace {

struct TemplateCase {
  const char* owner;
  const char* name;
  const char* package;
  const char* overload;
  const char* expected;
};

void ExpectTemplates(const QString& database, std::initializer_list<TemplateCase> cases) {
  for (const TemplateCase& c : cases) {
    SCOPED_TRACE(std::string(c.package) + "." + c.name + " " + c.overload);
    EXPECT_EQ(BuildCallTemplate(database, c.owner, c.name, c.package, c.overload), c.expected);
  }
}

TEST_F(MainWindowTest, CallTemplatesListTheArgumentsOfTheRightUnit) {
  ASSERT_TRUE(db.isValid());
  REQUIRE_BROWSER_VIEWS();
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  ExpectTemplates(Root(), {
      {"SCOTT", "PING", "", "", "PING"},
      // A function's result row is not an argument.
      {"SCOTT", "GET_SALARY", "", "", "GET_SALARY(P_EMPNO =>  )"},
      {"SCOTT", "RAISE_SALARY", "", "", "RAISE_SALARY(P_EMPNO =>  , P_PERCENT => )"},
      {"SCOTT", "EMP_INFO", "", "",
       "EMP_INFO(P_EMPNO =>  , P_NAME => , P_HIRED => , P_COUNTER => , P_ACTIVE => , "
       "P_NOTES => )"},
      // Each overload reads its own arguments; a single one has none.
      {"SCOTT", "FIND", "EMP_PKG", "1", "EMP_PKG.FIND(P_EMPNO =>  )"},
      {"SCOTT", "FIND", "EMP_PKG", "2", "EMP_PKG.FIND(P_ENAME =>  )"},
      {"SCOTT", "HIRE", "EMP_PKG", "",
       "EMP_PKG.HIRE(P_ENAME =>  , P_JOB => , P_DEPTNO => , P_EMPNO => )"},
      {"SCOTT", "EMP_COUNT", "EMP_PKG", "", "EMP_PKG.EMP_COUNT"},
      // A package subprogram of the same name as a stand-alone unit is not it.
      {"SCOTT", "RUN", "", "", "RUN"},
  });
  EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.last().prompt.toStdString() : "");
}

TEST_F(MainWindowTest, CallTemplatesOfAnotherUsersUnitsCarryTheOwner) {
  ASSERT_TRUE(db.isValid());
  REQUIRE_BROWSER_VIEWS();
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  ExpectTemplates(Root(), {
      {"SCOTT", "RAISE_SALARY", "", "", "SCOTT.RAISE_SALARY(P_EMPNO =>  , P_PERCENT => )"},
      {"SCOTT", "FIND", "EMP_PKG", "2", "SCOTT.EMP_PKG.FIND(P_ENAME =>  )"},
      {"HR", "ADD_JOB_HISTORY", "", "",
       "HR.ADD_JOB_HISTORY(P_EMP_ID =>  , P_START_DATE => , P_END_DATE => , P_JOB_ID => , "
       "P_DEPARTMENT_ID => )"},
  });
  EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.last().prompt.toStdString() : "");
}

// An argument name that needs quotes keeps them in the pasted call.
TEST_F(MainWindowTest, CallTemplateQuotesArgumentNamesThatNeedIt) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  core::MainConnection->Execute(
      "CREATE PROCEDURE ODD_ARGS (\"p => 1); drop table emp; --\" NUMBER, P_OK NUMBER) IS BEGIN NULL; END;");
  EXPECT_EQ(BuildCallTemplate(Root(), "SCOTT", "ODD_ARGS", "", ""),
            "ODD_ARGS(\"p => 1); drop table emp; --\" =>  , P_OK => )");
  EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.last().prompt.toStdString() : "");
}

// Quoted names with an apostrophe and a blank: the template names them as
// the server knows them, and filled in it runs.
TEST_F(MainWindowTest, CallTemplateWithQuotedNamesRunsOnceFilled) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Run("CREATE TABLE PQ_LOG (V VARCHAR2(40))");
  Run("CREATE PROCEDURE \"P'Q\" (\"a'b\" NUMBER, \"c d\" VARCHAR2) IS BEGIN "
      "INSERT INTO PQ_LOG VALUES (\"c d\" || \"a'b\"); END;");
  EXPECT_EQ(BuildCallTemplate(Root(), "SCOTT", "P'Q", "", ""), "\"P'Q\"(\"a'b\" =>  , \"c d\" => )");
  Run("BEGIN \"P'Q\"(\"a'b\" => 7 , \"c d\" => 'x'); END;");
  Run("BEGIN SCOTT.\"P'Q\"(\"c d\" => 'y', \"a'b\" => 8); END;");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM PQ_LOG WHERE V IN ('x7', 'y8')"), "2");
  EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.last().prompt.toStdString() : "");
  // A quoted name is matched with its case: "A'B" is no argument of it.
  EXPECT_THROW(Run("BEGIN \"P'Q\"(\"A'B\" => 7 , \"c d\" => 'x'); END;"), std::exception);
}

TEST_F(MainWindowTest, CallTemplateThroughALinkAndItsFailure) {
  ASSERT_TRUE(db.isValid());
  REQUIRE_BROWSER_VIEWS();
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  // A link that leads nowhere: the error box, and nothing to paste.
  EXPECT_EQ(BuildCallTemplate("Nowhere", "SCOTT", "RAISE_SALARY", "", ""), "");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_TRUE(boxes.last().prompt.contains("ORA-")) << boxes.last().prompt.toStdString();

  // Through the loop-back link the arguments are read on the other side;
  // the text itself names no link.
  boxes.clear();
  EXPECT_EQ(BuildCallTemplate("Loopback", "SCOTT", "RAISE_SALARY", "", ""),
            "RAISE_SALARY(P_EMPNO =>  , P_PERCENT => )");
  EXPECT_EQ(BuildCallTemplate("Loopback", "SCOTT", "FIND", "EMP_PKG", "2"),
            "EMP_PKG.FIND(P_ENAME =>  )");
  EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.last().prompt.toStdString() : "");
}

// A worksheet stand-in: records the keys relayed to it and what it pasted.
class PasteTarget : public QWidget {
  Q_OBJECT
 public:
  QStringList keys;
  QString pasted;
  Q_INVOKABLE void subToolbar(const QString& key) {
    keys << key;
    if (key == "paste") pasted = QApplication::clipboard()->text();
  }
};

class PasteTest : public MainWindowTest {
 protected:
  // The node at the end of a path of texts from the logged-on database's root.
  Node* At(const QStringList& path) {
    Node* node = Find(KeyClass::Root, Root());
    for (const QString& text : path) {
      node = Child(Expand(node), text);
      if (!node) return nullptr;
    }
    return node;
  }
  void DoubleClick(Node* node) {
    tree()->scrollToItem(node);
    window->tvwObject_MouseDown(Qt::LeftButton, tree()->visualItemRect(node).center());
    window->tvwObject_DblClick();
  }
  PasteTarget* OpenTarget() {
    auto* sheet = new PasteTarget;
    window->mdiArea()->addSubWindow(sheet)->show();
    window->mdiArea()->setActiveSubWindow(window->mdiArea()->subWindowList().last());
    return sheet;
  }
};

TEST_F(PasteTest, DoubleClickPastesNamesIntoTheActiveWorksheet) {
  ASSERT_TRUE(db.isValid());
  REQUIRE_BROWSER_VIEWS();
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Node* emp = Expand(At({"SCOTT", "Table", "EMP"}));
  ASSERT_NE(emp, nullptr);

  // Without a worksheet the clipboard is left as it was.
  QApplication::clipboard()->setText("kept");
  DoubleClick(emp->child(0));
  EXPECT_EQ(QApplication::clipboard()->text(), "kept");

  PasteTarget* sheet = OpenTarget();
  DoubleClick(emp->child(0));
  EXPECT_EQ(sheet->keys, QStringList({"", "paste"}));
  EXPECT_EQ(sheet->pasted, "EMPNO");

  // A procedure pastes its call with named arguments.
  Node* raise = At({"SCOTT", "Procedure", "RAISE_SALARY"});
  ASSERT_NE(raise, nullptr);
  DoubleClick(raise);
  EXPECT_EQ(sheet->pasted, "RAISE_SALARY(P_EMPNO =>  , P_PERCENT => )");

  // A node with children pastes nothing, nor one whose children are not read yet.
  sheet->keys.clear();
  DoubleClick(emp);
  DoubleClick(At({"SCOTT", "Table", "DEPT"}));
  EXPECT_TRUE(sheet->keys.isEmpty());
}

TEST_F(PasteTest, DoubleClickPastesNamesAndCalls) {
  ASSERT_TRUE(db.isValid());
  REQUIRE_BROWSER_VIEWS();
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  PasteTarget* sheet = OpenTarget();
  struct Case {
    QStringList path;
    QString pasted;
  };
  const Case cases[] = {
      {{"SCOTT", "Table", "EMP", "ENAME"}, "ENAME"},
      {{"SCOTT", "Sequence", "EMP_SEQ"}, "SCOTT.EMP_SEQ"},
      {{"PUBLIC", "Synonym", "EMP"}, "EMP"},
      {{"SCOTT", "Procedure", "PING"}, "SCOTT.PING"},
      {{"SCOTT", "Function", "GET_SALARY"}, "SCOTT.GET_SALARY(P_EMPNO =>  )"},
      {{"HR", "Procedure", "ADD_JOB_HISTORY"},
       "HR.ADD_JOB_HISTORY(P_EMP_ID =>  , P_START_DATE => , P_END_DATE => , P_JOB_ID => , "
       "P_DEPARTMENT_ID => )"},
      {{"SCOTT", "Package", "EMP_PKG", "HIRE"},
       "SCOTT.EMP_PKG.HIRE(P_ENAME =>  , P_JOB => , P_DEPTNO => , P_EMPNO => )"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.join("/").toStdString());
    Node* node = At(c.path);
    ASSERT_NE(node, nullptr);
    sheet->keys.clear();
    sheet->pasted = "not pasted";
    DoubleClick(node);
    EXPECT_EQ(sheet->keys, QStringList({"", "paste"}));
    EXPECT_EQ(sheet->pasted, c.pasted);
  }

  // Both overloads of FIND: each pastes its own argument.
  Node* pkg = At({"SCOTT", "Package", "EMP_PKG"});
  ASSERT_NE(pkg, nullptr);
  QStringList finds;
  for (int i = 0; i < pkg->childCount(); ++i) {
    if (pkg->child(i)->text(0) != "FIND") continue;
    DoubleClick(pkg->child(i));
    finds << sheet->pasted;
  }
  finds.sort();
  EXPECT_EQ(finds, QStringList({"SCOTT.EMP_PKG.FIND(P_EMPNO =>  )",
                                "SCOTT.EMP_PKG.FIND(P_ENAME =>  )"}));
  EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.last().prompt.toStdString() : "");
}

TEST_F(PasteTest, NothingIsPastedWhereNothingTakesIt) {
  ASSERT_TRUE(db.isValid());
  REQUIRE_BROWSER_VIEWS();
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Node* emp = Expand(At({"SCOTT", "Table", "EMP"}));
  ASSERT_NE(emp, nullptr);
  QClipboard* clipboard = QApplication::clipboard();

  // A window without the command method: the clipboard keeps the user's text.
  clipboard->setText("user's text");
  window->mdiArea()->addSubWindow(new QWidget)->show();
  DoubleClick(emp->child(0));
  EXPECT_EQ(clipboard->text(), "user's text");

  PasteTarget* sheet = OpenTarget();
  // The logged-on user's own objects are pasted without the owner.
  DoubleClick(At({"SCOTT", "Sequence", "EMP_SEQ"}));
  EXPECT_EQ(sheet->pasted, "EMP_SEQ");
  DoubleClick(At({"SCOTT", "Package", "EMP_PKG", "EMP_COUNT"}));
  EXPECT_EQ(sheet->pasted, "EMP_PKG.EMP_COUNT");
  sheet->keys.clear();

  // A table has its columns below it: nothing reaches the worksheet.
  DoubleClick(emp);
  EXPECT_TRUE(sheet->keys.isEmpty());
  // Nor does a node that is neither object, column nor subprogram.
  DoubleClick(At({"SCOTT", "Table"}));
  EXPECT_TRUE(sheet->keys.isEmpty());

  // A press on empty space forgets the point, so the double-click does nothing.
  tree()->collapseAll();
  const QRect last = tree()->visualItemRect(tree()->topLevelItem(tree()->topLevelItemCount() - 1));
  window->tvwObject_MouseDown(Qt::LeftButton, QPoint(last.left() + 5, last.bottom() + 20));
  window->tvwObject_DblClick();
  EXPECT_TRUE(sheet->keys.isEmpty());
}

}  // namespace
}  // namespace tarvik::test

#include "paste_test.moc"

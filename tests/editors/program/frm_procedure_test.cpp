// The program editor on a main window logged on to a fresh demo database.
#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QMdiArea>
#include <QToolButton>

#include "core/frmedit.h"
#include "editors/editor_window_fixture.h"
#include "editors/program/frm_procedure.h"
#include "editors/skeleton/error_pane.h"
#include "mainwin/browser_tree.h"
#include "platform/ui/common_dialog.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/twips.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

namespace tw = ui::Twips;

class ProgramEditorTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    RegisterProgramWindows();
  }

  frmProcedure* Open(const QString& type, const QString& name, const QString& owner = "SCOTT",
                     const QString& mode = "edit") {
    QString quoted = name;
    const QString id = name.isEmpty() ? QString() : ObjectId(owner, quoted.replace("'", "''"), type);
    return OpenEditor<frmProcedure>(type, mode, owner, name, QString(), id);
  }
  // The user enters the source box, types the text and leaves the box.
  static void Edit(frmProcedure* w, const QString& text) {
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(w->txtSource, &in);
    w->txtSource->setText(text);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(w->txtSource, &out);
  }
  static void AddGrant(frmProcedure* w, const QString& grantee, const QString& privilege) {
    w->Toolbar->click("add");
    const int row = w->fgPriv->rows() - 1;
    for (const auto& [col, text] : {std::pair{2, grantee}, std::pair{3, privilege}}) {
      bool cancel = false;
      w->GuardPrivilegeEdit(row, col, &cancel);
      ASSERT_FALSE(cancel);
      w->fgPriv->setTextMatrix(row, col, text);
      w->CountPrivilegeEdit(row, col);
    }
  }
  static QString Errors(const frmProcedure* w) {
    QStringList rows;
    for (int r = 0; r < w->fgError->rows(); ++r)
      rows << w->fgError->textMatrix(r, 0) + '|' + w->fgError->textMatrix(r, 1) + '|' + w->fgError->textMatrix(r, 2);
    return rows.join('\n');
  }
  static QString Status(const QString& owner, const QString& name, const QString& type) {
    return Value("SELECT STATUS FROM ALL_OBJECTS WHERE OWNER = '" + owner + "' AND OBJECT_NAME = '" + name +
                 "' AND OBJECT_TYPE = '" + type + "'");
  }
  static QString Grants(const QString& name, const QString& view = "ALL_TAB_PRIVS") {
    QStringList rows;
    ado::Recordset rs = core::MainConnection->Execute("SELECT GRANTEE || ' ' || PRIVILEGE FROM " + view +
                                                      " WHERE TABLE_NAME = '" + name + "' ORDER BY 1");
    for (; !rs.Eof(); rs.MoveNext()) rows << rs.Fields(0).Value().toString();
    return rows.join(", ");
  }
  // The session of another user, for units stored as that user writes them.
  static void As(const char* user, const char* password, const std::string& sql) {
    auto session = server::logon("ORCL", user, password);
    std::vector<server::Param> none;
    session->execute(sql, none);
    session->close();
  }
  int SubWindows() const { return int(window->mdiArea()->subWindowList().size()); }
  QString MakeFile(const QString& name, const QByteArray& bytes) {
    const QString path = programFolder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  frmProcedure* OpenFile(const QString& path) {
    ui::setFileDialogHandler([path](const ui::FileDialogCall&) { return path; });
    window->mnuOpen_Click(2);
    ui::setFileDialogHandler(nullptr);
    return qobject_cast<frmProcedure*>(ActiveChild());
  }
};

const QString kPing = "CREATE OR REPLACE PROCEDURE SCOTT.PING\r\nIS\r\nBEGIN\r\n  NULL;\r\nEND;";

// Every demo kind loads its source with the CREATE line, its dates and an
// empty error pane; "apply" waits for a change.
TEST_F(ProgramEditorTest, EveryKindOpensWithItsSource) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  const struct {
    const char* type;
    const char* name;
    const char* firstLine;
  } units[] = {
      {"PROCEDURE", "PING", "CREATE OR REPLACE PROCEDURE SCOTT.PING"},
      {"FUNCTION", "GET_SALARY", "CREATE OR REPLACE FUNCTION SCOTT.GET_SALARY (P_EMPNO IN NUMBER) RETURN NUMBER"},
      {"PACKAGE", "EMP_PKG", "CREATE OR REPLACE PACKAGE SCOTT.EMP_PKG AS"},
      {"PACKAGE BODY", "EMP_PKG", "CREATE OR REPLACE PACKAGE BODY SCOTT.EMP_PKG AS"},
      {"TYPE", "ADDRESS_T", "CREATE OR REPLACE TYPE SCOTT.ADDRESS_T AS OBJECT ("},
      {"TYPE BODY", "ADDRESS_T", "CREATE OR REPLACE TYPE BODY SCOTT.ADDRESS_T AS"},
      {"TRIGGER", "EMP_SAL_CHECK", "CREATE OR REPLACE TRIGGER SCOTT.EMP_SAL_CHECK"},
  };
  for (const auto& u : units) {
    SCOPED_TRACE(u.name);
    frmProcedure* w = Open(u.type, u.name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QString(u.type) + " : SCOTT." + u.name);
    // the rest as ALL_SOURCE holds it
    QString rest;
    ado::Recordset rs = core::MainConnection->Execute(QString("SELECT TEXT FROM ALL_SOURCE WHERE OWNER = 'SCOTT' "
                                                              "AND NAME = '%1' AND TYPE = '%2' AND LINE > 1 "
                                                              "ORDER BY LINE").arg(u.name, u.type));
    for (; !rs.Eof(); rs.MoveNext()) rest += rs.Fields(0).Value().toString();
    EXPECT_EQ(w->txtSource->text(), u.firstLine + QString("\r\n") + rest.replace("\n", "\r\n"));
    EXPECT_EQ(w->txtSource->tag(), w->txtSource->text());
    EXPECT_EQ(Errors(w), "");
    EXPECT_TRUE(w->lblLineY->isHidden());
    EXPECT_EQ(tw::height(w->txtSource), tw::height(w->fraBorder(1)) - 120) << "the source over the whole page";
    EXPECT_EQ(w->txtTimestamp->text(),
              Value(QString("SELECT TIMESTAMP FROM ALL_OBJECTS WHERE OWNER = 'SCOTT' AND OBJECT_NAME = '%1' AND "
                            "OBJECT_TYPE = '%2'").arg(u.name, u.type)));
    EXPECT_FALSE(w->txtCreated->text().isEmpty());
    EXPECT_FALSE(w->txtLastDDLTime->text().isEmpty());
    EXPECT_EQ(w->txtOwner->text(), "SCOTT");
    EXPECT_EQ(w->txtName->text(), u.name);
    EXPECT_FALSE(Enabled(w, "apply"));
    EXPECT_TRUE(Enabled(w, "refresh"));
    EXPECT_EQ(w->txtChangeCnt->text(), "0");
    EXPECT_FALSE(w->windowIcon().isNull());
  }
  EXPECT_EQ(boxes.count(), 0) << LastBox();
}

// Stored without an owner by HR in each case the line may take: SYSTEM
// sees HR written in front of the name in the name's case; HR sees none.
TEST_F(ProgramEditorTest, TheCreateLineNamesAnotherUsersOwner) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  As("HR", "HR", "create or replace package payroll is procedure pay; end;");
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {
      {"package body payroll is", "create or replace package body hr.payroll is"},
      {"Package Body Payroll Is", "Create or Replace Package Body Hr.Payroll Is"},
      {"PACKAGE BODY payroll IS", "CREATE OR REPLACE PACKAGE BODY hr.payroll IS"},
      {"PACKAGE BODY PayRoll IS", "CREATE OR REPLACE PACKAGE BODY HR.PayRoll IS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    As("HR", "HR", std::string("create or replace ") + c.stored + "\n  procedure pay is begin null; end;\nend;");
    frmProcedure* w = Open("PACKAGE BODY", "PAYROLL", "HR");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "PACKAGE BODY : HR.PAYROLL");
    EXPECT_EQ(w->txtSource->text(), QString(c.shown) + "\r\n  procedure pay is begin null; end;\r\nend;");
  }
  EXPECT_EQ(boxes.count(), 0) << LastBox();
}

TEST_F(ProgramEditorTest, TheOwnersOwnUnitNamesNoOwner) {
  As("HR", "HR", "create or replace procedure payroll is\nbegin\n  null;\nend;");
  ASSERT_TRUE(Start("HR", "HR"));
  frmProcedure* w = Open("PROCEDURE", "PAYROLL", "HR");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->txtSource->text(), "create or replace procedure payroll is\r\nbegin\r\n  null;\r\nend;");
}

// A unit with errors shows them in Oracle's LINE, POSITION and TEXT under
// the split; a message of several lines opens whole in the viewer.
TEST_F(ProgramEditorTest, CompileErrorsShowUnderTheSplit) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmProcedure* w = Open("PACKAGE BODY", "BROKEN_PKG");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Errors(w),
            "5|3|PLS-00103: Encountered the symbol \"END\" when expecting one of the following:\n\n"
            "   := . ( @ % ;");
  EXPECT_FALSE(w->lblLineY->isHidden());
  EXPECT_FALSE(w->fgError->isHidden());
  EXPECT_DOUBLE_EQ(w->SourceSplitRatio(), 0.8);
  const int usable = tw::height(w->fraBorder(1)) - 120;
  EXPECT_NEAR(tw::height(w->txtSource), usable * 0.8 - 60, 30);
  EXPECT_EQ(boxes.count(), 0) << LastBox();

  // the message cell with a line feed offers "..."; the viewer shows it all
  w->fgError->setRowCol(0, 0);
  EXPECT_TRUE(w->fgError->cellButton()->isHidden());
  w->fgError->setRowCol(0, 2);
  EXPECT_FALSE(w->fgError->cellButton()->isHidden());
  QString shown;
  bool okShown = false;
  NextModal modal([&](QWidget* dialog) {
    auto* viewer = qobject_cast<core::frmEdit*>(dialog);
    ASSERT_NE(viewer, nullptr);
    shown = core::ValueEditorText;
    okShown = !viewer->cmdOK->isHidden();
    viewer->cmdCancel->click();
  });
  w->fgError->cellButton()->click();
  EXPECT_EQ(shown, w->fgError->textMatrix(0, 2));
  EXPECT_TRUE(okShown);
  EXPECT_EQ(Errors(w).count('\n'), 2) << "the grid is unchanged";

  // dragged to the very top or bottom, each pane keeps about 600 twips
  for (int y : {0, tw::height(w->fraBorder(1))}) {
    w->RouteDragOver(w->lblLineY, w->fraBorder(1), 100, y);
    EXPECT_GE(tw::height(w->txtSource), 570) << y;
    EXPECT_GE(tw::height(w->fgError), 570) << y;
  }
}

// On a page too low for both panes the error grid keeps its 600 twips.
TEST(ErrorSplit, ALowPageKeepsTheErrorPane) {
  QWidget page;
  auto* text = new QWidget(&page);
  auto* bar = new ui::SplitterBar(Qt::Horizontal, &page);
  auto* grid = new ui::FlexGrid(&page);
  grid->setRows(1);
  tw::resize(&page, 6000, 1200);
  double ratio = 0.8;
  LayoutErrorSplit(&page, 60, text, bar, grid, ratio);
  EXPECT_NEAR(tw::height(grid), 600, 30);
  EXPECT_LT(tw::height(text), 600);
  EXPECT_DOUBLE_EQ(ratio, 0.8) << "kept for a larger page";
}

// Apply runs the text as one statement: errors are stored and shown, not
// reported; a good text clears them. The browser's picture follows.
TEST_F(ProgramEditorTest, ApplyCompilesAndShowsTheErrorsTheServerStored) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  mainwin::Node* folder = ExpandFolder("SCOTT", "PROCEDURE");
  ASSERT_NE(folder, nullptr);
  mainwin::Node* node = Child(folder, "PING");
  ASSERT_NE(node, nullptr);
  Choose(node, "Edit");
  auto* w = qobject_cast<frmProcedure*>(ActiveChild());
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->txtSource->text(), kPing);
  const QString broken = "CREATE OR REPLACE PROCEDURE SCOTT.PING\nIS\nBEGIN\n  NULL\nEND;";
  Edit(w, broken);
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
  EXPECT_TRUE(Enabled(w, "apply"));
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(Errors(w), "5|1|PLS-00103: Encountered the symbol \"END\" when expecting one of the following:\n\n"
                       "   := . ( @ % ;");
  EXPECT_FALSE(w->lblLineY->isHidden());
  EXPECT_EQ(w->txtSource->text(), "CREATE OR REPLACE PROCEDURE SCOTT.PING\r\nIS\r\nBEGIN\r\n  NULL\r\nEND;");
  EXPECT_EQ(Status("SCOTT", "PING", "PROCEDURE"), "INVALID");
  EXPECT_EQ(mainwin::BrowserTree::Image(node), ui::TypeIconKey("PROCEDURE", true));
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  EXPECT_FALSE(Enabled(w, "apply"));

  Edit(w, kPing);
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(Errors(w), "");
  EXPECT_TRUE(w->lblLineY->isHidden());
  EXPECT_EQ(w->txtSource->text(), kPing);
  EXPECT_EQ(Status("SCOTT", "PING", "PROCEDURE"), "VALID");
  EXPECT_EQ(mainwin::BrowserTree::Image(node), ui::TypeIconKey("PROCEDURE", false));
}

// Typing enables "apply" at once; typing back before leaving keeps it
// enabled, and that apply runs nothing but the reload.
TEST_F(ProgramEditorTest, TypingBackStillAppliesAndRunsNothing) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmProcedure* w = Open("PROCEDURE", "PING");
  ASSERT_NE(w, nullptr);
  const QString before = Value("SELECT LAST_DDL_TIME FROM USER_OBJECTS WHERE OBJECT_NAME = 'PING'");
  QFocusEvent in(QEvent::FocusIn);
  QApplication::sendEvent(w->txtSource, &in);
  w->txtSource->setText(kPing + " ");
  EXPECT_TRUE(Enabled(w, "apply"));
  w->txtSource->setText(kPing);
  EXPECT_TRUE(Enabled(w, "apply"));
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(Value("SELECT LAST_DDL_TIME FROM USER_OBJECTS WHERE OBJECT_NAME = 'PING'"), before);
  EXPECT_FALSE(Enabled(w, "apply"));
}

// The grant diff runs after the text; the owner prefix follows the
// logged-on user, in apply and the preview alike.
TEST_F(ProgramEditorTest, PrivilegesRunAfterTheTextAndThePreviewShowsBoth) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmProcedure* w = Open("PROCEDURE", "PING");
  ASSERT_NE(w, nullptr);
  w->tabObject->select("source");
  AddGrant(w, "HR", "Execute");  // "add" on the Source page fills the Privileges page's grid
  AddGrant(w, "PUBLIC", "Debug");
  AddGrant(w, "ADAMS", "Execute");
  bool okShown = true;
  EXPECT_EQ(Script(w, &okShown), kPing +
                                     "\r\n\r\n/* Grant & Revoke Privilege */\r\n"
                                     "GRANT Execute ON SCOTT.PING TO HR;\r\n"
                                     "GRANT Debug ON SCOTT.PING TO PUBLIC;\r\n"
                                     "GRANT Execute ON SCOTT.PING TO ADAMS;\r\n");
  EXPECT_FALSE(okShown);
  const QString before = Value("SELECT LAST_DDL_TIME FROM ALL_OBJECTS WHERE OBJECT_NAME = 'PING'");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(Grants("PING", "DBA_TAB_PRIVS"), "ADAMS EXECUTE, HR EXECUTE, PUBLIC DEBUG");
  EXPECT_EQ(Value("SELECT LAST_DDL_TIME FROM ALL_OBJECTS WHERE OBJECT_NAME = 'PING'"), before)
      << "an unchanged text is not run";
  EXPECT_EQ(w->fgPriv->rows(), 4);
  EXPECT_EQ(w->fgPrivBack->rows(), 4);

  // a changed text and a GRANT the server refuses (no such grantee): the
  // error box, the text stays applied and the window keeps its edits
  AddGrant(w, "NOBODY", "Execute");
  Edit(w, kPing + "\r\n-- pinged");
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, "ORA-01917: user or role 'NOBODY' does not exist");
  EXPECT_EQ(Grants("PING", "DBA_TAB_PRIVS"), "ADAMS EXECUTE, HR EXECUTE, PUBLIC DEBUG");
  EXPECT_EQ(Value("SELECT TEXT FROM ALL_SOURCE WHERE OWNER = 'SCOTT' AND NAME = 'PING' AND LINE = 6"), "-- pinged");
  EXPECT_EQ(w->txtSource->text(), kPing + "\r\n-- pinged");
  EXPECT_EQ(w->fgPriv->rows(), 5) << "the refused row stays for a retry";
  EXPECT_NE(w->txtChangeCnt->text(), "0");
}

// A new unit: the text alone decides what is created; the window then
// holds that unit (caption, reload, grants on it).
TEST_F(ProgramEditorTest, ANewWindowTakesTheUnitItsTextCreated) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmProcedure* w = Open("PROCEDURE", "", "SCOTT", "new");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "PROCEDURE : New");
  EXPECT_FALSE(Enabled(w, "refresh"));
  EXPECT_EQ(w->txtSource->text(), "");
  Edit(w, "create function hello return varchar2 is\nbegin\n  return 'hi';\nend;");
  AddGrant(w, "HR", "Execute");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(w->windowTitle(), "FUNCTION : SCOTT.HELLO");
  EXPECT_EQ(w->txtSource->text(),
            "create or replace function hello return varchar2 is\r\nbegin\r\n  return 'hi';\r\nend;");
  EXPECT_EQ(Status("SCOTT", "HELLO", "FUNCTION"), "VALID");
  EXPECT_EQ(Grants("HELLO"), "HR EXECUTE");
  EXPECT_TRUE(Enabled(w, "refresh"));
  EXPECT_FALSE(Enabled(w, "apply"));

  // a script's "/" line and a second unit go to the server with the text:
  // stored with the error, shown in the grid, no error box
  frmProcedure* two = Open("PACKAGE", "", "SCOTT", "new");
  ASSERT_NE(two, nullptr);
  Edit(two, "create or replace package twice is\n  procedure p;\nend;\n/\n"
            "create or replace package body twice is\n  procedure p is begin null; end;\nend;\n/\n");
  two->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(two->windowTitle(), "PACKAGE : SCOTT.TWICE");
  EXPECT_EQ(Errors(two), "4|1|PLS-00103: Encountered the symbol \"/\" The symbol \"/\" was ignored.");
  EXPECT_EQ(Status("SCOTT", "TWICE", "PACKAGE"), "INVALID");
  EXPECT_EQ(Status("SCOTT", "TWICE", "PACKAGE BODY"), "");
}

// Open > Program File: UTF-8 or the legacy code page, CR LF or LF, into a
// new window; a file that is no text opens none. Its apply creates the unit.
TEST_F(ProgramEditorTest, ProgramFilesOpenFromTheMenu) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  const QString utf8 = QStringLiteral("create procedure pay is\r\nbegin\r\n  null; -- 급여\r\nend;\r\n");
  frmProcedure* w = OpenFile(MakeFile("pay.prc", utf8.toUtf8()));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Procedure - pay.prc");
  EXPECT_EQ(w->txtSource->text(), utf8);
  EXPECT_TRUE(Enabled(w, "apply")) << "the file's text is a change";
  EXPECT_FALSE(Enabled(w, "refresh"));

  frmProcedure* legacy = OpenFile(MakeFile("legacy.prc", "create procedure legacy is\nbegin\n  null; -- \xB1\xDE\xBF\xA9\nend;\n"));
  ASSERT_NE(legacy, nullptr);
  EXPECT_EQ(legacy->txtSource->text(),
            QStringLiteral("create procedure legacy is\r\nbegin\r\n  null; -- 급여\r\nend;\r\n"));

  const int windows = SubWindows();
  QByteArray binary;
  for (int i = 0; i < 512; ++i) binary += char(i * 7);
  const QString image = MakeFile("logo.prc", binary);
  EXPECT_EQ(OpenFile(image), legacy) << "no new window";
  EXPECT_EQ(SubWindows(), windows);
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().title, "작업오류");
  EXPECT_EQ(boxes.last().prompt, image + " : 텍스트 파일이 아닙니다!");

  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 1) << LastBox();
  EXPECT_EQ(Status("SCOTT", "PAY", "PROCEDURE"), "VALID");
  EXPECT_EQ(Value("SELECT TEXT FROM USER_SOURCE WHERE NAME = 'PAY' AND LINE = 3"), QStringLiteral("  null; -- 급여\n"));
  EXPECT_EQ(w->windowTitle(), "PROCEDURE : SCOTT.PAY");
  EXPECT_EQ(w->txtSource->text(), "create or replace procedure pay is\r\nbegin\r\n  null; -- 급여\r\nend;");
}

// A unit name with a quote, an empty text, a 1 MB source: each gives a
// clear answer and touches nothing else.
TEST_F(ProgramEditorTest, BadInputIsAnsweredClearly) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Run("create procedure \"O'NEIL\" is begin null; end;");
  frmProcedure* quoted = Open("PROCEDURE", "O'NEIL");
  ASSERT_NE(quoted, nullptr);
  EXPECT_EQ(quoted->txtSource->text(), "create or replace procedure \"O'NEIL\" is begin null; end;");
  AddGrant(quoted, "HR", "Execute");
  EXPECT_EQ(Script(quoted), quoted->txtSource->text() +
                                "\r\n\r\n/* Grant & Revoke Privilege */\r\nGRANT Execute ON \"O'NEIL\" TO HR;\r\n");
  quoted->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(Grants("O''NEIL"), "HR EXECUTE");

  frmProcedure* emptied = Open("PROCEDURE", "PING");
  ASSERT_NE(emptied, nullptr);
  Edit(emptied, "");
  emptied->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().title, "작업오류");
  EXPECT_EQ(boxes.last().prompt, "ORA-00900: invalid SQL statement");
  EXPECT_EQ(emptied->txtSource->text(), "") << "the edit stays for the user to correct";
  EXPECT_TRUE(Enabled(emptied, "apply"));
  EXPECT_EQ(Status("SCOTT", "PING", "PROCEDURE"), "VALID");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_SOURCE WHERE NAME = 'PING'"), "5");

  // a megabyte of source is stored and loaded again line for line
  QString big = "create or replace package big is\n";
  const QString line = "  -- " + QString(90, 'x') + "\n";
  while (big.size() < 1024 * 1024) big += line;
  big += "  n number;\nend;";
  frmProcedure* large = Open("PACKAGE", "", "SCOTT", "new");
  ASSERT_NE(large, nullptr);
  Edit(large, big);
  large->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 1) << LastBox();
  EXPECT_EQ(Status("SCOTT", "BIG", "PACKAGE"), "VALID");
  EXPECT_EQ(large->txtSource->text(), QString(big).replace("\n", "\r\n"));
}

// Mode "view": the text and the grants are locked, "apply" hidden.
TEST_F(ProgramEditorTest, ViewLocksEverything) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmProcedure* w = Open("PROCEDURE", "PING", "SCOTT", "view");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->txtSource->isReadOnly());
  EXPECT_FALSE(Visible(w, "apply"));
  EXPECT_FALSE(Visible(w, "add"));
  w->Toolbar->click("add");
  EXPECT_EQ(w->fgPriv->rows(), 1);
  bool cancel = false;
  w->GuardPrivilegeEdit(0, 2, &cancel);
  EXPECT_TRUE(cancel);
}

}  // namespace
}  // namespace tarvik::test

// The scheduler program editor on a fresh demo database: a program loads
// with its arguments and the jobs that run it, a new one is created,
// defined and enabled in one block, and an existing one is changed in
// place, keeping its jobs and grants.
#include "scheduler_fixture.h"

#include "platform/ui/flexgrid_data.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

// Drives the scheduler program editor through its widgets and checks the result in up to three
// places: the PL/SQL block the editor builds, the data dictionary, and the window after the apply.
// Each test logs on with Start and then opens a window. Those that change something fill fields
// and argument rows, mostly compare the block, click "apply" and query the server. In the argument
// grid, data rows start at 1 and columns 1 to 5 hold name, position, type, default and out flag.
// The message boxes collected in boxes add up over a test, so the expected counts include earlier
// notices.
class SchedulerProgramTest : public SchedulerTest {
 protected:
  // A named program is looked up under SCOTT, while an empty name goes with an empty owner. A test
  // that needs an owner without a name has to call OpenEditor itself.
  frmSchedulerProgram* OpenProgram(const QString& mode, const QString& name) {
    return OpenEditor<frmSchedulerProgram>("PROGRAM", mode, name.isEmpty() ? "" : "SCOTT", name);
  }
  // The user adds an argument row and types its cells (column, text).
  static void AddArgument(frmSchedulerProgram* w, const QList<std::pair<int, QString>>& cells) {
    // The toolbar serves whichever tab is selected, so the argument tab has to be in front before
    // "add" is clicked.
    w->tabObject->select("argument");
    w->Toolbar->click("add");
    // The new row is taken to be the last one, so this relies on "add" appending. With no cells
    // given, the row simply stays empty.
    EditArgument(w, w->fgArgument->rows() - 1, cells);
  }
  // Plays the grid's own editing sequence: BeforeEdit may veto the cell, then the text is set,
  // then AfterEdit lets the editor react. Setting the text alone would bypass both handlers. A
  // veto fails the ASSERT, which leaves only this helper; the calling test runs on with the
  // remaining cells untouched.
  static void EditArgument(frmSchedulerProgram* w, int row, const QList<std::pair<int, QString>>& cells) {
    for (const auto& [col, text] : cells) {
      bool cancel = false;
      emit w->fgArgument->BeforeEdit(row, col, &cancel);
      ASSERT_FALSE(cancel) << col;
      w->fgArgument->setTextMatrix(row, col, text);
      emit w->fgArgument->AfterEdit(row, col);
    }
  }
  // Joins the checked columns into one string, so a single comparison covers them all. A null
  // comment adds nothing after the last bar, as in "...|2|TRUE|TRUE|". Owner and name go into the
  // SQL as they are, so they must not contain an apostrophe.
  static QString Program(const QString& owner, const QString& name) {
    return Value("SELECT PROGRAM_TYPE || '|' || PROGRAM_ACTION || '|' || NUMBER_OF_ARGUMENTS || '|' || ENABLED || "
                 "'|' || DETACHED || '|' || COMMENTS FROM DBA_SCHEDULER_PROGRAMS WHERE OWNER = '" + owner +
                 "' AND PROGRAM_NAME = '" + name + "'");
  }
  // The stored arguments, "position:name:type:default:out" joined by ",".
  static QString Arguments(const QString& owner, const QString& name) {
    // The sort by position makes the joined text predictable, since rows without ORDER BY may come
    // in any sequence.
    ado::Recordset rs = core::MainConnection->Execute(
        "SELECT ARGUMENT_POSITION || ':' || ARGUMENT_NAME || ':' || ARGUMENT_TYPE || ':' || DEFAULT_VALUE || ':' || "
        "OUT_ARGUMENT FROM DBA_SCHEDULER_PROGRAM_ARGS WHERE OWNER = '" + owner + "' AND PROGRAM_NAME = '" + name +
        "' ORDER BY ARGUMENT_POSITION");
    QStringList rows;
    // A program without arguments skips the loop and yields an empty string, which the case with
    // all rows removed relies on.
    for (; !rs.Eof(); rs.MoveNext()) rows << rs.Fields(0).Value().toString();
    return rows.join(',');
  }
};

// View mode has to fill the window completely yet refuse every kind of change tried here: typing
// in the fields, applying, and editing a grid cell.
TEST_F(SchedulerProgramTest, AProgramLoadsWithItsArgumentsAndJobs) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmSchedulerProgram* w = OpenProgram("view", "RAISE_PROGRAM");
  // Fatal on purpose, because the lines below dereference the window.
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Scheduler Program : SCOTT.RAISE_PROGRAM");
  EXPECT_EQ(w->txtOwner->text(), "SCOTT");
  EXPECT_EQ(w->txtName->text(), "RAISE_PROGRAM");
  EXPECT_EQ(w->cboType->text(), "STORED_PROCEDURE");
  EXPECT_EQ(w->txtAction->text(), "SCOTT.RAISE_SALARY");
  EXPECT_EQ(w->txtComment->text(), "Raises a salary");
  EXPECT_EQ(w->chkEnabled->value(), 1);
  EXPECT_EQ(w->chkDetached->value(), 0);
  // Grid rows are joined by line feeds and cells by bars. The first argument has no default, hence
  // the two bars side by side after NUMBER.
  EXPECT_EQ(Rows(w->fgArgument), "P_EMPNO|1|NUMBER||0\nP_PERCENT|2|NUMBER|10|0");
  // The procedure named in the action is not listed here; only the job that uses the program shows
  // up, in the other list.
  EXPECT_EQ(Items(w->lvwRef), "");
  EXPECT_EQ(Items(w->lvwRefBy), "SCOTT.RAISE_JOB");
  EXPECT_EQ(w->lvwRefBy->itemAt(1)->tag(), "JOB");
  // Either way of locking a field is accepted, read-only or disabled. The explicit QWidget* list
  // lets fields of different widget classes share the loop.
  for (QWidget* field : std::initializer_list<QWidget*>{w->txtName, w->txtAction, w->txtComment})
    EXPECT_TRUE(field->property("readOnly").toBool() || !field->isEnabled()) << field->objectName().toStdString();
  EXPECT_FALSE(Visible(w, "apply"));
  bool cancel = false;
  // Column 4 of row 1 is the default value, which edit mode does let the user change, so the veto
  // here comes from the view mode.
  emit w->fgArgument->BeforeEdit(1, 4, &cancel);
  EXPECT_TRUE(cancel);
  // The program is enabled, yet create_program says FALSE and a separate enable call closes the
  // block. A program that takes arguments can only be enabled once they are all defined, so the
  // definitions must stand between the two. A missing default is written as an empty literal.
  EXPECT_EQ(Preview(w), "/* Create Program Script */\r\nbegin\r\n"
                        "    sys.dbms_scheduler.create_program\r\n"
                        "           (program_name        => 'SCOTT.RAISE_PROGRAM',\r\n"
                        "            program_type        => 'STORED_PROCEDURE',\r\n"
                        "            program_action      => 'SCOTT.RAISE_SALARY',\r\n"
                        "            number_of_arguments => '2',\r\n"
                        "            enabled             => FALSE,\r\n"
                        "            comments            => 'Raises a salary');\r\n"
                        "    sys.dbms_scheduler.define_program_argument\r\n"
                        "           (program_name      => 'SCOTT.RAISE_PROGRAM',\r\n"
                        "            argument_position => '1',\r\n"
                        "            argument_name     => 'P_EMPNO',\r\n"
                        "            argument_type     => 'NUMBER',\r\n"
                        "            default_value     => '',\r\n"
                        "            out_argument      => FALSE);\r\n"
                        "    sys.dbms_scheduler.define_program_argument\r\n"
                        "           (program_name      => 'SCOTT.RAISE_PROGRAM',\r\n"
                        "            argument_position => '2',\r\n"
                        "            argument_name     => 'P_PERCENT',\r\n"
                        "            argument_type     => 'NUMBER',\r\n"
                        "            default_value     => '10',\r\n"
                        "            out_argument      => FALSE);\r\n"
                        "    sys.dbms_scheduler.enable\r\n"
                        "           (name                => 'SCOTT.RAISE_PROGRAM');\r\n"
                        "end;\r\n\r\n");
}

TEST_F(SchedulerProgramTest, ANewProgramIsCreatedWithItsArgumentsThenEnabled) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmSchedulerProgram* w = OpenProgram("new", "");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Scheduler Program : New");
  EXPECT_EQ(w->txtOwner->text(), "SYSTEM");
  // With no name typed, asking for the script only raises a notice. That box stays in the list and
  // is the one counted after the apply.
  w->Toolbar->click("script");
  EXPECT_EQ(LastNotice(), "Program Name 을 입력하세요!");
  Type(w->txtName, "BONUS_PROGRAM");
  Choose(w->cboType, "STORED_PROCEDURE");
  TypeRich(w, w->txtAction, "SCOTT.RAISE_SALARY");
  TypeRich(w, w->txtComment, "Kim's bonus");
  Tick(w->chkEnabled, 1);
  // Column 2 is left out because the position is not typed; the editor derives it from the row's
  // place in the grid.
  AddArgument(w, {{1, "P_EMPNO"}, {3, "NUMBER"}});
  AddArgument(w, {{1, "P_PERCENT"}, {3, "NUMBER"}, {4, "5"}});
  AddArgument(w, {});  // an empty row defines nothing
  // The grant does not appear in the block compared next; only the privilege query after the apply
  // shows that it was carried out.
  AddGrant(w, "HR", "Execute");
  // Three rows are in the grid but number_of_arguments is 2, as the empty row is not counted. The
  // apostrophe in the comment is doubled for the literal, and the dictionary must later return it
  // single.
  EXPECT_EQ(CreateText(w), "/* Create Program Script */\r\nbegin\r\n"
                           "    sys.dbms_scheduler.create_program\r\n"
                           "           (program_name        => 'SYSTEM.BONUS_PROGRAM',\r\n"
                           "            program_type        => 'STORED_PROCEDURE',\r\n"
                           "            program_action      => 'SCOTT.RAISE_SALARY',\r\n"
                           "            number_of_arguments => '2',\r\n"
                           "            enabled             => FALSE,\r\n"
                           "            comments            => 'Kim''s bonus');\r\n"
                           "    sys.dbms_scheduler.define_program_argument\r\n"
                           "           (program_name      => 'SYSTEM.BONUS_PROGRAM',\r\n"
                           "            argument_position => '1',\r\n"
                           "            argument_name     => 'P_EMPNO',\r\n"
                           "            argument_type     => 'NUMBER',\r\n"
                           "            default_value     => '',\r\n"
                           "            out_argument      => FALSE);\r\n"
                           "    sys.dbms_scheduler.define_program_argument\r\n"
                           "           (program_name      => 'SYSTEM.BONUS_PROGRAM',\r\n"
                           "            argument_position => '2',\r\n"
                           "            argument_name     => 'P_PERCENT',\r\n"
                           "            argument_type     => 'NUMBER',\r\n"
                           "            default_value     => '5',\r\n"
                           "            out_argument      => FALSE);\r\n"
                           "    sys.dbms_scheduler.enable\r\n"
                           "           (name                => 'SYSTEM.BONUS_PROGRAM');\r\n"
                           "end;");
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1) << LastBox();  // the notice above only
  EXPECT_EQ(Program("SYSTEM", "BONUS_PROGRAM"), "STORED_PROCEDURE|SCOTT.RAISE_SALARY|2|TRUE|FALSE|Kim's bonus");
  EXPECT_EQ(Arguments("SYSTEM", "BONUS_PROGRAM"), "1:P_EMPNO:NUMBER::FALSE,2:P_PERCENT:NUMBER:5:FALSE");
  // The query filters on the name alone, which is enough because this test creates the only object
  // it expects under that name.
  EXPECT_EQ(Value("SELECT GRANTEE || ':' || PRIVILEGE FROM DBA_TAB_PRIVS WHERE TABLE_NAME = 'BONUS_PROGRAM'"),
            "HR:EXECUTE");
  // After a successful apply the same window goes on as an editor of the stored program: mode and
  // title change, the empty third row is gone and no change is left pending. The second apply
  // below depends on this, as it must alter the program rather than create it again.
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->windowTitle(), "Scheduler Program : BONUS_PROGRAM");
  EXPECT_EQ(Rows(w->fgArgument), "P_EMPNO|1|NUMBER||0\nP_PERCENT|2|NUMBER|5|0");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  // A comment of 2,000 characters with apostrophes: stored as typed up to
  // the field's 240 characters.
  const QString longComment = QStringLiteral("it's ").repeated(400);
  // The pattern is 5 characters long, so the 240 that are kept are 48 whole repeats, ending in a
  // blank that must survive as well. The limit applies to the typed text: the 48 apostrophes, once
  // doubled, make the literal 288 characters long without costing any of the comment.
  TypeRich(w, w->txtComment, longComment);
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1) << LastBox();
  EXPECT_EQ(Value("SELECT COMMENTS FROM DBA_SCHEDULER_PROGRAMS WHERE OWNER = 'SYSTEM' AND PROGRAM_NAME = 'BONUS_PROGRAM'"), longComment.left(240));

  // A job runs it with one value; the other comes from its default.
  AsSystem("begin sys.dbms_scheduler.create_job(job_name => 'SYSTEM.BONUS_JOB', program_name => "
           "'SYSTEM.BONUS_PROGRAM', enabled => FALSE); sys.dbms_scheduler.set_job_argument_value('SYSTEM.BONUS_JOB', "
           "1, '7900'); sys.dbms_scheduler.run_job('SYSTEM.BONUS_JOB'); end;");
  // The job sets only argument 1, so the percentage is the stored default of 5: 950 plus 5 percent
  // gives 997.5. By default run_job works in the calling session, so the new salary is there by
  // the time it is read.
  EXPECT_EQ(Value("SELECT SAL FROM SCOTT.EMP WHERE EMPNO = 7900"), "997.5");
}

// Opened from another user's folder, a new program is still the
// logged-on user's: the box, the block and the server say so.
TEST_F(SchedulerProgramTest, ANewProgramFromAnotherFolderIsTheLoggedOnUsers) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  // OpenProgram would pass an empty owner along with the empty name, so the editor is opened
  // directly to bring SCOTT in as the folder.
  frmSchedulerProgram* w = OpenEditor<frmSchedulerProgram>("PROGRAM", "new", "SCOTT", "");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->txtOwner->text(), "SYSTEM");
  Type(w->txtName, "PING_AGAIN");
  Choose(w->cboType, "PLSQL_BLOCK");
  TypeRich(w, w->txtAction, "BEGIN SCOTT.PING; END;");
  // Enabled was never ticked and no argument row was added, so the block has neither an enable
  // call nor any definitions, and the argument count is 0.
  EXPECT_EQ(CreateText(w), "/* Create Program Script */\r\nbegin\r\n"
                           "    sys.dbms_scheduler.create_program\r\n"
                           "           (program_name        => 'SYSTEM.PING_AGAIN',\r\n"
                           "            program_type        => 'PLSQL_BLOCK',\r\n"
                           "            program_action      => 'BEGIN SCOTT.PING; END;',\r\n"
                           "            number_of_arguments => '0',\r\n"
                           "            enabled             => FALSE,\r\n"
                           "            comments            => '');\r\n"
                           "end;");
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 0) << LastBox();
  // The owner is selected rather than filtered on, so a program created under SCOTT would show up
  // as a wrong value.
  EXPECT_EQ(Value("SELECT OWNER FROM DBA_SCHEDULER_PROGRAMS WHERE PROGRAM_NAME = 'PING_AGAIN'"), "SYSTEM");
  EXPECT_EQ(w->windowTitle(), "Scheduler Program : PING_AGAIN");
  EXPECT_EQ(w->txtOwner->text(), "SYSTEM");
}

// Every mix of removed, added and changed argument rows: the server holds
// the rows the grid shows, in grid order from position 1 on, the count
// follows them and the program stays enabled.
TEST_F(SchedulerProgramTest, EveryMixOfArgumentRowsIsWhatTheServerHolds) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  // Row numbers in the steps refer to the grid as it was loaded. A removed row keeps its place
  // until the apply, so after "-1" the step "3=30" still reaches C, and "-1", "-3" take away A and
  // C.
  struct Mix {
    const char* what;
    QStringList steps;  // "-2" removes row 2, "2=v" sets its default, "+D" adds D (VARCHAR2, default 4)
    QString stored;     // "count|enabled|position:name:type:default:out,..."
    QString block;      // the whole alter block, where the case shows it
  };
  // These are the three arguments at their original positions, for cases where they do not move.
  // An argument that moves up is spelled out in its case, because its position changes.
  const QString a = "1:A:NUMBER:1:FALSE", b = "2:B:NUMBER:2:FALSE", c = "3:C:VARCHAR2:3:FALSE";
  // In the first case B and C move up to positions 1 and 2, so both are defined again there.
  // Position 3 is then left over and dropped, and only after that is the count set to 2. The two
  // blocks spelled out name MIX1 and MIX5 after their place in this list, so inserting or moving a
  // case before them means changing those names too.
  const std::vector<Mix> mixes = {
      {"the first removed", {"-1"}, "2|TRUE|1:B:NUMBER:2:FALSE,2:C:VARCHAR2:3:FALSE",
       "/* Create Program Script */\r\nbegin\r\n"
       "    sys.dbms_scheduler.define_program_argument\r\n"
       "           (program_name      => 'SCOTT.MIX1',\r\n"
       "            argument_position => '1',\r\n"
       "            argument_name     => 'B',\r\n"
       "            argument_type     => 'NUMBER',\r\n"
       "            default_value     => '2',\r\n"
       "            out_argument      => FALSE);\r\n"
       "    sys.dbms_scheduler.define_program_argument\r\n"
       "           (program_name      => 'SCOTT.MIX1',\r\n"
       "            argument_position => '2',\r\n"
       "            argument_name     => 'C',\r\n"
       "            argument_type     => 'VARCHAR2',\r\n"
       "            default_value     => '3',\r\n"
       "            out_argument      => FALSE);\r\n"
       "    sys.dbms_scheduler.drop_program_argument\r\n"
       "           (program_name      => 'SCOTT.MIX1',\r\n"
       "            argument_position => '3');\r\n"
       "    sys.dbms_scheduler.set_attribute\r\n"
       "           (name                => 'SCOTT.MIX1',\r\n"
       "            attribute           => 'NUMBER_OF_ARGUMENTS',\r\n"
       "            value               => 2);\r\n"
       "    sys.dbms_scheduler.enable\r\n"
       "           (name                => 'SCOTT.MIX1');\r\n"
       "end;"},
      {"the middle one removed", {"-2"}, "2|TRUE|" + a + ",2:C:VARCHAR2:3:FALSE", ""},
      {"the last removed", {"-3"}, "2|TRUE|" + a + "," + b, ""},
      {"one added", {"+D"}, "4|TRUE|" + a + "," + b + "," + c + ",4:D:VARCHAR2:4:FALSE", ""},
      {"one removed, one added", {"-2", "+D"}, "3|TRUE|" + a + ",2:C:VARCHAR2:3:FALSE,3:D:VARCHAR2:4:FALSE",
       "/* Create Program Script */\r\nbegin\r\n"
       "    sys.dbms_scheduler.define_program_argument\r\n"
       "           (program_name      => 'SCOTT.MIX5',\r\n"
       "            argument_position => '2',\r\n"
       "            argument_name     => 'C',\r\n"
       "            argument_type     => 'VARCHAR2',\r\n"
       "            default_value     => '3',\r\n"
       "            out_argument      => FALSE);\r\n"
       "    sys.dbms_scheduler.define_program_argument\r\n"
       "           (program_name      => 'SCOTT.MIX5',\r\n"
       "            argument_position => '3',\r\n"
       "            argument_name     => 'D',\r\n"
       "            argument_type     => 'VARCHAR2',\r\n"
       "            default_value     => '4',\r\n"
       "            out_argument      => FALSE);\r\n"
       "    sys.dbms_scheduler.enable\r\n"
       "           (name                => 'SCOTT.MIX5');\r\n"
       "end;"},
      {"one changed", {"2=20"}, "3|TRUE|" + a + ",2:B:NUMBER:20:FALSE," + c, ""},
      {"removed, changed and added", {"-1", "3=30", "+D"},
       "3|TRUE|1:B:NUMBER:2:FALSE,2:C:VARCHAR2:30:FALSE,3:D:VARCHAR2:4:FALSE", ""},
      {"two removed, one added", {"-1", "-3", "+D"}, "2|TRUE|1:B:NUMBER:2:FALSE,2:D:VARCHAR2:4:FALSE", ""},
      {"all removed", {"-1", "-2", "-3"}, "0|TRUE|", ""},
      {"all removed, one added", {"-1", "-2", "-3", "+D"}, "1|TRUE|1:D:VARCHAR2:4:FALSE", ""},
  };
  int n = 0;
  for (const Mix& mix : mixes) {
    // Names the case in any failure message, as all of them share the same checks.
    SCOPED_TRACE(mix.what);
    const QString name = "MIX" + QString::number(++n);
    // Each case gets a program of its own, so none depends on what another left behind. The
    // defaults 1, 2 and 3 differ so that a value left at the wrong position is noticed.
    AsSystem(("begin sys.dbms_scheduler.create_program('SCOTT." + name +
              "', 'STORED_PROCEDURE', 'SCOTT.RAISE_SALARY', 3); "
              "sys.dbms_scheduler.define_program_argument('SCOTT." + name + "', 1, 'A', 'NUMBER', '1'); "
              "sys.dbms_scheduler.define_program_argument('SCOTT." + name + "', 2, 'B', 'NUMBER', '2'); "
              "sys.dbms_scheduler.define_program_argument('SCOTT." + name + "', 3, 'C', 'VARCHAR2', '3'); "
              "sys.dbms_scheduler.enable('SCOTT." + name + "'); end;")
                 .toStdString());
    frmSchedulerProgram* w = OpenProgram("edit", name);
    ASSERT_NE(w, nullptr);
    for (const QString& step : mix.steps) {
      if (step.startsWith('-')) {
        w->tabObject->select("argument");
        // "delete" works on the current row, so the row is made current first, with its tab in
        // front.
        w->fgArgument->setRow(step.mid(1).toInt());
        w->Toolbar->click("delete");
      } else if (step.startsWith('+')) {
        AddArgument(w, {{1, step.mid(1)}, {3, "VARCHAR2"}, {4, "4"}});
      } else {
        // The text before the first equals sign is the row and the rest is the new default, so
        // "3=30" writes 30 into column 4 of row 3.
        EditArgument(w, step.section('=', 0, 0).toInt(), {{4, step.section('=', 1)}});
      }
    }
    // An empty block means that the case does not check the text, not that the editor should
    // produce none.
    if (!mix.block.isEmpty()) {
      // In MIX5, removing B and adding D leaves the count at 3. C is defined again at position 2
      // and D at position 3, while A is untouched, so no drop and no change of the count is
      // expected.
      EXPECT_EQ(AlterText(w), mix.block);
    }
    w->Toolbar->click("apply");
    // Stops at the first case that raises a box, since the checks after a failed apply would only
    // repeat the same failure.
    ASSERT_EQ(boxes.count(), 0) << LastBox();
    // Builds "count|enabled|arguments" in the layout of the expected text. With no arguments it
    // ends in the bar, as in "0|TRUE|".
    EXPECT_EQ(Value("SELECT NUMBER_OF_ARGUMENTS || '|' || ENABLED FROM DBA_SCHEDULER_PROGRAMS WHERE OWNER = 'SCOTT' "
                    "AND PROGRAM_NAME = '" + name + "'") + "|" + Arguments("SCOTT", name),
              mix.stored);
    QStringList grid;
    // Starts at 1 to leave out the heading row, and puts position before name to match the stored
    // layout. Removed rows must be gone from the grid by now.
    for (int r = 1; r < w->fgArgument->rows(); ++r) grid << w->fgArgument->textMatrix(r, 2) + ":" + w->fgArgument->textMatrix(r, 1);
    QStringList stored;
    // Drops the count and the enabled flag, then keeps position and name of each argument, so
    // "1:B:NUMBER:2:FALSE" becomes "1:B". SkipEmptyParts matters when all rows are removed:
    // without it the split would give one empty entry, while the grid gives none.
    for (const QString& row : mix.stored.section('|', 2).split(',', Qt::SkipEmptyParts)) stored << row.section(':', 0, 1);
    EXPECT_EQ(grid, stored);
  }
}

TEST_F(SchedulerProgramTest, AnEditChangesTheProgramInPlace) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  // Granted before the window opens, so that the privilege rows checked after the apply can show
  // that it survived.
  AsSystem("GRANT EXECUTE ON SCOTT.RAISE_PROGRAM TO HR");
  frmSchedulerProgram* w = OpenProgram("edit", "RAISE_PROGRAM");
  ASSERT_NE(w, nullptr);
  // A program that was only loaded must give no block at all; otherwise opening it would already
  // count as a change.
  EXPECT_EQ(AlterText(w), "");
  bool cancel = false;
  emit w->fgArgument->BeforeEdit(1, 1, &cancel);  // a loaded argument keeps its name
  EXPECT_TRUE(cancel);
  w->tabObject->select("argument");
  w->Toolbar->click("add");
  // The veto before left the flag set, so it has to be cleared or the next check would pass
  // whatever the handler did.
  cancel = false;
  emit w->fgArgument->BeforeEdit(3, 2, &cancel);  // the position is the row's place
  EXPECT_TRUE(cancel);
  // The trial row is taken out again, so the real edits start from the two loaded arguments.
  w->Toolbar->click("delete");
  // The second argument goes, the first takes a default, a third comes.
  w->tabObject->select("argument");
  w->fgArgument->setRow(2);
  w->Toolbar->click("delete");
  EditArgument(w, 1, {{4, "7369"}});
  AddArgument(w, {{1, "P_NOTE"}, {3, "VARCHAR2"}, {4, "it's"}});
  TypeRich(w, w->txtComment, "");
  Tick(w->chkDetached, 1);
  // P_NOTE takes over position 2 from the removed P_PERCENT, so it is defined over it and the
  // count stays at 2 without a drop. The emptied comment goes through set_attribute_null instead
  // of an empty value, and DETACHED is passed as a bare TRUE, not a quoted string. The enable call
  // comes last, after every change.
  EXPECT_EQ(AlterText(w), "/* Create Program Script */\r\nbegin\r\n"
                          "    sys.dbms_scheduler.define_program_argument\r\n"
                          "           (program_name      => 'SCOTT.RAISE_PROGRAM',\r\n"
                          "            argument_position => '1',\r\n"
                          "            argument_name     => 'P_EMPNO',\r\n"
                          "            argument_type     => 'NUMBER',\r\n"
                          "            default_value     => '7369',\r\n"
                          "            out_argument      => FALSE);\r\n"
                          "    sys.dbms_scheduler.define_program_argument\r\n"
                          "           (program_name      => 'SCOTT.RAISE_PROGRAM',\r\n"
                          "            argument_position => '2',\r\n"
                          "            argument_name     => 'P_NOTE',\r\n"
                          "            argument_type     => 'VARCHAR2',\r\n"
                          "            default_value     => 'it''s',\r\n"
                          "            out_argument      => FALSE);\r\n"
                          "    sys.dbms_scheduler.set_attribute_null\r\n"
                          "           (name                => 'SCOTT.RAISE_PROGRAM',\r\n"
                          "            attribute           => 'COMMENTS');\r\n"
                          "    sys.dbms_scheduler.set_attribute\r\n"
                          "           (name                => 'SCOTT.RAISE_PROGRAM',\r\n"
                          "            attribute           => 'DETACHED',\r\n"
                          "            value               => TRUE);\r\n"
                          "    sys.dbms_scheduler.enable\r\n"
                          "           (name                => 'SCOTT.RAISE_PROGRAM');\r\n"
                          "end;");
  // The program stays enabled, its job and its grant with it.
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 0) << LastBox();
  // The bar at the end is the comment, now null.
  EXPECT_EQ(Program("SCOTT", "RAISE_PROGRAM"), "STORED_PROCEDURE|SCOTT.RAISE_SALARY|2|TRUE|TRUE|");
  EXPECT_EQ(Arguments("SCOTT", "RAISE_PROGRAM"), "1:P_EMPNO:NUMBER:7369:FALSE,2:P_NOTE:VARCHAR2:it's:FALSE");
  EXPECT_EQ(Rows(w->fgArgument), "P_EMPNO|1|NUMBER|7369|0\nP_NOTE|2|VARCHAR2|it's|0");
  EXPECT_EQ(Items(w->lvwRefBy), "SCOTT.RAISE_JOB");
  // Had the program been dropped and created again, the grant to HR would have gone with it.
  EXPECT_EQ(Rows(w->fgPriv), "SCOTT|HR|EXECUTE|0|0");
  // Cleared, it is disabled first; an empty action is the server's to refuse.
  Tick(w->chkEnabled, 0);
  TypeRich(w, w->txtAction, "");
  w->Toolbar->click("apply");
  // Only the first line of the message is compared, so whatever the server adds below it does not
  // matter.
  EXPECT_EQ(boxes.last().prompt.section('\n', 0, 0), "ORA-27465: invalid value NULL for attribute PROGRAM_ACTION");
  // The apply is not all or nothing: the disable ran before the refused call and stays in force,
  // so ENABLED is FALSE while the old action is still stored.
  EXPECT_EQ(Program("SCOTT", "RAISE_PROGRAM"), "STORED_PROCEDURE|SCOTT.RAISE_SALARY|2|FALSE|TRUE|");
}

}  // namespace
}  // namespace tarvik::test

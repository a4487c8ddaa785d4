// The view's, the materialized view's and the synonym's statements from
// plain state, without a window.

#include <gtest/gtest.h>

#include <QScopedValueRollback>

#include "core/globals.h"
#include "core/runtime_error.h"
#include "editors/framework/object_grants.h"
#include "editors/framework/qstring_printer.h"
#include "editors/schema/schema_scripts.h"
#include "platform/ui/flexgrid_data.h"

namespace tarvik::editors {
namespace {

// A view's (or materialized view's) state for its builders, logged on as
// SCOTT. Columns are "NAME|comment" and grants "GRANTEE|PRIVILEGE" (a
// leading "-" marks a deleted row); the loaded lists fill the twins.
struct ViewStateFixture {
  ViewStateFixture(const QStringList& columnRows, const QStringList& loadedColumns, const QStringList& grantRows,
                   const QStringList& loadedGrants) {
    ui::FlexGridData columns, columnsBack, privileges, privilegesBack;
    Fill(columns, columnRows, 1, 5);
    Fill(columnsBack, loadedColumns, 1, 5);
    Fill(privileges, grantRows, kPrivGrantee, kPrivPrivilege);
    Fill(privilegesBack, loadedGrants, kPrivGrantee, kPrivPrivilege);
    state.columns = ScriptGrid(columns, columnsBack);
    state.privileges = ScriptGrid(privileges, privilegesBack);
  }
  static void Fill(ui::FlexGridData& grid, const QStringList& rows, int first, int second) {
    grid.setCols(6);
    grid.setRows(int(rows.size()) + 1);
    for (int r = 1; r <= rows.size(); ++r) {
      QString row = rows[r - 1];
      grid.setRowHidden(r, row.startsWith('-'));
      if (row.startsWith('-')) row.remove(0, 1);
      grid.setTextMatrix(r, first, row.section('|', 0, 0));
      grid.setTextMatrix(r, second, row.section('|', 1));
    }
  }

  QScopedValueRollback<QString> user{core::CurrentUser, QStringLiteral("SCOTT")};
  MViewScriptState state;
};

const QString kQuery = "SELECT EMPNO, ENAME FROM EMP";

ScriptField Typed(const QString& text) { return {text, QString(), false}; }
ScriptField Loaded(const QString& text) { return {text, text, false}; }

// The create text of each state, or the check that refuses it.
TEST(ViewScripts, CreateTextsAndTheirChecks) {
  struct Case {
    ScriptField owner, name;
    QStringList columns, loaded;
    bool probed;
    QStringList queryColumns;
    QString text, refusal;
  };
  const Case cases[] = {
      {Typed("SCOTT"), Typed("V1"), {"EMPNO|", "ENAME|"}, {"|", "|"}, true, {"EMPNO", "ename"},
       "CREATE OR REPLACE VIEW V1 \r\nAS \r\n" + kQuery, ""},
      // Not described: the list is written whatever the names.
      {Typed("SCOTT"), Typed("V1"), {"EMPNO|", "ENAME|"}, {"|", "|"}, false, {},
       "CREATE OR REPLACE VIEW V1 \r\n(EMPNO, ENAME) AS \r\n" + kQuery, ""},
      // A renamed column: loaded names quoted where they must be, typed as typed.
      {Loaded("HR"), Loaded("emp_v"), {"EMP_NO|", "ename|"}, {"EMPNO|", "ename|"}, true, {"EMPNO", "ename"},
       "CREATE OR REPLACE VIEW HR.\"emp_v\" \r\n(EMP_NO, \"ename\") AS \r\n" + kQuery, ""},
      {Typed("SCOTT"), Typed(""), {"EMPNO|"}, {"|"}, true, {"EMPNO"}, "", "View Name 을 입력하세요!"},
      {Typed("SCOTT"), Typed("V1"), {}, {}, true, {}, "", "View Select문 검증후 View Column을 확인하세요!"},
      {Typed("SCOTT"), Typed("V1"), {"EMPNO|", "ENAME|", "EMPNO|"}, {}, true, {"EMPNO", "ENAME", "EMPNO"}, "",
       "View Column 명이 중복됩니다!\r\nView Column을 확인하세요!"},
  };
  for (const Case& c : cases) {
    ViewStateFixture f(c.columns, c.loaded, {}, {});
    f.state.owner = c.owner;
    f.state.name = c.name;
    f.state.query = kQuery;
    f.state.isNew = true;
    f.state.probed = c.probed;
    f.state.queryColumns = c.queryColumns;
    const BuiltScript built = CreateViewScript(f.state);
    EXPECT_EQ(built.text, c.text) << c.name.text.toStdString();
    EXPECT_EQ(built.refusal, c.refusal) << c.name.text.toStdString();
    EXPECT_EQ(ViewCreateRefusal(f.state), c.refusal);
  }
}

// The comment road sends what changed; the create road every comment, then
// a new view's GRANTs or an existing one's privilege difference.
TEST(ViewScripts, CommentAndCreateRoads) {
  ViewStateFixture f({"EMPNO|", "ENAME|the employee's name"}, {"EMPNO|", "ENAME|"},
                     {"-APP_ROLE|SELECT", "HR|SELECT"}, {"APP_ROLE|SELECT", "|"});
  f.state.owner = Loaded("SCOTT");
  f.state.name = Loaded("EMP_DEPT_V");
  f.state.comment = {"Scott's view", "Scott's view", false};
  const QString columnComment = "COMMENT ON COLUMN EMP_DEPT_V.ENAME IS 'the employee''s name';\r\n";
  const QString privileges =
      "/* Grant & Revoke Privilege */\r\n"
      "REVOKE SELECT ON EMP_DEPT_V FROM APP_ROLE;\r\n"
      "GRANT SELECT ON EMP_DEPT_V TO HR;\r\n";
  EXPECT_EQ(AlterViewScript(f.state).text, columnComment + privileges);
  EXPECT_EQ(ViewCreateRoadScript(f.state).text,
            "COMMENT ON TABLE EMP_DEPT_V IS 'Scott''s view';\r\n" + columnComment + privileges);
  EXPECT_FALSE(ViewColumnsRenamed(f.state));

  // Back as loaded: nothing to do.
  ViewStateFixture same({"EMPNO|"}, {"EMPNO|"}, {"APP_ROLE|SELECT"}, {"APP_ROLE|SELECT"});
  same.state.owner = Loaded("SCOTT");
  same.state.name = Loaded("EMP_DEPT_V");
  const BuiltScript nothing = AlterViewScript(same.state);
  EXPECT_EQ(nothing.text, "");
  EXPECT_FALSE(nothing.refused());

  // A grant row without its privilege: the difference is refused; a new
  // view is created without it, after a notice.
  ViewStateFixture half({"EMPNO|"}, {"EMPNO|"}, {"HR|"}, {"|"});
  half.state.owner = Typed("SCOTT");
  half.state.name = Typed("V1");
  EXPECT_EQ(AlterViewScript(half.state).refusal, "Object 권한설정에 문제가 있습니다. 확인하세요!");
  half.state.isNew = true;
  const BuiltScript created = ViewCreateRoadScript(half.state);
  EXPECT_EQ(created.text, "");
  EXPECT_FALSE(created.refused());
  EXPECT_EQ(created.notices, QStringList{"권한설정에 문제가 있습니다. 확인하세요!"});
}

// A new one's clauses, an existing one's as loaded; one that is dropped and
// created again only with a query that gave one column per grid row.
TEST(MViewScripts, CreateTextsAndTheRecreateCheck) {
  const QString query = "SELECT JOB, COUNT(*) N FROM EMP GROUP BY JOB";
  const QString recheck = "View Select문 검증후 View Column을 확인하세요!";
  struct Case {
    bool isNew;
    MViewClauses clauses;
    QStringList columns;
    bool probed;
    QStringList queryColumns;
    QString text, refusal;
  };
  const Case cases[] = {
      {true, {}, {"JOB|", "N|"}, true, {"JOB", "N"},
       "CREATE MATERIALIZED VIEW JOB_MV \r\nBUILD IMMEDIATE \r\nREFRESH COMPLETE ON DEMAND \r\nAS \r\n" + query, ""},
      {false, {"DEFERRED", "FORCE", "COMMIT"}, {"JOB|", "HOW_MANY|"}, true, {"JOB", "N"},
       "CREATE MATERIALIZED VIEW JOB_MV \r\n(JOB, HOW_MANY) \r\n"
       "BUILD DEFERRED \r\nREFRESH FORCE ON COMMIT \r\nAS \r\n" +
           query,
       ""},
      {false, {"IMMEDIATE", "NEVER", "DEMAND"}, {"JOB|", "N|"}, true, {"JOB", "N"},
       "CREATE MATERIALIZED VIEW JOB_MV \r\nBUILD IMMEDIATE \r\nNEVER REFRESH \r\nAS \r\n" + query, ""},
      // A new one may be created from a query that was not described.
      {true, {}, {"JOB|", "N|"}, false, {},
       "CREATE MATERIALIZED VIEW JOB_MV \r\n(JOB, N) \r\nBUILD IMMEDIATE \r\nREFRESH COMPLETE ON DEMAND \r\nAS \r\n" +
           query,
       ""},
      {false, {}, {"JOB|", "N|"}, false, {}, "", recheck},
      {false, {}, {"JOB|", "N|"}, true, {"JOB"}, "", recheck},
  };
  for (const Case& c : cases) {
    ViewStateFixture f(c.columns, c.columns, {}, {});
    f.state.owner = {"SCOTT", "SCOTT", false};
    f.state.name = {"JOB_MV", "JOB_MV", false};
    f.state.query = query;
    f.state.isNew = c.isNew;
    f.state.clauses = c.clauses;
    f.state.probed = c.probed;
    f.state.queryColumns = c.queryColumns;
    const BuiltScript built = CreateMViewScript(f.state);
    EXPECT_EQ(built.text, c.text);
    EXPECT_EQ(built.refusal, c.refusal);
    const QStringList road = c.isNew ? QStringList{"C"} : QStringList{"DROP MATERIALIZED VIEW JOB_MV", "C"};
    EXPECT_EQ(MViewCreateRoad(f.state, "C"), road);
  }
}

// Created again, it has no comments and no grants: every comment and a
// GRANT for each row still shown; a deleted row goes without a notice.
TEST(MViewScripts, TheRecreateWritesEveryCommentAndTheShownGrants) {
  ViewStateFixture f({"JOB|", "N|How many"}, {"JOB|", "N|How many"}, {"-APP_ROLE|SELECT", "HR|SELECT"},
                     {"APP_ROLE|SELECT", "HR|SELECT"});
  f.state.owner = {"SCOTT", "SCOTT", false};
  f.state.name = {"JOB_MV", "JOB_MV", false};
  f.state.commentKeyword = "MATERIALIZED VIEW";
  f.state.comment = {"Jobs", "Jobs", false};
  const BuiltScript built = MViewCreateRoadScript(f.state);
  EXPECT_EQ(built.text,
            "COMMENT ON MATERIALIZED VIEW JOB_MV IS 'Jobs';\r\n"
            "COMMENT ON COLUMN JOB_MV.N IS 'How many';\r\n"
            "/* Grant & Revoke Privilege */\r\n"
            "GRANT SELECT ON JOB_MV TO HR;\r\n");
  EXPECT_TRUE(built.notices.isEmpty());
}

// The builders on their own: loaded names (the Tag, or an item of the
// list) quoted where they must be, typed ones as typed, a typed name that
// is no identifier refused with what is wrong with it.
TEST(SynonymScripts, ReplaceAndPreviewOfAState) {
  const QScopedValueRollback user(core::CurrentUser, QString("SCOTT"));
  const auto typed = [](const QString& text) { return ScriptField{text, QString(), false}; };
  const auto loaded = [](const QString& text) { return ScriptField{text, text, false}; };
  struct Case {
    SynonymScriptState state;
    QString replace, preview;
  };
  const Case cases[] = {
      {{false, typed("HR"), typed("EMP"), "", typed("SCOTT"), typed("DEPT")},
       "CREATE OR REPLACE SYNONYM HR.EMP FOR DEPT",
       "CREATE SYNONYM HR.EMP FOR DEPT"},
      {{false, loaded("SCOTT"), loaded("emp_lc"), "", loaded("HR"), loaded("lower_seq")},
       "CREATE OR REPLACE SYNONYM \"emp_lc\" FOR HR.\"lower_seq\"",
       "CREATE SYNONYM SCOTT.\"emp_lc\" FOR HR.\"lower_seq\""},
      // A name picked from the list is the dictionary's as well.
      {{false, typed(""), typed("S1"), "", typed("HR"), ScriptField{"lower_seq", "", true}},
       "CREATE OR REPLACE SYNONYM S1 FOR HR.\"lower_seq\"",
       "CREATE SYNONYM SCOTT.S1 FOR HR.\"lower_seq\""},
      {{true, loaded("PUBLIC"), typed("all_emp"), "REMOTE", typed("hr"), typed("emp")},
       "CREATE OR REPLACE PUBLIC SYNONYM all_emp FOR hr.emp@REMOTE",
       "CREATE PUBLIC SYNONYM all_emp FOR hr.emp@REMOTE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplaceSynonymScript(c.state), c.replace);
    EXPECT_EQ(PreviewSynonymScript(c.state), c.preview);
  }

  SynonymScriptState hostile{false, typed("HR"), typed("E;X"), "", typed("HR"), typed("JOBS")};
  for (const auto& build : {ReplaceSynonymScript, PreviewSynonymScript}) {
    try {
      build(hostile);
      ADD_FAILURE() << "built";
    } catch (const core::RuntimeError& e) {
      EXPECT_EQ(QString::fromStdString(e.what()),
                "The name E;X is not valid: the character ; is allowed only in a name enclosed in double quotes.");
    }
  }
}

}  // namespace
}  // namespace tarvik::editors

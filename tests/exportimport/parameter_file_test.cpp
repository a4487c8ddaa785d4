// The parameter files' exact texts, their refusals, and the tokenizer the
// readers share.

#include <gtest/gtest.h>

#include "exportimport/parameter_file.h"

using namespace tarvik::exportimport;

namespace {

// The logon behind the expected USERID=HR/HRPW@ORCL. The user matters beyond that line: tables
// owned by HR are written without their owner.
const ParameterLogon kHr{QStringLiteral("HR"), QStringLiteral("HRPW"), QStringLiteral("ORCL")};

// A valid starting point that tests change in one or two places. It has one table of the session's
// user and one of somebody else, so both ways of writing a table name show:
// (EMPLOYEES,SALES.ORDERS).
ExportParameters TableExport() {
  ExportParameters p;
  p.dumpFile = QStringLiteral("D:\\exp\\hr.dmp");
  p.scope = QStringLiteral("Table");
  p.tables = {{"HR", "EMPLOYEES"}, {"SALES", "ORDERS"}};
  return p;
}

}  // namespace

TEST(ExportParameterFile, TheWorkedExampleGivesSevenLines) {
  ExportParameters p = TableExport();
  // The switch lines end in a blank, as in "ROWS=N ", which the expected texts must keep.
  p.rows = Unchecked;
  p.statistics = QStringLiteral("NONE");
  // The blanks at both ends are cut before the text is put in quotes.
  p.query = QStringLiteral("  where rownum < 100 ");
  const ParameterBuild b = BuildExportParameterText(p, kHr);
  ASSERT_TRUE(b.ok) << b.notice.toStdString();
  // Lines are separated by CR LF and the last one has none after it. Options still at their start
  // values write no line.
  EXPECT_EQ(b.text,
            "USERID=HR/HRPW@ORCL\r\n"
            "FILE=\"D:\\exp\\hr.dmp\"\r\n"
            "TABLES=(EMPLOYEES,SALES.ORDERS)\r\n"
            "ROWS=N \r\n"
            "STATISTICS=NONE\r\n"
            "QUERY=\"where rownum < 100\"\r\n"
            "LOG=\"D:\\exp\\hr.log\"");
  // The three names share one base: hr.dmp loses its extension, and .exp and .log are added to
  // what is left.
  EXPECT_EQ(b.dumpFileBase, "D:\\exp\\hr");
  EXPECT_EQ(b.parameterFile, "D:\\exp\\hr.exp");
  EXPECT_EQ(b.logFile, "D:\\exp\\hr.log");
}

TEST(ExportParameterFile, EveryOptionAwayFromItsStartWritesItsItemInOrder) {
  ExportParameters p;
  // With no extension to cut, the whole name is the base, so the log is /tmp/all.log.
  p.dumpFile = QStringLiteral("/tmp/all");
  p.scope = QStringLiteral("User");
  p.names = {"SCOTT"};
  // These switches start checked and the two on the next line start clear. Turning each the other
  // way makes it appear, as N or as Y.
  p.rows = p.grants = p.constraints = p.indexes = p.triggers = p.record = p.compress = Unchecked;
  p.direct = p.consistent = Checked;
  p.buffer = QStringLiteral("65536");
  // A single blank is not empty, so the line is written and the blank kept; unlike the query, this
  // value is not trimmed.
  p.recordLength = QStringLiteral(" ");
  p.feedback = QStringLiteral("10");
  p.statistics = QStringLiteral("estimate");
  p.query = QStringLiteral("where 1 = 1");  // not in the User scope
  // Without the password the slash stays: HR/@ORCL. The window tests expect this form in a saved
  // file.
  const ParameterBuild b = BuildExportParameterText(p, kHr, /*withPassword=*/false);
  ASSERT_TRUE(b.ok);
  EXPECT_EQ(b.text,
            "USERID=HR/@ORCL\r\nFILE=\"/tmp/all\"\r\nOWNER=SCOTT\r\nROWS=N \r\nGRANTS=N \r\nCONSTRAINTS=N \r\n"
            "INDEXES=N \r\nTRIGGERS=N \r\nDIRECT=Y \r\nCONSISTENT=Y \r\nRECORD=N \r\nCOMPRESS=N \r\n"
            "BUFFER=65536\r\nRECORDLENGTH= \r\nFEEDBACK=10\r\nSTATISTICS=estimate\r\nLOG=\"/tmp/all.log\"");
}

TEST(ExportParameterFile, ScopeItemsAndWhenTheQueryIsWritten) {
  struct Case {
    const char* name;
    ExportParameters p;
    // Just the part between the FILE and LOG lines, which are the same in all the cases and are
    // added in the loop.
    const char* scopeAndRest;
  };
  ExportParameters single = TableExport();
  // A single table is written without parentheses, and without its owner because that is HR.
  single.tables = {{"HR", "JOBS"}};
  single.query = QStringLiteral("where a = 1\r\nand b = 2");
  ExportParameters direct = TableExport();
  // The exp utility does not accept a query together with a direct path export, so the query is
  // left out although it is filled in.
  direct.direct = Checked;
  direct.query = QStringLiteral("where 1 = 1");
  ExportParameters grayed = TableExport();
  // Grayed is the third state, neither yes nor no. It writes nothing for a switch that starts
  // checked nor for one that starts clear.
  grayed.rows = Grayed;
  grayed.direct = Grayed;
  ExportParameters full = TableExport();
  // The tables from the starting point are still set, and must be ignored once the scope is Full.
  full.scope = QStringLiteral("Full");
  full.query = QStringLiteral("where 1 = 1");
  ExportParameters spaces = TableExport();
  spaces.scope = QStringLiteral("Tablespace");
  spaces.names = {"USERS", "TS_DATA"};
  const Case cases[] = {
      {"single table of the session user is bare; line ends stay in the query", single,
       "TABLES=JOBS\r\nQUERY=\"where a = 1\r\nand b = 2\""},
      {"direct drops the query", direct, "TABLES=(EMPLOYEES,SALES.ORDERS)\r\nDIRECT=Y "},
      {"grayed check boxes write nothing", grayed, "TABLES=(EMPLOYEES,SALES.ORDERS)"},
      {"full writes no query", full, "FULL=Y "},
      {"tablespaces in parentheses", spaces, "TABLESPACES=(USERS,TS_DATA)"},
  };
  for (const auto& c : cases) {
    const ParameterBuild b = BuildExportParameterText(c.p, kHr);
    ASSERT_TRUE(b.ok) << c.name;
    EXPECT_EQ(b.text, QStringLiteral("USERID=HR/HRPW@ORCL\r\nFILE=\"D:\\exp\\hr.dmp\"\r\n") + c.scopeAndRest +
                          "\r\nLOG=\"D:\\exp\\hr.log\"")
        << c.name;
  }
}

TEST(ExportParameterFile, RefusalsShowTheirNoticeAndWriteNothing) {
  struct Case {
    const char* name;
    ExportParameters p;
    QString notice;
  };
  // Each refusal starts from parameters that would build, so the change made here is the sole
  // reason for the notice.
  auto with = [](auto change) {
    ExportParameters p = TableExport();
    change(p);
    return p;
  };
  // The starting point has no names, so switching to User or Tablespace is enough to be refused.
  // In the clash cases /tmp/x.exp has the base /tmp/x, whose parameter file would again be
  // /tmp/x.exp and overwrite the dump. A double quote is refused because the query is itself
  // written between double quotes and would end there.
  const Case cases[] = {
      {"no dump file", with([](ExportParameters& p) { p.dumpFile.clear(); }), "Dump File Name을 입력하세요!"},
      {"no table", with([](ExportParameters& p) { p.tables.clear(); }), "선택된 Table이 없습니다!"},
      {"no user", with([](ExportParameters& p) { p.scope = "User"; }), "선택된 User가 없습니다!"},
      {"no tablespace", with([](ExportParameters& p) { p.scope = "Tablespace"; }), "선택된 Tablespace가 없습니다!"},
      {"no scope", with([](ExportParameters& p) { p.scope.clear(); }), "Export할 대상 법위를 선택하세요!"},
      {"dump named like the parameter file", with([](ExportParameters& p) { p.dumpFile = "/tmp/x.exp"; }),
       "Dump File 이름이 Parameter File 또는 Log File 이름과 같습니다!"},
      {"dump named like the log file", with([](ExportParameters& p) { p.dumpFile = "/tmp/x.log"; }),
       "Dump File 이름이 Parameter File 또는 Log File 이름과 같습니다!"},
      {"double quote in the query", with([](ExportParameters& p) { p.query = "where \"X\" = 1"; }),
       "Query에는 큰따옴표(\")를 쓸 수 없습니다!"},
  };
  for (const auto& c : cases) {
    const ParameterBuild b = BuildExportParameterText(c.p, kHr);
    EXPECT_FALSE(b.ok) << c.name;
    EXPECT_EQ(b.notice, c.notice) << c.name;
    // No partial text comes with a refusal, so a caller cannot write half a file.
    EXPECT_TRUE(b.text.isEmpty()) << c.name;
  }
}

TEST(DumpFileBase, OnlyTheFileNamesExtensionIsCut) {
  // A dot counts only after the last separator, slash or backslash: exp.v1 and dumps.old are
  // folders and stay whole. Of several dots the last one is cut, so a.b.dmp gives a.b, and a dot
  // at the very end goes too.
  const std::pair<const char*, const char*> cases[] = {
      {"D:\\exp\\hr.dmp", "D:\\exp\\hr"},
      {"/data/exp.v1/full", "/data/exp.v1/full"},
      {"C:\\dumps.old\\scott", "C:\\dumps.old\\scott"},
      {"/tmp/a.b.dmp", "/tmp/a.b"},
      {"nodot", "nodot"},
      {"trailing.", "trailing"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(DumpFileBaseOf(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(ImportParameterFile, ScopesAndOptionsGiveTheirExactLines) {
  // The later sets are copies of earlier ones, so a field stays as it was unless changed below. A
  // copy is independent: what is set on `full` does not reach `user`.
  ImportParameters user;
  user.dumpFile = QStringLiteral("/d/scott.dmp");
  user.scope = QStringLiteral("User");
  // User lists are written as typed, without parentheses; a table list with a comma gets them, a
  // single table does not.
  user.fromUser = QStringLiteral("SCOTT,HR");
  user.toUser = QStringLiteral("ADAMS");
  user.tables = QStringLiteral("EMP,DEPT");  // not written in the User scope
  ImportParameters table = user;
  table.scope = QStringLiteral("Table");
  ImportParameters one = table;
  one.tables = QStringLiteral("EMP");
  ImportParameters full = user;
  // Both user fields are still filled from the copy, but Full writes neither of them.
  full.scope = QStringLiteral("Full");
  full.rows = full.grants = full.constraints = full.indexes = Unchecked;
  full.commit = full.ignore = full.show = full.destroy = Checked;
  full.buffer = QStringLiteral("1000");
  full.recordLength = QStringLiteral("2000");
  full.feedback = QStringLiteral("5");
  full.statistics = QStringLiteral("always");
  ImportParameters noStats = user;
  // An emptied value writes no line, just like the start value in `user`.
  noStats.statistics.clear();

  const std::pair<ImportParameters, const char*> cases[] = {
      {user, "FROMUSER=SCOTT,HR\r\nTOUSER=ADAMS"},
      {table, "FROMUSER=SCOTT,HR\r\nTOUSER=ADAMS\r\nTABLES=(EMP,DEPT)"},
      {one, "FROMUSER=SCOTT,HR\r\nTOUSER=ADAMS\r\nTABLES=EMP"},
      {full, "FULL=Y \r\nROWS=N \r\nGRANTS=N \r\nCONSTRAINTS=N \r\nINDEXES=N \r\nCOMMIT=Y \r\nIGNORE=Y \r\nSHOW=Y \r\n"
             "DESTROY=Y \r\nBUFFER=1000\r\nRECORDLENGTH=2000\r\nFEEDBACK=5\r\nSTATISTICS=always"},
      {noStats, "FROMUSER=SCOTT,HR\r\nTOUSER=ADAMS"},
  };
  for (const auto& [p, middle] : cases) {
    const ParameterBuild b = BuildImportParameterText(p, kHr);
    ASSERT_TRUE(b.ok) << middle;
    EXPECT_EQ(b.text, QStringLiteral("USERID=HR/HRPW@ORCL\r\nFILE=\"/d/scott.dmp\"\r\n") + middle +
                          "\r\nLOG=\"/d/scott.log\"");
    EXPECT_EQ(b.parameterFile, "/d/scott.imp");
  }
}

// One set of parameters is corrected step by step, so each notice also shows which check comes
// first. The missing dump file is reported before the missing users and tables.
TEST(ImportParameterFile, RefusalsInTheirOrder) {
  ImportParameters p;
  p.scope = QStringLiteral("Table");
  EXPECT_EQ(BuildImportParameterText(p, kHr).notice, "Dump File Name을 입력하세요!");
  p.dumpFile = QStringLiteral("/d/x.dmp");
  p.fromUser = p.toUser = QStringLiteral("SCOTT");
  EXPECT_EQ(BuildImportParameterText(p, kHr).notice, "From User, To User, Table를 입력하세요!");
  p.scope = QStringLiteral("User");
  p.toUser.clear();
  EXPECT_EQ(BuildImportParameterText(p, kHr).notice, "From User, To User를 입력하세요!");
  p.scope = QStringLiteral("Tablespace");
  const ParameterBuild b = BuildImportParameterText(p, kHr);
  EXPECT_EQ(b.notice, "개발중...");
  // The base is already worked out when the scope is refused, so a refused build can still carry
  // names.
  EXPECT_EQ(b.dumpFileBase, "/d/x");
  // The To User field is still empty here. Full does not ask for it, and the check reached is the
  // clash of /d/x.imp with the parameter file.
  p.scope = QStringLiteral("Full");
  p.dumpFile = QStringLiteral("/d/x.imp");
  EXPECT_EQ(BuildImportParameterText(p, kHr).notice, "Dump File 이름이 Parameter File 또는 Log File 이름과 같습니다!");
}

namespace {

// Reads a text the way a reader that takes every form does:
// "KEY=value|KEY=value", "!" after a bad value.
QString Tokens(const QString& text) {
  ParameterTokenizer t(text);
  QStringList out;
  QString key, value;
  while (t.NextKey(&key)) {
    if (!t.TakeAny(&value)) {
      // Nothing after a bad value is read, so a text with a failure ends in the key and its mark.
      out << key + "!";
      break;
    }
    out << key + "=" + value;
  }
  return out.join('|');
}

}  // namespace

TEST(ParameterTokenizer, CutsKeysAndValuesByTheFilesRules) {
  // Keys come out in upper case, and quotes or parentheses are taken off. CR, LF, both together or
  // blanks separate items, while a line end inside quotes becomes one blank. A missing closing
  // quote or parenthesis is a bad value and does not swallow the next key. A word without "="
  // yields no key, a blank before "=" stays part of the key, and () is a good but empty value.
  const std::pair<const char*, const char*> cases[] = {
      {"USERID=HR/X@ORCL\r\nFILE=\"/a b/c.dmp\"\r\nROWS=N \r\nTOUSER=ADAMS", "USERID=HR/X@ORCL|FILE=/a b/c.dmp|ROWS=N|TOUSER=ADAMS"},
      {"tables=(A,B.C)\nQUERY=\"where x\r\nand y\"\rlog=x", "TABLES=A,B.C|QUERY=where x and y|LOG=x"},
      {"FILE=\"open", "FILE!"},
      {"TABLES=(A,B LOG=x", "TABLES!"},
      {"ROWS=N  GRANTS=Y", "ROWS=N|GRANTS=Y"},
      {"ROWS=N trailing", "ROWS=N"},
      {" KEY =v", "KEY =v"},
      {"", ""},
      {"TABLES=()", "TABLES="},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Tokens(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

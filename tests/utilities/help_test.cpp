// exp and imp answer HELP=Y and --help with their parameter lists, without
// logging on.

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const char* const kExportHelp = R"(
Export: Release 10.2.0.1.0 - Production on DATE

Enter EXP followed by keywords, on the command line or in a
parameter file (PARFILE):

     Format:  EXP KEYWORD=value or KEYWORD=(value1,value2,...,valueN)
     Example: EXP SCOTT/TIGER@ORCL GRANTS=Y TABLES=(EMP,DEPT)

Keyword    Description (Default)      Keyword      Description (Default)
--------------------------------------------------------------------------
USERID     username/password          FULL         export entire file (N)
BUFFER     size of data buffer        OWNER        list of owner usernames
FILE       output file (expdat.dmp)   TABLES       list of table names
COMPRESS   import into one extent (Y) RECORDLENGTH length of IO record
GRANTS     export grants (Y)          RECORD       track incr. export (Y)
INDEXES    export indexes (Y)         TRIGGERS     export triggers (Y)
DIRECT     direct path (N)            STATISTICS   analyze objects (ESTIMATE)
LOG        log file of screen output  PARFILE      parameter filename
ROWS       export data rows (Y)       CONSTRAINTS  export constraints (Y)
CONSISTENT cross-table consistency(N)

FEEDBACK             display progress every x rows (0)
QUERY                select clause used to export a subset of a table
TABLESPACES          list of tablespaces to export

Export terminated successfully without warnings.
)";

const char* const kImportHelp = R"(
Import: Release 10.2.0.1.0 - Production on DATE

Enter IMP followed by keywords, on the command line or in a
parameter file (PARFILE):

     Format:  IMP KEYWORD=value or KEYWORD=(value1,value2,...,valueN)
     Example: IMP SCOTT/TIGER@ORCL IGNORE=Y TABLES=(EMP,DEPT)

Keyword  Description (Default)       Keyword      Description (Default)
--------------------------------------------------------------------------
USERID   username/password           FULL         import entire file (N)
BUFFER   size of data buffer         FROMUSER     list of owner usernames
FILE     input file (expdat.dmp)     TOUSER       list of usernames
SHOW     just list file contents (N) TABLES       list of table names
IGNORE   ignore create errors (N)    RECORDLENGTH length of IO record
GRANTS   import grants (Y)           COMMIT       commit array insert (N)
INDEXES  import indexes (Y)          PARFILE      parameter filename
ROWS     import data rows (Y)        CONSTRAINTS  import constraints (Y)
LOG      log file of screen output

DESTROY                overwrite tablespace data file (N)
FEEDBACK               display progress every x rows(0)
STATISTICS             import precomputed statistics (always)

Import terminated successfully without warnings.
)";

struct Outcome {
  int exitCode = -1;
  QString output;
};

// Runs a program with an Oracle home that names no database: a logon
// would fail.
Outcome RunUtility(const char* program, const QStringList& args, const QString& home) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("ORACLE_HOME"), home);
  p.setProcessEnvironment(env);
  p.start(QString::fromUtf8(program), args);
  p.waitForFinished(60000);
  static const QRegularExpression date(QStringLiteral("(Export|Import): Release 10.2.0.1.0 - Production on .*"));
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromUtf8(p.readAll()).replace(date, QStringLiteral("\\1: Release 10.2.0.1.0 - Production on DATE"))};
}

TEST(UtilityHelp, HelpYAndDashDashHelpListTheParametersWithoutLoggingOn) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  struct Case {
    const char* program;
    QStringList args;
    const char* text;
  } cases[] = {
      {TARVIK_EXP, {"HELP=Y"}, kExportHelp},
      {TARVIK_EXP, {"help=y"}, kExportHelp},
      {TARVIK_EXP, {"--help"}, kExportHelp},
      {TARVIK_EXP, {"scott/tiger@ORCL", "Help=Yes", "TABLES=EMP"}, kExportHelp},
      {TARVIK_IMP, {"HELP=Y"}, kImportHelp},
      {TARVIK_IMP, {"help=y"}, kImportHelp},
      {TARVIK_IMP, {"--help", "FULL=Y"}, kImportHelp},
  };
  for (const Case& c : cases) {
    const Outcome o = RunUtility(c.program, c.args, home.path());
    EXPECT_EQ(o.exitCode, 0) << c.program << " " << c.args.join(' ').toStdString();
    EXPECT_EQ(o.output.toStdString(), c.text) << c.program << " " << c.args.join(' ').toStdString();
  }
}

// HELP=N is a known key that asks nothing: the run goes on to its logon.
TEST(UtilityHelp, HelpNRunsAsUsual) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const Outcome o = RunUtility(TARVIK_EXP, {"scott/tiger@ORCL", "HELP=N"}, home.path());
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.output.toStdString(),
            "\nExport: Release 10.2.0.1.0 - Production on DATE\n\n"
            "EXP-00056: ORACLE error 12154 encountered\n"
            "ORA-12154: TNS:could not resolve the connect identifier specified\n"
            "EXP-00000: Export terminated unsuccessfully\n");
}

}  // namespace

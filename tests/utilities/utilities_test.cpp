// exp and imp run as child processes on a scratch copy of the demo
// database: the round trip of the demo schemas, remapping, the options
// and the refusals.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <regex>

#include "server/api.h"
#include "utilities/dump_file.h"
#include "support/demo_database.h"

namespace {

using tarvik::server::Session;
using tarvik::server::Value;

struct Outcome {
  int exitCode = -1;
  QString output;
};

// The output with the release lines' dates cut, so whole texts compare.
QString Normalized(QString s) {
  static const QRegularExpression date(QStringLiteral("(Export|Import): Release 10.2.0.1.0 - Production on .*"));
  return s.replace(date, QStringLiteral("\\1: Release 10.2.0.1.0 - Production on DATE"));
}

class Utilities : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db_.isValid()) << db_.error().toStdString();
    ASSERT_TRUE(dir_.isValid());
    system_ = tarvik::server::logon("ORCL", "SYSTEM", "MANAGER");
  }

  QString File(const QString& name) const { return dir_.filePath(name); }

  Outcome Utility(const char* program, const QStringList& args, const QByteArray& slowMs = QByteArray()) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!slowMs.isEmpty()) {
      auto env = QProcessEnvironment::systemEnvironment();
      env.insert("TARVIK_UTILITY_SLOW_MS", slowMs);
      p.setProcessEnvironment(env);
    }
    p.start(QString::fromUtf8(program), args);
    p.waitForFinished(240000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, Normalized(QString::fromUtf8(p.readAll()))};
  }
  Outcome Exp(const QStringList& args) { return Utility(TARVIK_EXP, args); }
  Outcome Imp(const QStringList& args) { return Utility(TARVIK_IMP, args); }

  std::vector<std::vector<std::string>> Rows(const std::string& sql, const std::vector<std::string>& binds = {}) {
    std::vector<tarvik::server::Param> params;
    for (const auto& b : binds) params.push_back({"", Value::text(b)});
    auto c = system_->execute(sql, params);
    std::vector<std::vector<std::string>> out;
    std::vector<Value> row;
    while (c->fetch(row)) {
      std::vector<std::string> texts;
      for (const auto& v : row) texts.push_back(std::to_string(static_cast<int>(v.kind())) + ":" + v.raw());
      out.push_back(texts);
    }
    return out;
  }

  // Every row of a table, kinds and exact payloads, in a stable order.
  uint32_t TableChecksum(const std::string& owner, const std::string& table) {
    auto rows = Rows("SELECT * FROM \"" + owner + "\".\"" + table + "\"");
    std::vector<std::string> lines;
    for (const auto& r : rows) {
      std::string line;
      for (const auto& v : r) line += std::to_string(v.size()) + "|" + v;
      lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    uint32_t crc = 0;
    for (const auto& l : lines) crc = tarvik::utilities::Crc32(crc, l.data(), l.size());
    return crc ^ static_cast<uint32_t>(lines.size());
  }

  // What a schema is made of, owner names replaced by OWNER, one fact a line.
  std::string Snapshot(const std::string& owner) {
    std::string out;
    auto add = [&](const std::string& title, const std::string& sql) {
      for (const auto& r : Rows(sql, {owner})) {
        out += title;
        for (const auto& v : r) out += " | " + v;
        out += "\n";
      }
    };
    // Names the server makes up (NOT NULL constraints, overflow segments)
    // are new in every database.
    const std::string made = "'SYS\\_%' ESCAPE '\\'";
    add("object", "SELECT OBJECT_TYPE, OBJECT_NAME, SUBOBJECT_NAME, STATUS FROM DBA_OBJECTS WHERE OWNER = :1 AND "
                  "OBJECT_NAME NOT LIKE 'BIN$%' AND OBJECT_NAME NOT LIKE " + made +
                      " AND OBJECT_TYPE NOT IN ('LOB', 'DATABASE LINK', 'JOB', 'PROGRAM', 'SCHEDULE', 'QUEUE') "
                      "ORDER BY 1, 2, 3");
    add("column", "SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE, "
                  "DATA_DEFAULT, COLUMN_ID FROM ALL_TAB_COLUMNS WHERE OWNER = :1 AND TABLE_NAME NOT LIKE 'BIN$%' "
                  "AND TABLE_NAME NOT LIKE " + made + " ORDER BY 1, 9");
    add("constraint", "SELECT TABLE_NAME, CONSTRAINT_TYPE, SEARCH_CONDITION, R_CONSTRAINT_NAME, DELETE_RULE, STATUS, "
                      "DEFERRABLE, DEFERRED, CASE WHEN CONSTRAINT_NAME LIKE " + made +
                          " THEN 'SYS' ELSE CONSTRAINT_NAME END FROM ALL_CONSTRAINTS WHERE OWNER = :1 AND TABLE_NAME "
                          "NOT LIKE 'BIN$%' AND TABLE_NAME NOT LIKE " + made + " ORDER BY 1, 2, 3, 9");
    add("index", "SELECT i.TABLE_NAME, i.INDEX_NAME, i.UNIQUENESS, i.INDEX_TYPE, i.PARTITIONED, CASE WHEN "
                 "c.COLUMN_NAME LIKE " + made + " THEN 'SYS' ELSE c.COLUMN_NAME END, "
                 "c.DESCEND FROM ALL_INDEXES i, ALL_IND_COLUMNS c WHERE i.OWNER = :1 AND c.INDEX_OWNER = i.OWNER AND "
                 "c.INDEX_NAME = i.INDEX_NAME AND i.TABLE_NAME NOT LIKE 'BIN$%' AND i.INDEX_NAME NOT LIKE " + made +
                     " ORDER BY 1, 2, c.COLUMN_POSITION");
    add("table", "SELECT TABLE_NAME, TABLESPACE_NAME, CLUSTER_NAME, IOT_TYPE, TEMPORARY, DURATION, PARTITIONED FROM "
                 "ALL_TABLES WHERE OWNER = :1 AND TABLE_NAME NOT LIKE 'BIN$%' AND TABLE_NAME NOT LIKE " + made +
                     " ORDER BY 1");
    add("partition", "SELECT TABLE_NAME, PARTITION_NAME, HIGH_VALUE, TABLESPACE_NAME, SUBPARTITION_COUNT FROM "
                     "ALL_TAB_PARTITIONS WHERE TABLE_OWNER = :1 ORDER BY 1, PARTITION_POSITION");
    add("source", "SELECT TYPE, NAME, LINE, TEXT FROM ALL_SOURCE WHERE OWNER = :1 AND NAME NOT LIKE 'BIN$%' ORDER BY "
                  "1, 2, 3");
    add("trigger", "SELECT TRIGGER_NAME, TABLE_NAME, STATUS FROM ALL_TRIGGERS WHERE OWNER = :1 AND TRIGGER_NAME NOT "
                   "LIKE 'BIN$%' ORDER BY 1");
    add("sequence", "SELECT SEQUENCE_NAME, MIN_VALUE, MAX_VALUE, INCREMENT_BY, CYCLE_FLAG, ORDER_FLAG, CACHE_SIZE, "
                    "LAST_NUMBER FROM ALL_SEQUENCES WHERE SEQUENCE_OWNER = :1 ORDER BY 1");
    add("synonym", "SELECT SYNONYM_NAME, TABLE_OWNER, TABLE_NAME FROM ALL_SYNONYMS WHERE OWNER = :1 ORDER BY 1");
    // exp carries no queues, and so none of their grants
    add("grant", "SELECT TABLE_NAME, GRANTEE, PRIVILEGE, GRANTABLE FROM DBA_TAB_PRIVS WHERE OWNER = :1 AND PRIVILEGE "
                 "NOT IN ('ENQUEUE', 'DEQUEUE') ORDER BY 1, 2, 3");
    add("comment", "SELECT TABLE_NAME, COMMENTS FROM ALL_TAB_COMMENTS WHERE OWNER = :1 AND COMMENTS IS NOT NULL "
                   "ORDER BY 1");
    add("comment", "SELECT TABLE_NAME, COLUMN_NAME, COMMENTS FROM ALL_COL_COMMENTS WHERE OWNER = :1 AND COMMENTS IS "
                   "NOT NULL ORDER BY 1, 2");
    for (const auto& t : Rows("SELECT TABLE_NAME FROM ALL_TABLES WHERE OWNER = :1 AND TEMPORARY = 'N' AND TABLE_NAME "
                              "NOT LIKE 'BIN$%' AND (IOT_TYPE IS NULL OR IOT_TYPE = 'IOT') AND TABLE_NAME NOT IN "
                              "(SELECT TABLE_NAME FROM ALL_EXTERNAL_TABLES WHERE OWNER = :2) ORDER BY 1",
                              {owner, owner})) {
      const std::string name = t[0].substr(t[0].find(':') + 1);
      out += "rows | " + name + " | " + std::to_string(TableChecksum(owner, name)) + "\n";
    }
    // The owner's name as a word, wherever it stands.
    std::string named;
    for (size_t at = 0; at < out.size();) {
      const bool word = out.compare(at, owner.size(), owner) == 0 && (at == 0 || !std::isalnum((unsigned char)out[at - 1])) &&
                        (at + owner.size() >= out.size() || !std::isalnum((unsigned char)out[at + owner.size()]));
      named += word ? "OWNER" : out.substr(at, 1);
      at += word ? owner.size() : 1;
    }
    return named;
  }

  void Execute(const std::string& sql) { system_->execute(sql); }

  tarvik::test::DemoDatabase db_;
  QTemporaryDir dir_;
  std::unique_ptr<Session> system_;
};

TEST_F(Utilities, TheDemoSchemasSurviveExportDropAndImport) {
  // The import compiles what a table change left invalid; these compile.
  for (const char* sql : {"ALTER VIEW HR.TOOL_ITEMS_V COMPILE", "ALTER VIEW HR.\"tool_items_lower\" COMPILE",
                          "ALTER TRIGGER HR.TOOL_ITEMS_TRG COMPILE", "ALTER PACKAGE HR.TOOL_PKG COMPILE BODY"})
    Execute(sql);
  const std::string scott = Snapshot("SCOTT"), hr = Snapshot("HR");
  const Outcome exp = Exp({"USERID=SYSTEM/MANAGER@ORCL", "FILE=" + File("demo.dmp"), "OWNER=(SCOTT, HR)", "FEEDBACK=5",
                       "LOG=" + File("exp.log")});
  EXPECT_EQ(exp.exitCode, 0) << exp.output.toStdString();
  EXPECT_TRUE(exp.output.endsWith("Export terminated successfully without warnings.\n")) << exp.output.toStdString();
  QFile log(File("exp.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_EQ(Normalized(QString::fromUtf8(log.readAll())), exp.output);

  // The users stay with their privileges; their objects go.
  for (const char* owner : {"SCOTT", "HR"}) {
    auto objects = Rows("SELECT OBJECT_TYPE, OBJECT_NAME FROM DBA_OBJECTS WHERE OWNER = :1 AND OBJECT_TYPE IN "
                        "('TABLE', 'VIEW', 'SEQUENCE', 'SYNONYM', 'PROCEDURE', 'FUNCTION', 'PACKAGE', 'TYPE', "
                        "'MATERIALIZED VIEW', 'CLUSTER') ORDER BY 1 DESC",
                        {owner});
    for (const auto& o : objects) {
      const std::string type = o[0].substr(o[0].find(':') + 1), name = o[1].substr(o[1].find(':') + 1);
      std::string sql = "DROP " + type + " \"" + owner + "\".\"" + name + "\"";
      if (type == "TABLE") sql += " CASCADE CONSTRAINTS PURGE";
      if (type == "TYPE") sql += " FORCE";
      if (type == "CLUSTER") sql += " INCLUDING TABLES CASCADE CONSTRAINTS";
      try {
        Execute(sql);
      } catch (const std::exception&) {
        // Already gone with its cluster or its table.
      }
    }
  }
  const Outcome imp = Imp({"USERID=SYSTEM/MANAGER@ORCL", "FILE=" + File("demo.dmp"), "FROMUSER=(SCOTT,HR)"});
  EXPECT_EQ(imp.exitCode, 0) << imp.output.toStdString();
  EXPECT_TRUE(imp.output.endsWith("Import terminated successfully without warnings.\n")) << imp.output.toStdString();
  EXPECT_EQ(Snapshot("SCOTT"), scott);
  EXPECT_EQ(Snapshot("HR"), hr);
}

// Into a new database that has only the owner, its tablespaces and its
// directory: the constraints the server named get new names there, so none
// collides with a name that database makes while importing.
TEST_F(Utilities, ASchemaImportsWholeIntoANewDatabase) {
  // The grantees are not in the new database: the dump leaves grants out.
  auto withoutGrants = [](const std::string& snapshot) {
    return std::regex_replace(snapshot, std::regex("grant \\|[^\n]*\n"), "");
  };
  const std::string scott = withoutGrants(Snapshot("SCOTT"));
  const Outcome exp = Exp({"USERID=SYSTEM/MANAGER@ORCL", "FILE=" + File("scott.dmp"), "OWNER=SCOTT", "GRANTS=N"});
  ASSERT_EQ(exp.exitCode, 0) << exp.output.toStdString();
  QFile tns(db_.oracleHome() + "/network/admin/tnsnames.ora");
  ASSERT_TRUE(tns.open(QIODevice::Append));
  tns.write("\nMYDB = (DESCRIPTION = (CONNECT_DATA = (SERVICE_NAME = MYDB)))\n");
  tns.close();
  QFile script(db_.oracleHome() + "/../scripts/mydb.sql");
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("CREATE TABLESPACE TS_DATA DATAFILE 'ts_data01.dbf' SIZE 20M;\n"
               "CREATE TABLESPACE TS_IDX DATAFILE 'ts_idx01.dbf' SIZE 10M;\n"
               "CREATE USER SCOTT IDENTIFIED BY TIGER QUOTA UNLIMITED ON USERS QUOTA UNLIMITED ON TS_DATA;\n"
               "GRANT CONNECT, RESOURCE, CREATE VIEW, CREATE SYNONYM TO SCOTT;\n"
               "CREATE DIRECTORY DATA_DIR AS '/tmp';\n"
               "GRANT READ, WRITE ON DIRECTORY DATA_DIR TO SCOTT;\n");
  script.close();
  const Outcome imp = Imp({"USERID=SYSTEM/MANAGER@MYDB", "FILE=" + File("scott.dmp"), "FROMUSER=SCOTT"});
  EXPECT_EQ(imp.exitCode, 0) << imp.output.toStdString();
  EXPECT_TRUE(imp.output.endsWith("Import terminated successfully without warnings.\n")) << imp.output.toStdString();
  system_ = tarvik::server::logon("MYDB", "SYSTEM", "MANAGER");
  EXPECT_EQ(withoutGrants(Snapshot("SCOTT")), scott);
}

TEST_F(Utilities, AnImportIntoAnotherUserRemapsOwnersInTheCode) {
  const Outcome exp = Exp({"USERID=SYSTEM/MANAGER@ORCL", "FILE=" + File("scott.dmp"), "OWNER=SCOTT"});
  ASSERT_EQ(exp.exitCode, 0) << exp.output.toStdString();
  Execute("GRANT UNLIMITED TABLESPACE TO ZED");
  const Outcome imp = Imp({"USERID=SYSTEM/MANAGER@ORCL", "FILE=" + File("scott.dmp"), "FROMUSER=SCOTT", "TOUSER=ZED"});
  EXPECT_EQ(imp.exitCode, 0) << imp.output.toStdString();
  EXPECT_TRUE(imp.output.contains("\n. importing SCOTT's objects into ZED\n")) << imp.output.toStdString();
  EXPECT_TRUE(imp.output.contains("\n. . importing table                            \"EMP\"        14 rows imported\n"))
      << imp.output.toStdString();
  EXPECT_EQ(Snapshot("ZED"), Snapshot("SCOTT"));
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM ALL_SOURCE WHERE OWNER = 'ZED' AND UPPER(TEXT) LIKE '%SCOTT.%'")[0][0], "1:0");
}

TEST_F(Utilities, TablesWithQueryIgnoreShowRowsAndCommit) {
  const Outcome exp = Exp({"USERID=SCOTT/TIGER@ORCL", "FILE=" + File("emp.dmp"), "TABLES=(EMP,DEPT)",
                       "QUERY=\"WHERE ROWNUM <= 3\""});
  ASSERT_EQ(exp.exitCode, 0) << exp.output.toStdString();
  EXPECT_EQ(exp.output,
            "\nExport: Release 10.2.0.1.0 - Production on DATE\n\n"
            "Connected to: " + QString::fromStdString(Rows("SELECT BANNER FROM V$VERSION WHERE ROWNUM = 1")[0][0].substr(2)) +
                "\n\n"
                "About to export specified tables via Conventional Path ...\n"
                ". . exporting table                            EMP         3 rows exported\n"
                ". . exporting table                           DEPT         3 rows exported\n"
                "Export terminated successfully without warnings.\n");

  // SHOW prints the statements and changes nothing.
  const Outcome show = Imp({"USERID=SYSTEM/MANAGER@ORCL", "FILE=" + File("emp.dmp"), "FROMUSER=SCOTT", "TOUSER=ADAMS",
                        "SHOW=Y"});
  EXPECT_EQ(show.exitCode, 0);
  EXPECT_TRUE(show.output.contains(" \"CREATE TABLE \"ADAMS\".\"EMP\" (")) << show.output.toStdString();
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM ALL_TABLES WHERE OWNER = 'ADAMS' AND TABLE_NAME = 'EMP'")[0][0], "1:0");

  // Into SCOTT again: without IGNORE the tables exist and load nothing.
  const Outcome exists = Imp({"USERID=SYSTEM/MANAGER@ORCL", "FILE=" + File("emp.dmp"), "FROMUSER=SCOTT", "TABLES=DEPT"});
  EXPECT_EQ(exists.exitCode, 0);
  EXPECT_TRUE(exists.output.contains("IMP-00015: following statement failed because the object already exists:\n"))
      << exists.output.toStdString();
  EXPECT_TRUE(exists.output.endsWith("Import terminated successfully with warnings.\n"));

  // With IGNORE the rows load; the primary key rejects the three copies.
  Execute("DELETE FROM SCOTT.DEPT WHERE DEPTNO NOT IN (SELECT DEPTNO FROM SCOTT.EMP)");
  Execute("COMMIT");
  const Outcome ignore = Imp({"USERID=SYSTEM/MANAGER@ORCL", "FILE=" + File("emp.dmp"), "FROMUSER=SCOTT", "TOUSER=ADAMS",
                          "IGNORE=Y", "COMMIT=Y", "BUFFER=100"});
  EXPECT_EQ(ignore.exitCode, 0) << ignore.output.toStdString();
  EXPECT_TRUE(ignore.output.contains(". . importing table                            \"EMP\"         3 rows imported\n"))
      << ignore.output.toStdString();
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM ADAMS.EMP")[0][0], "1:3");

  // ROWS=N creates the objects only.
  Execute("ALTER USER JONES QUOTA UNLIMITED ON USERS");
  const Outcome noRows = Imp({"USERID=SYSTEM/MANAGER@ORCL", "FILE=" + File("emp.dmp"), "FROMUSER=SCOTT", "TOUSER=JONES",
                          "ROWS=N"});
  EXPECT_EQ(noRows.exitCode, 0) << noRows.output.toStdString();
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM JONES.DEPT")[0][0], "1:0");
}

// Rows go in as array inserts: a row the database refuses is reported in
// its place among the feedback dots, and the rows after it load, whatever
// the array size and commit unit.
TEST_F(Utilities, ARejectedRowIsReportedInItsPlaceAndTheRestLoad) {
  const Outcome exp = Exp({"USERID=SCOTT/TIGER@ORCL", "FILE=" + File("dept.dmp"), "TABLES=DEPT"});
  ASSERT_EQ(exp.exitCode, 0) << exp.output.toStdString();
  const QStringList batching[] = {{}, {"BUFFER=200", "COMMIT=Y"}, {"BUFFER=100", "COMMIT=Y"}};
  for (const QStringList& extra : batching) {
    Execute("BEGIN EXECUTE IMMEDIATE 'DROP TABLE ADAMS.DEPT'; EXCEPTION WHEN OTHERS THEN NULL; END;");
    Execute("CREATE TABLE ADAMS.DEPT (DEPTNO NUMBER(2) CONSTRAINT DEPT_KEY PRIMARY KEY, DNAME VARCHAR2(14), "
            "LOC VARCHAR2(13))");
    Execute("INSERT INTO ADAMS.DEPT VALUES (20, 'KEPT', 'HERE')");
    Execute("COMMIT");
    const Outcome imp = Imp(QStringList{"USERID=SYSTEM/MANAGER@ORCL", "FILE=" + File("dept.dmp"), "FROMUSER=SCOTT",
                                        "TOUSER=ADAMS", "IGNORE=Y", "FEEDBACK=1", "CONSTRAINTS=N", "INDEXES=N",
                                        "GRANTS=N"} +
                            extra);
    EXPECT_EQ(imp.exitCode, 0) << imp.output.toStdString();
    EXPECT_EQ(imp.output,
              "\nImport: Release 10.2.0.1.0 - Production on DATE\n\n"
              "Connected to: " + QString::fromStdString(Rows("SELECT BANNER FROM V$VERSION WHERE ROWNUM = 1")[0][0].substr(2)) +
                  "\n\n"
                  "Export file created by EXPORT:V10.02.01 via conventional path\n"
                  ". importing SCOTT's objects into ADAMS\n"
                  "\n"
                  ".IMP-00019: row rejected due to ORACLE error 1\n"
                  "IMP-00003: ORACLE error 1 encountered\n"
                  "ORA-00001: unique constraint (ADAMS.DEPT_KEY) violated\n"
                  "..\n"
                  ". . importing table                           \"DEPT\"         3 rows imported\n"
                  "Import terminated successfully with warnings.\n")
        << extra.join(' ').toStdString();
    EXPECT_EQ(Rows("SELECT DEPTNO, DNAME FROM ADAMS.DEPT ORDER BY 1"),
              (std::vector<std::vector<std::string>>{
                  {"1:10", "2:ACCOUNTING"}, {"1:20", "2:KEPT"}, {"1:30", "2:SALES"}, {"1:40", "2:OPERATIONS"}}))
        << extra.join(' ').toStdString();
  }
}

// A table there already whose columns are not the dump's takes none of its
// rows and says so once, not once a row.
TEST_F(Utilities, ATableOfOtherColumnsRefusesItsRowsOnce) {
  const Outcome exp = Exp({"USERID=SCOTT/TIGER@ORCL", "FILE=" + File("dept.dmp"), "TABLES=DEPT"});
  ASSERT_EQ(exp.exitCode, 0) << exp.output.toStdString();
  Execute("CREATE TABLE ADAMS.DEPT (DEPTNO NUMBER(2), DNAME VARCHAR2(14), CITY VARCHAR2(13))");
  const Outcome imp = Imp({"USERID=SYSTEM/MANAGER@ORCL", "FILE=" + File("dept.dmp"), "FROMUSER=SCOTT", "TOUSER=ADAMS",
                           "IGNORE=Y", "CONSTRAINTS=N", "INDEXES=N", "GRANTS=N"});
  EXPECT_EQ(imp.exitCode, 0) << imp.output.toStdString();
  EXPECT_EQ(imp.output,
            "\nImport: Release 10.2.0.1.0 - Production on DATE\n\n"
            "Connected to: " + QString::fromStdString(Rows("SELECT BANNER FROM V$VERSION WHERE ROWNUM = 1")[0][0].substr(2)) +
                "\n\n"
                "Export file created by EXPORT:V10.02.01 via conventional path\n"
                ". importing SCOTT's objects into ADAMS\n"
                "IMP-00058: ORACLE error 904 encountered\n"
                "ORA-00904: \"LOC\": invalid identifier\n"
                ". . importing table                           \"DEPT\"         0 rows imported\n"
                "Import terminated successfully with warnings.\n");
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM ADAMS.DEPT")[0][0], "1:0");
}

TEST_F(Utilities, ExportIsAnOrdinarySessionThatSeesOnlyCommittedRows) {
  std::unique_ptr<Session> scott = tarvik::server::logon("ORCL", "SCOTT", "TIGER");
  scott->setAutoCommit(false);
  scott->execute("INSERT INTO DEPT VALUES (99, 'PENDING', 'NOWHERE')");
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("TARVIK_UTILITY_SLOW_MS", "3000");
  p.setProcessEnvironment(env);
  p.start(TARVIK_EXP, {"USERID=SCOTT/TIGER@ORCL", "FILE=" + File("dept.dmp"), "TABLES=DEPT"});
  std::string seen;
  for (int i = 0; i < 100 && seen.empty() && p.state() != QProcess::NotRunning; ++i) {
    p.waitForFinished(100);
    auto rows = Rows("SELECT USERNAME, PROGRAM FROM V$SESSION WHERE PROGRAM = 'exp'");
    if (!rows.empty()) seen = rows[0][0] + " " + rows[0][1];
  }
  EXPECT_EQ(seen, "2:SCOTT 2:exp");
  p.waitForFinished(60000);
  const Outcome exp{p.exitCode(), Normalized(QString::fromUtf8(p.readAll()))};
  EXPECT_EQ(exp.exitCode, 0) << exp.output.toStdString();
  EXPECT_TRUE(exp.output.contains(". . exporting table                           DEPT         4 rows exported\n"))
      << exp.output.toStdString();
  scott->rollback();
}

TEST_F(Utilities, RefusalsNameTheirCause) {
  const QString header = "\nExport: Release 10.2.0.1.0 - Production on DATE\n\n";
  struct Case {
    const char* name;
    Outcome run;
    QString output;
  };
  const Outcome good = Exp({"USERID=SCOTT/TIGER@ORCL", "FILE=" + File("ok.dmp"), "TABLES=DEPT"});
  ASSERT_EQ(good.exitCode, 0);
  QFile dump(File("ok.dmp"));
  ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
  const QByteArray bytes = dump.readAll();
  QByteArray damaged = bytes;
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x20);
  QFile d(File("damaged.dmp"));
  ASSERT_TRUE(d.open(QIODevice::WriteOnly));
  d.write(damaged);
  d.close();
  QFile t(File("cut.dmp"));
  ASSERT_TRUE(t.open(QIODevice::WriteOnly));
  t.write(bytes.left(bytes.size() - 30));
  t.close();
  QFile n(File("other.dmp"));
  ASSERT_TRUE(n.open(QIODevice::WriteOnly));
  n.write("not a dump at all");
  n.close();
  const QString banner = QString::fromStdString(Rows("SELECT BANNER FROM V$VERSION WHERE ROWNUM = 1")[0][0].substr(2));
  const QString impHead = "\nImport: Release 10.2.0.1.0 - Production on DATE\n\nConnected to: " + banner + "\n\n";

  const Case cases[] = {
      {"wrong password", Exp({"USERID=SCOTT/WRONG@ORCL", "TABLES=DEPT"}),
       header + "EXP-00056: ORACLE error 1017 encountered\nORA-01017: invalid username/password; logon denied\n"
                "EXP-00000: Export terminated unsuccessfully\n"},
      {"unknown key", Exp({"USERID=SCOTT/TIGER@ORCL", "XYZ=1"}),
       "LRM-00101: unknown parameter name 'XYZ'\nEXP-00019: failed to process parameters, type 'EXP HELP=Y' for help\n"
       "EXP-00000: Export terminated unsuccessfully\n"},
      {"query with direct", Exp({"USERID=SCOTT/TIGER@ORCL", "TABLES=DEPT", "DIRECT=Y", "QUERY=\"WHERE 1=1\""}),
       QString()},
      {"another user's schema", Exp({"USERID=SCOTT/TIGER@ORCL", "FILE=" + File("others.dmp"), "OWNER=(SCOTT,ADAMS)"}),
       header + "Connected to: " + banner + "\n\nEXP-00032: Non-DBAs may not export other users\n"
                "EXP-00000: Export terminated unsuccessfully\n"},
      {"damaged dump", Imp({"USERID=SYSTEM/MANAGER@ORCL", "FILE=" + File("damaged.dmp"), "FULL=Y"}),
       impHead + "IMP-00404: export file is damaged: its checksum does not match its contents\n"
                 "IMP-00000: Import terminated unsuccessfully\n"},
      {"cut dump", Imp({"USERID=SYSTEM/MANAGER@ORCL", "FILE=" + File("cut.dmp"), "FULL=Y"}),
       impHead + "IMP-00009: abnormal end of export file\nIMP-00000: Import terminated unsuccessfully\n"},
      {"not a dump", Imp({"USERID=SYSTEM/MANAGER@ORCL", "FILE=" + File("other.dmp"), "FULL=Y"}),
       impHead + "IMP-00010: not a valid export file, header failed verification\n"
                 "IMP-00000: Import terminated unsuccessfully\n"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(c.run.exitCode, 0) << c.name;
    if (!c.output.isEmpty()) {
      EXPECT_EQ(c.run.output, c.output) << c.name;
    }
  }
  EXPECT_FALSE(QFile::exists(File("others.dmp")));
  EXPECT_TRUE(cases[2].run.output.endsWith(
      "EXP-00071: QUERY parameter not compatible with Direct Path export\nEXP-00000: Export terminated unsuccessfully\n"))
      << cases[2].run.output.toStdString();
}

}  // namespace

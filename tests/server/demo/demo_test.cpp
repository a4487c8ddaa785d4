#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../test_home.h"
#include "server/api.h"
#include "support/program_folder.h"

using namespace tarvik;
namespace fs = std::filesystem;

namespace {

// The demo database, built once from demo/scripts/orcl.sql into a
// temporary copy of the demo Oracle home.
class Demo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir;
    fs::path root = fs::path(dir_->path().toStdString()) / "demo";
    fs::copy(test::sourcePath("demo").toStdString(), root, fs::copy_options::recursive);
    server::setOracleHome((root / "oracle_home").string());
    system_ = server::logon("ORCL", "SYSTEM", "MANAGER").release();
    std::ifstream log(root / "oracle_home" / "oradata" / "ORCL" / "create.log");
    std::stringstream ss;
    ss << log.rdbuf();
    createLog_ = new std::string(ss.str());
  }
  static void TearDownTestSuite() {
    delete system_;
    delete createLog_;
    delete dir_;
  }
  static server::Session& system() { return *system_; }
  static std::vector<std::string> rows(server::Session& s, const std::string& sql,
                                       std::vector<server::Param> params = {}) {
    return test::rows(s, sql, std::move(params));
  }

  static QTemporaryDir* dir_;
  static server::Session* system_;
  static std::string* createLog_;
};

QTemporaryDir* Demo::dir_ = nullptr;
server::Session* Demo::system_ = nullptr;
std::string* Demo::createLog_ = nullptr;

TEST_F(Demo, ScriptRunsWithoutErrors) { EXPECT_EQ(*createLog_, ""); }

TEST_F(Demo, VersionBanner) {
  auto r = rows(system(), "SELECT BANNER FROM V$VERSION");
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r[0], "Oracle Database 10g Enterprise Edition Release 10.2.0.1.0 - Production");
}

TEST_F(Demo, ScottTablesAndData) {
  auto scott = server::logon("ORCL", "scott", "tiger");
  EXPECT_EQ(rows(*scott, "SELECT COUNT(*) FROM EMP"), std::vector<std::string>{"14"});
  EXPECT_EQ(rows(*scott, "SELECT TABLE_NAME FROM USER_TABLES WHERE TABLE_NAME IN ('EMP','DEPT','BONUS','SALGRADE') "
                         "ORDER BY 1"),
            (std::vector<std::string>{"BONUS", "DEPT", "EMP", "SALGRADE"}));
}

// The org chart walks depth-first: KING, then each manager's subtree, in
// the order they come or by the sibling keys given.
TEST_F(Demo, OrgChartWalksDepthFirst) {
  auto scott = server::logon("ORCL", "scott", "tiger");
  const std::string walk =
      "SELECT LPAD(' ', 2 * (LEVEL - 1)) || ENAME FROM EMP START WITH MGR IS NULL CONNECT BY PRIOR EMPNO = MGR";
  EXPECT_EQ(rows(*scott, walk + " ORDER SIBLINGS BY ENAME"),
            (std::vector<std::string>{"KING", "  BLAKE", "    ALLEN", "    JAMES", "    MARTIN", "    TURNER",
                                      "    WARD", "  CLARK", "    MILLER", "  JONES", "    FORD", "      SMITH",
                                      "    SCOTT", "      ADAMS"}));
  EXPECT_EQ(rows(*scott, walk + " ORDER SIBLINGS BY HIREDATE"),
            (std::vector<std::string>{"KING", "  JONES", "    FORD", "      SMITH", "    SCOTT", "      ADAMS",
                                      "  BLAKE", "    ALLEN", "    WARD", "    TURNER", "    MARTIN", "    JAMES",
                                      "  CLARK", "    MILLER"}));
}

TEST_F(Demo, LogonErrors) {
  struct Case {
    const char* user;
    const char* password;
    int code;
  };
  for (const Case& c : {Case{"SCOTT", "WRONG", 1017}, Case{"NOBODY", "X", 1017}, Case{"JONES", "STEEL", 28000},
                        Case{"CLARK", "CLOTH", 28001}}) {
    SCOPED_TRACE(c.user);
    try {
      server::logon("ORCL", c.user, c.password);
      ADD_FAILURE() << "logon succeeded";
    } catch (const server::OraError& e) {
      EXPECT_EQ(e.code(), c.code) << e.what();
    }
  }
  EXPECT_NO_THROW(server::logon("ORCL", "hr", "hr"));  // passwords compare case-insensitively
}

TEST_F(Demo, DbaViewsNeedTheDictionaryPrivilege) {
  auto scott = server::logon("ORCL", "SCOTT", "TIGER");
  for (const char* probe : {"SELECT 1 FROM DBA_OBJECTS WHERE ROWNUM = 1", "SELECT 1 FROM V$SESSION WHERE ROWNUM = 1",
                            "SELECT 1 FROM DBA_ROLES WHERE ROWNUM = 1", "SELECT 1 FROM SYS.OBJ$ WHERE ROWNUM = 1"}) {
    SCOPED_TRACE(probe);
    try {
      rows(*scott, probe);
      ADD_FAILURE() << "no error";
    } catch (const server::OraError& e) {
      EXPECT_EQ(e.code(), 942);
    }
    EXPECT_EQ(rows(system(), probe), std::vector<std::string>{"1"});
  }
  // ALL_ views show what the user may see: SCOTT sees HR's tables only where granted.
  EXPECT_EQ(rows(*scott, "SELECT COUNT(*) FROM ALL_OBJECTS WHERE OWNER = 'HR'"), std::vector<std::string>{"0"});
  auto hr = server::logon("ORCL", "HR", "HR");
  EXPECT_EQ(rows(*hr, "SELECT OBJECT_NAME FROM ALL_OBJECTS WHERE OWNER = 'SCOTT' AND OBJECT_TYPE = 'TABLE' ORDER BY 1"),
            (std::vector<std::string>{"DEPT", "EMP"}));
}

// Every segment of the demo takes its extents from its tablespace's files,
// and the storage views add up in every permanent tablespace.
TEST_F(Demo, StorageViewsAddUp) {
  EXPECT_EQ(rows(system(), "SELECT t.TABLESPACE_NAME, (SELECT nvl(sum(BYTES), 0) FROM DBA_SEGMENTS s WHERE "
                           "s.TABLESPACE_NAME = t.TABLESPACE_NAME) + (SELECT nvl(sum(BYTES), 0) FROM DBA_FREE_SPACE f "
                           "WHERE f.TABLESPACE_NAME = t.TABLESPACE_NAME) - (SELECT sum(USER_BYTES) FROM DBA_DATA_FILES d "
                           "WHERE d.TABLESPACE_NAME = t.TABLESPACE_NAME) FROM DBA_TABLESPACES t WHERE CONTENTS <> "
                           "'TEMPORARY' ORDER BY 1"),
            (std::vector<std::string>{"SYSAUX|0", "SYSTEM|0", "TS_DATA|0", "TS_IDX|0", "UNDOTBS1|0", "USERS|0"}));
  EXPECT_EQ(rows(system(), "SELECT count(*) FROM DBA_SEGMENTS s WHERE BYTES <> (SELECT sum(BYTES) FROM DBA_EXTENTS e "
                           "WHERE e.OWNER = s.OWNER AND e.SEGMENT_NAME = s.SEGMENT_NAME AND e.SEGMENT_TYPE = "
                           "s.SEGMENT_TYPE AND nvl(e.PARTITION_NAME, '-') = nvl(s.PARTITION_NAME, '-'))"),
            std::vector<std::string>{"0"});
  // partitions in their own tablespaces, uniform extents in TS_DATA, LOB segments beside their table
  EXPECT_EQ(rows(system(), "SELECT PARTITION_NAME, SEGMENT_TYPE, TABLESPACE_NAME, BYTES FROM DBA_SEGMENTS WHERE "
                           "OWNER = 'SCOTT' AND SEGMENT_NAME = 'SALES' ORDER BY 1"),
            (std::vector<std::string>{"SALES_2005|TABLE PARTITION|USERS|65536",
                                      "SALES_2006|TABLE PARTITION|TS_DATA|1048576",
                                      "SALES_MAX|TABLE PARTITION|TS_DATA|1048576"}));
  EXPECT_EQ(rows(system(), "SELECT SEGMENT_TYPE, count(*) FROM DBA_SEGMENTS WHERE OWNER = 'SCOTT' AND SEGMENT_NAME "
                           "LIKE 'SYS_L%' OR SEGMENT_NAME LIKE 'SYS_IL%' AND OWNER = 'SCOTT' GROUP BY SEGMENT_TYPE ORDER BY 1"),
            (std::vector<std::string>{"LOBINDEX|3", "LOBSEGMENT|3"}));
  EXPECT_EQ(rows(system(), "SELECT count(*) FROM DBA_SEGMENTS WHERE TABLESPACE_NAME = 'TEMP'"),
            std::vector<std::string>{"0"});
}

// The browser's first queries on the demo database, whole results.
TEST_F(Demo, BrowserQueries) {
  EXPECT_EQ(rows(system(), "SELECT USERNAME FROM ALL_USERS ORDER BY USERNAME"),
            (std::vector<std::string>{"ADAMS", "CLARK", "HR", "JONES", "PM", "SCOTT", "SYS", "SYSTEM", "ZED"}));
  EXPECT_EQ(rows(system(), "SELECT TABLESPACE_NAME, CONTENTS FROM DBA_TABLESPACES"),
            (std::vector<std::string>{"SYSTEM|PERMANENT", "UNDOTBS1|UNDO", "SYSAUX|PERMANENT", "TEMP|TEMPORARY",
                                      "USERS|PERMANENT", "TS_DATA|PERMANENT", "TS_IDX|PERMANENT"}));
  auto scott = server::logon("ORCL", "SCOTT", "TIGER");
  // All of them: RESOURCE gave SCOTT UNLIMITED TABLESPACE; HR sees its quota tablespaces.
  EXPECT_EQ(rows(*scott, "SELECT COUNT(*) FROM USER_TABLESPACES"), std::vector<std::string>{"7"});
  auto hr = server::logon("ORCL", "HR", "HR");
  EXPECT_EQ(rows(*hr, "SELECT TABLESPACE_NAME FROM USER_TABLESPACES"),
            (std::vector<std::string>{"USERS", "TS_DATA", "TS_IDX"}));
  EXPECT_EQ(rows(*scott, "SELECT OBJECT_NAME, STATUS FROM USER_OBJECTS WHERE STATUS = 'INVALID' ORDER BY 1"),
            (std::vector<std::string>{"BROKEN_PKG|INVALID"}));
  EXPECT_EQ(rows(system(), "SELECT OWNER, OBJECT_NAME, OBJECT_TYPE FROM DBA_OBJECTS WHERE OWNER = 'ADAMS'"),
            (std::vector<std::string>{"ADAMS|SCRATCH_V|VIEW"}));
  EXPECT_EQ(rows(system(), "SELECT STATUS FROM DBA_OBJECTS WHERE OWNER = 'ADAMS'"), (std::vector<std::string>{"INVALID"}));
  EXPECT_EQ(rows(system(), "SELECT OWNER, DB_LINK, USERNAME, HOST FROM ALL_DB_LINKS ORDER BY 1, 2"),
            (std::vector<std::string>{"PUBLIC|LOOPBACK|SCOTT|ORCL"}));
  EXPECT_EQ(rows(*scott, "SELECT DB_LINK, USERNAME, HOST FROM USER_DB_LINKS ORDER BY 1"),
            (std::vector<std::string>{"NOWHERE|SCOTT|NOWHERE", "REMOTE|SCOTT|REMOTE"}));
  EXPECT_EQ(rows(system(), "SELECT SCHEMA_USER, BROKEN FROM DBA_JOBS ORDER BY JOB"),
            (std::vector<std::string>{"SCOTT|N", "SCOTT|Y", "HR|N"}));
  EXPECT_EQ(rows(system(), "SELECT ORIGINAL_NAME, TYPE FROM DBA_RECYCLEBIN WHERE OWNER = 'HR' ORDER BY DROPSCN"),
            (std::vector<std::string>{"OLD_PROJECTS_PK|INDEX", "OLD_PROJECTS_NAME_IX|INDEX", "OLD_PROJECTS_BI|TRIGGER",
                                      "OLD_PROJECTS|TABLE", "OLD_PROJECTS|TABLE"}));
  EXPECT_EQ(rows(*scott, "SELECT OBJECT_NAME, OVERLOAD, POSITION, ARGUMENT_NAME, DATA_TYPE FROM USER_ARGUMENTS "
                         "WHERE PACKAGE_NAME = 'EMP_PKG' AND OBJECT_NAME = 'FIND' ORDER BY OVERLOAD, POSITION"),
            (std::vector<std::string>{"FIND|1|0|<null>|VARCHAR2", "FIND|1|1|P_EMPNO|NUMBER", "FIND|2|0|<null>|NUMBER",
                                      "FIND|2|1|P_ENAME|VARCHAR2"}));
  EXPECT_EQ(rows(*scott, "SELECT TABLE_NAME, PARTITIONED, IOT_TYPE, CLUSTER_NAME, TEMPORARY FROM USER_TABLES WHERE "
                         "TABLE_NAME IN ('SALES', 'EMP_SKILLS', 'CLU_EMP', 'TMP_TX_WORK') ORDER BY 1"),
            (std::vector<std::string>{"CLU_EMP|NO|<null>|EMP_DEPT_CLU|N", "EMP_SKILLS|NO|IOT|<null>|N", "SALES|YES|<null>|<null>|N",
                                      "TMP_TX_WORK|NO|<null>|<null>|Y"}));
  EXPECT_EQ(rows(*scott, "SELECT INDEX_NAME, COLUMN_NAME, DESCEND FROM USER_IND_COLUMNS WHERE TABLE_NAME = 'EMP' "
                         "AND INDEX_NAME = 'EMP_NAME_JOB_IX' ORDER BY COLUMN_POSITION"),
            (std::vector<std::string>{"EMP_NAME_JOB_IX|ENAME|ASC", "EMP_NAME_JOB_IX|SYS_NC00009$|DESC"}));
}

TEST_F(Demo, AnonymousBlocks) {
  auto scott = server::logon("ORCL", "SCOTT", "TIGER");
  std::vector<server::Param> module{{"", server::Value::text("Tarvik")}, {"", server::Value::text("Main")}};
  scott->execute("begin SYS.DBMS_APPLICATION_INFO.SET_MODULE(?, ?); end;", module);
  EXPECT_EQ(rows(system(), "SELECT MODULE, ACTION FROM V$SESSION WHERE AUDSID = " + std::to_string(scott->audsid())),
            std::vector<std::string>{"Tarvik|Main"});

  std::vector<server::Param> job{{"P_JOB", server::Value(), server::ParamDirection::Out}};
  scott->execute("declare Job_No NUMBER; begin sys.dbms_job.submit(job => Job_No, what => 'NULL;', "
                 "next_date => SYSDATE + 1, interval => 'SYSDATE + 1'); :P_JOB := Job_No; end;",
                 job);
  ASSERT_FALSE(job[0].value.isNull());
  EXPECT_EQ(rows(*scott, "SELECT WHAT FROM USER_JOBS WHERE JOB = " + job[0].value.raw()), std::vector<std::string>{"NULL;"});

  std::vector<server::Param> info{{"E", server::Value::integer(7839)},
                                  {"N", server::Value(), server::ParamDirection::Out},
                                  {"H", server::Value(), server::ParamDirection::Out},
                                  {"C", server::Value::integer(4), server::ParamDirection::InOut}};
  scott->execute("BEGIN EMP_INFO(:E, P_NAME => :N, P_HIRED => :H, P_COUNTER => :C); END;", info);
  EXPECT_EQ(info[1].value.raw(), "KING");
  EXPECT_EQ(info[3].value.raw(), "5");

  scott->execute("BEGIN EXECUTE IMMEDIATE 'CREATE TABLE DYN_T (A NUMBER)'; END;");
  EXPECT_EQ(rows(*scott, "SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME = 'DYN_T'"), std::vector<std::string>{"1"});

  try {
    scott->execute("BEGIN NULL END;");
    ADD_FAILURE() << "compiled";
  } catch (const server::OraError& e) {
    EXPECT_EQ(e.code(), 6550);
  }
  auto ddl = rows(*scott, "SELECT DBMS_METADATA.GET_DDL('SEQUENCE', 'EMP_SEQ') FROM DUAL");
  ASSERT_EQ(ddl.size(), 1u);
  EXPECT_NE(ddl[0].find("CREATE SEQUENCE  \"SCOTT\".\"EMP_SEQ\""), std::string::npos) << ddl[0];
}

}  // namespace

namespace {

// The demo holds an invalid view (ADAMS.SCRATCH_V); dropping or renaming an
// unrelated table must not trip over it.
TEST_F(Demo, DropRenameAndRestoreBesideAnInvalidView) {
  auto scott = server::logon("ORCL", "SCOTT", "TIGER");
  scott->execute("DROP TABLE SALGRADE");
  EXPECT_TRUE(rows(*scott, "SELECT TABLE_NAME FROM USER_TABLES WHERE TABLE_NAME = 'SALGRADE'").empty());
  scott->execute("FLASHBACK TABLE SALGRADE TO BEFORE DROP");
  EXPECT_EQ(rows(*scott, "SELECT COUNT(*) FROM SALGRADE"), std::vector<std::string>{"5"});
  scott->execute("RENAME SALGRADE TO SALGRADE2");
  EXPECT_EQ(rows(*scott, "SELECT COUNT(*) FROM SALGRADE2"), std::vector<std::string>{"5"});
}

}  // namespace

// The resource manager's demo objects: groups with switch grants, a plan
// with a subplan, and SCOTT's sessions in his initial group.
TEST_F(Demo, ResourceManagerObjects) {
  EXPECT_EQ(rows(system(), "SELECT PLAN || ':' || GROUP_OR_SUBPLAN || ':' || TYPE || ':' || CPU_P1 || ':' || CPU_P2 "
                           "FROM DBA_RSRC_PLAN_DIRECTIVES WHERE PLAN IN ('DAYTIME_PLAN', 'REPORT_PLAN') ORDER BY 1"),
            (std::vector<std::string>{"DAYTIME_PLAN:BATCH_GROUP:CONSUMER_GROUP:20:0",
                                      "DAYTIME_PLAN:OTHER_GROUPS:CONSUMER_GROUP:0:100",
                                      "DAYTIME_PLAN:REPORT_PLAN:PLAN:20:0", "DAYTIME_PLAN:SYS_GROUP:CONSUMER_GROUP:60:0",
                                      "REPORT_PLAN:REPORT_GROUP:CONSUMER_GROUP:100:0"}));
  EXPECT_EQ(rows(system(), "SELECT GRANTEE || ':' || GRANTED_GROUP || ':' || GRANT_OPTION || ':' || INITIAL_GROUP "
                           "FROM DBA_RSRC_CONSUMER_GROUP_PRIVS WHERE GRANTED_GROUP LIKE '%GROUP' AND GRANTEE IN "
                           "('SCOTT', 'HR') ORDER BY 1"),
            (std::vector<std::string>{"HR:BATCH_GROUP:YES:NO", "HR:REPORT_GROUP:NO:NO", "SCOTT:BATCH_GROUP:NO:YES"}));
  auto scott = server::logon("ORCL", "SCOTT", "TIGER");
  EXPECT_EQ(rows(system(), "SELECT DISTINCT RESOURCE_CONSUMER_GROUP FROM V$SESSION WHERE USERNAME = 'SCOTT'"),
            std::vector<std::string>{"BATCH_GROUP"});
}

// The maintenance windows, their group and the job classes a 10g database has.
TEST_F(Demo, MaintenanceWindowsAndJobClasses) {
  EXPECT_EQ(rows(system(), "SELECT WINDOW_GROUP_NAME || ':' || WINDOW_NAME FROM DBA_SCHEDULER_WINGROUP_MEMBERS "
                           "WHERE WINDOW_GROUP_NAME = 'MAINTENANCE_WINDOW_GROUP' ORDER BY 1"),
            (std::vector<std::string>{"MAINTENANCE_WINDOW_GROUP:WEEKEND_WINDOW",
                                      "MAINTENANCE_WINDOW_GROUP:WEEKNIGHT_WINDOW"}));
  EXPECT_EQ(rows(system(), "SELECT JOB_CLASS_NAME || ':' || RESOURCE_CONSUMER_GROUP || ':' || COMMENTS "
                           "FROM DBA_SCHEDULER_JOB_CLASSES WHERE JOB_CLASS_NAME IN "
                           "('DEFAULT_JOB_CLASS', 'AUTO_TASKS_JOB_CLASS') ORDER BY 1"),
            (std::vector<std::string>{
                "AUTO_TASKS_JOB_CLASS:AUTO_TASK_CONSUMER_GROUP:This is the job class for the automated tasks",
                "DEFAULT_JOB_CLASS::This is the default job class."}));
  EXPECT_EQ(rows(system(), "SELECT CONSUMER_GROUP || ':' || CPU_METHOD || ':' || MANDATORY || ':' || COMMENTS "
                           "FROM DBA_RSRC_CONSUMER_GROUPS WHERE CONSUMER_GROUP = 'AUTO_TASK_CONSUMER_GROUP'"),
            std::vector<std::string>{"AUTO_TASK_CONSUMER_GROUP:ROUND-ROBIN:NO:System maintenance task consumer group"});
}

namespace {

// SCOTT may create synonyms on ORCL but not on REMOTE. A closed
// connection's address often comes back for the next one: what was known
// of SCOTT on REMOTE must not follow it to ORCL.
TEST_F(Demo, PrivilegesStayWithTheirDatabaseAcrossReusedConnections) {
  for (int round = 0; round < 20; ++round) {
    const std::string name = "REUSED_SYN_" + std::to_string(round);
    {
      auto remote = server::logon("REMOTE", "SCOTT", "TIGER");
      try {
        remote->execute("CREATE SYNONYM " + name + " FOR EMP");
        ADD_FAILURE() << "created on REMOTE in round " << round;
      } catch (const server::OraError& e) {
        EXPECT_EQ(e.code(), 1031) << e.what();
      }
    }
    auto scott = server::logon("ORCL", "SCOTT", "TIGER");
    try {
      scott->execute("CREATE SYNONYM " + name + " FOR EMP");
    } catch (const server::OraError& e) {
      FAIL() << "round " << round << ": " << e.what();
    }
    scott->execute("DROP SYNONYM " + name);
  }
}

}  // namespace

// The dictionary queries of the table, index and cluster editors, taken from
// the editors themselves and run on the demo database against a table, index
// and cluster of each kind: every one must run, and give the rows Oracle
// would.

#include <gtest/gtest.h>

#include <QString>

#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editors/storage/storage_queries.h"
#include "editors/table/table_queries.h"
#include "server/api.h"
#include "server/test_home.h"
#include "support/demo_database.h"

namespace tarvik::test {
namespace {

using namespace tarvik::editors;
using Lines = std::vector<std::string>;

// The queries on the logged-on database: no link suffix.
const QString kLocal;

// One query with its binds and the exact rows it must give. A row is a single string, its fields
// joined by "|" and a null written as <null>. The member order matters because the tables below
// fill the struct by position; `unstable` stands last with a default, so a case with nothing to
// mask leaves it out.
struct Case {
  const char* what;
  std::string user;  // SCOTT (a plain user) or SYSTEM (reads the DBA_ views)
  QString sql;
  // Values in the order the query takes them, bound as text. A query that uses the owner and name
  // twice needs them listed twice, as the constraint columns query does.
  std::vector<std::string> binds;
  Lines expected;
  // Positions count from 0 in the joined row. The expected row must carry "*" at each position
  // named here, since run() puts it there.
  std::set<size_t> unstable = {};  // fields left out of the comparison (ids, times)
};

// GoogleTest builds a new fixture object for each test, so every test gets its own demo database
// and starts with no sessions. The cases within one test share both.
class EditorQueries : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no query is tried on a database that
  // was not built.
  void SetUp() override { ASSERT_TRUE(db.isValid()) << db.error().toStdString(); }

  // Logs a user on at the first call and hands back the same session afterwards. Indexing the map
  // creates a null pointer for a new user, which is the sign to log on. The map keeps ownership,
  // so the reference holds as long as the fixture does. Any user other than SCOTT gets SYSTEM's
  // password, so a third user would need a case of its own here.
  server::Session& session(const std::string& user) {
    auto& s = sessions[user];
    if (!s) s = server::logon("ORCL", user, user == "SCOTT" ? "TIGER" : "MANAGER");
    return *s;
  }

  // Runs a case and returns its rows ready to compare. Two maskings follow one another: first the
  // fields listed in `unstable` are replaced whole, then the generated digits of system names are
  // replaced wherever they stand in the row. What is left depends on the demo objects alone, and
  // the row order is kept as the query gave it.
  Lines run(const Case& c) {
    std::vector<server::Param> params;
    for (const auto& b : c.binds) params.push_back(bind(server::Value::text(b)));
    Lines out = rows(session(c.user), c.sql.toStdString(), params);
    for (auto& line : out) {
      std::string kept;
      // `field` counts the bars passed and `at` is where the current field starts. The split knows
      // nothing of quoting, so a bar inside a value would shift the positions after it.
      size_t field = 0, at = 0;
      for (;; ++field) {
        size_t bar = line.find('|', at);
        std::string value = line.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
        // With `unstable` {0}, a row "71|SCOTT|ED_CLU_DEPT|TABLE|VALID" becomes
        // "*|SCOTT|ED_CLU_DEPT|TABLE|VALID". The first field gets no bar in front, so the rebuilt
        // row has as many fields as the old one.
        kept += (field ? "|" : "") + (c.unstable.count(field) ? std::string("*") : value);
        // The test comes after the field is added, so the last field, which has no bar behind it,
        // is kept even when it is empty.
        if (bar == std::string::npos) break;
        at = bar + 1;
      }
      line = kept;
      // system names vary with the objects made before
      for (const char* prefix : {"SYS_NC", "SYS_C"})
        for (size_t at = line.find(prefix); at != std::string::npos; at = line.find(prefix, at + 1)) {
          // `digits` is the first character after the prefix and `end` the first one that is not a
          // digit. SYS_NC00012$ thus becomes SYS_NC*$, with the dollar sign kept, and SYS_C0042
          // becomes SYS_C*. The two prefixes cannot match the same name, as SYS_NC has an N where
          // SYS_C has its C.
          size_t digits = at + std::string(prefix).size(), end = digits;
          while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
          // A prefix without digits behind it is ordinary text and stays as it is. The search goes
          // on one character further either way, so it ends, and several names in one row are all
          // masked.
          if (end > digits) line.replace(digits, end - digits, "*");
        }
    }
    return out;
  }

  // Declared before the sessions on purpose of order: members are destroyed in reverse, so the
  // sessions go away while the database still exists. Swapping the two lines would turn that
  // round.
  DemoDatabase db;
  std::map<std::string, std::unique_ptr<server::Session>> sessions;
};

// Covers what the table editor reads, from the properties of six kinds of table to columns,
// constraints, indexes and triggers. The binds follow the view: the DBA form of the clustered key
// columns takes the owner first, the user's own form does not. The 10g form of the index columns
// adds a fourth field, 1 and 2 for the indexes of the primary and unique keys and null for the
// others.
TEST_F(EditorQueries, TableEditorLoadsEveryKind) {
  // Expected values hang together across the tests. ED_CLU_EMP shows the storage of its cluster,
  // USERS|12|45|3|99|96K|192K, which the cluster editor's test expects for ED_CLUSTER too, so a
  // change to the demo cluster touches both. An unlimited extent count appears as 2147483645 in
  // the table properties but as the word "unlimited" in the partition and index lists. The Y or N
  // flag is padded to five characters, so its blanks count.
  const Case cases[] = {
      {"properties of a normal table", "SCOTT", TablePropertiesQuery(kLocal, true), {"SCOTT", "ED_NORMAL"},
       {"USERS|15|50|2|100|256K|512K|1|500|10|<null>|<null>|N|<null>|A table with every attribute written out|"
        "Normal|DISABLED|NO|    Y|2|1|KEEP|<null>|<null>|<null>|<null>|<null>|<null>"}},
      {"properties of an index-organized table", "SCOTT", TablePropertiesQuery(kLocal, true), {"SCOTT", "ED_IOT"},
       {"<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|N|<null>|<null>|"
        "Index-Organized|<null>|<null>|    N|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>"}},
      {"properties of a clustered table", "SCOTT", TablePropertiesQuery(kLocal, true), {"SCOTT", "ED_CLU_EMP"},
       {"USERS|12|45|3|99|96K|192K|1|2147483645|0|SCOTT|ED_CLUSTER|N|<null>|<null>|Cluster|DISABLED|YES|    N|1|1|"
        "DEFAULT|<null>|<null>|<null>|<null>|<null>|<null>"}},
      {"properties of a temporary table", "SCOTT", TablePropertiesQuery(kLocal, true), {"SCOTT", "ED_TEMP"},
       {"<null>|10|40|1|255|<null>|<null>|<null>|<null>|<null>|<null>|<null>|Y|SYS$SESSION|<null>|Temporary|"
        "DISABLED|NO|    N|<null>|<null>|DEFAULT|<null>|<null>|<null>|<null>|<null>|<null>"}},
      {"properties of a partitioned table", "SCOTT", TablePropertiesQuery(kLocal, true), {"SCOTT", "ED_PART"},
       {"<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|N|<null>|<null>|"
        "Partition|<null>|<null>|    N|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>"}},
      {"properties of an external table", "SCOTT", TablePropertiesQuery(kLocal, true), {"SCOTT", "ED_EXTERNAL"},
       {"<null>|0|0|0|0|<null>|<null>|<null>|<null>|<null>|<null>|<null>|N|<null>|<null>|External|<null>|<null>|"
        "    N|<null>|<null>|<null>|SYS|ORACLE_LOADER|SYS|DATA_DIR|"
        "RECORDS DELIMITED BY NEWLINE FIELDS TERMINATED BY ','|100"}},
      {"the overflow segment and key of an index-organized table", "SCOTT", OverflowQuery(kLocal, true),
       {"SCOTT", "ED_IOT"},
       {"USERS|20|60|1|255|128K|128K|1|200|<null>|DISABLED|YES|    N|1|1|DEFAULT|30|NAME",
        "USERS|20|60|1|255|128K|128K|1|200|<null>|DISABLED|YES|    N|1|1|DEFAULT|<null>|<null>"}},
      {"a clustered table's key columns (DBA)", "SYSTEM", ClusterTableColumnsQuery(kLocal, true),
       {"SCOTT", "ED_CLUSTER", "ED_CLU_EMP"}, {"DEPTNO", "REGION"}},
      {"a clustered table's key columns (own)", "SCOTT", ClusterTableColumnsQuery(kLocal, false),
       {"ED_CLUSTER", "ED_CLU_EMP"}, {"DEPTNO", "REGION"}},
      {"partitioning type", "SCOTT", PartitionTypeQuery(kLocal), {"SCOTT", "ED_PART"}, {"RANGE"}},
      {"partition key", "SCOTT", PartitionKeyColumnsQuery(kLocal, false), {"SCOTT", "ED_PART"}, {"SOLD"}},
      {"subpartition key", "SCOTT", PartitionKeyColumnsQuery(kLocal, true), {"SCOTT", "ED_PART"}, {"REGION"}},
      {"partitions", "SCOTT", PartitionsQuery(kLocal), {"SCOTT", "ED_PART"},
       {"ED_2005|TO_DATE('2006-01-01', 'YYYY-MM-DD')|tablespace USERS pctfree 5 pctused 40 initrans 1 maxtrans 255 "
        "storage ( initial 128K next 128K minextents 1 maxextents 100 pctincrease 0 )|USERS|5|40|1|255|128K|128K|1|"
        "100|0",
        "ED_MAX|MAXVALUE|tablespace TS_DATA pctfree 8 pctused 40 initrans 1 maxtrans 255 storage ( initial 64K next "
        "1M minextents 1 maxextents unlimited  )|TS_DATA|8|40|1|255|64K|1M|1|unlimited|<null>"}},
      {"external files", "SCOTT", ExternalLocationsQuery(kLocal),
       {"SCOTT", "ED_EXTERNAL"}, {"SYS|DATA_DIR|emp.csv", "SYS|DATA_DIR|emp2.csv"}},
      {"columns", "SCOTT", TableColumnsQuery(kLocal), {"SCOTT", "ED_NORMAL"},
       {"ID|number(10)|0|<null>|<null>", "CODE|varchar2(10)|1|'NEW'|<null>", "NAME|varchar2(40)|1|<null>|<null>",
        "AMOUNT|number(9,2)|1|<null>|Amount in dollars", "DEPTNO|number(2)|1|<null>|<null>",
        "BORN|date|1|<null>|<null>"}},
      {"constraints", "SCOTT", ConstraintsQuery(kLocal), {"SCOTT", "ED_NORMAL"},
       {"ED_NORMAL_PK|Primary|<null>|<null>|<null>|<null>|<null>|<null>|1|0|0|1|0|*|ED_NORMAL_PK",
        "ED_NORMAL_CODE_UK|Unique|<null>|<null>|<null>|<null>|<null>|<null>|1|0|0|1|0|*|ED_NORMAL_CODE_UK",
        "ED_NORMAL_DEPT_FK|Foreign|<null>|SCOTT|ED_DEPT|<null>|Cascade|<null>|1|0|0|1|0|*|<null>",
        "ED_NORMAL_AMOUNT_CK|Check|<null>|<null>|<null>|<null>|<null>|AMOUNT >= 0|1|0|0|1|0|*|<null>",
        "ED_NORMAL_NAME_CK|Check|<null>|<null>|<null>|<null>|<null>|NAME <> 'NONE'|0|0|0|0|0|*|<null>",
        "SYS_C*|Check|<null>|<null>|<null>|<null>|<null>|\"ID\" IS NOT NULL|1|0|0|1|0|*|<null>"},
       {13}},
      {"constraint columns", "SCOTT", ConstraintColumnsQuery(kLocal), {"SCOTT", "ED_NORMAL", "SCOTT", "ED_NORMAL"},
       {"1|ED_NORMAL_PK|0|1|ID|<null>", "2|ED_NORMAL_CODE_UK|0|1|CODE|<null>", "3|ED_NORMAL_DEPT_FK|0|1|DEPTNO|<null>",
        "3|ED_NORMAL_DEPT_FK|1|1|DEPTNO|<null>", "4|ED_NORMAL_AMOUNT_CK|0|<null>|AMOUNT|AMOUNT >= 0",
        "4|ED_NORMAL_NAME_CK|0|<null>|NAME|NAME <> 'NONE'", "4|SYS_C*|0|<null>|ID|\"ID\" IS NOT NULL"}},
      {"foreign keys of other tables", "SCOTT", ReferencingKeysQuery(kLocal), {"SCOTT", "DEPT"},
       {"SCOTT|ALL_TYPES_DEPT_FK|ALL_TYPES|<null>|PK_DEPT|Set Null|1|0|0|1|0|*",
        "SCOTT|FK_DEPTNO|EMP|<null>|PK_DEPT|No Action|1|0|0|1|0|*"},
       {11}},
      {"their columns", "SCOTT", ReferencingKeyColumnsQuery(kLocal), {"SCOTT", "DEPT"},
       {"SCOTT|ALL_TYPES_DEPT_FK|DEPTNO", "SCOTT|FK_DEPTNO|DEPTNO"}},
      {"indexes (10g)", "SCOTT", IndexesQuery(kLocal, true), {"SCOTT", "ED_NORMAL"},
       {"SCOTT|ED_NORMAL_PK|Unique|<null>|tablespace USERS pctfree 5 initrans 3 maxtrans 255 storage ( "
        "initial 128K next 1M minextents 1 maxextents unlimited pctincrease 0 )|"
        "ED_NORMAL_PK|USERS|5|3|255|128K|1M|1|unlimited|0",
        "SCOTT|ED_NORMAL_CODE_UK|Unique|<null>|tablespace USERS pctfree 10 initrans 2 maxtrans 255 storage ( "
        "initial 64K next 1M minextents 1 maxextents unlimited  )|"
        "ED_NORMAL_CODE_UK|USERS|10|2|255|64K|1M|1|unlimited|<null>",
        "SCOTT|ED_NORMAL_DEPT_BIX|Bitmap|<null>|tablespace USERS pctfree 10 initrans 2 maxtrans 255 storage ( "
        "initial 64K next 1M minextents 1 maxextents unlimited  )|"
        "<null>|USERS|10|2|255|64K|1M|1|unlimited|<null>",
        "SCOTT|ED_NORMAL_NAME_IX|Normal|<null>|tablespace USERS pctfree 20 initrans 4 maxtrans 200 storage ( "
        "initial 64K next 128K minextents 1 maxextents 300 pctincrease 0 )|"
        "<null>|USERS|20|4|200|64K|128K|1|300|0",
        "SCOTT|ED_NORMAL_NAME_UX|Unique|<null>|tablespace USERS pctfree 10 initrans 2 maxtrans 255 storage ( "
        "initial 64K next 1M minextents 1 maxextents unlimited  )|"
        "<null>|USERS|10|2|255|64K|1M|1|unlimited|<null>",
        "SCOTT|ED_NORMAL_UPPER_IX|Normal|<null>|tablespace USERS pctfree 10 initrans 2 maxtrans 255 storage ( "
        "initial 64K next 1M minextents 1 maxextents unlimited  )|"
        "<null>|USERS|10|2|255|64K|1M|1|unlimited|<null>"}},
      {"a partitioned table's indexes (before 10g)", "SCOTT", IndexesQuery(kLocal, false), {"SCOTT", "ED_PART"},
       {"SCOTT|ED_PART_SOLD_IX|Normal|<null>|Partition Index|<null>|<null>|<null>|<null>|<null>|<null>|<null>|"
        "<null>|<null>|<null>"}},
      {"index columns (10g)", "SCOTT", IndexColumnsQuery(kLocal, true), {"SCOTT", "ED_NORMAL"},
       {"SCOTT|ED_NORMAL_PK|ID|1", "SCOTT|ED_NORMAL_CODE_UK|CODE|2", "SCOTT|ED_NORMAL_DEPT_BIX|DEPTNO|<null>",
        "SCOTT|ED_NORMAL_NAME_IX|NAME|<null>", "SCOTT|ED_NORMAL_NAME_IX|SYS_NC*$|<null>",
        "SCOTT|ED_NORMAL_NAME_UX|NAME|<null>", "SCOTT|ED_NORMAL_NAME_UX|DEPTNO|<null>",
        "SCOTT|ED_NORMAL_UPPER_IX|SYS_NC*$|<null>"}},
      {"index columns (before 10g)", "SCOTT", IndexColumnsQuery(kLocal, false), {"SCOTT", "ED_IOT"},
       {"SCOTT|ED_IOT_PK|ID", "SCOTT|ED_IOT_PK|SEQ", "SCOTT|ED_IOT_NAME_IX|NAME"}},
      {"triggers", "SCOTT", TriggersQuery(kLocal), {"SCOTT", "ED_NORMAL"},
       {"ED_NORMAL_BIU|BEFORE EACH ROW|INSERT OR UPDATE|<null>|REFERENCING NEW AS NEW OLD AS OLD|NEW.CODE IS NULL|"
        "ENABLED|*|PL/SQL|*"},
       {7, 9}},
  };
  for (const auto& c : cases) {
    // Adds the case's name to any failure below; the assertions themselves sit on the same lines
    // for every case.
    SCOPED_TRACE(c.what);
    // Declared outside the assertion because the macro runs its statement in a block of its own,
    // where a variable declared inside would be lost to the comparison.
    Lines got;
    // A query that throws ends the whole test and prints its SQL, so the cases after it do not
    // run. A wrong result in the comparison below is recorded and the loop goes on.
    ASSERT_NO_THROW(got = run(c)) << c.sql.toStdString();
    // Whole lists are compared, so a missing row, an extra row or a different order fails as much
    // as a wrong value.
    EXPECT_EQ(got, c.expected);
  }
}

// The fourth field is the kind the editor works with: the index of a primary key reads PRIMARY,
// but the key of an index-organized table reads IOT - TOP, and a function-based index is plain
// NORMAL. A partitioned index has null storage of its own; its values come from the partition
// query, one row per partition.
TEST_F(EditorQueries, IndexEditorLoadsEveryKind) {
  // ED_NORMAL_NAME_IX is read through ALL_INDEXES by its owner and through DBA_INDEXES by SYSTEM,
  // and both must give the same row. The USER_INDEXES form binds just the name, since that view
  // holds the user's own indexes. The column query marks the descending key as "SYS_NC*$ DESC",
  // where the table editor's list has the bare column name.
  const Case cases[] = {
      {"a normal index", "SCOTT", IndexQuery("ALL_INDEXES", kLocal), {"SCOTT", "ED_NORMAL_NAME_IX"},
       {"SCOTT|ED_NORMAL|TABLE|NORMAL|NORMAL|USERS|20|4|200|64K|128K|1|300|0"}},
      {"a primary key's index", "SCOTT", IndexQuery("ALL_INDEXES", kLocal), {"SCOTT", "ED_NORMAL_PK"},
       {"SCOTT|ED_NORMAL|TABLE|PRIMARY|NORMAL|USERS|5|3|255|128K|1M|1|2147483645|0"}},
      {"a unique index", "SCOTT", IndexQuery("ALL_INDEXES", kLocal), {"SCOTT", "ED_NORMAL_NAME_UX"},
       {"SCOTT|ED_NORMAL|TABLE|UNIQUE|NORMAL|USERS|10|2|255|64K|1M|1|2147483645|<null>"}},
      {"a bitmap index", "SCOTT", IndexQuery("ALL_INDEXES", kLocal), {"SCOTT", "ED_NORMAL_DEPT_BIX"},
       {"SCOTT|ED_NORMAL|TABLE|BITMAP|NORMAL|USERS|10|2|255|64K|1M|1|2147483645|<null>"}},
      {"a function-based index", "SCOTT", IndexQuery("ALL_INDEXES", kLocal), {"SCOTT", "ED_NORMAL_UPPER_IX"},
       {"SCOTT|ED_NORMAL|TABLE|NORMAL|NORMAL|USERS|10|2|255|64K|1M|1|2147483645|<null>"}},
      {"an index-organized table's key", "SCOTT", IndexQuery("ALL_INDEXES", kLocal), {"SCOTT", "ED_IOT_PK"},
       {"SCOTT|ED_IOT|TABLE|IOT - TOP|NORMAL|USERS|5|2|255|64K|256K|1|2147483645|<null>"}},
      {"a cluster's index", "SCOTT", IndexQuery("ALL_INDEXES", kLocal), {"SCOTT", "ED_CLUSTER_IX"},
       {"SCOTT|ED_CLUSTER|CLUSTER|NORMAL|NORMAL|USERS|8|4|255|32K|64K|1|100|<null>"}},
      {"a local partitioned index", "SCOTT", IndexQuery("ALL_INDEXES", kLocal), {"SCOTT", "ED_PART_SOLD_IX"},
       {"SCOTT|ED_PART|TABLE|NORMAL|PARTITION|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>"}},
      {"an index on a temporary table", "SCOTT", IndexQuery("ALL_INDEXES", kLocal), {"SCOTT", "ED_TEMP_TEXT_IX"},
       {"SCOTT|ED_TEMP|TABLE|NORMAL|TEMPORARY|<null>|10|2|255|64K|1M|1|2147483645|<null>"}},
      {"another user's index through DBA_INDEXES", "SYSTEM", IndexQuery("DBA_INDEXES", kLocal),
       {"SCOTT", "ED_NORMAL_NAME_IX"}, {"SCOTT|ED_NORMAL|TABLE|NORMAL|NORMAL|USERS|20|4|200|64K|128K|1|300|0"}},
      {"an own index through USER_INDEXES", "SCOTT", UserIndexQuery(kLocal), {"ED_IOT_NAME_IX"},
       {"SCOTT|ED_IOT|TABLE|NORMAL|NORMAL|USERS|10|2|255|64K|1M|1|2147483645|<null>"}},
      {"index columns", "SCOTT", IndexColumnQuery(kLocal), {"SCOTT", "ED_NORMAL_NAME_IX"}, {"NAME", "SYS_NC*$ DESC"}},
      {"index partitions", "SCOTT", IndexPartitionQuery(kLocal), {"SCOTT", "ED_PART_SOLD_IX"},
       {"ED_2005|TO_DATE('2006-01-01', 'YYYY-MM-DD')|tablespace USERS pctfree 12 initrans 3 maxtrans 255 storage ( "
        "initial 64K next 1M minextents 1 maxextents unlimited  )|USERS|12|3|255|64K|1M|1|unlimited|<null>",
        "ED_MAX|MAXVALUE|tablespace TS_DATA pctfree 12 initrans 3 maxtrans 255 storage ( initial 64K next 1M "
        "minextents 1 maxextents unlimited  )|TS_DATA|12|3|255|64K|1M|1|unlimited|<null>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Lines got;
    ASSERT_NO_THROW(got = run(c)) << c.sql.toStdString();
    EXPECT_EQ(got, c.expected);
  }
}

// An index cluster and a hash cluster go through the same query and differ in its later fields:
// ED_CLUSTER has INDEX with a null after it, ED_HASH has HASH with 500. The lookup of the
// cluster's index must give one row for the first and an empty list, not an error, for the second.
TEST_F(EditorQueries, ClusterEditorLoadsBothKinds) {
  // The queries for the tables in a cluster return a leading value that is masked by {0}, so those
  // rows are compared from the owner onwards. ED_CLUSTER_IX has the same storage,
  // 8|4|255|32K|64K|1|100, as in the index editor's test.
  const Case cases[] = {
      {"an index cluster", "SCOTT", ClusterQuery(kLocal), {"SCOTT", "ED_CLUSTER"},
       {"USERS|12|45|3|99|96K|192K|1|2147483645|0|1024|INDEX|<null>|0|<null>|1|0|1"}},
      {"a hash cluster", "SCOTT", ClusterQuery(kLocal), {"SCOTT", "ED_HASH"},
       {"USERS|10|40|2|255|64K|1M|1|2147483645|<null>|512|HASH|500|0|HASH EXPRESSION|2|1|1"}},
      {"key columns", "SCOTT", ClusterColumnQuery(kLocal), {"SCOTT", "ED_CLUSTER"},
       {"DEPTNO|number(2)", "REGION|varchar2(10)"}},
      {"the cluster index (DBA)", "SYSTEM", ClusterIndexQuery("DBA_INDEXES", kLocal), {"SCOTT", "ED_CLUSTER"},
       {"ED_CLUSTER_IX|USERS|8|4|255|32K|64K|1|100|<null>"}},
      {"the cluster index (own)", "SCOTT", ClusterIndexQuery("USER_INDEXES", kLocal), {"SCOTT", "ED_CLUSTER"},
       {"ED_CLUSTER_IX|USERS|8|4|255|32K|64K|1|100|<null>"}},
      {"a hash cluster has no index", "SCOTT", ClusterIndexQuery("USER_INDEXES", kLocal), {"SCOTT", "ED_HASH"}, {}},
      {"tables in the cluster (DBA)", "SYSTEM", ClusterTablesDbaQuery(kLocal), {"SCOTT", "ED_CLUSTER"},
       {"*|SCOTT|ED_CLU_DEPT|TABLE|VALID", "*|SCOTT|ED_CLU_EMP|TABLE|VALID"},
       {0}},
      {"tables in the cluster (own)", "SCOTT", ClusterTablesUserQuery(kLocal), {"SCOTT", "ED_HASH"},
       {"*|SCOTT|ED_HASH_LINES|TABLE|VALID"},
       {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Lines got;
    ASSERT_NO_THROW(got = run(c)) << c.sql.toStdString();
    EXPECT_EQ(got, c.expected);
  }
}

// The editors choose between the DBA_ and USER_ views by these probes.
TEST_F(EditorQueries, DbaProbesAnswerByPrivilege) {
  // Both views are tried because a probe speaks for the one view it names.
  for (const char* view : {"DBA_INDEXES", "DBA_CLU_COLUMNS"}) {
    const std::string probe = std::string("SELECT 1 FROM ") + view + " WHERE ROWNUM = 1";
    // 942 is Oracle's "table or view does not exist", which it also reports for a view the user
    // may not see. A plain user is therefore told apart by this error, not by an empty result.
    EXPECT_EQ(errorOf(session("SCOTT"), probe), 942) << view;
    // ROWNUM = 1 stops at the first row, so the answer is a single "1" however large the view is.
    // The view must hold at least one row for this to pass.
    EXPECT_EQ(rows(session("SYSTEM"), probe), Lines{"1"}) << view;
  }
}

}  // namespace
}  // namespace tarvik::test

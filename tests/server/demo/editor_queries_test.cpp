// The dictionary queries of the table, index and cluster editors, as those
// windows send them (lines joined by CR LF, binds by position), run on the
// demo database against a table, index and cluster of each kind: every one
// must run, and give the rows Oracle would.

#include <gtest/gtest.h>

#include <cctype>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../test_home.h"
#include "server/api.h"
#include "support/demo_database.h"

namespace tarvik::test {
namespace {

using Lines = std::vector<std::string>;

std::string crlf(std::initializer_list<std::string> lines) {
  std::string out;
  for (const auto& l : lines) out += (out.empty() ? "" : "\r\n") + l;
  return out;
}

// The size rule the editors' queries write for an extent column.
std::string sizeRule(const std::string& col, const std::string& indent) {
  return crlf({"case when " + col + " >= 1048576 and mod(" + col + ", 1048576) = 0 then (" + col +
                   " / 1048576) || 'M' ",
               indent + "when " + col + " >= 1024 and mod(" + col + ", 1024) = 0 then (" + col + " / 1024) || 'K' ",
               indent + "else " + col + " || '' end"});
}

// ---- the table editor's load ----------------------------------------------

std::string tableProperties() {
  return crlf({"SELECT TABLESPACE_NAME, PCT_FREE, PCT_USED, INI_TRANS, MAX_TRANS, ",
               "       " + sizeRule("INITIAL_EXTENT", "            ") + " as INITIAL_EXTENT, ",
               "       " + sizeRule("NEXT_EXTENT", "            ") + " as NEXT_EXTENT, ",
               "       a.MIN_EXTENTS, a.MAX_EXTENTS, a.PCT_INCREASE, a.CLUSTER_OWNER, a.CLUSTER_NAME, a.TEMPORARY, "
               "a.DURATION, b.COMMENTS, ",
               "       case when IOT_TYPE IS NOT NULL then 'Index-Organized' ",
               "when CLUSTER_NAME IS NOT NULL then 'Cluster' ",
               "when TEMPORARY = 'Y' then 'Temporary' ",
               "when PARTITIONED = 'YES' then 'Partition' ",
               "when c.OWNER IS NOT NULL then 'External' ",
               "else 'Normal' end as TABLE_TYPE, ",
               "       a.COMPRESSION, a.LOGGING, a.CACHE, a.FREELISTS, a.FREELIST_GROUPS, a.BUFFER_POOL, ",
               "       c.TYPE_OWNER, c.TYPE_NAME, c.DEFAULT_DIRECTORY_OWNER, c.DEFAULT_DIRECTORY_NAME, "
               "c.ACCESS_PARAMETERS, c.REJECT_LIMIT ",
               "FROM   ALL_EXTERNAL_TABLES c, ALL_TAB_COMMENTS b, ALL_TABLES a ",
               "WHERE  c.OWNER (+) = a.OWNER ", "AND    c.TABLE_NAME (+) = a.TABLE_NAME ",
               "AND    b.OWNER (+) = a.OWNER ", "AND    b.TABLE_NAME (+) = a.TABLE_NAME ",
               "AND    a.OWNER = :P_OWNER ", "AND    a.TABLE_NAME= :P_NAME "});
}

std::string tableOverflow() {
  return crlf({"SELECT a.TABLESPACE_NAME, a.PCT_FREE, a.PCT_USED, a.INI_TRANS, a.MAX_TRANS, ",
               "       " + sizeRule("a.INITIAL_EXTENT", "            ") + " as INITIAL_EXTENT, ",
               "       " + sizeRule("a.NEXT_EXTENT", "            ") + " as NEXT_EXTENT, ",
               "       a.MIN_EXTENTS, a.MAX_EXTENTS, a.PCT_INCREASE, a.COMPRESSION, a.LOGGING, a.CACHE, a.FREELISTS, "
               "a.FREELIST_GROUPS, a.BUFFER_POOL, b.PCT_THRESHOLD, ",
               "       (SELECT c.COLUMN_NAME FROM ALL_TAB_COLUMNS c ", "WHERE  c.OWNER = b.TABLE_OWNER ",
               "AND    c.TABLE_NAME = b.TABLE_NAME ", "AND    c.COLUMN_ID = b.INCLUDE_COLUMN) as COLUMN_NAME ",
               "FROM   ALL_TABLES a, ALL_INDEXES b ", "WHERE  a.OWNER (+) = b.TABLE_OWNER ",
               "AND    a.IOT_NAME (+) = b.TABLE_NAME ", "AND    b.TABLE_OWNER = :P_OWNER ",
               "AND    b.TABLE_NAME= :P_NAME "});
}

std::string partitionStorage(const std::string& pctUsed) {
  return crlf({"       decode(TABLESPACE_NAME, null, '', 'tablespace ' || TABLESPACE_NAME || ' ') || ",
               "           decode(PCT_FREE, null, '', 'pctfree ' || PCT_FREE || ' ') || " + pctUsed,
               "           decode(INI_TRANS, null, '', 'initrans ' || INI_TRANS || ' ') || ",
               "           decode(MAX_TRANS, null, '', 'maxtrans '     || MAX_TRANS || ' ') || ",
               "           'storage ( ' || ",
               "           decode(INITIAL_EXTENT, null, '', ",
               "               'initial ' || " + sizeRule("INITIAL_EXTENT", "                                   ") +
                   "  || ' ') || ",
               "           decode(NEXT_EXTENT, null, '', ",
               "               'next ' ||    " + sizeRule("NEXT_EXTENT", "                                   ") +
                   "  || ' ') || ",
               "           decode(MIN_EXTENT, null, '', 'minextents ' || MIN_EXTENT || ' ') || ",
               "           decode(MAX_EXTENT, null, '', 'maxextents ' || decode(MAX_EXTENT, 2147483645, 'unlimited', "
               "MAX_EXTENT) || ' ') || ",
               "           decode(PCT_INCREASE, null, '', 'pctincrease ' || PCT_INCREASE) || ",
               "           ' )'  as STORAGE, "});
}

std::string partitionValues(const std::string& pctUsed) {
  return crlf({"       TABLESPACE_NAME, ", "       PCT_FREE, " + pctUsed, "       INI_TRANS, ", "       MAX_TRANS, ",
               "       decode(INITIAL_EXTENT, null, '', ",
               "              " + sizeRule("INITIAL_EXTENT", "                   ") + ") as INITIAL_EXTENT, ",
               "       decode(NEXT_EXTENT, null, '', ",
               "              " + sizeRule("NEXT_EXTENT", "                   ") + ") as NEXT_EXTENT, ",
               "       MIN_EXTENT, ",
               "       decode(MAX_EXTENT, null, '', decode(MAX_EXTENT, 2147483645, 'unlimited', MAX_EXTENT)) as "
               "MAX_EXTENT, ",
               "       PCT_INCREASE "});
}

std::string tablePartitions() {
  return crlf({"SELECT PARTITION_NAME, HIGH_VALUE, ",
               partitionStorage("\r\n           decode(PCT_USED, null, '', 'pctused ' || PCT_USED || ' ') || "),
               partitionValues("\r\n       PCT_USED, "), "FROM   ALL_TAB_PARTITIONS ",
               "WHERE  TABLE_OWNER = :P_OWNER ", "AND    TABLE_NAME = :P_NAME ", "ORDER BY PARTITION_POSITION"});
}

std::string tableColumns() {
  return crlf({"SELECT a.COLUMN_NAME, ",
               "       lower(a.DATA_TYPE) || decode(a.DATA_TYPE, 'VARCHAR2', '(' || a.DATA_LENGTH || ')', ",
               "           'CHAR', '(' || a.DATA_LENGTH || ')', ",
               "           'NUMBER', decode( nvl(a.DATA_PRECISION, 0), 0, '', ",
               "               decode( nvl(a.DATA_SCALE, 0), 0, '(' || a.DATA_PRECISION || ')', ",
               "                   '(' || a.DATA_PRECISION || ',' || a.DATA_SCALE || ')'))) as TYPE, ",
               "       decode(a.NULLABLE, 'Y', 1, 0), a.DATA_DEFAULT, b.COMMENTS ",
               "FROM   ALL_TAB_COLUMNS a, ALL_COL_COMMENTS b ", "WHERE  b.OWNER = a.OWNER ",
               "AND    b.TABLE_NAME = a.TABLE_NAME ", "AND    b.COLUMN_NAME = a.COLUMN_NAME ",
               "AND    a.OWNER = :P_OWNER ", "AND    a.TABLE_NAME = :P_NAME ", "ORDER BY a.COLUMN_ID "});
}

const char* kTypeOrder = "decode(a.CONSTRAINT_TYPE, 'P', 1, 'U', 2, 'R', 3, 'C', 4, 5)";

std::string tableConstraints() {
  return crlf({"SELECT a.CONSTRAINT_NAME, decode(a.CONSTRAINT_TYPE, 'P', 'Primary', 'U', 'Unique', 'R', 'Foreign', "
               "'C', 'Check', ''), '', a.R_OWNER, b.TABLE_NAME, '', initcap(a.DELETE_RULE), a.SEARCH_CONDITION, ",
               "       decode(a.STATUS, 'ENABLED', 1, 0), decode(a.DEFERRABLE, 'DEFERRABLE', 1, 0), "
               "decode(a.DEFERRED, 'DEFERRED', 1, 0), decode(a.VALIDATED, 'VALIDATED', 1, 0), "
               "decode(a.RELY, 'RELY', 1, 0), a.LAST_CHANGE, a.INDEX_NAME ",
               "FROM   ALL_CONSTRAINTS a, ALL_CONSTRAINTS b ", "WHERE  b.OWNER (+) = a.R_OWNER ",
               "AND    b.CONSTRAINT_NAME (+) = a.R_CONSTRAINT_NAME ", "AND    a.OWNER = :P_OWNER ",
               "AND    a.TABLE_NAME = :P_NAME ", std::string("ORDER BY ") + kTypeOrder + ", ", "a.CONSTRAINT_NAME "});
}

std::string constraintColumns() {
  return crlf({std::string("SELECT ") + kTypeOrder + ", ", "       a.CONSTRAINT_NAME, 0 as COLUMN_TYPE, b.POSITION, "
               "b.COLUMN_NAME, a.SEARCH_CONDITION ",
               "FROM   ALL_CONS_COLUMNS b, ALL_CONSTRAINTS a ", "WHERE  b.OWNER = a.OWNER ",
               "AND    b.CONSTRAINT_NAME = a.CONSTRAINT_NAME ", "AND    a.OWNER = :P_OWNER ",
               "AND    a.TABLE_NAME = :P_NAME ", "UNION ALL ", std::string("SELECT ") + kTypeOrder + ", ",
               "       a.CONSTRAINT_NAME, 1, b.POSITION, b.COLUMN_NAME, a.SEARCH_CONDITION ",
               "FROM   ALL_CONS_COLUMNS b, ALL_CONSTRAINTS a ", "WHERE  b.OWNER = a.R_OWNER ",
               "AND    b.CONSTRAINT_NAME = a.R_CONSTRAINT_NAME ", "AND    a.OWNER = :P_OWNER2 ",
               "AND    a.TABLE_NAME = :P_NAME2 ", "ORDER BY 1, 2, 3, 4 "});
}

std::string referencingKeys() {
  return crlf({"SELECT b.OWNER, b.CONSTRAINT_NAME, b.TABLE_NAME, '', b.R_CONSTRAINT_NAME, initcap(b.DELETE_RULE), ",
               "       decode(b.STATUS, 'ENABLED', 1, 0), decode(b.DEFERRABLE, 'DEFERRABLE', 1, 0), "
               "decode(b.DEFERRED, 'DEFERRED', 1, 0), decode(b.VALIDATED, 'VALIDATED', 1, 0), "
               "decode(b.RELY, 'RELY', 1, 0), b.LAST_CHANGE ",
               "FROM   ALL_CONSTRAINTS a, ALL_CONSTRAINTS b ", "WHERE  a.OWNER = :P_OWNER ",
               "AND    a.TABLE_NAME = :P_NAME ", "AND    b.R_OWNER = a.OWNER ",
               "AND    b.R_CONSTRAINT_NAME = a.CONSTRAINT_NAME ",
               std::string("ORDER BY ") + kTypeOrder + ", a.CONSTRAINT_NAME, b.OWNER, b.CONSTRAINT_NAME "});
}

std::string referencingKeyColumns() {
  return crlf({"SELECT b.OWNER, b.CONSTRAINT_NAME, c.COLUMN_NAME ",
               "FROM   ALL_CONS_COLUMNS c, ALL_CONSTRAINTS b, ALL_CONSTRAINTS a ", "WHERE  a.OWNER = :P_OWNER ",
               "AND    a.TABLE_NAME = :P_NAME ", "AND    b.R_OWNER = a.OWNER ",
               "AND    b.R_CONSTRAINT_NAME = a.CONSTRAINT_NAME ", "AND    c.OWNER = b.OWNER ",
               "AND    c.CONSTRAINT_NAME = b.CONSTRAINT_NAME ",
               std::string("ORDER BY ") + kTypeOrder + ", a.CONSTRAINT_NAME, b.OWNER, b.CONSTRAINT_NAME, c.POSITION "});
}

// The storage text of an index row, fields 5 and 7 to 15 of the grid.
std::string indexFields() {
  return crlf({"       initcap(decode(a.INDEX_TYPE, 'BITMAP', 'BITMAP', decode(a.UNIQUENESS, 'NONUNIQUE', 'NORMAL', "
               "a.UNIQUENESS))), '', ",
               "       decode(a.TABLESPACE_NAME, null, decode(a.PARTITIONED, 'YES', 'Partition Index', ''), ",
               "           'tablespace ' || a.TABLESPACE_NAME || ' ' || ",
               "           decode(a.PCT_FREE, null, '', 'pctfree ' || a.PCT_FREE || ' ') || ",
               "           decode(a.INI_TRANS, null, '', 'initrans ' || a.INI_TRANS || ' ') || ",
               "           decode(a.MAX_TRANS, null, '', 'maxtrans ' || a.MAX_TRANS || ' ') || ",
               "           'storage ( ' || ",
               "           decode(a.INITIAL_EXTENT, null, '', 'initial ' || " + sizeRule("a.INITIAL_EXTENT", " ") +
                   " || ' ') || ",
               "           decode(a.NEXT_EXTENT, null, '', 'next ' || " + sizeRule("a.NEXT_EXTENT", " ") + " || ' "
               "') || ",
               "           decode(a.MIN_EXTENTS, null, '', 'minextents ' || a.MIN_EXTENTS || ' ') || ",
               "           decode(a.MAX_EXTENTS, null, '', 'maxextents ' || decode(a.MAX_EXTENTS, 2147483645, "
               "'unlimited', a.MAX_EXTENTS) || ' ') || ",
               "           decode(a.PCT_INCREASE, null, '', 'pctincrease ' || a.PCT_INCREASE) || ",
               "           ' )') as STORAGE, "});
}

std::string indexTail() {
  return crlf({"       a.TABLESPACE_NAME, a.PCT_FREE, a.INI_TRANS, a.MAX_TRANS, ",
               "       decode(a.INITIAL_EXTENT, null, '', " + sizeRule("a.INITIAL_EXTENT", " ") + "), ",
               "       decode(a.NEXT_EXTENT, null, '', " + sizeRule("a.NEXT_EXTENT", " ") + "), ",
               "       a.MIN_EXTENTS, ",
               "       decode(a.MAX_EXTENTS, null, '', decode(a.MAX_EXTENTS, 2147483645, 'unlimited', "
               "a.MAX_EXTENTS)), ",
               "       a.PCT_INCREASE "});
}

std::string tableIndexes10() {
  return crlf({"SELECT a.OWNER, a.INDEX_NAME, ", indexFields(), "       (SELECT b.CONSTRAINT_NAME",
               "        FROM   ALL_CONSTRAINTS b ", "        WHERE  b.OWNER (+) = a.OWNER ",
               "        AND    b.INDEX_NAME (+) = a.INDEX_NAME), ", indexTail(), "FROM   ALL_INDEXES a ",
               "WHERE  a.TABLE_OWNER = :P_OWNER ", "AND    a.TABLE_NAME = :P_NAME ",
               "ORDER BY (SELECT decode(b.CONSTRAINT_TYPE, 'P', 1, 'U', 2, 3)", "          FROM   ALL_CONSTRAINTS b ",
               "          WHERE  b.OWNER (+) = a.OWNER ", "          AND    b.INDEX_NAME (+) = a.INDEX_NAME), ",
               "       a.INDEX_NAME "});
}

std::string tableIndexes9() {
  return crlf({"SELECT /*+ RULE */ a.OWNER, a.INDEX_NAME, ", indexFields(), "       b.CONSTRAINT_NAME, ", indexTail(),
               "FROM   ALL_INDEXES a, ALL_CONSTRAINTS b ", "WHERE  a.TABLE_OWNER = :P_OWNER ",
               "AND    a.TABLE_NAME = :P_NAME ", "AND    b.OWNER (+) = a.OWNER ",
               "AND    b.INDEX_NAME (+) = a.INDEX_NAME ", "ORDER BY decode(b.CONSTRAINT_TYPE, 'P', 1, 'U', 2, 3), ",
               "       a.INDEX_NAME "});
}

std::string indexColumns10() {
  return crlf({"SELECT a.INDEX_OWNER, a.INDEX_NAME, a.COLUMN_NAME, ",
               "       (SELECT decode(b.CONSTRAINT_TYPE, 'P', 1, 'U', 2, 3)", "        FROM   ALL_CONSTRAINTS b ",
               "        WHERE  b.OWNER = a.INDEX_OWNER ", "        AND    b.INDEX_NAME = a.INDEX_NAME) ",
               "FROM   ALL_IND_COLUMNS a ", "WHERE  a.TABLE_OWNER = :P_OWNER ", "AND    a.TABLE_NAME = :P_NAME ",
               "ORDER BY 4, a.INDEX_NAME, a.COLUMN_POSITION "});
}

std::string indexColumns9() {
  return crlf({"SELECT /*+ RULE */ a.INDEX_OWNER, a.INDEX_NAME, a.COLUMN_NAME ",
               "FROM   ALL_IND_COLUMNS a, ALL_CONSTRAINTS b ", "WHERE  a.TABLE_OWNER = :P_OWNER ",
               "AND    a.TABLE_NAME = :P_NAME ", "AND    b.OWNER (+) = a.INDEX_OWNER ",
               "AND    b.INDEX_NAME (+) = a.INDEX_NAME ",
               "ORDER BY decode(b.CONSTRAINT_TYPE, 'P', 1, 'U', 2, 3), a.INDEX_NAME, a.COLUMN_POSITION "});
}

std::string tableTriggers() {
  return crlf({"SELECT TRIGGER_NAME, TRIGGER_TYPE, TRIGGERING_EVENT, COLUMN_NAME, REFERENCING_NAMES, WHEN_CLAUSE, "
               "STATUS, DESCRIPTION, ACTION_TYPE, TRIGGER_BODY ",
               "FROM   ALL_TRIGGERS ", "WHERE  TABLE_OWNER = :P_OWNER ", "AND    TABLE_NAME = :P_NAME ",
               "ORDER BY TRIGGER_NAME "});
}

// ---- the index editor's load ----------------------------------------------

std::string indexQuery(const std::string& view, bool user) {
  std::vector<std::string> head = {
      "SELECT a.TABLE_OWNER, a.TABLE_NAME, b.OBJECT_TYPE, ",
      "       case when a.INDEX_TYPE = 'IOT - TOP' then a.INDEX_TYPE ",
      "            when c.CONSTRAINT_TYPE = 'P' then 'PRIMARY' ",
      "            when a.INDEX_TYPE = 'BITMAP' then a.INDEX_TYPE ",
      "            when a.UNIQUENESS = 'UNIQUE' then a.UNIQUENESS ",
      "            else 'NORMAL' end as INDEX_TYPE, ",
      "       case when a.PARTITIONED = 'YES' then 'PARTITION' ",
      "            when a.TABLESPACE_NAME IS NULL then 'TEMPORARY' ",
      "            else 'NORMAL' end as STORAGE_TYPE, ",
      "       a.TABLESPACE_NAME, a.PCT_FREE, a.INI_TRANS, a.MAX_TRANS, ",
      "       " + sizeRule("INITIAL_EXTENT", "            ") + " as INITIAL_EXTENT, ",
      "       " + sizeRule("NEXT_EXTENT", "            ") + " as NEXT_EXTENT, ",
      "       MIN_EXTENTS, MAX_EXTENTS, PCT_INCREASE ",
      "FROM   ALL_CONSTRAINTS c, ",
      "       ALL_OBJECTS b, ",
      "       " + view + " a "};
  std::vector<std::string> tail = user ? std::vector<std::string>{"WHERE  c.CONSTRAINT_NAME (+) = a.INDEX_NAME ",
                                                                  "AND    b.OBJECT_NAME (+) = a.TABLE_NAME ",
                                                                  "AND    b.SUBOBJECT_NAME (+) IS NULL ",
                                                                  "AND    a.INDEX_NAME= :P_NAME "}
                                       : std::vector<std::string>{"WHERE  c.OWNER (+) = a.OWNER ",
                                                                  "AND    c.CONSTRAINT_NAME (+) = a.INDEX_NAME ",
                                                                  "AND    b.OWNER (+) = a.OWNER ",
                                                                  "AND    b.OBJECT_NAME (+) = a.TABLE_NAME ",
                                                                  "AND    b.SUBOBJECT_NAME (+) IS NULL ",
                                                                  "AND    a.OWNER = :P_OWNER ",
                                                                  "AND    a.INDEX_NAME= :P_NAME "};
  std::string out;
  for (const auto& l : head) out += (out.empty() ? "" : "\r\n") + l;
  for (const auto& l : tail) out += "\r\n" + l;
  return out;
}

std::string indexColumnText() {
  return crlf({"SELECT COLUMN_NAME || decode(DESCEND, 'ASC', '', ' DESC') COLUMN_NAME ", "FROM   ALL_IND_COLUMNS ",
               "WHERE  INDEX_OWNER = ? ", "AND    INDEX_NAME = ? ", "ORDER BY COLUMN_POSITION "}) +
         "\r\n";
}

std::string indexPartitions() {
  return crlf({"SELECT PARTITION_NAME, HIGH_VALUE, ", partitionStorage(""), partitionValues(""),
               "FROM   ALL_IND_PARTITIONS ",
               "WHERE  INDEX_OWNER = ? AND    INDEX_NAME = ? ORDER BY PARTITION_POSITION"});
}

// ---- the cluster editor's load --------------------------------------------

std::string clusterRow() {
  return crlf({"SELECT TABLESPACE_NAME, PCT_FREE, PCT_USED, INI_TRANS, MAX_TRANS, ",
               "       " + sizeRule("INITIAL_EXTENT", "            ") + " as INITIAL_EXTENT, ",
               "       " + sizeRule("NEXT_EXTENT", "            ") + " as NEXT_EXTENT, ",
               "       MIN_EXTENTS, MAX_EXTENTS, PCT_INCREASE, KEY_SIZE, ",
               "       CLUSTER_TYPE, HASHKEYS, decode(trim(SINGLE_TABLE), 'N', 0, 1) as SINGLE_TABLE, FUNCTION,  ",
               "       trim(DEGREE) as DEGREE, decode(DEPENDENCIES, 'DISABLED', 0, 1) as DEPENDENCIES, "
               "decode(CACHE, 'N', 0, 1) as CACHE ",
               "FROM   ALL_CLUSTERS a ", "WHERE  a.OWNER = :P_OWNER ", "AND    a.CLUSTER_NAME= :P_NAME "});
}

std::string clusterKeys() {
  return crlf({"SELECT a.COLUMN_NAME, ",
               "       lower(a.DATA_TYPE) || decode(a.DATA_TYPE, 'VARCHAR2', '(' || a.DATA_LENGTH || ')', ",
               "           'CHAR', '(' || a.DATA_LENGTH || ')', ",
               "           'NUMBER', decode( nvl(a.DATA_PRECISION, 0), 0, '', ",
               "               decode( nvl(a.DATA_SCALE, 0), 0, '(' || a.DATA_PRECISION || ')', ",
               "                   '(' || a.DATA_PRECISION || ',' || a.DATA_SCALE || ')'))) as TYPE ",
               "FROM   ALL_TAB_COLUMNS a ", "WHERE  a.OWNER = :P_OWNER ", "AND    a.TABLE_NAME = :P_NAME ",
               "ORDER BY a.COLUMN_ID "});
}

std::string clusterIndex(const std::string& view) {
  return crlf({"SELECT INDEX_NAME, TABLESPACE_NAME, PCT_FREE, INI_TRANS, MAX_TRANS, ",
               "       " + sizeRule("INITIAL_EXTENT", "            ") + " as INITIAL_EXTENT, ",
               "       " + sizeRule("NEXT_EXTENT", "            ") + " as NEXT_EXTENT, ",
               "       MIN_EXTENTS, MAX_EXTENTS, PCT_INCREASE ", "FROM   " + view + " a ",
               "WHERE  a.TABLE_OWNER = :P_OWNER ", "AND    a.TABLE_NAME= :P_NAME "});
}

std::string clusterTables(bool dba) {
  if (dba)
    return crlf({"SELECT /*+ all_rows */ ", "       DISTINCT", "       b.OBJECT_ID, ", "       b.OWNER, ",
                 "       b.OBJECT_NAME as NAME, ", "       b.OBJECT_TYPE as TYPE, ", "       b.STATUS ",
                 "FROM   ALL_OBJECTS b, ", "       DBA_CLU_COLUMNS a ", "WHERE  b.OWNER = a.OWNER ",
                 "AND    b.OBJECT_NAME = a.TABLE_NAME ", "AND    a.OWNER = :P_OWNER ",
                 "AND    a.CLUSTER_NAME = :P_NAME", "ORDER BY b.OWNER, ", "       b.OBJECT_TYPE, ",
                 "       b.OBJECT_NAME "});
  return crlf({"SELECT DISTINCT", "       b.OBJECT_ID, ", "       b.OWNER, ", "       b.OBJECT_NAME as NAME, ",
               "       b.OBJECT_TYPE as TYPE, ", "       b.STATUS ", "FROM   ALL_OBJECTS b, ",
               "       USER_CLU_COLUMNS a ", "WHERE  b.OWNER = :P_OWNER ", "AND    b.OBJECT_NAME = a.TABLE_NAME ",
               "AND    a.CLUSTER_NAME = :P_NAME", "ORDER BY b.OWNER, ", "       b.OBJECT_TYPE, ",
               "       b.OBJECT_NAME "});
}

struct Case {
  const char* what;
  std::string user;  // SCOTT (a plain user) or SYSTEM (reads the DBA_ views)
  std::string sql;
  std::vector<std::string> binds;
  Lines expected;
  std::set<size_t> unstable = {};  // fields left out of the comparison (ids, times)
};

class EditorQueries : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(db.isValid()) << db.error().toStdString(); }

  server::Session& session(const std::string& user) {
    auto& s = sessions[user];
    if (!s) s = server::logon("ORCL", user, user == "SCOTT" ? "TIGER" : "MANAGER");
    return *s;
  }

  Lines run(const Case& c) {
    std::vector<server::Param> params;
    for (const auto& b : c.binds) params.push_back(bind(server::Value::text(b)));
    Lines out = rows(session(c.user), c.sql, params);
    for (auto& line : out) {
      std::string kept;
      size_t field = 0, at = 0;
      for (;; ++field) {
        size_t bar = line.find('|', at);
        std::string value = line.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
        kept += (field ? "|" : "") + (c.unstable.count(field) ? std::string("*") : value);
        if (bar == std::string::npos) break;
        at = bar + 1;
      }
      line = kept;
      // system names vary with the objects made before
      for (const char* prefix : {"SYS_NC", "SYS_C"})
        for (size_t at = line.find(prefix); at != std::string::npos; at = line.find(prefix, at + 1)) {
          size_t digits = at + std::string(prefix).size(), end = digits;
          while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
          if (end > digits) line.replace(digits, end - digits, "*");
        }
    }
    return out;
  }

  DemoDatabase db;
  std::map<std::string, std::unique_ptr<server::Session>> sessions;
};

TEST_F(EditorQueries, TableEditorLoadsEveryKind) {
  const Case cases[] = {
      {"properties of a normal table", "SCOTT", tableProperties(), {"SCOTT", "ED_NORMAL"},
       {"USERS|15|50|2|100|256K|512K|1|500|10|<null>|<null>|N|<null>|A table with every attribute written out|"
        "Normal|DISABLED|NO|    Y|2|1|KEEP|<null>|<null>|<null>|<null>|<null>|<null>"}},
      {"properties of an index-organized table", "SCOTT", tableProperties(), {"SCOTT", "ED_IOT"},
       {"<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|N|<null>|<null>|"
        "Index-Organized|<null>|<null>|    N|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>"}},
      {"properties of a clustered table", "SCOTT", tableProperties(), {"SCOTT", "ED_CLU_EMP"},
       {"USERS|12|45|3|99|96K|192K|1|2147483645|0|SCOTT|ED_CLUSTER|N|<null>|<null>|Cluster|DISABLED|YES|    N|1|1|"
        "DEFAULT|<null>|<null>|<null>|<null>|<null>|<null>"}},
      {"properties of a temporary table", "SCOTT", tableProperties(), {"SCOTT", "ED_TEMP"},
       {"<null>|10|40|1|255|<null>|<null>|<null>|<null>|<null>|<null>|<null>|Y|SYS$SESSION|<null>|Temporary|"
        "DISABLED|NO|    N|<null>|<null>|DEFAULT|<null>|<null>|<null>|<null>|<null>|<null>"}},
      {"properties of a partitioned table", "SCOTT", tableProperties(), {"SCOTT", "ED_PART"},
       {"<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|N|<null>|<null>|"
        "Partition|<null>|<null>|    N|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>"}},
      {"properties of an external table", "SCOTT", tableProperties(), {"SCOTT", "ED_EXTERNAL"},
       {"<null>|0|0|0|0|<null>|<null>|<null>|<null>|<null>|<null>|<null>|N|<null>|<null>|External|<null>|<null>|"
        "    N|<null>|<null>|<null>|SYS|ORACLE_LOADER|SYS|DATA_DIR|"
        "RECORDS DELIMITED BY NEWLINE FIELDS TERMINATED BY ','|100"}},
      {"the overflow segment and key of an index-organized table", "SCOTT", tableOverflow(), {"SCOTT", "ED_IOT"},
       {"USERS|20|60|1|255|128K|128K|1|200|<null>|DISABLED|YES|    N|1|1|DEFAULT|30|NAME",
        "USERS|20|60|1|255|128K|128K|1|200|<null>|DISABLED|YES|    N|1|1|DEFAULT|<null>|<null>"}},
      {"a clustered table's key columns (DBA)", "SYSTEM",
       crlf({"SELECT TAB_COLUMN_NAME ", "FROM   DBA_CLU_COLUMNS ", "WHERE  OWNER = :P_OWNER ",
             "AND    CLUSTER_NAME = :p_cluster_name ", "AND    TABLE_NAME = :p_table_name "}),
       {"SCOTT", "ED_CLUSTER", "ED_CLU_EMP"}, {"DEPTNO", "REGION"}},
      {"a clustered table's key columns (own)", "SCOTT",
       crlf({"SELECT TAB_COLUMN_NAME ", "FROM   USER_CLU_COLUMNS ", "WHERE  CLUSTER_NAME = :p_cluster_name ",
             "AND    TABLE_NAME = :p_table_name "}),
       {"ED_CLUSTER", "ED_CLU_EMP"}, {"DEPTNO", "REGION"}},
      {"partitioning type", "SCOTT",
       crlf({"SELECT PARTITIONING_TYPE ", "FROM   ALL_PART_TABLES ", "WHERE  OWNER = :P_OWNER ",
             "AND    TABLE_NAME = :P_NAME "}),
       {"SCOTT", "ED_PART"}, {"RANGE"}},
      {"partition key", "SCOTT",
       crlf({"SELECT COLUMN_NAME", "FROM   ALL_PART_KEY_COLUMNS ", "WHERE  OWNER = :P_OWNER ", "AND    NAME = :P_NAME ",
             "ORDER BY COLUMN_POSITION "}),
       {"SCOTT", "ED_PART"}, {"SOLD"}},
      {"subpartition key", "SCOTT",
       crlf({"SELECT COLUMN_NAME", "FROM   ALL_SUBPART_KEY_COLUMNS ", "WHERE  OWNER = :P_OWNER ",
             "AND    NAME = :P_NAME ", "ORDER BY COLUMN_POSITION "}),
       {"SCOTT", "ED_PART"}, {"REGION"}},
      {"partitions", "SCOTT", tablePartitions(), {"SCOTT", "ED_PART"},
       {"ED_2005|TO_DATE('2006-01-01', 'YYYY-MM-DD')|tablespace USERS pctfree 5 pctused 40 initrans 1 maxtrans 255 "
        "storage ( initial 128K next 128K minextents 1 maxextents 100 pctincrease 0 )|USERS|5|40|1|255|128K|128K|1|"
        "100|0",
        "ED_MAX|MAXVALUE|tablespace TS_DATA pctfree 8 pctused 40 initrans 1 maxtrans 255 storage ( initial 64K next "
        "1M minextents 1 maxextents unlimited  )|TS_DATA|8|40|1|255|64K|1M|1|unlimited|<null>"}},
      {"external files", "SCOTT",
       crlf({"SELECT DIRECTORY_OWNER, DIRECTORY_NAME, LOCATION ", "FROM   ALL_EXTERNAL_LOCATIONS ",
             "WHERE  OWNER = :P_OWNER ", "AND    TABLE_NAME = :P_NAME "}),
       {"SCOTT", "ED_EXTERNAL"}, {"SYS|DATA_DIR|emp.csv", "SYS|DATA_DIR|emp2.csv"}},
      {"columns", "SCOTT", tableColumns(), {"SCOTT", "ED_NORMAL"},
       {"ID|number(10)|0|<null>|<null>", "CODE|varchar2(10)|1|'NEW'|<null>", "NAME|varchar2(40)|1|<null>|<null>",
        "AMOUNT|number(9,2)|1|<null>|Amount in dollars", "DEPTNO|number(2)|1|<null>|<null>",
        "BORN|date|1|<null>|<null>"}},
      {"constraints", "SCOTT", tableConstraints(), {"SCOTT", "ED_NORMAL"},
       {"ED_NORMAL_PK|Primary|<null>|<null>|<null>|<null>|<null>|<null>|1|0|0|1|0|*|ED_NORMAL_PK",
        "ED_NORMAL_CODE_UK|Unique|<null>|<null>|<null>|<null>|<null>|<null>|1|0|0|1|0|*|ED_NORMAL_CODE_UK",
        "ED_NORMAL_DEPT_FK|Foreign|<null>|SCOTT|ED_DEPT|<null>|Cascade|<null>|1|0|0|1|0|*|<null>",
        "ED_NORMAL_AMOUNT_CK|Check|<null>|<null>|<null>|<null>|<null>|AMOUNT >= 0|1|0|0|1|0|*|<null>",
        "ED_NORMAL_NAME_CK|Check|<null>|<null>|<null>|<null>|<null>|NAME <> 'NONE'|0|0|0|0|0|*|<null>",
        "SYS_C*|Check|<null>|<null>|<null>|<null>|<null>|\"ID\" IS NOT NULL|1|0|0|1|0|*|<null>"},
       {13}},
      {"constraint columns", "SCOTT", constraintColumns(), {"SCOTT", "ED_NORMAL", "SCOTT", "ED_NORMAL"},
       {"1|ED_NORMAL_PK|0|1|ID|<null>", "2|ED_NORMAL_CODE_UK|0|1|CODE|<null>", "3|ED_NORMAL_DEPT_FK|0|1|DEPTNO|<null>",
        "3|ED_NORMAL_DEPT_FK|1|1|DEPTNO|<null>", "4|ED_NORMAL_AMOUNT_CK|0|<null>|AMOUNT|AMOUNT >= 0",
        "4|ED_NORMAL_NAME_CK|0|<null>|NAME|NAME <> 'NONE'", "4|SYS_C*|0|<null>|ID|\"ID\" IS NOT NULL"}},
      {"foreign keys of other tables", "SCOTT", referencingKeys(), {"SCOTT", "DEPT"},
       {"SCOTT|ALL_TYPES_DEPT_FK|ALL_TYPES|<null>|PK_DEPT|Set Null|1|0|0|1|0|*",
        "SCOTT|FK_DEPTNO|EMP|<null>|PK_DEPT|No Action|1|0|0|1|0|*"},
       {11}},
      {"their columns", "SCOTT", referencingKeyColumns(), {"SCOTT", "DEPT"},
       {"SCOTT|ALL_TYPES_DEPT_FK|DEPTNO", "SCOTT|FK_DEPTNO|DEPTNO"}},
      {"indexes (10g)", "SCOTT", tableIndexes10(), {"SCOTT", "ED_NORMAL"},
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
      {"a partitioned table's indexes (before 10g)", "SCOTT", tableIndexes9(), {"SCOTT", "ED_PART"},
       {"SCOTT|ED_PART_SOLD_IX|Normal|<null>|Partition Index|<null>|<null>|<null>|<null>|<null>|<null>|<null>|"
        "<null>|<null>|<null>"}},
      {"index columns (10g)", "SCOTT", indexColumns10(), {"SCOTT", "ED_NORMAL"},
       {"SCOTT|ED_NORMAL_PK|ID|1", "SCOTT|ED_NORMAL_CODE_UK|CODE|2", "SCOTT|ED_NORMAL_DEPT_BIX|DEPTNO|<null>",
        "SCOTT|ED_NORMAL_NAME_IX|NAME|<null>", "SCOTT|ED_NORMAL_NAME_IX|BORN|<null>",
        "SCOTT|ED_NORMAL_NAME_UX|NAME|<null>", "SCOTT|ED_NORMAL_NAME_UX|DEPTNO|<null>",
        "SCOTT|ED_NORMAL_UPPER_IX|SYS_NC*$|<null>"}},
      {"index columns (before 10g)", "SCOTT", indexColumns9(), {"SCOTT", "ED_IOT"},
       {"SCOTT|ED_IOT_PK|ID", "SCOTT|ED_IOT_PK|SEQ", "SCOTT|ED_IOT_NAME_IX|NAME"}},
      {"triggers", "SCOTT", tableTriggers(), {"SCOTT", "ED_NORMAL"},
       {"ED_NORMAL_BIU|BEFORE EACH ROW|INSERT OR UPDATE|<null>|REFERENCING NEW AS NEW OLD AS OLD|NEW.CODE IS NULL|"
        "ENABLED|*|PL/SQL|*"},
       {7, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Lines got;
    ASSERT_NO_THROW(got = run(c)) << c.sql;
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(EditorQueries, IndexEditorLoadsEveryKind) {
  const Case cases[] = {
      {"a normal index", "SCOTT", indexQuery("ALL_INDEXES", false), {"SCOTT", "ED_NORMAL_NAME_IX"},
       {"SCOTT|ED_NORMAL|TABLE|NORMAL|NORMAL|USERS|20|4|200|64K|128K|1|300|0"}},
      {"a primary key's index", "SCOTT", indexQuery("ALL_INDEXES", false), {"SCOTT", "ED_NORMAL_PK"},
       {"SCOTT|ED_NORMAL|TABLE|PRIMARY|NORMAL|USERS|5|3|255|128K|1M|1|2147483645|0"}},
      {"a unique index", "SCOTT", indexQuery("ALL_INDEXES", false), {"SCOTT", "ED_NORMAL_NAME_UX"},
       {"SCOTT|ED_NORMAL|TABLE|UNIQUE|NORMAL|USERS|10|2|255|64K|1M|1|2147483645|<null>"}},
      {"a bitmap index", "SCOTT", indexQuery("ALL_INDEXES", false), {"SCOTT", "ED_NORMAL_DEPT_BIX"},
       {"SCOTT|ED_NORMAL|TABLE|BITMAP|NORMAL|USERS|10|2|255|64K|1M|1|2147483645|<null>"}},
      {"a function-based index", "SCOTT", indexQuery("ALL_INDEXES", false), {"SCOTT", "ED_NORMAL_UPPER_IX"},
       {"SCOTT|ED_NORMAL|TABLE|NORMAL|NORMAL|USERS|10|2|255|64K|1M|1|2147483645|<null>"}},
      {"an index-organized table's key", "SCOTT", indexQuery("ALL_INDEXES", false), {"SCOTT", "ED_IOT_PK"},
       {"SCOTT|ED_IOT|TABLE|IOT - TOP|NORMAL|USERS|5|2|255|64K|256K|1|2147483645|<null>"}},
      {"a cluster's index", "SCOTT", indexQuery("ALL_INDEXES", false), {"SCOTT", "ED_CLUSTER_IX"},
       {"SCOTT|ED_CLUSTER|CLUSTER|NORMAL|NORMAL|USERS|8|4|255|32K|64K|1|100|<null>"}},
      {"a local partitioned index", "SCOTT", indexQuery("ALL_INDEXES", false), {"SCOTT", "ED_PART_SOLD_IX"},
       {"SCOTT|ED_PART|TABLE|NORMAL|PARTITION|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>"}},
      {"an index on a temporary table", "SCOTT", indexQuery("ALL_INDEXES", false), {"SCOTT", "ED_TEMP_TEXT_IX"},
       {"SCOTT|ED_TEMP|TABLE|NORMAL|TEMPORARY|<null>|10|2|255|64K|1M|1|2147483645|<null>"}},
      {"another user's index through DBA_INDEXES", "SYSTEM", indexQuery("DBA_INDEXES", false),
       {"SCOTT", "ED_NORMAL_NAME_IX"}, {"SCOTT|ED_NORMAL|TABLE|NORMAL|NORMAL|USERS|20|4|200|64K|128K|1|300|0"}},
      {"an own index through USER_INDEXES", "SCOTT", indexQuery("USER_INDEXES", true), {"ED_IOT_NAME_IX"},
       {"SCOTT|ED_IOT|TABLE|NORMAL|NORMAL|USERS|10|2|255|64K|1M|1|2147483645|<null>"}},
      {"index columns", "SCOTT", indexColumnText(), {"SCOTT", "ED_NORMAL_NAME_IX"}, {"NAME", "BORN DESC"}},
      {"index partitions", "SCOTT", indexPartitions(), {"SCOTT", "ED_PART_SOLD_IX"},
       {"ED_2005|TO_DATE('2006-01-01', 'YYYY-MM-DD')|tablespace USERS pctfree 12 initrans 3 maxtrans 255 storage ( "
        "initial 64K next 1M minextents 1 maxextents unlimited  )|USERS|12|3|255|64K|1M|1|unlimited|<null>",
        "ED_MAX|MAXVALUE|tablespace TS_DATA pctfree 12 initrans 3 maxtrans 255 storage ( initial 64K next 1M "
        "minextents 1 maxextents unlimited  )|TS_DATA|12|3|255|64K|1M|1|unlimited|<null>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Lines got;
    ASSERT_NO_THROW(got = run(c)) << c.sql;
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(EditorQueries, ClusterEditorLoadsBothKinds) {
  const Case cases[] = {
      {"an index cluster", "SCOTT", clusterRow(), {"SCOTT", "ED_CLUSTER"},
       {"USERS|12|45|3|99|96K|192K|1|2147483645|0|1024|INDEX|<null>|0|<null>|1|0|1"}},
      {"a hash cluster", "SCOTT", clusterRow(), {"SCOTT", "ED_HASH"},
       {"USERS|10|40|2|255|64K|1M|1|2147483645|<null>|512|HASH|500|0|HASH EXPRESSION|2|1|1"}},
      {"key columns", "SCOTT", clusterKeys(), {"SCOTT", "ED_CLUSTER"}, {"DEPTNO|number(2)", "REGION|varchar2(10)"}},
      {"the cluster index (DBA)", "SYSTEM", clusterIndex("DBA_INDEXES"), {"SCOTT", "ED_CLUSTER"},
       {"ED_CLUSTER_IX|USERS|8|4|255|32K|64K|1|100|<null>"}},
      {"the cluster index (own)", "SCOTT", clusterIndex("USER_INDEXES"), {"SCOTT", "ED_CLUSTER"},
       {"ED_CLUSTER_IX|USERS|8|4|255|32K|64K|1|100|<null>"}},
      {"a hash cluster has no index", "SCOTT", clusterIndex("USER_INDEXES"), {"SCOTT", "ED_HASH"}, {}},
      {"tables in the cluster (DBA)", "SYSTEM", clusterTables(true), {"SCOTT", "ED_CLUSTER"},
       {"*|SCOTT|ED_CLU_DEPT|TABLE|VALID", "*|SCOTT|ED_CLU_EMP|TABLE|VALID"},
       {0}},
      {"tables in the cluster (own)", "SCOTT", clusterTables(false), {"SCOTT", "ED_HASH"},
       {"*|SCOTT|ED_HASH_LINES|TABLE|VALID"},
       {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Lines got;
    ASSERT_NO_THROW(got = run(c)) << c.sql;
    EXPECT_EQ(got, c.expected);
  }
}

// The editors choose between the DBA_ and USER_ views by these probes.
TEST_F(EditorQueries, DbaProbesAnswerByPrivilege) {
  for (const char* view : {"DBA_INDEXES", "DBA_CLU_COLUMNS"}) {
    const std::string probe = std::string("SELECT 1 FROM ") + view + " WHERE ROWNUM = 1";
    EXPECT_EQ(errorOf(session("SCOTT"), probe), 942) << view;
    EXPECT_EQ(rows(session("SYSTEM"), probe), Lines{"1"}) << view;
  }
}

}  // namespace
}  // namespace tarvik::test

#include "utilities/export_ddl.h"

#include <map>

namespace tarvik::utilities {

namespace {

std::string Q(const std::string& s) { return QuoteName(s); }

std::string Literal(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
  return s;
}

// DATA_TYPE, DATA_TYPE_OWNER, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, CHAR_LENGTH, CHAR_USED
std::string TypeText(const std::vector<std::string>& c) {
  const std::string& t = c[0];
  if (!c[1].empty()) return Q(c[1]) + "." + Q(t);
  if (t == "VARCHAR2" || t == "CHAR")
    return t + "(" + (c[6] == "C" ? c[5] + " CHAR" : c[2]) + ")";
  if (t == "NVARCHAR2" || t == "NCHAR") return t + "(" + (c[5].empty() || c[5] == "0" ? c[2] : c[5]) + ")";
  if (t == "RAW") return t + "(" + c[2] + ")";
  if (t == "NUMBER") {
    if (!c[3].empty()) return "NUMBER(" + c[3] + "," + (c[4].empty() ? "0" : c[4]) + ")";
    if (!c[4].empty()) return "NUMBER(*," + c[4] + ")";
    return t;
  }
  if (t == "FLOAT" && !c[3].empty()) return "FLOAT(" + c[3] + ")";
  return t;
}

// A name the server made up stays out of the dump: the importing database
// makes its own, which could otherwise collide with one it already made.
std::string NamedConstraint(const std::string& name, const std::string& generated) {
  return generated == "USER NAME" ? "CONSTRAINT " + Q(name) + " " : "";
}

std::string ConstraintColumns(UtilitySession& s, const std::string& owner, const std::string& name) {
  std::string cols;
  for (const auto& r : s.Rows("SELECT COLUMN_NAME FROM ALL_CONS_COLUMNS WHERE OWNER = :1 AND CONSTRAINT_NAME = :2 "
                              "ORDER BY POSITION",
                              {owner, name}))
    cols += (cols.empty() ? "" : ", ") + Q(r[0]);
  return cols;
}

std::string KeyColumns(UtilitySession& s, const char* view, const std::string& owner, const std::string& name,
                       const char* type) {
  std::string cols;
  for (const auto& r : s.Rows(std::string("SELECT COLUMN_NAME FROM ") + view +
                                  " WHERE OWNER = :1 AND NAME = :2 AND TRIM(OBJECT_TYPE) = :3 ORDER BY COLUMN_POSITION",
                              {owner, name, type}))
    cols += (cols.empty() ? "" : ", ") + Q(r[0]);
  return cols;
}

// "VALUES LESS THAN (x)" for range, "VALUES (x)" for list, nothing for hash.
std::string Bound(const std::string& type, const std::string& high) {
  if (type == "RANGE") return " VALUES LESS THAN (" + high + ")";
  if (type == "LIST") return " VALUES (" + high + ")";
  return {};
}

std::string PartitionClause(UtilitySession& s, const std::string& owner, const std::string& table) {
  auto pt = s.Rows("SELECT PARTITIONING_TYPE, SUBPARTITIONING_TYPE FROM ALL_PART_TABLES WHERE OWNER = :1 AND "
                   "TABLE_NAME = :2",
                   {owner, table});
  if (pt.empty()) return {};
  const std::string type = pt[0][0], sub = pt[0][1];
  std::string sql = "\nPARTITION BY " + type + " (" + KeyColumns(s, "ALL_PART_KEY_COLUMNS", owner, table, "TABLE") + ")";
  const bool composite = !sub.empty() && sub != "NONE";
  if (composite)
    sql += "\nSUBPARTITION BY " + sub + " (" + KeyColumns(s, "ALL_SUBPART_KEY_COLUMNS", owner, table, "TABLE") + ")";
  std::string parts;
  for (const auto& p : s.Rows("SELECT PARTITION_NAME, HIGH_VALUE, TABLESPACE_NAME FROM ALL_TAB_PARTITIONS WHERE "
                              "TABLE_OWNER = :1 AND TABLE_NAME = :2 ORDER BY PARTITION_POSITION",
                              {owner, table})) {
    parts += std::string(parts.empty() ? "" : ",") + "\n  PARTITION " + Q(p[0]) + Bound(type, p[1]);
    if (!p[2].empty()) parts += " TABLESPACE " + Q(p[2]);
    if (!composite) continue;
    std::string subs;
    for (const auto& sp : s.Rows("SELECT SUBPARTITION_NAME, HIGH_VALUE, TABLESPACE_NAME FROM ALL_TAB_SUBPARTITIONS "
                                 "WHERE TABLE_OWNER = :1 AND TABLE_NAME = :2 AND PARTITION_NAME = :3 ORDER BY "
                                 "SUBPARTITION_POSITION",
                                 {owner, table, p[0]}))
      subs += std::string(subs.empty() ? "" : ", ") + "SUBPARTITION " + Q(sp[0]) + Bound(sub, sp[1]);
    if (!subs.empty()) parts += " (" + subs + ")";
  }
  return sql + " (" + parts + ")";
}

std::string ExternalClause(UtilitySession& s, const std::string& owner, const std::string& table) {
  auto e = s.Rows("SELECT TYPE_NAME, DEFAULT_DIRECTORY_NAME, ACCESS_PARAMETERS, REJECT_LIMIT FROM "
                  "ALL_EXTERNAL_TABLES WHERE OWNER = :1 AND TABLE_NAME = :2",
                  {owner, table});
  if (e.empty()) return {};
  std::string locations;
  for (const auto& l : s.Rows("SELECT LOCATION, DIRECTORY_NAME FROM ALL_EXTERNAL_LOCATIONS WHERE OWNER = :1 AND "
                              "TABLE_NAME = :2",
                              {owner, table}))
    locations += (locations.empty() ? "" : ", ") + (l[1].empty() || l[1] == e[0][1] ? "" : l[1] + ":") + Literal(l[0]);
  std::string sql = "\nORGANIZATION EXTERNAL (\n  TYPE " + e[0][0] + "\n  DEFAULT DIRECTORY " + Q(e[0][1]);
  if (!e[0][2].empty()) sql += "\n  ACCESS PARAMETERS (" + e[0][2] + ")";
  sql += "\n  LOCATION (" + locations + ")\n)";
  if (!e[0][3].empty()) sql += "\nREJECT LIMIT " + e[0][3];
  return sql;
}

}  // namespace

bool ExportDdl::HasRows(const std::string& owner, const std::string& table) {
  return !IsTemporary(owner, table) &&
         s_.Scalar("SELECT TABLE_NAME FROM ALL_EXTERNAL_TABLES WHERE OWNER = :1 AND TABLE_NAME = :2", {owner, table})
             .empty();
}

bool ExportDdl::IsTemporary(const std::string& owner, const std::string& table) {
  return s_.Scalar("SELECT TEMPORARY FROM ALL_TABLES WHERE OWNER = :1 AND TABLE_NAME = :2", {owner, table}) == "Y";
}

std::string ExportDdl::Table(const std::string& owner, const std::string& table) {
  auto t = s_.Rows("SELECT TABLESPACE_NAME, TEMPORARY, DURATION, IOT_TYPE, CLUSTER_OWNER, CLUSTER_NAME FROM ALL_TABLES "
                   "WHERE OWNER = :1 AND TABLE_NAME = :2",
                   {owner, table});
  const std::vector<std::string> info = t.empty() ? std::vector<std::string>(6) : t.front();
  const bool temporary = info[1] == "Y";
  const bool iot = info[3] == "IOT";
  std::string sql = std::string("CREATE ") + (temporary ? "GLOBAL TEMPORARY " : "") + "TABLE " + Q(owner) + "." +
                    Q(table) + " (";
  auto cols = s_.Rows("SELECT COLUMN_NAME, DATA_TYPE, DATA_TYPE_OWNER, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, "
                      "CHAR_LENGTH, CHAR_USED, DATA_DEFAULT, NULLABLE FROM ALL_TAB_COLUMNS WHERE OWNER = :1 AND "
                      "TABLE_NAME = :2 ORDER BY COLUMN_ID",
                      {owner, table});
  // NOT NULL as its own constraint, named when it was; a key's columns are
  // not null through the key alone.
  std::map<std::string, std::string> notNull;
  for (const auto& k : s_.Rows("SELECT SEARCH_CONDITION, CONSTRAINT_NAME, GENERATED FROM ALL_CONSTRAINTS WHERE OWNER = "
                               ":1 AND TABLE_NAME = :2 AND CONSTRAINT_TYPE = 'C'",
                               {owner, table})) {
    const std::string& cond = k[0];
    if (cond.size() > 14 && cond.front() == '"' && cond.compare(cond.size() - 12, 12, " IS NOT NULL") == 0)
      notNull[cond.substr(1, cond.size() - 14)] = k[2] == "USER NAME" ? "CONSTRAINT " + Q(k[1]) + " NOT NULL" : "NOT NULL";
  }
  for (size_t i = 0; i < cols.size(); ++i) {
    const auto& c = cols[i];
    sql += std::string(i ? ", " : "") + "\n  " + Q(c[0]) + " " + TypeText({c.begin() + 1, c.begin() + 8});
    const std::string def = TrimRight(c[8]);
    if (!def.empty()) sql += " DEFAULT " + def;
    if (notNull.count(c[0])) sql += " " + notNull[c[0]];
  }
  if (iot) {
    auto pk = s_.Rows("SELECT CONSTRAINT_NAME, GENERATED FROM ALL_CONSTRAINTS WHERE OWNER = :1 AND TABLE_NAME = :2 "
                      "AND CONSTRAINT_TYPE = 'P'",
                      {owner, table});
    if (!pk.empty())
      sql += ", \n  " + NamedConstraint(pk[0][0], pk[0][1]) + "PRIMARY KEY (" + ConstraintColumns(s_, owner, pk[0][0]) +
             ")";
  }
  sql += "\n)";
  if (temporary) return sql + (info[2] == "SYS$SESSION" ? " ON COMMIT PRESERVE ROWS" : " ON COMMIT DELETE ROWS");
  const std::string external = ExternalClause(s_, owner, table);
  if (!external.empty()) return sql + external;
  if (!info[5].empty()) {
    std::string cols;
    for (const auto& c : s_.Rows("SELECT TAB_COLUMN_NAME FROM ALL_CLU_COLUMNS WHERE OWNER = :1 AND CLUSTER_NAME = :2 "
                                 "AND TABLE_NAME = :3",
                                 {info[4], info[5], table}))
      cols += (cols.empty() ? "" : ", ") + Q(c[0]);
    return sql + " CLUSTER " + Q(info[4]) + "." + Q(info[5]) + " (" + cols + ")";
  }
  if (iot) {
    sql += " ORGANIZATION INDEX";
    if (!info[0].empty()) sql += " TABLESPACE " + Q(info[0]);
    if (!s_.Scalar("SELECT TABLE_NAME FROM ALL_TABLES WHERE OWNER = :1 AND IOT_NAME = :2 AND IOT_TYPE = 'IOT_OVERFLOW'",
                   {owner, table})
             .empty())
      sql += " OVERFLOW";
    return sql;
  }
  if (!info[0].empty()) sql += " TABLESPACE " + Q(info[0]);
  return sql + PartitionClause(s_, owner, table);
}

std::vector<DumpStatement> ExportDdl::Indexes(const std::string& owner, const std::string& table) {
  std::vector<DumpStatement> out;
  auto rows = s_.Rows("SELECT i.OWNER, i.INDEX_NAME FROM ALL_INDEXES i WHERE i.TABLE_OWNER = :1 AND i.TABLE_NAME = :2 "
                      "AND i.INDEX_TYPE <> 'IOT - TOP' AND NOT EXISTS (SELECT 1 FROM ALL_CONSTRAINTS c WHERE "
                      "c.OWNER = i.TABLE_OWNER AND c.TABLE_NAME = i.TABLE_NAME AND c.CONSTRAINT_TYPE IN ('P', 'U') "
                      "AND (c.CONSTRAINT_NAME = i.INDEX_NAME OR c.INDEX_NAME = i.INDEX_NAME)) ORDER BY i.INDEX_NAME",
                      {owner, table});
  for (const auto& r : rows) {
    std::string sql = TrimRight(Metadata("INDEX", r[0], r[1]));
    auto part = s_.Rows("SELECT LOCALITY, PARTITIONING_TYPE FROM ALL_PART_INDEXES WHERE OWNER = :1 AND INDEX_NAME = :2",
                        {r[0], r[1]});
    if (!part.empty() && part[0][0] == "LOCAL") {
      sql += " LOCAL";
    } else if (!part.empty()) {
      std::string parts;
      for (const auto& p : s_.Rows("SELECT PARTITION_NAME, HIGH_VALUE FROM ALL_IND_PARTITIONS WHERE INDEX_OWNER = :1 "
                                   "AND INDEX_NAME = :2 ORDER BY PARTITION_POSITION",
                                   {r[0], r[1]}))
        parts += std::string(parts.empty() ? "" : ", ") + "PARTITION " + Q(p[0]) + Bound(part[0][1], p[1]);
      sql += "\n  GLOBAL PARTITION BY " + part[0][1] + " (" +
             KeyColumns(s_, "ALL_PART_KEY_COLUMNS", r[0], r[1], "INDEX") + ") (" + parts + ")";
    }
    out.push_back({"INDEX", r[0], r[1], sql});
  }
  return out;
}

std::vector<DumpStatement> ExportDdl::Cluster(const std::string& owner, const std::string& cluster) {
  std::vector<DumpStatement> out = {{"CLUSTER", owner, cluster, TrimRight(Metadata("CLUSTER", owner, cluster))}};
  for (const auto& r : s_.Rows("SELECT OWNER, INDEX_NAME, TABLESPACE_NAME FROM ALL_INDEXES WHERE TABLE_OWNER = :1 AND "
                               "TABLE_NAME = :2 AND TABLE_TYPE = 'CLUSTER' ORDER BY INDEX_NAME",
                               {owner, cluster}))
    out.push_back({"CLUSTER", owner, cluster,
                   "CREATE INDEX " + Q(r[0]) + "." + Q(r[1]) + " ON CLUSTER " + Q(owner) + "." + Q(cluster) +
                       (r[2].empty() ? "" : " TABLESPACE " + Q(r[2]))});
  return out;
}

std::vector<DumpStatement> ExportDdl::Constraints(const std::string& owner, const std::string& table,
                                                  bool referential) {
  std::vector<DumpStatement> out;
  const bool iot = s_.Scalar("SELECT IOT_TYPE FROM ALL_TABLES WHERE OWNER = :1 AND TABLE_NAME = :2", {owner, table}) ==
                   "IOT";
  auto rows = s_.Rows("SELECT CONSTRAINT_NAME, CONSTRAINT_TYPE, SEARCH_CONDITION, R_OWNER, R_CONSTRAINT_NAME, "
                      "DELETE_RULE, STATUS, DEFERRABLE, DEFERRED, GENERATED FROM ALL_CONSTRAINTS WHERE OWNER = :1 AND "
                      "TABLE_NAME = :2 "
                      "ORDER BY CONSTRAINT_TYPE, CONSTRAINT_NAME",
                      {owner, table});
  for (const auto& r : rows) {
    const std::string& type = r[1];
    if ((type == "R") != referential) continue;
    if (type == "P" && iot) continue;
    std::string body;
    if (type == "P" || type == "U") {
      body = std::string(type == "P" ? "PRIMARY KEY" : "UNIQUE") + " (" + ConstraintColumns(s_, owner, r[0]) + ")";
    } else if (type == "C") {
      // NOT NULL is part of the column.
      const std::string& cond = r[2];
      if (cond.size() > 12 && cond.front() == '"' && cond.compare(cond.size() - 12, 12, " IS NOT NULL") == 0 &&
          cond.find('"', 1) == cond.size() - 13)
        continue;
      body = "CHECK (" + cond + ")";
    } else if (type == "R") {
      auto target = s_.Rows("SELECT TABLE_NAME FROM ALL_CONSTRAINTS WHERE OWNER = :1 AND CONSTRAINT_NAME = :2",
                            {r[3], r[4]});
      if (target.empty()) continue;
      body = "FOREIGN KEY (" + ConstraintColumns(s_, owner, r[0]) + ") REFERENCES " + Q(r[3]) + "." +
             Q(target[0][0]) + " (" + ConstraintColumns(s_, r[3], r[4]) + ")";
      if (r[5] == "CASCADE" || r[5] == "SET NULL") body += " ON DELETE " + r[5];
    } else {
      continue;
    }
    std::string sql = "ALTER TABLE " + Q(owner) + "." + Q(table) + " ADD " + NamedConstraint(r[0], r[9]) + body;
    if (r[7] == "DEFERRABLE") sql += std::string(" DEFERRABLE INITIALLY ") + (r[8] == "DEFERRED" ? "DEFERRED" : "IMMEDIATE");
    if (r[6] == "DISABLED") sql += " DISABLE";
    out.push_back({referential ? "REFCONSTRAINT" : "CONSTRAINT", owner, table, sql});
  }
  return out;
}

std::vector<DumpStatement> ExportDdl::Grants(const std::string& owner, const std::string& object) {
  std::vector<DumpStatement> out;
  // ALL_TAB_PRIVS shows a DBA only the grants that concern it.
  if (grantsView_.empty()) {
    try {
      s_.Rows("SELECT 1 FROM DBA_TAB_PRIVS WHERE ROWNUM = 1");
      grantsView_ = "DBA_TAB_PRIVS WHERE OWNER = :1";
    } catch (const OraError&) {
      grantsView_ = "ALL_TAB_PRIVS WHERE TABLE_SCHEMA = :1";
    }
  }
  auto rows = s_.Rows("SELECT PRIVILEGE, GRANTEE, GRANTABLE, HIERARCHY FROM " + grantsView_ +
                          " AND TABLE_NAME = :2 AND GRANTOR = :3 ORDER BY GRANTEE, PRIVILEGE",
                      {owner, object, owner});
  for (const auto& r : rows) {
    std::string sql = "GRANT " + r[0] + " ON " + Q(owner) + "." + Q(object) + " TO " +
                      (r[1] == "PUBLIC" ? std::string("PUBLIC") : Q(r[1]));
    if (r[2] == "YES") sql += " WITH GRANT OPTION";
    if (r[3] == "YES") sql += " WITH HIERARCHY OPTION";
    out.push_back({"GRANT", owner, object, sql});
  }
  return out;
}

std::vector<DumpStatement> ExportDdl::Comments(const std::string& owner, const std::string& object) {
  std::vector<DumpStatement> out;
  auto table = s_.Rows("SELECT COMMENTS FROM ALL_TAB_COMMENTS WHERE OWNER = :1 AND TABLE_NAME = :2 AND COMMENTS IS "
                       "NOT NULL",
                       {owner, object});
  for (const auto& r : table)
    out.push_back({"COMMENT", owner, object, "COMMENT ON TABLE " + Q(owner) + "." + Q(object) + " IS " + Literal(r[0])});
  auto cols = s_.Rows("SELECT c.COLUMN_NAME, c.COMMENTS FROM ALL_COL_COMMENTS c, ALL_TAB_COLUMNS t WHERE c.OWNER = :1 "
                      "AND c.TABLE_NAME = :2 AND c.COMMENTS IS NOT NULL AND t.OWNER = c.OWNER AND t.TABLE_NAME = "
                      "c.TABLE_NAME AND t.COLUMN_NAME = c.COLUMN_NAME ORDER BY t.COLUMN_ID",
                      {owner, object});
  for (const auto& r : cols)
    out.push_back({"COMMENT", owner, object,
                   "COMMENT ON COLUMN " + Q(owner) + "." + Q(object) + "." + Q(r[0]) + " IS " + Literal(r[1])});
  return out;
}

std::vector<DumpStatement> ExportDdl::Triggers(const std::string& owner, const std::string& table) {
  std::vector<DumpStatement> out;
  auto rows = s_.Rows("SELECT OWNER, TRIGGER_NAME, STATUS FROM ALL_TRIGGERS WHERE TABLE_OWNER = :1 AND TABLE_NAME = "
                      ":2 ORDER BY TRIGGER_NAME",
                      {owner, table});
  for (const auto& r : rows) {
    out.push_back({"TRIGGER", r[0], r[1], TrimRight(Metadata("TRIGGER", r[0], r[1]))});
    if (r[2] == "DISABLED")
      out.push_back({"TRIGGER", r[0], r[1], "ALTER TRIGGER " + Q(r[0]) + "." + Q(r[1]) + " DISABLE"});
  }
  return out;
}

std::vector<DumpStatement> ExportDdl::MaterializedView(const std::string& owner, const std::string& name) {
  auto m = s_.Rows("SELECT QUERY, REFRESH_MODE, REFRESH_METHOD, BUILD_MODE FROM ALL_MVIEWS WHERE OWNER = :1 AND "
                   "MVIEW_NAME = :2",
                   {owner, name});
  if (m.empty()) return {};
  const std::string build = m[0][3] == "DEFERRED" ? "DEFERRED" : "IMMEDIATE";
  const std::string refresh = m[0][2] == "NEVER" ? "NEVER REFRESH" : "REFRESH " + m[0][2] + " ON " + m[0][1];
  std::vector<DumpStatement> out = {{"MVIEW", owner, name,
                                     "CREATE MATERIALIZED VIEW " + Q(owner) + "." + Q(name) + "\nBUILD " + build +
                                         "\n" + refresh + "\nAS\n" + TrimRight(m[0][0])}};
  for (const auto& c : s_.Rows("SELECT COMMENTS FROM ALL_MVIEW_COMMENTS WHERE OWNER = :1 AND MVIEW_NAME = :2 AND "
                               "COMMENTS IS NOT NULL",
                               {owner, name}))
    out.push_back({"COMMENT", owner, name,
                   "COMMENT ON MATERIALIZED VIEW " + Q(owner) + "." + Q(name) + " IS " + Literal(c[0])});
  for (const auto& st : Comments(owner, name))
    if (st.sql.rfind("COMMENT ON COLUMN", 0) == 0) out.push_back(st);
  return out;
}

std::string ExportDdl::Synonym(const std::string& owner, const std::string& name) {
  auto r = s_.Rows("SELECT TABLE_OWNER, TABLE_NAME, DB_LINK FROM ALL_SYNONYMS WHERE OWNER = :1 AND SYNONYM_NAME = :2",
                   {owner, name});
  if (r.empty()) return {};
  const std::string target = (r[0][0].empty() ? "" : Q(r[0][0]) + ".") + Q(r[0][1]) + (r[0][2].empty() ? "" : "@" + r[0][2]);
  return std::string("CREATE ") + (owner == "PUBLIC" ? "PUBLIC SYNONYM " + Q(name) : "SYNONYM " + Q(owner) + "." + Q(name)) +
         " FOR " + target;
}

std::string ExportDdl::Metadata(const std::string& type, const std::string& owner, const std::string& name) {
  std::string ddl = s_.Scalar("SELECT DBMS_METADATA.GET_DDL(:1, :2, :3) FROM DUAL", {type, name, owner});
  const size_t start = ddl.find_first_not_of(" \n\r\t");
  return start == std::string::npos ? std::string() : ddl.substr(start);
}

std::vector<std::string> ExportDdl::Objects(const std::string& owner, const std::string& type) {
  std::vector<std::string> names;
  for (const auto& r : s_.Rows("SELECT OBJECT_NAME FROM ALL_OBJECTS WHERE OWNER = :1 AND OBJECT_TYPE = :2 AND "
                               "SUBOBJECT_NAME IS NULL AND OBJECT_NAME NOT LIKE 'BIN$%' ORDER BY OBJECT_NAME",
                               {owner, type}))
    names.push_back(r[0]);
  return names;
}

std::vector<DumpStatement> ExportDdl::UsersAndRoles() {
  std::vector<DumpStatement> out;
  static const char* const kBuiltIn =
      "('SYS', 'SYSTEM', 'PUBLIC', 'CONNECT', 'RESOURCE', 'DBA', 'SELECT_CATALOG_ROLE', 'EXP_FULL_DATABASE', "
      "'IMP_FULL_DATABASE')";
  for (const auto& r : s_.Rows(std::string("SELECT ROLE FROM DBA_ROLES WHERE ROLE NOT IN ") + kBuiltIn + " ORDER BY ROLE"))
    out.push_back({"ROLE", "", r[0], Metadata("ROLE", "", r[0])});
  for (const auto& r :
       s_.Rows(std::string("SELECT USERNAME FROM DBA_USERS WHERE USERNAME NOT IN ") + kBuiltIn + " ORDER BY USERNAME"))
    out.push_back({"USER", "", r[0], Metadata("USER", "", r[0])});
  for (const auto& r : s_.Rows(std::string("SELECT GRANTEE, PRIVILEGE, ADMIN_OPTION FROM DBA_SYS_PRIVS WHERE GRANTEE "
                                           "NOT IN ") +
                               kBuiltIn + " ORDER BY GRANTEE, PRIVILEGE"))
    out.push_back({"SYSGRANT", "", r[0],
                   "GRANT " + r[1] + " TO " + Q(r[0]) + (r[2] == "YES" ? " WITH ADMIN OPTION" : "")});
  for (const auto& r : s_.Rows(std::string("SELECT GRANTEE, GRANTED_ROLE, ADMIN_OPTION FROM DBA_ROLE_PRIVS WHERE "
                                           "GRANTEE NOT IN ") +
                               kBuiltIn + " ORDER BY GRANTEE, GRANTED_ROLE"))
    out.push_back({"SYSGRANT", "", r[0],
                   "GRANT " + Q(r[1]) + " TO " + Q(r[0]) + (r[2] == "YES" ? " WITH ADMIN OPTION" : "")});
  return out;
}

}  // namespace tarvik::utilities

// DBMS_METADATA.GET_DDL of the objects that belong to no schema (users,
// roles, profiles, tablespaces, directories), of database links and of
// clusters, written from the dictionary as the server would create them.

#include "server/packages/metadata_ddl.h"

#include <cstdio>

#include "server/engine/catalog.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::packages {

namespace {

std::string q(const std::string& s) { return "\"" + s + "\""; }
std::string literal(const std::string& s) {
  std::string out = "'";
  for (char ch : s) out += ch == '\'' ? std::string("''") : std::string(1, ch);
  return out + "'";
}

std::string userDdl(sqlite3* db, const std::string& name) {
  auto u = Catalog(db).findUser(name);
  if (!u || u->isRole) return {};
  std::string s = "\n   CREATE USER " + q(u->name) + " IDENTIFIED BY VALUES " + literal(u->passwordHash);
  if (!u->defaultTablespace.empty()) s += "\n      DEFAULT TABLESPACE " + q(u->defaultTablespace);
  if (!u->temporaryTablespace.empty()) s += "\n      TEMPORARY TABLESPACE " + q(u->temporaryTablespace);
  if (u->profile != "DEFAULT") s += "\n      PROFILE " + q(u->profile);
  if (u->accountStatus.find("EXPIRED") != std::string::npos) s += "\n      PASSWORD EXPIRE";
  if (u->accountStatus.find("LOCKED") != std::string::npos) s += "\n      ACCOUNT LOCK";
  return s;
}

std::string roleDdl(sqlite3* db, const std::string& name) {
  Stmt st(db, "SELECT password_required, password_hash FROM dd_role WHERE role = ?1");
  st.bind(1, name);
  if (!st.step()) return {};
  std::string s = "\n   CREATE ROLE " + q(name);
  if (st.getText(0) == "YES") s += " IDENTIFIED BY VALUES " + literal(st.getText(1));
  return s;
}

std::string profileDdl(sqlite3* db, const std::string& name) {
  // The resources in the order the server lists them back.
  static const char* const kOrder[] = {
      "COMPOSITE_LIMIT",       "SESSIONS_PER_USER",   "CPU_PER_SESSION",       "CPU_PER_CALL",
      "LOGICAL_READS_PER_SESSION", "LOGICAL_READS_PER_CALL", "IDLE_TIME",     "CONNECT_TIME",
      "PRIVATE_SGA",           "FAILED_LOGIN_ATTEMPTS", "PASSWORD_LIFE_TIME", "PASSWORD_REUSE_TIME",
      "PASSWORD_REUSE_MAX",    "PASSWORD_VERIFY_FUNCTION", "PASSWORD_LOCK_TIME", "PASSWORD_GRACE_TIME"};
  std::string limits;
  for (const char* resource : kOrder) {
    Stmt st(db, "SELECT lim FROM dd_profile WHERE profile = ?1 AND resource_name = ?2");
    st.bind(1, name).bind(2, resource);
    if (st.step()) limits += "\n         " + std::string(resource) + " " + st.getText(0);
  }
  if (limits.empty()) return {};
  return "\n   CREATE PROFILE " + q(name) + "\n    LIMIT" + limits;
}

// A file's size clause and, when it grows, its AUTOEXTEND clause.
std::string fileClause(const Stmt& f, int64_t blockSize) {
  std::string s = literal(f.getText(0)) + " SIZE " + f.getText(1);
  if (f.getText(2) == "YES") {
    const int64_t max = f.getInt(3);
    s += "\n  AUTOEXTEND ON NEXT " + std::to_string(f.getInt(4) * blockSize) + " MAXSIZE " +
         (max >= 34359721984LL ? std::string("32767M") : std::to_string(max));
  }
  return s;
}

std::string tablespaceDdl(sqlite3* db, const std::string& name) {
  Stmt t(db, "SELECT contents, block_size, logging, status, extent_management, allocation_type, "
             "coalesce(next_extent, initial_extent, 1048576), "
             "segment_space_management FROM dd_tablespace WHERE tablespace_name = ?1");
  t.bind(1, name);
  if (!t.step()) return {};
  const std::string contents = t.getText(0);
  const bool temporary = contents == "TEMPORARY";
  const int64_t blockSize = t.getInt(1);
  std::string s = "\n  CREATE " + std::string(temporary ? "TEMPORARY " : contents == "UNDO" ? "UNDO " : "") +
                  "TABLESPACE " + q(name) + (temporary ? " TEMPFILE " : " DATAFILE ");
  Stmt f(db, "SELECT file_name, bytes, autoextensible, maxbytes, increment_by FROM dd_data_file "
             "WHERE tablespace_name = ?1 ORDER BY file_id");
  f.bind(1, name);
  std::string files;
  while (f.step()) files += (files.empty() ? "\n  " : ",\n  ") + fileClause(f, blockSize);
  s += files;
  if (!temporary && contents != "UNDO")
    s += "\n  " + t.getText(2) + " " + t.getText(3) + " PERMANENT BLOCKSIZE " + std::to_string(blockSize);
  s += "\n  EXTENT MANAGEMENT " + t.getText(4) +
       (t.getText(5) == "UNIFORM" ? " UNIFORM SIZE " + t.getText(6) : std::string(" AUTOALLOCATE"));
  if (!temporary && contents != "UNDO") s += " SEGMENT SPACE MANAGEMENT " + t.getText(7);
  return s;
}

std::string directoryDdl(sqlite3* db, const std::string& name) {
  Stmt st(db, "SELECT directory_path FROM dd_directory WHERE directory_name = ?1");
  st.bind(1, name);
  if (!st.step()) return {};
  return "\n   CREATE OR REPLACE DIRECTORY " + q(name) + " AS " + literal(st.getText(0));
}

std::string databaseLinkDdl(sqlite3* db, const std::string& name, const std::string& owner) {
  Stmt st(db, "SELECT username, password, host FROM dd_db_link WHERE owner = ?1 AND db_link = ?2");
  st.bind(1, owner).bind(2, name);
  if (!st.step()) return {};
  std::string s = "\n  CREATE " + std::string(owner == "PUBLIC" ? "PUBLIC " : "") + "DATABASE LINK " + q(name);
  if (st.isNull(0))
    s += "\n   CONNECT TO CURRENT_USER";
  else  // the dictionary keeps only the password's verifier
    s += "\n   CONNECT TO " + q(st.getText(0)) + " IDENTIFIED BY VALUES " + literal(st.getText(1));
  if (!st.isNull(2)) s += "\n   USING " + literal(st.getText(2));
  return s;
}

std::string clusterDdl(sqlite3* db, const std::string& name, const std::string& owner) {
  Stmt st(db, "SELECT obj_id, key_size, cluster_type, hashkeys, single_table, hash_expression FROM dd_cluster "
              "WHERE owner = ?1 AND cluster_name = ?2");
  st.bind(1, owner).bind(2, name);
  if (!st.step()) return {};
  Stmt cols(db, "SELECT column_name, data_type, data_length, data_precision, data_scale FROM dd_cluster_column "
                "WHERE owner = ?1 AND cluster_name = ?2 ORDER BY position");
  cols.bind(1, owner).bind(2, name);
  std::string key;
  while (cols.step()) {
    std::string type = cols.getText(1);
    if (type == "NUMBER" && !cols.isNull(3))
      type += "(" + cols.getText(3) + "," + (cols.isNull(4) ? std::string("0") : cols.getText(4)) + ")";
    else if (type == "VARCHAR2" || type == "CHAR" || type == "RAW")
      type += "(" + cols.getText(2) + ")";
    key += (key.empty() ? "" : ", ") + q(cols.getText(0)) + " " + type;
  }
  std::string s = "\n  CREATE CLUSTER " + q(owner) + "." + q(name) + " (" + key + ")\n ";
  if (!st.isNull(1)) s += " SIZE " + st.getText(1);
  if (st.getText(4) == "Y") s += " SINGLE TABLE";
  if (st.getText(2) == "HASH") {
    s += " HASHKEYS " + st.getText(3);
    if (!st.isNull(5)) s += " HASH IS " + st.getText(5);
  }
  return s + segmentAttributes(db, "dd_cluster", st.getInt(0), false);
}

}  // namespace

std::optional<std::string> systemObjectDdl(sqlite3* db, const std::string& type, const std::string& name,
                                           const std::string& owner) {
  if (type == "USER") return userDdl(db, name);
  if (type == "ROLE") return roleDdl(db, name);
  if (type == "PROFILE") return profileDdl(db, name);
  if (type == "TABLESPACE") return tablespaceDdl(db, name);
  if (type == "DIRECTORY") return directoryDdl(db, name);
  if (type == "DATABASE LINK") return databaseLinkDdl(db, name, owner);
  if (type == "CLUSTER") return clusterDdl(db, name, owner);
  if (type == "CONTEXT") return std::string();  // no context is kept here: none is found
  return std::nullopt;
}

}  // namespace tarvik::server::packages

#include "server/ddl/executors.h"
#include "server/ddl/table_ops.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

namespace {

struct FileSpec {
  std::string name;
  int64_t bytes = 104857600;
  bool autoextend = false;
  int64_t next = 0;
  int64_t maxBytes = 0;
};

// 'file' [SIZE s] [REUSE] [AUTOEXTEND OFF | ON [NEXT s] [MAXSIZE s|UNLIMITED]], ...
std::vector<FileSpec> fileSpecs(Context& c) {
  std::vector<FileSpec> out;
  do {
    if (c.p.peek().kind != sql::TokenKind::String) c.fail(2236, "invalid file name");
    FileSpec f;
    f.name = c.p.next().text;
    for (;;) {
      if (c.acceptWord("SIZE")) f.bytes = c.size();
      else if (c.acceptWord("REUSE")) {
      } else if (c.acceptWord("AUTOEXTEND")) {
        if (c.acceptWord("OFF")) f.autoextend = false;
        else {
          c.expectWord("ON");
          f.autoextend = true;
          f.maxBytes = 34359721984;
          if (c.acceptWord("NEXT")) f.next = c.size();
          if (c.acceptWord("MAXSIZE")) f.maxBytes = c.acceptWord("UNLIMITED") ? 34359721984 : c.size();
        }
      } else break;
    }
    out.push_back(f);
  } while (c.p.acceptOp(","));
  return out;
}

void addFiles(Context& c, const std::string& ts, const std::vector<FileSpec>& files, bool temp) {
  for (const auto& f : files) {
    Stmt dup(c.db, "SELECT 1 FROM dd_data_file WHERE file_name = ?1");
    dup.bind(1, f.name);
    if (dup.step()) throw OraError(1537, "cannot add file '" + f.name + "' - file already part of database");
    int64_t id = c.catalog.nextNumber("FILE_ID_SEQ", 6);
    Stmt st(c.db, "INSERT INTO dd_data_file (file_id, file_name, tablespace_name, bytes, autoextensible, maxbytes, "
                  "increment_by, temporary) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    st.bind(1, id).bind(2, f.name).bind(3, ts).bind(4, f.bytes).bind(5, f.autoextend ? "YES" : "NO");
    st.bind(6, f.autoextend ? f.maxBytes : 0).bind(7, f.autoextend ? (f.next ? f.next / 8192 : 1) : 0);
    st.bind(8, temp ? 1 : 0);
    st.run();
  }
}

// Attributes CREATE and ALTER TABLESPACE share; false when none is next.
bool tablespaceAttribute(Context& c, const std::string& ts) {
  auto set = [&](const char* col, const std::string& v) {
    exec(c, std::string("UPDATE dd_tablespace SET ") + col + " = ?1 WHERE tablespace_name = ?2", {v, ts});
  };
  if (c.acceptWord("LOGGING")) return set("logging", "LOGGING"), true;
  if (c.acceptWord("NOLOGGING")) return set("logging", "NOLOGGING"), true;
  if (c.acceptWord("FORCE")) return c.expectWord("LOGGING"), set("force_logging", "YES"), true;
  if (c.peekWord("NO") && c.peekWord("FORCE", 1)) {
    c.p.next();
    c.p.next();
    c.expectWord("LOGGING");
    return set("force_logging", "NO"), true;
  }
  if (c.acceptWord("ONLINE")) return set("status", "ONLINE"), true;
  if (c.acceptWord("OFFLINE")) {
    if (!c.acceptWord("NORMAL") && !c.acceptWord("TEMPORARY")) c.acceptWord("IMMEDIATE");
    return set("status", "OFFLINE"), true;
  }
  if (c.acceptWord("READ")) {
    if (c.acceptWord("ONLY")) return set("status", "READ ONLY"), true;
    c.expectWord("WRITE");
    return set("status", "ONLINE"), true;
  }
  if (c.acceptWord("BLOCKSIZE")) return set("block_size", std::to_string(c.size())), true;
  if (c.acceptWord("MINIMUM")) {
    c.expectWord("EXTENT");
    return set("min_extlen", std::to_string(c.size())), true;
  }
  if (c.acceptWord("FLASHBACK")) {
    if (c.acceptWord("ON")) return set("flashback_on", "YES"), true;
    c.expectWord("OFF");
    return set("flashback_on", "NO"), true;
  }
  if (c.acceptWord("RETENTION")) {
    if (c.acceptWord("GUARANTEE")) return set("retention", "GUARANTEE"), true;
    c.expectWord("NOGUARANTEE");
    return set("retention", "NOGUARANTEE"), true;
  }
  if (c.acceptWord("TABLESPACE")) {
    c.expectWord("GROUP");
    if (c.p.peek().kind == sql::TokenKind::String) {
      std::string g = c.p.next().text;
      if (g.empty()) exec(c, "UPDATE dd_tablespace SET group_name = NULL WHERE tablespace_name = ?1", {ts});
      else set("group_name", g);
    } else {
      set("group_name", c.p.parseName());
    }
    return true;
  }
  if (c.acceptWord("EXTENT")) {
    c.expectWord("MANAGEMENT");
    if (c.acceptWord("DICTIONARY")) {
      set("extent_management", "DICTIONARY");
      set("allocation_type", "USER");
      return true;
    }
    c.expectWord("LOCAL");
    set("extent_management", "LOCAL");
    if (c.acceptWord("UNIFORM")) {
      int64_t size = 1048576;
      if (c.acceptWord("SIZE")) size = c.size();
      set("allocation_type", "UNIFORM");
      set("initial_extent", std::to_string(size));
      set("next_extent", std::to_string(size));
      set("min_extlen", std::to_string(size));
    } else {
      c.acceptWord("AUTOALLOCATE");
      set("allocation_type", "SYSTEM");
    }
    return true;
  }
  if (c.acceptWord("SEGMENT")) {
    c.expectWord("SPACE");
    c.expectWord("MANAGEMENT");
    if (c.acceptWord("AUTO")) return set("segment_space_management", "AUTO"), true;
    c.expectWord("MANUAL");
    return set("segment_space_management", "MANUAL"), true;
  }
  if (c.acceptWord("DEFAULT")) {
    Storage s;
    for (;;) {
      if (c.acceptWord("COMPRESS")) set("def_tab_compression", "ENABLED");
      else if (c.acceptWord("NOCOMPRESS")) set("def_tab_compression", "DISABLED");
      else if (c.peekWord("STORAGE")) c.storageClause(s);
      else break;
    }
    auto num = [&](const char* col, const std::optional<int64_t>& v) {
      if (v) set(col, std::to_string(*v));
    };
    num("initial_extent", s.initial);
    num("next_extent", s.next);
    num("min_extents", s.minExtents);
    num("max_extents", s.maxExtents);
    num("pct_increase", s.pctIncrease);
    return true;
  }
  return false;
}

}  // namespace

void createTablespace(Context& c, const CreateOptions& o) {
  std::string name = c.p.parseName();
  c.require("CREATE TABLESPACE");
  bool temp = o.tablespaceKind == "TEMPORARY";
  {
    Stmt st(c.db, "SELECT 1 FROM dd_tablespace WHERE tablespace_name = ?1");
    st.bind(1, name);
    if (st.step()) throw OraError(1543, "tablespace '" + name + "' already exists");
  }
  Atomic txn(c.db);
  Stmt st(c.db, "INSERT INTO dd_tablespace (ts_no, tablespace_name, initial_extent, min_extents, max_extents, "
                "min_extlen, contents, logging, extent_management, allocation_type, segment_space_management, "
                "retention, bigfile) VALUES (?1, ?2, ?3, 1, ?4, ?3, ?5, ?6, 'LOCAL', ?7, 'MANUAL', ?8, ?9)");
  st.bind(1, c.catalog.nextNumber("TS_SEQ", 5)).bind(2, name).bind(3, temp ? 1048576 : 65536);
  if (temp) st.bindNull(4); else st.bind(4, 2147483645);
  st.bind(5, temp ? "TEMPORARY" : o.tablespaceKind == "UNDO" ? "UNDO" : "PERMANENT");
  st.bind(6, temp ? "NOLOGGING" : "LOGGING").bind(7, temp ? "UNIFORM" : "SYSTEM");
  st.bind(8, o.tablespaceKind == "UNDO" ? "NOGUARANTEE" : "NOT APPLY").bind(9, o.tablespaceKind == "BIGFILE" ? "YES" : "NO");
  st.run();
  if (c.acceptWord("DATAFILE") || c.acceptWord("TEMPFILE")) addFiles(c, name, fileSpecs(c), temp);
  while (tablespaceAttribute(c, name)) {
  }
  c.end();
  txn.commit();
}

void alterTablespace(Context& c) {
  std::string name = c.p.parseName();
  c.require("ALTER TABLESPACE");
  bool temp = false;
  {
    Stmt st(c.db, "SELECT contents FROM dd_tablespace WHERE tablespace_name = ?1");
    st.bind(1, name);
    if (!st.step()) throw OraError(959, "tablespace '" + name + "' does not exist");
    temp = st.getText(0) == "TEMPORARY";
  }
  Atomic txn(c.db);
  if (c.acceptWord("ADD")) {
    if (!c.acceptWord("DATAFILE")) c.expectWord("TEMPFILE");
    addFiles(c, name, fileSpecs(c), temp);
  } else if (c.acceptWord("DROP")) {
    if (!c.acceptWord("DATAFILE")) c.expectWord("TEMPFILE");
    std::string f = c.p.next().text;
    exec(c, "DELETE FROM dd_data_file WHERE file_name = ?1 AND tablespace_name = ?2", {f, name});
    if (sqlite3_changes(c.db) == 0) throw OraError(1516, "nonexistent log file, data file, or temporary file \"" + f + "\"");
  } else if (!tablespaceAttribute(c, name)) {
    c.fail(2142, "missing or invalid ALTER TABLESPACE option");
  }
  while (tablespaceAttribute(c, name)) {
  }
  c.end();
  txn.commit();
}

void dropTablespace(Context& c) {
  std::string name = c.p.parseName();
  bool contents = false;
  if (c.acceptWord("INCLUDING")) {
    c.expectWord("CONTENTS");
    contents = true;
    if (c.acceptWord("AND") || c.acceptWord("KEEP")) c.expectWord("DATAFILES");
  }
  if (c.acceptWord("CASCADE")) c.expectWord("CONSTRAINTS");
  c.end();
  c.require("DROP TABLESPACE");
  if (name == "SYSTEM" || name == "SYSAUX") throw OraError(1550, "cannot drop system tablespace");
  {
    Stmt st(c.db, "SELECT 1 FROM dd_tablespace WHERE tablespace_name = ?1");
    st.bind(1, name);
    if (!st.step()) throw OraError(959, "tablespace '" + name + "' does not exist");
  }
  Stmt used(c.db, "SELECT 1 FROM dd_table WHERE tablespace_name = ?1 UNION ALL SELECT 1 FROM dd_index WHERE "
                  "tablespace_name = ?1");
  used.bind(1, name);
  if (used.step() && !contents) throw OraError(1549, "tablespace not empty, use INCLUDING CONTENTS option");
  Atomic txn(c.db);
  if (contents) {
    std::vector<int64_t> tables;
    Stmt t(c.db, "SELECT obj_id FROM dd_table WHERE tablespace_name = ?1");
    t.bind(1, name);
    while (t.step()) tables.push_back(t.getInt(0));
    for (auto id : tables)
      if (auto obj = c.catalog.findObjectById(id)) purgeTable(c, *obj);
  }
  for (const char* sql : {"DELETE FROM dd_tablespace WHERE tablespace_name = ?1",
                          "DELETE FROM dd_data_file WHERE tablespace_name = ?1",
                          "DELETE FROM dd_quota WHERE tablespace_name = ?1"})
    exec(c, sql, {name});
  txn.commit();
}

void dropCluster(Context& c) {
  QualifiedName cl = c.name("cluster");
  bool including = false;
  if (c.acceptWord("INCLUDING")) {
    c.expectWord("TABLES");
    including = true;
  }
  if (c.acceptWord("CASCADE")) c.expectWord("CONSTRAINTS");
  c.end();
  auto obj = c.catalog.findObject(cl.owner, cl.name, objectNamespace("CLUSTER"));
  if (!obj) throw OraError(943, "cluster does not exist");
  c.requireFor(cl.owner, "", "DROP ANY CLUSTER");
  std::vector<std::string> tables;
  {
    Stmt st(c.db, "SELECT DISTINCT table_name FROM dd_clu_column WHERE owner = ?1 AND cluster_name = ?2");
    st.bind(1, cl.owner).bind(2, cl.name);
    while (st.step()) tables.push_back(st.getText(0));
  }
  if (!tables.empty() && !including) throw OraError(951, "cluster not empty");
  Atomic txn(c.db);
  for (const auto& t : tables)
    if (auto tobj = c.catalog.findObject(cl.owner, t)) purgeTable(c, *tobj);
  Stmt ix(c.db, "SELECT owner, index_name FROM dd_index WHERE table_owner = ?1 AND table_name = ?2 AND table_type = 'CLUSTER'");
  ix.bind(1, cl.owner).bind(2, cl.name);
  std::vector<std::pair<std::string, std::string>> indexes;
  while (ix.step()) indexes.push_back({ix.getText(0), ix.getText(1)});
  for (const auto& [o, n] : indexes) {
    if (auto iobj = c.catalog.findObject(o, n, objectNamespace("INDEX"))) c.catalog.dropObject(iobj->id);
    exec(c, "DELETE FROM dd_index WHERE owner = ?1 AND index_name = ?2", {o, n});
    exec(c, "DELETE FROM dd_ind_column WHERE index_owner = ?1 AND index_name = ?2", {o, n});
  }
  for (const char* sql : {"DELETE FROM dd_cluster WHERE owner = ?1 AND cluster_name = ?2",
                          "DELETE FROM dd_cluster_column WHERE owner = ?1 AND cluster_name = ?2",
                          "DELETE FROM dd_clu_column WHERE owner = ?1 AND cluster_name = ?2"})
    exec(c, sql, {cl.owner, cl.name});
  c.catalog.dropObject(obj->id);
  txn.commit();
}

}  // namespace tarvik::server::ddl

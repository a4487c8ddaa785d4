// CREATE [TEMPORARY|UNDO|BIGFILE] TABLESPACE, ALTER TABLESPACE and
// DROP TABLESPACE [INCLUDING CONTENTS].

#include "server/ddl/statements.h"
#include "server/ddl/table_ops.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

namespace {

// 'file' [SIZE s] [REUSE] [AUTOEXTEND OFF | ON [NEXT s] [MAXSIZE s|UNLIMITED]]
FileSpec fileSpec(DdlParser& p) {
  if (p.p.peek().kind != sql::TokenKind::String) p.fail(2236, "invalid file name");
  FileSpec f;
  f.name = p.p.next().text;
  for (;;) {
    if (p.acceptWord("SIZE")) f.bytes = p.size();
    else if (p.acceptWord("REUSE")) {
    } else if (p.acceptWord("AUTOEXTEND")) {
      if (p.acceptWord("OFF")) f.autoextend = false;
      else {
        p.expectWord("ON");
        f.autoextend = true;
        f.maxBytes = 34359721984;
        if (p.acceptWord("NEXT")) f.next = p.size();
        if (p.acceptWord("MAXSIZE")) f.maxBytes = p.acceptWord("UNLIMITED") ? 34359721984 : p.size();
      }
    } else break;
  }
  return f;
}

std::vector<FileSpec> fileSpecs(DdlParser& p) {
  std::vector<FileSpec> out;
  do {
    out.push_back(fileSpec(p));
  } while (p.p.acceptOp(","));
  return out;
}

void addFiles(Context& c, const std::string& ts, const std::vector<FileSpec>& files, bool temp) {
  for (const auto& f : files) {
    if (exists(c, "SELECT 1 FROM dd_data_file WHERE file_name = ?1", {f.name}))
      throw OraError(1537, "cannot add file '" + f.name + "' - file already part of database");
    int64_t id = c.catalog.nextNumber("FILE_ID_SEQ", 6);
    Stmt st(c.db, "INSERT INTO dd_data_file (file_id, file_name, tablespace_name, bytes, autoextensible, maxbytes, "
                  "increment_by, temporary) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    st.bind(1, id).bind(2, f.name).bind(3, ts).bind(4, f.bytes).bind(5, f.autoextend ? "YES" : "NO");
    st.bind(6, f.autoextend ? f.maxBytes : 0).bind(7, f.autoextend ? (f.next ? f.next / 8192 : 1) : 0);
    st.bind(8, temp ? 1 : 0);
    st.run();
  }
}

using Settings = std::vector<TablespaceSetting>;

void set(Settings& out, const char* column, const std::string& value) { out.push_back({column, value}); }

// EXTENT MANAGEMENT DICTIONARY | LOCAL [UNIFORM [SIZE s] | AUTOALLOCATE]
void extentManagement(DdlParser& p, Settings& out) {
  p.expectWord("MANAGEMENT");
  if (p.acceptWord("DICTIONARY")) {
    set(out, "extent_management", "DICTIONARY");
    set(out, "allocation_type", "USER");
    return;
  }
  p.expectWord("LOCAL");
  set(out, "extent_management", "LOCAL");
  if (p.acceptWord("UNIFORM")) {
    std::string size = std::to_string(p.acceptWord("SIZE") ? p.size() : 1048576);
    set(out, "allocation_type", "UNIFORM");
    for (const char* col : {"initial_extent", "next_extent", "min_extlen"}) set(out, col, size);
  } else {
    p.acceptWord("AUTOALLOCATE");
    set(out, "allocation_type", "SYSTEM");
  }
}

// DEFAULT [COMPRESS | NOCOMPRESS] [STORAGE (...)]
void defaultStorage(DdlParser& p, Settings& out) {
  Storage s;
  for (;;) {
    if (p.acceptWord("COMPRESS")) set(out, "def_tab_compression", "ENABLED");
    else if (p.acceptWord("NOCOMPRESS")) set(out, "def_tab_compression", "DISABLED");
    else if (p.peekWord("STORAGE")) p.storageClause(s);
    else break;
  }
  auto num = [&](const char* col, const std::optional<int64_t>& v) {
    if (v) set(out, col, std::to_string(*v));
  };
  num("initial_extent", s.initial);
  num("next_extent", s.next);
  num("min_extents", s.minExtents);
  num("max_extents", s.maxExtents);
  num("pct_increase", s.pctIncrease);
}

// One word and its value, or two words and theirs.
bool choice(DdlParser& p, Settings& out, const char* column,
            std::initializer_list<std::pair<const char*, const char*>> words) {
  for (const auto& [word, value] : words)
    if (p.acceptWord(word)) return set(out, column, value), true;
  return false;
}

// Attributes CREATE and ALTER TABLESPACE share; false when none is next.
bool tablespaceAttribute(DdlParser& p, Settings& out) {
  if (choice(p, out, "logging", {{"LOGGING", "LOGGING"}, {"NOLOGGING", "NOLOGGING"}})) return true;
  if (p.acceptWord("FORCE")) return p.expectWord("LOGGING"), set(out, "force_logging", "YES"), true;
  if (p.acceptWords("NO", "FORCE")) return p.expectWord("LOGGING"), set(out, "force_logging", "NO"), true;
  if (p.acceptWord("ONLINE")) return set(out, "status", "ONLINE"), true;
  if (p.acceptWord("OFFLINE")) {
    if (!p.acceptWord("NORMAL") && !p.acceptWord("TEMPORARY")) p.acceptWord("IMMEDIATE");
    return set(out, "status", "OFFLINE"), true;
  }
  if (p.acceptWord("READ")) {
    if (p.acceptWord("ONLY")) return set(out, "status", "READ ONLY"), true;
    p.expectWord("WRITE");
    return set(out, "status", "ONLINE"), true;
  }
  if (p.acceptWord("BLOCKSIZE")) return set(out, "block_size", std::to_string(p.size())), true;
  if (p.acceptWord("MINIMUM")) return p.expectWord("EXTENT"), set(out, "min_extlen", std::to_string(p.size())), true;
  if (p.acceptWord("FLASHBACK")) {
    if (!choice(p, out, "flashback_on", {{"ON", "YES"}})) p.expectWord("OFF"), set(out, "flashback_on", "NO");
    return true;
  }
  if (p.acceptWord("RETENTION")) {
    if (!choice(p, out, "retention", {{"GUARANTEE", "GUARANTEE"}})) {
      p.expectWord("NOGUARANTEE");
      set(out, "retention", "NOGUARANTEE");
    }
    return true;
  }
  if (p.acceptWord("TABLESPACE")) {
    p.expectWord("GROUP");
    if (p.p.peek().kind != sql::TokenKind::String) set(out, "group_name", p.p.parseName());
    else if (std::string g = p.p.next().text; g.empty()) out.push_back({"group_name", std::nullopt});
    else set(out, "group_name", g);
    return true;
  }
  if (p.acceptWord("EXTENT")) return extentManagement(p, out), true;
  if (p.acceptWord("SEGMENT")) {
    p.expectWord("SPACE");
    p.expectWord("MANAGEMENT");
    if (!choice(p, out, "segment_space_management", {{"AUTO", "AUTO"}})) {
      p.expectWord("MANUAL");
      set(out, "segment_space_management", "MANUAL");
    }
    return true;
  }
  if (p.acceptWord("DEFAULT")) return defaultStorage(p, out), true;
  return false;
}

void applySettings(Context& c, const std::string& ts, const Settings& settings) {
  for (const auto& s : settings) {
    Stmt st(c.db, "UPDATE dd_tablespace SET " + s.column + " = ?1 WHERE tablespace_name = ?2");
    if (s.value) st.bind(1, *s.value); else st.bindNull(1);
    st.bind(2, ts);
    st.run();
  }
}

void insertTablespace(Context& c, const CreateTablespace& s) {
  bool temp = s.kind == "TEMPORARY";
  Stmt st(c.db, "INSERT INTO dd_tablespace (ts_no, tablespace_name, initial_extent, min_extents, max_extents, "
                "min_extlen, contents, logging, extent_management, allocation_type, segment_space_management, "
                "retention, bigfile) VALUES (?1, ?2, ?3, 1, ?4, ?3, ?5, ?6, 'LOCAL', ?7, 'MANUAL', ?8, ?9)");
  st.bind(1, c.catalog.nextNumber("TS_SEQ", 5)).bind(2, s.name).bind(3, temp ? 1048576 : 65536);
  if (temp) st.bindNull(4); else st.bind(4, 2147483645);
  st.bind(5, temp ? "TEMPORARY" : s.kind == "UNDO" ? "UNDO" : "PERMANENT");
  st.bind(6, temp ? "NOLOGGING" : "LOGGING").bind(7, temp ? "UNIFORM" : "SYSTEM");
  st.bind(8, s.kind == "UNDO" ? "NOGUARANTEE" : "NOT APPLY").bind(9, s.kind == "BIGFILE" ? "YES" : "NO");
  st.run();
}

}  // namespace

std::unique_ptr<CreateTablespace> parseCreateTablespace(DdlParser& p, const CreateOptions& o) {
  auto s = std::make_unique<CreateTablespace>();
  s->kind = o.tablespaceKind;
  s->name = p.p.parseName();
  if (p.acceptWord("DATAFILE") || p.acceptWord("TEMPFILE")) s->files = fileSpecs(p);
  while (tablespaceAttribute(p, s->settings)) {
  }
  p.end();
  return s;
}

void execute(Context& c, const CreateTablespace& s) {
  c.require("CREATE TABLESPACE");
  if (exists(c, "SELECT 1 FROM dd_tablespace WHERE tablespace_name = ?1", {s.name}))
    throw OraError(1543, "tablespace '" + s.name + "' already exists");
  Atomic txn(c.db);
  insertTablespace(c, s);
  addFiles(c, s.name, s.files, s.kind == "TEMPORARY");
  applySettings(c, s.name, s.settings);
  txn.commit();
}

std::unique_ptr<AlterTablespace> parseAlterTablespace(DdlParser& p) {
  auto s = std::make_unique<AlterTablespace>();
  s->name = p.p.parseName();
  if (p.acceptWord("ADD")) {
    if (!p.acceptWord("DATAFILE")) p.expectWord("TEMPFILE");
    s->addFiles = fileSpecs(p);
  } else if (p.acceptWord("DROP")) {
    if (!p.acceptWord("DATAFILE")) p.expectWord("TEMPFILE");
    s->dropFile = p.p.next().text;
  } else if (!tablespaceAttribute(p, s->settings)) {
    p.fail(2142, "missing or invalid ALTER TABLESPACE option");
  }
  while (tablespaceAttribute(p, s->settings)) {
  }
  p.end();
  return s;
}

void execute(Context& c, const AlterTablespace& s) {
  c.require("ALTER TABLESPACE");
  auto contents = texts(c, "SELECT contents FROM dd_tablespace WHERE tablespace_name = ?1", {s.name});
  if (contents.empty()) throw OraError(959, "tablespace '" + s.name + "' does not exist");
  Atomic txn(c.db);
  addFiles(c, s.name, s.addFiles, contents[0] == "TEMPORARY");
  if (s.dropFile) {
    exec(c, "DELETE FROM dd_data_file WHERE file_name = ?1 AND tablespace_name = ?2", {*s.dropFile, s.name});
    if (sqlite3_changes(c.db) == 0)
      throw OraError(1516, "nonexistent log file, data file, or temporary file \"" + *s.dropFile + "\"");
  }
  applySettings(c, s.name, s.settings);
  txn.commit();
}

std::unique_ptr<DropTablespace> parseDropTablespace(DdlParser& p) {
  auto s = std::make_unique<DropTablespace>();
  s->name = p.p.parseName();
  if (p.acceptWord("INCLUDING")) {
    p.expectWord("CONTENTS");
    s->includingContents = true;
    if (p.acceptWord("AND") || p.acceptWord("KEEP")) p.expectWord("DATAFILES");
  }
  if (p.acceptWord("CASCADE")) p.expectWord("CONSTRAINTS");
  p.end();
  return s;
}

void execute(Context& c, const DropTablespace& s) {
  c.require("DROP TABLESPACE");
  if (s.name == "SYSTEM" || s.name == "SYSAUX") throw OraError(1550, "cannot drop system tablespace");
  if (!exists(c, "SELECT 1 FROM dd_tablespace WHERE tablespace_name = ?1", {s.name}))
    throw OraError(959, "tablespace '" + s.name + "' does not exist");
  bool used = exists(c, "SELECT 1 FROM dd_table WHERE tablespace_name = ?1 UNION ALL SELECT 1 FROM dd_index WHERE "
                        "tablespace_name = ?1", {s.name});
  if (used && !s.includingContents) throw OraError(1549, "tablespace not empty, use INCLUDING CONTENTS option");
  Atomic txn(c.db);
  if (s.includingContents)
    for (const auto& id : texts(c, "SELECT obj_id FROM dd_table WHERE tablespace_name = ?1", {s.name}))
      if (auto obj = c.catalog.findObjectById(std::stoll(id))) purgeTable(c, *obj);
  for (const char* sql : {"DELETE FROM dd_tablespace WHERE tablespace_name = ?1",
                          "DELETE FROM dd_data_file WHERE tablespace_name = ?1",
                          "DELETE FROM dd_quota WHERE tablespace_name = ?1"})
    exec(c, sql, {s.name});
  txn.commit();
}

}  // namespace tarvik::server::ddl
